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
// The memory functions installed in the allocator table.
constexpr uint32_t kAllocate = 0x8234A5F8;
constexpr uint32_t kFree = 0x8259EFD8;  // the C runtime's release routine
constexpr uint32_t kReallocate = 0x8234A600;
constexpr uint32_t kAllocateZeroed = 0x8234A608;

// The video-mode record the system fills (48 bytes): display width, height and the widescreen
// word are read.
struct VideoMode;
constexpr rex::Field<VideoMode, uint32_t> kModeWidth{0};
constexpr rex::Field<VideoMode, uint32_t> kModeHeight{4};
constexpr rex::Field<VideoMode, uint32_t> kModeWidescreen{12};
constexpr uint32_t kModeRecordSize = 48;

using ConfigRef = GuestRef<VideoConfig>;
using PlacementRef = GuestRef<EdramPlacement>;

uint32_t RoundUp(uint32_t x, uint32_t n) { return (x + n - 1) / n * n; }

// Physical memory for a command ring (system library).
uint32_t AllocatePhysical(PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t flags) {
  return ppc::Call(ctx, base, sub_825AF710, size, 0xFFFFFFFFu, 0x20u, flags).u32();
}

float OutputScale(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_823471C8).f32();
}

// Creates a surface through the runtime, placed by placement record i, and moves that record's
// placement past it. r3 = the surface.
void CreatePlacedSurface(PPCContext& ctx, uint8_t* base, uint32_t width, uint32_t height,
                         uint32_t format, uint32_t multisample, uint32_t i) {
  const PlacementRef placement(kEdramPlacements + sizeof(EdramPlacement) * i);
  const GuestRef<Surface> surface =
      ppc::Call(ctx, base, sub_8237FF98, width, height, format, multisample, placement)
          .ref<Surface>();
  // A surface the runtime could not create takes no frame-buffer memory.
  if (surface) {
    EdramPlacement& p = *placement.get(base);
    p.next = p.next + kSurfaceEdramBytes.Load(base, surface) / kEdramUnit;
  }
  ctx.r3.u64 = surface.address();
}

}  // namespace

// The set-up: r3 = `VideoConfig`.
PPC_FUNC_IMPL(__imp__sub_8234D6B0) {
  const ConfigRef config(ctx.r3.u32);
  const uint32_t width = config.get(base)->width;
  const uint32_t height = config.get(base)->height;
  const uint32_t back_format = config.get(base)->back_format;
  const uint32_t front_format = config.get(base)->front_format;
  const uint32_t depth_format = config.get(base)->depth_format;
  const auto ps = kPresent;

  kBackBufferWidth.Store(base, ps, width);
  kBackBufferHeight.Store(base, ps, height);
  kBackBufferFormat.Store(base, ps, back_format);
  kFrontBufferFormat.Store(base, ps, front_format);
  kDepthStencilFormat.Store(base, ps, depth_format);
  kPresentMultisample.Store(base, ps, 0);
  kPresentWordFC.Store(base, ps, 3);
  kPresentWord108.Store(base, ps, 0);
  kPresentWord118.Store(base, ps, 1);
  kPresentWord11C.Store(base, ps, 1);
  kPresentWord120.Store(base, ps, 1);

  kPrimaryRingSize.Store(base, ps, kPrimaryRingBytes);
  kPrimaryRing.Store(base, ps, AllocatePhysical(ctx, base, kPrimaryRingBytes, 0x404));
  kSecondaryRingSize.Store(base, ps, kSecondaryRingBytes);
  kSecondaryRing.Store(base, ps, AllocatePhysical(ctx, base, kSecondaryRingBytes, 0x20000404));
  kPresentWord140.Store(base, ps, 0);

  uint32_t display_width, display_height, widescreen;
  {
    ppc::GuestStackFrame frame(ctx, base, kModeRecordSize);
    const GuestRef<VideoMode> mode(frame.local());
    std::memset(GuestToHost(base, mode.address()), 0, kModeRecordSize);
    ppc::Call(ctx, base, sub_825C6B6C, mode);  // XGetVideoMode
    display_width = kModeWidth.Load(base, mode);
    display_height = kModeHeight.Load(base, mode);
    widescreen = kModeWidescreen.Load(base, mode);
  }
  const float aspect = widescreen != 0
                           ? static_cast<float>(display_width) / static_cast<float>(display_height)
                           : static_cast<float>(width) / static_cast<float>(height);

  GuestRect& source = *kSourceRect.In(ps).get(base);
  source.left = 0;
  source.top = 0;
  source.right = static_cast<int32_t>(width);
  source.bottom = static_cast<int32_t>(height);

  const float scaled_width = static_cast<float>(display_width) * OutputScale(ctx, base);
  kScaledOutputWidth.Store(base, ps, static_cast<uint32_t>(ppc::TruncToS32(scaled_width)));
  const float scaled_height = (static_cast<float>(display_width) * OutputScale(ctx, base)) / aspect;
  kScaledOutputHeight.Store(base, ps, static_cast<uint32_t>(ppc::TruncToS32(scaled_height)));

  const uint32_t multisample = config.get(base)->multisample;
  kMultisampleType.Store(base, ps, multisample);
  const GuestRef<TileTable> config_tiles = kConfigTiles.In(config);
  *kTileTable.In(ps).get(base) = *config_tiles.get(base);
  kDeviceCreated.Store(base, ps, 1);

  ppc::Call(ctx, base, Direct3D_CreateDevice, 0u, 1u, 0u, 1u, ps + kPresentParameters,
            kDevice.at(ps));

  {
    const uint64_t extent = ppc::Call(ctx, base, sub_8234A758, config_tiles).u64();
    ppc::GuestStackFrame frame(ctx, base, 8);
    const uint32_t pair = frame.local();
    StoreU32(base, pair, static_cast<uint32_t>(extent >> 32));
    StoreU32(base, pair + 4, static_cast<uint32_t>(extent));
    const uint64_t size = ppc::Call(ctx, base, sub_8234A610, pair, multisample).u64();
    kTileWidth.Store(base, ps, static_cast<uint32_t>(size >> 32));
    kTileHeight.Store(base, ps, static_cast<uint32_t>(size));
  }

  kTileColourSurface.Store(base, ps, ppc::Call(ctx, base, sub_8234B5F8, back_format, 1u).u32());
  kTileDepthSurface.Store(base, ps, ppc::Call(ctx, base, sub_8234B5F8, depth_format, 1u).u32());

  kFullRenderTarget.Store(base, ps,
                          ppc::Call(ctx, base, sub_8234A7E8, width, height, back_format,
                                    kPresentMultisample.Load(base, ps), 2u)
                              .u32());

  kSceneTexture.Store(base, ps, ppc::Call(ctx, base, sub_8234B678, 1u, back_format).u32());
  for (uint32_t i = 0; i < 2; ++i) {
    FrontBufferTexture(i).Store(base, ps,
                                ppc::Call(ctx, base, sub_8234B678, 1u, front_format).u32());
  }

  AllocatorTable& table = *kAllocatorTable.get(base);
  table.allocate = kAllocate;
  table.free = kFree;
  table.reallocate = kReallocate;
  table.allocate_zeroed = kAllocateZeroed;
  for (uint32_t i = 0; i < kSystemFunctionWords; ++i)
    StoreU32(base, kSystemFunctionTable + 4 * i, 0);
}

// Largest tile extent: r3 = tile table. r3 = (largest width << 32) | largest height.
PPC_FUNC_IMPL(__imp__sub_8234A758) {
  const TileTable& table = *GuestRef<TileTable>(ctx.r3.u32).get(base);
  auto width = [&](uint32_t i) {
    return static_cast<int32_t>(static_cast<uint32_t>(table.tiles[i].right.get()) -
                                static_cast<uint32_t>(table.tiles[i].left.get()));
  };
  auto height = [&](uint32_t i) {
    return static_cast<int32_t>(static_cast<uint32_t>(table.tiles[i].bottom.get()) -
                                static_cast<uint32_t>(table.tiles[i].top.get()));
  };
  int32_t w = width(0);
  int32_t h = height(0);
  const uint32_t count = table.count;
  for (uint32_t i = 1; i < count; ++i) {
    if (width(i) > w) w = width(i);
    if (height(i) > h) h = height(i);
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
  CreatePlacedSurface(ctx, base, kTileWidth.Load(base, kPresent), kTileHeight.Load(base, kPresent),
                      format, kMultisampleType.Load(base, kPresent), index);
}

// A placed surface: r3 = width, r4 = height, r5 = format, r6 = multisample type, r7 = placement
// index. r3 = the surface.
PPC_FUNC_IMPL(__imp__sub_8234A7E8) {
  CreatePlacedSurface(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32);
}

// A texture of the display size: r3 = levels, r4 = format. r3 = the texture.
PPC_FUNC_IMPL(__imp__sub_8234B678) {
  const uint32_t levels = ctx.r3.u32, format = ctx.r4.u32;
  ppc::Call(ctx, base, D3DDevice_CreateTexture, kBackBufferWidth.Load(base, kPresent),
            kBackBufferHeight.Load(base, kPresent), 1u, levels, 1u, format, 0u, 3u);
}

// The scale of the scaled output, in f1.
PPC_FUNC_IMPL(__imp__sub_823471C8) { ctx.f1.f64 = LoadF32(base, kOutputScale); }
