// Route records on one 8-entry path: linking into the ordered list and the occupancy cells,
// unlinking, the advance across entries and off the end, and the path frame's curve.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kRecords = 0x82AEED40, kPathTable = 0x82AB73B4, kTargets = 0x82AF3CA0;
constexpr uint32_t kOccupancyWord = 0x82AFABE8, kObjects = 0x82ACF140;
constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kPathNumber = 2, kEntries = 8, kFirstCell = 4;
constexpr uint8_t kNone = 255;
constexpr float kDistances[kEntries] = {0, 10, 20, 25, 35, 45, 50, 60};

uint32_t Record(uint32_t i) { return kRecords + 80 * i; }
using Cells = std::array<uint8_t, kEntries>;

class PathTest : public GuestTest {
 protected:
  PathTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(0x82044DEC, 2.5f);  // speed scale
    PlaceF32(0x82044E54, 0.9f);  // lateral clamp: s >= 0.9 becomes 0.9
    PlaceF64(0x820184E8, 0.9);
    PlaceF32(0x8202C4F0, 0.1f);  // s < 0.1 becomes 0.1
    PlaceF64(0x820451F0, 0.1);
    PlaceF32(0x8200D098, -1.0f);  // no pending level
    PlaceF32(0x8204503C, 0.5f);   // lateral limit scale
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    header = Alloc(32);
    path = kPathTable + 76 * kPathNumber;
    PlaceU32(path, header);
    PlaceU16(path + 4, kFirstCell);
    PlaceU8(path + 70, kNone);
    PlaceU8(path + 71, kPathNumber);
    const uint32_t entries = Alloc(4 * kEntries), distances = Alloc(8 * kEntries);
    const uint32_t points = Alloc(16 * 2 * kEntries);
    for (uint32_t k = 0; k < kEntries; ++k) {
      PlaceU16(entries + 4 * k, uint16_t(2 * k));
      PlaceU16(entries + 4 * k + 2, uint16_t(2 * k + 1));
      PlaceF32(distances + 8 * k, kDistances[k]);
      PlaceF32(distances + 8 * k + 4, 4.0f);  // lateral limit value
      PlaceVec3(points + 32 * k, 10.0f * k, 0, 0);
      PlaceVec3(points + 32 * k + 16, 10.0f * k, 0, 2.0f);
    }
    PlaceU32(header + 0, entries);
    PlaceU32(header + 4, distances);
    PlaceU32(header + 12, points);
    PlaceU32(header + 16, kEntries);
    cells = Alloc(32);
    PlaceU32(kOccupancyWord, cells);
    for (uint32_t k = 0; k < 32; ++k) PlaceU8(cells + k, kNone);
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t r = Record(i);
      PlaceF32(r + 0, 4.0f);
      PlaceU8(r + 61, kNone);
      PlaceU8(r + 64, kNone);
      PlaceU8(r + 65, kNone);
      PlaceU8(r + 69, uint8_t(i));
      PlaceU8(r + 70, uint8_t(10 + i));
      PlaceU8(r + 71, 0);
    }
  }
  uint32_t Link(uint32_t i, float u, float s = 0.5f, int32_t mode = 1) {
    return Call(ctx, base(), sub_82329988, Record(i), path, double(u), double(s), mode).u32();
  }
  uint32_t Unlink(uint32_t i) { return Call(ctx, base(), sub_82329CA0, Record(i)).u32(); }
  std::array<uint8_t, kEntries> CellValues() const {
    std::array<uint8_t, kEntries> out{};
    for (uint32_t k = 0; k < kEntries; ++k) out[k] = U8(cells + kFirstCell + k);
    return out;
  }
  // The list from the head down through the links behind, checking the links ahead agree.
  std::vector<uint8_t> Order() const {
    std::vector<uint8_t> out;
    uint8_t ahead = kNone;
    for (uint8_t at = U8(path + 70); at != kNone && out.size() < 8; at = U8(Record(at) + 65)) {
      EXPECT_EQ(U8(Record(at) + 64), ahead) << "link ahead of " << int(at);
      out.push_back(at);
      ahead = at;
    }
    return out;
  }
  uint32_t header = 0, path = 0, cells = 0;
};

TEST_F(PathTest, LinkAndUnlinkKeepOrderAndCells) {
  struct Step {
    bool link;
    uint32_t record;
    float u;
    uint32_t result;
    std::vector<uint8_t> order;  // head first
    Cells cells;
  } steps[] = {
      {true, 0, 3.5f, 1, {0}, {0, 0, 0, 0, kNone, kNone, kNone, kNone}},         // empty path
      {true, 1, 2.25f, 1, {0, 1}, {1, 1, 1, 0, kNone, kNone, kNone, kNone}},     // behind 0
      {true, 2, 2.75f, 1, {0, 2, 1}, {1, 1, 1, 0, kNone, kNone, kNone, kNone}},  // ahead of 1
      {false, 0, 0, 1, {2, 1}, {1, 1, 1, kNone, kNone, kNone, kNone, kNone}},    // the head leaves
      {true, 0, 6.0f, 1, {0, 2, 1}, {1, 1, 1, 0, 0, 0, 0, kNone}},               // new head
      {false, 1, 0, 1, {0, 2}, {2, 2, 2, 0, 0, 0, 0, kNone}},                    // the tail leaves
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.link ? "link " : "unlink ") << s.record);
    EXPECT_EQ(s.link ? Link(s.record, s.u) : Unlink(s.record), s.result);
    EXPECT_EQ(Order(), s.order);
    EXPECT_EQ(CellValues(), s.cells);
  }
  // Fields set by the link and the unlink.
  EXPECT_EQ(F32(Record(0) + 44), 6.0f);
  EXPECT_EQ(F32(Record(0) + 28), 5.0f) << "segment before entry 6";
  EXPECT_EQ(F32(Record(0) + 40), 10.0f);
  EXPECT_EQ(U8(Record(0) + 61), kPathNumber);
  EXPECT_EQ(U8(Record(0) + 71), 0x10);
  EXPECT_EQ(F32(Record(0) + 76), -1.0f);
  EXPECT_EQ(U8(Record(1) + 64), kNone);
  EXPECT_EQ(U8(Record(1) + 65), kNone);
  EXPECT_EQ(F32(Record(1) + 24), 0.0f);
}

TEST_F(PathTest, LinkModeAndLateralClamp) {
  struct Case {
    int32_t mode;
    float s;
    uint8_t stored_mode;
    float stored_s;
  } cases[] = {{5, 0.5f, 1, 0.5f}, {2, 0.95f, 2, 0.9f}, {-1, 0.05f, 255, 0.1f}, {0, 0.9f, 0, 0.9f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Link(0, 0.5f, c.s, c.mode);
    EXPECT_EQ(U8(Record(0) + 66), c.stored_mode);
    EXPECT_EQ(F32(Record(0) + 48), c.stored_s);
    EXPECT_EQ(F32(Record(0) + 28), 0.0f) << "entry 0 takes its distance as it is";
    Unlink(0);
  }
}

TEST_F(PathTest, LinkRefusesAnotherPathsCellAndARecordAlreadyListed) {
  PlaceU8(cells + kFirstCell + 3, 1);
  PlaceU8(Record(1) + 61, 7);
  PlaceF32(Record(1) + 44, 3.9f);
  EXPECT_EQ(Link(0, 3.5f), 0u);
  EXPECT_EQ(U8(path + 70), kNone);

  PlaceU8(cells + kFirstCell + 3, kNone);
  ASSERT_EQ(Link(0, 3.5f), 1u);
  ASSERT_EQ(Link(1, 2.0f), 1u);
  EXPECT_EQ(Link(1, 3.75f), 0u) << "walks ahead onto itself";
  EXPECT_EQ(Order(), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(Link(0, 3.25f), 0u) << "the cell names itself";
  EXPECT_EQ(Order(), (std::vector<uint8_t>{0, 1}));
}

TEST_F(PathTest, UnlinkBeyondThePathAndStaleCellsAbove) {
  ASSERT_EQ(Link(0, 6.5f), 1u);
  PlaceU8(cells + kFirstCell + 7, 0);  // left by an earlier move
  PlaceF32(Record(0) + 44, 9.5f);      // beyond the path: the first pass starts at the top cell
  Unlink(0);
  EXPECT_EQ(CellValues(), (Cells{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}));
  EXPECT_EQ(U8(path + 70), kNone);
}

class PathAdvanceTest : public PathTest {
 protected:
  GuestDouble frame_builder{0x82328FA8, [](PPCContext& c, uint8_t* b) {
                              // Side along +z, position at the weighted sum's x.
                              const uint32_t f = c.r3.u32;
                              rex::StoreVec3(b, f, {0, 0, 1});
                              rex::StoreVec3(b, f + 48, {1, 2, 3});
                              rex::StoreU32(b, f + 60, 0x77);
                            }};
  GuestDouble crossing{0x82332960};
  GuestDouble arrival{0x82332810};
  uint32_t Advance(uint32_t i, float step, uint32_t flag = 9) {
    return Call(ctx, base(), sub_82337C48, Record(i), 0u, flag, double(step)).u32();
  }
};

TEST_F(PathAdvanceTest, CrossesSeveralEntriesCarryingTheRemainder) {
  ASSERT_EQ(Link(0, 3.5f), 1u);
  ASSERT_EQ(Link(1, 2.25f), 1u);
  ASSERT_EQ(Link(2, 2.75f), 1u);
  const Cells before = CellValues();
  // Speed 10 over a segment of 10: two entries' worth; 2.75 + 2 crosses entries 3, 4 and 5
  // with the remainder rescaled by each segment (5, 10, 10).
  EXPECT_EQ(Advance(2, 2.0f), 1u);
  EXPECT_EQ(F32(Record(2) + 44), 5.25f);
  EXPECT_EQ(F32(Record(2) + 28), 10.0f);
  EXPECT_EQ(U8(Record(2) + 71) & 1, 1);
  EXPECT_EQ(Order(), (std::vector<uint8_t>{0, 2, 1})) << "the advance leaves the list";
  EXPECT_EQ(CellValues(), before);
  ASSERT_EQ(crossing.count(), 1u);
  EXPECT_EQ(crossing.calls()[0].u32(3), Record(2));
  EXPECT_EQ(crossing.calls()[0].u32(4), path);
  EXPECT_EQ(crossing.calls()[0].u32(5), 3u);
  ASSERT_EQ(arrival.count(), 1u);
  EXPECT_EQ(arrival.calls()[0].u32(5), 0u);
  EXPECT_EQ(arrival.calls()[0].u32(7), 9u);
  // The offset position is the frame's position, shifted against the nudge along the side.
  EXPECT_EQ(F32(kTargets + 80 * 2 + 64), 1.0f);
  EXPECT_EQ(F32(kTargets + 80 * 2 + 72), 3.0f);
  EXPECT_EQ(U32(kTargets + 80 * 2 + 76), 0x77u);
}

TEST_F(PathAdvanceTest, EndOfPathAndLateralNudge) {
  struct Case {
    float u, step, nudge;
    uint32_t result;
    uint8_t mode;
    float z;  // offset position's z after the shift (centre 3)
  } cases[] = {
      {7.5f, 0.5f, 0.0f, 1, 1, 3.0f},   // exactly the entry count: still on the path
      {7.5f, 0.6f, 0.0f, 0, 0, 0.0f},   // beyond it: stops
      {6.5f, 0.1f, 1.0f, 1, 1, 2.0f},   // shift against the nudge
      {6.5f, 0.1f, -9.0f, 1, 1, 5.0f},  // limited to 4 x 0.5
      {6.5f, 0.1f, 9.0f, 1, 1, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << " + " << c.step << " nudge " << c.nudge);
    ASSERT_EQ(Link(0, c.u), 1u);
    PlaceF32(Record(0) + 28, 10.0f);
    PlaceF32(Record(0) + 36, c.nudge);
    PlaceF32(kTargets + 72, 0.0f);
    EXPECT_EQ(Advance(0, c.step), c.result);
    EXPECT_EQ(U8(Record(0) + 66), c.mode);
    if (c.result) {
      EXPECT_EQ(F32(kTargets + 72), c.z);
    }
    PlaceF32(Record(0) + 44, c.u);
    Unlink(0);
  }
  EXPECT_EQ(crossing.count(), 0u);
}

TEST_F(PathAdvanceTest, InactiveRecordDoesNothing) {
  ASSERT_EQ(Link(0, 1.5f, 0.5f, 0), 1u);
  PlaceU8(Record(0) + 71, 0x11);
  EXPECT_EQ(Advance(0, 5.0f), 0u);
  EXPECT_EQ(F32(Record(0) + 44), 1.5f);
  EXPECT_EQ(U8(Record(0) + 71), 0x10);
  EXPECT_EQ(frame_builder.count(), 0u);
}

// The frame's curve weights and control points: u = 2.5 on a straight path.
TEST_F(PathAdvanceTest, FrameWeightsAndControlRows) {
  // Position basis: row 0 picks P0, row 1 P1, row 2 P2, row 3 P3; direction basis likewise.
  for (uint32_t b : {0x82695B60u, 0x82695BA0u}) {
    for (uint32_t r = 0; r < 4; ++r) {
      for (uint32_t j = 0; j < 4; ++j) PlaceF32(b + 16 * r + 4 * j, r == j ? 1.0f : 0.0f);
    }
  }
  std::vector<float> weights, rows, side;
  GuestDouble builder{0x82328FA8, [&](PPCContext& c, uint8_t* b) {
                        for (uint32_t k = 0; k < 4; ++k)
                          weights.push_back(rex::LoadF32(b, c.r4.u32 + 4 * k));
                        for (uint32_t k = 0; k < 4; ++k)
                          rows.push_back(rex::LoadF32(b, c.r5.u32 + 16 * k));
                        for (uint32_t k = 0; k < 3; ++k)
                          side.push_back(rex::LoadF32(b, c.r7.u32 + 4 * k));
                      }};
  struct Case {
    float u;
    std::vector<float> weights, xs;
  } cases[] = {
      {2.5f, {0.125f, 0.25f, 0.5f, 1.0f}, {10, 20, 30, 40}},
      {0.5f, {0.125f, 0.25f, 0.5f, 1.0f}, {0, 0, 10, 20}},  // first entry repeated
      {9.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {50, 60, 70, 70}},   // clamped to the last segment
  };
  PlaceU8(Record(0) + 61, kPathNumber);
  PlaceF32(Record(0) + 48, 0.25f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    weights.clear(), rows.clear(), side.clear();
    Call(ctx, base(), sub_82329460, Record(0), 0u, kTargets, double(c.u));
    EXPECT_EQ(weights, c.weights);
    EXPECT_EQ(rows, c.xs);
    EXPECT_EQ(side, (std::vector<float>{0, 0, -1})) << "from the second edge to the first";
  }
}

// Path distance D(x) = 10 x, for the repair, nearest-record and hold tests.
class PathRepairTest : public PathTest {
 protected:
  GuestDouble distance{0x82327F80, [](PPCContext& c, uint8_t*) {
                         morvane::test::SetFloatResult(c, float(c.f1.f64) * 10.0f);
                       }};
  void MarkInUse(std::initializer_list<uint32_t> records) {
    for (uint32_t w = 0; w < 8; ++w) PlaceU32(0x82ABBF70 + 257024 + 4 * w, 0);
    for (uint32_t i : records) {
      const uint32_t word = 0x82ABBF70 + 257024 + 4 * (i >> 5);
      PlaceU32(word, U32(word) | (1u << (i & 31)));
    }
  }
};

TEST_F(PathRepairTest, RepairOfEveryRecordRestoresOrderAndCells) {
  ASSERT_EQ(Link(0, 2.5f), 1u);
  ASSERT_EQ(Link(1, 4.5f), 1u);
  PlaceF32(Record(0) + 40, 33.0f);
  PlaceF32(Record(0) + 44, 5.5f);  // moved past record 1 in place
  MarkInUse({0, 1});
  Call(ctx, base(), sub_8232B280, 0x82ABBF70u);
  EXPECT_EQ(Order(), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(CellValues(), (Cells{1, 1, 1, 1, 1, 0, kNone, kNone}));
  EXPECT_EQ(F32(Record(0) + 40), 33.0f) << "speed kept across the relink";
}

TEST_F(PathRepairTest, CellPassHandsCellsToTheRecordsBehind) {
  ASSERT_EQ(Link(0, 3.5f), 1u);
  ASSERT_EQ(Link(1, 2.5f), 1u);
  ASSERT_EQ(Link(2, 1.5f), 1u);
  // Stale cells: record 0 named down to entry 0.
  for (uint32_t k = 0; k < 4; ++k) PlaceU8(cells + kFirstCell + k, 0);
  MarkInUse({0, 1, 2});
  Call(ctx, base(), sub_8232B280, 0x82ABBF70u);
  EXPECT_EQ(CellValues(), (Cells{2, 2, 1, 0, kNone, kNone, kNone, kNone}));
}

TEST_F(PathRepairTest, SingleRepairByTheEntryCell) {
  ASSERT_EQ(Link(0, 2.5f), 1u);
  ASSERT_EQ(Link(1, 3.5f), 1u);
  PlaceF32(Record(0) + 44, 3.75f);  // now beyond record 1, still behind it in the list
  EXPECT_EQ(Call(ctx, base(), sub_82332328, Record(0)).u32(), 1u);
  EXPECT_EQ(Order(), (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(CellValues(), (Cells{1, 1, 1, 1, kNone, kNone, kNone, kNone}));

  // An empty entry cell: the record takes over the empty run below.
  for (uint32_t k = 0; k < 8; ++k) PlaceU8(cells + kFirstCell + k, kNone);
  PlaceU8(cells + kFirstCell + 1, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82332328, Record(0)).u32(), 1u);
  EXPECT_EQ(CellValues(), (Cells{kNone, 1, 0, 0, kNone, kNone, kNone, kNone}));
}

TEST_F(PathRepairTest, NearestRecord) {
  ASSERT_EQ(Link(0, 1.0f), 1u);
  ASSERT_EQ(Link(1, 3.0f), 1u);
  ASSERT_EQ(Link(2, 6.0f), 1u);
  struct Case {
    float x;
    uint32_t expected;
  } cases[] = {{2.5f, Record(1)},   // 0.5 ahead vs 1.5 behind
               {1.5f, Record(0)},   // cell 1 names record 1; 0.5 behind wins
               {2.0f, Record(0)},   // equal: the one behind
               {0.5f, Record(0)},   // nothing behind record 0
               {6.5f, Record(2)}};  // past every record: the head
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_82328120, path, double(c.x)).u32(), c.expected) << c.x;
  }
  EXPECT_EQ(Call(ctx, base(), sub_82328260, path, Record(1)).u32(), Record(0));
  const size_t taken = distance.count();
  EXPECT_EQ(Call(ctx, base(), sub_82328260, path, Record(2)).u32(), Record(1));
  EXPECT_EQ(distance.count(), taken) << "one neighbour: no distance taken";
}

TEST_F(PathRepairTest, HoldGroupHoldsAndLetsGo) {
  PlaceF32(0x82044E54, 0.5f);
  const uint32_t group = Alloc(24), descriptor = Alloc(32), starts = Alloc(4), stops = Alloc(4),
                 paths = Alloc(4);
  PlaceU32(group, descriptor);
  PlaceU8(group + 16, kNone);
  PlaceU32(descriptor, starts);
  PlaceU32(descriptor + 4, stops);
  PlaceU32(descriptor + 12, paths);
  PlaceU8(descriptor + 21, 1);
  PlaceU32(starts, 1);
  PlaceU32(stops, 5);
  PlaceU32(paths, kPathNumber);
  ASSERT_EQ(Link(2, 6.5f), 1u);  // beyond the stop: never taken
  ASSERT_EQ(Link(1, 3.5f), 1u);  // slow: passed over
  ASSERT_EQ(Link(0, 2.5f), 1u);
  PlaceF32(Record(2) + 40, 100.0f);
  PlaceF32(Record(1) + 40, 5.0f);
  PlaceF32(Record(0) + 40, 20.0f);
  Call(ctx, base(), sub_82328598, group);
  EXPECT_EQ(U8(group + 16), 0u);
  EXPECT_EQ(U8(Record(0) + 66), 2u);
  EXPECT_EQ(F32(Record(0) + 16), 25.0f);
  EXPECT_EQ(U8(Record(1) + 66), 1u);
  EXPECT_EQ(U8(Record(2) + 66), 1u);

  PlaceF32(Record(0) + 44, 6.0f);  // past the stop: held at distance 0
  Call(ctx, base(), sub_82328598, group);
  EXPECT_EQ(F32(Record(0) + 16), 0.0f);
  PlaceU8(Record(0) + 61, 9);  // left the path
  Call(ctx, base(), sub_82328598, group);
  EXPECT_EQ(U8(group + 16), kNone);
  EXPECT_EQ(U8(Record(0) + 66), 1u);
  EXPECT_EQ(F32(Record(0) + 16), -1.0f);

  std::vector<uint32_t> flagged;
  GuestDouble flag{0x8232AF18, [&](PPCContext& c, uint8_t*) {
                     flagged.push_back(c.r5.u32 * 10 + c.r4.u32);
                     EXPECT_EQ(c.r6.u32, 1u);
                     EXPECT_EQ(c.r7.u32, 1u);
                   }};
  Call(ctx, base(), sub_82332250, group, 1u);
  // Stop 5 on an 8-entry path: cells 5, 6, 7 (from the path's first cell 4), each flag 0 and 1.
  EXPECT_EQ(flagged, (std::vector<uint32_t>{90, 91, 100, 101, 110, 111}));
}

// Windows on the 8-entry path: entries a..b of window k.
class PathWindowTest : public PathRepairTest {
 protected:
  PathWindowTest() {
    set = Alloc(32);
    table = Alloc(64);
    PlaceU32(set, table);
    for (uint32_t k = 0; k < 4; ++k) Window(k, 1, 6);
    PlaceU8(set + 21, kNone);
    PlaceU8(set + 22, kNone);
    PlaceU8(set + 23, 200);
  }
  void Window(uint32_t k, int32_t a, int32_t b) {
    PlaceU32(table + 4 * k, kPathNumber);
    PlaceU32(table + 4 * (k + 6), uint32_t(a));
    PlaceU32(table + 4 * (k + 10), uint32_t(b));
  }
  uint32_t Walk(uint32_t k, uint32_t wanted) {
    return Call(ctx, base(), sub_82336B10, set, k, wanted).u32();
  }
  uint32_t set = 0, table = 0;
  GuestDouble closed{0x82326670, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};  // all open
  GuestDouble release{0x82326600};
};

TEST_F(PathWindowTest, CandidateAndWalk) {
  ASSERT_EQ(Link(0, 7.5f), 1u);  // beyond the window
  ASSERT_EQ(Link(1, 5.5f), 1u);
  ASSERT_EQ(Link(2, 2.5f), 1u);
  PlaceU8(Record(1) + 71, 0x14);
  PlaceU8(Record(2) + 71, 0x14);
  PlaceU8(Record(1) + 72, 0);
  PlaceU8(Record(2) + 72, 1);
  // The end cell (6) names record 0: the walk starts behind it.
  EXPECT_EQ(Call(ctx, base(), sub_82326728, set, 0u).u32(), Record(1));
  EXPECT_EQ(Walk(0, 0), 1u);
  EXPECT_EQ(Walk(0, 1), 2u) << "only records whose byte +72 is set";
  Window(0, 3, 6);
  EXPECT_EQ(Walk(0, 1), uint32_t(kNone)) << "record 2 lies below the window";
  Window(0, 6, 7);
  EXPECT_EQ(Call(ctx, base(), sub_82326728, set, 0u).u32(), 0u) << "candidate below a";
}

TEST_F(PathWindowTest, WindowThreeTriesToReadyItsRecords) {
  ASSERT_EQ(Link(1, 5.5f), 1u);
  PlaceU8(Record(1) + 72, 0);
  int attempts = 0;
  GuestDouble ready{0x82332960, [&](PPCContext& c, uint8_t* b) {
                      EXPECT_EQ(c.r5.u32, uint32_t(attempts));
                      if (++attempts == 3) rex::StoreU8(b, c.r3.u32 + 71, 0x14);
                    }};
  EXPECT_EQ(Walk(2, 0), uint32_t(kNone)) << "window 2 does not try";
  EXPECT_EQ(ready.count(), 0u);
  EXPECT_EQ(Walk(3, 0), 1u);
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(ready.calls()[0].u32(4), path);
}

TEST_F(PathWindowTest, KeptChoiceOfWindowsTwoAndThree) {
  ASSERT_EQ(Link(1, 5.5f), 1u);
  PlaceU8(Record(1) + 71, 0x14);
  PlaceU8(Record(1) + 72, 0);
  Call(ctx, base(), sub_82336CA0, set, 2u, 0u);
  EXPECT_EQ(U8(set + 21), 1u);
  EXPECT_EQ(U8(set + 18), 1u);
  EXPECT_EQ(U8(Record(1) + 66), 2u);
  EXPECT_EQ(F32(Record(1) + 16), 5.0f) << "D(6) - D(5.5)";
  EXPECT_EQ(release.count(), 0u);
  // The excluded record is dropped and the window's choice released.
  PlaceU8(set + 23, 1);
  Call(ctx, base(), sub_82336CA0, set, 3u, 0u);
  EXPECT_EQ(U8(set + 22), kNone);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(4), 3u);
  // A cached choice is used as it stands.
  PlaceU8(set + 22, 1);
  Call(ctx, base(), sub_82336CA0, set, 3u, 0u);
  EXPECT_EQ(U8(set + 19), 1u);
  Call(ctx, base(), sub_82336CA0, set, 1u, 0u);
  EXPECT_EQ(release.count(), 2u) << "other windows only release";
}

}  // namespace
