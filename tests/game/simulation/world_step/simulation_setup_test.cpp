// Simulation set-up at world build, its reset at a race start and the kind-3 bind.
#include <gtest/gtest.h>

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
constexpr uint32_t kIdTable = kWorld + 100144;
constexpr uint32_t kSlotTable = kWorld + 0x1C98C0;
constexpr uint32_t kKind4Table = kWorld + 0x1C98D8;
constexpr uint32_t kKind6Table = kWorld + 0x1C9998;
constexpr uint32_t kCounts = 0x82CE000C;
constexpr uint32_t kAttach = 0x82400050;  // slot 20 of the participant bodies' class table
constexpr uint32_t kOnceFlag = 0x82AA5461;

struct BodyKind {
  uint32_t first, stride, count;
  uint32_t records, record_stride;
};
constexpr BodyKind kKinds[3] = {
    {kWorld + 0x56BF0, 37344, 2, 0x82CE0030, 19200},
    {kWorld + 0x68FB0, 14720, 5, 0x82CE9630, 18288},
    {kWorld + 0x7AF30, 14672, 5, 0x82CFFB60, 15744},
};
uint32_t Body(int kind, uint32_t i) { return kKinds[kind].first + kKinds[kind].stride * i; }
uint32_t Record(int kind, uint32_t i) {
  return kKinds[kind].records + kKinds[kind].record_stride * i;
}

// Doubles for every callee of the reset.
struct ResetCallees {
  ResetCallees() {
    for (uint32_t address :
         {0x82231EB0u, 0x8228B6F0u, 0x8228D600u, 0x82277F68u, 0x8227E630u, 0x8227DC50u, 0x82260310u,
          0x822366A0u, 0x8223EBB0u, 0x822D5990u, 0x82234D58u, 0x82296958u, 0x8226B0D0u}) {
      doubles[address] = std::make_unique<GuestDouble>(address);
    }
    // The row a shared table is set up from is read from the word r4 names.
    rows = std::make_unique<GuestDouble>(0x822D5B58, [this](PPCContext& c, uint8_t* b) {
      row_values.push_back(rex::LoadU32(b, c.r4.u32));
    });
    placement_started = std::make_unique<GuestDouble>(
        0x8232DD18, [this](PPCContext& c, uint8_t*) { SetResult(c, started ? 1 : 0); });
    // The attach stores the record in the body, as its description says.
    attach = std::make_unique<GuestDouble>(
        kAttach, [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r3.u32 + 6912, c.r4.u32); });
  }
  const GuestDouble& operator[](uint32_t address) const { return *doubles.at(address); }

  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles;
  std::unique_ptr<GuestDouble> rows, placement_started, attach;
  std::vector<uint32_t> row_values;
  bool started = false;
};

class SimulationResetTest : public GuestTest {
 protected:
  SimulationResetTest() {
    class_table_ = Alloc(128);
    PlaceU32(class_table_ + 80, kAttach);
    for (int kind = 0; kind < 3; ++kind) {
      for (uint32_t i = 0; i < kKinds[kind].count; ++i) {
        PlaceU32(Body(kind, i), class_table_);
        PlaceU32(Body(kind, i) + 6912, 0);
      }
    }
  }
  // Participant i of a kind with its slot and a placement block of 16 distinct floats.
  void Participant(int kind, uint32_t i, int8_t slot) {
    const uint32_t record = Record(kind, i);
    PlaceU32(record + 15328, static_cast<uint32_t>(kind));
    PlaceU8(record + 15480, static_cast<uint8_t>(slot));
    const uint32_t placement = Alloc(16), block = Alloc(64);
    PlaceU32(record + 14800, placement);
    PlaceU32(placement, block);
    for (uint32_t k = 0; k < 16; ++k) PlaceF32(block + 4 * k, static_cast<float>(kind * 100 + k));
    if (kind == 2) {
      const uint32_t owner = Alloc(2048);
      PlaceU32(owner + 1936, 0xDEADBEEF);
      PlaceU32(record + 15724, owner);
    }
  }
  uint32_t Reset() {
    ctx.r3.u64 = kWorld;
    sub_8229B8B8(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t class_table_;
};

TEST_F(SimulationResetTest, BodiesAreCreatedForEveryParticipantAndEnteredBySlot) {
  struct Case {
    const char* what;
    int32_t counts[3];
    std::vector<int8_t> slots[3];
    int32_t created[3];
    // Slot table entries: {kind, index} of the body, or {-1, 0} for none.
    std::pair<int, uint32_t> table[6];
  } cases[] = {
      {"one player",
       {1, 0, 0},
       {{0}, {}, {}},
       {1, 0, 0},
       {{0, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}},
      {"a shared slot goes to the later body",
       {2, 1, 1},
       {{0, 3}, {3}, {5}},
       {2, 1, 1},
       {{0, 0}, {-1, 0}, {-1, 0}, {1, 0}, {-1, 0}, {2, 0}}},
      {"higher index after lower",
       {-1, 2, 0},
       {{}, {1, 1}, {}},
       {0, 2, 0},
       {{-1, 0}, {1, 1}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}},
      {"nobody",
       {0, 0, 0},
       {{}, {}, {}},
       {0, 0, 0},
       {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}},
      {"full arrays",
       {2, 5, 5},
       {{0, 1}, {2, 3, 4, 5, 0}, {1, 2, 3, 4, 5}},
       {2, 5, 5},
       {{1, 4}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetCallees callees;
    for (uint32_t w = 0; w < 6; ++w) PlaceU32(kSlotTable + 4 * w, 0xA5A5A5A5);
    for (int kind = 0; kind < 3; ++kind) {
      PlaceU32(kCounts + 4 * kind, static_cast<uint32_t>(c.counts[kind]));
      PlaceU32(kWorld + 0x1C99E0 + 4 * kind, 0xA5A5A5A5);
      for (uint32_t i = 0; i < c.slots[kind].size(); ++i) Participant(kind, i, c.slots[kind][i]);
    }
    EXPECT_EQ(Reset(), 1u);

    std::vector<uint32_t> registered;
    for (const GuestCall& call : callees[0x8226B0D0].calls()) {
      EXPECT_EQ(call.u32(3), kIdTable);
      registered.push_back(call.u32(4));
    }
    std::vector<uint32_t> expected_registered;
    for (int kind = 0; kind < 3; ++kind) {
      EXPECT_EQ(U32(kWorld + 0x1C99E0 + 4 * kind), static_cast<uint32_t>(c.created[kind]));
      for (uint32_t i = 0; i < static_cast<uint32_t>(c.created[kind]); ++i) {
        expected_registered.push_back(Body(kind, i));
        EXPECT_EQ(U32(Body(kind, i) + 6912), Record(kind, i));
        const uint32_t link =
            kind == 2 ? U32(U32(Record(kind, i) + 15724) + 1936) : U32(Record(kind, i) + 18240);
        EXPECT_EQ(link, Body(kind, i));
      }
    }
    EXPECT_EQ(registered, expected_registered);
    for (uint32_t s = 0; s < 6; ++s) {
      const auto [kind, i] = c.table[s];
      EXPECT_EQ(U32(kSlotTable + 4 * s), kind < 0 ? 0u : Body(kind, i)) << "slot " << s;
    }
  }
}

TEST_F(SimulationResetTest, EachBodyIsPlacedFromItsRecordAndStartedOnlyBeforeTheRace) {
  for (bool started : {false, true}) {
    SCOPED_TRACE(started);
    ResetCallees callees;
    callees.started = started;
    std::vector<float> placed;
    GuestDouble place(0x82234D58, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, Body(1, 0));
      for (uint32_t k = 0; k < 16; ++k) placed.push_back(rex::LoadF32(b, c.r4.u32 + 4 * k));
    });
    PlaceU32(kCounts, 0);
    PlaceU32(kCounts + 4, 1);
    PlaceU32(kCounts + 8, 0);
    Participant(1, 0, 2);
    Reset();
    ASSERT_EQ(placed.size(), 16u);
    for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(placed[k], 100.0f + k);
    EXPECT_EQ(callees.placement_started->calls()[0].u32(3), 0x82AB6F80u);
    const GuestDouble& start = callees[0x82296958];
    ASSERT_EQ(start.count(), started ? 0u : 1u);
    if (!started) {
      EXPECT_EQ(start.calls()[0].u32(3), Body(1, 0));
      EXPECT_EQ(start.calls()[0].u32(4), 0u);
      EXPECT_EQ(start.calls()[0].u32(5), 0u);
    }
    EXPECT_EQ(callees[0x8226B0D0].calls()[0].u32(5), 0u);
  }
}

// The record arrays lie one after the other: a third kind-1 participant would be the first
// kind-2 record, and a third kind-1 body the first kind-2 body.
TEST_F(SimulationResetTest, ParticipantsBeyondTheBodyArraysOrSlotsAreLeftOut) {
  ResetCallees callees;
  PlaceU32(kCounts, 3);
  PlaceU32(kCounts + 4, 1);
  PlaceU32(kCounts + 8, 0);
  Participant(0, 0, 0);
  Participant(0, 1, 1);
  Participant(1, 0, 6);  // no such slot
  PlaceU32(kKind4Table, 0xA5A5A5A5);
  Reset();
  EXPECT_EQ(U32(kWorld + 0x1C99E0), 2u);
  std::vector<uint32_t> attached;
  for (const GuestCall& call : callees.attach->calls()) attached.push_back(call.u32(3));
  EXPECT_EQ(attached, (std::vector<uint32_t>{Body(0, 0), Body(0, 1), Body(1, 0)}));
  EXPECT_EQ(U32(Record(1, 0) + 18240), Body(1, 0));
  EXPECT_EQ(U32(Body(1, 0) + 6912), Record(1, 0));
  // Slot 6 would be the first word of the kind-4 table, which the reset clears.
  EXPECT_EQ(U32(kKind4Table), 0u);
  for (uint32_t s = 2; s < 6; ++s) EXPECT_EQ(U32(kSlotTable + 4 * s), 0u) << s;
}

TEST_F(SimulationResetTest, SharedTablesAreSetUpOnceAndEverythingElseEveryTime) {
  const uint32_t sentinels[] = {0x825F8B00, 0x825F8B28, 0x825F8B44, 0x825F8B54,
                                0x825F8B74, 0x825F8C04, 0x825F8C08};
  PlaceU32(kCounts, 0);
  PlaceU32(kCounts + 4, 0);
  PlaceU32(kCounts + 8, 0);
  PlaceU8(kOnceFlag, 0);
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    ResetCallees callees;
    for (uint32_t word : sentinels) PlaceU32(word, 0xFFFFFFFF);
    PlaceU32(0x825F8B2C, 0xFFFFFFFF);  // not one of them
    PlaceU32(0x825F8B04, 0xFFFFFFFE);
    PlaceU32(0x825F8B08, 7);
    for (uint32_t i = 0; i < 48; ++i) PlaceU32(kWorld + 0x8CDC0 + 19712 * i + 2668, 0xA5A5A5A5);
    PlaceU32(Body(0, 1) + 2668 + 20, 0xA5A5A5A5);
    PlaceU32(kWorld + 0x1C9A00 + 20, 0xA5A5A5A5);

    Reset();

    for (uint32_t word : sentinels) EXPECT_EQ(U32(word), 0u) << std::hex << word;
    EXPECT_EQ(U32(0x825F8B2C), 0xFFFFFFFFu);
    EXPECT_EQ(U32(0x825F8B04), 0xFFFFFFFEu);
    EXPECT_EQ(U32(0x825F8B08), 7u);
    EXPECT_EQ(U32(kWorld + 0x8CDC0 + 19712 * 47 + 2668), 0u);
    EXPECT_EQ(U32(Body(0, 1) + 2668 + 20), 0u);
    EXPECT_EQ(U32(kWorld + 0x1C9A00 + 20), 0u);
    EXPECT_EQ(U32(kWorld + 0x1CA250), 0xFFFFFFFFu);
    EXPECT_EQ(U8(kWorld + 0x1C99F9), 1);
    EXPECT_EQ(callees[0x8228B6F0].count(), 48u);
    EXPECT_EQ(callees[0x82277F68].count(), 128u);
    EXPECT_EQ(callees[0x8227DC50].count(), 48u);
    EXPECT_EQ(callees[0x8227E630].calls()[1].u32(3), kWorld + 0x1C89E0 + 1904);
    ASSERT_EQ(callees[0x8228D600].count(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t body = kWorld + 0x173DC0 + 20368 * i;
      EXPECT_EQ(callees[0x8228D600].calls()[i].u32(3), body);
      EXPECT_EQ(U32(kKind6Table + 4 * i), body);
    }
    EXPECT_EQ(callees[0x82231EB0].count(), 2u);
    EXPECT_EQ(callees[0x822366A0].count(), 1u);
    EXPECT_EQ(callees[0x8223EBB0].count(), 1u);
    EXPECT_EQ(callees[0x82260310].calls()[0].u32(3), kWorld + 0x1C9B60);

    const GuestDouble& tables = callees[0x822D5990];
    if (call == 0) {
      ASSERT_EQ(tables.count(), 3u);
      EXPECT_EQ(tables.calls()[0].u32(4), 0x82690780u);
      EXPECT_EQ(tables.calls()[1].u32(4), 0x8268E640u);
      EXPECT_EQ(tables.calls()[2].u32(4), 0x826928C0u);
      EXPECT_EQ(callees.row_values, (std::vector<uint32_t>{1, 0, 0}));
      for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(callees.rows->calls()[k].u32(3), tables.calls()[k].u32(3));
      }
    } else {
      EXPECT_EQ(tables.count(), 0u);
      EXPECT_EQ(callees.rows->count(), 0u);
    }
    EXPECT_EQ(U8(kOnceFlag), 1);
  }
}

// Set-up of every pool when the race world is built.
class SimulationSetUpTest : public GuestTest {
 protected:
  void SetUp() override {
    for (uint32_t address : {0x8228E2B8u, 0x822843D8u, 0x8228D520u, 0x82277F68u, 0x8227DC50u,
                             0x82231D70u, 0x8224C440u, 0x822D5040u}) {
      doubles[address] = std::make_unique<GuestDouble>(address);
    }
  }
  void SetUpWorld() {
    ctx.r3.u64 = kWorld;
    sub_8228FB50(ctx, base());
  }
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles;
};

TEST_F(SimulationSetUpTest, EveryPoolIsSetUpAndTheScalarStateSeeded) {
  PlaceU32(0x8200D098, 0x3F8CCCCD);  // about 1.1
  PlaceU32(0x82000B30, 0x3E4CCCCD);  // the "zero" constant, placed inexact to show its use
  PlaceU32(0x82000B34, 0x3FA66666);
  PlaceU32(0x8203C758, 0x40133333);
  PlaceU32(0x8203C570, 0x40533333);
  PlaceU32(0x825F8A40, 0xFFFFFFFF);
  PlaceU8(0x82AA5460, 0);
  for (uint32_t k = 0; k < 6; ++k) PlaceU32(0x82AA5130 + 4 * k, 0xA5A5A5A5);
  for (int i = 0; i < 5; ++i) PlaceU32(kWorld + 430000 + 14720 * i + 6532, 0xA5A5A5A5);

  SetUpWorld();

  struct Pool {
    uint32_t first, stride, count;
    uint8_t kind;
  } pools[] = {{430000, 14720, 5, 2}, {503600, 14672, 5, 3}, {576960, 19712, 48, 4}};
  std::vector<uint32_t> vehicles;
  for (const Pool& p : pools) {
    for (uint32_t i = 0; i < p.count; ++i) {
      const uint32_t o = kWorld + p.first + p.stride * i;
      vehicles.push_back(o);
      EXPECT_EQ(U8(o + 624), p.kind);
      if (p.kind != 4) {
        EXPECT_EQ(U8(o + 4378), 4);
        EXPECT_EQ(U8(o + 4379), 4);
        EXPECT_EQ(U32(o + 6532), 0u);
      } else {
        EXPECT_EQ(U32(o + 19652), 0x3F8CCCCDu);
        EXPECT_EQ(U32(o + 19656), 0x3F8CCCCDu);
        EXPECT_EQ(U32(o + 19660), 0u);
        EXPECT_EQ(U32(o + 19664), 0u);
      }
    }
  }
  std::vector<uint32_t> set_up;
  for (const GuestCall& call : doubles[0x822843D8]->calls()) set_up.push_back(call.u32(3));
  EXPECT_EQ(set_up, vehicles);
  EXPECT_EQ(doubles[0x8228E2B8]->calls()[1].u32(3), kWorld + 355312 + 37344);
  EXPECT_EQ(doubles[0x8228D520]->calls()[1].u32(3), kWorld + 1523136 + 20368);
  EXPECT_EQ(doubles[0x82277F68]->count(), 128u);
  EXPECT_EQ(doubles[0x8227DC50]->calls()[47].u32(3), kWorld + 1809632 + 1264 * 47);
  EXPECT_EQ(doubles[0x82231D70]->calls()[0].u32(3), kIdTable);
  EXPECT_EQ(U32(0x825F8A40), 0u);
  EXPECT_EQ(U8(0x82AA5460), 1);
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(doubles[0x8224C440]->calls()[k].u32(3), 0x82AA4020 + 728 * k);
    EXPECT_EQ(U32(0x82AA5130 + 4 * k), 0u);
    EXPECT_EQ(U32(kWorld + 1876424 + 4 * k), 0x3F8CCCCDu);
    EXPECT_EQ(U32(kWorld + 1876496 + 4 * k), 0x3FA66666u);
  }
  EXPECT_EQ(U32(kWorld + 1876536), 0x3FA66666u);
  EXPECT_EQ(U32(kWorld + 1876540), 0x40133333u);
  EXPECT_EQ(U32(kWorld + 1876544), 0x3E4CCCCDu);
  EXPECT_EQ(U32(kWorld + 1876548), 0x40533333u);
  EXPECT_EQ(U32(kWorld + 1876552), 0x3E4CCCCDu);
  EXPECT_EQ(U8(kWorld + 1874424), 0);
  EXPECT_EQ(U8(kWorld + 1874425), 1);
  std::vector<uint32_t> flags;
  for (const GuestCall& call : doubles[0x822D5040]->calls()) flags.push_back(call.u32(3));
  EXPECT_EQ(flags, (std::vector<uint32_t>{0x82AA54E0, 0x82AA6260, 0x82AA7280, 0x82AA5820,
                                          0x82AA65A0, 0x82AA75C0}));
}

TEST_F(SimulationSetUpTest, OneTimeGlobalsKeepTheirFirstValues) {
  PlaceU32(0x825F8A40, 9);
  PlaceU8(0x82AA5460, 3);
  SetUpWorld();
  EXPECT_EQ(U32(0x825F8A40), 9u);
  EXPECT_EQ(U8(0x82AA5460), 3);
}

TEST_F(SimulationSetUpTest, KindThreeBindKeepsTheRecord) {
  GuestDouble common(0x8228E408);
  const uint32_t object = Alloc(14672);
  PlaceU8(object + 626, 0x11);
  PlaceU8(object + 6536, 0x22);
  PlaceU8(object + 14660, 0x33);
  ctx.r3.u64 = object;
  ctx.r4.u64 = 0x82CE9630;
  sub_8228FB08(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(U32(object + 14656), 0x82CE9630u);
  ASSERT_EQ(common.count(), 1u);
  EXPECT_EQ(common.calls()[0].u32(3), object);
  EXPECT_EQ(common.calls()[0].u32(4), 0x82CE9630u);
  EXPECT_EQ(U8(object + 626), 0);
  EXPECT_EQ(U8(object + 6536), 0);
  EXPECT_EQ(U8(object + 14660), 0);
}

}  // namespace
