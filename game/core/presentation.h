// The presentation layer: the global presentation record, the video set-up's configuration, the
// tile resolve request, and the view records with their fixed pools. Records in guest memory,
// big-endian.
#pragma once

#include <cstdint>

#include "game/image_constants.h"

namespace presentation {

// Image constants: the zero and the unit of the float arithmetic.

// `PresentState` (the global record at 0x82697100).
constexpr uint32_t kPresentState = 0x82697100;
constexpr uint32_t kViewMatrix = 0x00;      // 4 x 4 floats
constexpr uint32_t kProjectionCopy = 0x40;  // 4 x 4 floats
constexpr uint32_t kCombinedMatrix = 0x80;  // 4 x 4 floats
constexpr uint32_t kDeviceCreated = 0xC0;   // set to 1 before the device is created
constexpr uint32_t kDevice = 0xC4;
constexpr uint32_t kTileDepthSurface = 0xC8;
constexpr uint32_t kTileColourSurface = 0xCC;
constexpr uint32_t kFullRenderTarget = 0xD0;
constexpr uint32_t kSceneTexture = 0xD4;
constexpr uint32_t kFrontBufferTextures = 0xD8;  // two words
constexpr uint32_t kFrontBufferIndex = 0xE0;     // u8
constexpr uint32_t kPresentParameters = 0xE4;    // block handed to the device creation
constexpr uint32_t kBackBufferWidth = 0xE4;
constexpr uint32_t kBackBufferHeight = 0xE8;
constexpr uint32_t kBackBufferFormat = 0xEC;
constexpr uint32_t kPresentMultisample = 0xF4;
constexpr uint32_t kPresentWordFC = 0xFC;
constexpr uint32_t kPresentWord108 = 0x108;
constexpr uint32_t kDepthStencilFormat = 0x10C;
constexpr uint32_t kPresentWord118 = 0x118;
constexpr uint32_t kPresentWord11C = 0x11C;
constexpr uint32_t kPresentWord120 = 0x120;
constexpr uint32_t kFrontBufferFormat = 0x124;
constexpr uint32_t kPrimaryRingSize = 0x130;
constexpr uint32_t kPrimaryRing = 0x134;
constexpr uint32_t kSecondaryRingSize = 0x138;
constexpr uint32_t kSecondaryRing = 0x13C;
constexpr uint32_t kPresentWord140 = 0x140;
constexpr uint32_t kSourceRect = 0x144;  // 4 words
constexpr uint32_t kScaledOutputWidth = 0x154;
constexpr uint32_t kScaledOutputHeight = 0x158;
constexpr uint32_t kMultisampleType = 0x160;
constexpr uint32_t kCurrentView = 0x164;
constexpr uint32_t kTileTable = 0x168;  // up to 6 rectangles, then the count byte
constexpr uint32_t kTileCount = 0x1C8;  // u8
constexpr uint32_t kTileWidth = 0x1CC;
constexpr uint32_t kTileHeight = 0x1D0;
constexpr uint32_t kProjectionMatrix = 0x240;  // 4 x 4 floats

// `VideoConfig` (124 bytes, built by the caller of the video set-up).
constexpr uint32_t kConfigWidth = 0x00;
constexpr uint32_t kConfigHeight = 0x04;
constexpr uint32_t kConfigBackFormat = 0x08;
constexpr uint32_t kConfigFrontFormat = 0x0C;
constexpr uint32_t kConfigDepthFormat = 0x10;
constexpr uint32_t kConfigMultisample = 0x14;
constexpr uint32_t kConfigTiles = 0x18;  // 6 rectangles, the count byte at +0x60 of it
constexpr uint32_t kTileTableBytes = 100;
constexpr uint32_t kTileTableCount = 0x60;

// `TileResolveRequest`.
constexpr uint32_t kResolveDestinations = 0x00;  // render targets 1 to 3
constexpr uint32_t kResolveDepthDestination = 0x0C;
constexpr uint32_t kResolveTargetCount = 0x10;  // u8
constexpr uint32_t kResolveArea = 0x14;         // rectangle
constexpr uint32_t kResolveDepth = 0x24;        // u8

// Rectangles: four signed words x1, y1, x2, y2 (x2 and y2 exclusive).
constexpr uint32_t kRectLeft = 0, kRectTop = 4, kRectRight = 8, kRectBottom = 12;

// `EdramPlacement`: 12-byte records; the first word is the next placement in 5120-byte units.
constexpr uint32_t kEdramPlacements = 0x82D13370;
constexpr uint32_t kEdramPlacementSize = 12;
constexpr uint32_t kEdramUnit = 5120;
// The surface word that gives the surface's size in frame-buffer memory.
constexpr uint32_t kSurfaceEdramBytes = 0x28;

// The allocator table that the video set-up fills, and the eleven-word record it clears.
constexpr uint32_t kAllocatorTable = 0x82D13130;
constexpr uint32_t kSystemFunctionTable = 0x82D1332C;
constexpr uint32_t kSystemFunctionWords = 11;

// Fixed pools of ten records each, with an in-use byte per record.
struct FixedPool {
  uint32_t first;
  uint32_t record_size;
  uint32_t in_use;   // offset of the in-use byte
  uint32_t cleared;  // bytes cleared on allocation
};
constexpr uint32_t kFixedPoolRecords = 10;
constexpr FixedPool kRenderViewPool{0x82D13470, 400, 384, 384};
constexpr FixedPool kTransformPool{0x82D14410, 160, 144, 144};
constexpr FixedPool kRegionPool{0x82D14A50, 56, 52, 52};

// `RenderView`.
constexpr uint32_t kViewTransform = 0x00;  // linked `ViewTransformBlock`
constexpr uint32_t kViewMode = 0x04;       // 2 = orthographic
constexpr uint32_t kViewRegion = 0x50;     // first `SurfaceRegion`
constexpr uint32_t kViewRegion2 = 0x54;
constexpr uint32_t kViewExtentX = 0x58;
constexpr uint32_t kViewExtentY = 0x5C;
constexpr uint32_t kViewScaleX = 0x60;  // unit / horizontal extent
constexpr uint32_t kViewScaleY = 0x64;
constexpr uint32_t kViewOffsetX = 0x68;
constexpr uint32_t kViewOffsetY = 0x6C;
constexpr uint32_t kViewNear = 0x70;
constexpr uint32_t kViewFar = 0x74;
constexpr uint32_t kViewDepthScale = 0x7C;
constexpr uint32_t kViewDepthOffset = 0x80;
constexpr uint32_t kDepthScaleConstant = 0x82045A18;
constexpr uint32_t kDepthOffsetConstant = 0x820459D4;

// `ViewTransformBlock`: the camera transform at +0x00 and the copy that views read at +0x40.
constexpr uint32_t kTransformCamera = 0x00;
constexpr uint32_t kTransformCopy = 0x40;

// `SurfaceRegion` (52 bytes of data and the in-use byte).
constexpr uint32_t kRegionRoot = 0x00;
constexpr uint32_t kRegionWidth = 0x0C;
constexpr uint32_t kRegionHeight = 0x10;
constexpr uint32_t kRegionFormat = 0x14;
constexpr uint32_t kRegionOffsetX = 0x1C;  // s16
constexpr uint32_t kRegionOffsetY = 0x1E;  // s16
constexpr uint32_t kRegionKind = 0x20;     // u8
constexpr uint32_t kRegionCreatedWidth = 0x28;
constexpr uint32_t kRegionCreatedHeight = 0x2C;
constexpr uint32_t kRegionCreatedFormat = 0x30;

}  // namespace presentation
