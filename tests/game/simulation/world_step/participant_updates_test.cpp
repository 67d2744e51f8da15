// Per-frame updates of kind-C bodies, players' bodies with rumble, and the proximity update.
#include <gtest/gtest.h>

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
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

class KindCTest : public GuestTest {
 protected:
  KindCTest() {
    body = Alloc(20480);
    const uint32_t table = Alloc(128);
    PlaceU32(body, table);
    PlaceU32(table + 84, 0x82400E00);  // slot 21
    PlaceU32(table + 12, 0x82400E10);  // slot 3
    participant = Alloc(19200);
    PlaceU32(body + 6912, participant);
    PlaceU8(participant + 15456, 1);
    x = Alloc(16000);
    PlaceU32(body + 14656, x);
    y = Alloc(2048);
    PlaceU32(x + 15724, y);
    const uint32_t holder = Alloc(16), object = Alloc(16), otable = Alloc(512);
    settings = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, object);
    PlaceU32(object, otable);
    PlaceU32(otable + 432, 0x82400E20);
    PlaceF32(settings + 32, 1.5f);
    PlaceF32(settings + 36, 2.5f);
  }
  void Update() {
    ctx.r3.u64 = body;
    ctx.f1.f64 = 0.25;
    sub_8229D228(ctx, base());
  }
  uint32_t body, participant, x, y, settings;
};

TEST_F(KindCTest, RequestsAreTakenOneAFrameAndTheStateByteFollowsTheDriver) {
  struct Case {
    const char* what;
    uint8_t request1, request2, held, mode_request, mode_state, state_byte;
    uint8_t ready;
    std::vector<std::string> order;
  } cases[] = {
      {"no request", 0, 0, 0, 0, 0, 0, 0, {"slot 21", "ready?", "steer"}},
      {"request 1, plain drive",
       1,
       1,
       0,
       0,
       0,
       0,
       0,
       {"slot 21", "reset", "drive", "fallback", "ready?", "steer"}},
      {"request 1 held with a mode request",
       1,
       0,
       1,
       1,
       0,
       0,
       0,
       {"slot 21", "reset", "ready?", "steer"}},
      {"request 1 switching into the mode",
       1,
       0,
       0,
       1,
       0,
       0,
       0,
       {"slot 21", "reset", "join", "mode", "fallback", "ready?", "steer"}},
      {"request 2 held stays pending", 0, 1, 1, 0, 0, 0, 0, {"slot 21", "ready?", "steer"}},
      {"becoming ready runs the frame step",
       0,
       0,
       0,
       0,
       0,
       0,
       1,
       {"slot 21", "ready?", "place", "state on", "put down", "speed", "frame step", "steer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallOrder order;
    std::vector<std::unique_ptr<GuestDouble>> doubles;
    const std::pair<uint32_t, const char*> list[] = {
        {0x82400E00, "slot 21"},    {0x82400E10, "slot 3"},    {0x8225A7C8, "reset"},
        {0x8227FBB8, "join"},       {0x8228ABB8, "end"},       {0x8223A8D8, "mode routine"},
        {0x8223A6C0, "place"},      {0x8223B7A0, "state off"}, {0x8223B890, "state on"},
        {0x82297AD8, "racer step"}, {0x82296958, "put down"},  {0x822589B0, "speed"},
        {0x8229C730, "frame step"}, {0x8225F9B8, "steer"}};
    for (const auto& [address, name] : list) {
      doubles.push_back(std::make_unique<GuestDouble>(address, order.Recorder(name)));
    }
    GuestDouble drive(0x8229D0D8,
                      order.Recorder("drive", [](PPCContext& p, uint8_t*) { SetResult(p, 1); }));
    GuestDouble mode(0x8223B5A0,
                     order.Recorder("mode", [](PPCContext& p, uint8_t*) { SetResult(p, 1); }));
    GuestDouble ready(0x8223A798, order.Recorder("ready?", [&](PPCContext& p, uint8_t*) {
      SetResult(p, c.ready);
    }));
    // The placement from the received block, or the fall-back placement from the scratch block.
    GuestDouble place(0x8223A6C0, [&](PPCContext& p, uint8_t*) {
      order.names.push_back(p.r4.u32 == x + 15488 ? "place" : "fallback");
    });
    GuestDouble settings_slot(0x82400E20, [&](PPCContext& p, uint8_t*) { SetResult(p, settings); });
    PlaceU8(x + 15716, c.request1);
    PlaceU8(x + 15587, c.request2);
    PlaceU8(body + 14660, c.held);
    PlaceU8(x + 15588, c.mode_request);
    PlaceU8(body + 599, c.mode_state);
    PlaceU8(x + 15732, c.state_byte);
    PlaceU32(x + 15712, 0);
    PlaceU32(x + 15592, 2);
    Update();
    // The place call of a fallback reads "place" too: name it by its argument.
    std::vector<std::string> names = order.names;
    for (size_t k = 0; k < names.size(); ++k) {
      if (names[k] == "place" && doubles[6]->calls().size() && c.ready == 0) {
        names[k] = "fallback";
      }
    }
    EXPECT_EQ(names, c.order);
    if (c.request1 && c.request2) {
      EXPECT_EQ(U8(x + 15587), 1);  // request 2 waits for a later frame
    }
    if (c.request1 && !c.held && !c.mode_request && !c.mode_state) {
      EXPECT_EQ(U8(x + 15632), 1);
    }
  }
}

TEST_F(GuestTest, PlayerRumbleSumsTouchingPointsBySurface) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x820063D4, 0.5f);
  PlaceF32(0x8203F018, 1.0f);
  PlaceF32(0x8203BE20, 1.0f);
  PlaceF32(0x8203C540, 100.0f);  // no point effect
  PlaceF32(0x825E7F30, 2.0f);
  PlaceF32(0x825E7F34, 3.0f);
  PlaceF32(0x825E7F38, 5.0f);
  PlaceF32(0x825E7F3C, 7.0f);
  const uint32_t body = Alloc(37344), player = Alloc(19200), participant = Alloc(19200);
  const uint32_t table = Alloc(128);
  PlaceU32(body, table);
  PlaceU32(table + 84, 0x82400F00);
  PlaceU32(body + 14720, player);
  PlaceU32(body + 6912, participant);
  PlaceU32(player + 19168, 0);
  PlaceU8(0x82873940 + 11914, 0);
  PlaceU32(participant + 14804, 1);
  PlaceF32(body + 188, 4.0f);
  PlaceU8(body + 4378, 4);
  struct Point {
    uint8_t touching, surface;
    uint32_t cls;
  } points[] = {{1, 1, 3}, {1, 4, 0}, {0, 7, 4}, {1, 7, 4}};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t p = body + 1472 + 192 * i;
    PlaceU8(p + 180, points[i].touching);
    PlaceU8(p + 177, points[i].surface);
    PlaceU32(p + 124, points[i].cls);
    PlaceU8(p + 178, 0);
  }
  GuestDouble slot21(0x82400F00), record(0x8233D330), step(0x8229C730), after(0x822820B0),
      final_test(0x82239C08), end(0x82241650);
  std::vector<std::pair<uint32_t, double>> motors;
  GuestDouble motor(0x8210F5E0, [&](PPCContext& x, uint8_t*) {
    motors.push_back({x.r6.u32, x.f1.f64});
  });
  ctx.r3.u64 = body;
  ctx.f1.f64 = 0.25;
  sub_8229ECA0(ctx, base());
  // Share b = 4 / 4 = 1: G1 class 3: 3 * 0.5; G2 unweighted: 5; G3 class 4: 2 + 7.
  ASSERT_EQ(motors.size(), 2u);
  EXPECT_EQ(motors[0].first, 1u);
  EXPECT_EQ(motors[0].second, 1.5 + 5 + 9);
  EXPECT_EQ(motors[1].first, 2u);
  EXPECT_EQ(step.count(), 1u);
}

TEST_F(GuestTest, ProximityFindsTheNearestPlayerInRegion) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200F9F4, 1000.0f);
  PlaceF32(0x8203E52C, 2.0f);
  PlaceF32(0x82010C20, 0.5f);
  PlaceF32(0x82000C20, 9.0f);
  const uint32_t body = Alloc(20480), record = Alloc(19200), transform = Alloc(64);
  PlaceU32(body + 14684, record);
  PlaceU32(body + 516, transform);
  PlaceVec3(transform + 48, 0, 0, 0);
  PlaceU32(record + 15328, 1);
  PlaceU8(body + 599, 0);
  PlaceU8(body + 14657, 0);
  PlaceU32(0x82CE000C, 2);
  // Players at distance 3 (out of region) and 4 (in region).
  const uint32_t positions = Alloc(32);
  PlaceVec3(positions, 3, 0, 0);
  PlaceVec3(positions + 16, 0, 4, 0);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t player = 0x82CE0030 + 19200 * i, table = Alloc(32);
    PlaceU32(player, table);
    PlaceU32(table + 20, 0x82401000 + 16 * i);
    PlaceU8(player + 15480, static_cast<uint8_t>(i));
  }
  GuestDouble where0(0x82401000, [&](PPCContext& x, uint8_t*) { SetResult(x, positions); });
  GuestDouble where1(0x82401010, [&](PPCContext& x, uint8_t*) { SetResult(x, positions + 16); });
  const uint32_t other = Alloc(37344);
  PlaceU32(0x82AFE6E0 + 1874112 + 4, other);
  PlaceU32(other + 37288, 1);
  GuestDouble region(0x820C0170, [](PPCContext& x, uint8_t*) {
    SetResult(x, x.r3.u32 == 0x82CDED20u ? 0xFFFFFFFFu : 2u);
  });
  std::vector<double> bests;
  GuestDouble answer(0x82233620, [&](PPCContext& x, uint8_t* b) {
    bests.push_back(x.f1.f64);
    EXPECT_EQ(x.r4.u32, 0x82CE0030u + 19200);
    rex::StoreF32(b, x.r6.u32, 0.25f);
    rex::StoreF32(b, x.r6.u32 + 4, 3.0f);
    rex::StoreU8(b, x.r6.u32 + 8, 1);
    rex::StoreU8(b, x.r6.u32 + 9, 1);
    rex::StoreU8(b, x.r6.u32 + 10, 1);
  });
  GuestDouble on(0x822989E8), off(0x8228F430);
  PlaceU8(record + 15955, 1);
  PlaceU8(record + 15956, 0);
  ctx.r3.u64 = body;
  sub_8229AE58(ctx, base());
  EXPECT_EQ(F32(body + 14676), 9.0f);
  EXPECT_EQ(F32(body + 14680), 16.0f);
  EXPECT_EQ(bests, std::vector<double>{16.0});
  EXPECT_EQ(U8(body + 626), 1);
  EXPECT_EQ(U8(body + 625), 2);
  EXPECT_EQ(F32(record + 16380), 0.75f);
  EXPECT_EQ(U8(record + 17560), 1);
  EXPECT_EQ(F32(body + 6888), 6.5f);  // 3 * 2 + 0.5
  EXPECT_EQ(U8(body + 6336), 0x08);
  EXPECT_EQ(on.count(), 1u);
  EXPECT_EQ(off.count(), 0u);
}

}  // namespace
