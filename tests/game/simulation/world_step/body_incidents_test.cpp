// Incidents of a body and their triggers, and the attach and release of a participant record.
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

constexpr uint32_t kIncidentSlot = 0x82400A00;  // slot 32 of the game-mode handler
constexpr uint32_t kEndSlot = 0x82400A10;       // slot 14 of the bodies' class table

class IncidentTest : public GuestTest {
 protected:
  IncidentTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8203BE20, 1.0f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8203C3B8, 6.0f);
    PlaceF32(0x8200D098, 7.0f);
    PlaceF32(0x8202C4F0, 8.0f);
    PlaceF32(0x82AB6FA4, 33.0f);
    PlaceU8(0x828BA56F, 0);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(256);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 32, kIncidentSlot);
    body = NewBody();
  }
  uint32_t NewBody() {
    const uint32_t b = Alloc(20480), table = Alloc(128), state = Alloc(13000), entry = Alloc(16);
    const uint32_t transform = Alloc(64);
    PlaceU32(b, table);
    PlaceU32(table + 4 * 14, kEndSlot);
    PlaceU32(b + 2664, state);
    PlaceU32(b + 632, entry);
    PlaceU32(b + 516, transform);
    PlaceVec3(transform + 48, 1, 2, 3);
    PlaceVec3(transform + 32, 0, 0, 1);
    PlaceF32(b + 188, 10.0f);
    return b;
  }
  uint32_t State(uint32_t b) const { return U32(b + 2664); }
  void Incident(uint32_t b, uint32_t point, uint32_t r6, uint32_t r7, double f1, double f2) {
    ctx.r3.u64 = b;
    ctx.r4.u64 = point;
    ctx.r6.u64 = r6;
    ctx.r7.u64 = r7;
    ctx.f1.f64 = f1;
    ctx.f2.f64 = f2;
    sub_8228EC50(ctx, base());
  }
  uint32_t body;
  GuestDouble response_{0x822461B8}, state_step_{0x8228C4E8}, told_{kIncidentSlot}, end_{kEndSlot},
      pre_{0x8228C1D0};
};

TEST_F(IncidentTest, AnIncidentIsRecordedUnlessOneIsLocked) {
  struct Case {
    const char* what;
    uint8_t flags_before, state_before;
    uint8_t entry_state;
    bool recorded;
    uint8_t flags_after;
  } cases[] = {
      {"fresh", 0x06, 0, 0, true, 0x19},
      {"already in state 2 keeps bit 0", 0x00, 2, 0, true, 0x18},
      {"under way but entry below 3: restarts", 0x10, 2, 2, true, 0x18},
      {"under way and locked", 0x10, 2, 3, false, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t b = NewBody(), state = State(b);
    PlaceU8(state + 12893, c.flags_before);
    PlaceU8(state + 12892, c.state_before);
    PlaceU8(U32(b + 632) + 12, c.entry_state);
    PlaceF32(state + 12864, -1.0f);
    const uint32_t point = Alloc(16);
    PlaceVec3(point, 4, 5, 6);
    const size_t ends = end_.count();
    Incident(b, point, 1, 0, 0.5, 3.0);
    EXPECT_EQ(F32(state + 12864), c.recorded ? 4.0f : -1.0f);
    EXPECT_EQ(U8(state + 12893), c.flags_after);
    EXPECT_EQ(end_.count() - ends, c.recorded ? 1u : 0u);
    if (!c.recorded) continue;
    EXPECT_EQ(F32(state + 12876), 33.0f);
    EXPECT_EQ(U8(state + 12892), 2);
    EXPECT_EQ(F32(b + 4508), 6.0f);
    EXPECT_EQ(F32(b + 4520), 8.0f);
    EXPECT_EQ(F32(b + 4512), 0.5f);
    EXPECT_EQ(F32(b + 4516), 1.0f);  // 0.5 * 3 capped at one
    EXPECT_EQ(told_.calls().back().u32(4), b);
  }
}

TEST_F(IncidentTest, ASlowBodyTakesThePreIncidentStep) {
  for (float speed : {1.0f, 3.0f}) {
    PlaceF32(body + 188, speed);
    const size_t before = pre_.count();
    Incident(body, Alloc(16), 0, 1, 1.0, 1.0);
    EXPECT_EQ(pre_.count() - before, speed < 2.0f ? 1u : 0u);
    EXPECT_EQ(F32(body + 4520), 7.0f);
  }
}

TEST_F(IncidentTest, IncidentsAheadOfTheBody) {
  GuestDouble incident(0x8228EC50);
  const uint32_t control_holder = Alloc(256), control = Alloc(9000), offset = Alloc(16);
  PlaceU32(body + 2660, control_holder);
  PlaceU32(control_holder + 128, control);
  PlaceF32(body + 472, 4.0f);
  PlaceU32(control + 8640, offset);
  PlaceVec3(offset, 1, 1, 1);
  const uint32_t transform = U32(body + 516);
  PlaceVec3(transform, 1, 0, 0);
  PlaceVec3(transform + 16, 0, 1, 0);
  for (uint8_t local : {uint8_t{0}, uint8_t{1}}) {
    PlaceU8(control + 8679, local);
    ctx.r3.u64 = body;
    ctx.r5.u64 = 0;
    ctx.r6.u64 = 1;
    ctx.f1.f64 = 1.0;
    ctx.f2.f64 = 1.0;
    sub_82290CE8(ctx, base());
    const GuestCall& call = incident.calls().back();
    EXPECT_EQ(call.u32(6), 0u);
    EXPECT_EQ(call.u32(7), 1u);
    // Ahead by 4 * 0.5 along forward, or at the local offset (1, 1, 1).
    EXPECT_EQ(F32(call.u32(4)), local ? 2.0f : 1.0f);
    EXPECT_EQ(F32(call.u32(4) + 8), local ? 4.0f : 5.0f);
  }
}

TEST_F(IncidentTest, AnImpactAtTheBodyThrowsIt) {
  PlaceF32(0x8203C3F8, 1.0f);
  PlaceF32(0x82011060, 0.5f);
  PlaceVec3(0x8268E620, 0, 1, 0);
  const uint32_t linked = NewBody();
  struct Case {
    const char* what;
    uint8_t mode, online, from_network, coupled;
    float strength;
    std::vector<std::pair<int, uint32_t>> throws;  // 0 = the body, 1 = linked; flags
    bool message;
  } cases[] = {
      {"mode clear: incident only", 0, 0, 0, 0, 9, {}, false},
      {"online", 1, 1, 0, 0, 9, {{0, 16}}, true},
      {"strong, coupled", 1, 0, 0, 1, 5, {{0, 1}, {1, 2}}, true},
      {"medium, from the network", 1, 0, 1, 0, 3, {{0, 16}}, false},
      {"weak", 1, 0, 0, 0, 1, {{0, 2}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble incident(0x8228EC50), event(0x82292358), message(0x820A5F88), detach(0x82260870);
    std::vector<std::pair<int, uint32_t>> throws;
    GuestDouble thrown(0x82261D70, [&](PPCContext& x, uint8_t*) {
      throws.push_back({x.r3.u32 == body ? 0 : 1, x.r4.u32});
    });
    PlaceU8(0x828BA56F, c.mode);
    PlaceU8(0x82AA3381, c.online);
    PlaceU8(body + 19640, c.coupled);
    PlaceU32(body + 19636, linked);
    const uint32_t block = Alloc(32);
    PlaceF32(block + 8, 4.0f);
    ctx.r4.u64 = body;
    ctx.r6.u64 = block;
    ctx.r7.u64 = c.from_network;
    ctx.f1.f64 = c.strength;
    sub_82295C50(ctx, base());
    ASSERT_EQ(incident.count(), 1u);
    EXPECT_EQ(incident.calls()[0].u32(4), U32(body + 516) + 48);
    EXPECT_EQ(throws, c.throws);
    EXPECT_EQ(message.count(), c.message ? 1u : 0u);
    EXPECT_EQ(detach.count(), c.mode && c.coupled ? 1u : 0u);
  }
}

TEST_F(IncidentTest, TheLighterBodyTakesTheIncidentAtTheContact) {
  PlaceF32(0x8203CF54, 0.5f);
  PlaceF32(0x825F9160, 2.0f);
  struct Case {
    float mass_a, mass_b;
    int takes;  // 0 = A
  } cases[] = {{2, 1, 1}, {1, 2, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    const uint32_t a = NewBody(), b = NewBody();
    PlaceF32(a + 496, c.mass_a);
    PlaceF32(b + 496, c.mass_b);
    GuestDouble incident(0x8228EC50), response(0x822461B8);
    ctx.r4.u64 = a;
    ctx.r5.u64 = b;
    ctx.r6.u64 = 0x82100000;
    ctx.f1.f64 = 1.0;
    sub_8228F5E0(ctx, base());
    EXPECT_EQ(incident.calls()[0].u32(3), c.takes ? b : a);
    EXPECT_EQ(incident.calls()[0].f[1], 1.5);  // 0.5 * 2 + 0.5
    EXPECT_EQ(response.calls()[0].u32(3), c.takes ? a : b);
  }
}

TEST_F(IncidentTest, CollisionResponsesByStrength) {
  PlaceF32(0x8200F9B8, 2.0f);
  PlaceF32(0x8202C4D4, 3.0f);
  const uint32_t a = NewBody(), b = NewBody();
  PlaceU8(b + 624, 1);
  struct Case {
    uint8_t hit, b_only;
    double strength;
    std::vector<uint32_t> responses;
    bool impact;
  } cases[] = {
      {0, 0, 2.0, {}, false},  {0, 0, 2.5, {a, b}, false}, {1, 0, 3.0, {}, false},
      {1, 1, 4.0, {b}, false}, {1, 0, 4.0, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> responses;
    GuestDouble response(0x822461B8,
                         [&](PPCContext& x, uint8_t*) { responses.push_back(x.r3.u32); });
    GuestDouble impact(0x82295C50), sound(0x822C9A28);
    ctx.r4.u64 = a;
    ctx.r5.u64 = b;
    ctx.r7.u64 = c.hit;
    ctx.r9.u64 = c.b_only;
    ctx.f1.f64 = c.strength;
    sub_82299818(ctx, base());
    EXPECT_EQ(responses, c.responses);
    EXPECT_EQ(impact.count(), c.impact ? 1u : 0u);
    EXPECT_EQ(sound.count(), c.impact ? 1u : 0u);
  }
}

TEST_F(IncidentTest, RandomIncidentsDrawOnlyWhenTheLevelTestPasses) {
  PlaceF32(0x8203BEE0, 1.0f);
  PlaceF32(0x8203C40C, 0.0f);
  PlaceF32(0x8203F224, 1.0f);
  PlaceF32(0x8203BE64, 1.0f / 4294967296.0f);
  PlaceF32(0x8203BEE8, 0.75f);
  const uint32_t record = 0x82AFE018;
  struct Case {
    float level;
    uint8_t surface;
    uint8_t locked;
    bool draws;
  } cases[] = {{5, 0, 0, true}, {0, 39, 0, true}, {0, 0, 0, false}, {5, 0, 1, false}};
  for (const Case& c : cases) {
    GuestDouble incident(0x8228EC50);
    PlaceU32(record + 304, 0);
    PlaceU32(record + 308, 0x40000000);  // draw 0.25
    PlaceF32(body + 4388, c.level);
    PlaceF32(body + 356, 0.0f);
    PlaceU8(body + 401, c.surface);
    PlaceU8(State(body) + 12893, c.locked ? 0x10 : 0);
    PlaceF32(body + 404, 0.5f);  // chance 0.5 above the draw
    ctx.r3.u64 = record;
    ctx.r4.u64 = body;
    sub_8228F6A0(ctx, base());
    EXPECT_EQ(U32(record + 308) != 0x40000000u, c.draws);
    EXPECT_EQ(incident.count(), c.draws ? 1u : 0u);
    if (c.draws) {
      EXPECT_EQ(incident.calls()[0].f[1], 0.75);
    }
  }
}

// Attach and release.
TEST_F(GuestTest, AttachTakesANewHandleAndResetsTheEventFields) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x8200D098, -1.0f);
  PlaceF32(0x8200F9F4, 2.0f);
  const uint32_t body = Alloc(37344), record = Alloc(19200);
  rex::StoreU64(base(), record + 15408, 0x1122334455667788ull);
  PlaceU8(record + 15480, 2);
  GuestDouble release(0x8227D910);
  GuestDouble take(0x8227D828, [](PPCContext& x, uint8_t*) { SetResult(x, 0x4321); });
  GuestDouble parts(0x8228DBA8, [](PPCContext& x, uint8_t*) { SetResult(x, 0x99); });
  GuestDouble leaf1(0x82246940), leaf2(0x82263110);
  for (uint32_t handle : {0u, 0x1234u}) {
    PlaceU32(body + 6532, handle);
    ctx.r3.u64 = body;
    ctx.r4.u64 = record;
    sub_8228F0D8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 0x99u);
    EXPECT_EQ(U32(body + 2664), record + 256);
    EXPECT_EQ(U32(body + 2660), record + 16);
    EXPECT_EQ(U32(body + 6912), record);
    EXPECT_EQ(U32(body + 14684), record);
    EXPECT_EQ(U8(body + 627), 15);
    EXPECT_EQ(take.calls().back().r[5], 0x1122334455667788ull);
    EXPECT_EQ(parts.calls().back().u32(6), 0x4321u);
    EXPECT_EQ(F32(body + 14676), 2.0f);
    EXPECT_EQ(U32(0x82AA5164 + 644), ~U32(0x82AA5164 + 648));
    EXPECT_EQ(U32(0x82AA5164 + 724 + 8), 0u);
  }
  // The zero handle was not released; the second attach released 0x1234.
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(4), 0x1234u);

  GuestDouble pool(0x82284790), empty(0x8212BB98);
  PlaceU32(body + 6532, 0);
  ctx.r3.u64 = body;
  sub_8228E390(ctx, base());
  EXPECT_EQ(release.count(), 2u);
  EXPECT_EQ(release.calls()[1].u32(4), 0u);
  EXPECT_EQ(U8(body + 37300), 1);
}

}  // namespace
