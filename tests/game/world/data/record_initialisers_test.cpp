// Start values of race-world records and the race world's accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82AB6F80, kStore = 0x82AFE440;
constexpr float kA = 0.0f, kB = -1.25f, kC = 1.0f;

class RecordInitialisersTest : public GuestTest {
 protected:
  RecordInitialisersTest() {
    PlaceF32(0x82000B30, kA);
    PlaceF32(0x8200D098, kB);
    PlaceF32(0x82000B34, kC);
    PlaceF32(0x82044E50, 2.75f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    for (uint32_t i = 0; i < 12; ++i) PlaceF32(0x82695A60 + 4 * i, float(i + 1));
    PlaceVec3(0x82AB6F50, 7.0f, 8.0f, 9.0f);
  }
};

TEST_F(RecordInitialisersTest, StoreSetUpTakesItsBlockOnce) {
  GuestDouble claim{0x8210CF48, [](PPCContext& c, uint8_t*) { SetResult(c, 0x90000000); }};
  GuestDouble cursor{0x82347590}, picture_a{0x8215FF60}, picture_b{0x821449F0};
  for (uint32_t i = 0; i < 600; i += 4) PlaceU32(kStore + i, 0x5A5A5A5A);
  PlaceU32(kStore + 236, 0);
  Call(ctx, base(), sub_82324070, kStore);
  EXPECT_EQ(F32(kStore + 576), 2.75f);
  EXPECT_EQ(F32(kStore + 572), kA);
  for (uint32_t f : {528u, 532u, 536u, 540u, 564u}) EXPECT_EQ(U32(kStore + f), 0u) << f;
  for (uint32_t f : {112u, 548u, 549u, 560u}) EXPECT_EQ(U8(kStore + f), 0) << f;
  EXPECT_EQ(U8(kStore + 551), 0x5A) << "not a start value";
  for (uint32_t k = 0; k < 18; ++k) EXPECT_EQ(U32(kStore + 164 + 4 * k), 0u);
  EXPECT_EQ(U32(kStore + 236), 0x90000000u);
  EXPECT_EQ(U32(kStore + 240), 0x90000000u);
  ASSERT_EQ(claim.count(), 1u);
  EXPECT_EQ(claim.calls()[0].u32(4), 9u);
  ASSERT_EQ(cursor.count(), 2u);
  EXPECT_EQ(cursor.calls()[0].u32(3), kStore + 116);
  EXPECT_EQ(cursor.calls()[0].u32(4), 0x90400000u);
  EXPECT_EQ(cursor.calls()[0].u32(5), 0x400000u);
  EXPECT_EQ(cursor.calls()[1].u32(3), kStore + 140);
  EXPECT_EQ(cursor.calls()[1].u32(4), 0x90800000u);
  EXPECT_EQ(cursor.calls()[1].u32(5), 0x3200000u);
  EXPECT_EQ(picture_a.calls()[0].u32(3), 0x90000000u);
  EXPECT_EQ(picture_b.calls()[0].u32(3), 0x90000000u);

  PlaceU32(kStore + 540, 4);
  Call(ctx, base(), sub_82324070, kStore);
  EXPECT_EQ(U32(kStore + 540), 0u);
  EXPECT_EQ(claim.count(), 1u) << "the block is kept";
  EXPECT_EQ(cursor.count(), 2u);
}

TEST_F(RecordInitialisersTest, WorldObjectRecordStartValues) {
  const uint32_t o = Alloc(512);
  for (uint32_t i = 0; i < 512; i += 4) PlaceU32(o + i, 0xA5A5A5A5);
  PlaceU8(o + 492, 0x40);
  PlaceVec3(o + 128, 3.0f, 0.0f, 4.0f);
  PlaceU32(0x8291F998, 0x00020001);
  PlaceU32(0x8291F99C, 5);
  PlaceF32(0x82044E28, 1.0f / 65536.0f);
  PlaceF32(0x82044DB8, 16.0f);
  Call(ctx, base(), sub_82333618, o);
  // Reset fields.
  EXPECT_EQ(F32(o + 260), kA);
  EXPECT_EQ(F32(o + 396), kB);
  EXPECT_EQ(U32(o + 388), 0u);
  EXPECT_EQ(F32(o + 116), 2.0f) << "rows from the image";
  EXPECT_EQ(F32(o + 168), 9.0f) << "position from the origin row";
  EXPECT_EQ(F32(o + 432), kB);
  EXPECT_EQ(F32(o + 404), kC);
  EXPECT_EQ(F32(o + 256), kC);
  EXPECT_EQ(U32(o + 200), 0u);
  EXPECT_EQ(U32(o + 372), 0u);
  EXPECT_EQ(U8(o + 484), 0xFF);
  EXPECT_EQ(U8(o + 491), 0);
  EXPECT_EQ(U8(o + 492), 0x41) << "bit 0 set, others kept";
  EXPECT_EQ(U8(o + 497), 0);
  EXPECT_EQ(U8(o + 501), 0xA5) << "only the listed bytes";
  // Full initialisation.
  EXPECT_EQ(F32(o + 20), kC);
  EXPECT_EQ(F32(o + 344), kA);
  EXPECT_EQ(U16(o + 92), 0xFFFF);
  EXPECT_EQ(U8(o + 95), 0xFF);
  EXPECT_EQ(U8(o + 310), 0);
  // The up row from the image rows (5, 6, 7) made unit length.
  const float len = std::sqrt(25.0f + 36.0f + 49.0f);
  EXPECT_NEAR(F32(o + 128), 5.0f / len, 1e-6);
  EXPECT_NEAR(F32(o + 136), 7.0f / len, 1e-6);
  // v = 0x0001 * 65536 + 0x0002 + 5 = 0x10007; byte = trunc(v / 65536 * 16) = 16.
  EXPECT_EQ(U32(0x8291F998), 0x00010007u);
  EXPECT_EQ(U32(0x8291F99C), 0x0001000Cu);
  EXPECT_EQ(U8(o + 305), 16);
  // A second record gets the next state: v = 7 * 65536 + 1 + 0x1000C.
  const uint32_t o2 = Alloc(512);
  Call(ctx, base(), sub_82333618, o2);
  EXPECT_EQ(U32(0x8291F998), 0x0008000Du);
  EXPECT_EQ(U8(o2 + 305), uint8_t(int32_t(double(0x8000D) / 65536.0 * 16.0)));
}

TEST_F(RecordInitialisersTest, InstanceBlocks) {
  GuestDouble timers{0x82333450};
  const uint32_t block = Alloc(288), d = Alloc(16);
  struct Case {
    uint32_t entries;
    uint8_t flags, timers_on;
    uint8_t either_flag;
  } cases[] = {{0, 0, 0, 0}, {2, 1, 1, 1}, {3, 2, 0, 1}, {9, 4, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    for (uint32_t i = 0; i < 288; i += 4) PlaceU32(block + i, 0xA5A5A5A5);
    PlaceU32(d + 8, c.entries);
    PlaceU8(d + 12, c.flags);
    PlaceU8(0x82AFAC01, c.timers_on);
    const size_t before = timers.count();
    EXPECT_EQ(Call(ctx, base(), sub_8233B898, block, d).u32(), 1u);
    EXPECT_EQ(U32(block + 64), d);
    EXPECT_EQ(U8(block + 284), c.either_flag);
    EXPECT_EQ(U32(block + 164), 0u);
    EXPECT_EQ(U32(block + 272), 0u);
    const uint32_t set = c.entries < 4 ? c.entries : 4;
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(U32(block + 72 + 24 * i + 8), i < set ? 0u : 0xA5A5A5A5u) << i;
      EXPECT_EQ(U8(block + 276 + i), i < set ? 0 : 0xA5) << i;
    }
    EXPECT_EQ(U8(block + 280), 0xA5) << "past the four slot bytes";
    EXPECT_EQ(timers.count() - before, c.timers_on ? 1u : 0u);
  }
  EXPECT_EQ(timers.calls()[0].u32(3), block);
  EXPECT_EQ(timers.calls()[0].u32(5), 0u);

  for (uint32_t i = 0; i < 288; i += 4) PlaceU32(block + i, 0xA5A5A5A5);
  Call(ctx, base(), sub_8232BDA8, block);
  for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(U32(block + i), 0u) << i;
  EXPECT_EQ(U32(block + 64), 0u);
  EXPECT_EQ(U32(block + 68), 0xA5A5A5A5u);
  for (uint32_t i = 164; i < 276; i += 4) EXPECT_EQ(U32(block + i), 0u) << i;
  EXPECT_EQ(U32(block + 280), 0u);
  EXPECT_EQ(U8(block + 284), 0);
  EXPECT_EQ(U8(block + 276), 0xA5);

  const uint32_t sim = Alloc(0x2600);
  for (uint32_t i = 0; i < 0x2600; i += 4) PlaceU32(sim + i, 0xFFFFFFFF);
  Call(ctx, base(), sub_8232DDF8, sim);
  EXPECT_EQ(U32(sim + 0x24F0) | U32(sim + 0x24F4) | U32(sim + 0x24F8), 0u);
  EXPECT_EQ(U8(sim + 0x2501) | U8(sim + 40) | U8(sim + 41), 0);
  EXPECT_EQ(U8(sim + 0x2500), 0xFF);
  EXPECT_EQ(U8(sim + 42), 0xFF);
}

TEST_F(RecordInitialisersTest, RaceWorldAccessors) {
  PlaceU32(kWorld + 0x229074 + 8, 0x82C00000);
  EXPECT_EQ(Call(ctx, base(), sub_8232DA90, kWorld, 2u).u32(), 0x82C00000u);

  const uint32_t mode = Alloc(16), m = Alloc(256);
  PlaceU32(0x828BA538, mode);
  struct Case {
    bool has_m;
    uint32_t busy;
    uint8_t waiting;
    uint32_t frames;
    uint32_t result;
  } cases[] = {{true, 1, 0, 0, 1},
               {false, 0, 1, 0, 1},
               {false, 0, 0, 3, 1},
               {true, 0, 0, 0, 0},
               {false, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    PlaceU32(mode + 4, c.has_m ? m : 0);
    PlaceU32(m + 196, c.busy);
    PlaceU8(kStore + 560, c.waiting);
    PlaceU32(kStore + 564, c.frames);
    EXPECT_EQ(Call(ctx, base(), sub_8232DD18, kWorld).u32(), c.result);
    for (uint8_t playback : {0, 1}) {
      PlaceU8(kWorld + 0x25BFFB, playback);
      EXPECT_EQ(Call(ctx, base(), sub_8232DDA8, kWorld).u32(), playback && !c.result ? 1u : 0u);
    }
  }

  const uint32_t table = Alloc(64), entries = Alloc(32);
  PlaceU32(0x82CDFF64, table);
  PlaceU32(table + 44, entries);
  for (uint32_t i = 0; i < 4; ++i) PlaceU16(entries + 8 * i + 6, 0xC000 | (0x1234 + i));
  for (int32_t count : {-1, 0}) {
    PlaceU32(table + 24, uint32_t(count));
    Call(ctx, base(), sub_8232DA30);
    EXPECT_EQ(U16(entries + 6), 0xD234);
  }
  PlaceU32(table + 24, 3);
  Call(ctx, base(), sub_8232DA30);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U16(entries + 8 * i + 6), 0x1234 + i);
  EXPECT_EQ(U16(entries + 30), 0xC000 | 0x1237) << "beyond the count";

  GuestDouble audio{0x822D0138, [](PPCContext& c, uint8_t*) { SetResult(c, 0x77); }};
  EXPECT_EQ(Call(ctx, base(), sub_8232D570).u32(), 0x77u);
  EXPECT_EQ(audio.calls()[0].u32(3), 0x826798F0u);
}

TEST_F(RecordInitialisersTest, NestedItemCount) {
  const uint32_t record = Alloc(96), holder = Alloc(4);
  PlaceU32(holder, record);
  PlaceU32(record + 88, 5);
  PlaceU32(record + 80, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8232B1E0, holder).u32(), 5u);
  const uint32_t groups = Alloc(88 * 2), elements = Alloc(12 * 2), items = Alloc(32 * 3);
  PlaceU32(record + 76, groups);
  PlaceU32(record + 80, 2);
  PlaceU32(groups + 56, elements);
  PlaceU32(groups + 60, 2);
  PlaceU32(groups + 88 + 60, 0xFFFFFFFF);  // a negative count skips its group
  PlaceU32(elements, items);
  PlaceU8(elements + 8, 3);
  PlaceU32(elements + 12, items);
  PlaceU8(elements + 12 + 8, 1);
  const uint8_t kinds[] = {4, 1, 4};
  for (uint32_t k = 0; k < 3; ++k) PlaceU8(items + 32 * k + 24, kinds[k]);
  // 2 + 1 + 2 for the first element, 2 for the second, plus 5.
  EXPECT_EQ(Call(ctx, base(), sub_8232B1E0, holder).u32(), 12u);
}

}  // namespace
