// Initialisers and small set-up, enter and leave methods of further behaviour classes.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine0 = 0x82873940;
constexpr uint32_t kMachine1 = kMachine0 + 11920;

class BehaviourInitialiserTest : public GuestTest {
 protected:
  BehaviourInitialiserTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200D098, 0.9f);
    PlaceF32(0x8200ED80, 4.0f);
    PlaceF32(0x8200F9B0, 0.125f);
    PlaceF32(0x8203F11C, 0.25f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8204481C, 8.0f);
    PlaceF32(0x8200FA08, 16.0f);
    PlaceU32(kMachine0 + 11892, 0);
    PlaceU32(kMachine1 + 11892, 1);
    PlaceU32(kMachine0 + 11896, 3);
    PlaceU32(kMachine1 + 11896, 5);
    const uint32_t entries[2] = {0x8203527C, 0x82035270};
    for (uint32_t i = 0; i < 2; ++i) {
      PlaceU32(entries[i], 0x100 + i);
      PlaceU32(entries[i] + 4, 0x200 + i);
      PlaceU8(entries[i] + 8, static_cast<uint8_t>(0x30 + i));
    }
    b = Alloc(432);
    for (uint32_t o = 8; o < 432; o += 4) PlaceU32(b + o, 0x7F7F7F7F);
  }
  void Call2(PPCFunc* f, uint32_t machine, uint64_t third = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = machine;
    ctx.r5.u64 = third;
    f(ctx, base());
  }
  uint32_t b = 0;
  GuestDouble common{0x822E6A78,
                     [](PPCContext& c, uint8_t* m) { rex::StoreU32(m, c.r3.u32 + 4, c.r4.u32); }};
  GuestDouble empty{0x8212BB98};
};

TEST_F(BehaviourInitialiserTest, LookAtClassChannelDefaults) {
  Call2(sub_822F8080, kMachine1);
  EXPECT_EQ(F32(b + 404), 0.9f);
  EXPECT_EQ(U32(b + 324), 0u);
  for (uint32_t o : {304u, 308u, 312u, 316u, 320u, 408u, 412u}) EXPECT_EQ(F32(b + o), 0.0f) << o;
  struct Case {
    uint32_t channel;
    float target, second;
  };
  // First block: 0.5 i + (0.125, 0.25, 2); second: 4 i + (8, 0.5, 16).
  const Case cases[] = {{0, 0.125f, 8.0f}, {4, 0.75f, 4.5f}, {5, 2.5f, 20.0f}, {8, 3.0f, 24.0f}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(F32(b + 20 + 12 * c.channel + 4 * i), c.target) << c.channel;
      EXPECT_EQ(F32(b + 128 + 12 * c.channel + 4 * i), c.second) << c.channel;
    }
  }
  EXPECT_EQ(U32(b + 336), 0xFD462907u);
  EXPECT_EQ(U32(b + 340), 0x02B9D6F8u);
}

TEST_F(BehaviourInitialiserTest, PlayerBoundBehavioursTakeTheirPlayersEntry) {
  struct Case {
    uint32_t machine, which, player, followed, entry;
  };
  const Case cases[] = {{kMachine0, 0, 0, 3, 0}, {kMachine1, 1, 1, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    Call2(sub_822F65B8, c.machine, c.which);
    EXPECT_EQ(U32(b + 176), 0u);
    EXPECT_EQ(U32(b + 180), c.player);
    EXPECT_EQ(U32(b + 184), c.followed);
    EXPECT_EQ(U32(b + 192), c.which);
    EXPECT_EQ(U32(b + 200), 0x100 + c.entry);
    EXPECT_EQ(U32(b + 204), 0x200 + c.entry);
    EXPECT_EQ(U8(b + 208), 0x30 + c.entry);
    for (uint32_t o : {216u, 217u, 218u}) EXPECT_EQ(U8(b + o), 0u);
  }
}

TEST_F(BehaviourInitialiserTest, TearDownReachesSlotEightOnlyForPlayerZero) {
  const uint32_t table = Alloc(64);
  PlaceU32(b, table);
  PlaceU32(table + 32, 0x82400000);
  GuestDouble slot8{0x82400000};
  for (uint32_t machine : {kMachine1, kMachine0}) {
    PlaceU32(b + 4, machine);
    Call2(sub_822F81C8, machine);
  }
  ASSERT_EQ(slot8.count(), 1u);
  EXPECT_EQ(slot8.calls()[0].u32(3), b);
  EXPECT_EQ(empty.count(), 2u);

  PlaceU8(b + 9, 1);
  Call2(sub_822F6580, 0);
  EXPECT_EQ(U8(b + 9), 0u);
  EXPECT_EQ(empty.calls()[2].arg(4), 0u);
}

TEST_F(BehaviourInitialiserTest, SetUpsEnterAndTheLeaveThatStopsTheShake) {
  Call2(sub_822F3DE8, kMachine1);
  for (uint32_t o : {24u, 28u, 32u}) EXPECT_EQ(F32(b + o), 0.0f);
  EXPECT_EQ(U32(b + 36), 0x7F7F7F7Fu);
  Call2(sub_822F4F28, kMachine1);
  EXPECT_EQ(F32(b + 128), 0.0f);

  const uint32_t record = Alloc(15424), sets = Alloc(16);
  rex::StoreU64(base(), record + 15408, 0x1122334455667788ull);
  GuestDouble find{0x8232DA90, [record](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
                     EXPECT_EQ(c.r4.u32, 5u);
                     SetResult(c, record);
                   }};
  GuestDouble tuning{0x822EF408, [sets](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r3.u64, 0x1122334455667788ull);
                       SetResult(c, sets);
                     }};
  Call2(sub_822F4FC0, kMachine1);
  for (uint32_t o : {64u, 68u, 72u, 76u, 88u}) EXPECT_EQ(F32(b + o), 0.0f);
  EXPECT_EQ(U32(b + 92), 5u);
  EXPECT_EQ(rex::LoadU64(base(), b + 24), 0x1122334455667788ull);
  EXPECT_EQ(U32(b + 80), sets + 96);

  GuestDouble common_enter{0x820FC018};
  PlaceU8(b + 9, 1);
  Call2(sub_822F4F60, kMachine1);
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(U8(b + 9), 0u);
  for (uint32_t o : {12u, 16u, 132u, 136u}) EXPECT_EQ(F32(b + o), 0.0f);
  EXPECT_EQ(F32(b + 128), 0.5f);

  // The leave stops the shake even when it does not run.
  const uint32_t shake = Alloc(16), table = Alloc(16);
  PlaceU32(shake, table);
  PlaceU32(table + 12, 0x82400010);
  PlaceU32(kMachine1 + 2896 + 128, shake);
  GuestDouble shake_leave{0x82400010};
  rex::StoreU64(base(), kMachine1 + 11856, uint64_t{1} << 7);
  PlaceU32(b + 4, kMachine1);
  PlaceU8(b + 9, 1);
  Call2(sub_822F5040, 0);
  ASSERT_EQ(shake_leave.count(), 1u);
  EXPECT_EQ(shake_leave.calls()[0].u32(3), shake);
  EXPECT_EQ(rex::LoadU64(base(), kMachine1 + 11856), uint64_t{1} << 7);
  EXPECT_EQ(U8(b + 9), 0u);
}

}  // namespace
