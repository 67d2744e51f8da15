// Opening a player's event and answering the entries it reaches.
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
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kIdTable = kWorld + 100144;
constexpr uint32_t kEvents = kWorld + 1874784;
constexpr uint32_t kSlotTable = kWorld + 1874112;
constexpr uint32_t kDedupe = kWorld + 0x1CA250;

class PlayerEventOpenTest : public GuestTest {
 protected:
  PlayerEventOpenTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820117C0, 0.75f);
    PlaceF32(0x8203C544, 2.0f);
    PlaceF32(0x8200F9B8, 3.0f);
    PlaceF32(0x8202C4E4, 0.5f);
    PlaceF32(0x825F9160, 4.0f);
    PlaceF32(0x820063D4, 1.0f);
    PlaceF32(0x82AA5258 + 4 * 2, 5.0f);  // period of code 2
    PlaceF32(0x82AA5360 + 4 * 2, 1.5f);  // rate of code 2
    PlaceU8(0x828BA56F, 0);
  }
  // An object of a kind whose player record sits in slot `slot`, at (1, 10, 3).
  uint32_t Object(int8_t kind, int8_t slot, uint32_t id = 20) {
    const uint32_t object = Alloc(20480), record = Alloc(19200), body = Alloc(64);
    PlaceU8(object + 624, static_cast<uint8_t>(kind));
    PlaceU32(object + 6912, record);
    PlaceU8(record + 15480, static_cast<uint8_t>(slot));
    PlaceU32(object + 516, body);
    PlaceVec3(body + 48, 1, 10, 3);
    PlaceU32(body + 60, 0x3F800000);
    PlaceU32(object + 632, kIdTable + 16 * id);
    PlaceU8(object + 627, 15);
    return object;
  }
  void Open(uint32_t player, uint32_t object, uint32_t code, double strength) {
    ctx.r3.u64 = kEvents;
    ctx.r4.u64 = player;
    ctx.r5.u64 = object;
    ctx.r6.u64 = code;
    ctx.f1.f64 = strength;
    sub_822909C0(ctx, base());
  }
  GuestDouble region_{0x820C0170, [](PPCContext& c, uint8_t*) { SetResult(c, 0x33); }};
};

TEST_F(PlayerEventOpenTest, AnEventIsRecordedWithItsGroundAndReaction) {
  struct Case {
    const char* what;
    int8_t kind;
    bool ground_found;
    bool spawned;
    bool notice, spawn, push;
  } cases[] = {
      {"player vehicle", 1, true, true, true, false, true},
      {"no ground found", 2, false, true, true, false, true},
      {"owned body", 6, true, true, false, true, true},
      {"owned body not spawned", 6, true, false, false, true, false},
      {"other kind", 4, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t object = Object(c.kind, 2);
    PlaceU8(object + 20362, 1);
    const uint32_t set = kEvents + 256 * 2;
    for (uint32_t w = 0; w < 256; w += 4) PlaceU32(set + w, 0xFFFFFFFF);
    const bool found = c.ground_found;
    GuestDouble ground(0x823374B8, [found](PPCContext& x, uint8_t* m) {
      EXPECT_EQ(x.r4.u32, 0x33u);
      EXPECT_EQ(rex::LoadF32(m, x.r5.u32 + 4), 10.0f - 1.5f * 2.0f);  // probe point's y
      rex::StoreF32(m, x.r6.u32 + 4, 7.5f);
      SetResult(x, found);
    });
    std::vector<uint8_t> notice;
    GuestDouble dispatcher(0x8227FB28, [&](PPCContext& x, uint8_t* m) {
      for (uint32_t k = 0; k < 40; ++k) notice.push_back(rex::LoadU8(m, x.r9.u32 + k));
    });
    const bool spawned = c.spawned;
    GuestDouble spawn(0x8228FE98, [spawned](PPCContext& x, uint8_t*) { SetResult(x, spawned); });
    GuestDouble push(0x8228EC50);
    Open(object, object, 2, 2.0);
    EXPECT_EQ(F32(kEvents + 0x6B0 + 8), 2.0f);
    EXPECT_EQ(F32(kEvents + 0x60C + 32), 0.0f);
    EXPECT_EQ(F32(kEvents + 0x600 + 32), 1.0f);
    EXPECT_EQ(F32(kEvents + 0x604 + 32), 10.0f);
    EXPECT_EQ(U8(kEvents + 0x6D0 + 2), 2);
    EXPECT_EQ(F32(kEvents + 0x668 + 8), 10.0f);
    EXPECT_EQ(F32(kEvents + 0x698 + 8), 12.0f);
    EXPECT_EQ(F32(kEvents + 0x680 + 8), c.ground_found ? 7.5f : 7.0f);
    EXPECT_EQ(region_.calls().back().u32(3), 0x82CDED20u + 2 * 704);
    ASSERT_EQ(dispatcher.count(), c.notice ? 1u : 0u);
    if (c.notice) {
      EXPECT_EQ(dispatcher.calls()[0].u32(5), 15u);
      EXPECT_EQ(notice[36], 1);
      EXPECT_EQ(notice[38], 0);
    }
    ASSERT_EQ(spawn.count(), c.spawn ? 1u : 0u);
    if (c.spawn) {
      EXPECT_EQ(spawn.calls()[0].u32(4), kIdTable + 320);
      EXPECT_EQ(spawn.calls()[0].u32(5), 1u);
    }
    ASSERT_EQ(push.count(), c.push ? 1u : 0u);
    // The object's entry (20) is the event's first mark; the rest of the set is cleared.
    EXPECT_EQ(rex::LoadU64(base(), set), c.push ? uint64_t{1} << 20 : 0u);
    EXPECT_EQ(U32(set + 200), 0u);
    if (c.push) {
      // s = 1.5 * 0.5 = 0.75; strength 2 * (1 + 4 * 0.75).
      EXPECT_EQ(push.calls()[0].f[1], 8.0);
      EXPECT_EQ(push.calls()[0].u32(7), 1u);
    }
  }
}

TEST_F(PlayerEventOpenTest, AnObjectOfNoPlayerSlotOpensNothing) {
  const uint32_t object = Object(1, 6);
  PlaceF32(kEvents + 0x6B0, 9.0f);
  GuestDouble ground(0x823374B8);
  Open(object, object, 2, 2.0);
  EXPECT_EQ(region_.count(), 0u);
  EXPECT_EQ(F32(kEvents + 0x6B0), 9.0f);
}

TEST_F(PlayerEventOpenTest, EventsAreCreditedByKindAndPlacementsOnlyOnce) {
  struct Case {
    const char* what;
    int8_t kind;
    uint8_t flag;
    uint8_t dedupe[4];
    uint8_t placement;
    bool opened;
    uint8_t dedupe_after[4];
  } cases[] = {
      {"placement already seen", 4, 0, {3, 9, 0xFF, 0xFF}, 9, false, {3, 9, 0xFF, 0xFF}},
      {"new placement recorded", 4, 0, {3, 0xFF, 9, 0xFF}, 9, true, {3, 9, 9, 0xFF}},
      {"list full", 4, 0, {1, 2, 3, 4}, 9, true, {1, 2, 3, 4}},
      {"player object", 1, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 0, true, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"player object, flagged", 1, 1, {0xFF, 0xFF, 0xFF, 0xFF}, 0, true, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t object = Object(c.kind, 1);
    PlaceU8(object + 19641, c.placement);
    PlaceU8(object + 19643, 3);
    PlaceU32(object + 6916, 4);
    PlaceU8(object + 627, 5);
    PlaceU32(kSlotTable + 12, 0x82401234);
    for (uint32_t j = 0; j < 4; ++j) PlaceU8(kDedupe + j, c.dedupe[j]);
    GuestDouble open(0x822909C0), rule(0x822583C8);
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = object;
    ctx.r7.u64 = c.flag;
    ctx.f1.f64 = 2.5;
    sub_82292358(ctx, base());
    for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(U8(kDedupe + j), c.dedupe_after[j]) << j;
    ASSERT_EQ(open.count(), c.opened ? 1u : 0u);
    if (!c.opened) continue;
    const GuestCall& call = open.calls()[0];
    EXPECT_EQ(call.u32(3), kEvents);
    EXPECT_EQ(call.u32(5), object);
    if (c.kind == 4) {
      EXPECT_EQ(call.u32(4), 0x82401234u);
      EXPECT_EQ(call.u32(6), 1u);
      EXPECT_EQ(call.f[1], 0.75);
    } else if (c.flag) {
      EXPECT_EQ(call.u32(6), 6u);
      EXPECT_EQ(call.f[1], 1.0);
      EXPECT_EQ(rule.count(), 0u);
    } else {
      EXPECT_EQ(call.u32(6), 4u);
      EXPECT_EQ(call.f[1], 2.5);
      ASSERT_EQ(rule.count(), 1u);
      EXPECT_EQ(rule.calls()[0].u32(4), 5u);
      EXPECT_EQ(rule.calls()[0].u32(5), 1u);
    }
  }
}

TEST_F(PlayerEventOpenTest, EntriesReachedAreAnsweredByKind) {
  struct Case {
    const char* what;
    int8_t entry_kind;
    uint8_t player_kind;
    uint8_t held;
    std::vector<std::string> order;
  } cases[] = {
      {"owned body", 5, 1, 0, {"hand over", "response"}},
      {"owned body, static player", 5, 3, 0, {}},
      {"placement", 3, 1, 0, {"spawn"}},
      {"placement, static player", 3, 3, 0, {}},
      {"dormant entity", 6, 1, 0, {"activate"}},
      {"racer", 1, 1, 0, {"record", "state", "notice", "response"}},
      {"held racer", 1, 1, 1, {"response"}},
      {"body", 4, 1, 0, {"response"}},
      {"other", 7, 1, 0, {"plain response"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallOrder order;
    GuestDouble hand(0x822920D0, order.Recorder("hand over"));
    GuestDouble spawn(0x8228FE98, order.Recorder("spawn"));
    GuestDouble activate(0x82280E98, order.Recorder("activate"));
    GuestDouble record(0x820BA400, order.Recorder("record"));
    GuestDouble state(0x821041A8,
                      order.Recorder("state", [](PPCContext& x, uint8_t*) { SetResult(x, 1); }));
    GuestDouble notice(0x8227FB28, order.Recorder("notice"));
    GuestDouble response(0x82293148, order.Recorder("response"));
    GuestDouble plain(0x822792F0, order.Recorder("plain response"));
    const uint32_t player = Object(1, 2);
    PlaceU8(player + 624, c.player_kind);
    PlaceU8(player + 627, 8);
    PlaceU32(kSlotTable + 8, player);
    const uint32_t other = Object(1, 4);
    PlaceU8(other + 599, c.held);
    const uint32_t owner = U32(other + 6912);
    PlaceU32(owner + 15328, 0);
    PlaceU8(owner + 18269, 1);
    const uint32_t entry = kIdTable + 16 * 30;
    PlaceU8(entry + 12, static_cast<uint8_t>(c.entry_kind));
    PlaceU32(entry + 8, other);
    ctx.r3.u64 = kEvents;
    ctx.r4.u64 = 2;
    ctx.r5.u64 = 0x82100000;
    ctx.r6.u64 = entry;
    sub_82297F28(ctx, base());
    EXPECT_EQ(order.names, c.order);
    if (spawn.count()) {
      const GuestCall& s = spawn.calls()[0];
      EXPECT_EQ(s.u32(5), 2u);
      EXPECT_EQ(s.u32(6), 8u);
      EXPECT_EQ(s.u32(8), 1u);
      EXPECT_EQ(s.u32(9), 1u);
    }
    if (notice.count()) {
      EXPECT_EQ(notice.calls()[0].u32(5), 8u);
      EXPECT_EQ(record.calls()[0].u32(4), owner);
      EXPECT_EQ(record.calls()[0].u32(5), 5u);
      EXPECT_EQ(U8(owner + 18269), 0);
    }
    if (response.count()) {
      EXPECT_EQ(response.calls()[0].u32(4), 2u);
      EXPECT_EQ(response.calls()[0].u32(6), entry);
    }
  }
}

TEST_F(PlayerEventOpenTest, TheEventPushesAndStrikesTheObjectItReaches) {
  PlaceF32(0x8203CF50, 0.5f);
  PlaceF32(0x8203BE64, 0.01f);
  PlaceF32(0x8203C3F8, 0.5f);
  PlaceF32(0x8200F9B0, 2.0f);
  PlaceF32(0x8203C754, 1.0f);
  PlaceF32(0x8203C780, 100.0f);
  PlaceF64(0x8203F230, 100.0);
  PlaceF32(0x8203CF08, 0.25f);
  PlaceVec3(0x8268E620, 0, 1, 0);
  PlaceF32(0x82AA3418 + 4 * 2, 4.0f);
  struct Case {
    const char* what;
    float extent;
    float share;
    float nx, nz;
    bool near, marked, horizontal;
  } cases[] = {
      {"far, along x", 5.0f, 0.75f, 1, 0, false, true, true},
      {"near", 1.0f, 0.25f, 1, 0, true, false, true},
      {"no horizontal normal", 5.0f, 0.75f, 0, 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t object = Object(4, 2);
    const uint32_t state = Alloc(13000);
    PlaceU32(object + 2664, state);
    PlaceU8(state + 12893, 0x10);
    PlaceU8(object + 597, 1);
    PlaceF32(object + 496, 4.0f);
    PlaceVec3(object + 176, -2, 0, 0);  // moving against the normal
    const uint32_t entry = kIdTable + 16 * 30;
    PlaceU32(entry + 8, object);
    PlaceF32(kEvents + 0x60C + 32, c.extent);
    PlaceF32(kEvents + 0x6C8, c.share);
    PlaceU8(kEvents + 0x6D0 + 2, 2);
    PlaceF32(kEvents + 0x6D8, 0.5f);
    PlaceF32(kEvents + 0x6DC, 4.0f);
    PlaceF32(kEvents + 0x6E0, 0.5f);
    const uint32_t pair = Alloc(48);
    PlaceVec3(pair + 16, c.nx, 0.5f, c.nz);
    GuestDouble push(0x8228EC50), velocity(0x820FC020), events(0x82287B70);
    std::vector<float> impulse;
    GuestDouble force(0x8226AD58, [&](PPCContext& x, uint8_t* m) {
      EXPECT_EQ(x.r6.u32, 7u);
      for (uint32_t k = 0; k < 12; k += 4) impulse.push_back(rex::LoadF32(m, x.r5.u32 + k));
      for (uint32_t k = 0; k < 12; k += 4) impulse.push_back(rex::LoadF32(m, x.r4.u32 + k));
    });
    std::vector<float> impact;
    GuestDouble model(0x82290E58, [&](PPCContext& x, uint8_t* m) {
      EXPECT_EQ(x.r3.u32, state + 2048);
      impact.push_back(rex::LoadF32(m, x.r4.u32 + 32));
      impact.push_back(static_cast<float>(rex::LoadU8(m, x.r4.u32 + 44)));
    });
    ctx.r3.u64 = kEvents;
    ctx.r4.u64 = 2;
    ctx.r5.u64 = pair;
    ctx.r6.u64 = entry;
    sub_82293148(ctx, base());
    EXPECT_EQ(U8(object + 597), 0);
    EXPECT_EQ(push.count(), c.near ? 1u : 0u);
    if (c.near) {
      EXPECT_EQ(push.calls()[0].f[1], 1.0 + 4.0 * 1.0);  // s = 4 * 0.5 = 2, capped to 1
    }
    EXPECT_EQ(U8(state + 12893), c.marked ? 0x16 : 0x10);
    if (!c.horizontal) {
      EXPECT_EQ(force.count(), 0u);
      continue;
    }
    ASSERT_EQ(velocity.count(), 1u);
    EXPECT_EQ(velocity.calls()[0].f[1], static_cast<double>(c.share));
    // x = ((1 - 0.5) + 0.5 * share) * 4; m = ((1 - 0.5) + 0.5 * (4 / 4)) * x = x.
    const float x = (0.5f + 0.5f * c.share) * 4.0f;
    ASSERT_EQ(impulse.size(), 6u);
    EXPECT_EQ(impulse[0], x);
    EXPECT_EQ(impulse[1], 0.0f);
    // Applied at the position plus 2 * (u + (0, 1, 0)).
    EXPECT_EQ(impulse[3], 3.0f);
    EXPECT_EQ(impulse[4], 12.0f);
    EXPECT_EQ(events.count(), c.near ? 0u : 1u);
    ASSERT_EQ(impact.size(), 2u);
    EXPECT_EQ(impact[0], 0.25f * x);
    EXPECT_EQ(impact[1], 1.0f);
  }
}

}  // namespace
