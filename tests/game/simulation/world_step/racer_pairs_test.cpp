// A racer meeting a placement, contact shares with the incident choice, and the racer frame step.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;

class RacerPairTest : public GuestTest {
 protected:
  RacerPairTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x8203BE20, 1.0f);
    PlaceF32(0x8203BE2C, 1.0f);
    PlaceF32(0x8203BE64, 0.01f);
    PlaceF32(0x820117A4, 1.0f);  // facing limit (radians)
    PlaceF32(0x8203F22C, 1.0f);  // side limit
    PlaceF32(0x825F8D54, 2.0f);
    PlaceU8(0x828BA56F, 0);
    PlaceU32(kWorld + 1874416, 1);
    racer = Alloc(20480);
    const uint32_t transform = Alloc(64);
    PlaceU32(racer + 516, transform);
    PlaceVec3(transform + 32, 0, 0, 1);  // facing +z
    record = Alloc(19200);
    PlaceU32(racer + 6912, record);
    PlaceU8(racer + 624, 1);
    PlaceF32(racer + 188, 5.0f);
    placement = Alloc(512);
    PlaceVec3(placement + 144, 0, 0, 1);
    pair = Alloc(48);
    const uint32_t b = Alloc(16), s = Alloc(64);
    PlaceU32(pair + 40, b);
    PlaceU32(b, s);
    const float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) PlaceF32(s + 4 * k, t[k]);
    PlaceVec3(pair, 0.2f, 0, 5);  // ahead, slightly to +x
  }
  uint32_t Accept() {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    ctx.r5.u64 = racer;
    ctx.r6.u64 = placement;
    sub_822926D8(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t racer, record, placement, pair;
  GuestDouble timing_{0x820BA8F8, [this](PPCContext& c, uint8_t*) { SetResult(c, timing_answer); }};
  GuestDouble excluded_{0x82120AC0, [this](PPCContext& c, uint8_t*) { SetResult(c, excluded); }};
  GuestDouble far_{0x822924A8, [this](PPCContext& c, uint8_t*) { SetResult(c, far_answer); }};
  uint8_t timing_answer = 0, excluded = 0, far_answer = 1;
};

TEST_F(RacerPairTest, AcceptanceRejectsAndAcceptsMeetings) {
  struct Case {
    const char* what;
    uint8_t kind = 1, held = 0, timing = 0, excluded_answer = 0, flags492 = 0, mode = 0;
    float speed = 5.0f, facing = 1.0f;
    uint32_t bodies = 1;
    uint8_t far_choice = 1;
    uint32_t accepted = 1;
  };
  const Case cases[] = {
      {.what = "accepted"},
      {.what = "class 3", .kind = 3, .accepted = 0},
      {.what = "far choice refuses with two bodies", .bodies = 2, .far_choice = 0, .accepted = 0},
      {.what = "far choice passes with two bodies", .bodies = 2},
      {.what = "held", .held = 1, .accepted = 0},
      {.what = "class 2 on time", .kind = 2, .timing = 1, .accepted = 0},
      {.what = "class 1 on time", .timing = 1},
      {.what = "excluded placement", .excluded_answer = 1, .accepted = 0},
      {.what = "placement flag", .flags492 = 4, .accepted = 0},
      {.what = "too slow", .speed = 1.0f, .accepted = 0},
      {.what = "too slow but in the mode", .mode = 1, .speed = 1.0f},
      {.what = "facing away", .facing = -1.0f, .accepted = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(racer + 624, c.kind);
    PlaceU8(racer + 599, c.held);
    PlaceF32(racer + 188, c.speed);
    PlaceU8(placement + 492, c.flags492);
    PlaceVec3(placement + 144, 0, 0, c.facing);
    PlaceU32(kWorld + 1874416, c.bodies);
    PlaceU8(0x828BA56F, c.mode);
    timing_answer = c.timing;
    excluded = c.excluded_answer;
    far_answer = c.far_choice;
    PlaceU8(pair + 45, 0);
    EXPECT_EQ(Accept(), c.accepted);
    EXPECT_EQ(U8(pair + 45), c.accepted ? 1 : 0);
  }
}

TEST_F(RacerPairTest, TheSideAndTheSecondAngleOfAnAcceptedMeeting) {
  struct Case {
    float x, z;
    uint8_t side, code;
  } cases[] = {{0.2f, 5, 0, 1}, {-0.2f, 5, 1, 1}, {5, 0.5f, 0, 2}};
  for (const Case& c : cases) {
    PlaceVec3(pair, c.x, 0, c.z);
    EXPECT_EQ(Accept(), 1u);
    EXPECT_EQ(U8(racer + 6900), c.side);
    EXPECT_EQ(U8(pair + 45), c.code);
  }
}

TEST_F(RacerPairTest, OwnedBodyMeetingAPlacementAndTheBodyCountCheck) {
  PlaceF32(0x8200F9B0, 5.0f);
  struct Case {
    bool x, y, spawned;
    uint8_t group_flag;
    std::vector<std::string> order;
  } cases[] = {
      {false, false, false, 0, {}},
      {true, false, false, 1, {"open", "hand over"}},
      {false, true, true, 0, {"open", "spawn", "shared", "release"}},
  };
  for (const Case& c : cases) {
    CallOrder order;
    const uint32_t a = Alloc(16), owned = Alloc(20480);
    PlaceU32(a + 8, owned);
    PlaceU32(pair + 36, a);
    PlaceU8(pair + 44, 1);
    PlaceU8(owned + 20362, 2);
    PlaceU8(0x82AFE018 + 220 + 6, c.group_flag);
    GuestDouble may(0x82231AE0,
                    [&](PPCContext& x, uint8_t*) { SetResult(x, x.r3.u32 == a ? c.x : c.y); });
    GuestDouble open(0x82237D60,
                     order.Recorder("open", [](PPCContext& x, uint8_t*) { SetResult(x, 6); }));
    GuestDouble hand(0x822920D0, order.Recorder("hand over"));
    GuestDouble spawn(0x8228FE98, order.Recorder("spawn", [&](PPCContext& x, uint8_t*) {
      SetResult(x, c.spawned);
    }));
    GuestDouble shared(0x8229C3D8, order.Recorder("shared"));
    GuestDouble release(0x82237F68, order.Recorder("release"));
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    sub_8229DEB0(ctx, base());
    EXPECT_EQ(order.names, c.order);
  }
  for (int32_t count : {1, 2}) {
    PlaceU32(kWorld + 1874416, static_cast<uint32_t>(count));
    far_answer = 0;
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = 0x82450000;
    ctx.r5.u64 = 3;
    sub_82292690(ctx, base());
    EXPECT_EQ(ctx.r3.u32, count < 2 ? 1u : 0u);
  }
}

// The incident choice of two bodies in contact.
TEST_F(GuestTest, IncidentChoiceFollowsMarksFlagsAndRatio) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF32(0x820063D4, 0.5f);
  PlaceF32(0x8200F9A4, 1.0f);  // T1
  PlaceF32(0x8203C41C, 3.0f);  // T2
  PlaceF32(0x82018440, 2.0f);  // T3
  PlaceF32(0x820117C0, 4.0f);
  PlaceF32(0x8203CF54, 0.1f);
  PlaceF32(0x825F9160, 1.0f);
  struct Case {
    const char* what;
    int8_t ka, kb;
    bool ma, mb, fa, fb;
    uint8_t mode;
    float v;  // masses 1 + 1: ratio v / 2
    std::vector<std::string> order;
  } cases[] = {
      {"two racers", 1, 1, false, false, false, false, 1, 8, {}},
      {"both marked, slow", 4, 4, true, true, false, false, 1, 2, {}},
      {"both marked, A responded", 4, 4, true, true, true, true, 1, 4, {"impulse A", "incident B"}},
      {"both marked, fresh", 4, 4, true, true, false, false, 1, 4, {"response A", "response B"}},
      {"A marked", 4, 5, true, false, false, false, 0, 0, {"collision A"}},
      {"B marked", 5, 4, false, true, false, false, 0, 0, {"collision B"}},
      {"mode clear", 4, 5, false, false, true, true, 0, 8, {}},
      {"both responded", 4, 5, false, false, true, true, 1, 4, {"two body"}},
      {"A responded", 4, 5, false, false, true, false, 1, 4, {"response B", "incident A"}},
      {"hard", 4, 5, false, false, false, false, 1, 8, {"two body"}},
      {"medium", 4, 5, false, false, false, false, 1, 5, {"response A", "response B"}},
      {"soft", 4, 5, false, false, false, false, 1, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallOrder order;
    const uint32_t pair = Alloc(48), a = Alloc(16), b = Alloc(16);
    const uint32_t body_a = Alloc(20480), body_b = Alloc(20480);
    PlaceU32(pair + 36, a);
    PlaceU32(pair + 40, b);
    PlaceF32(pair + 32, c.v);
    for (auto [entry, body, kind, marked, flag, index] :
         {std::tuple{a, body_a, c.ka, c.ma, c.fa, 1}, std::tuple{b, body_b, c.kb, c.mb, c.fb, 2}}) {
      PlaceU32(entry + 8, body);
      PlaceU8(entry + 12, static_cast<uint8_t>(kind));
      const uint32_t state = Alloc(13000);
      PlaceU32(body + 2664, state);
      PlaceU8(state + 12893, 0);
      PlaceU8(state + 12894, flag ? 0x10 : 0);
      PlaceF32(body + 496, 1.0f);
      PlaceU8(body + 19642, static_cast<uint8_t>(index));
      rex::StoreU64(base(), 0x82AF8C00 + 8 * index, marked ? 0x4D41524B45440001ull : 7);
    }
    PlaceU8(0x828BA56F, c.mode);
    auto who = [&](uint32_t body) { return std::string(body == body_a ? "A" : "B"); };
    GuestDouble response(0x822461B8, [&](PPCContext& x, uint8_t*) {
      order.names.push_back("response " + who(x.r3.u32));
    });
    GuestDouble impulse(0x82295C50, [&](PPCContext& x, uint8_t*) {
      order.names.push_back("impulse " + who(x.r4.u32));
    });
    GuestDouble incident(0x8228EC50, [&](PPCContext& x, uint8_t*) {
      order.names.push_back("incident " + who(x.r3.u32));
    });
    GuestDouble collision(0x82299818, [&](PPCContext& x, uint8_t*) {
      order.names.push_back("collision " + who(x.r4.u32));
    });
    GuestDouble two_body(0x8228F5E0, order.Recorder("two body"));
    ctx.r3.u64 = 0x82AFE018;
    ctx.r4.u64 = pair;
    sub_8229B3B8(ctx, base());
    EXPECT_EQ(order.names, c.order);
  }
}

TEST_F(GuestTest, RacerFrameStepRunsItsOrderAndNotices) {
  PlaceF32(0x820117C0, 1.0f);
  PlaceF32(0x8203F364, 0.0f);
  PlaceF32(0x820063D4, 0.5f);
  PlaceF32(0x82AB6FA4, 10.0f);
  PlaceU8(0x82AA3381, 0);
  const uint32_t body = Alloc(20480), record = Alloc(19200), table = Alloc(128),
                 transform = Alloc(64), state = Alloc(4096), control = Alloc(256),
                 counts = Alloc(16);
  PlaceU32(body, table);
  PlaceU32(table + 72, 0x82400D00);
  PlaceU32(body + 6912, record);
  PlaceU32(body + 516, transform);
  PlaceU32(body + 2664, state);
  PlaceU32(body + 2660, control);
  PlaceU32(control + 128, counts);
  PlaceU8(counts + 8, 1);
  PlaceU8(state + 2690, 2);
  PlaceU8(record + 15456, 1);
  struct Case {
    const char* what;
    uint8_t held;
    int32_t kind;
    float up_y;
    uint8_t position_flag;
    std::vector<std::string> order;
  } cases[] = {
      {"held", 1, 0, 1, 0, {"emitter", "control"}},
      {"upright",
       0,
       0,
       1,
       0,
       {"leaf", "closing", "slot 18", "pre", "step", "part", "part step", "record", "leaf 2", "end",
        "after"}},
      {"upside down with the position notice",
       0,
       1,
       0,
       1,
       {"leaf", "closing", "slot 18", "pre", "step", "part", "part step", "record", "leaf 2", "end",
        "notice 0", "after", "notice 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallOrder order;
    std::vector<std::unique_ptr<GuestDouble>> doubles;
    const std::pair<uint32_t, const char*> list[] = {
        {0x82287CE8, "emitter"}, {0x82299FE8, "control"}, {0x822462C0, "leaf"},
        {0x82239860, "closing"}, {0x82400D00, "slot 18"}, {0x82239720, "pre"},
        {0x8229A0F8, "step"},    {0x82286868, "part"},    {0x82285020, "part step"},
        {0x820BCF10, "record"},  {0x82258868, "leaf 2"},  {0x822393E8, "end"},
        {0x82278510, "after"}};
    for (const auto& [address, name] : list) {
      doubles.push_back(std::make_unique<GuestDouble>(address, order.Recorder(name)));
    }
    GuestDouble notice(0x8227FB28, [&](PPCContext& x, uint8_t*) {
      order.names.push_back("notice " + std::to_string(x.r10.u32));
    });
    PlaceU8(body + 599, c.held);
    PlaceU32(record + 15328, static_cast<uint32_t>(c.kind));
    PlaceF32(transform + 20, c.up_y);
    PlaceU8(body + 604, c.position_flag);
    PlaceU8(body + 624, 1);
    PlaceU8(body + 6336, 0);
    PlaceF32(body + 6880, 2.0f);
    ctx.r3.u64 = body;
    ctx.f1.f64 = 0.25;
    sub_8229C730(ctx, base());
    EXPECT_EQ(order.names, c.order);
    if (!c.held) {
      EXPECT_EQ(F32(body + 6880), 1.75f);
    }
  }
}

}  // namespace
