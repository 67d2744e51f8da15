// The presentation layer: the global presentation record, the video set-up's configuration, the
// tile resolve request, and the view records with their fixed pools. Records in guest memory,
// big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "sdk/graphics/d3d_records.h"

namespace presentation {

// A rectangle: four signed words x1, y1, x2, y2 (x2 and y2 exclusive).
struct GuestRect {
  be<int32_t> left;
  be<int32_t> top;
  be<int32_t> right;
  be<int32_t> bottom;
};
static_assert(sizeof(GuestRect) == 16 && offsetof(GuestRect, right) == 8);

// `TileTable` (100 bytes): up to six tile rectangles and the number used.
struct TileTable {
  GuestRect tiles[6];
  be<uint8_t> count;   // 1 to 6
  uint8_t padding[3];  // copied with the table
};
static_assert(sizeof(TileTable) == 100 && offsetof(TileTable, count) == 0x60);

// `VideoConfig` (124 bytes, built by the caller of the video set-up).
struct VideoConfig {
  be<uint32_t> width;  // back buffer, in pixels
  be<uint32_t> height;
  be<uint32_t> back_format;
  be<uint32_t> front_format;
  be<uint32_t> depth_format;
  be<uint32_t> multisample;  // 0, 1 or 2
  TileTable tiles;
};
static_assert(sizeof(VideoConfig) == 124);
static_assert(offsetof(VideoConfig, depth_format) == 0x10 &&
              offsetof(VideoConfig, multisample) == 0x14 && offsetof(VideoConfig, tiles) == 0x18);
constexpr rex::SubRecord<VideoConfig, TileTable> kConfigTiles{offsetof(VideoConfig, tiles)};

// `PresentState` (the global record at 0x82697100), known by its fields. Matrices are 4 x 4
// floats, row by row; the present-parameter block from +0xE4 is handed to the device creation.
struct PresentState;
template <typename T>
using PresentField = rex::Field<PresentState, T>;
constexpr rex::GuestRef<PresentState> kPresent{0x82697100};
constexpr uint32_t kViewMatrix = 0x00;
constexpr uint32_t kProjectionCopy = 0x40;
constexpr uint32_t kCombinedMatrix = 0x80;
constexpr PresentField<uint32_t> kDeviceCreated{0xC0};  // set to 1 before the device is created
constexpr PresentField<uint32_t> kDevice{0xC4};
constexpr PresentField<uint32_t> kTileDepthSurface{0xC8};
constexpr PresentField<uint32_t> kTileColourSurface{0xCC};
constexpr PresentField<uint32_t> kFullRenderTarget{0xD0};
constexpr PresentField<uint32_t> kSceneTexture{0xD4};
// Front-buffer texture i (0 or 1).
constexpr PresentField<uint32_t> FrontBufferTexture(uint32_t i) { return {0xD8 + 4 * i}; }
constexpr PresentField<uint8_t> kFrontBufferIndex{0xE0};
constexpr uint32_t kPresentParameters = 0xE4;
constexpr PresentField<uint32_t> kBackBufferWidth{0xE4};
constexpr PresentField<uint32_t> kBackBufferHeight{0xE8};
constexpr PresentField<uint32_t> kBackBufferFormat{0xEC};
constexpr PresentField<uint32_t> kPresentMultisample{0xF4};
constexpr PresentField<uint32_t> kPresentWordFC{0xFC};
constexpr PresentField<uint32_t> kPresentWord108{0x108};
constexpr PresentField<uint32_t> kDepthStencilFormat{0x10C};
constexpr PresentField<uint32_t> kPresentWord118{0x118};
constexpr PresentField<uint32_t> kPresentWord11C{0x11C};
constexpr PresentField<uint32_t> kPresentWord120{0x120};
constexpr PresentField<uint32_t> kFrontBufferFormat{0x124};
constexpr PresentField<uint32_t> kPrimaryRingSize{0x130};
constexpr PresentField<uint32_t> kPrimaryRing{0x134};
constexpr PresentField<uint32_t> kSecondaryRingSize{0x138};
constexpr PresentField<uint32_t> kSecondaryRing{0x13C};
constexpr PresentField<uint32_t> kPresentWord140{0x140};
constexpr rex::SubRecord<PresentState, GuestRect> kSourceRect{0x144};
constexpr PresentField<uint32_t> kScaledOutputWidth{0x154};
constexpr PresentField<uint32_t> kScaledOutputHeight{0x158};
constexpr PresentField<uint32_t> kMultisampleType{0x160};
constexpr rex::SubRecord<PresentState, TileTable> kTileTable{0x168};
constexpr PresentField<uint32_t> kTileWidth{0x1CC};
constexpr PresentField<uint32_t> kTileHeight{0x1D0};
constexpr uint32_t kProjectionMatrix = 0x240;

// The Direct3D device (`PresentState` +0xC4).
inline uint32_t Device(const uint8_t* base) { return kDevice.Load(base, kPresent); }

// `TileResolveRequest` (built by the caller of the tile resolve), known by its fields.
struct TileResolveRequest;
template <typename T>
using ResolveField = rex::Field<TileResolveRequest, T>;
// Destination texture of render target j + 1 (j = 0 to 2).
constexpr ResolveField<uint32_t> ResolveDestination(uint32_t j) { return {4 * j}; }
constexpr ResolveField<uint32_t> kResolveDepthDestination{0x0C};
constexpr ResolveField<uint8_t> kResolveTargetCount{0x10};
constexpr rex::SubRecord<TileResolveRequest, GuestRect> kResolveArea{0x14};
constexpr ResolveField<uint8_t> kResolveDepth{0x24};  // nonzero: resolve depth-stencil too

// `EdramPlacement` (12 bytes): where the next surface created with it goes in the frame-buffer
// memory; an array of them at 0x82D13370.
struct EdramPlacement {
  be<uint32_t> next;   // in 5120-byte units
  be<uint32_t> word4;  // passed on untouched
  be<uint32_t> word8;
};
static_assert(sizeof(EdramPlacement) == 12);
constexpr uint32_t kEdramPlacements = 0x82D13370;
constexpr uint32_t kEdramUnit = 5120;
// A surface the graphics runtime creates, with its size in frame-buffer memory bytes.
using d3d::kSurfaceEdramBytes;
using d3d::Surface;

// `AllocatorTable` (16 bytes at 0x82D13130): the memory functions some render code allocates
// through, each called through the indirect-call path. The video set-up fills it.
struct AllocatorTable {
  be<uint32_t> allocate;         // (size): address or 0
  be<uint32_t> free;             // (address)
  be<uint32_t> reallocate;       // (address, new size): address
  be<uint32_t> allocate_zeroed;  // (count, element size): address
};
static_assert(sizeof(AllocatorTable) == 16 && offsetof(AllocatorTable, free) == 4);
constexpr rex::GuestRef<AllocatorTable> kAllocatorTable{0x82D13130};
// A saved copy, put back when the buffer record named by the owner word (0x82D1336C) is released.
constexpr rex::GuestRef<AllocatorTable> kSavedAllocatorTable{0x82D13110};
constexpr uint32_t kAllocatorTableOwner = 0x82D1336C;

// The eleven-word record of system functions that the video set-up clears.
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

// `ViewTransformBlock`: the camera transform at +0x00 (4 x 4 floats, rows 0 to 2 its axes, row 3
// its position) and at +0x40 the copy that views read.
struct ViewTransformBlock;
constexpr uint32_t kTransformCamera = 0x00;
constexpr uint32_t kTransformCopy = 0x40;

// `SurfaceRegion` (56 bytes: 52 of data and the in-use byte): which part of which surface a view
// draws into.
struct SurfaceRegion {
  be<uint32_t> root;  // the region that owns the surface; a new region is its own root
  be<uint32_t> word4;
  be<uint32_t> word8;
  be<uint32_t> width;
  be<uint32_t> height;
  be<uint32_t> format;
  be<uint32_t> word18;
  be<int16_t> offset_x;  // within the root
  be<int16_t> offset_y;
  be<uint8_t> kind;  // 2 for a camera's first region, 1 for the second
  uint8_t byte21[3];
  be<uint32_t> word24;
  be<uint32_t> created_width;  // as created, unchanged by narrowing
  be<uint32_t> created_height;
  be<uint32_t> created_format;
  be<uint8_t> in_use;
  uint8_t padding[3];
};
static_assert(sizeof(SurfaceRegion) == 56);
static_assert(kRegionPool.record_size == sizeof(SurfaceRegion) &&
              kRegionPool.in_use == offsetof(SurfaceRegion, in_use));
static_assert(offsetof(SurfaceRegion, width) == 0x0C && offsetof(SurfaceRegion, format) == 0x14 &&
              offsetof(SurfaceRegion, offset_x) == 0x1C &&
              offsetof(SurfaceRegion, offset_y) == 0x1E && offsetof(SurfaceRegion, kind) == 0x20 &&
              offsetof(SurfaceRegion, created_width) == 0x28 &&
              offsetof(SurfaceRegion, created_format) == 0x30 &&
              offsetof(SurfaceRegion, in_use) == 52);

// `RenderView`, known by its fields.
struct RenderView;
template <typename T>
using ViewField = rex::Field<RenderView, T>;
constexpr ViewField<rex::GuestRef<ViewTransformBlock>> kViewTransform{0x00};
constexpr ViewField<uint32_t> kViewMode{0x04};                        // 2 = orthographic
constexpr ViewField<rex::GuestRef<SurfaceRegion>> kViewRegion{0x50};  // the viewport follows it
constexpr ViewField<rex::GuestRef<SurfaceRegion>> kViewRegion2{0x54};
constexpr ViewField<float> kViewExtentX{0x58};
constexpr ViewField<float> kViewExtentY{0x5C};
constexpr ViewField<float> kViewScaleX{0x60};  // unit / horizontal extent
constexpr ViewField<float> kViewScaleY{0x64};
constexpr ViewField<float> kViewOffsetX{0x68};
constexpr ViewField<float> kViewOffsetY{0x6C};
constexpr ViewField<float> kViewNear{0x70};
constexpr ViewField<float> kViewFar{0x74};
constexpr ViewField<float> kViewDepthScale{0x7C};
constexpr ViewField<float> kViewDepthOffset{0x80};
constexpr uint32_t kDepthScaleConstant = 0x82045A18;
constexpr uint32_t kDepthOffsetConstant = 0x820459D4;

// The current view (`PresentState` +0x164).
constexpr PresentField<rex::GuestRef<RenderView>> kCurrentView{0x164};

}  // namespace presentation
