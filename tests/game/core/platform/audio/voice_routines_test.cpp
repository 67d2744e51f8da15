// Small routines of the audio layer: the nearer listener, voice object tables, per-listener
// values, the playback-parameter block, the stored vector, slot taking, category levels, the
// positioning of attached sounds, routing to the submix voice and its creation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_test_support.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using audio_test::PlaceClassTable;
using audio_test::StandInLibrary;
using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kObjectFunctions = 0x82500F00;
constexpr uint32_t kCategoryDefaults = 0x82D13140;

class VoiceRoutineTest : public GuestTest {
 protected:
  VoiceRoutineTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    table = Alloc(32);
    PlaceClassTable(base(), table, kObjectFunctions, 8);
  }
  uint32_t Object() {
    const uint32_t o = Alloc(64);
    PlaceU32(o, table);
    return o;
  }
  uint32_t table = 0;
};

TEST_F(VoiceRoutineTest, TheNearerOfTwoListeners) {
  const uint32_t pair = Alloc(16), a = Alloc(80), b = Alloc(80), p = Alloc(16);
  PlaceU32(pair + 4, a);
  PlaceU32(pair + 8, b);
  PlaceVec3(p, 0, 0, 0);
  const struct {
    int32_t count;
    float ax, bx;
    uint32_t expected;
  } cases[] = {{1, 9, 1, a}, {0, 9, 1, a}, {2, 1, 9, a}, {2, 9, 1, b}, {2, 3, -3, b}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ax);
    PlaceU32(pair + 12, static_cast<uint32_t>(c.count));
    PlaceVec3(a + 64, c.ax, 0, 0);
    PlaceVec3(b + 64, c.bx, 0, 0);
    ctx.r3.u64 = pair;
    ctx.r4.u64 = p;
    sub_82348508(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.expected);
  }
}

TEST_F(VoiceRoutineTest, VoiceObjectsStopThroughTheirTable) {
  CallOrder order;
  GuestDouble stop(kObjectFunctions + 20, order.Recorder("stop"));
  GuestDouble release(kObjectFunctions + 12, order.Recorder("release"));
  const uint32_t voices = Alloc(16 * 8);
  const uint32_t a = Object(), b = Object(), lone = Object();
  PlaceU32(voices + 8 * 3, a);
  PlaceU8(voices + 8 * 3 + 5, 1);
  PlaceU32(voices + 8 * 7, b);
  PlaceU8(voices + 8 * 7 + 5, 1);
  PlaceU8(voices + 8 * 9 + 5, 1);  // active but empty
  ctx.r3.u64 = voices;
  sub_823487C0(ctx, base());
  ASSERT_EQ(stop.count(), 2u);
  EXPECT_EQ(stop.calls()[0].u32(3), a);
  EXPECT_EQ(stop.calls()[1].u32(3), b);
  EXPECT_EQ(U8(voices + 8 * 3 + 5), 1);
  order.names.clear();
  ctx.r3.u64 = voices;
  ctx.r4.u64 = b;
  sub_823486C8(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"stop", "release"}));
  EXPECT_EQ(U8(voices + 8 * 7 + 5), 0);
  EXPECT_EQ(U8(voices + 8 * 3 + 5), 1);
  ctx.r3.u64 = voices;
  ctx.r4.u64 = lone;
  sub_823486C8(ctx, base());
  EXPECT_EQ(release.calls().back().u32(3), lone);
}

TEST_F(VoiceRoutineTest, SmallAccessors) {
  const uint32_t o = Alloc(300);
  ctx.r3.u64 = o;
  ctx.r5.u64 = 0xFFFFFFFFFFFFFFFFull;
  ctx.f1.f64 = 0.25;
  sub_82348630(ctx, base());
  EXPECT_EQ(F32(o + 288), 0.25f);
  EXPECT_EQ(F32(o + 292), 0.25f);
  ctx.r3.u64 = o;
  ctx.r5.u64 = 1;
  ctx.f1.f64 = 0.5;
  sub_82348630(ctx, base());
  EXPECT_EQ(F32(o + 288), 0.25f);
  EXPECT_EQ(F32(o + 292), 0.5f);

  const uint32_t d = Alloc(32), format = Alloc(8);
  PlaceU32(d + 24, format);
  PlaceU32(format + 4, 0x00000123);
  ctx.r3.u64 = d;
  sub_8234A270(ctx, base());
  EXPECT_EQ(ctx.f1.f64, 18.0);

  for (uint8_t flag : {7, 0}) {
    ctx.r3.u64 = o;
    ctx.r4.u64 = 0x100 | flag;
    sub_8234A028(ctx, base());
    EXPECT_EQ(U32(o + 236), flag ? 255u : 0u);
  }
}

TEST_F(VoiceRoutineTest, AnObjectWithWorkLeft) {
  GuestDouble inner_state(kObjectFunctions + 28, [&](PPCContext& c, uint8_t* b) {
    SetResult(c, rex::LoadU32(b, c.r3.u32 + 4));
  });
  GuestDouble restart(kObjectFunctions + 12);
  const uint32_t o = Object(), inner = Object();
  PlaceU32(o + 8, inner);
  PlaceU32(o + 20, 0x20);
  PlaceU32(o + 24, 0x24);
  const struct {
    uint32_t state, inner;
    uint32_t result;
    size_t restarts;
  } cases[] = {{4, 2, 1, 0}, {2, 2, 0, 0}, {2, 1, 0, 1}, {3, 1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const size_t before = restart.count();
    PlaceU32(o + 4, c.state);
    PlaceU32(inner + 4, c.inner);
    ctx.r3.u64 = o;
    sub_823494E0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.result);
    ASSERT_EQ(restart.count() - before, c.restarts);
    if (c.restarts) {
      EXPECT_EQ(restart.calls().back().u32(3), o);
      EXPECT_EQ(restart.calls().back().u32(4), 0x24u);
      EXPECT_EQ(restart.calls().back().u32(5), 0x20u);
    }
  }
}

TEST_F(VoiceRoutineTest, ThePlaybackBlockIsUsedOnlyAwayFromNeutral) {
  StandInLibrary library;
  PlaceF32(0x8200ED28, -0.01f);
  PlaceF32(0x82045978, 0.01f);
  PlaceF32(0x82029800, 0.375f);
  PlaceF32(0x820459FC, 0.625f);
  const uint32_t slot = Alloc(696);
  const struct {
    float p1, p2;
    uint32_t away;
  } cases[] = {{1.0f, 1.0f, 0}, {1.005f, 0.995f, 0}, {1.0f, 0.5f, 1}, {1.5f, 1.0f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p2);
    PlaceF32(slot + 668, c.p1);
    PlaceF32(slot + 672, c.p2);
    PlaceU32(slot + 48, 0xDDDD);
    ctx.r3.u64 = slot;
    sub_82349B90(ctx, base());
    EXPECT_EQ(ctx.r3.u32 & 0xFF, c.away);
    EXPECT_EQ(U32(slot + 48), c.away ? slot + 140 : 0u);
    if (c.away) {
      const float block[8] = {0.375f, 0.625f, c.p1, c.p2, 0, 0, 0, 1};
      for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(F32(slot + 140 + 4 * i), block[i]) << i;
    }
  }
}

TEST_F(VoiceRoutineTest, TheStoredVectorRoundTripsThroughTheLibrarysFrame) {
  StandInLibrary library;
  const uint32_t slot = Alloc(696), v = Alloc(16), back = Alloc(16);
  PlaceVec3(v, 1.5f, -2.5f, 3.5f);
  ctx.r3.u64 = slot;
  ctx.r4.u64 = v;
  sub_8234D0B0(ctx, base());
  EXPECT_EQ(F32(slot + 80), 2.5f);
  ctx.r3.u64 = back;
  ctx.r4.u64 = slot;
  sub_82349B70(ctx, base());
  EXPECT_EQ(F32(back), 1.5f);
  EXPECT_EQ(F32(back + 4), -2.5f);
  EXPECT_EQ(F32(back + 8), 3.5f);
  EXPECT_EQ(library.depth, 0);
}

TEST_F(VoiceRoutineTest, SlotTakingAndCategoryLevels) {
  const uint32_t pool = Alloc(135000);
  std::vector<bool> free_slots(192, false);
  free_slots[5] = free_slots[9] = true;
  GuestDouble free_test(kObjectFunctions + 24, [&](PPCContext& c, uint8_t*) {
    SetResult(c, free_slots[(c.r3.u32 - pool - 404) / 696] ? 1 : 0);
  });
  for (uint32_t i = 0; i < 192; ++i) PlaceU32(pool + 404 + 696 * i, table);
  for (uint32_t expected : {5u, 9u}) {
    ctx.r3.u64 = pool;
    sub_82348F60(ctx, base());
    EXPECT_EQ(ctx.r3.u32, pool + 404 + 696 * expected);
    EXPECT_EQ(U16(ctx.r3.u32 + 46), 1);
    free_slots[expected] = false;
  }
  ctx.r3.u64 = pool;
  sub_82348F60(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);

  const uint32_t n = 7, entry = kCategoryDefaults + 20 * n;
  PlaceF32(entry + 0, 1.25f);
  PlaceF32(entry + 4, 0.5f);
  PlaceF32(entry + 8, 0.875f);
  PlaceF32(entry + 12, 0.125f);
  PlaceU16(entry + 16, 0xFFFF);
  const uint32_t slot = Alloc(696), out = Alloc(12);
  PlaceU8(slot + 44, n);
  ctx.r3.u64 = slot;
  ctx.r4.u64 = out;
  ctx.r5.u64 = out + 4;
  ctx.r6.u64 = out + 8;
  sub_82349C50(ctx, base());
  EXPECT_EQ(F32(out), 0.5f);
  EXPECT_EQ(F32(out + 4), 1.25f);
  EXPECT_EQ(F32(out + 8), 0.125f);
  EXPECT_EQ(U16(entry + 16), 0);  // wraps
  ctx.r3.u64 = n;
  sub_82348B98(ctx, base());
  EXPECT_EQ(ctx.r3.u32, entry);
  ctx.r3.u64 = pool;
  ctx.r4.u64 = n;
  ctx.r5.u64 = 0x4321;
  ctx.f1.f64 = 2.5;
  sub_82348FD8(ctx, base());
  const uint32_t record = pool + 134036 + 32 * n;
  EXPECT_EQ(F32(record + 8), 0.875f);
  EXPECT_EQ(U16(record + 16), 0);
  EXPECT_EQ(U32(record + 20), 0x4321u);
  EXPECT_EQ(F32(record + 24), 2.5f);
  EXPECT_EQ(F32(record + 28), 2.5f);
}

TEST_F(VoiceRoutineTest, AnAttachedSoundFollowsItsListener) {
  GuestDouble own_position(kObjectFunctions + 16, [](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r3.u32, 1.0f);
    rex::StoreF32(b, c.r3.u32 + 4, 2.0f);
    rex::StoreF32(b, c.r3.u32 + 8, 3.0f);
  });
  std::vector<float> moved;
  GuestDouble set_position(kObjectFunctions + 20, [&](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 3; ++i) moved.push_back(rex::LoadF32(b, c.r4.u32 + 4 * i));
  });
  const uint32_t slot = Object(), list = Alloc(16), first = Alloc(192), other = Alloc(192);
  PlaceU32(list + 4, first);
  PlaceU32(list + 8, other);
  PlaceVec3(first + 96, 0.5f, 0.25f, -1.0f);
  PlaceVec3(other + 96, 10.0f, 20.0f, 30.0f);
  const struct {
    uint16_t flags;
    std::vector<float> expected;
  } cases[] = {
      {0x0800, {}}, {0x0400, {}}, {0x0C00, {1.5f, 2.25f, 2.0f}}, {0x1400, {11.0f, 22.0f, 33.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    moved.clear();
    const size_t asks = own_position.count();
    PlaceU16(slot + 46, c.flags);
    ctx.r3.u64 = slot;
    ctx.r4.u64 = list;
    sub_82348BB8(ctx, base());
    EXPECT_EQ(moved, c.expected);
    EXPECT_EQ(own_position.count() - asks, c.expected.empty() ? 0u : 1u);
  }
}

TEST_F(VoiceRoutineTest, RoutingToTheSubmixVoiceAndItsCreation) {
  StandInLibrary library;
  PlaceU8(0x82D13328, 6);
  const uint32_t pool = Alloc(181004);
  PlaceU32(0x82D13358, pool);
  ctx.r3.u64 = pool;
  sub_8234A050(ctx, base());
  ASSERT_EQ(library.Named("submix").size(), 1u);
  EXPECT_EQ(U32(pool + 180996), 0x7E570000u);
  EXPECT_EQ(library.Named("submix")[0].arg2, pool + 180996);
  ctx.r3.u64 = pool;
  sub_8234A050(ctx, base());  // one submix voice only
  EXPECT_EQ(library.Named("submix").size(), 1u);

  GuestDouble map_builder(0x823497D8);
  const uint32_t slot = Alloc(696);
  // The routing's map entries as the slot set-up leaves them.
  for (uint32_t k = 0; k < 2; ++k) {
    PlaceU8(slot + 356 + 8 * k, 6);
    PlaceU32(slot + 356 + 8 * k + 4, slot + 372 + 48 * k);
    PlaceU32(slot + 480 + 8 * k, slot + 356 + 8 * k);
  }
  PlaceU32(slot + 656, 0x7E00CC00);
  for (uint32_t sources : {1u, 2u}) {
    SCOPED_TRACE(sources);
    PlaceU32(slot + 100, sources);
    ctx.r3.u64 = slot;
    sub_82349AA8(ctx, base());
    EXPECT_EQ(map_builder.calls().back().u32(3), sources);
    EXPECT_EQ(map_builder.calls().back().u32(4), 6u);
    EXPECT_EQ(map_builder.calls().back().u32(5), slot + 356);
    EXPECT_EQ(U8(slot + 468), 2);
    EXPECT_EQ(U32(slot + 472), slot + 476);
    EXPECT_EQ(U32(slot + 476), 0u);
    EXPECT_EQ(U32(slot + 484), 0x7E570000u);
    for (uint32_t i = 0; i < 6; ++i) {
      EXPECT_EQ(U8(slot + 420 + 8 * i), i % sources);
      EXPECT_EQ(F32(slot + 420 + 8 * i + 4), 1.0f);
    }
    const auto route = library.Named("route").back();
    EXPECT_EQ(route.voice, 0x7E00CC00u);
    EXPECT_EQ(route.arg2, slot + 468);
    EXPECT_EQ(route.arg3, 0x20000u);
  }
  // No source channels: nothing is routed.
  const size_t routes = library.Named("route").size();
  PlaceU32(slot + 100, 0);
  ctx.r3.u64 = slot;
  sub_82349AA8(ctx, base());
  EXPECT_EQ(library.Named("route").size(), routes);
}

}  // namespace
