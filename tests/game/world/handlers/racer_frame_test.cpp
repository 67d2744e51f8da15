// A racer record's per-frame routines: the normal updates, the special mode's stuck countdown and
// put-back, the body block update, and the count of frames whose cursor does not fit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kXMethod = 0x824011C4;

class RacerFrameTest : public GuestTest {
 protected:
  RacerFrameTest() {
    r = Alloc(19200);
    body = Alloc(200);
    PlaceU32(r + 18240, body);
    PlaceU32(r + 19168, 1);
    PlaceU8(r + 19176, 1);
    PlaceU8(0x828BA56F, 0);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x8200F970, 0.5f);
    PlaceF32(0x820063D4, 1.0f);
    PlaceF32(0x8200D550, 2.0f);
    PlaceF32(0x8200F9B8, 1.0f);
    PlaceF32(r + 15244, 0.25f);
    PlaceF32(body + 188, 0.25f);
    PlaceF32(r + 19172, -1.0f);
    PlaceU8(0x82873940 + 11920 + 11914, 1);
    PlaceU32(0x82CC80C0, 2);
    PlaceU8(0x82CDFFE2, 6);
    const uint32_t mode = Alloc(16), x = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, mode);
    PlaceU32(mode + 4, x);
    PlaceU32(x, table);
    PlaceU32(table + 4 * 113, kXMethod);
  }
  void Update() { Call(ctx, base(), sub_820F7580, r); }
  uint32_t r = 0, body = 0;
  uint8_t stuck = 1, asked = 0;
  CallOrder order;
  GuestDouble query{kXMethod, [this](PPCContext& c, uint8_t*) { SetResult(c, stuck); }};
  GuestDouble step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
  GuestDouble cursor_step{0x820A8808, [this](PPCContext& c, uint8_t*) { SetResult(c, asked); }};
  GuestDouble frame_update{0x820EDEC8, order.Recorder("frame")};
  GuestDouble height{0x820F3920, order.Recorder("height")};
  GuestDouble graph{0x820A79C0, order.Recorder("graph")};
  GuestDouble cursor{0x820C4598, order.Recorder("cursor")};
  GuestDouble watch{0x820F6EA8, order.Recorder("watch")};
  GuestDouble release{0x82235458, order.Recorder("release")};
  GuestDouble setup{0x820F2A90, order.Recorder("setup")};
  GuestDouble restart{0x82296958, order.Recorder("restart")};
  GuestDouble body_answer{
      0x82239C08, order.Recorder("body", [](PPCContext& c, uint8_t*) { SetResult(c, 0xB0); })};
  GuestDouble body_block{0x82143480, order.Recorder("block")};
};

TEST_F(RacerFrameTest, NormalCaseAndBodyUpdate) {
  PlaceU8(0x828BA56F, 1);  // the mode byte overrides the special mode
  PlaceU8(r + 18586, 1);
  PlaceU32(r + 19136, 9);
  GuestDouble tail{0x820C7708};
  Update();
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"frame", "height", "graph", "cursor", "body", "block"}));
  EXPECT_EQ(tail.calls()[0].u32(3), r + 18304);
  EXPECT_EQ(U32(r + 19136), 0u);
  EXPECT_EQ(cursor.calls()[0].u32(3), r + 15124);
  EXPECT_EQ(body_answer.calls()[0].u32(3), body);
  EXPECT_EQ(body_block.calls()[0].u32(3), r + 19180);
  EXPECT_EQ(body_block.calls()[0].u32(4), 0xB0u);
}

TEST_F(RacerFrameTest, StuckCountdownAndPutBack) {
  struct Frame {
    const char* what;
    uint8_t stuck, asked;
    float countdown;
    bool put_back;
  } frames[] = {
      {"starts", 1, 0, 0.5f, false},
      {"runs", 1, 0, 0.25f, false},
      {"fails: idle", 0, 0, -1.0f, false},
      {"starts again", 1, 0, 0.5f, false},
      {"runs", 1, 0, 0.25f, false},
      {"expires", 1, 0, -1.0f, true},
      {"asked while not stuck", 0, 1, -1.0f, true},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    order.names.clear();
    stuck = f.stuck;
    asked = f.asked;
    Update();
    EXPECT_EQ(F32(r + 19172), f.countdown);
    std::vector<std::string> expected;
    if (f.put_back) expected = {"release", "setup", "restart"};
    expected.push_back("body");
    expected.push_back("block");
    EXPECT_EQ(order.names, expected);
  }
  EXPECT_EQ(release.calls()[0].u32(3), 0x82B552D0u + 37344);
  EXPECT_EQ(setup.calls()[0].u32(4), 6u);
  EXPECT_EQ(restart.calls()[0].u32(4), 1u);
  EXPECT_EQ(query.calls()[0].u32(4), 1u) << "the viewport";
  EXPECT_EQ(watch.count(), 0u);
}

TEST_F(RacerFrameTest, StuckTestConditions) {
  struct Case {
    const char* what;
    uint32_t at;
    float value;
  } cases[] = {{"out of play", 0, 0},
               {"far along", 15244, 1.0f},
               {"fast", 188, 0.5f},
               {"NaN", 15244, std::numeric_limits<float>::quiet_NaN()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceF32(r + 15244, 0.25f);
    PlaceF32(body + 188, 0.25f);
    PlaceU8(r + 15219, 0);
    if (c.at == 0) {
      PlaceU8(r + 15219, 1);
    } else {
      PlaceF32((c.at == 188 ? body : r) + c.at, c.value);
    }
    PlaceF32(r + 19172, 0.4f);
    Update();
    EXPECT_EQ(F32(r + 19172), -1.0f);
  }
  // No game mode object: not stuck; a watch for a viewport not held.
  PlaceU32(0x828BA538, 0);
  PlaceU8(0x82873940 + 11920 + 11914, 0);
  PlaceF32(r + 19172, 0.4f);
  Update();
  EXPECT_EQ(F32(r + 19172), -1.0f);
  EXPECT_EQ(watch.count(), 1u);
}

TEST_F(RacerFrameTest, PutBackWithoutASimulationObject) {
  PlaceU32(0x82CC80C0, 1);
  asked = 1;
  Update();
  EXPECT_EQ(release.count() + restart.count(), 0u);
  EXPECT_EQ(setup.count(), 1u);
}

TEST_F(RacerFrameTest, CursorFitCount) {
  GuestDouble fits{0x820F3AE8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x100); }};
  PlaceU8(r + 15480, 0xFF);
  PlaceU32(r + 15328, 2);
  PlaceU32(r + 15236, 4);
  for (int32_t gate : {0, -1}) {
    PlaceU32(0x82CDFF78, uint32_t(gate));
    Call(ctx, base(), sub_820F5388, r);
  }
  EXPECT_EQ(fits.count(), 0u);
  PlaceU32(0x82CDFF78, 1);
  Call(ctx, base(), sub_820F5388, r);
  EXPECT_EQ(U32(r + 15236), 5u) << "a low byte of 0 does not fit";
  const auto& call = fits.calls()[0];
  EXPECT_EQ(call.u32(3), r + 15124);
  EXPECT_EQ(call.u32(4), r + 15168);
  EXPECT_EQ(call.u32(5), r + 64);
  EXPECT_EQ(call.u32(6), 1u);
  EXPECT_EQ(int32_t(call.u32(7)), -1);
}

}  // namespace
