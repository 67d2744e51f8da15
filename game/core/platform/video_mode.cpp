// Video mode set-up: the present parameters, the command-ring buffers, the scaled output size
// from the current video mode, the device, the tile-sized and full-size surfaces and textures,
// and the game's memory functions in the allocator table.
#include <cstring>

#include "game/core/presentation.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace presentation;

namespace {

constexpr uint32_t kOutputScale = 0x820459F4;
constexpr uint32_t kPrimaryRingBytes = 0x10000;
constexpr uint32_t kSecondaryRingBytes = 0x72C000;
// The four memory functions installed in the allocator table: allocate, free, reallocate and
// allocate zeroed.
constexpr uint32_t kMemoryFunctions[4] = {0x8234A5F8, 0x8259EFD8, 0x8234A600, 0x8234A608};

// The video-mode record the system fills: display width, height and the widescreen word.
constexpr uint32_t kModeWidth = 0;
constexpr uint32_t kModeHeight = 4;
constexpr uint32_t kModeWidescreen = 12;
constexpr uint32_t kModeRecordSize = 48;

uint32_t RoundUp(uint32_t x, uint32_t n) { return (x + n - 1) / n * n; }

// Physical memory for a command ring (system library).
uint32_t AllocatePhysical(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t flags) {
  ctx.r3.u64 = size;
  ctx.r4.u64 = 0xFFFFFFFF;
  ctx.r5.u64 = 0x20;
  ctx.r6.u64 = flags;
  sub_825AF710(ctx, base);
  return ctx.r3.u32;
}

float OutputScale(PPCContext& ctx, uint8_t* base) {
  sub_823471C8(ctx, base);
  return static_cast<float>(ctx.f1.f64);
}

// Creates a surface through the runtime, placed by placement record i, and moves that record's
// placement past it.
uint32_t CreatePlacedSurface(PPCContext& ctx, uint8_t* base, uint32_t width, uint32_t height,
                             uint32_t format, uint32_t multisample, uint32_t i) {
  const uint32_t placement = kEdramPlacements + kEdramPlacementSize * i;
  ctx.r3.u64 = width;
  ctx.r4.u64 = height;
  ctx.r5.u64 = format;
  ctx.r6.u64 = multisample;
  ctx.r7.u64 = placement;
  sub_8237FF98(ctx, base);
  const uint32_t surface = ctx.r3.u32;
  // A surface the runtime could not create takes no frame-buffer memory.
  if (surface != 0) {
    StoreU32(base, placement,
             LoadU32(base, placement) + LoadU32(base, surface + kSurfaceEdramBytes) / kEdramUnit);
  }
  ctx.r3.u64 = surface;
  return surface;
}

}  // namespace

// The set-up: r3 = `VideoConfig`.
PPC_FUNC_IMPL(__imp__sub_8234D6B0) {
  const uint32_t config = ctx.r3.u32;
  const uint32_t ps = kPresentState;
  const uint32_t width = LoadU32(base, config + kConfigWidth);
  const uint32_t height = LoadU32(base, config + kConfigHeight);
  const uint32_t back_format = LoadU32(base, config + kConfigBackFormat);
  const uint32_t front_format = LoadU32(base, config + kConfigFrontFormat);
  const uint32_t depth_format = LoadU32(base, config + kConfigDepthFormat);

  StoreU32(base, ps + kBackBufferWidth, width);
  StoreU32(base, ps + kBackBufferHeight, height);
  StoreU32(base, ps + kBackBufferFormat, back_format);
  StoreU32(base, ps + kFrontBufferFormat, front_format);
  StoreU32(base, ps + kDepthStencilFormat, depth_format);
  StoreU32(base, ps + kPresentMultisample, 0);
  StoreU32(base, ps + kPresentWordFC, 3);
  StoreU32(base, ps + kPresentWord108, 0);
  StoreU32(base, ps + kPresentWord118, 1);
  StoreU32(base, ps + kPresentWord11C, 1);
  StoreU32(base, ps + kPresentWord120, 1);

  StoreU32(base, ps + kPrimaryRingSize, kPrimaryRingBytes);
  StoreU32(base, ps + kPrimaryRing, AllocatePhysical(ctx, base, kPrimaryRingBytes, 0x404));
  StoreU32(base, ps + kSecondaryRingSize, kSecondaryRingBytes);
  StoreU32(base, ps + kSecondaryRing, AllocatePhysical(ctx, base, kSecondaryRingBytes, 0x20000404));
  StoreU32(base, ps + kPresentWord140, 0);

  uint32_t display_width, display_height, widescreen;
  {
    ppc::GuestStackFrame frame(ctx, base, kModeRecordSize);
    const uint32_t mode = frame.local();
    std::memset(GuestToHost(base, mode), 0, kModeRecordSize);
    ctx.r3.u64 = mode;
    sub_825C6B6C(ctx, base);  // XGetVideoMode
    display_width = LoadU32(base, mode + kModeWidth);
    display_height = LoadU32(base, mode + kModeHeight);
    widescreen = LoadU32(base, mode + kModeWidescreen);
  }
  const float aspect = widescreen != 0
                           ? static_cast<float>(display_width) / static_cast<float>(display_height)
                           : static_cast<float>(width) / static_cast<float>(height);

  StoreU32(base, ps + kSourceRect + 0, 0);
  StoreU32(base, ps + kSourceRect + 4, 0);
  StoreU32(base, ps + kSourceRect + 8, width);
  StoreU32(base, ps + kSourceRect + 12, height);

  const float scaled_width = static_cast<float>(display_width) * OutputScale(ctx, base);
  StoreU32(base, ps + kScaledOutputWidth, static_cast<uint32_t>(ppc::TruncToS32(scaled_width)));
  const float scaled_height = (static_cast<float>(display_width) * OutputScale(ctx, base)) / aspect;
  StoreU32(base, ps + kScaledOutputHeight, static_cast<uint32_t>(ppc::TruncToS32(scaled_height)));

  const uint32_t multisample = LoadU32(base, config + kConfigMultisample);
  StoreU32(base, ps + kMultisampleType, multisample);
  std::memmove(GuestToHost(base, ps + kTileTable), GuestToHost(base, config + kConfigTiles),
               kTileTableBytes);
  StoreU32(base, ps + kDeviceCreated, 1);

  ctx.r3.u64 = 0;
  ctx.r4.u64 = 1;
  ctx.r5.u64 = 0;
  ctx.r6.u64 = 1;
  ctx.r7.u64 = ps + kPresentParameters;
  ctx.r8.u64 = ps + kDevice;
  Direct3D_CreateDevice(ctx, base);

  {
    ctx.r3.u64 = config + kConfigTiles;
    sub_8234A758(ctx, base);
    const uint64_t extent = ctx.r3.u64;
    ppc::GuestStackFrame frame(ctx, base, 8);
    const uint32_t pair = frame.local();
    StoreU32(base, pair, static_cast<uint32_t>(extent >> 32));
    StoreU32(base, pair + 4, static_cast<uint32_t>(extent));
    ctx.r3.u64 = pair;
    ctx.r4.u64 = multisample;
    sub_8234A610(ctx, base);
    StoreU32(base, ps + kTileWidth, static_cast<uint32_t>(ctx.r3.u64 >> 32));
    StoreU32(base, ps + kTileHeight, ctx.r3.u32);
  }

  ctx.r3.u64 = back_format;
  ctx.r4.u64 = 1;
  sub_8234B5F8(ctx, base);
  StoreU32(base, ps + kTileColourSurface, ctx.r3.u32);
  ctx.r3.u64 = depth_format;
  ctx.r4.u64 = 1;
  sub_8234B5F8(ctx, base);
  StoreU32(base, ps + kTileDepthSurface, ctx.r3.u32);

  ctx.r3.u64 = width;
  ctx.r4.u64 = height;
  ctx.r5.u64 = back_format;
  ctx.r6.u64 = LoadU32(base, ps + kPresentMultisample);
  ctx.r7.u64 = 2;
  sub_8234A7E8(ctx, base);
  StoreU32(base, ps + kFullRenderTarget, ctx.r3.u32);

  const uint32_t texture_formats[3] = {back_format, front_format, front_format};
  const uint32_t texture_fields[3] = {kSceneTexture, kFrontBufferTextures,
                                      kFrontBufferTextures + 4};
  for (int i = 0; i < 3; ++i) {
    ctx.r3.u64 = 1;
    ctx.r4.u64 = texture_formats[i];
    sub_8234B678(ctx, base);
    StoreU32(base, ps + texture_fields[i], ctx.r3.u32);
  }

  for (uint32_t i = 0; i < 4; ++i) StoreU32(base, kAllocatorTable + 4 * i, kMemoryFunctions[i]);
  for (uint32_t i = 0; i < kSystemFunctionWords; ++i)
    StoreU32(base, kSystemFunctionTable + 4 * i, 0);
}

// Largest tile extent: r3 = tile table. r3 = (largest width << 32) | largest height.
PPC_FUNC_IMPL(__imp__sub_8234A758) {
  const uint32_t table = ctx.r3.u32;
  auto extent = [&](uint32_t i, uint32_t lo, uint32_t hi) {
    return static_cast<int32_t>(LoadU32(base, table + 16 * i + hi) -
                                LoadU32(base, table + 16 * i + lo));
  };
  int32_t w = extent(0, kRectLeft, kRectRight);
  int32_t h = extent(0, kRectTop, kRectBottom);
  const uint32_t count = LoadU8(base, table + kTileTableCount);
  for (uint32_t i = 1; i < count; ++i) {
    if (extent(i, kRectLeft, kRectRight) > w) w = extent(i, kRectLeft, kRectRight);
    if (extent(i, kRectTop, kRectBottom) > h) h = extent(i, kRectTop, kRectBottom);
  }
  ctx.r3.u64 = (uint64_t(uint32_t(w)) << 32) | uint32_t(h);
}

// Surface granularity: r3 = width/height pair, r4 = multisample type (0..2). r3 = (width << 32) |
// height rounded to the frame-buffer memory's tiles.
PPC_FUNC_IMPL(__imp__sub_8234A610) {
  const uint32_t pair = ctx.r3.u32;
  const uint32_t type = ctx.r4.u32;
  uint32_t w = LoadU32(base, pair);
  uint32_t h = LoadU32(base, pair + 4);
  w = RoundUp(RoundUp(w, type == 2 ? 40 : 80), 160);
  h = RoundUp(RoundUp(h, type == 0 ? 16 : 8), 32);
  ctx.r3.u64 = (uint64_t(w) << 32) | h;
}

// A tile-sized surface: r3 = format, r4 = placement index. r3 = the surface.
PPC_FUNC_IMPL(__imp__sub_8234B5F8) {
  const uint32_t format = ctx.r3.u32, index = ctx.r4.u32;
  const uint32_t ps = kPresentState;
  CreatePlacedSurface(ctx, base, LoadU32(base, ps + kTileWidth), LoadU32(base, ps + kTileHeight),
                      format, LoadU32(base, ps + kMultisampleType), index);
}

// A placed surface: r3 = width, r4 = height, r5 = format, r6 = multisample type, r7 = placement
// index. r3 = the surface.
PPC_FUNC_IMPL(__imp__sub_8234A7E8) {
  CreatePlacedSurface(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32);
}

// A texture of the display size: r3 = levels, r4 = format. r3 = the texture.
PPC_FUNC_IMPL(__imp__sub_8234B678) {
  const uint32_t levels = ctx.r3.u32, format = ctx.r4.u32;
  ctx.r3.u64 = LoadU32(base, kPresentState + kBackBufferWidth);
  ctx.r4.u64 = LoadU32(base, kPresentState + kBackBufferHeight);
  ctx.r5.u64 = 1;
  ctx.r6.u64 = levels;
  ctx.r7.u64 = 1;
  ctx.r8.u64 = format;
  ctx.r9.u64 = 0;
  ctx.r10.u64 = 3;
  D3DDevice_CreateTexture(ctx, base);
}

// The scale of the scaled output, in f1.
PPC_FUNC_IMPL(__imp__sub_823471C8) { ctx.f1.f64 = LoadF32(base, kOutputScale); }
