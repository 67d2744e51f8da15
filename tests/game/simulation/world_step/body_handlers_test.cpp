// The end of an incident, the proximity check, the re-seating handler and the part-stage walk.
#include <gtest/gtest.h>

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

constexpr uint32_t kEvents = 0x82AFE6E0 + 1874784;

TEST_F(GuestTest, AnIncidentEndsWithItsImpactEventAndViewEffect) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200D098, -1.0f);
  PlaceF32(0x820063D4, 0.5f);
  PlaceF32(0x8203CF08, 3.0f);
  PlaceF32(0x82AB6FA4, 12.0f);
  const uint32_t body = Alloc(20480), transform = Alloc(64), state = Alloc(4096);
  PlaceU32(body + 516, transform);
  PlaceU32(body + 2664, state);
  PlaceVec3(transform + 48, 1, 2, 3);
  CallOrder order;
  std::vector<float> fractions, direction;
  GuestDouble impact(0x822952C8, order.Recorder("impact", [&](PPCContext& x, uint8_t* b) {
    for (uint32_t k = 0; k < 12; k += 4) {
      fractions.push_back(rex::LoadF32(b, x.r4.u32 + k));
      direction.push_back(rex::LoadF32(b, x.r5.u32 + k));
    }
  }));
  GuestDouble sub(0x82289838, order.Recorder("state")), event(0x82292358, order.Recorder("event"));
  GuestDouble effect(0x821448C0, order.Recorder("effect"));
  ctx.r3.u64 = body;
  ctx.r5.u64 = 1;
  ctx.f1.f64 = 0.75;
  sub_82297C88(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"impact", "state", "event", "effect"}));
  EXPECT_EQ(fractions, (std::vector<float>{0.5f, 1.0f, 0.5f}));
  EXPECT_EQ(direction, (std::vector<float>{0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(impact.calls()[0].f[1], 3.0);
  EXPECT_EQ(sub.calls()[0].u32(3), state + 2048);
  EXPECT_EQ(event.calls()[0].u32(7), 1u);
  EXPECT_EQ(event.calls()[0].f[1], 0.75);
  EXPECT_EQ(F32(effect.calls()[0].u32(5) + 4), 2.0f);
  EXPECT_EQ(effect.calls()[0].f[1], 12.0);
}

TEST_F(GuestTest, ProximityCheckMarksEachPairOnce) {
  PlaceVec3(0x825F9270, 0, 1, 0);
  struct Case {
    const char* what;
    int8_t kind;
    float distance2_limit;
    uint32_t checks_before;
    uint32_t touch;   // the sphere-box answer
    uint8_t blocked;  // the segment queries' answer
    float y;
    bool marked, contact;
    uint32_t checks_after;
  } cases[] = {
      {"body too far", 4, 1.0f, 0, 1, 0, 0, true, false, 0},
      {"racer skips the distance", 1, 1.0f, 0, 1, 0, 0, true, true, 2},
      {"too many checks", 1, 100, 3, 1, 0, 0, false, false, 3},
      {"no touch", 5, 100, 0, 0, 0, 0, false, false, 0},
      {"blocked", 4, 100, 0, 2, 1, 0, true, false, 1},
      {"other kind outside the band", 7, 200, 0, 1, 0, 10.5f, true, false, 0},
      {"other kind at the band's edge", 7, 200, 0, 1, 0, 10.0f, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t entry = Alloc(16), frame_record = Alloc(64), box = Alloc(32);
    PlaceU32(entry, frame_record);
    PlaceU32(entry + 4, box);
    PlaceU8(entry + 12, static_cast<uint8_t>(c.kind));
    PlaceVec3(frame_record + 48, 3, c.y, 0);
    PlaceVec3(kEvents + 1536 + 16 * 2, 0, 0, 0);
    PlaceF32(kEvents + 1548 + 16 * 2, 1.5f);
    PlaceF32(kEvents + 1664 + 8, -10.0f);
    PlaceF32(kEvents + 1688 + 8, 10.0f);
    PlaceU32(kEvents + 1740, c.checks_before);
    for (uint32_t w = 0; w < 256; w += 4) PlaceU32(kEvents + 512 + w, 0);
    GuestDouble test(0x82354FE0, [&](PPCContext& x, uint8_t*) { SetResult(x, c.touch); });
    GuestDouble segment(0x82331990, [&](PPCContext& x, uint8_t*) { SetResult(x, c.blocked); });
    GuestDouble handler(0x82297F28);
    ctx.r3.u64 = kEvents;
    ctx.r4.u64 = entry;
    ctx.r5.u64 = 70;
    ctx.r6.u64 = 2;
    ctx.f1.f64 = c.distance2_limit;
    sub_8229A448(ctx, base());
    const uint64_t word = rex::LoadU64(base(), kEvents + 512 + 8);
    EXPECT_EQ((word >> 6) & 1, c.marked ? 1u : 0u);
    EXPECT_EQ(handler.count(), c.contact ? 1u : 0u);
    EXPECT_EQ(U32(kEvents + 1740), c.checks_after);
  }
}

TEST_F(GuestTest, HandlerReseatsOrStepsAndChoosesItsWord) {
  const uint32_t holder = Alloc(16), views = Alloc(1024);
  PlaceU32(0x828BA538, holder);
  PlaceU32(holder + 4, views);
  struct Case {
    uint8_t flag, view_byte, mode;
    bool with_record;
    uint32_t kind;
    bool reseated;
    uint32_t word;
    uint8_t flag_after;
  } cases[] = {
      {1, 1, 0, false, 0, true, 0xAAAA, 0xAA}, {1, 0, 0, false, 0, false, 0x77, 0xAA},
      {0, 0, 1, true, 40, false, 0x55, 1},     {0, 0, 1, true, 41, false, 0x55, 0},
      {0, 0, 1, false, 40, false, 0x55, 0},
  };
  for (const Case& c : cases) {
    const uint32_t body = Alloc(37344), linked = Alloc(19200), own = Alloc(19200), e = Alloc(64);
    PlaceU32(body + 14720, linked);
    PlaceU32(body + 6912, own);
    PlaceU32(linked + 19168, 1);
    PlaceU32(body + 6520, 0x55);
    PlaceU32(body + 6916, 0xAAAA);
    PlaceU8(body + 37324, 0xAA);
    PlaceU8(e + 37, 1);
    PlaceU32(e + 16, c.kind);
    PlaceU8(0x828BA56F, c.mode);
    GuestDouble view(0x82124158, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, views + 236 + 40);
      SetResult(x, c.view_byte);
    });
    GuestDouble route(0x820F2A90), place(0x82296958), step(0x8228A6B8);
    GuestDouble word(0x820AC908, [](PPCContext& x, uint8_t*) { SetResult(x, 0x77); });
    ctx.r3.u64 = body;
    ctx.r4.u64 = 9;
    ctx.r5.u64 = c.with_record ? e : 0;
    ctx.r6.u64 = c.flag;
    sub_82299AF8(ctx, base());
    EXPECT_EQ(route.count(), c.reseated ? 1u : 0u);
    EXPECT_EQ(step.count(), c.reseated ? 0u : 1u);
    EXPECT_EQ(U32(body + 6916), c.word);
    EXPECT_EQ(U8(body + 37324), c.flag_after);
  }
}

TEST_F(GuestTest, PartStagesAreWalkedUpToTheLevel) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x8200F970, 8.0f);  // two parts: step 4
  for (uint32_t j = 0; j < 12; ++j) PlaceU32(0x8203C720 + 4 * j, 100 + j);
  PlaceU32(0x8203C720, 9);  // first in the order
  const uint32_t body = Alloc(20480), holder = Alloc(256), parts = Alloc(7000), state = Alloc(4096),
                 flags = Alloc(13000);
  PlaceU8(body + 624, 1);
  PlaceU32(body + 2660, holder);
  PlaceU32(holder + 128, parts);
  PlaceU32(body + 2664, state);
  PlaceU32(state + 2628, flags);
  PlaceU8(parts + 8, 3);
  PlaceU32(parts + 6192, 105);     // part 0: fifth in the order
  PlaceU32(parts + 6192 + 4, 77);  // part 1: not in the order
  PlaceU32(parts + 6192 + 8, 9);   // part 2: first in the order
  struct Case {
    float level;
    std::vector<std::string> calls;
  } cases[] = {
      {0.0f, {}},
      {6.0f, {"stage 2"}},
      {100.0f, {"stage 2", "stage 4", "stage 2", "stage 4"}},
  };
  for (const Case& c : cases) {
    CallOrder order;
    GuestDouble refresh(0x82288108);
    GuestDouble two(0x8228D1E8, [&](PPCContext& x, uint8_t*) {
      order.names.push_back("stage 2");
      EXPECT_EQ(x.r5.u32, x.r4.u32 == 2 ? 0u : 1u);
    });
    GuestDouble four(0x822621A8, order.Recorder("stage 4"));
    ctx.r3.u64 = body;
    ctx.f1.f64 = c.level;
    sub_8228E708(ctx, base());
    EXPECT_EQ(refresh.count(), 1u);
    EXPECT_EQ(order.names, c.calls);
    if (c.level == 6.0f) {
      EXPECT_EQ(two.calls()[0].u32(4), 2u);  // the first in the order goes first
    }
  }
  EXPECT_EQ(U8(flags + 12903 + 2), 2);
  EXPECT_EQ(U8(flags + 12895 + 0) & 1, 1);
}

}  // namespace
