// Gate slots over a small path with its point-to-record map: release, the waiting and clearance
// tests, the record held before the stop line, the distance at a node position; and the phases of
// a timed element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82ABBF70, kRoutes = 0x82AEED40, kPaths = 0x82AB73B4;
constexpr uint32_t kNone = 0x8200D098;
constexpr float kNoneValue = -99.0f;

uint32_t Route(uint32_t n) { return kRoutes + 80 * n; }
uint32_t Path(uint32_t n) { return kPaths + 76 * n; }

// Path 2 has nodes at distances 0 (position 0), 10, 20, ... 90 (position 9); its node 0 is global
// point 100. Gate slot 0 on path 2: detection node 3, stop node 6.
class GateTest : public GuestTest {
 protected:
  GateTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(kNone, kNoneValue);
    map = Alloc(16000);
    for (uint32_t i = 0; i < 16000; i += 4) PlaceU32(map + i, 0xFFFFFFFF);
    PlaceU32(kWorld + 0x3EC78, map);
    header = Alloc(32);
    entries = Alloc(8 * 9);
    for (uint32_t j = 0; j < 9; ++j) PlaceF32(entries + 8 * j, 10.0f * float(j + 1));
    PlaceU32(header + 4, entries);
    PlaceU32(header + 16, 9);
    PlaceU32(Path(2), header);
    PlaceU16(Path(2) + 4, 100);
    PlaceU8(Path(2) + 70, 0xFF);
    gate = Alloc(32);
    layout = Alloc(128);
    PlaceU32(gate, layout);
    for (uint32_t k = 0; k < 4; ++k) PlaceU8(gate + 16 + k, 0xFF);
    PlaceU8(gate + 23, 0xFF);
    PlaceU8(gate + 24, 0xFF);
    PlaceU8(gate + 28, 0);
    PlaceU32(layout + 0, 2);
    PlaceU32(layout + 24, 3);
    PlaceU32(layout + 40, 6);
    PlaceU32(layout + 84, 0);
    for (uint32_t n = 0; n < 6; ++n) {
      PlaceU8(Route(n) + 69, uint8_t(n));
      PlaceU8(Route(n) + 61, 2);
      PlaceU8(Route(n) + 65, 0xFF);
      PlaceU8(Route(n) + 66, 1);
      PlaceF32(Route(n) + 16, 5.0f);
    }
  }
  void Put(uint32_t n, float position) {
    PlaceF32(Route(n) + 44, position);
    PlaceU8(map + 100 + uint32_t(position), uint8_t(n));
  }
  uint32_t map = 0, header = 0, entries = 0, gate = 0, layout = 0;
};

TEST_F(GateTest, DistanceAtAPosition) {
  struct Case {
    float x, distance;
  } cases[] = {{0.0f, 0.0f},  {0.5f, 5.0f},   {1.0f, 10.0f}, {2.25f, 22.5f},
               {9.0f, 90.0f}, {12.0f, 90.0f}, {-3.0f, 0.0f}, {NAN, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_82327F80, Path(2), double(c.x)).f32(), c.distance) << c.x;
  }
}

TEST_F(GateTest, WaitingAndClearance) {
  struct Case {
    float position;  // of a record at the detection node; < 0: none
    uint32_t free;
  } cases[] = {{-1, 1}, {3.5f, 0}};
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 16; ++i) PlaceU8(map + 100 + i, 0xFF);
    if (c.position >= 0) Put(1, c.position);
    EXPECT_EQ(Call(ctx, base(), sub_82326670, gate, 0u).u32(), c.free);
    EXPECT_EQ(Call(ctx, base(), sub_82326848, gate, 0u).u32(), c.free);
    EXPECT_EQ(Call(ctx, base(), sub_82326848, gate, 0xFFFFFFFFu).u32(), 1u) << "no slot test";
  }
  // A record at the detection node but already past the stop node tests free; one whose whole
  // node equals the stop node waits.
  PlaceU8(map + 103, 1);
  PlaceF32(Route(1) + 44, 7.0f);
  EXPECT_EQ(Call(ctx, base(), sub_82326670, gate, 0u).u32(), 1u);
  PlaceF32(Route(1) + 44, 6.9f);
  EXPECT_EQ(Call(ctx, base(), sub_82326670, gate, 0u).u32(), 0u);
  // Slot 1 of a gate without it is always free.
  EXPECT_EQ(Call(ctx, base(), sub_82326670, gate, 1u).u32(), 1u);

  // Junctions: slot 0's probe is the node after its stop node; the gate has no slot 1, so one
  // junction more is scanned (index 2, on path 2 with stop node 8 and bound 9).
  PlaceU8(map + 103, 0xFF);
  PlaceU32(layout + 8, 2);
  PlaceU32(layout + 48, 8);
  PlaceU32(layout + 56, 7);
  PlaceU32(layout + 64, 9);
  PlaceU32(layout + 84, 2);
  Put(4, 7.5f);  // at node 7, the probe of junction 0, within its bound 7
  EXPECT_EQ(Call(ctx, base(), sub_82326848, gate, 0xFFFFFFFFu).u32(), 0u);
  PlaceU32(layout + 56, 6);
  EXPECT_EQ(Call(ctx, base(), sub_82326848, gate, 0xFFFFFFFFu).u32(), 1u) << "past its bound";
  Put(5, 9.0f);  // at node 9, the probe of junction 2
  EXPECT_EQ(Call(ctx, base(), sub_82326848, gate, 0xFFFFFFFFu).u32(), 0u);
}

TEST_F(GateTest, HoldingAndReleasing) {
  // Records 3 (position 7, past the stop line), 2 (position 4.5) and 1 (position 2, before the
  // detection node) follow each other from the path's head.
  PlaceU8(Path(2) + 70, 3);
  Put(3, 7.0f);
  Put(2, 4.5f);
  Put(1, 2.0f);
  PlaceU8(map + 107, 0xFF);  // the map names the record at the stop node only
  PlaceU8(Route(3) + 65, 2);
  PlaceU8(Route(2) + 65, 1);
  Call(ctx, base(), sub_82330238, gate, 0u);
  EXPECT_EQ(U8(gate + 16), 2);
  EXPECT_EQ(U8(Route(2) + 66), 2);
  EXPECT_EQ(F32(Route(2) + 16), 60.0f - 45.0f);
  EXPECT_EQ(U8(Route(3) + 66), 1);

  // Held: the distance follows the record, never below the floor.
  PlaceF32(Route(2) + 44, 6.5f);
  Call(ctx, base(), sub_82330238, gate, 0u);
  EXPECT_EQ(F32(Route(2) + 16), 0.0f);
  // A held record that left the path is let go.
  PlaceU8(Route(2) + 61, 4);
  Call(ctx, base(), sub_82330238, gate, 0u);
  EXPECT_EQ(U8(gate + 16), 0xFF);
  EXPECT_EQ(U8(Route(2) + 66), 1);
  EXPECT_EQ(F32(Route(2) + 16), kNoneValue);

  // The record the gate passes over is skipped once; the next one qualifies.
  PlaceU8(Route(2) + 61, 2);
  PlaceF32(Route(2) + 44, 4.5f);
  PlaceF32(Route(1) + 44, 5.0f);
  PlaceU8(gate + 23, 3);
  Call(ctx, base(), sub_82330238, gate, 0u);
  EXPECT_EQ(U8(gate + 16), 2) << "3 passed over, 2 held";
  PlaceU8(gate + 24, 2);
  PlaceU8(Path(2) + 70, 2);
  Call(ctx, base(), sub_82326600, gate, 0u);
  Call(ctx, base(), sub_82330238, gate, 0u);
  EXPECT_EQ(U8(gate + 16), 1) << "2 tracked, 1 held";

  // Release only lets go of a held record; slot 1 of a gate without it does nothing.
  PlaceU8(Route(1) + 66, 1);
  Call(ctx, base(), sub_82326600, gate, 0u);
  EXPECT_EQ(U8(gate + 16), 0xFF);
  EXPECT_EQ(F32(Route(1) + 16), 50.0f - 50.0f + 10.0f) << "a released record keeps its distance";
  PlaceU8(gate + 17, 4);
  PlaceU8(Route(4) + 66, 2);
  Call(ctx, base(), sub_82326600, gate, 1u);
  Call(ctx, base(), sub_82330238, gate, 1u);
  EXPECT_EQ(U8(gate + 17), 4);
  EXPECT_EQ(U8(Route(4) + 66), 2);
}

class TimedElementTest : public GuestTest {
 protected:
  TimedElementTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(kNone, kNoneValue);
    element = Alloc(24);
    layout = Alloc(32);
    timing = Alloc(16);
    PlaceU32(element, layout);
    PlaceU32(element + 4, timing);
    PlaceU8(layout + 21, 2);
  }
  void Durations(float d0, float d1, float d2) {
    PlaceF32(timing + 8, d0);
    PlaceF32(timing + 12, d1);
    PlaceF32(timing + 4, d2);
  }
  uint32_t element = 0, layout = 0, timing = 0;
  GuestDouble keep{0x82328598}, changed{0x82332250};
};

TEST_F(TimedElementTest, PhasesMoveOnToTheNextWithADuration) {
  struct Case {
    uint8_t phase;
    float d0, d1, d2, since, current;
    int next;  // -1: stays
  } cases[] = {
      {0, 1, 2, 3, 5.0f, 4.0f, 1},  {0, 1, 0, 3, 5.0f, 4.0f, 2},  {1, 1, 2, 3, 5.0f, 4.0f, 2},
      {1, 1, 2, 0, 5.0f, 4.0f, 0},  {2, 1, 2, 3, 5.0f, 4.0f, 0},  {2, 0, 2, 3, 5.0f, 4.0f, 1},
      {0, 0, 0, 0, 5.0f, 4.0f, -1}, {0, 1, 2, 3, 4.0f, 4.0f, 1},  // equal elapsed moves on
      {0, 1, 2, 3, 3.9f, 4.0f, -1}, {3, 1, 2, 3, 9.0f, 0.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << int(c.phase) << " next " << c.next);
    Durations(c.d0, c.d1, c.d2);
    PlaceU8(element + 20, c.phase);
    PlaceF32(element + 8, 10.0f);
    PlaceF32(element + 12, c.current);
    PlaceU8(element + 16, 0xFF);
    PlaceU8(element + 17, 0xFF);
    const size_t changes = changed.count();
    Call(ctx, base(), sub_82337AB0, element, double(10.0f + c.since));
    if (c.next < 0) {
      EXPECT_EQ(U8(element + 20), c.phase);
      EXPECT_EQ(F32(element + 8), 10.0f);
      EXPECT_EQ(changed.count(), changes);
    } else {
      const float durations[3] = {c.d0, c.d1, c.d2};
      EXPECT_EQ(U8(element + 20), c.next);
      EXPECT_EQ(F32(element + 12), durations[c.next]);
      EXPECT_EQ(F32(element + 8), 10.0f + c.since);
      ASSERT_EQ(changed.count(), changes + 1);
      EXPECT_EQ(changed.calls().back().u32(4), c.next == 0 ? 0u : 1u);
    }
  }
  EXPECT_EQ(keep.count(), 4u) << "phases 1 and 2 keep their records";
}

TEST_F(TimedElementTest, ReleaseLetsGoOfHeldRecords) {
  for (uint32_t n = 0; n < 3; ++n) {
    PlaceU8(Route(n) + 66, n == 1 ? 1 : 2);
    PlaceF32(Route(n) + 16, 3.0f);
  }
  PlaceU8(layout + 21, 9);  // more than the list's four bytes
  const uint8_t held[4] = {0, 1, 0xFF, 2};
  for (uint32_t i = 0; i < 4; ++i) PlaceU8(element + 16 + i, held[i]);
  PlaceU8(element + 20, 1);
  Call(ctx, base(), sub_82328510, element);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U8(element + 16 + i), 0xFF);
  EXPECT_EQ(U8(element + 20), 1) << "the phase byte is not part of the list";
  EXPECT_EQ(F32(Route(0) + 16), kNoneValue);
  EXPECT_EQ(U8(Route(0) + 66), 1);
  EXPECT_EQ(F32(Route(1) + 16), 3.0f) << "not held: untouched";
  EXPECT_EQ(F32(Route(2) + 16), kNoneValue);
}

}  // namespace
