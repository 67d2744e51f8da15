// Player vehicles: state-5 entry, binding, motion reset, control update, box impacts, and the
// coupling step of chained bodies.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class VehicleTest : public GuestTest {
 protected:
  VehicleTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x8200D098, -1.0f);
    PlaceU8(0x828BA56F, 0);
    vehicle = Alloc(37344);
    body = Alloc(64);
    PlaceU32(vehicle + 516, body);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    for (int k = 0; k < 16; ++k) PlaceF32(body + 4 * k, identity[k]);
    state = Alloc(13056);
    PlaceU32(vehicle + 2664, state);
  }
  uint32_t vehicle, body, state;
};

TEST_F(VehicleTest, StateFiveThrowsTheVehicleAndTellsEveryone) {
  PlaceF32(0x8203BEE4, 2.0f);
  PlaceF32(0x8200ED80, 0.5f);
  PlaceF32(0x8203C3F8, 0.25f);
  PlaceF64(0x8203F358, 0.125);
  PlaceF32(0x8200F9B0, 3.0f);
  PlaceF32(0x8200F988, 1.0f);
  PlaceF32(0x82AB6FA4, 0.0f);
  const uint32_t player = Alloc(19200), bound = Alloc(19200);
  PlaceU32(vehicle + 14720, player);
  PlaceU32(vehicle + 6912, bound);
  PlaceU32(player + 19168, 1);
  PlaceF32(bound + 13376, 6.5f);
  const uint32_t vsm = 0x82873940 + 11920, table = Alloc(64);
  PlaceU32(vsm, table);
  PlaceU32(table + 12, 0x82400500);
  struct Case {
    uint8_t mode;
    float damage;  // +2668 of the damage state: h = 1 - 0.5 * damage
    double lift;   // the upward impulse
    std::vector<std::string> order;
  } cases[] = {
      {0,
       1.0f,
       0.5 * 1 * 3,  // h * (2 * 0.5) * 3
       {"lift", "corner", "camera", "net", "follow", "message", "count", "sound", "queue"}},
      {1,
       1.6f,
       0.125 * 1 * 3,  // h at the floor
       {"lift", "corner", "camera", "net", "follow", "start", "meter", "count", "sound", "queue"}},
  };
  for (const Case& c : cases) {
    CallOrder order;
    GuestDouble game_state(0x821041A8, [](PPCContext& x, uint8_t*) { SetResult(x, 0); });
    GuestDouble lift(0x82261D70, order.Recorder("lift"));
    GuestDouble corner(0x82262128, order.Recorder("corner"));
    GuestDouble camera(0x82400500, order.Recorder("camera"));
    GuestDouble net(0x820A5F88, order.Recorder("net"));
    GuestDouble follow(0x82297C88, order.Recorder("follow"));
    GuestDouble start(0x822C9A28, order.Recorder("start"));
    GuestDouble meter(0x820C5900, order.Recorder("meter"));
    GuestDouble message(0x8219C750, order.Recorder("message"));
    GuestDouble count(0x820C85E0, order.Recorder("count"));
    std::vector<uint32_t> request;
    GuestDouble sound(0x822BC1D0, order.Recorder("sound", [&](PPCContext& x, uint8_t* m) {
      for (uint32_t k = 0; k < 64; k += 4) {
        request.push_back(rex::LoadU32(m, x.r3.u32 + k));
      }
      EXPECT_EQ(rex::LoadU32(m, x.r4.u32), 31u);
    }));
    GuestDouble queue(0x822C8720, order.Recorder("queue"));
    PlaceU8(0x828BA56F, c.mode);
    PlaceF32(state + 2668, c.damage);
    PlaceU32(vehicle + 37292, 2);
    ctx.r3.u64 = vehicle;
    ctx.r5.u64 = 0;
    ctx.f1.f64 = 0.5;
    sub_82299D20(ctx, base());
    EXPECT_EQ(order.names, c.order);
    EXPECT_EQ(U32(vehicle + 37292), 5u);
    EXPECT_EQ(U8(vehicle + 37300), 1);
    EXPECT_EQ(U32(vehicle + 37304), 0u);
    const GuestCall& up = lift.calls()[0];
    EXPECT_EQ(up.u32(4), 16u);
    EXPECT_EQ(up.u32(5), state);
    EXPECT_EQ(F32(up.u32(6) + 4), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(up.f[1]), static_cast<float>(c.lift));
    // A race clock of 0 gives the corner flags 5.
    EXPECT_EQ(corner.calls()[0].u32(4), 5u);
    EXPECT_EQ(U32(0x82AA4018), 0xFFFEFFFFu);
    EXPECT_EQ(corner.calls()[0].f[1], 1.0);
    EXPECT_EQ(camera.calls()[0].u32(3), vsm);
    EXPECT_EQ(camera.calls()[0].u32(4), 6u);
    EXPECT_EQ(net.calls()[0].u32(4), 3u);
    if (c.mode == 0) {
      EXPECT_EQ(message.calls()[0].u32(3), 0x82A51300u + 1104);
      EXPECT_EQ(message.calls()[0].u32(6), 0xFFFFFFFFu);
    } else {
      EXPECT_EQ(start.calls()[0].u32(4), 24u);
      EXPECT_EQ(meter.calls()[0].u32(3), bound + 13280);
      EXPECT_EQ(meter.calls()[0].f[1], 6.5);
    }
    EXPECT_EQ(count.calls()[0].u32(4), 1u);
    EXPECT_EQ(request[0], 0x8200FD6Cu);
    EXPECT_EQ(request[8], 0x8200ED6Cu);
    EXPECT_EQ(request[12], 0x8200ED6Cu);
    EXPECT_EQ(queue.calls()[0].u32(3), 0x8267E5F0u);
  }
}

TEST_F(VehicleTest, BindingResetsTheEventStateForItsPlayer) {
  PlaceF32(0x8203CF34, 2000.0f);  // magnitude 2000: stored as 1023
  PlaceF64(0x8200F9C0, 0.0);
  PlaceF32(0x8200FDBC, 0.01f);
  PlaceF32(0x8203BE34, 0.5f);
  PlaceF32(0x8203CF30, 4.0f);
  PlaceF32(0x82029A60, 3.0f);
  GuestDouble setup(0x8228F0D8), clear(0x8232DE18);
  GuestDouble fill(0x8259D300, [](PPCContext& x, uint8_t* m) {
    for (uint32_t k = 0; k < x.r5.u32; ++k) rex::StoreU8(m, x.r3.u32 + k, x.r4.u8);
  });
  struct Case {
    uint32_t record;
    uint8_t index_before, index_after;
  } cases[] = {{0x82CE0030, 9, 0}, {0x82CE0030 + 19200, 9, 1}, {0, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    PlaceU8(vehicle + 626, c.index_before);
    PlaceU32(vehicle + 24256, 0xA5A5A5A5);
    PlaceU32(vehicle + 37276, 0xA5A5A5A5);
    PlaceU8(vehicle + 37280, 0xAA);
    PlaceU32(vehicle + 6540, 0xA5A5A5A5);
    ctx.r3.u64 = vehicle;
    ctx.r4.u64 = c.record;
    sub_822903B0(ctx, base());
    EXPECT_EQ(U32(vehicle + 14720), c.record);
    EXPECT_EQ(U8(vehicle + 626), c.index_after);
    EXPECT_EQ(U32(vehicle + 37288), c.index_after);
    EXPECT_EQ(U32(vehicle + 24256), 0u);
    EXPECT_EQ(U32(vehicle + 37276), 0u);
    EXPECT_EQ(U8(vehicle + 37280), 0);
    EXPECT_EQ(U32(vehicle + 6540), 0u);
    EXPECT_EQ(U32(vehicle + 6916), 10u);
    EXPECT_EQ(U8(vehicle + 37328), 1);
    EXPECT_EQ(F32(vehicle + 24228), -1.0f);
    // a = 0: c = 0.5, s = 0; i = trunc(3 * 2) = 6, j = 0: (36 << 14) | 1023.
    EXPECT_EQ(U32(vehicle + 6568), (36u << 14) | 1023u);
    EXPECT_EQ(U32(vehicle + 37292), 0u);
    EXPECT_EQ(U8(vehicle + 37300), 1);
    EXPECT_EQ(U8(vehicle + 37325), 1);
    EXPECT_EQ(clear.calls().back().u32(3), vehicle + 14736);
  }
}

TEST_F(VehicleTest, MotionResetClearsTheObjectAndHandsItsGroupBack) {
  const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512), settings = Alloc(64);
  PlaceU32(0x828BA538, holder);
  PlaceU32(holder + 4, handler);
  PlaceU32(handler, table);
  PlaceU32(table + 432, 0x82400600);
  GuestDouble settings_of(0x82400600, [&](PPCContext& x, uint8_t*) { SetResult(x, settings); });
  const uint32_t record = Alloc(19200);
  PlaceU32(vehicle + 14684, record);
  PlaceU8(record + 15480, 3);
  struct Case {
    uint8_t held;
    uint8_t setting;
    bool group, release;
  } cases[] = {{1, 1, true, false}, {0, 1, false, true}, {0, 0, false, false}};
  for (const Case& c : cases) {
    GuestDouble group(0x8228ABB8), release(0x82277588), motion(0x820A7B10);
    PlaceU8(vehicle + 599, c.held);
    PlaceU8(vehicle + 627, 4);
    PlaceU8(settings + 54, c.setting);
    PlaceU8(vehicle + 4378, 2);
    PlaceU32(vehicle + 1596 + 192, 0xA5A5A5A5);
    PlaceU32(vehicle + 1596 + 384, 0xA5A5A5A5);  // past the two entries
    PlaceVec3(vehicle + 288, 5, 5, 5);
    PlaceU8(vehicle + 6336, 0x80);
    PlaceU32(vehicle + 6820, 3);
    ctx.r3.u64 = vehicle;
    sub_8228F430(ctx, base());
    EXPECT_EQ(group.count(), c.group ? 1u : 0u);
    if (c.group) {
      EXPECT_EQ(group.calls()[0].u32(4), 4u);
    }
    ASSERT_EQ(release.count(), c.release ? 1u : 0u);
    if (c.release) {
      EXPECT_EQ(release.calls()[0].u32(4), 3u);
      EXPECT_EQ(release.calls()[0].u32(5), record);
    }
    EXPECT_EQ(F32(vehicle + 288), 0.0f);
    EXPECT_EQ(U32(vehicle + 1596 + 192), 0u);
    EXPECT_EQ(U32(vehicle + 1596 + 384), 0xA5A5A5A5u);
    EXPECT_EQ(U8(vehicle + 6336), 0xBF);
    EXPECT_EQ(U32(vehicle + 6820), 0u);
    EXPECT_EQ(motion.calls()[0].u32(3), record);
  }
}

TEST_F(VehicleTest, ControlUpdateLatchesAndRunsThePlayersControl) {
  PlaceF32(0x8203BE20, 0.5f);
  const uint32_t record = Alloc(19200);
  PlaceU32(vehicle + 6912, record);
  struct Case {
    uint32_t pending;
    int32_t state;
    uint8_t mode, touched;
    const char* control;
    uint8_t flag_after;
  } cases[] = {
      {7, 0, 0, 1, "player", 0xAA},
      {0, 2, 1, 1, "other", 0},
      {1, 1, 1, 0, nullptr, 0xAA},
      {0, 3, 0, 0, nullptr, 0xAA},
  };
  for (const Case& c : cases) {
    GuestDouble sub_record(0x82243260), player(0x82277A90), other(0x82275FD0), tail(0x822981E0),
        leaf(0x82258868);
    PlaceF32(vehicle + 6884, 1.0f);
    PlaceU32(vehicle + 6732, c.pending);
    PlaceF32(vehicle + 6680, 4.5f);
    PlaceF32(vehicle + 6712, 0.0f);
    PlaceU8(vehicle + 6716, 0);
    PlaceU32(record + 15328, static_cast<uint32_t>(c.state));
    PlaceU8(0x828BA56F, c.mode);
    PlaceU8(vehicle + 600, c.touched);
    PlaceU8(vehicle + 601, 0);
    PlaceU8(vehicle + 6905, 0xAA);
    PlaceF32(vehicle + 188, 8.0f);
    ctx.r3.u64 = vehicle;
    ctx.f1.f64 = 0.25;
    sub_82299FE8(ctx, base());
    EXPECT_EQ(F32(vehicle + 6884), 1.25f);
    EXPECT_EQ(F32(vehicle + 6712), c.pending ? 4.5f : 0.0f);
    EXPECT_EQ(U8(vehicle + 6716), c.pending ? 1 : 0);
    EXPECT_EQ(U32(vehicle + 6732), 0u);
    EXPECT_EQ(sub_record.calls()[0].u32(3), vehicle + 6616);
    EXPECT_EQ(sub_record.calls()[0].f[3], 4.0);
    const std::string control = c.control ? c.control : "";
    EXPECT_EQ(player.count(), control == "player" ? 1u : 0u);
    EXPECT_EQ(other.count(), control == "other" ? 1u : 0u);
    EXPECT_EQ(tail.calls()[0].f[1], 0.25);
    EXPECT_EQ(leaf.count(), 1u);
    EXPECT_EQ(U8(vehicle + 6905), c.flag_after);
  }
}

TEST_F(VehicleTest, AnImpactAtAPointOfTheBoxReachesTheDamageModel) {
  PlaceF32(0x8203F248, 0.5f);
  PlaceVec3(vehicle + 464, 2, 4, 6);
  PlaceVec3(vehicle + 480, -2, 0, -6);
  PlaceU32(vehicle + 476, 0x12345678);
  struct Case {
    float f[3];
    float point[3];
    uint8_t mode;
  } cases[] = {{{0, 0, 0}, {8, 20, 24}, 0}, {{1, 1, 1}, {12, 24, 36}, 1}};
  for (const Case& c : cases) {
    std::vector<float> record;
    GuestDouble model(0x82290E58, [&](PPCContext& x, uint8_t* m) {
      EXPECT_EQ(x.r3.u32, state + 2048);
      for (uint32_t k = 0; k < 40; k += 4) record.push_back(rex::LoadF32(m, x.r4.u32 + k));
      EXPECT_EQ(rex::LoadU32(m, x.r4.u32 + 28), 0x12345678u);
      EXPECT_EQ(rex::LoadU32(m, x.r4.u32 + 40), 1u);
    });
    GuestDouble effect(0x822888C0);
    PlaceU8(0x828BA56F, c.mode);
    const uint32_t fractions = Alloc(16), direction = Alloc(16);
    PlaceVec3(fractions, c.f[0], c.f[1], c.f[2]);
    PlaceVec3(direction, 0, -1, 0);
    ctx.r3.u64 = vehicle;
    ctx.r4.u64 = fractions;
    ctx.r5.u64 = direction;
    ctx.f1.f64 = 3.0;
    sub_822952C8(ctx, base());
    ASSERT_EQ(record.size(), 10u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(record[k], c.point[k]) << k;
    EXPECT_EQ(record[5], -1.0f);
    EXPECT_EQ(record[8], 3.0f);
    EXPECT_EQ(record[9], 1.5f);
    EXPECT_EQ(effect.count(), c.mode ? 0u : 1u);
  }
}

// The coupling step of a chained body.
class CouplingTest : public VehicleTest {
 protected:
  CouplingTest() {
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F9B8, 1.0f);
    PlaceF32(0x8200FE38, 0.0f);
    PlaceF32(0x8202C4D4, 0.25f);
    PlaceF32(0x8203BE20, 1.0f);
    PlaceF32(0x8203BE64, 0.125f);
    PlaceF32(0x8203C3F8, 0.0f);
    PlaceF32(0x8203C51C, -2.0f);  // never twisted apart
    PlaceF32(0x8203C544, -1.0f);  // never too slow
    PlaceF32(0x8203C7A8, -2.0f);
    PlaceF32(0x8203C7AC, -2.0f);
    PlaceF32(0x8203F360, 2.0f);
    PlaceF32(0x825F8DF0, 1.0f);
    PlaceF32(0x825F8DF4, 3.0f);
    PlaceF32(0x825F8DF8, 10.0f);
    PlaceF32(0x825F9280, 100.0f);
    object = Alloc(19712);
    partner = Alloc(19712);
    for (uint32_t o : {object, partner}) {
      const uint32_t b = Alloc(64), descriptor = Alloc(9000), point = Alloc(16);
      const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      for (int k = 0; k < 16; ++k) PlaceF32(b + 4 * k, identity[k]);
      PlaceU32(o + 516, b);
      PlaceU32(o + 6496, descriptor);
      PlaceU32(descriptor + 8660, point);
      PlaceU32(descriptor + 8664, point);
      PlaceU8(descriptor + 8684, 1);
      PlaceU8(descriptor + 8685, 1);
      PlaceU8(o + 599, 1);
      PlaceU8(o + 625, 2);
      PlaceF32(o + 188, 5.0f);
      PlaceVec3(o + 176, 0, 0, 0);
      PlaceVec3(o + 304, 0, 0, 0);
    }
    PlaceU32(object + 19636, partner);
    PlaceU8(object + 19640, 1);
    PlaceU8(object + 19644, 1);
    PlaceF32(object + 19668, 2.0f);
  }
  struct V3f {
    float x, y, z;
  };
  // The coupling points: P1 on the object, P2 on the partner (world positions).
  void Points(V3f p1, V3f p2) {
    world_.reset();
    world_ = std::make_unique<GuestDouble>(0x820A5B58, [this, p1, p2](PPCContext& x, uint8_t* m) {
      const V3f p = x.r3.u32 == object ? p1 : p2;
      rex::StoreF32(m, x.r5.u32, p.x);
      rex::StoreF32(m, x.r5.u32 + 4, p.y);
      rex::StoreF32(m, x.r5.u32 + 8, p.z);
    });
  }
  void Step() {
    ctx.r3.u64 = object;
    ctx.f1.f64 = 0.5;
    sub_8229A788(ctx, base());
  }
  uint32_t object, partner;
  std::unique_ptr<GuestDouble> world_;
  GuestDouble velocity_{0x820A5CE0, [](PPCContext& x, uint8_t* m) {
                          for (uint32_t k = 0; k < 12; k += 4) rex::StoreF32(m, x.r3.u32 + k, 0);
                        }};
  GuestDouble reset_{0x82260800}, enable_{0x82260758}, tail_{0x822981E0};
};

TEST_F(CouplingTest, AnUnheldBodyDoesNothing) {
  PlaceU8(object + 599, 0);
  GuestDouble force(0x8226AD58);
  Step();
  EXPECT_EQ(reset_.count(), 0u);
  EXPECT_EQ(tail_.count(), 0u);
}

TEST_F(CouplingTest, LeavingTheRegionDisablesTheCouplingAfterTheHoldDown) {
  PlaceU8(object + 625, 0xFF);
  PlaceF32(object + 180, 3.0f);  // rising at the full hold-down speed
  std::vector<float> force;
  GuestDouble push(0x8226AD58, [&](PPCContext& x, uint8_t* m) {
    EXPECT_EQ(x.r6.u32, 13u);
    force.push_back(rex::LoadF32(m, x.r5.u32 + 4));
  });
  Step();
  EXPECT_EQ(U8(object + 19644), 0);
  EXPECT_EQ(reset_.count(), 2u);
  ASSERT_EQ(force.size(), 1u);
  EXPECT_EQ(force[0], -10.0f);
  EXPECT_EQ(tail_.count(), 0u);
  EXPECT_EQ(F32(object + 19668), 2.0f);  // returned before the timer
}

TEST_F(CouplingTest, EngagedPointsArePulledTogether) {
  struct Case {
    const char* what;
    CouplingTest::V3f p1, p2;
    CouplingTest::V3f correction;
    float lift;  // the vertical spring force: (P1.y - (P2.y + 0.5)) * 2
    bool constrained;
    bool broken;
  } cases[] = {
      // Close: the whole separation is corrected; too short for the constraint.
      {"close", {1.0f, 2.25f, 0}, {1.0f, 2.0f, 0.0625f}, {0, 0.25f, -0.0625f}, -0.5f, false, false},
      // Far: only the horizontal part, halved; the constraint pulls along -C.
      {"far", {3.0f, 2.5f, 0}, {1.0f, 2.0f, 0}, {1.0f, 0, 0}, 0.0f, true, false},
      // Drifted beyond the break distance.
      {"broken", {30.0f, 2.5f, 0}, {1.0f, 2.0f, 0}, {14.5f, 0, 0}, 0.0f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(object + 19640, 1);
    PlaceF32(object + 19668, 2.0f);
    PlaceVec3(object + 304, 0, 0, 0);
    PlaceVec3(partner + 304, 0, 0, 0);
    Points(c.p1, c.p2);
    GuestDouble force(0x8226AD58), constraint(0x82235530), setter(0x820FC020);
    GuestDouble brk(0x82260870,
                    [](PPCContext& x, uint8_t* m) { rex::StoreU8(m, x.r3.u32 + 19640, 0); });
    Step();
    EXPECT_EQ(brk.count(), c.broken ? 1u : 0u);
    EXPECT_EQ(F32(object + 19668), 1.5f);
    if (c.broken) {
      EXPECT_EQ(force.count(), 0u);
      EXPECT_EQ(F32(partner + 304), 0.0f);
      continue;
    }
    EXPECT_FLOAT_EQ(F32(partner + 304), c.correction.x);
    EXPECT_FLOAT_EQ(F32(partner + 308), c.correction.y);
    EXPECT_FLOAT_EQ(F32(partner + 312), c.correction.z);
    EXPECT_FLOAT_EQ(F32(object + 304), -c.correction.x);
    ASSERT_EQ(force.count(), 1u);
    EXPECT_EQ(force.calls()[0].u32(6), 19u);
    EXPECT_FLOAT_EQ(F32(force.calls()[0].u32(5) + 4), c.lift);
    ASSERT_EQ(constraint.count(), c.constrained ? 1u : 0u);
    if (c.constrained) {
      EXPECT_FLOAT_EQ(F32(constraint.calls()[0].u32(8)), -1.0f);
      EXPECT_EQ(constraint.calls()[0].u32(4), partner);
    }
    EXPECT_EQ(setter.count(), 0u);
  }
}

TEST_F(CouplingTest, ADamageRefreshRunsWhenTouched) {
  PlaceU8(object + 19640, 0);
  PlaceU8(object + 19672, 1);
  PlaceU8(object + 600, 1);
  GuestDouble force(0x8226AD58), first(0x82279B78), second(0x82246408);
  Step();
  EXPECT_EQ(first.count(), 1u);
  EXPECT_EQ(second.calls()[0].f[1], 0.25);
  EXPECT_EQ(U8(object + 19672), 0);
  EXPECT_EQ(tail_.calls()[0].f[1], 0.5);
  // Both in regions: both paired.
  EXPECT_EQ(U8(object + 597), 1);
  EXPECT_EQ(U8(partner + 597), 1);
}

}  // namespace
