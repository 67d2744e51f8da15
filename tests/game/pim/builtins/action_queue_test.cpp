// The action queue: a ring that holds one entry less than its capacity, runs code entries through
// the script call bracket and call entries through the call routine, runs entries appended while
// it runs, drops entries inserted behind its cursor, honours frame stamps, removes a clip's first
// waiting entry from either side of the ring, and traces what it holds.
#include "stage_fixture.h"

namespace {

using namespace pim;
using pim_test::InterpreterRun;
using pim_test::StageTest;
using rex::ppc::Call;

constexpr uint32_t kCapacity = 16;

class ActionQueueTest : public StageTest {
 protected:
  // A code record whose first word is the address of its action code.
  uint32_t Code() {
    const uint32_t record = Alloc(8, 4);
    PlaceU32(record, Alloc(4, 4));
    return record;
  }
  uint32_t CodeOf(uint32_t record) const { return U32(record); }
  void Append(uint32_t code, uint32_t clip, uint32_t event = 0) {
    Call(ctx, base(), sub_8245F750, queue, code, clip, event);
  }
  void Insert(uint32_t code, uint32_t clip, uint32_t event = 0) {
    Call(ctx, base(), sub_8245F7F0, queue, code, clip, event);
  }
  int32_t Count() { return Call(ctx, base(), sub_8245FA18, queue).s32(); }
  uint32_t Entry(uint32_t i) const { return U32(queue) + 20 * i; }
  void Run() { Call(ctx, base(), sub_82461A10, stage); }
  std::vector<uint32_t> RunCodes() const {
    std::vector<uint32_t> codes;
    for (const InterpreterRun& r : runs) codes.push_back(r.code);
    return codes;
  }
  // Sets both positions, for a ring that has wrapped.
  void Positions(uint32_t read, uint32_t write) {
    PlaceU32(queue + kQueueRead, Entry(read));
    PlaceU32(queue + kQueueWrite, Entry(write));
  }
};

TEST_F(ActionQueueTest, TheRingHoldsOneEntryLessThanItsCapacity) {
  const uint32_t clip = Clip();
  const uint32_t code = Code();
  for (uint32_t i = 0; i < kCapacity - 1; ++i) Append(code, clip, i);
  EXPECT_EQ(Count(), static_cast<int32_t>(kCapacity - 1));
  EXPECT_EQ(Refs(clip), kCapacity - 1);
  const uint32_t read = U32(queue + kQueueRead), write = U32(queue + kQueueWrite);
  Append(code, clip);
  Insert(code, clip);
  Call(ctx, base(), sub_8245F8A8, queue, clip, clip, 0u, 0u);
  Call(ctx, base(), sub_8245F960, queue, clip, clip, 0u, 0u);
  EXPECT_EQ(Refs(clip), kCapacity - 1) << "a dropped entry takes no reference";
  EXPECT_EQ(U32(queue + kQueueRead), read);
  EXPECT_EQ(U32(queue + kQueueWrite), write);

  Call(ctx, base(), sub_82460928, queue);
  EXPECT_EQ(Refs(clip), 0u);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(U32(Entry(3)), 0u) << "reset entries lose their kind";
  EXPECT_EQ(U32(queue + kQueueRead), U32(queue));
}

TEST_F(ActionQueueTest, CountAndIndexFollowTheRingAroundItsEnd) {
  struct Case {
    uint32_t read, write;
    int32_t count;
  };
  const Case cases[] = {{0, 0, 0},  {3, 3, 0}, {2, 7, 5}, {5, 4, kCapacity - 1},
                        {15, 0, 1}, {9, 2, 9}};
  for (const Case& c : cases) {
    Positions(c.read, c.write);
    EXPECT_EQ(Count(), c.count) << c.read << " to " << c.write;
    EXPECT_EQ(Call(ctx, base(), sub_8245FA58, queue, 0).u32(), Entry(c.read));
    EXPECT_EQ(Call(ctx, base(), sub_8245FA58, queue, 3).u32(), Entry((c.read + 3) % kCapacity));
    EXPECT_EQ(Call(ctx, base(), sub_8245FA58, queue, -1).u32(),
              Entry((c.read + kCapacity - 1) % kCapacity));
  }
}

TEST_F(ActionQueueTest, CodeEntriesRunOnTheirClipInTheMoviesContext) {
  const uint32_t movie_root = Clip(18);
  const uint32_t clip = Clip(13, 4, movie_root);
  movie_roots[clip] = movie_root;
  PlaceU32(Timeline(clip) + kTimelineStamp, 7);
  const uint32_t first = Code(), second = Code();
  Append(first, clip, 0x1234);
  Insert(second, clip, 0x5678);  // runs first
  EXPECT_EQ(U32(U32(queue + kQueueRead) + kEntryStamp), 7u);
  uint32_t events_seen = 0;
  on_run = [&](const InterpreterRun&) {
    events_seen = events_seen * 0x10000 + U32(kCurrentEventWord);
    EXPECT_EQ(open_frame.count(), close_frame.count() + 1) << "inside the bracket";
  };
  Run();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(RunCodes(), (std::vector<uint32_t>{CodeOf(second), CodeOf(first)}));
  for (const InterpreterRun& r : runs) {
    EXPECT_EQ(r.clip, clip);
    EXPECT_EQ(r.budget, -1);
    EXPECT_EQ(r.context, Timeline(movie_root));
  }
  EXPECT_EQ(events_seen, 0x56781234u);
  EXPECT_EQ(Refs(clip), 0u);
  EXPECT_EQ(Count(), 0);
}

TEST_F(ActionQueueTest, StampsReplacedClipsAndDeadClipsDecideWhatRuns) {
  struct Case {
    const char* name;
    uint32_t kind;
    bool constructed;
    int32_t stamp;
    int32_t frame;
    bool timeline;
    bool runs;
  };
  const Case cases[] = {
      {"a stamp of -5 on frame 5", 13, true, -5, 5, true, true},
      {"a stamp of -5 on frame 4", 13, true, -5, 4, true, false},
      {"a stamp of 0", 13, true, 0, 9, true, true},
      {"a negative stamp without a timeline", 13, true, -5, 4, false, true},
      {"a replaced clip", 19, true, 0, 0, true, false},
      {"a clip without its object flag", 13, false, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    runs.clear();
    const uint32_t clip = Clip(c.kind, c.frame);
    Append(Code(), clip);
    PlaceU32(U32(queue + kQueueRead) + kEntryStamp, static_cast<uint32_t>(c.stamp));
    if (!c.timeline) PlaceU32(clip + kClipTimeline, 0);
    if (!c.constructed) PlaceU32(clip + 4, U32(clip + 4) & ~kConstructedBit);
    Run();
    EXPECT_EQ(runs.size(), c.runs ? 1u : 0u) << c.name;
    EXPECT_EQ(Refs(clip), 0u) << c.name << ": released by the reset either way";
  }
}

TEST_F(ActionQueueTest, EntriesAppendedWhileRunningRunAndInsertedOnesAreOnlyReleased) {
  const uint32_t clip = Clip();
  const uint32_t first = Code(), appended = Code(), inserted = Code();
  Append(first, clip);
  on_run = [&](const InterpreterRun& r) {
    if (r.code != CodeOf(first)) return;
    Append(appended, clip);
    Insert(inserted, clip);
  };
  Run();
  EXPECT_EQ(RunCodes(), (std::vector<uint32_t>{CodeOf(first), CodeOf(appended)}));
  EXPECT_EQ(Refs(clip), 0u);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(U32(queue + kQueueRunning), Entry(1)) << "left at the last entry run";
}

TEST_F(ActionQueueTest, CallEntriesCallTheFunctionAsAMethodAndTrimTheValueStack) {
  const uint32_t self = Clip(), function = Value(), leftover = Value(), result = Value();
  Call(ctx, base(), sub_8245F8A8, queue, self, function, 2u, 0x77u);
  EXPECT_EQ(Refs(self), 1u);
  EXPECT_EQ(Refs(function), 1u);
  const uint32_t a0 = Value(), a1 = Value();
  Push(leftover);
  Push(a1);
  Push(a0);
  result_value = result;
  on_call = [&](const pim_test::FunctionCall&) {
    EXPECT_EQ(U32(kCurrentEventWord), 0x77u);
    EXPECT_EQ(U32(kTargetStackDepth), 1u);
    EXPECT_EQ(U32(target_stack), self);
    EXPECT_EQ(Refs(self), 2u) << "held by the entry and the target stack";
  };
  Run();
  ASSERT_EQ(function_calls.size(), 1u);
  EXPECT_EQ(function_calls[0].self, self);
  EXPECT_EQ(function_calls[0].function, function);
  EXPECT_EQ(function_calls[0].arguments, (std::vector<uint32_t>{a0, a1}));
  EXPECT_EQ(U32(kTargetStackDepth), 0u);
  EXPECT_EQ(Depth(), 0u) << "the result and one more value are dropped";
  EXPECT_EQ(Refs(result), 0u);
  EXPECT_EQ(Refs(leftover), 0u);
  EXPECT_EQ(Refs(self), 0u);
  EXPECT_EQ(Refs(function), 0u);
}

TEST_F(ActionQueueTest, RemovingAClipsEntryKeepsTheRunningOneAndClosesTheGap) {
  const uint32_t clip = Clip(), other = Clip();
  struct Case {
    const char* name;
    uint32_t read;
    std::vector<uint32_t> owners;  // 1: the clip, 0: the other clip, in ring order
    uint32_t running;              // ring index of the entry being run, or ~0u
    std::vector<uint32_t> left;    // owners in ring order afterwards
    uint32_t read_after;
  };
  const Case cases[] = {
      {"the first of two", 2, {0, 1, 0, 1}, ~0u, {0, 0, 1}, 2},
      {"the running entry is passed over", 2, {1, 0, 1}, 0, {1, 0}, 2},
      {"a match before the write position of a wrapped ring",
       14,
       {0, 0, 0, 1, 0},
       ~0u,
       {0, 0, 0, 0},
       14},
      {"a match after the read position of a wrapped ring",
       13,
       {0, 1, 0, 0, 1},
       ~0u,
       {0, 0, 0, 1},
       14},
      {"the only entry at the read position of a wrapped ring", 15, {1}, ~0u, {}, 0},
      {"no match", 3, {0, 0}, ~0u, {0, 0}, 3},
  };
  for (const Case& c : cases) {
    Call(ctx, base(), sub_82460928, queue);
    Positions(c.read, c.read);
    std::vector<uint32_t> codes;
    for (const uint32_t owner : c.owners) {
      codes.push_back(Code());
      Append(codes.back(), owner ? clip : other);
    }
    PlaceU32(queue + kQueueRunning, c.running == ~0u ? 0 : Entry((c.read + c.running) % kCapacity));
    const uint32_t clip_refs = Refs(clip);
    const bool removes = c.left.size() < c.owners.size();

    Call(ctx, base(), sub_824609F8, queue, clip);
    EXPECT_EQ(Refs(clip), clip_refs - (removes ? 1 : 0)) << c.name;
    EXPECT_EQ(U32(queue + kQueueRead), Entry(c.read_after)) << c.name;
    ASSERT_EQ(Count(), static_cast<int32_t>(c.left.size())) << c.name;
    // The entries left keep their order.
    std::vector<uint32_t> left;
    std::vector<uint32_t> left_codes;
    for (int32_t i = 0; i < Count(); ++i) {
      const uint32_t e = Call(ctx, base(), sub_8245FA58, queue, i).u32();
      left.push_back(U32(e + kEntryClip) == clip ? 1 : 0);
      left_codes.push_back(U32(e + kEntryCode));
    }
    EXPECT_EQ(left, c.left) << c.name;
    std::vector<uint32_t> expected_codes = codes;
    if (removes) {
      for (size_t i = 0; i < c.owners.size(); ++i) {
        const uint32_t index = (c.read + static_cast<uint32_t>(i)) % kCapacity;
        if (c.owners[i] == 1 &&
            index != (c.running == ~0u ? ~0u : (c.read + c.running) % kCapacity)) {
          expected_codes.erase(expected_codes.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
    }
    EXPECT_EQ(left_codes, expected_codes) << c.name;
  }
}

TEST_F(ActionQueueTest, TheTraceVisitsEveryHeldReferenceInRingOrder) {
  const uint32_t clip = Clip(), self = Clip(), function = Value();
  Positions(14, 14);
  Append(Code(), clip);
  Call(ctx, base(), sub_8245F8A8, queue, self, function, 0u, 0u);
  Append(Code(), clip);  // visited once per pass
  Call(ctx, base(), sub_8245FAD8, queue);
  std::vector<uint32_t> traced;
  for (const auto& call : trace.calls()) traced.push_back(call.u32(3));
  EXPECT_EQ(traced, (std::vector<uint32_t>{clip, self, function}));
}

}  // namespace
