// The presentation layer: video set-up, the tiled pass and its resolves, the present, the view
// parameters and applying a view.
#include "game/core/presentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_internal.h"
#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using namespace presentation;

// Records the calls of a named runtime entry through its replacement slot.
class NamedDouble {
 public:
  using Action = std::function<void(PPCContext&, uint8_t*)>;
  NamedDouble(PPCFunc** slot, Action action = nullptr) : slot_(slot), action_(std::move(action)) {
    Active() = this;
    *slot_ = &Trampoline;
  }
  ~NamedDouble() {
    *slot_ = nullptr;
    Active() = nullptr;
  }
  const std::vector<GuestCall>& calls() const { return calls_; }

 private:
  static NamedDouble*& Active() {
    static NamedDouble* active = nullptr;
    return active;
  }
  static void Trampoline(PPCContext& ctx, uint8_t* base) {
    NamedDouble* self = Active();
    GuestCall call{};
    for (int i = 0; i <= 10; ++i) call.r[i] = (&ctx.r0)[i].u64;
    for (int i = 0; i <= 13; ++i) call.f[i] = (&ctx.f0)[i].f64;
    call.r1 = ctx.r1.u32;
    self->calls_.push_back(call);
    if (self->action_) self->action_(ctx, base);
  }
  PPCFunc** slot_;
  Action action_;
  std::vector<GuestCall> calls_;
};

// Record layouts as the game lays them out, written here independently of the header.
// `PresentState`.
constexpr uint32_t kPresentState = 0x82697100;
constexpr uint32_t kViewMatrix = 0x00, kProjectionCopy = 0x40, kCombinedMatrix = 0x80,
                   kDeviceCreated = 0xC0, kDevice = 0xC4, kTileDepthSurface = 0xC8,
                   kTileColourSurface = 0xCC, kFullRenderTarget = 0xD0, kSceneTexture = 0xD4,
                   kFrontBufferTextures = 0xD8, kFrontBufferIndex = 0xE0, kPresentParameters = 0xE4,
                   kBackBufferWidth = 0xE4, kBackBufferHeight = 0xE8, kPresentWordFC = 0xFC,
                   kDepthStencilFormat = 0x10C, kPresentWord120 = 0x120, kFrontBufferFormat = 0x124,
                   kPrimaryRing = 0x134, kSecondaryRing = 0x13C, kSourceRect = 0x144,
                   kScaledOutputWidth = 0x154, kScaledOutputHeight = 0x158, kCurrentView = 0x164,
                   kTileTable = 0x168, kTileCount = 0x1C8, kTileWidth = 0x1CC, kTileHeight = 0x1D0,
                   kProjectionMatrix = 0x240;
// `VideoConfig` (124 bytes; its tile table's count at +0x60 of the table).
constexpr uint32_t kConfigWidth = 0x00, kConfigHeight = 0x04, kConfigBackFormat = 0x08,
                   kConfigFrontFormat = 0x0C, kConfigDepthFormat = 0x10, kConfigMultisample = 0x14,
                   kConfigTiles = 0x18, kTileTableCount = 0x60;
// `TileResolveRequest`.
constexpr uint32_t kResolveDepthDestination = 0x0C, kResolveTargetCount = 0x10, kResolveArea = 0x14,
                   kResolveDepth = 0x24;
// `RenderView` and `SurfaceRegion`.
constexpr uint32_t kViewMode = 0x04, kViewExtentX = 0x58, kViewScaleX = 0x60, kViewScaleY = 0x64,
                   kViewOffsetX = 0x68, kViewOffsetY = 0x6C, kViewDepthScale = 0x7C,
                   kViewDepthOffset = 0x80;
constexpr uint32_t kRegionOffsetX = 0x1C, kRegionOffsetY = 0x1E;
// `ViewTransformBlock`: the camera transform the camera writes (copied to +0x40 for the views).
constexpr uint32_t kTransformCamera = 0x00;
// The allocator table.
constexpr uint32_t kAllocatorTable = 0x82D13130;
// A created surface: its size in frame-buffer memory bytes.
constexpr uint32_t kSurfaceEdramBytes = 0x28;

constexpr uint32_t kDeviceAddress = 0x82700000;
constexpr uint32_t kResolve = 0x82387920;
constexpr uint32_t kSelectTiles = 0x82383588;
constexpr uint32_t kSetRenderTarget = 0x8237E308;
constexpr uint32_t kSetDepthStencil = 0x8237E138;
constexpr uint32_t kSetViewport = 0x8237D520;

class PresentationTest : public GuestTest {
 protected:
  const uint32_t ps = kPresentState;
  PresentationTest() {
    PlaceF32(image::kZeroFloat, 0.0f);
    PlaceF32(image::kOneFloat, 1.0f);
    PlaceU32(ps + kDevice, kDeviceAddress);
  }
  template <typename... Args>
  uint32_t ppc_call(PPCFunc* f, Args... args) {
    return rex::ppc::Call(ctx, base(), f, args...).u32();
  }
  void Rect(uint32_t at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    PlaceU32(at, uint32_t(x1));
    PlaceU32(at + 4, uint32_t(y1));
    PlaceU32(at + 8, uint32_t(x2));
    PlaceU32(at + 12, uint32_t(y2));
  }
  // Everything a resolve receives: the eight register arguments, the float (which takes the
  // ninth position), the tenth and eleventh words from the caller's outgoing area, and the
  // rectangle and point it was pointed at.
  struct ResolveArgs {
    uint32_t device, flags, rect, texture, point;
    uint64_t r8, r9, r10;
    double f1;
    uint32_t tenth, eleventh;
    int32_t clip[4];
    uint32_t at[2];
  };
  static GuestDouble::Action RecordResolve(std::vector<ResolveArgs>& out) {
    return [&out](PPCContext& c, uint8_t* b) {
      ResolveArgs r{c.r3.u32,
                    c.r4.u32,
                    c.r5.u32,
                    c.r6.u32,
                    c.r7.u32,
                    c.r8.u64,
                    c.r9.u64,
                    c.r10.u64,
                    c.f1.f64,
                    rex::LoadU32(b, c.r1.u32 + 0x5C),
                    rex::LoadU32(b, c.r1.u32 + 0x64),
                    {},
                    {}};
      for (int i = 0; i < 4 && r.rect; ++i) r.clip[i] = int32_t(rex::LoadU32(b, r.rect + 4 * i));
      for (int i = 0; i < 2 && r.point; ++i) r.at[i] = rex::LoadU32(b, r.point + 4 * i);
      out.push_back(r);
    };
  }
  // The arguments every resolve gets the same: the device, zeros in r8-r10 and in the tenth and
  // eleventh arguments, and the image's zero constant (placed as 0.375 by these tests) as the
  // float.
  static void ExpectResolveTail(const ResolveArgs& r) {
    EXPECT_EQ(r.device, kDeviceAddress);
    EXPECT_EQ(r.r8, 0u);
    EXPECT_EQ(r.r9, 0u);
    EXPECT_EQ(r.r10, 0u);
    EXPECT_EQ(r.f1, 0.375);
    EXPECT_EQ(r.tenth, 0u);
    EXPECT_EQ(r.eleventh, 0u);
  }
  void ThreeTiles(int32_t width) {
    Rect(ps + kTileTable, 0, 0, width, 240);
    Rect(ps + kTileTable + 16, 0, 240, width, 480);
    Rect(ps + kTileTable + 32, 0, 480, width, 720);
    PlaceU8(ps + kTileCount, 3);
  }
};

TEST_F(PresentationTest, RectangleIntersection) {
  struct Case {
    int32_t a[4], b[4];
    uint32_t overlap;
    int32_t out[4];
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, {}},  // touching edges
      {{0, 0, 10, 10}, {0, 10, 10, 20}, 0, {}},
      {{0, 0, 100, 100}, {20, 30, 40, 50}, 1, {20, 30, 40, 50}},
      {{-5, -5, 5, 5}, {-5, -5, 5, 5}, 1, {-5, -5, 5, 5}},
      {{-10, 0, 5, 8}, {-20, 4, 0, 40}, 1, {-10, 4, 0, 8}},
  };
  const uint32_t a = Alloc(16), b = Alloc(16), out = Alloc(16);
  for (const Case& c : cases) {
    Rect(a, c.a[0], c.a[1], c.a[2], c.a[3]);
    Rect(b, c.b[0], c.b[1], c.b[2], c.b[3]);
    Rect(out, 77, 77, 77, 77);
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    ctx.r5.u64 = out;
    sub_8234AD40(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.overlap);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(int32_t(U32(out + 4 * i)), c.overlap ? c.out[i] : 77) << i;
    }
  }
}

TEST_F(PresentationTest, TiledPassBeginBindsTheTileSurfacesAndStartsTiling) {
  PlaceU32(ps + kTileColourSurface, 0x1111);
  PlaceU32(ps + kTileDepthSurface, 0x2222);
  ThreeTiles(1280);
  PlaceF32(image::kZeroFloat, 0.25f);
  CallOrder order;
  GuestDouble target(kSetRenderTarget, order.Recorder("target"));
  GuestDouble depth(kSetDepthStencil, order.Recorder("depth"));
  NamedDouble begin(&__override__D3DDevice_BeginTiling, order.Recorder("begin"));
  GuestDouble select(kSelectTiles, order.Recorder("select"));
  sub_8234ACC8(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"target", "depth", "begin", "select"}));
  EXPECT_EQ(target.calls()[0].u32(3), kDeviceAddress);
  EXPECT_EQ(target.calls()[0].u32(4), 0u);
  EXPECT_EQ(target.calls()[0].u32(5), 0x1111u);
  EXPECT_EQ(depth.calls()[0].u32(4), 0x2222u);
  const GuestCall& b = begin.calls()[0];
  EXPECT_EQ(b.u32(3), kDeviceAddress);
  EXPECT_EQ(b.u32(4), 1u);
  EXPECT_EQ(b.u32(5), 3u);
  EXPECT_EQ(b.u32(6), ps + kTileTable);
  for (int r = 7; r <= 9; ++r) EXPECT_EQ(b.arg(r), 0u) << "r" << r;
  EXPECT_EQ(b.f[1], 0.25);
  EXPECT_EQ(select.calls()[0].u32(4), 0u);
}

TEST_F(PresentationTest, TileResolveClipsEachTileToTheArea) {
  ThreeTiles(1280);
  PlaceU32(ps + kSceneTexture, 0x5CE0);
  PlaceF32(image::kOneFloat, 0.75f);
  const uint32_t request = Alloc(0x28);
  PlaceU32(request + 0, 0xA001);
  PlaceU32(request + kResolveDepthDestination, 0xD000);
  PlaceU8(request + kResolveTargetCount, 1);
  PlaceU8(request + kResolveDepth, 1);
  Rect(request + kResolveArea, 100, 200, 400, 480);  // touches tile 2 only at its edge
  PlaceF32(image::kZeroFloat, 0.375f);
  std::vector<ResolveArgs> resolves;
  GuestDouble resolve(kResolve, RecordResolve(resolves));
  GuestDouble select(kSelectTiles);
  NamedDouble end(&__override__D3DDevice_EndTiling);
  ctx.r3.u64 = request;
  sub_8234ADE8(ctx, base());
  ASSERT_EQ(select.count(), 4u);
  EXPECT_EQ(select.calls()[0].u32(4), 0x3u);
  EXPECT_EQ(select.calls()[1].u32(4), 0xCu);
  EXPECT_EQ(select.calls()[2].u32(4), 0x30u) << "a tile the area misses is still selected";
  EXPECT_EQ(select.calls()[3].u32(4), 0u);
  ASSERT_EQ(resolves.size(), 6u);
  const uint32_t flags[3] = {0x100, 0x101, 0x14};
  const uint32_t textures[3] = {0x5CE0, 0xA001, 0xD000};
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(3 * t + k);
      const ResolveArgs& r = resolves[3 * t + k];
      ExpectResolveTail(r);
      EXPECT_EQ(r.flags, flags[k]);
      EXPECT_EQ(r.texture, textures[k]);
      EXPECT_EQ(r.clip[0], 100);
      EXPECT_EQ(r.clip[1], t == 0 ? 200 : 240);
      EXPECT_EQ(r.clip[2], 400);
      EXPECT_EQ(r.clip[3], t == 0 ? 240 : 480);
      EXPECT_EQ(r.at[0], 100u);
      EXPECT_EQ(r.at[1], t == 0 ? 200u : 240u);
    }
  }
  ASSERT_EQ(end.calls().size(), 1u);
  const GuestCall& e = end.calls()[0];
  EXPECT_EQ(e.u32(3), kDeviceAddress);
  for (int r = 4; r <= 9; ++r) EXPECT_EQ(e.arg(r), 0u) << "r" << r;
  EXPECT_EQ(e.f[1], 0.75);

  // No tiles: only the selection reset and the end of the pass.
  PlaceU8(ps + kTileCount, 0);
  ctx.r3.u64 = request;
  sub_8234ADE8(ctx, base());
  EXPECT_EQ(select.count(), 5u);
  EXPECT_EQ(resolves.size(), 6u);
  EXPECT_EQ(end.calls().size(), 2u);
}

TEST_F(PresentationTest, PresentAlternatesFrontBuffers) {
  PlaceU32(ps + kFrontBufferTextures, 0xF000);
  PlaceU32(ps + kFrontBufferTextures + 4, 0xF001);
  PlaceU8(ps + kFrontBufferIndex, 0);
  PlaceF32(image::kZeroFloat, 0.375f);
  CallOrder order;
  std::vector<ResolveArgs> resolves;
  GuestDouble resolve(kResolve, order.Recorder("resolve", RecordResolve(resolves)));
  GuestDouble reg(0x8237AAB0, order.Recorder("register"));
  GuestDouble step(0x823889E8, order.Recorder("step"));
  NamedDouble swap(&__override__D3DDevice_Swap, order.Recorder("swap"));
  for (int i = 0; i < 2; ++i) {
    sub_8234B520(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 0u);
  }
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"resolve", "register", "step", "swap", "register", "resolve",
                                      "register", "step", "swap", "register"}));
  ASSERT_EQ(resolves.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ExpectResolveTail(resolves[i]);
    EXPECT_EQ(resolves[i].flags, 0x100u);
    EXPECT_EQ(resolves[i].rect, 0u) << "the whole target";
    EXPECT_EQ(resolves[i].point, 0u) << "to the origin";
  }
  EXPECT_EQ(resolves[0].texture, 0xF000u);
  EXPECT_EQ(resolves[1].texture, 0xF001u);
  EXPECT_EQ(swap.calls()[0].u32(4), 0xF000u);
  EXPECT_EQ(swap.calls()[1].u32(4), 0xF001u);
  EXPECT_EQ(swap.calls()[0].u32(5), 0u);
  EXPECT_EQ(reg.calls()[1].u32(5), 0x20u);
  EXPECT_EQ(reg.calls()[1].u32(6), 0x60u);
  EXPECT_EQ(U8(ps + kFrontBufferIndex), 0);

  // The full-size target and the scene copy.
  PlaceU32(ps + kFullRenderTarget, 0xFA11);
  PlaceU32(ps + kSceneTexture, 0x5CE0);
  GuestDouble target(kSetRenderTarget), depth(kSetDepthStencil);
  sub_8234B080(ctx, base());
  EXPECT_EQ(target.calls()[0].u32(5), 0xFA11u);
  EXPECT_EQ(depth.calls()[0].u32(4), 0u);
  ctx.r3.u64 = 0x321;
  sub_8234B028(ctx, base());
  ASSERT_EQ(resolves.size(), 3u);
  ExpectResolveTail(resolves[2]);
  EXPECT_EQ(resolves[2].flags, 0x321u);
  EXPECT_EQ(resolves[2].rect, 0u);
  EXPECT_EQ(resolves[2].texture, 0x5CE0u);
  EXPECT_EQ(resolves[2].point, 0u);
}

// The tiled pass, its resolves, the full-size target and the present with the runtime behind
// them: the device, surfaces and textures are the runtime's own records.
TEST_F(PresentationTest, TheFrameRunsOnTheRuntimesRecords) {
  d3d_runtime::EndFrame();
  PlaceU32(ps + kBackBufferWidth, 1280);
  PlaceU32(ps + kBackBufferHeight, 720);
  ASSERT_EQ(ppc_call(Direct3D_CreateDevice, 0u, 1u, 0u, 1u, ps + kPresentParameters, ps + kDevice),
            0u);
  const uint32_t device = U32(ps + kDevice);
  ASSERT_NE(device, 0u);
  const uint32_t placement = Alloc(12);
  auto surface = [&](uint32_t height, uint32_t format) {
    return ppc_call(sub_8237FF98, 1280u, height, format, 0u, placement);
  };
  auto texture = [&](uint32_t format) {
    return ppc_call(D3DDevice_CreateTexture, 1280u, 720u, 1u, 1u, 1u, format, 0u, 3u);
  };
  PlaceU32(ps + kTileColourSurface, surface(368, 0x28280186));
  PlaceU32(ps + kTileDepthSurface, surface(368, 0x1A220197));
  PlaceU32(ps + kFullRenderTarget, surface(720, 0x28280186));
  PlaceU32(ps + kSceneTexture, texture(0x28280186));
  PlaceU32(ps + kFrontBufferTextures, texture(0x28280106));
  PlaceU32(ps + kFrontBufferTextures + 4, texture(0x28280106));
  PlaceU8(ps + kFrontBufferIndex, 0);
  Rect(ps + kTileTable, 0, 0, 1280, 368);
  Rect(ps + kTileTable + 16, 0, 368, 1280, 720);
  PlaceU8(ps + kTileCount, 2);
  const uint32_t request = Alloc(40);
  Rect(request + kResolveArea, 0, 0, 1280, 720);

  sub_8234ACC8(ctx, base());
  const d3d::DeviceRef dev(device);
  EXPECT_EQ(U32(device + d3d::RenderTarget(0)), U32(ps + kTileColourSurface));
  EXPECT_EQ(d3d::kDepthStencil.Load(base(), dev), U32(ps + kTileDepthSurface));
  EXPECT_EQ(d3d::kTiling.Load(base(), dev), 1u);
  EXPECT_EQ(d3d::kTileCount.Load(base(), dev), 2u);
  ctx.r3.u64 = request;
  sub_8234ADE8(ctx, base());
  EXPECT_EQ(d3d::kTiling.Load(base(), dev), 0u);
  sub_8234B080(ctx, base());
  EXPECT_EQ(U32(device + d3d::RenderTarget(0)), U32(ps + kFullRenderTarget));
  EXPECT_EQ(d3d::kDepthStencil.Load(base(), dev), 0u);
  sub_8234B520(ctx, base());

  const std::vector<d3d_runtime::FrameCommand> frame = d3d_runtime::LastFrame();
  ASSERT_EQ(frame.size(), 3u) << "two tile resolves and the present's";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(frame[i].kind, d3d_runtime::CommandKind::kResolve);
    EXPECT_EQ(frame[i].flags, 0x100u);
    EXPECT_EQ(frame[i].destination, U32(ps + kSceneTexture));
    EXPECT_EQ(frame[i].render_targets[0], U32(ps + kTileColourSurface));
  }
  EXPECT_EQ(frame[2].destination, U32(ps + kFrontBufferTextures));
  EXPECT_EQ(frame[2].render_targets[0], U32(ps + kFullRenderTarget));
  EXPECT_TRUE(d3d_runtime::CurrentFrame().empty()) << "the swap ended the frame";
  EXPECT_EQ(d3d::kFrontBuffer.Load(base(), dev), U32(ps + kFrontBufferTextures));
  EXPECT_EQ(d3d::kSwapCount.Load(base(), dev), 1u);
  EXPECT_EQ(U8(ps + kFrontBufferIndex), 1);
}

// The video set-up with the runtime stand-ins behind it.
TEST_F(PresentationTest, VideoSetUpFillsThePresentStateAndCreatesSurfaces) {
  struct Case {
    uint32_t width, display_width, display_height, widescreen;
    float aspect;
    uint32_t tile_width;
  } cases[] = {{1280, 1280, 720, 1, 1280.0f / 720.0f, 1280},
               {960, 1280, 1024, 0, 960.0f / 720.0f, 960}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    PlaceF32(0x820459F4, 0.9f);
    for (uint32_t i = 0; i < 3; ++i) PlaceU32(kEdramPlacements + 12 * i, 0);
    for (uint32_t i = 0; i < 11; ++i) PlaceU32(kSystemFunctionTable + 4 * i, 0xEEEE);
    const uint32_t config = Alloc(124);
    PlaceU32(config + kConfigWidth, c.width);
    PlaceU32(config + kConfigHeight, 720);
    PlaceU32(config + kConfigBackFormat, 0x28280186);
    PlaceU32(config + kConfigFrontFormat, 0x28280106);
    PlaceU32(config + kConfigDepthFormat, 0x1A220197);
    PlaceU32(config + kConfigMultisample, 1);
    Rect(config + kConfigTiles, 0, 0, c.width, 256);
    Rect(config + kConfigTiles + 16, 0, 256, c.width, 512);
    Rect(config + kConfigTiles + 32, 0, 512, c.width, 720);
    PlaceU8(config + kConfigTiles + kTileTableCount, 3);
    uint32_t ring = 0x40000000;
    GuestDouble physical(0x825AF710, [&](PPCContext& x, uint8_t*) { x.r3.u64 = ring += 0x100000; });
    GuestDouble mode(0x825C6B6C, [&](PPCContext& x, uint8_t* b) {
      rex::StoreU32(b, x.r3.u32, c.display_width);
      rex::StoreU32(b, x.r3.u32 + 4, c.display_height);
      rex::StoreU32(b, x.r3.u32 + 12, c.widescreen);
    });
    ctx.r3.u64 = config;
    sub_8234D6B0(ctx, base());

    EXPECT_EQ(U32(ps + kBackBufferWidth), c.width);
    EXPECT_EQ(U32(ps + kDepthStencilFormat), 0x1A220197u);
    EXPECT_EQ(U32(ps + kFrontBufferFormat), 0x28280106u);
    EXPECT_EQ(U32(ps + kPresentWordFC), 3u);
    EXPECT_EQ(U32(ps + kPresentWord120), 1u);
    ASSERT_EQ(physical.count(), 2u);
    EXPECT_EQ(physical.calls()[0].u32(3), 0x10000u);
    EXPECT_EQ(physical.calls()[0].u32(6), 0x404u);
    EXPECT_EQ(physical.calls()[1].u32(3), 0x72C000u);
    EXPECT_EQ(physical.calls()[1].u32(6), 0x20000404u);
    EXPECT_EQ(U32(ps + kPrimaryRing), 0x40100000u);
    EXPECT_EQ(U32(ps + kSecondaryRing), 0x40200000u);
    EXPECT_EQ(U32(ps + kSourceRect + 8), c.width);
    EXPECT_EQ(U32(ps + kSourceRect + 12), 720u);
    const float scaled = float(c.display_width) * 0.9f;
    EXPECT_EQ(U32(ps + kScaledOutputWidth), uint32_t(scaled));
    EXPECT_EQ(U32(ps + kScaledOutputHeight), uint32_t(scaled / c.aspect))
        << "from the display width";
    EXPECT_EQ(U32(ps + kTileTable + 8), c.width);
    EXPECT_EQ(U8(ps + kTileCount), 3);
    EXPECT_EQ(U32(ps + kDeviceCreated), 1u);
    const uint32_t device = U32(ps + kDevice);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(d3d::kPresentParameters.Load(base(), d3d::DeviceRef(device)),
              ps + kPresentParameters);
    EXPECT_EQ(U32(device + 0x3060), c.width) << "frame size from the present parameters";
    EXPECT_EQ(U32(device + 0x3064), 720u);
    EXPECT_EQ(U32(ps + kTileWidth), c.tile_width);
    EXPECT_EQ(U32(ps + kTileHeight), 256u);
    auto surface = [&](uint32_t a) { return *rex::GuestRef<d3d::Surface>(a).get(base()); };
    auto texture = [&](uint32_t a) { return *rex::GuestRef<d3d::TextureHeader>(a).get(base()); };
    const uint32_t colour = U32(ps + kTileColourSurface), depth = U32(ps + kTileDepthSurface);
    EXPECT_EQ(surface(colour).width, c.tile_width);
    EXPECT_EQ(U32(colour + 24), (c.tile_width - 1) | (255u << 13)) << "packed size";
    EXPECT_EQ(surface(colour).format, 0x28280186u);
    EXPECT_EQ(surface(depth).format, 0x1A220197u);
    const uint32_t tile_units = U32(colour + kSurfaceEdramBytes) / 5120;
    EXPECT_EQ(surface(colour).edram_offset, 0u);
    EXPECT_EQ(surface(depth).edram_offset, tile_units) << "depth follows colour";
    EXPECT_EQ(U32(kEdramPlacements + 12), 2 * tile_units);
    const uint32_t full = U32(ps + kFullRenderTarget);
    EXPECT_EQ(surface(full).width, c.width);
    EXPECT_EQ(surface(full).multisample, 0u);
    EXPECT_EQ(U32(kEdramPlacements + 24), U32(full + kSurfaceEdramBytes) / 5120);
    EXPECT_EQ(texture(U32(ps + kSceneTexture)).format, 0x28280186u);
    EXPECT_EQ(texture(U32(ps + kFrontBufferTextures + 4)).format, 0x28280106u);
    EXPECT_EQ(texture(U32(ps + kFrontBufferTextures)).height, 720u);
    EXPECT_EQ(U32(kAllocatorTable), 0x8234A5F8u);
    EXPECT_EQ(U32(kAllocatorTable + 4), 0x8259EFD8u);
    EXPECT_EQ(U32(kAllocatorTable + 8), 0x8234A600u);
    EXPECT_EQ(U32(kAllocatorTable + 12), 0x8234A608u);
    for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(U32(kSystemFunctionTable + 4 * i), 0u);
  }
}

// Textures: of the display size (the present parameters' width and height) with the given count,
// and of a given size with the count from the low half of its third argument; both pass depth 1,
// usage 1, pool 0 and kind 3 and give the runtime's texture back.
TEST_F(PresentationTest, TexturesOfTheDisplaySizeAndOfAGivenSize) {
  NamedDouble create(&__override__D3DDevice_CreateTexture,
                     [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x82F00040; });
  PlaceU32(ps + kBackBufferWidth, 1280);
  PlaceU32(ps + kBackBufferHeight, 720);
  struct Case {
    const char* what;
    std::function<void()> call;
    uint32_t args[8];
  } cases[] = {
      {"display size",
       [&] {
         ctx.r3.u64 = 2;
         ctx.r4.u64 = 0x1A2B;
         sub_8234B678(ctx, base());
       },
       {1280, 720, 1, 2, 1, 0x1A2B, 0, 3}},
      {"given size",
       [&] {
         ctx.r3.u64 = 640;
         ctx.r4.u64 = 360;
         ctx.r5.u64 = 0xABCD0003;
         ctx.r6.u64 = 0x77;
         sub_8234A850(ctx, base());
       },
       {640, 360, 1, 3, 1, 0x77, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = create.calls().size();
    c.call();
    ASSERT_EQ(create.calls().size(), before + 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(create.calls().back().r[3 + i], c.args[i]) << i;
    EXPECT_EQ(ctx.r3.u32, 0x82F00040u);
  }
}

TEST_F(PresentationTest, TileExtentAndSurfaceGranularity) {
  const uint32_t table = Alloc(100);
  Rect(table, 0, 0, 300, 100);
  Rect(table + 16, 10, 0, 500, 90);
  Rect(table + 32, 0, 0, 100, 180);
  struct Extent {
    uint8_t count;
    uint32_t w, h;
  } extents[] = {{0, 300, 100}, {1, 300, 100}, {2, 490, 100}, {3, 490, 180}};
  for (const Extent& e : extents) {
    PlaceU8(table + kTileTableCount, e.count);
    ctx.r3.u64 = table;
    sub_8234A758(ctx, base());
    EXPECT_EQ(ctx.r3.u64, (uint64_t(e.w) << 32) | e.h) << int(e.count);
  }
  struct Round {
    uint32_t w, h, type, rw, rh;
  } rounds[] = {{1040, 240, 0, 1120, 256},
                {1000, 8, 2, 1120, 32},
                {1280, 256, 1, 1280, 256},
                {960, 250, 1, 960, 256},
                {1, 17, 0, 160, 32}};
  const uint32_t pair = Alloc(8);
  for (const Round& r : rounds) {
    PlaceU32(pair, r.w);
    PlaceU32(pair + 4, r.h);
    ctx.r3.u64 = pair;
    ctx.r4.u64 = r.type;
    sub_8234A610(ctx, base());
    EXPECT_EQ(ctx.r3.u64, (uint64_t(r.rw) << 32) | r.rh) << r.w << "x" << r.h << " type " << r.type;
  }
}

class ViewTest : public PresentationTest {
 protected:
  ViewTest() {
    PlaceF32(kDepthScaleConstant, 2.0f);
    PlaceF32(kDepthOffsetConstant, 3.0f);
    ctx.r3.u64 = 0;
    sub_8234AB00(ctx, base());
    view = ctx.r3.u32;
    sub_8234A8A8(ctx, base());
    block = ctx.r3.u32;
    ctx.r3.u64 = view;
    ctx.r4.u64 = block;
    sub_8234ACC0(ctx, base());
    ctx.r3.u64 = 320;
    ctx.r4.u64 = 240;
    ctx.r5.u64 = 0;
    ctx.r6.u64 = 2;
    sub_8234A9A0(ctx, base());
    region = ctx.r3.u32;
    ctx.r3.u64 = view;
    ctx.r4.u64 = region;
    sub_8234ACA8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, view);
  }
  void Distances(float n, float f, bool far_first = false) {
    for (int i = 0; i < 2; ++i) {
      const bool far = (i == 0) == far_first;
      ctx.r3.u64 = view;
      ctx.f1.f64 = far ? f : n;
      far ? sub_8234AC50(ctx, base()) : sub_8234ABF8(ctx, base());
    }
  }
  void Identity(float px, float py, float pz) {
    for (uint32_t r = 0; r < 4; ++r) {
      for (uint32_t c = 0; c < 4; ++c)
        PlaceF32(block + kTransformCamera + 16 * r + 4 * c, r == c ? 1.0f : 0.0f);
    }
    PlaceVec3(block + kTransformCamera + 48, px, py, pz);
    ctx.r3.u64 = block;
    sub_8234A978(ctx, base());
  }
  void Apply() {
    ctx.r3.u64 = view;
    sub_8234B0C8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, view);
  }
  float P(int r, int c) { return F32(ps + kProjectionMatrix + 16 * r + 4 * c); }
  float V(int r, int c) { return F32(ps + kViewMatrix + 16 * r + 4 * c); }
  float C(int r, int c) { return F32(ps + kCombinedMatrix + 16 * r + 4 * c); }
  uint32_t view = 0, block = 0, region = 0;
};

TEST_F(ViewTest, DepthTermsAndExtents) {
  // Perspective: a = 1/f, b = 1/n; d = a - b; s = a + b; scale = K2 / d; offset = (1 - s scale) K3.
  Distances(1.0f, 101.0f);
  const float a = 1.0f / 101.0f, b = 1.0f;
  const float d = a - b, s = a + b, q = 2.0f / d;
  EXPECT_EQ(F32(view + kViewDepthScale), q);
  EXPECT_EQ(F32(view + kViewDepthOffset), float(std::fma(-double(s), double(q), 1.0)) * 3.0f);
  const float scale = F32(view + kViewDepthScale), offset = F32(view + kViewDepthOffset);
  Distances(1.0f, 101.0f, true);
  EXPECT_EQ(F32(view + kViewDepthScale), scale) << "either order gives the same terms";
  EXPECT_EQ(F32(view + kViewDepthOffset), offset);
  PlaceU32(view + kViewMode, 2);
  Distances(1.0f, 101.0f);
  EXPECT_EQ(F32(view + kViewDepthScale), 2.0f / 100.0f);
  EXPECT_EQ(F32(view + kViewDepthOffset), (1.0f - 102.0f * (2.0f / 100.0f)) * 3.0f);
  ctx.r3.u64 = view;
  sub_8234ACB8(ctx, base());
  EXPECT_EQ(ctx.f1.f64, 101.0);

  const uint32_t extents = Alloc(8);
  PlaceF32(extents, 4.0f);
  PlaceF32(extents + 4, 3.0f);
  ctx.r3.u64 = view;
  ctx.r4.u64 = extents;
  sub_8234ABC0(ctx, base());
  EXPECT_EQ(F32(view + kViewExtentX), 4.0f);
  EXPECT_EQ(F32(view + kViewScaleX), 0.25f);
  EXPECT_EQ(F32(view + kViewScaleY), 1.0f / 3.0f);
}

// The link setters store their word in the view and leave r3 as the view.
TEST_F(ViewTest, LinksStoreTheirWordsInTheView) {
  struct Case {
    void (*set)(PPCContext&, uint8_t*);
    uint32_t offset;
  } cases[] = {{sub_8234ACC0, 0x00}, {sub_8234ACA8, 0x50}, {sub_8234ACB0, 0x54}};
  uint32_t value = 0x82F10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    ctx.r3.u64 = view;
    ctx.r4.u64 = ++value;
    c.set(ctx, base());
    EXPECT_EQ(U32(view + c.offset), value);
    EXPECT_EQ(ctx.r3.u32, view);
  }
}

TEST_F(ViewTest, ApplyingAViewWritesMatricesViewportAndCurrentView) {
  Identity(0, 0, 0);
  Distances(1.0f, 101.0f);
  PlaceF32(view + kViewScaleX, 1.0f);
  PlaceF32(view + kViewScaleY, 1.0f);
  PlaceU16(region + kRegionOffsetX, uint16_t(-8));
  PlaceU16(region + kRegionOffsetY, 16);
  PlaceF32(ps + kProjectionMatrix + 4, 9.0f);  // P[0][1] is not written
  GuestDouble viewport(kSetViewport, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(int32_t(rex::LoadU32(b, c.r4.u32)), -8);
    EXPECT_EQ(rex::LoadU32(b, c.r4.u32 + 4), 16u);
    EXPECT_EQ(rex::LoadU32(b, c.r4.u32 + 8), 320u);
    EXPECT_EQ(rex::LoadU32(b, c.r4.u32 + 12), 240u);
    EXPECT_EQ(rex::LoadF32(b, c.r4.u32 + 16), 1.0f);
    EXPECT_EQ(rex::LoadF32(b, c.r4.u32 + 20), 0.0f);
  });
  Apply();
  ASSERT_EQ(viewport.count(), 1u);
  EXPECT_EQ(viewport.calls()[0].u32(3), kDeviceAddress);
  EXPECT_EQ(V(0, 0), -1.0f);
  EXPECT_TRUE(std::signbit(V(1, 0))) << "negated zeros stay negative";
  EXPECT_TRUE(std::signbit(V(3, 1)));
  EXPECT_FALSE(std::signbit(V(3, 0)));
  EXPECT_EQ(V(3, 3), 1.0f);
  EXPECT_EQ(P(2, 2), 101.0f / 100.0f);
  EXPECT_EQ(P(3, 2), -(101.0f / 100.0f));
  EXPECT_EQ(P(2, 3), 1.0f);
  EXPECT_EQ(P(3, 3), 0.0f);
  EXPECT_EQ(P(0, 1), 9.0f);
  EXPECT_EQ(F32(ps + kProjectionCopy + 4), 9.0f) << "the copy takes all 64 bytes";
  EXPECT_EQ(F32(ps + kProjectionCopy + 40), P(2, 2));
  EXPECT_EQ(U32(ps + kCurrentView), view);
  // C = P then V: C[0][0] = P00 V00 + P01 V10 + P02 V20 = -1 + 9 x -0 + 0.
  EXPECT_EQ(C(0, 0), -1.0f);
  EXPECT_EQ(C(0, 1), 9.0f);
  EXPECT_EQ(C(3, 2), -(101.0f / 100.0f));
  EXPECT_EQ(C(0, 3), 0.0f);

  // Orthographic, a camera at (0, 0, 10) and centre offsets.
  PlaceU32(view + kViewMode, 2);
  PlaceF32(view + kViewOffsetX, 0.5f);
  PlaceF32(view + kViewOffsetY, -0.25f);
  PlaceF32(view + kViewScaleY, 2.0f);
  Identity(0, 0, 10);
  Apply();
  EXPECT_EQ(P(2, 2), 1.0f / 100.0f);
  EXPECT_EQ(P(3, 2), -(1.0f / 100.0f));
  EXPECT_EQ(P(2, 3), 0.0f);
  EXPECT_EQ(P(3, 3), 1.0f);
  EXPECT_EQ(P(2, 0), 0.5f);
  EXPECT_EQ(P(3, 0), -0.5f);
  EXPECT_EQ(P(2, 1), -0.5f);
  EXPECT_EQ(P(3, 1), 0.5f);
  EXPECT_EQ(V(3, 2), -10.0f);
  EXPECT_TRUE(std::signbit(V(3, 1)));
  EXPECT_EQ(C(3, 2), -(1.0f / 100.0f) * 1.0f + -10.0f);

  sub_8234B508(ctx, base());
  EXPECT_EQ(U32(ps + kCurrentView), 0u);
}

}  // namespace
