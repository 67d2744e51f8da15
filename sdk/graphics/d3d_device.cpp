// A stand-in for the console Direct3D runtime as the presentation code uses it: the device,
// textures and placed surfaces are records in guest memory, and binding, tiling, resolve and swap
// calls note their effect in the device record. It draws and copies no pixels: presenting is the
// port's graphics hooks' work, which stand in front of these entries.
#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace d3d_runtime;

// The replaceable entries of the named functions: a replacement slot, then the body.
#define MORVANE_D3D_DEFAULT_ENTRY(name)                                        \
  extern "C" {                                                                 \
  PPCFunc* __override__##name = nullptr;                                       \
  }                                                                            \
  extern "C" __attribute__((weak)) void name(PPCContext& ctx, uint8_t* base) { \
    if (PPCFunc* replacement = __override__##name) [[unlikely]] {              \
      replacement(ctx, base);                                                  \
      return;                                                                  \
    }                                                                          \
    __imp__##name(ctx, base);                                                  \
  }

MORVANE_D3D_DEFAULT_ENTRY(Direct3D_CreateDevice)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_CreateTexture)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_BeginTiling)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_EndTiling)
MORVANE_D3D_DEFAULT_ENTRY(D3DDevice_Swap)

namespace d3d_runtime {
uint32_t SurfaceEdramBytes(uint32_t width, uint32_t height, uint32_t multisample) {
  const uint32_t samples = multisample >= 2 ? 4 : multisample == 1 ? 2 : 1;
  return width * height * 4 * samples;
}
}  // namespace d3d_runtime

namespace {
uint32_t NewRecord(uint32_t size) { return memory::Memory::active()->SystemHeapAlloc(size, 16); }
}  // namespace

PPC_FUNC_IMPL(__imp__Direct3D_CreateDevice) {
  const uint32_t parameters = ctx.r7.u32;
  const uint32_t device_word = ctx.r8.u32;
  const uint32_t device = NewRecord(kDeviceSize);
  if (device != 0) StoreU32(base, device + kDevicePresentParameters, parameters);
  if (device_word != 0) StoreU32(base, device_word, device);
  ctx.r3.u64 = device != 0 ? 0 : 0x8007000E;  // out of memory
}

// Texture creation (no device argument): r3 = width, r4 = height, r5 = depth, r6 = levels,
// r7 = usage, r8 = format, r9 = pool, r10 = resource kind. r3 = the texture.
PPC_FUNC_IMPL(__imp__D3DDevice_CreateTexture) {
  const uint32_t width = ctx.r3.u32, height = ctx.r4.u32, levels = ctx.r6.u32, format = ctx.r8.u32;
  const uint32_t texture = NewRecord(kResourceSize);
  if (texture != 0) {
    StoreU32(base, texture + kResourceWidth, width);
    StoreU32(base, texture + kResourceHeight, height);
    StoreU32(base, texture + kResourceFormat, format);
    StoreU32(base, texture + kResourceLevels, levels);
  }
  ctx.r3.u64 = texture;
}

PPC_FUNC_IMPL(__imp__D3DDevice_BeginTiling) {
  StoreU32(base, ctx.r3.u32 + kDeviceTiling, 1);
  StoreU32(base, ctx.r3.u32 + kDeviceTileMask, 0);
}

PPC_FUNC_IMPL(__imp__D3DDevice_EndTiling) { StoreU32(base, ctx.r3.u32 + kDeviceTiling, 0); }

PPC_FUNC_IMPL(__imp__D3DDevice_Swap) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device + kDeviceFrontBuffer, ctx.r4.u32);
  StoreU32(base, device + kDeviceSwapCount, LoadU32(base, device + kDeviceSwapCount) + 1);
  ctx.r3.u64 = 0;
}

// Placed surface creation: r3 = width, r4 = height, r5 = format, r6 = multisample type, r7 = the
// placement record whose first word gives the surface's place. r3 = the surface.
PPC_FUNC_IMPL(__imp__sub_8237FF98) {
  const uint32_t width = ctx.r3.u32, height = ctx.r4.u32, format = ctx.r5.u32,
                 multisample = ctx.r6.u32;
  const uint32_t placement = ctx.r7.u32;
  const uint32_t surface = NewRecord(kResourceSize);
  if (surface != 0) {
    StoreU32(base, surface + kResourceWidth, width);
    StoreU32(base, surface + kResourceHeight, height);
    StoreU32(base, surface + kResourceFormat, format);
    StoreU32(base, surface + kResourceMultisample, multisample);
    StoreU32(base, surface + kSurfaceEdramOffset, placement != 0 ? LoadU32(base, placement) : 0);
    StoreU32(base, surface + kSurfaceEdramBytes, SurfaceEdramBytes(width, height, multisample));
  }
  ctx.r3.u64 = surface;
}

// Binds render target r4 (0..3) of the device to the surface r5 (0: none).
PPC_FUNC_IMPL(__imp__sub_8237E308) {
  const uint32_t index = ctx.r4.u32;
  if (index < 4) StoreU32(base, ctx.r3.u32 + kDeviceRenderTargets + 4 * index, ctx.r5.u32);
}

// Binds the depth-stencil surface r4 (0: none).
PPC_FUNC_IMPL(__imp__sub_8237E138) { StoreU32(base, ctx.r3.u32 + kDeviceDepthStencil, ctx.r4.u32); }

// Sets the viewport from the six-word record at r4.
PPC_FUNC_IMPL(__imp__sub_8237D520) {
  for (uint32_t i = 0; i < 24; i += 4)
    StoreU32(base, ctx.r3.u32 + kDeviceViewport + i, LoadU32(base, ctx.r4.u32 + i));
}

// Selects the tiles that following commands apply to (r4 = mask; 0 ends the selection).
PPC_FUNC_IMPL(__imp__sub_82383588) { StoreU32(base, ctx.r3.u32 + kDeviceTileMask, ctx.r4.u32); }

// Resolve of a render target into a texture: noted in the device record.
PPC_FUNC_IMPL(__imp__sub_82387920) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device + kDeviceResolveCount, LoadU32(base, device + kDeviceResolveCount) + 1);
}

// One register setting into the command ring: r4, r5, r6.
PPC_FUNC_IMPL(__imp__sub_8237AAB0) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device + kDeviceLastRegister, ctx.r4.u32);
  StoreU32(base, device + kDeviceLastRegister + 4, ctx.r5.u32);
  StoreU32(base, device + kDeviceLastRegister + 8, ctx.r6.u32);
}

// The step before a swap: nothing to send without a command ring.
PPC_FUNC_IMPL(__imp__sub_823889E8) {}
