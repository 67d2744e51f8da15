// The console Direct3D runtime inside the guest image: entries the game calls by name (those at
// addresses are declared by the generated header). Each named entry is replaceable like a guest
// function's default entry: a hook defines the entry itself and calls its `__imp__` body, and a
// host function stored in the entry's replacement slot takes every call (tests record calls so).
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

#define MORVANE_D3D_NAMED_ENTRY(name) \
  PPC_EXTERN_FUNC(name);              \
  PPC_EXTERN_FUNC(__imp__##name);     \
  PPC_EXTERN_OVERRIDE(name)

// (r3 0, r4 1, r5 0, r6 1, r7 present parameters, r8 address of the device word) writes the device.
MORVANE_D3D_NAMED_ENTRY(Direct3D_CreateDevice);
// (width, height, depth 1, levels, usage, format, pool, kind 3; no device) r3 = the texture.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_CreateTexture);
// (device, flags, tile count, tile table, r7 0, f1 clear depth, r8 0, r9 0) starts a tiled pass.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_BeginTiling);
// (device, r4..r7 0, f1 a float, r8 0, r9 0) ends the tiled pass.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_EndTiling);
// (device, front-buffer texture, 0) presents the texture.
MORVANE_D3D_NAMED_ENTRY(D3DDevice_Swap);

namespace d3d_runtime {

// The stand-in's device record (guest memory, big-endian).
constexpr uint32_t kDeviceRenderTargets = 0x00;  // four words
constexpr uint32_t kDeviceDepthStencil = 0x10;
constexpr uint32_t kDeviceTiling = 0x14;  // 1 inside a tiled pass
constexpr uint32_t kDeviceTileMask = 0x18;
constexpr uint32_t kDeviceViewport = 0x1C;  // x, y, width, height, two floats
constexpr uint32_t kDeviceResolveCount = 0x34;
constexpr uint32_t kDeviceSwapCount = 0x38;
constexpr uint32_t kDeviceFrontBuffer = 0x3C;  // texture of the last swap
constexpr uint32_t kDevicePresentParameters = 0x40;
constexpr uint32_t kDeviceLastRegister = 0x44;  // three words of the last register write
constexpr uint32_t kDeviceSize = 0x60;

// Texture and surface records of the stand-in.
constexpr uint32_t kResourceWidth = 0x00;
constexpr uint32_t kResourceHeight = 0x04;
constexpr uint32_t kResourceFormat = 0x08;
constexpr uint32_t kResourceLevels = 0x0C;       // textures
constexpr uint32_t kResourceMultisample = 0x0C;  // surfaces
constexpr uint32_t kSurfaceEdramOffset = 0x10;   // 5120-byte units
constexpr uint32_t kSurfaceEdramBytes = 0x28;
constexpr uint32_t kResourceSize = 0x30;

// Bytes of frame-buffer memory a surface takes: 32-bit pixels, one sample per multisample level.
uint32_t SurfaceEdramBytes(uint32_t width, uint32_t height, uint32_t multisample);

}  // namespace d3d_runtime
