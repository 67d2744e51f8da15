// Interface fills, outline markers, text labels and their reset: fill requests into the four
// slots, the level ramp of the fill frame, the content start-up, the markers' open, stay and
// close cycle and the labels' timed effects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kSlots = 0x82A59260;
constexpr uint32_t kMarkers = 0x82A59058;
constexpr uint32_t kLabels = 0x82A59570;
constexpr uint32_t kOutline = 0x82700000, kPoints = 0x82700100, kTransform = 0x82700200;
constexpr uint32_t kColour = 0x82700300, kParams = 0x82700400;

class ContentRecordTest : public GuestTest {
 protected:
  ContentRecordTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D098, 0.5f);
    PlaceF32(0x82036734, 0.1f);
    PlaceF32(0x82846660, 7.0f);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) PlaceF32(kTransform + 4 * i, identity[i]);
    PlaceU32(kOutline, kPoints);
    Box(10, 20, 50, 80);
    for (int i = 0; i < 4; ++i) PlaceF32(kColour + 4 * i, 0.25f * (i + 1));
  }
  // A four-point outline over the box.
  void Box(float x0, float y0, float x1, float y1) {
    const float p[8] = {x1, y0, x0, y1, x1, y1, x0, y0};
    for (int i = 0; i < 8; ++i) PlaceF32(kPoints + 4 * i, p[i]);
    PlaceU16(kOutline + 4, 4);
  }
  std::vector<float> steps = {0.1f};
  size_t step_index = 0;
  GuestDouble frame_step{0x8210B3C8, [this](PPCContext& c, uint8_t*) {
                           c.f1.f64 = steps[step_index++ % steps.size()];
                         }};
};

class FillTest : public ContentRecordTest {
 protected:
  FillTest() {
    slot = kSlots + 192 * 2;
    PlaceF32(slot + 16, 40.0f);
    PlaceF32(slot + 20, 60.0f);
    PlaceU32(slot + 24, 0xFFFFFFFF);
    PlaceU32(slot + 28, 0);
  }
  uint32_t slot;
  CallOrder order;
  GuestDouble mode{0x82356420, [this](PPCContext& c, uint8_t*) {
                     order.names.push_back("mode " + std::to_string(c.r3.u32));
                   }};
  GuestDouble base_layer{0x821FA240, order.Recorder("base")};
  GuestDouble flicker{0x821FB3D8, order.Recorder("flicker")};
  GuestDouble tiles{0x821FA7A8, order.Recorder("tiles")};
  GuestDouble strips{0x821FA980, order.Recorder("strips")};
  GuestDouble bar{0x821FAD98, order.Recorder("bar")};
  GuestDouble overlay1{0x821FB608, order.Recorder("overlay 1")};
  GuestDouble overlay2{0x821FB7A0, order.Recorder("overlay 2")};
  void Frame() { Call(ctx, base(), sub_821FF008, slot); }
};

TEST_F(FillTest, LevelRampsOverOneDurationAndLandsOnTheTarget) {
  PlaceF32(slot + 164, 0.5f);
  PlaceF32(slot + 168, 0.0f);
  PlaceF32(slot + 176, 2.0f);
  PlaceF32(slot + 180, 0.0f);
  PlaceU8(slot + 188, 1);
  steps = {0.1f, 0.3f};  // the level takes the first step, the timer the second
  Frame();
  EXPECT_FLOAT_EQ(F32(slot + 168), 0.025f);
  EXPECT_FLOAT_EQ(F32(slot + 180), 0.3f);
  EXPECT_EQ(U8(slot + 188), 0);
  EXPECT_EQ(frame_step.count(), 2u);
  // Two generator steps from A = 0xFFFFFFFF, B = 0.
  EXPECT_EQ(U32(slot + 24), 0xFFFEFFFEu + 0xFFFEFFFFu);
  EXPECT_EQ(order.names, (std::vector<std::string>{"mode 0", "base"}));  // below 0.1
  int frames = 1;
  while (F32(slot + 168) < 0.5f && frames < 100) {
    Frame();
    ++frames;
  }
  // The ramp may pass the target in its last frame; the next frame lands on it.
  EXPECT_GE(frames, 20);
  EXPECT_LE(frames, 21);
  order.names.clear();
  const size_t steps_before = frame_step.count();
  Frame();  // at the target: no step, timer reset, restart raised, upper layers drawn
  EXPECT_EQ(frame_step.count(), steps_before);
  EXPECT_EQ(F32(slot + 168), 0.5f);
  EXPECT_EQ(F32(slot + 180), 0.0f);
  EXPECT_EQ(U8(slot + 188), 1);
  EXPECT_EQ(order.names, (std::vector<std::string>{"mode 0", "base", "mode 1", "tiles", "strips",
                                                   "bar", "overlay 1", "overlay 2", "mode 0"}));
  EXPECT_EQ(tiles.calls().back().u32(3), slot);
  EXPECT_EQ(tiles.calls().back().f[1], 7.0f);
}

TEST_F(FillTest, RampingFramesDrawTheFlickerAndShortDurationsJump) {
  PlaceF32(slot + 164, 0.9f);
  PlaceF32(slot + 168, 0.5f);
  PlaceF32(slot + 176, 2.0f);
  PlaceU8(slot + 188, 1);
  Frame();
  EXPECT_EQ(flicker.count(), 1u);
  PlaceF32(slot + 176, 0.0f);  // not above the reset value: the level jumps
  Frame();
  EXPECT_EQ(F32(slot + 168), 0.9f);
  EXPECT_EQ(flicker.count(), 1u);
  PlaceF32(slot + 164, 0.2f);  // a lower target takes effect at once
  Frame();
  EXPECT_EQ(F32(slot + 168), 0.2f);
  PlaceF32(slot + 164, 0.7f);  // a slot without height lands instead of dividing by zero
  PlaceF32(slot + 176, 2.0f);
  PlaceF32(slot + 20, 0.0f);
  Frame();
  EXPECT_EQ(F32(slot + 168), 0.7f);
}

TEST_F(FillTest, RequestsMeasureTheOutlineIntoTheirSlot) {
  PlaceF32(kParams, 0.75f);
  PlaceF32(kParams + 4, 3.0f);
  PlaceU8(kParams + 8, 2);
  GuestDouble frame(0x821FF008);
  Call(ctx, base(), sub_821FFC60, kOutline, kTransform, kColour, kParams);
  ASSERT_EQ(frame.count(), 1u);
  EXPECT_EQ(frame.calls()[0].u32(3), slot);
  EXPECT_EQ(F32(slot + 8), 10.0f);
  EXPECT_EQ(F32(slot + 12), 20.0f);
  EXPECT_EQ(F32(slot + 16), 40.0f);
  EXPECT_EQ(F32(slot + 20), 60.0f);
  EXPECT_EQ(F32(slot + 44), 1.0f);
  EXPECT_EQ(F32(slot + 164), 0.75f);
  EXPECT_EQ(F32(slot + 176), 3.0f);
  // One point: a rectangle of no size at the transformed point.
  PlaceU16(kOutline + 4, 1);
  const float move[6] = {2, 0, 0, 2, 5, 6};
  for (int i = 0; i < 6; ++i) PlaceF32(kTransform + 4 * i, move[i]);
  Call(ctx, base(), sub_821FFC60, kOutline, kTransform, kColour, kParams);
  EXPECT_EQ(F32(slot + 8), 105.0f);
  EXPECT_EQ(F32(slot + 12), 46.0f);
  EXPECT_EQ(F32(slot + 16), 0.0f);
  EXPECT_EQ(F32(slot + 20), 0.0f);
  // The default index 255 (-1) and 4 name no slot.
  for (uint8_t index : {uint8_t{255}, uint8_t{4}}) {
    PlaceU8(kParams + 8, index);
    Call(ctx, base(), sub_821FFC60, kOutline, kTransform, kColour, kParams);
  }
  EXPECT_EQ(frame.count(), 2u);
}

TEST_F(ContentRecordTest, StartUpInitialisesSlotsThenLabels) {
  PlaceU32(0x82879670, 0x82710000);
  PlaceBytes(0x8203423C, "f%d", 4);
  std::vector<std::string> names;
  GuestDouble find(0x820A58C8, [&](PPCContext& c, uint8_t* b) {
    names.emplace_back(reinterpret_cast<const char*>(rex::GuestToHost(b, c.r4.u32)));
    c.r3.u64 = 0x82720000 + names.size();
  });
  GuestDouble colours(0x8218D128);
  PlaceBytes(0x82037D48, "glow", 5);
  PlaceBytes(0x82037D34, "bar", 4);
  PlaceBytes(0x8202B838, "edge", 5);
  PlaceBytes(0x82037D2C, "base", 5);
  struct Case {
    uint32_t step, after;
    size_t slot_inits, label_inits;
  };
  const Case cases[] = {{1, 28, 4, 5}, {56, 28, 4, 5}, {4, 28, 0, 5}, {5, 5, 0, 0}, {0, 0, 0, 0}};
  const uint32_t record = 0x82A52CD4;
  for (const Case& c : cases) {
    names.clear();
    const size_t labels = colours.count();
    PlaceU32(record + 4, c.step);
    EXPECT_EQ(Call(ctx, base(), sub_821FFAD0, record).u32(), 1u);
    EXPECT_EQ(U32(record + 4), c.after);
    EXPECT_EQ(names.size(), c.slot_inits * 29) << c.step;
    EXPECT_EQ(colours.count() - labels, c.label_inits);
  }
  names.clear();
  Call(ctx, base(), sub_821FEE90, kSlots);
  EXPECT_EQ(names[0], "glow");
  EXPECT_EQ(names[3], "base");
  EXPECT_EQ(names[4], "f1");
  EXPECT_EQ(names[28], "f25");
  EXPECT_EQ(U32(kSlots + 148), 0x82720001u);
  EXPECT_EQ(U32(kSlots + 48 + 4 * 24), 0x82720000u + 29);
  EXPECT_EQ(U32(kSlots + 28), 7u);
  EXPECT_EQ(U32(kSlots + 24), ~7u);
  EXPECT_EQ(U8(kSlots + 188), 1);
}

class MarkerTest : public ContentRecordTest {
 protected:
  MarkerTest() {
    PlaceF32(0x8200F9A0, 10.0f);  // frames per unit of duration
    PlaceU8(0x82821794, 0);
    PlaceF32(0x820063D4, 0.5f);
    PlaceU8(0x82A5321F, 0);
    Call(ctx, base(), sub_821FF960, 0x82A52CD4u);
  }
  void Request(float duration, uint8_t show) {
    PlaceF32(kParams, duration);
    PlaceU8(kParams + 5, show);
    Call(ctx, base(), sub_821FFE30, kOutline, kTransform, kColour, kParams);
  }
  uint32_t State(uint32_t i) const { return U32(kMarkers + 64 * i + 60); }
  GuestDouble texture{0x8235AA30};
  GuestDouble strip{0x8235AF58};
  GuestDouble mode{0x82356420};
};

TEST_F(MarkerTest, MarkersOpenStayAndClose) {
  Request(0.4f, 1);  // four frames
  const uint32_t m = kMarkers;
  EXPECT_EQ(State(0), 1u);
  EXPECT_FLOAT_EQ(F32(m + 40), 10.0f);
  EXPECT_FLOAT_EQ(F32(m + 44), 15.0f);
  EXPECT_EQ(strip.count(), 3u);
  EXPECT_EQ(U32(m + 56), 1u);
  for (int i = 0; i < 4; ++i) Request(0.4f, 1);
  EXPECT_EQ(State(0), 2u);
  EXPECT_EQ(F32(m + 32), 40.0f);
  // The same corner with a larger box keeps the marker and its size follows the box.
  Box(10, 20, 90, 80);
  Request(0.4f, 1);
  EXPECT_EQ(State(1), 4u);
  EXPECT_EQ(F32(m + 32), 80.0f);
  Request(0.2f, 0);  // close over two frames
  EXPECT_EQ(State(0), 3u);
  EXPECT_EQ(U32(m + 52), 2u);
  const size_t drawn = strip.count();
  Request(0.2f, 0);  // the frame that frees it draws nothing
  EXPECT_EQ(State(0), 4u);
  Request(0.2f, 0);  // no marker, nothing shown
  EXPECT_EQ(State(0), 4u);
  EXPECT_EQ(strip.count(), drawn);
}

TEST_F(MarkerTest, CounterWrapsAndTheTableHoldsEight) {
  Request(0.0f, 1);  // a zero duration counts as one frame
  PlaceU32(kMarkers + 56, 819);
  Request(0.0f, 1);
  EXPECT_EQ(State(0), 2u);
  EXPECT_EQ(U32(kMarkers + 56), 0u);
  for (uint32_t i = 1; i < 9; ++i) {
    Box(100.0f * i, 0, 100.0f * i + 10, 10);
    Request(0.4f, 1);
  }
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NE(State(i), 4u);
  EXPECT_EQ(F32(kMarkers + 64 * 7 + 8), 700.0f);  // the ninth area found no free marker
}

class LabelTest : public ContentRecordTest {
 protected:
  LabelTest() {
    PlaceF32(0x82009594, 2.0f);
    PlaceF64(0x8200F9F8, 2.0);
    PlaceU32(0x825F7910, 11);
    for (int i = 0; i < 4; ++i) PlaceF32(0x825F6000 + 4 * i, 0.5f);
    Call(ctx, base(), sub_821FF960, 0x82A52CD4u);
    Text(u"Go");
    PlaceF32(kParams + 260, 1.0f);
    PlaceF32(kParams + 264, 0.5f);
    PlaceF32(kParams + 268, 0.0f);
    PlaceF32(kParams + 272, 3.0f);
    PlaceU8(kParams + 276, 1);
    PlaceU8(kParams + 284, 1);
  }
  void Text(std::u16string_view t) {
    for (size_t i = 0; i < t.size(); ++i) PlaceU16(kParams + 2 * i, t[i]);
    PlaceU16(kParams + 2 * t.size(), 0);
  }
  void Request() { Call(ctx, base(), sub_82200288, kOutline, kTransform, kColour, kParams); }
  uint32_t label = kLabels + 448;
  GuestDouble colours{0x8218D128};
  GuestDouble build{0x82194ED8,
                    [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r3.u32 + 60, 0x82400000); }};
  GuestDouble draw{0x82400000};
};

TEST_F(LabelTest, TheElementIsBuiltOnceAndThePhasesRun) {
  steps = {0.25f};
  Request();
  ASSERT_EQ(build.count(), 1u);
  EXPECT_EQ(build.calls()[0].u32(3), label + 288);
  EXPECT_EQ(build.calls()[0].u32(7), 11u);
  EXPECT_EQ(build.calls()[0].f[1], 60.0f);  // the box height
  EXPECT_EQ(F32(label + 8), 30.0f);         // 10 + 40 / 2
  EXPECT_EQ(F32(label + 12), 50.0f);
  EXPECT_EQ(U8(label + 436), 2);
  EXPECT_EQ(U32(label + 440), 1u);
  EXPECT_EQ(U8(label + 343), 2);
  EXPECT_FLOAT_EQ(F32(label + 336), 0.25f);
  EXPECT_EQ(F32(label + 368), 0.125f);  // colour times the multiplier
  ASSERT_EQ(draw.count(), 1u);
  EXPECT_EQ(draw.calls()[0].u32(3), label + 352);
  EXPECT_EQ(draw.calls()[0].u32(4), label + 320);
  std::vector<uint32_t> phases;
  for (int i = 0; i < 8; ++i) {
    Request();
    phases.push_back(U32(label + 440));
  }
  EXPECT_EQ(build.count(), 1u);
  EXPECT_EQ(phases, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 3, 3}));
  // A moved box rebuilds the element; the timing goes on.
  Box(11, 20, 51, 80);
  Request();
  EXPECT_EQ(build.count(), 2u);
  EXPECT_EQ(U32(label + 440), 3u);
}

TEST_F(LabelTest, HiddenEmptyAndOutOfRangeRequestsDoNotDraw) {
  PlaceU8(kParams + 284, 0);
  Request();
  EXPECT_EQ(draw.count(), 0u);
  PlaceU8(kParams + 284, 1);
  Text(u"");
  Request();
  EXPECT_EQ(draw.count(), 0u);
  Text(u"Go");
  PlaceU8(kParams + 276, 255);
  Request();
  PlaceU8(kParams + 276, 5);
  Request();
  EXPECT_EQ(draw.count(), 0u);
  // A zero step right after the reset draws nothing.
  PlaceU8(kParams + 276, 1);
  steps = {0.0f};
  Request();
  EXPECT_EQ(draw.count(), 0u);
}

TEST_F(ContentRecordTest, ResetRestoresTheListedFieldsOnly) {
  PlaceF32(kSlots + 8, 12.5f);
  PlaceU32(kSlots + 148, 0x82800000);
  PlaceU32(kMarkers + 60, 2);
  PlaceU32(kLabels + 440, 1);
  PlaceU32(0x82A52CD4 + 4, 28);
  for (int n = 0; n < 2; ++n) {
    Call(ctx, base(), sub_821FF960, 0x82A52CD4u);
    EXPECT_EQ(U32(0x82A52CD4 + 4), 1u);
    EXPECT_EQ(U32(kSlots + 148), 0u);
    EXPECT_EQ(F32(kSlots + 164), 0.5f);
    EXPECT_EQ(U8(kSlots + 188), 0);
    EXPECT_EQ(F32(kSlots + 8), 12.5f);
    EXPECT_EQ(U32(kMarkers + 64 * 7 + 60), 4u);
    EXPECT_EQ(F32(kMarkers + 24), 0.5f);
    EXPECT_EQ(U32(kLabels + 448 * 4 + 440), 3u);
    EXPECT_EQ(U8(kLabels + 436), 1);
  }
}

}  // namespace
