// Effect dispatch of an entity pair by the kinds of its two entities, with the racers' readiness
// checks; and the start of a body's timed record with its aim point and decision.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kState = 0x827A7DD0;

class PairEffectsTest : public GuestTest {
 protected:
  PairEffectsTest() {
    pair = Alloc(48);
    for (uint32_t i = 0; i < 2; ++i) {
      entry[i] = Alloc(16);
      object[i] = Alloc(15000);
      participant[i] = Alloc(15300);
      linked[i] = Alloc(15800);
      PlaceU32(entry[i] + 8, object[i]);
      PlaceU32(object[i] + 6912, participant[i]);
      PlaceU32(object[i] + 14656, linked[i]);
      PlaceU8(linked[i] + 15732, 1);
      const uint32_t placed = Alloc(80);
      PlaceU32(object[i] + 640, placed);
      PlaceU8(placed + 66, uint8_t(2 + i));
    }
    // A kind-0 body's readiness byte +14657 lies where a kind-1 body keeps its linked record's
    // address (+14656): the address's second byte, non-zero here, makes it ready.
    EXPECT_NE(U8(object[0] + 14657), 0);
    PlaceU32(pair + 36, entry[0]);
    PlaceU32(pair + 40, entry[1]);
    PlaceU32(0x82CCB1E4, 0x82500000);
  }
  void Kinds(int8_t a, int8_t b) {
    PlaceU8(entry[0] + 12, uint8_t(a));
    PlaceU8(entry[1] + 12, uint8_t(b));
  }
  void Dispatch() { Call(ctx, base(), sub_820EA4D8, kState, pair); }

  uint32_t pair = 0, entry[2]{}, object[2]{}, participant[2]{}, linked[2]{};
  CallOrder order;
  GuestDouble racers{0x820E0288, order.Recorder("racers")};
  GuestDouble racer_entry{0x820E09A0, order.Recorder("racer-entry")};
  GuestDouble racer_five{0x820B4E78, order.Recorder("racer-five")};
  GuestDouble racer_placed{0x820E0FB0, order.Recorder("racer-placed")};
  GuestDouble racer_eight{0x820E12E8, order.Recorder("racer-eight")};
  GuestDouble entries{0x820CAF28, order.Recorder("entries")};
  GuestDouble entry_object{0x820CB060, order.Recorder("entry-object")};
};

TEST_F(PairEffectsTest, RoutineByKinds) {
  struct Case {
    int8_t ka, kb;
    const char* routine;  // "" for none
  } cases[] = {
      {0, 0, "racers"},
      {2, 1, "racers"},
      {0, 3, "racer-entry"},
      {4, 1, "racer-entry"},
      {5, 0, "racer-five"},
      {0, 6, ""},
      {2, 7, "racer-placed"},
      {8, 1, "racer-eight"},
      {3, 4, "entries"},
      {5, 5, "entries"},
      {3, 3, ""},
      {4, 6, ""},
      {7, 3, "entry-object"},
      {8, 5, "entry-object"},
      {7, 8, "entry-object"},
      {7, 7, ""},
      {6, 8, ""},
      {8, 8, ""},
      {-1, 0, ""},
      {0, 9, ""},
      {9, 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.ka) << "," << int(c.kb));
    order.names.clear();
    Kinds(c.ka, c.kb);
    Dispatch();
    EXPECT_EQ(order.names, std::string(c.routine).empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.routine});
  }
}

TEST_F(PairEffectsTest, ArgumentsOrderedByKind) {
  // Kinds 5 and 0: the kind-0 entity (B) first.
  Kinds(5, 0);
  Dispatch();
  ASSERT_EQ(racer_five.count(), 1u);
  EXPECT_EQ(racer_five.calls()[0].u32(3), kState);
  EXPECT_EQ(racer_five.calls()[0].u32(4), object[1]);
  EXPECT_EQ(racer_five.calls()[0].u32(5), object[0]);
  EXPECT_EQ(racer_five.calls()[0].u32(6), pair);
  // Equal kinds: entity B first; entries passed as entries.
  Kinds(4, 4);
  Dispatch();
  EXPECT_EQ(entries.calls()[0].u32(4), entry[1]);
  EXPECT_EQ(entries.calls()[0].u32(5), entry[0]);
  // A placed object's effect record by its index.
  Kinds(1, 7);
  Dispatch();
  EXPECT_EQ(racer_placed.calls()[0].u32(4), object[0]);
  EXPECT_EQ(racer_placed.calls()[0].u32(5), object[1]);
  EXPECT_EQ(racer_placed.calls()[0].u32(7), 0x82500000u + 192 * 3);
  Kinds(8, 4);
  Dispatch();
  EXPECT_EQ(entry_object.calls()[0].u32(4), entry[1]);
  EXPECT_EQ(entry_object.calls()[0].u32(5), object[0]);
  EXPECT_EQ(entry_object.calls()[0].u32(7), 0u);
  Kinds(4, 1);
  Dispatch();
  EXPECT_EQ(racer_entry.calls()[0].u32(5), entry[0]);
}

TEST_F(PairEffectsTest, RacerChecksFirstEntityFirst) {
  struct Case {
    const char* what;
    int8_t ka, kb;
    uint32_t field;  // a readiness field of entity A's records to clear, or of B's
    bool of_b;
    uint8_t value;
    bool drawn;
  } cases[] = {
      {"kind 0 not ready", 0, 0, 14657, true, 0, false},
      {"second kind 0 not ready", 0, 0, 14657, false, 0, false},
      {"kind 1 linked not ready", 1, 1, 15732, false, 0, false},
      {"away participant", 2, 2, 15220, true, 1, false},
      {"second is not checked against a kind 5", 0, 5, 14657, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    const uint32_t i = c.of_b ? 1 : 0;
    const uint32_t at = c.field == 15732   ? linked[i] + 15732
                        : c.field == 15220 ? participant[i] + 15220
                                           : object[i] + 14657;
    const uint8_t kept = U8(at);
    PlaceU8(at, c.value);
    Kinds(c.ka, c.kb);
    Dispatch();
    EXPECT_EQ(order.names.size(), c.drawn ? 1u : 0u);
    PlaceU8(at, kept);
  }
}

class TimedRecordTest : public GuestTest {
 protected:
  TimedRecordTest() {
    q = Alloc(64);
    body = Alloc(20400);
    vector = Alloc(16);
    transform = Alloc(64);
    for (uint32_t i = 0; i < 64; ++i) PlaceU8(q + i, 0xEE);
    PlaceU32(body + 516, transform);
    PlaceVec3(transform + 32, 0.0f, 0.5f, -1.0f);
    PlaceVec3(transform + 48, 10.0f, 20.0f, 30.0f);
    PlaceVec3(vector, 1.0f, 2.0f, 3.0f);
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x8200F9A8, 4.0f);
    PlaceF32(0x8200D594, 1.0f / 4294967296.0f);
    PlaceF32(0x8200ED7C, 0.01f);
    PlaceF32(0x8200D88C, 0.5f);
  }
  uint32_t Start() { return Call(ctx, base(), sub_820E9770, q, vector, 0x5A5Au, body).u32(); }
  uint32_t q = 0, body = 0, vector = 0, transform = 0;
  GuestDouble aim{0x820DD1A0};
};

TEST_F(TimedRecordTest, StartedWithAimAndDecision) {
  PlaceU8(0x828BA56F, 1);
  PlaceU8(0x82AA3381, 1);
  struct Case {
    uint8_t fixed_byte, decision;
  } cases[] = {{49, 1}, {50, 0}, {0, 1}};
  for (const Case& c : cases) {
    PlaceU8(body + 20360, c.fixed_byte);
    EXPECT_EQ(Start(), 1u);
    EXPECT_EQ(U8(q + 54), c.decision) << int(c.fixed_byte);
  }
  EXPECT_EQ(F32(q), 0.125f);
  EXPECT_EQ(F32(q + 4), 0.125f);
  EXPECT_EQ(U8(q + 52), 0);
  EXPECT_EQ(F32(q + 24), 3.0f);
  EXPECT_EQ(U32(q + 48), 0x5A5Au);
  EXPECT_EQ(F32(q + 32), 10.0f);
  EXPECT_EQ(F32(q + 36), 22.0f);
  EXPECT_EQ(F32(q + 40), 26.0f);
  EXPECT_EQ(aim.count(), 0u);

  // The generator: A' = (A << 16) + signed upper half + B, B' = B + A'.
  PlaceU8(0x828BA56F, 0);
  PlaceU8(0x82AA3381, 0);
  struct Draw {
    uint32_t a, b, next_a, next_b;
    uint8_t decision;
  } draws[] = {{0, 0, 0, 0, 1},
               {0xFFFF0000, 0x10, 0x0F, 0x1F, 1},
               {0x0000C000, 0, 0xC0000000, 0xC0000000, 0}};
  for (const Draw& d : draws) {
    PlaceU32(0x82AFE148, d.a);
    PlaceU32(0x82AFE14C, d.b);
    Start();
    EXPECT_EQ(U32(0x82AFE148), d.next_a);
    EXPECT_EQ(U32(0x82AFE14C), d.next_b);
    EXPECT_EQ(U8(q + 54), d.decision);
  }
  ASSERT_EQ(aim.count(), 3u);
  EXPECT_EQ(aim.calls()[0].u32(3), q);
  EXPECT_EQ(aim.calls()[0].u32(4), body);
}

}  // namespace
