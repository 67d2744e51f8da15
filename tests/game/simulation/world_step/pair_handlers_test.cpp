// The pair handlers of a racer against a kind-5 body, of kind 5 against kind 4, and of any entry
// against a kind-6 entry.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kGroupState = 0x82AFE018;
constexpr uint32_t kResetConstant = 0x82000B30;
constexpr float kReset = 0.75f;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kRecentLimit = 0x8200F9B0;
constexpr uint32_t kShapeLift = 0x820063D4;
constexpr uint32_t kSlotRecords = 0x82CDFFF4;

constexpr uint32_t kContactTest = 0x8228D9B0;
constexpr uint32_t kImpact = 0x8225B908;
constexpr uint32_t kMayAct = 0x82231AE0;
constexpr uint32_t kSlotRecord = 0x8232DA90;
constexpr uint32_t kResponse = 0x8223C2A8;
constexpr uint32_t kSecondResponse = 0x8225BB68;
constexpr uint32_t kOrdinary = 0x822810F0;
constexpr uint32_t kNotice = 0x8227FB28;
constexpr uint32_t kGroupEvent = 0x822920D0;
constexpr uint32_t kShared = 0x8229C3D8;
constexpr uint32_t kShapeTest = 0x822535E8;
constexpr uint32_t kEventRecord = 0x820BA2C8;
constexpr uint32_t kOwnedCheck = 0x82280E98;

class HandlerTest : public GuestTest {
 protected:
  HandlerTest() {
    PlaceF32(kResetConstant, kReset);
    pair_ = Alloc(48);
    for (uint32_t k = 0; k < 48; k += 4) PlaceU32(pair_ + k, 0xA5A5A5A5);
  }
  uint32_t Entry(int8_t kind, uint32_t object) {
    const uint32_t entry = Alloc(16);
    PlaceU32(entry + 8, object);
    PlaceU8(entry + 12, static_cast<uint8_t>(kind));
    PlaceU8(entry + 14, 0);
    return entry;
  }
  uint32_t Body() { return Alloc(20480); }
  uint32_t Participant(int32_t kind, int8_t slot) {
    const uint32_t record = Alloc(19200);
    PlaceU32(record + 15328, static_cast<uint32_t>(kind));
    PlaceU8(record + 15480, static_cast<uint8_t>(slot));
    return record;
  }
  void SetPair(uint32_t a, uint32_t b) {
    PlaceU32(pair_ + 36, a);
    PlaceU32(pair_ + 40, b);
  }
  void Run(void (*handler)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair_;
    handler(ctx, base());
  }
  uint32_t pair_;
};

// A racer against a kind-5 body: the ordinary response, or the special path for a body another
// participant spawned moments ago.
TEST_F(HandlerTest, RacerAgainstKindFiveTakesTheOrdinaryOrTheSpecialPath) {
  struct Case {
    const char* what;
    uint8_t hit;
    int8_t racer_slot, owner_slot;
    bool may_act, may_act_back;
    float spawned_ago;  // race clock minus spawn clock
    int32_t racer_kind, owner_kind;
    uint8_t flags;  // the racer body's response flags
    float hit_timer;
    bool second;  // the response has a second part
    enum { kNone, kOrdinaryPath, kSpecialPath } path;
    bool notice;
  } cases[] = {
      {"no contact", 0, 0, 1, true, true, 0.5f, 0, 0, 0, 0, false, Case::kNone, false},
      {"own body", 1, 2, 2, true, true, 0.5f, 0, 0, 0, 0, true, Case::kOrdinaryPath, false},
      {"without a second response", 1, 2, 2, true, true, 0.5f, 0, 0, 0, 0, false,
       Case::kOrdinaryPath, false},
      {"may not act", 1, 0, 1, false, true, 0.5f, 0, 0, 0, 0, false, Case::kOrdinaryPath, false},
      {"spawned long ago", 1, 0, 1, true, true, 2.0f, 0, 0, 0, 0, false, Case::kOrdinaryPath,
       false},
      {"spawned exactly at the limit", 1, 0, 1, true, true, 1.0f, 0, 0, 0, 0, false,
       Case::kOrdinaryPath, false},
      {"owner is a player", 1, 0, 1, true, true, 0.5f, 2, 0, 0, 0, false, Case::kSpecialPath, true},
      {"kind-1 racer, kind-1 owner", 1, 0, 1, true, true, 0.5f, 1, 1, 0, 0, false,
       Case::kSpecialPath, true},
      {"kind-1 racer without pair response", 1, 0, 1, true, true, 0.5f, 1, 1, 0x02, 0, false,
       Case::kOrdinaryPath, false},
      {"kind-2 racer, kind-1 owner", 1, 0, 1, true, true, 0.5f, 2, 1, 0, 0, false,
       Case::kOrdinaryPath, false},
      {"no hit event", 1, 0, 1, true, true, 0.5f, 0, 0, 0x10, 0, false, Case::kSpecialPath, false},
      {"hit timer running", 1, 0, 1, true, true, 0.5f, 0, 0, 0, 0.75f, false, Case::kSpecialPath,
       false},
      {"owner may not act back", 1, 0, 1, true, false, 0.5f, 0, 0, 0, 0, false, Case::kSpecialPath,
       true},
  };
  PlaceF32(kRaceClock, 10.0f);
  PlaceF32(kRecentLimit, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t body_a = Body(), body_b = Body();
    const uint32_t racer = Participant(c.racer_kind, c.racer_slot);
    const uint32_t owner = Participant(c.owner_kind, c.owner_slot);
    PlaceU32(kSlotRecords + 4 * static_cast<uint32_t>(c.owner_slot), owner);
    PlaceU32(body_a + 6912, racer);
    PlaceU8(body_a + 6336, c.flags);
    PlaceF32(body_a + 6880, c.hit_timer);
    PlaceU8(body_a + 627, 9);
    PlaceU8(body_b + 20362, static_cast<uint8_t>(c.owner_slot));
    PlaceF32(body_b + 20328, 10.0f - c.spawned_ago);
    const uint32_t a = Entry(0, body_a), b = Entry(5, body_b);
    SetPair(a, b);
    PlaceVec3(pair_, 1, 2, 3);
    PlaceU32(pair_ + 12, 0x12345678);

    GuestDouble contact(kContactTest, [&](PPCContext& x, uint8_t*) { SetResult(x, c.hit); });
    uint32_t t1 = 0, t2 = 0;
    GuestDouble impact(kImpact, [&](PPCContext& x, uint8_t* m) {
      t1 = x.r6.u32;
      t2 = x.r7.u32;
      rex::StoreF32(m, t1, 11.0f);
      rex::StoreF32(m, t2, 12.0f);
    });
    GuestDouble may_act(kMayAct, [&](PPCContext& x, uint8_t*) {
      SetResult(x, x.r3.u32 == a ? c.may_act : c.may_act_back);
    });
    GuestDouble slot_record(kSlotRecord, [](PPCContext& x, uint8_t* m) {
      SetResult(x, rex::LoadU32(m, kSlotRecords + 4 * x.r4.u32));
    });
    uint32_t t0 = 0, second = 0;
    GuestDouble response(kResponse, [&](PPCContext& x, uint8_t* m) {
      second = x.r6.u32;
      t0 = x.r7.u32;
      rex::StoreF32(m, t0, 10.0f);
      rex::StoreF32(m, x.r9.u32, 13.5f);
      SetResult(x, c.second);
    });
    GuestDouble second_response(kSecondResponse), ordinary(kOrdinary), group_event(kGroupEvent),
        shared(kShared);
    std::vector<uint8_t> notice;
    GuestDouble notice_call(kNotice, [&](PPCContext& x, uint8_t* m) {
      for (uint32_t k = 0; k < 39; ++k) notice.push_back(rex::LoadU8(m, x.r9.u32 + k));
    });

    Run(sub_8229DFE8);

    EXPECT_EQ(U8(pair_ + 44), c.hit);
    ASSERT_EQ(contact.count(), 1u);
    EXPECT_EQ(contact.calls()[0].u32(4), body_a);
    EXPECT_EQ(contact.calls()[0].u32(5), body_b);
    EXPECT_EQ(contact.calls()[0].u32(6), 1u);
    if (c.path == Case::kNone) {
      EXPECT_EQ(F32(pair_ + 32), kReset);
      EXPECT_EQ(impact.count() + response.count() + shared.count(), 0u);
      continue;
    }
    ASSERT_EQ(impact.count(), 1u);
    EXPECT_EQ(impact.calls()[0].u32(5), contact.calls()[0].u32(3));
    if (c.path == Case::kOrdinaryPath) {
      ASSERT_EQ(response.count(), 1u);
      EXPECT_EQ(response.calls()[0].u32(5), contact.calls()[0].u32(3));
      EXPECT_EQ(second_response.count(), c.second ? 1u : 0u);
      if (c.second) {
        EXPECT_EQ(second_response.calls()[0].u32(5), second);
      }
      EXPECT_EQ(F32(pair_ + 32), 13.5f);
      ASSERT_EQ(ordinary.count(), 1u);
      EXPECT_EQ(ordinary.calls()[0].u32(5), t0);
      EXPECT_EQ(ordinary.calls()[0].u32(6), t1);
      EXPECT_EQ(ordinary.calls()[0].u32(7), t2);
      EXPECT_EQ(shared.count() + group_event.count() + notice_call.count(), 0u);
      continue;
    }
    EXPECT_EQ(response.count() + ordinary.count(), 0u);
    ASSERT_EQ(notice_call.count(), c.notice ? 1u : 0u);
    if (c.notice) {
      const GuestCall& call = notice_call.calls()[0];
      EXPECT_EQ(call.u32(3), kGroupState);
      EXPECT_EQ(call.u32(4), body_a);
      EXPECT_EQ(call.u32(5), 15u);
      EXPECT_EQ(call.u32(6), a);
      EXPECT_EQ(call.u32(7), b);
      EXPECT_EQ(call.u32(8), pair_);
      EXPECT_EQ(call.u32(10), 0u);
      auto word = [&](uint32_t k) {
        return uint32_t{notice[k]} << 24 | uint32_t{notice[k + 1]} << 16 |
               uint32_t{notice[k + 2]} << 8 | notice[k + 3];
      };
      EXPECT_EQ(word(0), 0x3F800000u);
      EXPECT_EQ(word(12), 0x12345678u);
      EXPECT_EQ(word(16), 0u);
      EXPECT_EQ(word(20), body_b);
      EXPECT_EQ(word(24) | word(28) | word(32), 0u);
      EXPECT_EQ(notice[36], 0);
      EXPECT_EQ(notice[37], 0);
      EXPECT_EQ(notice[38], 1);
    }
    ASSERT_EQ(group_event.count(), c.may_act_back ? 1u : 0u);
    if (c.may_act_back) {
      EXPECT_EQ(group_event.calls()[0].u32(4), body_b);
      EXPECT_EQ(group_event.calls()[0].u32(5), c.notice ? 9u : 15u);
    }
    ASSERT_EQ(shared.count(), 1u);
    EXPECT_EQ(shared.calls()[0].u32(4), pair_);
    EXPECT_EQ(shared.calls()[0].u32(5), 0u);
  }
}

TEST_F(HandlerTest, KindFiveAgainstKindFourRaisesTheStruckBodysGroupEvent) {
  struct Case {
    uint8_t hit;
    bool may_act;
  } cases[] = {{0, true}, {1, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.hit} * 10 + c.may_act);
    const uint32_t body_a = Body(), body_b = Body();
    PlaceU8(body_b + 627, 200);
    const uint32_t a = Entry(5, body_a), b = Entry(4, body_b);
    SetPair(a, b);
    GuestDouble contact(kContactTest, [&](PPCContext& x, uint8_t*) { SetResult(x, c.hit); });
    GuestDouble may_act(kMayAct, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, a);
      EXPECT_EQ(x.r4.u32, b);
      SetResult(x, c.may_act);
    });
    GuestDouble group_event(kGroupEvent), shared(kShared);
    Run(sub_8229E3E0);
    EXPECT_EQ(F32(pair_ + 32), kReset);
    EXPECT_EQ(U8(pair_ + 44), c.hit);
    EXPECT_EQ(shared.count(), c.hit ? 1u : 0u);
    ASSERT_EQ(group_event.count(), c.hit && c.may_act ? 1u : 0u);
    if (group_event.count()) {
      EXPECT_EQ(group_event.calls()[0].u32(3), kWorld);
      EXPECT_EQ(group_event.calls()[0].u32(4), body_a);
      EXPECT_EQ(group_event.calls()[0].u32(5), 200u);
    }
  }
}

// Against a kind-6 entry: the participant slot the other side acts for, by its class.
TEST_F(HandlerTest, KindSixHandlerWorksOutTheSlotByClass) {
  constexpr uint32_t kGroupSlots = 0x82AFE018 + 24;
  PlaceU8(kGroupSlots + 3, 0xFE);  // slot -2
  struct Case {
    const char* what;
    int8_t cls;
    uint8_t group;
    bool via_aux;     // class 8 naming a body of class `cls`
    int aux_missing;  // 1: no entry, 2: entry without object
    bool ends;        // no slot: the handler ends before the owned-body check
    int32_t slot;
  } cases[] = {
      {"class 0", 0, 15, false, 0, false, -1},
      {"class 7: unsigned byte", 7, 15, false, 0, false, 200},
      {"class 6: owner slot", 6, 3, false, 0, false, -3},
      {"group entry", 4, 3, false, 0, false, -2},
      {"no group, class 2", 2, 15, false, 0, false, 4},
      {"no group, class 4", 4, 15, false, 0, true, 0},
      {"class 8 naming class 6", 6, 15, true, 0, false, -3},
      {"class 8 naming a grouped body", 4, 3, true, 0, false, -2},
      {"class 8 without entry", 6, 15, true, 1, true, 0},
      {"class 8 entry without object", 6, 15, true, 2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t body = Body();
    PlaceU8(body + 624, static_cast<uint8_t>(c.cls));
    PlaceU8(body + 627, c.group);
    PlaceU8(body + 1905, 200);
    PlaceU8(body + 20362, 0xFD);
    PlaceU32(body + 6912, Participant(1, 4));
    uint32_t side = body;
    if (c.via_aux) {
      side = Body();
      PlaceU8(side + 624, 8);
      const uint32_t entry = Entry(7, c.aux_missing == 2 ? 0 : body);
      PlaceU32(side + 800, c.aux_missing == 1 ? 0 : entry);
    }
    const uint32_t a = Entry(4, side), b = Entry(6, Alloc(128));
    SetPair(a, b);
    GuestDouble shape(kShapeTest, [](PPCContext& x, uint8_t*) { SetResult(x, 1); });
    GuestDouble owned(kOwnedCheck, [](PPCContext& x, uint8_t*) { SetResult(x, 1); });
    GuestDouble shared(kShared), event_record(kEventRecord);
    Run(sub_8229E9C0);
    EXPECT_EQ(event_record.count(), 0u);
    if (c.ends) {
      EXPECT_EQ(owned.count(), 0u);
      continue;
    }
    ASSERT_EQ(owned.count(), 1u);
    EXPECT_EQ(owned.calls()[0].u32(4), b);
    EXPECT_EQ(static_cast<int32_t>(owned.calls()[0].u32(5)), c.slot);
    ASSERT_EQ(shared.count(), 1u);
    EXPECT_EQ(shared.calls()[0].u32(5), 1u);
  }
}

TEST_F(HandlerTest, KindSixHandlerTellsARacersEventRecordAndChecksExclusion) {
  // The lift is added after the product is rounded: fused, y would keep the 2^-24.
  const float lift_factor = 1.0f + 0x1p-12f;
  PlaceF32(kShapeLift, lift_factor);
  struct Case {
    const char* what;
    bool shape_hit, owned_ok;
    uint8_t excluded_a, excluded_b;
    bool shared;
  } cases[] = {
      {"meets", true, true, 0, 0, true},
      {"shapes apart", false, true, 0, 0, false},
      {"owned check refuses", true, false, 0, 0, false},
      {"racer excluded", true, true, 1, 0, false},
      {"owned body excluded", true, true, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t body = Body(), owned_body = Alloc(128);
    const uint32_t racer = Participant(0, 5);
    PlaceU32(body + 6912, racer);
    PlaceVec3(body + 176, 3, 4, 12);
    PlaceU8(owned_body + 66, 2);
    const uint32_t transform_a = Alloc(64), box_a = Alloc(32);
    const uint32_t transform_b = Alloc(64), box_b = Alloc(32);
    PlaceVec3(transform_b + 48, 7, -1, 9);
    PlaceU32(transform_b + 60, 0x11223344);
    PlaceF32(box_b + 4, lift_factor);
    const uint32_t a = Entry(1, body), b = Entry(6, owned_body);
    PlaceU32(a, transform_a);
    PlaceU32(a + 4, box_a);
    PlaceU32(b, transform_b);
    PlaceU32(b + 4, box_b);
    PlaceU8(a + 14, c.excluded_a);
    PlaceU8(b + 14, c.excluded_b);
    SetPair(a, b);
    const uint32_t rows = Alloc(1024);
    PlaceU32(0x82CCB1E4, rows);

    GuestDouble shape(kShapeTest, [&](PPCContext& x, uint8_t*) { SetResult(x, c.shape_hit); });
    GuestDouble owned(kOwnedCheck, [&](PPCContext& x, uint8_t*) { SetResult(x, c.owned_ok); });
    GuestDouble shared(kShared);
    std::vector<uint32_t> point;
    GuestDouble event_record(kEventRecord, [&](PPCContext& x, uint8_t* m) {
      for (uint32_t k = 0; k < 16; k += 4) point.push_back(rex::LoadU32(m, x.r7.u32 + k));
    });
    Run(sub_8229E9C0);

    ASSERT_EQ(shape.count(), 1u);
    const GuestCall& test = shape.calls()[0];
    EXPECT_EQ(test.u32(3), box_b);
    EXPECT_EQ(test.u32(4), transform_b);
    EXPECT_EQ(test.u32(5), box_a);
    EXPECT_EQ(test.u32(6), transform_a);
    EXPECT_EQ(test.u32(7), body + 112);
    if (!c.shape_hit) {
      EXPECT_EQ(event_record.count() + owned.count() + shared.count(), 0u);
      continue;
    }
    ASSERT_EQ(event_record.count(), 1u);
    const GuestCall& told = event_record.calls()[0];
    EXPECT_EQ(told.u32(3), racer + 13696);
    EXPECT_EQ(told.u32(4), 1u);
    EXPECT_EQ(told.u32(5), rows + 2 * 192);
    EXPECT_EQ(told.u32(6), b);
    EXPECT_EQ(told.f[1], 13.0);
    ASSERT_EQ(point.size(), 4u);
    EXPECT_EQ(point[0], 0x40E00000u);
    EXPECT_EQ(point[1], std::bit_cast<uint32_t>(0x1p-11f));
    EXPECT_EQ(point[2], 0x41100000u);
    EXPECT_EQ(point[3], 0x11223344u);
    ASSERT_EQ(owned.count(), 1u);
    EXPECT_EQ(owned.calls()[0].u32(5), 5u);
    EXPECT_EQ(shared.count(), c.shared ? 1u : 0u);
  }
}

}  // namespace
