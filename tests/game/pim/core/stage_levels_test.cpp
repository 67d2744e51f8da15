// Levels found or made at a depth, the frame driver's steady rate, the movie size words, level
// 0's members as texts and the gated stage operations.
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using morvane::test::CallOrder;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

class StageLevelsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82000B30, 0.0f);
    stage = JunkBlock(144);
    holder = JunkBlock(4);
    PlaceU32(pim::kMovieStage, stage);
    PlaceU32(stage + 24, holder);
    first = Level(0, pim::kConstructedBit | 46);
    PlaceU32(holder, first);
    PlaceU32(pim::kFrameDriverTimeTotal, 100);
    PlaceU32(pim::kInspectionLinkEnable, 0);
    PlaceU32(pim::kMoviePlacementList, 0x40C00000);
  }
  // A node of the level list at a depth, appended after `after` when given.
  uint32_t Level(int32_t depth, uint32_t header, uint32_t after = 0) {
    const uint32_t node = JunkBlock(96);
    PlaceU32(node + 4, header);
    PlaceU32(node + 80, 0);
    PlaceU32(node + 84, static_cast<uint32_t>(depth) << 15);
    if (after != 0) PlaceU32(after + 80, node);
    return node;
  }
  // The main clip showing a movie with a frame interval and size words.
  uint32_t MainMovie(uint32_t interval) {
    main = Level(0, pim::kConstructedBit | 18, first);
    const uint32_t playback = JunkBlock(56), movie = JunkBlock(40);
    PlaceU32(main + 72, playback);
    PlaceU32(playback + 12, movie);
    PlaceU32(playback + 48, 0);
    PlaceU32(movie + 28, 640);
    PlaceU32(movie + 32, 480);
    PlaceU32(movie + 36, interval);
    return playback;
  }
  uint32_t stage = 0, holder = 0, first = 0, main = 0;
};

TEST_F(StageLevelsTest, LevelAtADepthIsFoundOrMadeOnce) {
  const uint32_t seven = Level(7, pim::kConstructedBit | 19, first);
  Level(7, pim::kConstructedBit | 19, seven);  // the same depth again, later in the list
  EXPECT_EQ(Call(ctx, base(), sub_82427818, 7).u32(), seven);

  // A missing depth is made once: the double inserts it as the display list would.
  GuestDouble insert(0x824769B0, [this](PPCContext& c, uint8_t*) {
    const uint32_t level = c.r5.u32;
    PlaceU32(level + 84, (U32(level + 84) & 0x7FFF) | (c.r4.u32 << 15));
    PlaceU32(level + 80, U32(first + 80));
    PlaceU32(first + 80, level);
  });
  const uint32_t made = Call(ctx, base(), sub_82427818, -3).u32();
  ASSERT_NE(made, 0u);
  EXPECT_EQ(U32(made), 0x82054238u);
  EXPECT_EQ(U32(made + 4) & 0x7F, 19u);
  EXPECT_EQ((U32(made + 4) >> 8) & 0x3F, 1u);
  ASSERT_EQ(insert.calls().size(), 1u);
  EXPECT_EQ(insert.calls()[0].u32(3), stage + 24);
  EXPECT_EQ(static_cast<int32_t>(insert.calls()[0].u32(4)), -3);
  EXPECT_EQ(insert.calls()[0].u32(6), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82427818, -3).u32(), made);
  EXPECT_EQ(insert.calls().size(), 1u);

  // No stage, or no level list: no level.
  PlaceU32(stage + 24, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82427818, 1).u32(), 0u);
  PlaceU32(pim::kMovieStage, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82427818, 1).u32(), 0u);
  EXPECT_EQ(object_allocate.calls().size(), 1u);
}

TEST_F(StageLevelsTest, FrameDriverRunsOneFramePerInterval) {
  const uint32_t playback = MainMovie(3);
  CallOrder order;
  GuestDouble step(0x8245FF60, order.Recorder("step"));
  GuestDouble display(0x82477328, order.Recorder("display"));
  bool unload_now = false;  // the main clip stops showing a movie during the frame
  GuestDouble stage_frame(0x82461A10, order.Recorder("stage", [&](PPCContext&, uint8_t*) {
    if (unload_now) PlaceU32(main + 4, 19);
  }));
  GuestDouble list(0x82479968, order.Recorder("list"));
  GuestDouble queue(0x82453AB8, order.Recorder("queue"));
  struct Tick {
    uint32_t elapsed, answer, frames, left;
  };
  const Tick ticks[] = {{1, 0, 0, 1}, {1, 0, 0, 2}, {1, 1, 1, 0}, {7, 1, 3, 1}, {1, 0, 3, 2}};
  for (const Tick& t : ticks) {
    EXPECT_EQ(Call(ctx, base(), sub_82427538, t.elapsed).u32(), t.answer);
    EXPECT_EQ(step.calls().size(), t.frames);
    EXPECT_EQ(U32(playback + 48), t.left);
  }
  EXPECT_EQ(U32(pim::kFrameDriverTimeTotal), 100u + 3 * 3);
  EXPECT_EQ(step.calls()[0].u32(3), stage);
  EXPECT_EQ(step.calls()[0].u32(4), 3u);
  EXPECT_EQ(display.calls()[0].u32(3), stage + 24);
  EXPECT_EQ(queue.calls()[0].u32(3), 0x40C00000u);
  EXPECT_EQ(std::vector<std::string>(order.names.begin(), order.names.begin() + 5),
            (std::vector<std::string>{"step", "display", "stage", "list", "queue"}));

  // With the inspection link on, one frame per call whatever the time.
  PlaceU32(pim::kInspectionLinkEnable, 1);
  PlaceU32(playback + 48, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82427538, 10).u32(), 1u);
  EXPECT_EQ(step.calls().size(), 4u);
  EXPECT_EQ(U32(playback + 48), 7u);

  // A main clip that stops showing a movie ends the run without storing the time.
  PlaceU32(pim::kInspectionLinkEnable, 0);
  PlaceU32(playback + 48, 0);
  unload_now = true;
  EXPECT_EQ(Call(ctx, base(), sub_82427538, 9).u32(), 1u);
  EXPECT_EQ(step.calls().size(), 5u);
  EXPECT_EQ(U32(playback + 48), 0u);
  // No movie in the main place: no frame.
  EXPECT_EQ(Call(ctx, base(), sub_82427538, 9).u32(), 0u);
}

TEST_F(StageLevelsTest, MovieSizeWords) {
  const uint32_t a = JunkBlock(4), b = JunkBlock(4);
  Call(ctx, base(), sub_82427480, a, b);  // a list of one node: zeros
  EXPECT_EQ(U32(a), 0u);
  EXPECT_EQ(U32(b), 0u);
  MainMovie(3);
  Call(ctx, base(), sub_82427480, a, 0);
  EXPECT_EQ(U32(a), 640u);
  Call(ctx, base(), sub_82427480, 0, b);
  EXPECT_EQ(U32(b), 480u);
  PlaceU32(a, 0xDDDDDDDDu);
  PlaceU32(pim::kMovieStage, 0);
  Call(ctx, base(), sub_82427480, a, b);
  EXPECT_EQ(U32(a), 0xDDDDDDDDu);
}

TEST_F(StageLevelsTest, LevelZeroMembersAsTexts) {
  PlaceBytes(0x82054494, "%d", 3);
  GuestDouble set_member(0x8244C040, [this](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
    EXPECT_EQ(c.r4.u32, first);
    EXPECT_EQ(Text(c.r5.u32), "title");
    EXPECT_EQ(Text(c.r6.u32 + 8), "Race");
    EXPECT_EQ(Refs(c.r6.u32), 1u);  // held by the caller during the call
  });
  GuestDouble set_text(0x821AB240, [](PPCContext& c, uint8_t* b) {
    Call(c, b, sub_82434768, c.r3.u32 + 8, c.r4.u32);
  });
  // String values are counted like the test's values.
  for (uint32_t slot = 0; slot < 4; ++slot) {
    PlaceU32(pim::kStringValueClass + 4 * slot, U32(value_class + 4 * slot));
  }
  // A recycled string value is reused; without one 16 bytes are allocated.
  const uint32_t recycled = JunkBlock(16);
  Call(ctx, base(), sub_82431878, recycled);
  PlaceU32(recycled, value_class);
  PlaceU32(recycled + 12, 0);
  PlaceU32(pim::kStringValuePool, recycled);
  Call(ctx, base(), sub_824279E8, CText("title"), CText("Race"));
  EXPECT_EQ(set_member.calls()[0].u32(6), recycled);
  EXPECT_EQ(Refs(recycled), 0u);
  EXPECT_EQ(U32(pim::kStringValuePool), 0u);
  Call(ctx, base(), sub_824279E8, CText("title"), CText("Race"));
  const uint32_t made = set_member.calls()[1].u32(6);
  EXPECT_NE(made, recycled);
  EXPECT_EQ(sizes.at(made), 16u);

  const uint32_t value = Value(pim::kIntegerKind, 42);
  GuestDouble get_member(0x82438B68, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(Text(c.r6.u32), "score");
    EXPECT_EQ(c.r4.u32, first);
    SetResult(c, value);
  });
  const uint32_t out = JunkBlock(16);
  Call(ctx, base(), sub_82427B68, CText("score"), out);
  EXPECT_EQ(ReadText(out), "42");
  EXPECT_EQ(Refs(value), 0u);
}

TEST_F(StageLevelsTest, StageInputIsGated) {
  GuestDouble input_a(0x8245F5A8);
  GuestDouble input_b(0x824602F0);
  struct Case {
    uint32_t enabled, playback;
    bool stage, passed;
  };
  const Case cases[] = {
      {1, 0, true, true}, {0, 0, true, false}, {1, 0x40100000, true, false}, {1, 0, false, false}};
  size_t passed = 0;
  for (const Case& c : cases) {
    PlaceU32(pim::kInputEnableWord, c.enabled);
    PlaceU32(pim::kEventPlayback, c.playback);
    PlaceU32(pim::kMovieStage, c.stage ? stage : 0);
    Call(ctx, base(), sub_82427030, 1, 2, 3);
    Call(ctx, base(), sub_82427078, 4, 5);
    if (c.passed) ++passed;
    EXPECT_EQ(input_a.calls().size(), passed);
    EXPECT_EQ(input_b.calls().size(), passed);
  }
  EXPECT_EQ(input_a.calls()[0].u32(3), stage);
  EXPECT_EQ(input_a.calls()[0].u32(6), 3u);
  EXPECT_EQ(input_b.calls()[0].u32(5), 5u);
}

}  // namespace
