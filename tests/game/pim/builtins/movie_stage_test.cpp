// The movie stage: the record its settings build, the release of its contents, the collector
// trace over what it holds, and the first tick of pending clips.
#include "stage_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::StageTest;
using rex::ppc::Call;

TEST_F(StageTest, TheSettingsSizeEveryPartOfTheStage) {
  EXPECT_EQ(U16(stage + 10), 8u);
  EXPECT_EQ(U16(stage + 18), 16u);
  EXPECT_EQ(U16(stage + 8), 0u);
  EXPECT_EQ(U16(stage + 16), 0u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U32(U32(stage + 12) + 4 * i), 0u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(U32(U32(stage + 20) + 4 * i), 0u);
  EXPECT_EQ(sizes[U32(stage + 12)], 32u);
  EXPECT_EQ(sizes[U32(stage + 20)], 64u);
  ASSERT_EQ(list_setup.count(), 1u);
  EXPECT_EQ(list_setup.calls()[0].u32(3), stage + kStageDisplayList);
  EXPECT_EQ(U32(stage + kStagePendingCapacity), 12u);
  EXPECT_EQ(sizes[U32(stage + kStagePendingClips)], 48u);
  EXPECT_EQ(U32(stage + kStageTimerSlots), 6u);
  EXPECT_EQ(U32(stage + kStageEventCapacity), 10u);
  EXPECT_EQ(sizes[U32(stage + kStageEvents)], 40u);
  ASSERT_NE(queue, 0u);
  EXPECT_EQ(U32(queue + kQueueCapacity), 16u);
  EXPECT_EQ(U32(queue + kQueueRead), U32(queue + kQueueBase));
  EXPECT_EQ(U32(queue + kQueueWrite), U32(queue + kQueueBase));
  EXPECT_EQ(U32(U32(queue) - 4), 16u * 20u) << "a size-prefixed block of the entries";
  // Timer slots after their count word.
  const uint32_t timers = U32(stage + kStageTimers);
  EXPECT_EQ(U32(timers - 4), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(U32(Timer(i)), 0u);
    EXPECT_EQ(U32(Timer(i) + 4), 0u);
    EXPECT_EQ(F32(Timer(i) + 8), 0.0f);
    EXPECT_EQ(F32(Timer(i) + 12), 0.0f);
    EXPECT_EQ(U32(Timer(i) + 20), 0u);
    EXPECT_EQ(U32(Timer(i) + 24), 6u);
    EXPECT_EQ(sizes[U32(Timer(i) + 28)], 24u);
  }
  for (const uint32_t word : {4u, 32u, 36u, 84u, 88u, 124u}) EXPECT_EQ(U32(stage + word), 0u);
  for (const uint32_t word : {44u, 72u, 76u, 80u}) EXPECT_EQ(U32(stage + word), undefined);
  EXPECT_EQ(Refs(undefined), 0u) << "no references to the undefined value";

  // Only the low 16 bits of a slot table size count.
  PlaceU32(settings + 8, 0x00010040u);
  const uint32_t other = JunkBlock(kMovieStageSize);
  Call(ctx, base(), sub_82461750, other, settings);
  EXPECT_EQ(U16(other + 10), 0x40u);
}

TEST_F(StageTest, MissingQueueAndTimerBlocksLeaveTheirWordsZero) {
  GuestDouble small_heap{0x8242BB48, [this](PPCContext& c, uint8_t*) {
                           pim_test::SetResult(c, c.r4.u32 == 20 ? 0 : JunkBlock(c.r4.u32));
                         }};
  GuestDouble no_sized_block{0x82427420, [](PPCContext& c, uint8_t*) {
                               EXPECT_EQ(c.r3.u32, 6u * 32u + 4u);
                               pim_test::SetResult(c, 0);
                             }};
  const uint32_t s = JunkBlock(kMovieStageSize);
  Call(ctx, base(), sub_82461750, s, settings);
  EXPECT_EQ(U32(s + kStageActionQueue), 0u);
  EXPECT_EQ(U32(s + kStageTimers), 0u);
  Call(ctx, base(), sub_82461A10, s);  // runs nothing
  Call(ctx, base(), sub_8245FF60, s, 10);
  Call(ctx, base(), sub_82460620, s);
  Call(ctx, base(), sub_82461978, s);
  EXPECT_EQ(timers_destroy.count(), 0u);
}

TEST_F(StageTest, DestroyingReleasesTheContentsAndSlotTablesStopAfterTheirLiveEntries) {
  const uint32_t first = U32(stage + 12);
  const uint32_t second = U32(stage + 20);
  const uint32_t a = Value(), b = Value(), beyond = Value();
  for (const uint32_t v : {a, b, beyond}) Call(ctx, base(), sub_8242E2C8, v);
  PlaceU32(second + 4 * 1, a);
  PlaceU32(second + 4 * 3, b);
  PlaceU32(second + 4 * 9, beyond);  // past the live count of 2
  PlaceU16(stage + 16, 2);
  const uint32_t events = U32(stage + kStageEvents);
  const uint32_t pending = U32(stage + kStagePendingClips);
  const uint32_t entries = U32(queue) - 4;
  const uint32_t timers = U32(stage + kStageTimers);

  Call(ctx, base(), sub_82461978, stage);
  EXPECT_EQ(Refs(a), 0u);
  EXPECT_EQ(Refs(b), 0u);
  EXPECT_EQ(Refs(beyond), 1u);
  ASSERT_EQ(timers_destroy.count(), 1u);
  EXPECT_EQ(timers_destroy.calls()[0].u32(3), timers);
  EXPECT_EQ(timers_destroy.calls()[0].u32(4), 3u);
  ASSERT_EQ(list_destroy.count(), 1u);
  EXPECT_EQ(list_destroy.calls()[0].u32(3), stage + kStageDisplayList);
  std::vector<std::pair<uint32_t, uint32_t>> freed;
  for (const auto& call : heap_release.calls()) freed.push_back({call.u32(4), call.u32(5)});
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {events, 40}, {pending, 48}, {entries, 16 * 20 + 4}, {queue, 20}, {second, 64}, {first, 32}};
  EXPECT_EQ(freed, expected);
}

TEST_F(StageTest, TheTraceVisitsEverythingTheStageHoldsOnce) {
  const uint32_t scope = Clip(), pending = Clip(), in_first = Value(), in_second = Value();
  const uint32_t queued = Clip(), function = Value(), arg0 = Value(), arg1 = Value();
  PlaceU32(stage + kStageScopeClip, scope);
  PlaceU32(U32(stage + kStagePendingClips), pending);
  PlaceU32(stage + kStagePendingCount, 1);
  PlaceU32(U32(stage + 12) + 4 * 7, in_first);
  PlaceU32(U32(stage + 20) + 4 * 15, in_second);
  Call(ctx, base(), sub_8245F750, queue, Alloc(4, 4), queued, 0u);
  PlaceU32(Timer(4), 1);
  PlaceU32(Timer(4) + 4, function);
  PlaceU32(Timer(4) + 20, 2);
  PlaceU32(U32(Timer(4) + 28), arg0);
  PlaceU32(U32(Timer(4) + 28) + 4, arg1);
  PlaceU32(stage + kStageDisplayList, 0x40001234u);
  PlaceU32(in_second + 4, U32(in_second + 4) | kReachedBit);

  Call(ctx, base(), sub_82460620, stage);
  std::vector<uint32_t> traced;
  for (const auto& call : trace.calls()) traced.push_back(call.u32(3));
  const std::vector<uint32_t> expected = {scope, pending, in_first, queued, function, arg1, arg0};
  EXPECT_EQ(traced, expected);
  ASSERT_EQ(list_trace.count(), 1u);
  EXPECT_EQ(list_trace.calls()[0].u32(3), 0x40001234u);
  EXPECT_EQ(list_trace.calls()[0].u32(4), 0u);
}

TEST_F(StageTest, FlushingPendingClipsTicksOnlyPlayingClipsThatNeverTicked) {
  struct Case {
    uint32_t kind;
    int32_t frame;
    bool constructed;
    bool ticks;
  };
  const Case cases[] = {
      {13, -1, true, true}, {13, 0, true, false}, {12, -1, true, false}, {13, -1, false, false}};
  std::vector<uint32_t> clips;
  for (const Case& c : cases) {
    const uint32_t clip = Clip(c.kind, c.frame);
    if (!c.constructed) PlaceU32(clip + 4, U32(clip + 4) & ~kConstructedBit);
    Call(ctx, base(), sub_8242E2C8, clip);
    PlaceU32(U32(stage + kStagePendingClips) + 4 * static_cast<uint32_t>(clips.size()), clip);
    clips.push_back(clip);
  }
  PlaceU32(stage + kStagePendingCount, static_cast<uint32_t>(clips.size()));
  Call(ctx, base(), sub_82460228, stage);
  ASSERT_EQ(clip_tick.count(), 1u);
  EXPECT_EQ(clip_tick.calls()[0].u32(3), clips[0]);
  for (const uint32_t clip : clips) EXPECT_EQ(Refs(clip), 0u);
  EXPECT_EQ(U32(stage + kStagePendingCount), 0u);
}

}  // namespace
