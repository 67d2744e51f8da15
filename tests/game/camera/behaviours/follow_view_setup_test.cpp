// The follow view's set-up and retarget.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;

class FollowViewSetUpTest : public GuestTest {
 protected:
  FollowViewSetUpTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82044774, 0.75f);
    PlaceF32(0x82002C04, 0.125f);
    PlaceU32(kMachine + 11892, 1);
    PlaceU32(kMachine + 11896, 2);
    b = Alloc(144);
    for (uint32_t o = 8; o < 144; o += 4) PlaceU32(b + o, 0x7F7F7F7F);
    for (uint32_t i = 0; i < 4; ++i) {
      records[i] = Alloc(15424);
      rex::StoreU64(base(), records[i] + 15408, 0xA000000000000000ull | (i / 2));
    }
    sets = Alloc(16);
  }
  uint32_t b = 0, records[4] = {}, sets = 0;
  GuestDouble common{0x822E6A78};
  GuestDouble find{0x8232DA90, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
                     SetResult(c, records[c.r4.u32]);
                   }};
  GuestDouble tuning{0x822EF408, [this](PPCContext& c, uint8_t*) {
                       SetResult(c, sets + 432 * static_cast<uint32_t>(c.r3.u64 & 1));
                     }};
};

TEST_F(FollowViewSetUpTest, SetUpFollowsTheMachinesPlayerWithItsTuningSet) {
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine;
  ctx.r5.u64 = 0x101;  // the byte is 1
  sub_822FB958(ctx, base());
  EXPECT_EQ(common.calls()[0].u32(4), kMachine);
  EXPECT_EQ(U32(b + 100), 2u);
  EXPECT_EQ(U32(b + 104), 1u);
  EXPECT_EQ(rex::LoadU64(base(), b + 24), 0xA000000000000001ull);
  EXPECT_EQ(U32(b + 20), sets + 432 + 96);
  EXPECT_EQ(U8(b + 109), 1u);
  EXPECT_EQ(F32(b + 92), 0.75f);
  for (uint32_t o : {48u, 52u, 56u, 96u, 128u, 132u}) EXPECT_EQ(F32(b + o), 0.0f) << o;
  EXPECT_EQ(U8(b + 110), 1u);
  EXPECT_EQ(U8(b + 111), 0u);
  EXPECT_EQ(F32(b + 112), 0.125f);
  EXPECT_EQ(U32(b + 80), 0x7F7F7F7Fu);
}

TEST_F(FollowViewSetUpTest, RetargetChangesOnlyThePlayerKeyAndSet) {
  struct Case {
    uint32_t player;
    uint64_t key;
    uint32_t set;
  };
  // Players 0 and 1 share a key, so they share a tuning set.
  const Case cases[] = {{0, 0xA000000000000000ull, 96},
                        {1, 0xA000000000000000ull, 96},
                        {3, 0xA000000000000001ull, 432 + 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = c.player;
    sub_822FB908(ctx, base());
    EXPECT_EQ(U32(b + 100), c.player);
    EXPECT_EQ(rex::LoadU64(base(), b + 24), c.key);
    EXPECT_EQ(U32(b + 20), sets + c.set);
    EXPECT_EQ(U32(b + 80), 0x7F7F7F7Fu);
    EXPECT_EQ(U32(b + 104), 0x7F7F7F7Fu);
  }
}

}  // namespace
