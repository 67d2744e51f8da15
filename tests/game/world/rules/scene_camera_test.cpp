// The scene camera controller: shot frames and their end, the random draw, reset and start.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kCameraUpdate = 0x82400E00, kCameraReset = 0x82400E10;
constexpr uint32_t kCameraStart = 0x82400E20, kBlockReset = 0x82400E30;

class SceneCameraTest : public GuestTest {
 protected:
  SceneCameraTest() {
    const struct {
      uint32_t a;
      float v;
    } k[] = {{0x82000B30, 0.0f}, {0x82000B34, 1.0f}, {0x820063D4, 0.5f}, {0x8200DA9C, 10.0f},
             {0x82002C04, 2.0f}, {0x8200ED28, 0.5f}, {0x8200D574, 1.5f}, {0x8200D098, -1.0f},
             {0x825E68C0, 0.0f}, {0x825E68C4, 1.0f}, {0x825E68C8, 0.0f}};
    for (const auto& c : k) PlaceF32(c.a, c.v);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    c = Alloc(512);
    const uint32_t table = Alloc(32), block_table = Alloc(16);
    PlaceU32(c + 224, table);
    PlaceU32(table, kCameraReset);
    PlaceU32(table + 8, kCameraStart);
    PlaceU32(table + 16, kCameraUpdate);
    PlaceU32(c + 304, block_table);
    PlaceU32(block_table, kBlockReset);
    shot = Alloc(96);
    PlaceVec3(shot + 48, 1.0f, 2.0f, 3.0f);
    PlaceU32(shot + 60, 0x12345678);
    PlaceU32(shot + 84, 0xABCD);
    PlaceU32(c + 476, shot);
    PlaceU8(c + 472, 1);
    PlaceU32(c + 460, 1);
    PlaceVec3(c + 416 + 16, 1.0f, 2.0f, 8.0f);  // straight ahead along z
  }
  void Frame(float elapsed) {
    PlaceF32(c + 468, elapsed);
    Call(ctx, base(), sub_820C5F90, c);
  }
  uint32_t c = 0, shot = 0;
  bool next_step = true;
  GuestDouble advance{0x820C5C88, [this](PPCContext& ctx, uint8_t*) { SetResult(ctx, next_step); }};
  GuestDouble switch_to{0x820A38E8};
  GuestDouble sound{0x820B4B30};
  GuestDouble step{0x8210B3C8, [](PPCContext& ctx, uint8_t*) { SetFloatResult(ctx, 0.25); }};
  GuestDouble bind{0x82142B00};
  GuestDouble update{kCameraUpdate};
  GuestDouble refresh{0x82173950};
};

TEST_F(SceneCameraTest, RunningFrame) {
  Frame(10.0f);  // equal to the limit: still running
  EXPECT_EQ(F32(c + 468), 10.25f);
  EXPECT_EQ(F32(c + 256), 0.0f);
  EXPECT_EQ(F32(c + 260), 0.0f);
  EXPECT_EQ(F32(c + 264), 0.0f);
  EXPECT_EQ(F32(c + 268), 1.0f) << "looking along z under y up: no rotation";
  EXPECT_EQ(F32(c + 272), 1.0f);
  EXPECT_EQ(U32(c + 284), 0x12345678u);
  EXPECT_EQ(U32(c + 240), 0xABCDu);
  EXPECT_EQ(bind.calls()[0].u32(3), 0x82923170u);
  EXPECT_EQ(bind.calls()[0].u32(4), 2u);
  EXPECT_EQ(bind.calls()[0].u32(5), c + 224);
  EXPECT_EQ(bind.calls()[0].u32(6), c + 304);
  EXPECT_EQ(update.calls()[0].u32(3), c + 224);
  EXPECT_EQ(update.calls()[0].f[1], 0.25);
  EXPECT_EQ(refresh.calls()[0].u32(4), 2u);
  EXPECT_EQ(sound.count(), 0u) << "2 - (10 - 10) = 2 is past the window";
}

TEST_F(SceneCameraTest, SoundWindowInclusive) {
  struct Case {
    float elapsed;
    bool cue;
  } cases[] = {{8.5f, true}, {9.5f, true}, {9.0f, true}, {8.4f, false}, {9.6f, false}};
  for (const Case& k : cases) {
    const size_t before = sound.count();
    Frame(k.elapsed);
    EXPECT_EQ(sound.count() - before, k.cue ? 1u : 0u) << k.elapsed;
  }
  EXPECT_EQ(sound.calls()[0].u32(3), 0x827A7DD0u);
  EXPECT_EQ(sound.calls()[0].u32(4), 1u);
  EXPECT_EQ(sound.calls()[0].f[1], 2.0);
}

TEST_F(SceneCameraTest, ShotEnds) {
  Frame(10.5f);
  EXPECT_EQ(U32(c + 476), 0u);
  EXPECT_EQ(U8(c + 472), 0u);
  EXPECT_EQ(F32(c + 468), 0.0f);
  EXPECT_EQ(advance.calls()[0].u32(3), 0x825E5600u);
  EXPECT_EQ(switch_to.count(), 0u) << "a next step was posted";
  next_step = false;
  PlaceU32(c + 476, shot);
  Frame(11.0f);
  ASSERT_EQ(switch_to.count(), 1u);
  EXPECT_EQ(switch_to.calls()[0].arg(4), 0x94410F7E6C98D108ull);
  EXPECT_EQ(switch_to.calls()[0].u32(6), 0u);
  EXPECT_EQ(update.count(), 0u);
}

TEST_F(SceneCameraTest, ResetDrawAndStart) {
  GuestDouble reset_camera{kCameraReset};
  GuestDouble reset_block{kBlockReset};
  GuestDouble clock{0x82360F70, [](PPCContext& ctx, uint8_t* b) {
                      const uint16_t fields[] = {2026, 12, 18, 5, 9, 7};
                      for (uint32_t i = 0; i < 6; ++i)
                        rex::StoreU16(b, ctx.r3.u32 + 2 * i, fields[i]);
                    }};
  Call(ctx, base(), sub_820C5D80, c);
  // s = ((18 x 60 + 5) x 60 + 9) x 60 + 7 = 3906547; A = ~s; A' = (A << 16) + high(A) + s.
  const uint32_t s = 3906547, a = ~s;
  const uint32_t next = (a << 16) + static_cast<uint32_t>(static_cast<int16_t>(a >> 16)) + s;
  EXPECT_EQ(U32(c + 8), next);
  EXPECT_EQ(U32(c + 12), s + next);
  EXPECT_EQ(U8(c + 88), next % 11);
  EXPECT_EQ(U8(c + 89), 0xFFu);
  EXPECT_EQ(U32(c + 460), 2u);
  EXPECT_EQ(F32(c + 448), -1.0f);
  EXPECT_EQ(F32(c + 468), -1.0f);
  EXPECT_EQ(U8(c + 464), 0xFFu);
  EXPECT_EQ(U8(c + 472), 0u);
  EXPECT_EQ(F32(c + 416), 0.0f);
  EXPECT_EQ(reset_camera.calls()[0].u32(3), c + 224);
  EXPECT_EQ(reset_block.calls()[0].u32(3), c + 304);
  const uint8_t first = U8(c + 88);
  Call(ctx, base(), sub_820C5D80, c);
  EXPECT_EQ(U8(c + 88), first) << "the same second gives the same draw";

  GuestDouble prepare{0x820AD420};
  GuestDouble settle{0x820ACC40};
  GuestDouble start_camera{kCameraStart};
  PlaceVec3(0x825E68D0, 5.0f, 6.0f, 7.0f);
  PlaceVec3(0x825E68E0, 8.0f, 9.0f, 10.0f);
  PlaceU32(0x82010BFC, 0x4242);
  PlaceF32(0x8200D5F0, 3.5f);
  EXPECT_EQ(Call(ctx, base(), sub_820C5E78, c).u32(), 1u);
  EXPECT_EQ(U32(c + 460), 0u);
  EXPECT_EQ(F32(c + 452), 3.5f);
  EXPECT_EQ(F32(c + 456), 1.0f);
  EXPECT_EQ(F32(c + 432), 8.0f);
  EXPECT_EQ(F32(c + 400), 5.0f) << "target point 0 copied";
  EXPECT_EQ(U32(c + 240), 0x4242u);
  EXPECT_EQ(start_camera.calls()[0].u32(3), c + 224);
  EXPECT_EQ(bind.calls().back().u32(5), c + 224);
}

}  // namespace
