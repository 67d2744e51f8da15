// A racer's relation block per frame: its reset paths and update path, the timed per-racer
// counters, the speed tracker and the flag shift, with the per-racer arrays kept to six racers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

class RelationBlockTest : public GuestTest {
 protected:
  RelationBlockTest() {
    a = Alloc(1200);
    owner = Alloc(19200);
    state_record = Alloc(19200);
    body = Alloc(200);
    source = Alloc(16);
    for (uint32_t i = 0; i < 1200; i += 4) PlaceU32(a + i, 0xE1E1E1E1);
    PlaceU32(a, owner);
    for (uint32_t t : {4u, 32u, 60u, 88u, 196u, 224u, 828u, 872u, 924u}) {
      PlaceU32(a + t, source);
      PlaceF32(a + t + 4, 2.0f);
      PlaceU8(a + t + 21, 1);
    }
    PlaceF32(source + 12, 7.0f);
    PlaceU32(owner + 13460, state_record);
    PlaceU32(a + 900, 0xFFFFFFFF);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x8200D5D0, 0.5f);
    PlaceF32(0x8200D550, 2.0f);
    PlaceF32(0x8200FD44, 1.0f);
    PlaceF32(0x82AB6FA4, 10.0f);
    PlaceU32(0x82CDFFE8, 2);
    PlaceU8(0x828BA56F, 0);
  }
  void Update() { Call(ctx, base(), sub_820EC530, a, 1.5, 2.5); }
  uint32_t a = 0, owner = 0, state_record = 0, body = 0, source = 0;
  CallOrder order;
  GuestDouble d1{0x820BA9B8, order.Recorder("5")}, d2{0x820BAD28, order.Recorder("3")};
  GuestDouble d3{0x820E23D8, order.Recorder("slots")}, d4{0x820D0928, order.Recorder("6")};
  GuestDouble d5{0x820D0DB0, order.Recorder("d5")}, d6{0x820B9DC8, order.Recorder("7")};
  GuestDouble d7{0x820D12A8, order.Recorder("0")}, d8{0x820D1618, order.Recorder("1")};
  GuestDouble d9{0x820D18D8, order.Recorder("2")}, d10{0x820E28B8, order.Recorder("r2")};
  GuestDouble d11{0x820BA018, order.Recorder("4")};
  GuestDouble lookup{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, body); }};
  GuestDouble step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
};

TEST_F(RelationBlockTest, PathsAndResets) {
  Update();
  EXPECT_EQ(order.names, (std::vector<std::string>{"5", "3", "slots", "6", "d5", "7", "0", "1", "2",
                                                   "r2", "4"}));
  EXPECT_EQ(d3.calls()[0].f[1], 1.5);
  EXPECT_EQ(d7.calls()[0].f[1], 2.5);
  EXPECT_EQ(U8(a + 32 + 21), 1) << "no reset on the update path";

  // The owner's request: reset path with tracker 0 and byte +116.
  order.names.clear();
  PlaceU8(owner + 15220, 1);
  Update();
  EXPECT_EQ(order.names, std::vector<std::string>{"r2"});
  EXPECT_EQ(int8_t(U8(a + 4 + 21)), -1);
  EXPECT_EQ(int8_t(U8(a + 4 + 22)), 1);
  EXPECT_EQ(F32(a + 4 + 12), 2.0f);
  EXPECT_EQ(F32(a + 4 + 8), 7.0f);
  EXPECT_EQ(U8(a + 116), 0);
  EXPECT_EQ(U8(a + 155), 0xFF);
  EXPECT_EQ(F32(a + 288 + 4), -1.0f);
  EXPECT_EQ(U32(a + 288 + 8), 0xE1E1E1E1u) << "two racers only";

  // The held mode: tracker 0 and +116 are left to their own routine.
  order.names.clear();
  PlaceU8(owner + 15220, 0);
  PlaceU8(0x828BA56F, 1);
  PlaceU8(a + 4 + 21, 1);
  PlaceU8(a + 116, 5);
  PlaceU32(a + 900, 3);
  const uint32_t linked = Alloc(15000);
  PlaceU8(linked + 14600, 1);
  GuestDouble racer{0x8232DA90, [linked](PPCContext& c, uint8_t*) { SetResult(c, linked); }};
  Update();
  EXPECT_EQ(order.names, std::vector<std::string>{"0"});
  EXPECT_EQ(U8(a + 4 + 21), 1);
  EXPECT_EQ(U8(a + 116), 5);
  EXPECT_EQ(U8(linked + 14600), 0);
  EXPECT_EQ(int32_t(U32(a + 900)), -1);
  EXPECT_EQ(racer.calls()[0].u32(4), 3u);
}

TEST_F(RelationBlockTest, CountersSpeedAndFlags) {
  struct Counter {
    int32_t count;
    float due;
    int32_t count_after;
    float due_after;
  } counters[] = {{3, 9.0f, 2, 10.5f}, {1, 9.0f, 0, 9.0f}};
  for (uint32_t k = 0; k < 2; ++k) {
    PlaceU32(a + 588 + 4 * k, uint32_t(counters[k].count));
    PlaceF32(a + 616 + 4 * k, counters[k].due);
    PlaceU8(a + 818 + k, uint8_t(k + 1));
  }
  PlaceU8(owner + 13466, 1);
  PlaceF32(body + 188, 0.75f);
  PlaceF32(a + 88 + 4, 2.0f);
  PlaceU8(a + 88 + 21, -1);
  PlaceU8(a + 88 + 23, 0);
  Update();
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(int32_t(U32(a + 588 + 4 * k)), counters[k].count_after);
    EXPECT_EQ(F32(a + 616 + 4 * k), counters[k].due_after);
    EXPECT_EQ(U8(a + 812 + k), k + 1);
    EXPECT_EQ(U8(a + 818 + k), 0);
  }
  EXPECT_EQ(F32(a + 88 + 4), 2.25f) << "the speed tracker runs";
  EXPECT_EQ(U8(a + 108), 1);

  // Not yet due, negative, and a speed at the threshold.
  PlaceU32(a + 588, 5);
  PlaceF32(a + 616, 10.0f);
  PlaceU32(a + 592, uint32_t(-2));
  PlaceF32(a + 620, 1.0f);
  PlaceF32(body + 188, 0.5f);
  Update();
  EXPECT_EQ(U32(a + 588), 5u);
  EXPECT_EQ(int32_t(U32(a + 592)), -2);
  EXPECT_EQ(F32(a + 88 + 4), 0.0f) << "reset at the threshold";
  EXPECT_EQ(F32(a + 88 + 12), 2.25f);

  // State word 2 of the state record reads the second enable byte.
  PlaceU32(state_record + 15328, 2);
  PlaceU8(owner + 13467, 0);
  PlaceF32(body + 188, 5.0f);
  const size_t looked = lookup.count();
  Update();
  EXPECT_EQ(lookup.count(), looked);
}

TEST_F(RelationBlockTest, RacerCountKeptToTheArrays) {
  PlaceU32(0x82CDFFE8, 9);
  PlaceU8(owner + 15220, 1);
  PlaceU8(a + 818 + 6, 0x77);  // first byte past the six flags
  Update();
  EXPECT_EQ(F32(a + 288 + 20), -1.0f);
  EXPECT_EQ(U32(a + 288 + 24), 0xE1E1E1E1u);
  EXPECT_EQ(U8(a + 818 + 6), 0x77);
  PlaceU32(0x82CDFFE8, uint32_t(-1));
  PlaceU8(a + 812, 0x33);
  Update();
  EXPECT_EQ(U8(a + 812), 0x33) << "a negative count walks no racer";
}

}  // namespace
