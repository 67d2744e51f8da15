// The course record: construction, the reset once name and key are given, the trigger pass,
// the setters, the course data accessors and the oriented box lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82CC8940;

class CourseRecordTest : public GuestTest {
 protected:
  CourseRecordTest() {
    block = Alloc(4096);
    PlaceU32(kRecord + 1756, block);
    PlaceU32(kRecord + 1764, block + 2048);
  }
  void Call(void (*function)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = kRecord;
    function(ctx, base());
  }
  uint32_t block = 0;
};

TEST_F(CourseRecordTest, ConstructionAndTheResetOnceNameAndKeyAreGiven) {
  GuestDouble element(0x8212BB98), kind(0x822EC028);
  PlaceU8(kRecord + 1801, 1);
  PlaceU8(kRecord + 1802, 1);
  Call(sub_820B7490);
  EXPECT_EQ(U8(kRecord + 1801), 0);
  EXPECT_EQ(U8(kRecord + 1802), 0);
  ASSERT_EQ(element.count(), 26u);
  EXPECT_EQ(element.calls()[0].u32(3), kRecord + 1040);
  EXPECT_EQ(element.calls()[6].u32(3), kRecord + 1064);
  EXPECT_EQ(element.calls()[10].u32(3), kRecord + 1128);
  EXPECT_EQ(element.calls()[25].u32(3), kRecord + 1192 + 88);
  EXPECT_EQ(kind.calls()[0].u32(3), kRecord + 1344);

  GuestDouble words(0x823259A8), sub16(0x82325990), sub8(0x823258D8), slot(0x8210D230),
      kind_reset(0x822EC010);
  PlaceU32(kRecord + 1752, 1);
  PlaceU32(0x82CDFF64, 0x11);
  PlaceU32(0x82CDFF88, 0x11);
  PlaceU32(kRecord + 24 * 19, 0x77);
  PlaceU8(kRecord + 24 * 19 + 16, 3);
  PlaceU32(kRecord + 480 + 112 * 4 + 96, 0x77);
  PlaceU8(kRecord + 1803, 4);
  // Only one of the two given: nothing happens.
  for (int given = 0; given < 2; ++given) {
    PlaceU8(kRecord + 1801, given == 0 ? 1 : 0);
    PlaceU8(kRecord + 1802, given == 1 ? 1 : 0);
    Call(sub_820B72E0);
    EXPECT_EQ(U32(kRecord + 1752), 1u);
    EXPECT_EQ(words.count() + slot.count(), 0u);
  }
  PlaceU8(kRecord + 1801, 1);
  ctx.r3.u64 = kRecord;
  ctx.r4.u64 = 0x0123456789ABCDEFull;
  sub_820B7580(ctx, base());
  EXPECT_EQ(rex::LoadU64(base(), kRecord + 1744), 0x0123456789ABCDEFull);
  Call(sub_820B72E0);
  EXPECT_EQ(U32(kRecord + 1752), 0u);
  EXPECT_EQ(U8(kRecord + 1801) | U8(kRecord + 1802), 0);
  EXPECT_EQ(U32(kRecord + 1796), 56u);
  EXPECT_EQ(U32(0x82CDFF64) | U32(0x82CDFF88), 0u);
  EXPECT_EQ(words.count(), 6u);
  EXPECT_EQ(sub16.count(), 8u);
  EXPECT_EQ(sub8.count(), 12u);
  EXPECT_EQ(sub8.calls()[11].u32(3), kRecord + 1192 + 88);
  EXPECT_EQ(U32(kRecord + 24 * 19), 0u);
  EXPECT_EQ(U8(kRecord + 24 * 19 + 16), 0xFF);
  EXPECT_EQ(U32(kRecord + 480 + 112 * 4 + 96), 0u);
  EXPECT_EQ(slot.calls()[0].u32(3), 0x825EACE8u);
  EXPECT_EQ(slot.calls()[0].u32(4), 10u);
  EXPECT_EQ(kind_reset.calls()[0].u32(3), kRecord + 1344);
  // What a reset keeps.
  EXPECT_EQ(U8(kRecord + 1803), 4);
  EXPECT_EQ(U32(kRecord + 1756), block);
  EXPECT_EQ(rex::LoadU64(base(), kRecord + 1744), 0x0123456789ABCDEFull);
}

TEST_F(CourseRecordTest, TriggerPassVisitsTheEntriesInUse) {
  PlaceF32(0x82AB6FA4, 12.5f);
  PlaceU32(0x82CDFFE8, 3);
  PlaceF32(0x8200F9A8, 0.75f);
  std::vector<float> seen_first;
  GuestDouble first(0x820AF1C8);
  GuestDouble second(0x820AF9B0, [&](PPCContext& c, uint8_t* b) {
    seen_first.push_back(rex::LoadF32(b, c.r4.u32));
    rex::StoreF32(b, c.r4.u32, rex::LoadF32(b, c.r4.u32) + 1.0f);
  });
  struct Case {
    uint32_t half;
    uint8_t entries;
    int32_t second_entries;
    size_t first_calls, second_calls;
  } cases[] = {
      {0, 3, 2, 0, 0}, {1, 0, 0, 0, 0},   {1, 2, -1, 2, 0},
      {1, 3, 2, 3, 2}, {1, 25, 9, 20, 5},  // counts past the record's entries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << +c.entries << " " << c.second_entries);
    PlaceU32(kRecord + 1764, c.half ? block + 2048 : 0);
    PlaceU8(kRecord + 1803, c.entries);
    PlaceU32(block + 2048 + 1180, static_cast<uint32_t>(c.second_entries));
    PlaceU32(kRecord + 1288, 9);
    PlaceU32(kRecord + 1292, 9);
    const size_t firsts = first.count(), seconds = second.count();
    seen_first.clear();
    Call(sub_820B7208);
    ASSERT_EQ(first.count() - firsts, c.first_calls);
    ASSERT_EQ(second.count() - seconds, c.second_calls);
    EXPECT_EQ(U32(kRecord + 1288), c.half ? 4u : 9u);
    EXPECT_EQ(U32(kRecord + 1292), c.half ? 4u : 9u);
    for (size_t i = 0; i < c.first_calls; ++i) {
      EXPECT_EQ(first.calls()[firsts + i].u32(3), kRecord + 24 * i);
      EXPECT_EQ(first.calls()[firsts + i].f[1], 12.5);
    }
    for (size_t k = 0; k < c.second_calls; ++k) {
      EXPECT_EQ(second.calls()[seconds + k].u32(3), kRecord + 480 + 112 * k);
      EXPECT_EQ(second.calls()[seconds + k].u32(6), 3u);
      // The first local carries what the previous call left.
      EXPECT_EQ(seen_first[k], 0.75f + k);
    }
  }
}

TEST_F(CourseRecordTest, NameOfTwoHundredFiftySixCharactersHasNoTerminator) {
  const uint32_t text = Alloc(400);
  for (uint32_t i = 0; i < 300; ++i) PlaceU8(text + i, 'a' + i % 26);
  PlaceU8(kRecord + 1744, 0x5A);
  ctx.r3.u64 = kRecord;
  ctx.r4.u64 = text;
  sub_820B7540(ctx, base());
  EXPECT_EQ(U8(kRecord + 1801), 1);
  EXPECT_EQ(U8(kRecord + 1488 + 255), 'a' + 255 % 26);
  EXPECT_EQ(U8(kRecord + 1744), 0x5A);

  PlaceBytes(text, "short", 6);
  ctx.r3.u64 = kRecord;
  ctx.r4.u64 = text;
  sub_820B7540(ctx, base());
  EXPECT_EQ(U8(kRecord + 1488 + 5), 0);
  EXPECT_EQ(U8(kRecord + 1488 + 255), 0);
}

TEST_F(CourseRecordTest, AccessorsReadTheCourseData) {
  const uint32_t b = block + 2048;
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(b + 1152 + 4 * i, 0x100 + i);
  PlaceU32(block + 948, 0x948);
  struct Gated {
    void (*function)(PPCContext&, uint8_t*);
    uint32_t value;
  } gated[] = {
      {sub_820B7590, 0x102}, {sub_820B75B0, 0x103}, {sub_820B75D0, 0x104}, {sub_820B75F0, 0x948}};
  for (uint32_t enabled : {0u, 1u}) {
    PlaceU32(kRecord + 1752, enabled);
    for (const Gated& g : gated) {
      Call(g.function);
      EXPECT_EQ(ctx.r3.u64, enabled ? g.value : 0u);
    }
  }
  ctx.r3.u64 = kRecord;
  ctx.r4.u64 = 0x105;
  sub_820B76E0(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0x105u);

  const float values[3] = {3.9f, -3.9f, 2147483648.0f};
  for (uint32_t k = 0; k < 3; ++k) PlaceF32(block + 928 + 4 * k, values[k]);
  const uint32_t outs = Alloc(16);
  ctx.r3.u64 = kRecord;
  ctx.r4.u64 = outs;
  ctx.r5.u64 = outs + 4;
  ctx.r6.u64 = outs + 8;
  sub_820B7610(ctx, base());
  EXPECT_EQ(F32(outs), 2147483648.0f);
  EXPECT_EQ(F32(outs + 8), 3.9f);
  struct Truncation {
    float value;
    uint32_t integer;
  } truncations[] = {{3.9f, 3},
                     {-3.9f, 0xFFFFFFFD},
                     {2147483648.0f, 0x7FFFFFFF},
                     {std::numeric_limits<float>::quiet_NaN(), 0x80000000}};
  for (const Truncation& t : truncations) {
    PlaceF32(block + 936, t.value);
    ctx.r3.u64 = kRecord;
    ctx.r4.u64 = outs;
    ctx.r5.u64 = outs + 4;
    ctx.r6.u64 = outs + 8;
    sub_820B7630(ctx, base());
    EXPECT_EQ(U32(outs), t.integer) << t.value;
    EXPECT_EQ(U32(outs + 4), 0xFFFFFFFDu);
  }

  PlaceF32(block + 940, 1.5f);
  Call(sub_820B76F8);
  EXPECT_EQ(ctx.f1.f64, 1.5);

  PlaceU32(b + 1120 + 40, 0xFFFFFFF9);  // pair 5: -7, 16777217
  PlaceU32(b + 1124 + 40, 16777217);
  ctx.r3.u64 = kRecord;
  ctx.r4.u64 = outs;
  ctx.r5.u64 = outs + 4;
  ctx.r6.u64 = 0xF05;
  sub_820B7668(ctx, base());
  EXPECT_EQ(F32(outs), -7.0f);
  EXPECT_EQ(F32(outs + 4), 16777216.0f);
  EXPECT_EQ(ctx.r3.u64, static_cast<uint64_t>(-7));

  PlaceU8(block + 1001, 0xAB);
  PlaceU32(block + 1004, 0xCAFE);
  ctx.r3.u64 = kRecord;
  ctx.r4.u64 = outs;
  ctx.r5.u64 = outs + 4;
  sub_820B76C0(ctx, base());
  EXPECT_EQ(U8(outs), 0xAB);
  EXPECT_EQ(U32(outs + 4), 0xCAFEu);
}

// Boxes: an axis box 4 x 2 x 1 from the origin (result 7), an overlapping one from (1, 0, 0)
// (result 8), and one with a zero-length edge (result 9) far away.
TEST_F(CourseRecordTest, BoxLookupFindsTheFirstBoxHoldingThePoint) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  const uint32_t b = block + 2048, boxes = Alloc(80 * 3), point = Alloc(16);
  PlaceU32(b + 1136, boxes);
  auto box = [&](uint32_t i, std::vector<float> e2, std::vector<float> e3, std::vector<float> e1,
                 std::vector<float> o, uint32_t result) {
    const uint32_t at = boxes + 80 * i;
    PlaceVec3(at, e2[0], e2[1], e2[2]);
    PlaceVec3(at + 16, e3[0], e3[1], e3[2]);
    PlaceVec3(at + 32, e1[0], e1[1], e1[2]);
    PlaceVec3(at + 48, o[0], o[1], o[2]);
    PlaceU32(at + 64, result);
  };
  box(0, {0, 2, 0}, {0, 0, 1}, {4, 0, 0}, {0, 0, 0}, 7);
  box(1, {0, 2, 0}, {0, 0, 1}, {4, 0, 0}, {1, 0, 0}, 8);
  box(2, {0, 2, 0}, {0, 0, 0}, {4, 0, 0}, {100, 0, 0}, 9);
  struct Case {
    int32_t count;
    float x, y, z;
    uint32_t result;
  } cases[] = {
      {3, 0.0f, 0.0f, 0.0f, 7}, {3, 4.0f, 2.0f, 1.0f, 7},  {3, 4.5f, 1.0f, 0.5f, 8},
      {3, 5.5f, 1.0f, 0.5f, 3}, {3, 2.0f, -0.1f, 0.5f, 3}, {3, 101.0f, 1.0f, 55.0f, 9},
      {0, 0.0f, 0.0f, 0.0f, 3}, {-2, 0.0f, 0.0f, 0.0f, 3}, {1, 4.5f, 1.0f, 0.5f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.x << " " << c.y << " " << c.z);
    PlaceU32(b + 1172, static_cast<uint32_t>(c.count));
    PlaceVec3(point, c.x, c.y, c.z);
    ctx.r3.u64 = kRecord;
    ctx.r4.u64 = point;
    sub_820B7708(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result);
  }
  // No count: the box list address is not read.
  PlaceU32(b + 1172, 0);
  PlaceU32(b + 1136, 0xFFFFFFF0);
  ctx.r3.u64 = kRecord;
  ctx.r4.u64 = point;
  sub_820B7708(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 3u);
}

}  // namespace
