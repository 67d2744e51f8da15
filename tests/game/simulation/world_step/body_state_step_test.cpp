// The body state sub-record step with its per-entry step, and the racer step and placement
// around the contact-point pass.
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

constexpr uint32_t kProbeSlot = 0x82400700;  // slot 58 of the game-mode handler
constexpr uint32_t kViewSlot = 0x82400710;   // slot 3 of the view state machines

class StateStepTest : public GuestTest {
 protected:
  StateStepTest() {
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8200F9A4, 4.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F970, 0.25f);
    PlaceF32(0x8203CF08, 5.0f);
    PlaceF32(0x8203CD5C, 7.0f);
    PlaceU8(0x828BA56F, 0);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(256);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 58, kProbeSlot);
    const uint32_t view_table = Alloc(16);
    PlaceU32(0x82873940 + 11920, view_table);
    PlaceU32(view_table + 12, kViewSlot);
    sub = Alloc(1024);
    body = Alloc(20480);
    entries = Alloc(13000);
    counts = Alloc(7000);
    const uint32_t holder576 = Alloc(256);
    model = Alloc(8000);
    PlaceU32(sub + 576, holder576);
    PlaceU32(holder576 + 128, model);
    PlaceU32(sub + 580, entries);
    PlaceU32(sub + 584, counts);
    PlaceU32(sub + 588, body);
    PlaceU32(body + 516, 0x82450000);
    const uint32_t player = Alloc(19200);
    PlaceU32(body + 14720, player);
    PlaceU32(player + 19168, 1);
    probe = Alloc(64);
    PlaceVec3(probe, 1, 2, 3);
    PlaceU32(probe + 12, 0x44);
  }
  double Step(float a) {
    PlaceF32(probe + 32, a);
    PlaceF32(probe + 36, 1.0f);
    ctx.r3.u64 = sub;
    ctx.r4.u64 = probe;
    sub_82290E58(ctx, base());
    return ctx.f1.f64;
  }
  uint32_t sub, body, entries, counts, model, probe;
};

TEST_F(StateStepTest, StrengthsReportsAndTheChain) {
  struct Case {
    const char* what;
    int8_t kind;
    uint8_t mode;
    float a;
    float a_in_chain, a_after;
    int report;  // -1 none, else the hard flag
    bool view;
  } cases[] = {
      {"kind 4, plain: reported after its rescale", 4, 0, 3.0f, 6.0f, 3.0f, 0, false},
      {"kind 5, mode", 5, 1, 1.0f, 4.0f, 1.0f, -1, false},
      {"kind 1 reports to its view", 1, 0, 6.0f, 6.0f, 6.0f, 0, true},
      {"kind 2 soft", 2, 0, 2.0f, 2.0f, 2.0f, -1, false},
      {"kind 2 hard", 2, 0, 8.0f, 8.0f, 8.0f, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallOrder order;
    std::vector<float> seen;
    GuestDouble first(0x82248D78, order.Recorder("first", [&](PPCContext& x, uint8_t* m) {
      seen.push_back(rex::LoadF32(m, x.r4.u32 + 32));
    }));
    GuestDouble owned(0x82265D10, order.Recorder("owned"));
    GuestDouble second(0x82248AF8, order.Recorder("second")),
        third(0x8224A5D8, order.Recorder("third"));
    GuestDouble resolve(0x82265278, order.Recorder("resolve", [](PPCContext& x, uint8_t* m) {
      rex::StoreF32(m, x.r4.u32, 9.5f);
    }));
    GuestDouble embedded(0x822477F0, order.Recorder("embedded")),
        a(0x8227C8A8, order.Recorder("a")), b(0x82249C78, order.Recorder("b")),
        entries_step(0x8228EE28, order.Recorder("entries"));
    GuestDouble report(kProbeSlot), view(kViewSlot);
    PlaceU8(body + 624, static_cast<uint8_t>(c.kind));
    PlaceU8(0x828BA56F, c.mode);
    PlaceU32(counts + 6188, 0);
    PlaceU32(model + 7780, 0);
    EXPECT_EQ(Step(c.a), 9.5);
    EXPECT_EQ(seen, std::vector<float>{c.a_in_chain});
    EXPECT_FLOAT_EQ(F32(probe + 32), c.a_after);
    ASSERT_EQ(report.count(), c.report >= 0 ? 1u : 0u);
    if (c.report >= 0) {
      EXPECT_EQ(report.calls()[0].u32(4), body);
      EXPECT_EQ(report.calls()[0].u32(5), static_cast<uint32_t>(c.report));
    }
    ASSERT_EQ(view.count(), c.view ? 1u : 0u);
    if (c.view) {
      EXPECT_EQ(view.calls()[0].u32(3), 0x82873940u + 11920);
      EXPECT_EQ(view.calls()[0].u32(4), 26u);
      EXPECT_EQ(view.calls()[0].u32(5), probe + 32);
    }
    EXPECT_EQ(order.names, (std::vector<std::string>{"first", "second", "third", "resolve",
                                                     "embedded", "a", "b", "entries"}));
    EXPECT_EQ(embedded.calls()[0].u32(3), sub + 512);
    // Without the model's answer bit the answer point is the probe point.
    EXPECT_EQ(F32(probe + 52), 2.0f);
    EXPECT_EQ(U32(probe + 60), 0x44u);
  }
}

TEST_F(StateStepTest, OwnedBodiesAndTheAlternativeResolution) {
  PlaceU8(body + 624, 6);
  PlaceU8(entries + 12915, 0);
  PlaceU32(counts + 6188, 1);
  PlaceU32(model + 7780, 2);
  GuestDouble first(0x82248D78), owned(0x82265D10), second(0x82248AF8), third(0x8224A5D8),
      resolve(0x82265278), embedded(0x822477F0), a(0x8227C8A8), b(0x82249C78),
      entries_step(0x8228EE28), answer(0x822D86A8);
  GuestDouble other(0x8227B008,
                    [](PPCContext& x, uint8_t* m) { rex::StoreF32(m, x.r4.u32, 2.5f); });
  EXPECT_EQ(Step(1.0f), 2.5);
  EXPECT_EQ(owned.count(), 1u);
  EXPECT_EQ(resolve.count(), 0u);
  EXPECT_EQ(U8(entries + 12915), 1);
  EXPECT_EQ(other.calls()[0].u32(7), 1u);
  EXPECT_EQ(other.calls()[0].u32(8), entries);
  ASSERT_EQ(answer.count(), 1u);
  EXPECT_EQ(answer.calls()[0].u32(3), body + 640);
  EXPECT_EQ(answer.calls()[0].u32(4), probe + 48);
  EXPECT_EQ(answer.calls()[0].u32(6), 0x82450000u);
  EXPECT_EQ(answer.calls()[0].u32(7), entries + 2784);
}

TEST_F(StateStepTest, EntriesActByTheDecisionTable) {
  PlaceU32(0x82AA542C, 5);  // mode
  PlaceU8(0x82AA5161, 1);
  PlaceU8(counts + 8, 4);
  // Entry 0: state 3, skipped. Entry 1: kind 1 in mode 5, acts by the flag. Entry 2: kind 2 acts
  // by the table. Entry 3: kind 3, the table says no.
  const uint8_t states[4] = {3, 0, 0, 0};
  const uint32_t kinds[4] = {1, 1, 2, 3};
  for (uint32_t i = 0; i < 4; ++i) {
    PlaceU8(entries + 2690 + i, states[i]);
    PlaceU32(counts + 6192 + 4 * i, kinds[i]);
    PlaceU8(entries + 12916 + i, i == 2 ? 1 : 0);
  }
  PlaceU8(0x8203C920 + 13 * 5 + 2, 1);
  PlaceU8(0x8203C920 + 13 * 5 + 3, 0);
  PlaceF32(0x8203BE64, 1.0f / 4294967296.0f);
  PlaceU32(0x82AA53E0, 0);
  PlaceU32(0x82AA53E4, 0x80000000);  // the draw is 0x80000000: u = 0.5
  const uint32_t factors = Alloc(256);
  PlaceU32(sub + 592, factors);
  PlaceF32(factors + 104 + 8, 3.0f);
  PlaceU32(0x82AA5228, 0xE000 | 0x10);
  std::vector<uint32_t> acted;
  GuestDouble act(0x8227BA38, [&](PPCContext& x, uint8_t*) { acted.push_back(x.r4.u32); });
  GuestDouble test(0x82246258, [](PPCContext& x, uint8_t*) { SetResult(x, 1); });
  GuestDouble follow(0x8228D120), opt1(0x82267AA0), opt2(0x8227CDA8), opt3(0x82267530),
      opt4(0x8227D190), opt5(0x8227D0D8), last(0x82247E60);
  ctx.r3.u64 = sub;
  ctx.r4.u64 = probe;
  sub_8228EE28(ctx, base());
  EXPECT_EQ(acted, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(follow.count(), 2u);
  EXPECT_EQ(F32(entries + 12680 + 8), 0.75f);  // 0.5 * 3 * 0.5
  EXPECT_EQ(opt1.count(), 1u);
  EXPECT_EQ(opt2.count() + opt3.count() + opt4.count(), 0u);
  EXPECT_EQ(opt5.count(), 1u);
  EXPECT_EQ(last.calls()[0].u32(3), sub + 512);

  // A count byte of 0x80 or more runs no entry.
  acted.clear();
  PlaceU8(counts + 8, 0x80);
  ctx.r3.u64 = sub;
  ctx.r4.u64 = probe;
  sub_8228EE28(ctx, base());
  EXPECT_TRUE(acted.empty());
}

TEST_F(GuestTest, RacerStepAndPlacementRunTheContactPass) {
  PlaceF32(0x82000B30, 0.0f);
  const uint32_t body = Alloc(20480), transform = Alloc(64);
  PlaceU32(body + 516, transform);
  for (uint32_t k = 0; k < 64; k += 4) PlaceU32(transform + k, 0x3F800000 + k);
  PlaceF32(transform + 32, 0.0f);
  PlaceF32(transform + 36, 0.5f);
  PlaceF32(transform + 40, 1.0f);
  PlaceU8(body + 626, 2);
  const uint32_t first = Alloc(19200);
  PlaceU32(0x82AB8A80, first);
  PlaceU32(first + 15328, 0);
  GuestDouble region(0x820C0170, [](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, 0x82CDED20u + 2 * 704);
    SetResult(x, 0xFFFFFFFF);
  });
  GuestDouble closing(0x82239860), leaf(0x82243DD8), speed(0x822589B0), pass(0x82293850);
  GuestDouble frame_step(0x8210B3C8, [](PPCContext& x, uint8_t*) { SetFloatResult(x, 0.25); });
  ctx.r3.u64 = body;
  sub_82297AD8(ctx, base());
  EXPECT_EQ(U8(body + 625), 255);
  EXPECT_EQ(U32(body + 608), 0x3F800000u + 48);
  EXPECT_EQ(closing.calls()[0].u32(5), 1u);
  EXPECT_EQ(pass.calls()[0].f[1], 0.25);

  const uint32_t placement = Alloc(512);
  PlaceF32(placement + 260, 4.0f);
  PlaceU8(body + 4378, 2);
  PlaceU32(body + 1472 + 100, 0x7FC00001);  // a NaN pattern copies bit for bit
  PlaceU32(body + 1472 + 192 + 100, 0x40000000);
  PlaceU32(body + 1472 + 384 + 96, 0xA5A5A5A5);
  PlaceVec3(body + 288, 1, 1, 1);
  ctx.r3.u64 = body;
  ctx.r4.u64 = placement;
  sub_82295688(ctx, base());
  EXPECT_EQ(F32(body + 188), 4.0f);
  EXPECT_EQ(F32(body + 180), 2.0f);
  EXPECT_EQ(F32(body + 184), 4.0f);
  EXPECT_EQ(speed.calls()[0].u32(4), placement);
  EXPECT_EQ(speed.calls()[0].f[1], 4.0);
  EXPECT_EQ(U32(body + 1472 + 96), 0x7FC00001u);
  EXPECT_EQ(U32(body + 1472 + 192 + 96), 0x40000000u);
  EXPECT_EQ(U32(body + 1472 + 384 + 96), 0xA5A5A5A5u);
  EXPECT_EQ(F32(body + 288), 0.0f);
  EXPECT_EQ(pass.count(), 2u);
}

}  // namespace
