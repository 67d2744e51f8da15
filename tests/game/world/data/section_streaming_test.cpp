// Section streaming: the slot pool and its preparation, the windows' start, rebuild around the
// ring position, pump, release and requests, the load step, the ready-block lookup, block
// relocation and the per-frame follow-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kPool = 0x82CDF2A0, kWindow0 = 0x82CDED20, kWindow1 = 0x82CDEFE0;
constexpr uint32_t kPositions = 0x82CDF3A0, kImageWord = 0x82CDED04, kToken = 0x82AB6ED8;
constexpr uint32_t kRegionPool = 0x825EACE8;

// The residue the ring arithmetic uses, written out: 0..n-1 for any sign.
int32_t Mod(int32_t x, int32_t n) { return ((x % n) + n) % n; }

class SectionTest : public GuestTest {
 protected:
  SectionTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    layout = Alloc(0x200);
    PlaceU32(kImageWord, layout);
    PlaceU16(layout + 108, 20);
    PlaceU16(layout + 52, 3);
    items = Alloc(64 * 0x100);
    PlaceU32(kPool + 240, 10);
    PlaceU32(kPool + 244, 18);
    for (uint32_t i = 0; i < 54; ++i) PlaceU32(kPool + 24 + 4 * i, 0);
    PlaceU8(kPool + 5, 0);
  }
  // Items of code 7 and 8: a block each, 0 once `limit` items have gone out.
  uint32_t limit = 1000, handed = 0;
  GuestDouble claim{0x8210CF48, [this](PPCContext& c, uint8_t*) {
                      if (handed >= limit) return SetResult(c, 0);
                      ++handed;
                      SetResult(c, items + 0x100 * (c.r4.u32 == 7 ? c.r5.u32 : 32 + c.r5.u32));
                    }};
  GuestDouble release{0x8210D230};
  GuestDouble take7{0x82327588, [this](PPCContext& c, uint8_t*) {
                      if (handed >= limit) return SetResult(c, 0);
                      SetResult(c, items + 0x100 * (handed++ % 32));
                    }};
  GuestDouble residue{
      0x82142530, [](PPCContext& c, uint8_t*) { SetResult(c, uint32_t(Mod(c.r4.s32, c.r5.s32))); }};
  GuestDouble pump{0x82330E10, [](PPCContext& c, uint8_t* b) {
                     rex::StoreU8(b, c.r3.u32 + 92, 1);
                     SetResult(c, 1);
                   }};
  uint32_t Step(uint32_t window, uint32_t flag, uint32_t number) {
    return Call(ctx, base(), sub_82336E28, window, flag, number).u32();
  }
  uint32_t layout = 0, items = 0;
};

TEST_F(SectionTest, RebuildPlacesTheWindowAroundItsRingPosition) {
  struct Case {
    int32_t position;
    int32_t ahead8, ahead7, behind8, behind7;
  } cases[] = {{0, 12, 16, 11, 15}, {3, 15, 19, 14, 18}, {19, 11, 15, 10, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    handed = 0;
    PlaceU32(kPositions + 4, uint32_t(c.position));
    Call(ctx, base(), sub_82326A48, kWindow1);
    EXPECT_EQ(U32(kWindow1 + 16), 1u);
    EXPECT_EQ(Step(kWindow1, 1, 1), 0u) << "the first start asks for a rebuild";
    EXPECT_EQ(U32(kWindow1 + 16), 4u);
    EXPECT_EQ(Step(kWindow1, 1, 1), 1u);
    EXPECT_EQ(U32(kWindow1 + 28), 1u);
    EXPECT_EQ(U8(kWindow1 + 24), 1u);
    EXPECT_EQ(int32_t(U32(kWindow1 + 120)), c.ahead8);
    EXPECT_EQ(int32_t(U32(kWindow1 + 116)), c.ahead7);
    EXPECT_EQ(int32_t(U32(kWindow1 + 112)), c.behind8);
    EXPECT_EQ(int32_t(U32(kWindow1 + 108)), c.behind7);
    EXPECT_EQ(U32(kWindow1 + 64), 9u);
    EXPECT_EQ(U32(kWindow1 + 68), 17u);
    EXPECT_EQ(U32(kWindow1 + 0), 4u);
    EXPECT_EQ(U32(kWindow1 + 4), 8u);
    EXPECT_EQ(U32(kWindow1 + 16), 2u);
    EXPECT_EQ(U8(kWindow1 + 25), 0u);
    // Every slot but the last of each list holds a block.
    for (uint32_t i = 0; i < 9; ++i) EXPECT_NE(U32(kWindow1 + 568 + 4 * i), 0u) << i;
    EXPECT_EQ(U32(kWindow1 + 568 + 36), 0u);
    for (uint32_t i = 0; i < 17; ++i) EXPECT_NE(U32(kWindow1 + 608 + 4 * i), 0u) << i;
    EXPECT_EQ(U32(kWindow1 + 608 + 68), 0u);
    Call(ctx, base(), sub_82330710, kWindow1);
    EXPECT_EQ(U32(kWindow1 + 16), 56u);
    EXPECT_EQ(U32(kWindow1 + 568), 0u);
    EXPECT_EQ(int32_t(U32(kWindow1 + 8)), -1);
  }
}

TEST_F(SectionTest, RebuildWaitsForSlotsAndResumes) {
  PlaceU32(kPositions, 0);
  Call(ctx, base(), sub_82326A48, kWindow0);
  Step(kWindow0, 0, 0);
  limit = 12;
  EXPECT_EQ(Step(kWindow0, 0, 0), 0u);
  EXPECT_EQ(U32(kWindow0 + 16), 4u);
  EXPECT_NE(U32(kWindow0 + 608 + 8), 0u);
  EXPECT_EQ(U32(kWindow0 + 608 + 12), 0u) << "code-8 slot 3 still empty";
  const uint32_t first = U32(kWindow0 + 608);
  limit = 1000;
  EXPECT_EQ(Step(kWindow0, 0, 0), 1u);
  EXPECT_EQ(U32(kWindow0 + 608), first) << "filled slots keep their blocks";
  EXPECT_EQ(handed, 9u + 17u);
}

TEST_F(SectionTest, IdleWindowPumpsAtOnceAndWaitsWhileThePoolHolds) {
  PlaceU32(kWindow0 + 16, 2);
  PlaceU8(kWindow0 + 25, 0);
  PlaceU8(kPool + 4, 0);
  PlaceU8(kWindow0 + 92, 0);
  EXPECT_EQ(Step(kWindow0, 0, 0), 1u);
  EXPECT_EQ(pump.count(), 1u);
  EXPECT_EQ(U32(kWindow0 + 16), 2u);
  EXPECT_EQ(U32(kWindow0 + 104), 8u);
  EXPECT_EQ(U32(kWindow0 + 100), 4u);
  // On hold the pump would load nothing: the window waits instead of spinning.
  PlaceU8(kWindow0 + 92, 0);
  PlaceU8(kPool + 5, 1);
  EXPECT_EQ(Step(kWindow0, 0, 0), 0u);
  EXPECT_EQ(U32(kWindow0 + 16), 5u);
  EXPECT_EQ(pump.count(), 1u);
  PlaceU8(kPool + 5, 0);
  EXPECT_EQ(Step(kWindow0, 0, 0), 1u);
  EXPECT_EQ(U32(kWindow0 + 16), 2u);
}

TEST_F(SectionTest, RequestTakesTheNextSlotsOnceCountersCaughtUp) {
  PlaceU32(kWindow0 + 8, 10);
  PlaceU32(kWindow0 + 12, 18);
  const uint32_t progress[] = {5, 6, 7, 8};
  for (uint32_t k = 0; k < 4; ++k) {
    PlaceU32(kWindow0 + 40 + 4 * k, progress[k]);
    PlaceU32(kWindow0 + 56 + 4 * k, progress[k]);
  }
  PlaceU32(kWindow0 + 56 + 4, 99);  // +44 differs from +60
  PlaceU32(kWindow0 + 568 + 4 * 7, 0xAAAA);
  EXPECT_EQ(Call(ctx, base(), sub_82330818, kWindow0).u32(), 0u);
  EXPECT_EQ(U32(kWindow0 + 568 + 28), 0xAAAAu);
  EXPECT_EQ(take7.count(), 0u);

  PlaceU32(kWindow0 + 56 + 4, 6);
  PlaceU32(kWindow0 + 48, 27);
  PlaceU32(kWindow0 + 64, 27);  // code-7 slot 7 of 10
  PlaceU32(kWindow0 + 52, 44);
  PlaceU32(kWindow0 + 68, 44);  // code-8 slot 8 of 18
  PlaceU8(kPool + 4, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82330818, kWindow0).u32(), 1u);
  EXPECT_NE(U32(kWindow0 + 568 + 28), 0xAAAAu);
  EXPECT_NE(U32(kWindow0 + 608 + 32), 0u);
  EXPECT_EQ(U32(kWindow0 + 56), 6u);
  EXPECT_EQ(U32(kWindow0 + 60), 7u);
  EXPECT_EQ(U32(kWindow0 + 64), 28u);
  EXPECT_EQ(U32(kWindow0 + 68), 45u);
  EXPECT_EQ(U8(kWindow0 + 25), 1u);
  EXPECT_EQ(U8(kPool + 4), 1u);

  // The code-8 take fails: the code-7 block goes back, the counters stay.
  for (uint32_t k = 0; k < 4; ++k) PlaceU32(kWindow0 + 40 + 4 * k, U32(kWindow0 + 56 + 4 * k));
  PlaceU32(kPool + 244, 0);  // no code-8 slot to take
  EXPECT_EQ(Call(ctx, base(), sub_82330818, kWindow0).u32(), 0u);
  EXPECT_EQ(U32(kWindow0 + 64), 28u);
  EXPECT_EQ(U32(kWindow0 + 568 + 32), 0u);
}

TEST_F(SectionTest, LoadStepCopiesRelocatesAndMarksTheBlock) {
  const uint32_t resident = Alloc(0x400), entries = Alloc(64);
  PlaceU32(kPool + 8, resident);
  PlaceU32(layout + 112, entries);
  PlaceU32(entries + 16 * 5 + 4, 0x100);
  PlaceU32(entries + 16 * 5 + 12, 8);
  PlaceBytes(resident + 0x100, "SECTION5", 8);
  PlaceU32(kWindow0 + 12, 18);
  PlaceU8(kWindow0 + 96, 1);
  PlaceU32(kWindow0 + 120, 0x70000005);  // only the low 28 bits index the entries
  PlaceU32(kWindow0 + 52, 20);           // slot 2
  const uint32_t block = items + 0x800;
  PlaceU32(kWindow0 + 608 + 8, block);
  GuestDouble relocate{0x82327200};
  PlaceU32(kWindow0 + 88, 1);
  std::vector<uint32_t> results;
  for (int i = 0; i < 3 + 13; ++i)
    results.push_back(Call(ctx, base(), sub_82330A98, kWindow0).u32());
  EXPECT_EQ(U32(kWindow0 + 20), entries + 80);
  EXPECT_EQ(U32(kWindow0 + 76), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + block + 4), 4), "ION5");
  EXPECT_EQ(U32(block), 2u);
  ASSERT_EQ(relocate.count(), 1u);
  EXPECT_EQ(relocate.calls()[0].u32(3), block);
  EXPECT_EQ(relocate.calls()[0].u32(4), 3u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(results[i], 0u) << i;
  EXPECT_EQ(results[15], 1u) << "the 13th countdown call completes";
  EXPECT_EQ(U32(kWindow0 + 88), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82330A98, kWindow0).u32(), 0u) << "idle";
}

TEST_F(SectionTest, ReadyBlockLookup) {
  PlaceU32(kWindow0 + 12, 18);
  const uint32_t ready = items, loading = items + 0x100;
  PlaceU32(ready, 2);
  PlaceU32(loading, 0);
  PlaceU32(kWindow0 + 608 + 4 * 3, ready);
  PlaceU32(kWindow0 + 608 + 4 * 4, loading);
  PlaceU32(kWindow0 + 608 + 4 * 5, 0);
  PlaceU32(kWindow0 + 608 + 4 * 17, ready);
  struct Case {
    uint32_t progress, request;
    int32_t slot;
    uint32_t result;
  } cases[] = {{7, 7, 3, ready}, {7, 7, 4, 0},  {7, 7, 5, 0},   {7, 7, 17, ready},
               {7, 7, 18, 0},    {7, 7, -1, 0}, {21, 22, 3, 0}, {22, 23, 3, ready}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.progress << "/" << c.request << " slot " << c.slot);
    PlaceU32(kWindow0 + 52, c.progress);
    PlaceU32(kWindow0 + 68, c.request);
    EXPECT_EQ(Call(ctx, base(), sub_82326B20, kWindow0, c.slot, 1u).u32(), c.result);
  }
}

TEST_F(SectionTest, SlotPoolTakesGivesBackAndResets) {
  struct Case {
    uint32_t mark;
    uint32_t searched;
  } cases[] = {{0x8287C6FC, 35}, {0, 18}};
  GuestDouble prepare{0x823277F8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.searched);
    PlaceU32(0x828BA538, c.mark);
    PlaceU32(kPool + 248, 4);
    PlaceU32(kPool, 0);
    Call(ctx, base(), sub_82331C00, kPool, 0ull);
    for (uint32_t i = 0; i < 35; ++i) PlaceU32(kPool + 100 + 4 * i, i + 1 < c.searched ? 1 : 0);
    const uint32_t h = Call(ctx, base(), sub_823276B0, kPool).u32();
    EXPECT_EQ(h, items + 0x100 * (32 + c.searched - 1));
    EXPECT_EQ(U32(h), 0u);
    EXPECT_EQ(Call(ctx, base(), sub_823276B0, kPool).u32(), 0u) << "all taken";
  }
  // A handle that occurs twice: only its first slot is freed.
  PlaceU32(kPool + 100 + 8, 0x1234);
  PlaceU32(kPool + 100 + 12, 0x1234);
  Call(ctx, base(), sub_82327750, kPool, 0x1234u);
  EXPECT_EQ(U32(kPool + 108), 0u);
  EXPECT_EQ(U32(kPool + 112), 0x1234u);
  EXPECT_EQ(release.calls().back().u32(4), 8u);
  EXPECT_EQ(release.calls().back().u32(5), 2u);

  Call(ctx, base(), sub_82331E30, kPool);
  for (uint32_t i = 0; i < 54; ++i) EXPECT_EQ(U32(kPool + 24 + 4 * i), 0u) << i;
  EXPECT_EQ(U8(kPool + 4), 1u);
  EXPECT_EQ(U8(kPool + 5), 1u);
  EXPECT_EQ(U32(kPool + 248), 56u);
}

// The preparation: the resident block, the job created, polled, finished and released.
TEST_F(SectionTest, PreparationStepsDriveTheJob) {
  const uint32_t job = Alloc(32), table = Alloc(32);
  PlaceU32(job, table);
  rex::StoreU64(base(), job + 16, 0x0102030405060708ull);
  int polls_until_done = 2;
  std::vector<std::string> calls;
  GuestDouble poll{0x82400010, [&](PPCContext& c, uint8_t*) {
                     calls.push_back("poll");
                     SetResult(c, --polls_until_done <= 0 ? 1 : 0);
                   }};
  GuestDouble finish{0x82400020, [&](PPCContext&, uint8_t*) { calls.push_back("finish"); }};
  GuestDouble free_job{0x82400030, [&](PPCContext&, uint8_t*) { calls.push_back("release"); }};
  PlaceU32(table + 28, poll.address());
  PlaceU32(table + 8, finish.address());
  PlaceU32(table + 4, free_job.address());
  GuestDouble prepare{0x823277F8, [&](PPCContext& c, uint8_t* b) {
                        rex::StoreU32(b, c.r3.u32, job);
                        calls.push_back("create");
                      }};
  PlaceU32(0x828BA538, 0);
  PlaceU32(kPool + 8, 0);
  PlaceU32(kPool + 248, 56);
  PlaceU8(kPool + 4, 1);
  PlaceU8(kPool + 5, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82331C00, kPool, 0x1122334455667788ull).u32(), 0u);
  EXPECT_EQ(rex::LoadU64(base(), kPool + 16), 0x1122334455667788ull);
  EXPECT_EQ(U32(kPool + 8), items + 0x100 * (32 + 0)) << "code-15 item 0 from the claim";
  EXPECT_EQ(U32(kPool + 248), 3u);
  EXPECT_EQ(U32(kPool + 240), 10u);
  EXPECT_EQ(U32(kPool + 244), 18u);
  EXPECT_EQ(Call(ctx, base(), sub_82331C00, kPool, 0ull).u32(), 1u);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"create", "poll", "poll", "finish", "poll", "release"}));
  EXPECT_EQ(finish.calls()[0].u32(3), job);
  EXPECT_EQ(finish.calls()[0].u32(4), U32(kPool + 8));
  EXPECT_EQ(finish.calls()[0].r[5], 0x0102030405060708ull);
  EXPECT_EQ(finish.calls()[0].u32(6), table);
  EXPECT_EQ(U32(kPool), 0u);
  EXPECT_EQ(U32(kPool + 248), 4u);
  EXPECT_EQ(U8(kPool + 5), 0u) << "hold cleared while a rebuild is requested";
  for (uint32_t state : {0u, 5u, 57u}) {
    PlaceU32(kPool + 248, state);
    EXPECT_EQ(Call(ctx, base(), sub_82331C00, kPool, 0ull).u32(), 1u) << state;
  }
}

TEST_F(SectionTest, BlockRelocation) {
  GuestDouble sub_record{0x82323F50}, single{0x82354800};
  const uint32_t b = items;
  PlaceU32(b + 176, 0x40);
  PlaceU32(b + 180, 0);
  PlaceU32(b + 184, 0x20);  // table +0
  PlaceU32(b + 188, 0x30);  // table +4: entries at T + 0x30
  const uint32_t t = b + 184;
  PlaceU32(t + 0x30, 0x8);
  PlaceU32(t + 0x34, 0);
  PlaceU32(b + 192, 0x80);
  PlaceU32(b + 0x80, 0x10);
  PlaceU32(b + 0x88, 0);
  PlaceU32(b + 0x90, 4);
  PlaceU32(b + 0x98, 0);
  Call(ctx, base(), sub_82327200, b, 2);
  EXPECT_EQ(sub_record.calls()[0].u32(3), b + 80);
  EXPECT_EQ(U32(b + 116), 1u);
  EXPECT_EQ(U32(b + 176), b + 0x40);
  EXPECT_EQ(single.calls()[0].u32(3), b + 0x40);
  EXPECT_EQ(U32(b + 180), 0u);
  EXPECT_EQ(U32(t), t + 0x20);
  EXPECT_EQ(U32(t + 4), t + 0x30);
  EXPECT_EQ(U32(t + 0x30), t + 8);
  EXPECT_EQ(U32(t + 0x34), 0u);
  EXPECT_EQ(U32(b + 192), b + 0x80);
  EXPECT_EQ(U32(b + 0x80), b + 0x90) << "relative to the field itself";
  EXPECT_EQ(U32(b + 0x88), 0u);
  EXPECT_EQ(U32(b + 0x90), b + 0x94);

  const uint32_t t2 = items + 0x400;
  PlaceU32(t2, 0);
  PlaceU32(t2 + 4, 0);
  Call(ctx, base(), sub_823271A8, t2, 0);
  EXPECT_EQ(U32(t2), 0u) << "no entries: untouched";
  Call(ctx, base(), sub_823271A8, t2, -3);
  EXPECT_EQ(U32(t2), t2);
  EXPECT_EQ(U32(t2 + 4), t2) << "negative count: words converted, no entries";

  const uint32_t c = items + 0x1000;
  PlaceU32(c + 116, 5);
  PlaceU32(c + 6228, 0);
  PlaceU32(c + 6232, 0x10);
  Call(ctx, base(), sub_823270F8, c);
  EXPECT_EQ(U32(c + 6228), 0u);
  EXPECT_EQ(U32(c + 6232), c + 0x10);
  EXPECT_EQ(U32(c + 116), 0u);
}

class SectionFollowTest : public SectionTest {
 protected:
  SectionFollowTest() {
    rex::StoreU64(base(), 0x82CDFFD8, 0x1234);
    PlaceF32(0x82695B5C, 0.125f);
    PlaceU32(kWindow0 + 0, 4);
    PlaceU32(kWindow0 + 4, 8);
    PlaceU32(kWindow0 + 8, 10);
    PlaceU32(kWindow0 + 12, 18);
    PlaceU32(kWindow0 + 28, 0);
    PlaceU32(kWindow0 + 104, 8);
    PlaceU8(kWindow0 + 95, 0);
    PlaceU32(kToken, 0xFFFFFFFF);
  }
  int32_t target = 8;
  uint32_t caught_up = 0;
  GuestDouble target_slot{0x82326F70,
                          [this](PPCContext& c, uint8_t*) { SetResult(c, uint32_t(target)); }};
  GuestDouble forward{0x82330818, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble backward{0x82330958, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble counters{0x82120BB0, [this](PPCContext& c, uint8_t*) { SetResult(c, caught_up); }};
};

TEST_F(SectionFollowTest, DirectionOfTheRequest) {
  struct Case {
    int32_t p0, p1;
    bool forwards;
  } cases[] = {{8, 11, true}, {8, 14, false}, {8, 2, true}, {8, 6, false}, {17, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p0 << " -> " << c.p1);
    PlaceU32(kWindow0 + 4, uint32_t(c.p0));
    PlaceU8(kWindow0 + 95, 0);
    PlaceU32(kToken, 0xFFFFFFFF);
    target = c.p1;
    const size_t f = forward.count(), b = backward.count();
    Call(ctx, base(), sub_82331190, kWindow0);
    EXPECT_EQ(U8(kWindow0 + 96), c.forwards ? 1u : 0u);
    EXPECT_EQ(forward.count() - f, c.forwards ? 1u : 0u);
    EXPECT_EQ(backward.count() - b, c.forwards ? 0u : 1u);
    EXPECT_EQ(U8(kWindow0 + 95), 1u);
    EXPECT_EQ(U32(kToken), 0u);
  }
}

TEST_F(SectionFollowTest, ShiftWhenTheRequestCompletes) {
  PlaceU32(kWindow0 + 4, 17);
  PlaceU32(kWindow0 + 0, 9);
  PlaceU32(kWindow0 + 32, 4);
  PlaceU32(kWindow0 + 36, 8);
  PlaceU8(kWindow0 + 95, 1);
  PlaceU8(kWindow0 + 96, 1);
  PlaceU32(kToken, 0);
  target = 1;  // unwraps to 19: two slots ahead
  caught_up = 1;
  EXPECT_EQ(Call(ctx, base(), sub_82331190, kWindow0).u32(), 1u);
  EXPECT_EQ(F32(kWindow0 + 692), 0.75f);
  EXPECT_EQ(U32(kWindow0 + 4), 0u) << "17 + 1 wraps in 18";
  EXPECT_EQ(U32(kWindow0 + 0), 0u) << "9 + 1 wraps in 10";
  EXPECT_EQ(U32(kWindow0 + 32), 5u);
  EXPECT_EQ(U32(kWindow0 + 36), 9u);
  EXPECT_EQ(U32(kToken), 0xFFFFFFFFu);
  EXPECT_EQ(U8(kWindow0 + 95), 0u);
  EXPECT_EQ(U32(kWindow0 + 104), 1u) << "target within reach";

  // Not caught up and far away: 0.
  PlaceU8(kWindow0 + 95, 1);
  caught_up = 0;
  target = 6;
  EXPECT_EQ(Call(ctx, base(), sub_82331190, kWindow0).u32(), 0u);
}

TEST_F(SectionFollowTest, NothingWithoutAWorldOrWhileAnotherWindowHoldsTheToken) {
  rex::StoreU64(base(), 0x82CDFFD8, 0);
  target = 11;
  EXPECT_EQ(Call(ctx, base(), sub_82331190, kWindow0).u32(), 1u);
  EXPECT_EQ(pump.count(), 0u);
  rex::StoreU64(base(), 0x82CDFFD8, 0x1234);
  PlaceU32(kToken, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82331190, kWindow0).u32(), 1u);
  EXPECT_EQ(forward.count() + backward.count(), 0u);
  EXPECT_EQ(U8(kWindow0 + 95), 0u);
}

TEST_F(SectionFollowTest, ChosenCode7SlotMatchesTheTargetsRingSection) {
  PlaceU32(kWindow0 + 48, 0);
  PlaceU32(kWindow0 + 52, 0);
  PlaceU32(kWindow0 + 64, 0);
  PlaceU32(kWindow0 + 68, 0);
  const uint32_t b8 = items, b7a = items + 0x100, b7b = items + 0x200;
  PlaceU32(b8, 2);
  PlaceU32(b8 + 4, 33);
  PlaceU32(b7a, 2);
  PlaceU32(b7a + 4, 32);
  PlaceU32(b7b, 2);
  PlaceU32(b7b + 4, 33);
  for (uint32_t i = 0; i < 10; ++i) PlaceU32(kWindow0 + 568 + 4 * i, 0);
  PlaceU32(kWindow0 + 608 + 32, b8);
  PlaceU32(kWindow0 + 568 + 4 * 1, b7a);
  PlaceU32(kWindow0 + 568 + 4 * 7, b7b);
  Call(ctx, base(), sub_82331190, kWindow0);
  EXPECT_EQ(U32(kWindow0 + 100), 7u);
  PlaceU32(kWindow0 + 608 + 32, 0);  // no ready block: no match
  Call(ctx, base(), sub_82331190, kWindow0);
  EXPECT_EQ(U32(kWindow0 + 100), 0xFFFFFFFFu);
}

TEST_F(SectionFollowTest, ReadyFlagOfBothWindows) {
  const uint32_t world = 0x82AB6F80;
  GuestDouble off{0x82370CC0}, on{0x82370C88};
  struct Case {
    uint32_t players;
    uint64_t window0_world;  // 0 makes window 0 answer 1
    uint8_t held;
    uint8_t not_ready;
    size_t off_calls, on_calls;
  } cases[] = {{1, 0, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 0}};
  for (const Case& c : cases) {
    rex::StoreU64(base(), 0x82CDFFD8, c.window0_world);
    PlaceU32(0x82CE000C, c.players);
    PlaceU8(world + 0x25BFF8, c.held);
    const size_t o = off.count(), n = on.count();
    Call(ctx, base(), sub_82335640, world);
    EXPECT_EQ(U8(world + 0x25BFF9), c.not_ready);
    EXPECT_EQ(off.count() - o, c.off_calls);
    EXPECT_EQ(on.count() - n, c.on_calls);
  }
  // Two players: window 1 not ready makes the whole answer 0.
  rex::StoreU64(base(), 0x82CDFFD8, 0x1234);
  PlaceU32(0x82CE000C, 2);
  PlaceU32(kWindow1 + 4, 8);
  PlaceU32(kWindow1 + 12, 18);
  PlaceU32(kWindow1 + 28, 1);
  PlaceU8(kWindow1 + 95, 1);
  PlaceU32(kToken, 1);
  target = 14;
  Call(ctx, base(), sub_82335640, world);
  EXPECT_EQ(U8(world + 0x25BFF9), 1u);
  EXPECT_EQ(off.count(), 1u);
  EXPECT_EQ(off.calls()[0].u32(3), world);
}

}  // namespace
