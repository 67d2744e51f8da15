// Course progress: race distance from the marker table, distance since the mark and still to
// cover, the mark set at a trigger, the completion ratio and the finish record; and the bit set
// scans.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kNeverTime = 0x8200D098;
constexpr uint32_t kWithoutLaps = 0x82CDFFE0;

class CourseProgressTest : public GuestTest {
 protected:
  CourseProgressTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kNeverTime, -1.0f);
    table = Alloc(64);
    PlaceU32(0x82CDFF84, table);
    SetTable({10.0f, 25.0f, 45.0f});
    own = Alloc(19200);
    cs = own + 13488;
    PlaceU32(cs, own);
    PlaceU32(own + 13460, Alloc(19200));
    PlaceF32(cs + 48, -1.0f);  // no mark
    PlaceU8(kWithoutLaps, 0);
  }
  void SetTable(std::initializer_list<float> distances) {
    uint32_t k = 0;
    for (float d : distances) {
      PlaceF32(table + 8 * k, d);
      PlaceU32(table + 8 * k + 4, 0xEEEEEEEE);
      ++k;
    }
    PlaceU32(0x82CDFF88, k);
  }
  void At(int32_t marker, float fraction, int32_t laps) {
    PlaceU32(cs + 180, static_cast<uint32_t>(marker));
    PlaceF32(cs + 176, fraction);
    PlaceU32(cs + 184, static_cast<uint32_t>(laps));
  }
  float F(PPCFunc* f) { return static_cast<float>(Call(ctx, base(), f, cs).f64()); }

  uint32_t table = 0, own = 0, cs = 0;
};

TEST_F(CourseProgressTest, RaceDistance) {
  struct Case {
    const char* what;
    uint8_t without_laps;
    int32_t marker;
    float fraction;
    int32_t laps;
    float expected;
  } cases[] = {
      {"marker 0 measures from zero, lap count -1", 0, 0, 0.5f, -1, 5.0f},
      {"marker 0 at its start", 0, 0, 0.0f, -1, 0.0f},
      {"each lap adds the lap length", 0, 2, 0.25f, 1, 30.0f + 90.0f},
      {"without laps", 1, 1, 0.5f, 7, 17.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(kWithoutLaps, c.without_laps);
    At(c.marker, c.fraction, c.laps);
    EXPECT_EQ(F(sub_820D0018), c.expected);
  }
  // The multiply-adds are fused: 0.1 x 10 - 1 keeps the product's rounding error.
  SetTable({-1.0f, 9.0f});
  PlaceU8(kWithoutLaps, 1);
  At(1, 0.1f, 0);
  EXPECT_EQ(F(sub_820D0018), 0x1p-26f);
  PlaceU8(kWithoutLaps, 0);
  At(1, 0.1f, -1);
  EXPECT_EQ(F(sub_820D0018), 0x1p-26f);
  SetTable({});
  EXPECT_EQ(F(sub_820D0018), 0.0f) << "an empty table";
}

TEST_F(CourseProgressTest, DistanceSinceTheMarkAndRemaining) {
  At(1, 0.5f, 0);  // progress 17.5 + 45 = 62.5
  PlaceU32(cs + 148, 3);
  PlaceF32(cs + 52, 2.0f);
  EXPECT_EQ(F(sub_820D00D8), 0.0f) << "no mark";
  EXPECT_EQ(F(sub_820D01D8), 135.0f) << "three laps less nothing covered";
  PlaceF32(cs + 48, 50.0f);
  EXPECT_EQ(F(sub_820D00D8), 12.5f);
  EXPECT_EQ(F(sub_820D01D8), 122.5f);
  PlaceU8(kWithoutLaps, 1);  // progress 17.5; the mark is ignored, the offset subtracted
  EXPECT_EQ(F(sub_820D01D8), 135.0f - 17.5f - 2.0f);
  PlaceU8(kWithoutLaps, 0);
  SetTable({});
  EXPECT_EQ(F(sub_820D00D8), -50.0f) << "an empty table: zero less the mark";
  EXPECT_EQ(F(sub_820D01D8), 50.0f) << "no lap length without a table";
}

TEST_F(CourseProgressTest, MarkSetAtTheTrigger) {
  bool passes = false;
  GuestDouble trigger{0x8232F810, [&](PPCContext& c, uint8_t*) { SetResult(c, passes); }};
  At(1, 0.5f, 0);
  PlaceU32(cs + 100, 0x40005000);
  PlaceF32(cs + 12, 7.25f);
  PlaceU32(cs + 20, 5);
  PlaceF32(cs + 152, 9.0f);
  PlaceU8(own + 13466, 1);
  Call(ctx, base(), sub_820D02E8, cs);
  EXPECT_EQ(trigger.calls()[0].u32(3), 0x40005000u);
  EXPECT_EQ(trigger.calls()[0].u32(4), cs + 112);
  EXPECT_EQ(F32(cs + 48), -1.0f) << "a failed trigger test changes nothing";
  EXPECT_EQ(U32(cs + 20), 5u);
  EXPECT_EQ(U8(cs + 164), 0u);

  passes = true;
  Call(ctx, base(), sub_820D02E8, cs);
  EXPECT_EQ(F32(cs + 48), 62.5f);
  EXPECT_EQ(F32(cs + 156), 7.25f);
  EXPECT_EQ(F32(cs + 152), 0.0f);
  EXPECT_EQ(U32(cs + 20), 0u);
  EXPECT_EQ(U8(cs + 164), 1u);
  EXPECT_EQ(U8(cs + 166), 1u);

  // No trigger: set at once; the related record in state 2 reads the second flag byte.
  PlaceU32(cs + 100, 0);
  PlaceU32(U32(own + 13460) + 15328, 2);
  PlaceU8(cs + 166, 0);
  Call(ctx, base(), sub_820D02E8, cs);
  EXPECT_EQ(trigger.count(), 2u);
  EXPECT_EQ(U8(cs + 166), 0u);
}

TEST_F(CourseProgressTest, CompletionRatio) {
  At(2, 0.0f, 0);  // progress 25 + 45 = 70
  PlaceU32(cs + 148, 2);
  EXPECT_EQ(F(sub_820D0128), 0.0f) << "no mark";
  PlaceF32(cs + 48, 43.0f);
  EXPECT_EQ(F(sub_820D0128), 0.3f);  // 27 / 90
  PlaceU32(cs + 148, 0);
  EXPECT_EQ(F(sub_820D0128), 0.0f) << "no laps";
}

class FinishRecordTest : public CourseProgressTest {
 protected:
  FinishRecordTest() {
    slot_record = Alloc(32);
    PlaceU8(own + 15480, 2);
    PlaceU32(0x8276FB10 + 8, slot_record);
    PlaceU32(own + 19168, 1);
    stats = 0x8276FB28 + 200;
    PlaceF32(stats + 32, 50.0f);
    PlaceU16(cs + 192, 0xFFFE);
    PlaceF32(cs + 12, 80.0f);
    PlaceF32(cs + 44, 20.0f);
    PlaceF32(cs + 28, 40.0f);
  }
  void Finish(uint32_t substate) { Call(ctx, base(), sub_820D0820, cs, substate); }
  uint32_t slot_record = 0, stats = 0;
};

TEST_F(FinishRecordTest, RecordsOnceAndLowersTheViewportBest) {
  Finish(1);
  EXPECT_EQ(U32(cs + 8), 1u);
  EXPECT_EQ(U32(cs + 32), 3u);
  EXPECT_EQ(U32(slot_record + 4), 0xFFFFFFFEu) << "sign-extended";
  EXPECT_EQ(F32(slot_record + 12), 80.0f);
  EXPECT_EQ(F32(slot_record + 16), 0.25f);
  EXPECT_EQ(F32(stats + 32), 40.0f);
  EXPECT_EQ(U8(stats + 180), 1u);

  PlaceU32(slot_record, 1);  // filled: never overwritten
  PlaceF32(cs + 12, 99.0f);
  PlaceU8(stats + 180, 0);
  PlaceF32(cs + 28, 45.0f);
  Finish(2);
  EXPECT_EQ(F32(slot_record + 12), 80.0f);
  EXPECT_EQ(F32(stats + 32), 40.0f) << "only ever decreases";
  EXPECT_EQ(U8(stats + 180), 0u);
  PlaceF32(cs + 28, std::numeric_limits<float>::quiet_NaN());
  Finish(2);
  EXPECT_EQ(F32(stats + 32), 40.0f);
}

TEST_F(FinishRecordTest, SuppressedClosedOrNotReporting) {
  struct Case {
    const char* what;
    uint8_t playback;
    uint32_t closed, state;
    bool slot_written, best_written;
  } cases[] = {
      {"playback stores only the states", 1, 0, 0, false, false},
      {"a closed viewport record", 0, 1, 0, true, false},
      {"a player with a state word", 0, 0, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(0x82D12F7B, c.playback);
    PlaceU32(stats, c.closed);
    PlaceU32(own + 15328, c.state);
    PlaceU32(slot_record + 12, 0);
    PlaceF32(stats + 32, 50.0f);
    Finish(4);
    EXPECT_EQ(U32(cs + 8), 4u);
    EXPECT_EQ(U32(cs + 32), 3u);
    EXPECT_EQ(F32(slot_record + 12), c.slot_written ? 80.0f : 0.0f);
    EXPECT_EQ(F32(stats + 32), c.best_written ? 40.0f : 50.0f);
  }
  // A slot byte outside the six finish records writes none.
  PlaceU8(0x82D12F7B, 0);
  PlaceU8(own + 15480, 0xFF);
  PlaceU32(0x8276FB10 - 4, slot_record);
  PlaceU32(slot_record + 12, 0);
  Finish(1);
  EXPECT_EQ(U32(slot_record + 12), 0u);
}

class BitScanTest : public GuestTest {
 protected:
  BitScanTest() { set = Alloc(256); }
  int32_t Run(PPCFunc* f, int32_t p = 0) {
    ctx.r3.u64 = set;
    ctx.r4.s64 = p;
    f(ctx, base());
    return ctx.r3.s32;
  }
  uint32_t set = 0;
};

TEST_F(BitScanTest, FirstMemberAndFirstFreeBit) {
  struct Case {
    const char* what;
    PPCFunc* f;
    uint32_t words[3];
    int32_t expected;
  } cases[] = {
      {"empty", sub_820D6210, {0, 0, 0}, -1},
      {"member 32 is the low bit of word 1", sub_820D6210, {0, 1, 0x80000000}, 32},
      {"high bit of word 0", sub_820D6210, {0x80000000, 1, 0}, 31},
      {"free: second word", sub_820D6280, {0xFFFFFFFF, 0xFFFFFFFE, 0}, 32},
      {"free: full", sub_820D6280, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, -1},
      {"free: last bit", sub_820D6280, {0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF}, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t k = 0; k < 3; ++k) PlaceU32(set + 4 * k, c.words[k]);
    PlaceU32(set + 12, 0xFFFFFFFF);  // past the set
    EXPECT_EQ(Run(c.f), c.expected);
  }
  for (uint32_t k = 0; k < 16; ++k) PlaceU32(set + 4 * k, 0);
  EXPECT_EQ(Run(sub_820D6348), -1);
  PlaceU32(set + 60, 0x80000000);
  EXPECT_EQ(Run(sub_820D6348), 511);
  PlaceU32(set + 20, 0x10);
  EXPECT_EQ(Run(sub_820D6348), 164);
}

TEST_F(BitScanTest, NextMember) {
  struct Case {
    PPCFunc* f;
    int32_t n;
  } sets[] = {{sub_820D62E8, 96}, {sub_820D63B8, 512}, {sub_820D6418, 2048}};
  for (const Case& s : sets) {
    SCOPED_TRACE(s.n);
    for (int32_t k = 0; k < s.n / 32 + 1; ++k) PlaceU32(set + 4 * k, 0);
    PlaceU32(set + 4 * (s.n / 32), 0xFFFFFFFF);  // past the set
    EXPECT_EQ(Run(s.f, -1), -1) << "empty";
    PlaceU32(set + 4 * (s.n / 32 - 1), 0x80000000);  // member n - 1
    PlaceU32(set + 4, 0x1);                          // member 32
    EXPECT_EQ(Run(s.f, -1), 32);
    EXPECT_EQ(Run(s.f, -7), 32) << "an index below -1 starts at member 0";
    EXPECT_EQ(Run(s.f, 32), s.n - 1);
    EXPECT_EQ(Run(s.f, s.n - 2), s.n - 1);
    EXPECT_EQ(Run(s.f, s.n - 1), -1);
    EXPECT_EQ(Run(s.f, 100000), -1);
  }
}

}  // namespace
