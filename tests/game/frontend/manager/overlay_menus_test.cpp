// Game-drawn overlay menus: input handlers over the pressed buttons, the finish that reports to
// the online flow, the event choice's flags, the custom game's accept, the openers and the list
// drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kHost = 0x82A532B0;
constexpr uint32_t kObj = 0x82700000, kObjClass = 0x82700100;
constexpr uint32_t kLeft = 0, kRight = 1, kUp = 2, kDown = 3, kAccept = 6, kBack = 8;

class OverlayMenuTest : public GuestTest {
 protected:
  OverlayMenuTest() {
    PlaceU32(kObj, kObjClass);
    PlaceU32(kObjClass + 4, 0x82400000);
    PlaceU32(kHost + 8, kObj);
    PlaceU32(kHost + 12, 0x825F7A40);
    PlaceU32(0x825F7A40 + 4, 0x825F7A60);
    PlaceU32(0x825F7A60 + 4, 0);
    PlaceU8(0x825F7A40 + 8, 1);
    PlaceU8(0x825F7A60 + 8, 1);
  }
  std::set<uint32_t> pressed;
  std::vector<uint32_t> asked;
  GuestDouble buttons{0x821154B0, [this](PPCContext& c, uint8_t*) {
                        EXPECT_EQ(c.r3.u32, 0x82846670u);
                        EXPECT_EQ(c.r5.s32, -1);
                        asked.push_back(c.r4.u32);
                        c.r3.u64 = pressed.count(c.r4.u32) ? 1 : 0;
                      }};
  GuestDouble told{0x82400000};
  GuestDouble post{0x82203858};
  uint32_t Answer() const { return post.calls().back().u32(4); }
};

TEST_F(OverlayMenuTest, FinishTellsTheOverlayClearsTheEntriesAndPostsTheAnswer) {
  Call(ctx, base(), sub_821FEC30, kHost, 2u);
  ASSERT_EQ(told.count(), 1u);
  EXPECT_EQ(told.calls()[0].u32(3), kObj);
  EXPECT_EQ(told.calls()[0].u32(4), 2u);
  EXPECT_EQ(U32(kHost + 8), 0u);
  EXPECT_EQ(U8(0x825F7A40 + 8), 0);
  EXPECT_EQ(U8(0x825F7A60 + 8), 0);
  EXPECT_EQ(post.calls()[0].u32(3), 0x82A59E98u);
  EXPECT_EQ(Answer(), 2u);
  EXPECT_EQ(post.calls()[0].u32(5), 0u);
  // With no overlay shown any more only the answer is posted.
  Call(ctx, base(), sub_821FEC30, kHost, 1u);
  EXPECT_EQ(told.count(), 1u);
  EXPECT_EQ(Answer(), 1u);
}

TEST_F(OverlayMenuTest, ListAndRowsMoveByButtons) {
  struct Case {
    std::set<uint32_t> buttons;
    uint16_t selected, count;
    uint16_t after;
  };
  const Case lists[] = {{{kUp}, 0, 1, 0},        {{kDown}, 0, 1, 0}, {{kUp, kDown}, 1, 3, 0},
                        {{kUp, kDown}, 0, 3, 1}, {{kDown}, 2, 3, 2}, {{}, 1, 3, 1}};
  for (const Case& c : lists) {
    pressed = c.buttons;
    PlaceU16(kObj + 12, c.selected);
    PlaceU16(kObj + 14, c.count);
    Call(ctx, base(), sub_821F9A70, kObj);
    EXPECT_EQ(U16(kObj + 12), c.after);
  }
  // Option rows: a vertical move wins over left and right.
  const uint32_t rows = 0x82710000;
  PlaceU32(kObj + 12, rows);
  PlaceU16(kObj + 18, 3);
  struct RowCase {
    std::set<uint32_t> buttons;
    uint16_t row, option;
    uint16_t row_after, option_after;
  };
  const RowCase cases[] = {{{kUp, kDown, kLeft}, 1, 1, 0, 1},
                           {{kDown, kRight}, 1, 1, 2, 1},
                           {{kUp, kLeft}, 0, 1, 0, 0},
                           {{kRight}, 0, 1, 0, 2},
                           {{kRight}, 0, 3, 0, 3},
                           {{kLeft, kRight}, 0, 0, 0, 1}};
  for (const RowCase& c : cases) {
    pressed = c.buttons;
    PlaceU16(kObj + 16, c.row);
    for (uint32_t r = 0; r < 3; ++r) {
      PlaceU16(rows + 12 * r + 8, c.option);
      PlaceU16(rows + 12 * r + 10, 4);
    }
    Call(ctx, base(), sub_821F9CA8, kObj);
    EXPECT_EQ(U16(kObj + 16), c.row_after);
    EXPECT_EQ(U16(rows + 12 * c.row_after + 8), c.option_after);
  }
}

TEST_F(OverlayMenuTest, QuestionAndNoticeAnswers) {
  struct Case {
    PPCFunc* handler;
    std::set<uint32_t> buttons;
    int answer;  // -1 = none
  };
  const Case cases[] = {{sub_82202998, {kAccept}, 0},        {sub_82202998, {kBack}, 1},
                        {sub_82202998, {kAccept, kBack}, 0}, {sub_82202998, {}, -1},
                        {sub_82202A18, {kAccept}, 1},        {sub_82202A18, {kBack}, 1}};
  for (const Case& c : cases) {
    pressed = c.buttons;
    PlaceU32(kHost + 8, kObj);
    PlaceU8(kObj + 4, 7);
    const size_t posts = post.count();
    Call(ctx, base(), c.handler, kObj);
    if (c.answer < 0) {
      EXPECT_EQ(post.count(), posts);
    } else {
      ASSERT_EQ(post.count(), posts + 1);
      EXPECT_EQ(Answer(), static_cast<uint32_t>(c.answer));
    }
  }
  EXPECT_EQ(U8(kObj + 4), 7);  // the back button leaves the notice's byte
  pressed = {kAccept};
  Call(ctx, base(), sub_82202A18, kObj);
  EXPECT_EQ(U8(kObj + 4), 0);
}

class EventChoiceTest : public OverlayMenuTest {
 protected:
  EventChoiceTest() {
    for (uint32_t r = 0; r < 5; ++r) PlaceU16(0x82A52CE0 + 12 * r + 8, static_cast<uint16_t>(r));
    rex::StoreU64(base(), 0x82036DB0 + 8, 0x100);
    rex::StoreU64(base(), 0x82036DC8 + 16, 0x20);
    rex::StoreU64(base(), 0x82036DE0 + 24, 0x3);
    PlaceU8(kObj + 22, 0);
    PlaceU32(0x82A52F78, 0);
    for (uint32_t n : {0x82037C38u, 0x82037C28u, 0x82037C18u}) PlaceBytes(n, "FIXED", 6);
    PlaceU32(0x82037098, 0x82720000);
    PlaceU32(0x8203709C, 0x82720010);
    PlaceBytes(0x82720000, "locked", 7);
    PlaceBytes(0x82720010, "", 1);
  }
  bool offered = true, owned = true;
  GuestDouble member{0x822D2568, [this](PPCContext& c, uint8_t*) { c.r3.u64 = offered; }};
  GuestDouble allowed{0x822D2710, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; }};
  GuestDouble decode{0x82347540, [](PPCContext& c, uint8_t* b) {
                       std::memcpy(rex::GuestToHost(b, c.r4.u32), "EVENT", 6);
                     }};
  GuestDouble ownership{0x820FCA90, [this](PPCContext& c, uint8_t*) { c.r3.u64 = owned; }};
};

TEST_F(EventChoiceTest, AcceptTakesTheComposedIdOnlyWithoutFlags) {
  pressed = {kAccept, kBack};
  Call(ctx, base(), sub_82202220, kObj);
  EXPECT_EQ(rex::LoadU64(base(), kObj + 24), 0x123u);
  EXPECT_EQ(U32(0x82A53238), 0u);
  EXPECT_EQ(U32(0x82A53248), 4u);
  EXPECT_EQ(rex::LoadU64(base(), kObj + 8), 0x123u);
  EXPECT_EQ(U32(kObj + 16), 4u);
  EXPECT_EQ(Answer(), 0u);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), kBack), 0);

  // A locked event: accept is ignored and back is not read in that frame.
  owned = false;
  asked.clear();
  const size_t posts = post.count();
  Call(ctx, base(), sub_82202220, kObj);
  EXPECT_EQ(U8(kObj + 20), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), 0x82A53080))),
            "locked");
  EXPECT_EQ(post.count(), posts);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), kBack), 0);
  pressed = {kBack};
  Call(ctx, base(), sub_82202220, kObj);
  EXPECT_EQ(Answer(), 1u);

  // The session's event differs from the cursor's.
  owned = true;
  PlaceU32(0x82A52F78, 0x82730000);
  rex::StoreU64(base(), 0x82730000, 0x999);
  Call(ctx, base(), sub_821F94E8, kObj);
  EXPECT_EQ(U8(kObj + 21), 1);
  rex::StoreU64(base(), 0x82730000, 0x123);
  Call(ctx, base(), sub_821F94E8, kObj);
  EXPECT_EQ(U8(kObj + 21), 0);
}

TEST_F(EventChoiceTest, RestrictedModeFollowsTheSessionWithoutButtons) {
  PlaceU8(kObj + 22, 1);
  PlaceU32(0x82A53238, 77);
  Call(ctx, base(), sub_82202220, kObj);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(U32(0x82A53238), 77u);  // row 0 is not mirrored in restricted mode
  EXPECT_EQ(rex::LoadU64(base(), kObj + 8), 0x123u);
  EXPECT_EQ(U32(kObj + 16), 1u);
  offered = false;
  EXPECT_EQ(Call(ctx, base(), sub_821F93A8, kObj).u32(), 0u);
  EXPECT_EQ(U32(0x82A53244), 2u);  // row 3 stepped back
}

TEST_F(OverlayMenuTest, OpeningTheEventChoiceRestoresSelections) {
  for (uint32_t r = 0; r < 7; ++r) PlaceU32(0x82A53238 + 4 * r, 0x10000 + r);
  PlaceU8(0x82A5903D, 1);
  PlaceBytes(0x820119A4, "-", 2);
  for (uint8_t restricted : {uint8_t{0}, uint8_t{1}}) {
    PlaceU32(0x82A52D50 + 316, 0);
    Call(ctx, base(), sub_82201F70, kObj, 2u, restricted);
    EXPECT_EQ(U32(kHost + 8), kObj);
    EXPECT_EQ(U8(0x82A5903D), 0);
    for (uint32_t r = 0; r < 7; ++r) EXPECT_EQ(U16(0x82A52CE0 + 12 * r + 8), r);
    EXPECT_EQ(U16(0x82A52CE0 + 24 + 10), restricted ? 2 : 3);
    EXPECT_EQ(U32(0x82A52CE0 + 4), 0x82036F4Cu + 8);
    EXPECT_EQ(U32(0x825F7A60 + 12), 0x82A52CE0u);
    EXPECT_EQ(U16(0x825F7A60 + 18), 7);
    EXPECT_EQ(U8(0x825F7A40 + 8), 1);
  }
  EXPECT_EQ(U32(0x82A52CE0 + 24 + 4), 0x82036F7Cu);  // online mode 0
}

TEST_F(OverlayMenuTest, CustomGameQuitsInModeElevenAndFollowsRowThree) {
  const uint32_t result = 0x82740000;
  PlaceU16(0x82A53168 + 36 + 8, 2);
  PlaceU16(0x825F7A70, 11);
  PlaceU8(result + 35, 0);
  pressed = {};
  Call(ctx, base(), sub_822026E8, result);
  EXPECT_EQ(U32(0x82A53168 + 48 + 4), 0x82037340u + 288);
  EXPECT_EQ(U16(0x82A53168 + 48 + 10), 36);
  EXPECT_EQ(U32(0x825F78D4 + 12), 2u);
  EXPECT_EQ(post.count(), 0u);
  pressed = {kAccept};
  Call(ctx, base(), sub_822026E8, result);
  EXPECT_EQ(U8(result + 35), 1);
  EXPECT_EQ(Answer(), 2u);
  EXPECT_EQ(U8(0x828465E0 + 474621), 1);
}

TEST_F(OverlayMenuTest, ListDrawingSkipsEmptyItemsButCentresOnAllOfThem) {
  PlaceF32(kHost, 1280.0f);
  PlaceF32(kHost + 4, 720.0f);
  PlaceF32(0x82037AB8, 0.1f);
  PlaceF32(0x82037ABC, 0.05f);
  PlaceF32(0x820063D4, 0.5f);
  for (uint32_t i = 0; i < 4; ++i) PlaceF32(0x825F7AF0 + 4 * i, 1.0f);
  const uint32_t items = 0x82750000;
  PlaceU32(kObj + 16, items);
  PlaceU16(kObj + 14, 3);
  PlaceU16(kObj + 12, 2);
  PlaceBytes(0x82750100, "one", 4);
  PlaceBytes(0x82750110, "", 1);
  PlaceBytes(0x82750120, "three", 6);
  PlaceU32(items, 0x82750100);
  PlaceU32(items + 4, 0x82750110);
  PlaceU32(items + 8, 0x82750120);
  GuestDouble widen(0x82361D08);
  GuestDouble text(0x8235D7A8);
  Call(ctx, base(), sub_821F9B28, kObj);
  ASSERT_EQ(text.count(), 2u);
  const float h = 720.0f * 0.05f;
  const float y0 = -(3 * h - 720.0f) * 0.5f;
  EXPECT_FLOAT_EQ(text.calls()[0].f[1], 128.0f);
  EXPECT_FLOAT_EQ(text.calls()[0].f[2], y0);
  EXPECT_FLOAT_EQ(text.calls()[1].f[2], y0 + h);
  EXPECT_EQ(widen.calls()[1].u32(3), 0x82750120u);
  PlaceU16(kObj + 14, 0);
  Call(ctx, base(), sub_821F9B28, kObj);
  EXPECT_EQ(text.count(), 2u);
}

}  // namespace
