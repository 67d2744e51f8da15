// Per-slot tally records, and a racer record's state switch, byte setter, racer reset, buffer
// index and accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kBlock = 0x8276FB10;

class TallyRecordsTest : public GuestTest {
 protected:
  void SetUpBlock(int8_t first, int8_t second, uint32_t viewports) {
    PlaceU8(0x82CE3CA8, static_cast<uint8_t>(first));
    PlaceU8(0x82CE87A8, static_cast<uint8_t>(second));
    PlaceU32(0x82CE000C, viewports);
    ctx.r3.u64 = kBlock;
    sub_820BE7F0(ctx, base());
  }
};

TEST_F(TallyRecordsTest, LocalSlotsGetTheFullRecords) {
  GuestDouble reset(0x820BE700);
  struct Case {
    int8_t first, second;
    uint32_t viewports;
    std::vector<uint32_t> words;  // the record offset of each slot
  } cases[] = {
      {2, 4, 1, {424, 448, 24, 472, 496, 520}},
      {2, 4, 2, {424, 448, 24, 472, 224, 496}},
      {9, 0, 2, {224, 424, 448, 472, 496, 520}},
      {-1, 7, 1, {424, 448, 472, 496, 520, 544}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << +c.first << " " << +c.second << " " << c.viewports);
    const size_t resets = reset.count();
    PlaceU8(kBlock + 424 + 21, 1);
    SetUpBlock(c.first, c.second, c.viewports);
    EXPECT_EQ(ctx.r3.u64, 1u);
    size_t full = 0;
    for (uint32_t s = 0; s < 6; ++s) {
      EXPECT_EQ(U32(kBlock + 4 * s), kBlock + c.words[s]) << s;
      if (c.words[s] < 424) {
        EXPECT_EQ(reset.calls()[resets + full++].u32(3), kBlock + c.words[s]);
      }
    }
    EXPECT_EQ(reset.count() - resets, full);
    EXPECT_EQ(U8(kBlock + 424 + 21), 0);
  }
}

TEST_F(TallyRecordsTest, FullRecordResetAndCounters) {
  const uint32_t r = kBlock + 224;
  PlaceF32(0x82000B30, 0.5f);
  PlaceF32(0x8200F9F4, 99.0f);
  for (uint32_t i = 0; i < 200; i += 4) PlaceU32(r + i, 0xA5A5A5A5);
  ctx.r3.u64 = r;
  sub_820BE700(ctx, base());
  EXPECT_EQ(U32(r + 24), 0xFFFFFFFFu);
  EXPECT_EQ(F32(r + 32), 99.0f);
  EXPECT_EQ(F32(r + 68), 0.5f);
  EXPECT_EQ(U32(r + 132), 0u);
  EXPECT_EQ(U32(r + 8), 0xA5A5A5A5u);  // not the reset's
  EXPECT_EQ(U32(r + 180), 0u);
  EXPECT_EQ(U32(r + 184), 0x000000A5u);  // bytes +180 to +186
  EXPECT_EQ(U32(r + 188), 4u);
  EXPECT_EQ(U32(r + 192), 3u);

  struct Case {
    void (*function)(PPCContext&, uint8_t*);
    uint32_t a, b, c;
    uint8_t mark;
  } counters[] = {
      {sub_820BE8D8, 1, 0, 0, 1}, {sub_820BE910, 1, 1, 0, 0}, {sub_820BE948, 0, 0, 1, 0}};
  for (const Case& k : counters) {
    for (uint32_t at : {76u, 80u, 84u}) PlaceU32(r + at, 5);
    PlaceU8(r + 186, 0);
    for (uint32_t frozen : {0u, 1u}) {
      PlaceU32(r, frozen);
      ctx.r3.u64 = kBlock;
      ctx.r4.u64 = 1;
      k.function(ctx, base());
    }
    EXPECT_EQ(U32(r + 76), 5 + k.a);
    EXPECT_EQ(U32(r + 80), 5 + k.b);
    EXPECT_EQ(U32(r + 84), 5 + k.c);
    EXPECT_EQ(U8(r + 186), k.mark);
  }
}

TEST_F(TallyRecordsTest, SlotTestByFlagOrOwner) {
  const uint32_t player = Alloc(19200), owner = Alloc(2048), record = Alloc(24);
  PlaceU8(player + 15480, 3);
  PlaceU32(kBlock + 12, record);
  PlaceU32(player + 15724, owner);
  struct Case {
    uint8_t flag;
    uint32_t state;
    uint8_t owner_flag;
    uint64_t result;
  } cases[] = {{1, 0, 0, 1}, {0, 2, 1, 1}, {0, 2, 0, 0}, {0, 1, 1, 0}};
  for (const Case& c : cases) {
    PlaceU8(record + 21, c.flag);
    PlaceU32(player + 15328, c.state);
    PlaceU8(owner + 1354, c.owner_flag);
    ctx.r3.u64 = player;
    sub_820BD910(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result);
  }
}

class PlayerStateTest : public GuestTest {
 protected:
  PlayerStateTest() {
    player = Alloc(19200);
    table = Alloc(64);
    PlaceU32(player, table);
    PlaceU32(table + 0, 0x82400600);
    PlaceU32(table + 32, 0x82400610);
  }
  uint32_t player = 0, table = 0;
};

TEST_F(PlayerStateTest, StateSwitchStepsUntilSettled) {
  int steps_left = 3;
  GuestDouble step(0x82400600, [&](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, player + 13524, 5.0f);  // the step moves the float
    SetResult(c, --steps_left == 0 ? 0x101 : 0x100);
  });
  PlaceF32(player + 13524, 1.5f);
  for (uint64_t keep : {1u, 0u}) {
    steps_left = keep ? 3 : 1;
    const size_t before = step.count();
    ctx.r3.u64 = player;
    ctx.r4.u64 = 0x1122334455667788ull;
    ctx.r5.u64 = 0xBEEF0;
    ctx.r6.u64 = keep;
    sub_820BDA98(ctx, base());
    EXPECT_EQ(step.count() - before, keep ? 3u : 1u);
    EXPECT_EQ(rex::LoadU64(base(), player + 15408), 0x1122334455667788ull);
    EXPECT_EQ(U32(player + 15416), 4u);
    EXPECT_EQ(U32(player + 144), 0xBEEF0u);
    EXPECT_EQ(F32(player + 13524), keep ? 1.5f : 5.0f);
  }

  GuestDouble changed(0x82400610);
  for (uint64_t value : {0x101u, 0x201u, 0x2u}) {
    ctx.r3.u64 = player;
    ctx.r4.u64 = value;
    sub_820BD6D0(ctx, base());
  }
  EXPECT_EQ(U8(player + 15456), 2);
  ASSERT_EQ(changed.count(), 2u);
  EXPECT_EQ(changed.calls()[0].u32(4), 0x101u);
}

TEST_F(PlayerStateTest, RacerResetAndBufferIndex) {
  const uint32_t entry = Alloc(8192), first = Alloc(8192), body = Alloc(64);
  PlaceU8(player + 15480, 2);
  PlaceU8(0x82CE3CA8, 0);
  PlaceU32(entry + 516, body);
  PlaceF32(0x82000B30, 0.25f);
  PlaceF32(0x82010C18, 7.5f);
  for (uint32_t i = 0; i < 64; i += 4) PlaceF32(body + i, 1.0f + i);
  GuestDouble entry_of(
      0x8223D0B0, [&](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 2 ? entry : first); });
  GuestDouble apply(0x820A5940, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadF32(b, c.r4.u32 + 52), 7.5f);
    EXPECT_EQ(rex::LoadF32(b, c.r4.u32 + 48), 49.0f);
  });
  GuestDouble place(0x82234D58), finish(0x82235458);

  for (uint32_t i = 0; i < 4; ++i) PlaceU8(first + 6824 + i, 9);
  ctx.r3.u64 = player;
  ctx.r4.u64 = 0x101;
  sub_820BD6F8(ctx, base());
  EXPECT_EQ(U32(first + 6824), 0u);
  EXPECT_EQ(U32(player + 14804), 1u);
  EXPECT_EQ(finish.calls()[0].u32(3), entry);

  for (uint32_t finished : {0u, 5u}) {
    SCOPED_TRACE(finished);
    PlaceU32(player + 13496, finished);
    PlaceU8(entry + 6336, 0x41);
    PlaceU32(entry + 364, 0x77777777);
    ctx.r3.u64 = player;
    ctx.r4.u64 = 0x100;
    sub_820BD6F8(ctx, base());
    EXPECT_EQ(U8(entry + 6336), 0x7D);
    EXPECT_EQ(F32(entry + 352), 0.25f);
    EXPECT_EQ(U32(entry + 364), 0u);
    EXPECT_EQ(F32(entry + 404), 0.25f);
    EXPECT_EQ(U32(player + 14804), 3u);
    EXPECT_EQ(apply.count(), finished ? 1u : 0u);
  }
  EXPECT_EQ(place.calls()[0].u32(4), body);
  EXPECT_EQ(F32(body + 52), 53.0f);  // the body itself is not written here

  int32_t size = 0x100;
  GuestDouble start(0x8210D390, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40000000); });
  GuestDouble block_size(0x8210D3F0, [&](PPCContext& c, uint8_t*) { SetResult(c, size); });
  PlaceU32(player + 144, 0x40000300);
  ctx.r3.u64 = player;
  sub_820BD650(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 3u);
  size = 0;
  ctx.r3.u64 = player;
  sub_820BD650(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);

  ctx.r3.u64 = player;
  ctx.r4.u64 = 0xA1B2C3D4E5F60718ull;
  sub_820BD648(ctx, base());
  EXPECT_EQ(rex::LoadU64(base(), player + 15408), 0xA1B2C3D4E5F60718ull);
  PlaceU16(player + 15200, 0x9876);
  ctx.r3.u64 = player;
  sub_820BD108(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0x9876u);
  const uint32_t copy = Alloc(16);
  PlaceVec3(player + 64, 1.0f, 2.0f, 3.0f);
  PlaceF32(player + 76, 4.0f);
  ctx.r3.u64 = copy;
  ctx.r4.u64 = player;
  sub_820BD0F0(ctx, base());
  EXPECT_EQ(F32(copy), 1.0f);
  EXPECT_EQ(F32(copy + 12), 4.0f);
}

}  // namespace
