// The simulation's world step: the order of its sub-steps, the object pass over the id table and
// the pair list.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/simulation/race_world_state.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kIdTable = kWorld + 100144;
constexpr uint32_t kPresence = kIdTable + 247760;
constexpr uint32_t kGroupState = 0x82AFE018;
constexpr uint32_t kStepMethod = 0x82400010;  // slot 4 of the test objects' class table
constexpr double kDt = 1.0 / 60.0;

class WorldStepTest : public GuestTest {
 protected:
  WorldStepTest() {
    table_ = Alloc(64);
    PlaceU32(table_ + 16, kStepMethod);
    // Junk where the step must write, so a missing store shows.
    PlaceU32(kWorld + 100104, 0xDEAD0001);
    for (uint32_t w = 0; w < 16; ++w) PlaceU32(kWorld + 1874456 + 4 * w, 0xFFFFFFFF);
    for (uint32_t w = 0; w < 64; ++w) PlaceU32(kWorld + 1874520 + 4 * w, 0xFFFFFFFF);
    PlaceU32(kWorld + 355176, 0);
    PlaceU8(kWorld + 1874425, 0);
  }

  // An object in id-table entry `id` of the given kind; present unless said otherwise.
  uint32_t AddEntry(uint32_t id, int8_t kind, uint8_t hold = 0, uint8_t mark = 0) {
    const uint32_t object = Alloc(640);
    PlaceU32(object, table_);
    PlaceU8(object + 597, hold);
    PlaceU8(object + 600, 0xAA);
    PlaceU8(object + 601, mark);
    PlaceU32(kIdTable + 16 * id + 8, object);
    PlaceU8(kIdTable + 16 * id + 12, static_cast<uint8_t>(kind));
    SetPresent(id, true);
    return object;
  }
  void SetPresent(uint32_t id, bool present) {
    const uint32_t word = kPresence + 8 * (id / 64);
    uint64_t bits = rex::LoadU64(base(), word);
    const uint64_t bit = uint64_t{1} << (id % 64);
    rex::StoreU64(base(), word, present ? bits | bit : bits & ~bit);
  }
  bool Marked(uint32_t id) const {
    return (U32(kWorld + 1874520 + 4 * (id / 32)) >> (id % 32)) & 1;
  }
  void Step() {
    ctx.r3.u64 = kWorld;
    ctx.f1.f64 = kDt;
    sub_8229FAC8(ctx, base());
  }

  uint32_t table_;
};

// Doubles for every sub-step, recording their order.
struct SubSteps {
  explicit SubSteps(CallOrder& order) {
    const std::pair<uint32_t, const char*> steps[] = {
        {0x8225BEA8, "pre 1"},     {0x822778D8, "pre 2"},  {0x82291A48, "group timers"},
        {0x8229F4F8, "events"},    {0x822776E8, "pre 3"},  {0x8224EDB8, "id table"},
        {0x82280478, "objects"},   {0x822802A0, "listed"}, {0x8226AED0, "pairs"},
        {0x8223BCC0, "pair tail"}, {0x8225D1B0, "post 1"}, {0x8225A880, "post 2"},
        {0x822761C0, "post 3"},    {0x8225AAA8, "post 4"},
    };
    for (const auto& [address, name] : steps) {
      doubles[name] = std::make_unique<GuestDouble>(address, order.Recorder(name));
    }
  }
  const GuestDouble& operator[](const std::string& name) const { return *doubles.at(name); }
  std::map<std::string, std::unique_ptr<GuestDouble>> doubles;
};

TEST_F(WorldStepTest, SubStepsRunInTheirFixedOrderWithTheirArguments) {
  CallOrder order;
  SubSteps steps(order);
  uint8_t in_progress_at_pairs = 0xEE;
  GuestDouble pair_step(0x8229F568, order.Recorder("pair", [&](PPCContext&, uint8_t* b) {
    in_progress_at_pairs = rex::LoadU8(b, kWorld + 1874424);
  }));
  const uint32_t object = AddEntry(5, 4);
  PlaceU32(kWorld + 1874412, 48);
  PlaceU8(kWorld + 1874425, 1);
  // The pair list is emptied before the objects run; an object's step adds one pair.
  PlaceU32(kWorld + 355176, 7);
  GuestDouble adds_pair(kStepMethod, order.Recorder("object", [](PPCContext&, uint8_t* b) {
    rex::StoreU32(b, kWorld + 335616, 0x82001230);
    rex::StoreU32(b, kWorld + 355176, 1);
  }));
  PlaceU8(kWorld + 1874424, 0xEE);

  Step();

  const std::vector<std::string> expected = {
      "pre 1",    "pre 2",  "group timers", "events", "pre 3", "id table",
      "objects",  "listed", "pairs",        "object", "pair",  "pair tail",
      "id table", "post 1", "post 2",       "post 3", "post 4"};
  EXPECT_EQ(order.names, expected);
  EXPECT_EQ(U32(kWorld + 100104), 0u);
  EXPECT_EQ(U8(kWorld + 1874424), 0);
  EXPECT_EQ(in_progress_at_pairs, 1);

  for (const char* name : {"pre 1", "pre 2", "pre 3", "objects", "pair tail", "post 1", "post 2",
                           "post 3", "post 4"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(steps[name].calls()[0].u32(3), kWorld);
  }
  EXPECT_EQ(steps["group timers"].calls()[0].u32(3), kGroupState);
  EXPECT_EQ(steps["group timers"].calls()[0].f[1], kDt);
  EXPECT_EQ(steps["events"].calls()[0].u32(3), kWorld + 1874784);
  EXPECT_EQ(steps["events"].calls()[0].f[1], kDt);
  EXPECT_EQ(steps["objects"].calls()[0].f[1], kDt);
  for (const GuestCall& call : steps["id table"].calls()) EXPECT_EQ(call.u32(3), kIdTable);
  EXPECT_EQ(steps["pairs"].calls()[0].u32(3), kIdTable);
  const GuestCall& listed = steps["listed"].calls()[0];
  EXPECT_EQ(listed.u32(3), kGroupState);
  EXPECT_EQ(listed.u32(4), kWorld + 1874136);
  EXPECT_EQ(listed.u32(5), 48u);
  EXPECT_EQ(listed.u32(6), 0u);
  ASSERT_EQ(adds_pair.count(), 1u);
  EXPECT_EQ(adds_pair.calls()[0].u32(3), object);
  EXPECT_EQ(adds_pair.calls()[0].u32(4), 5u);
  ASSERT_EQ(pair_step.count(), 1u);
  EXPECT_EQ(pair_step.calls()[0].u32(3), kWorld);
  EXPECT_EQ(pair_step.calls()[0].u32(4), 0x82001230u);
}

TEST_F(WorldStepTest, ListedObjectsAreHandedOnFromFortyEight) {
  for (int32_t count : {47, 48, 0, -1}) {
    SCOPED_TRACE(count);
    CallOrder order;
    SubSteps steps(order);
    PlaceU32(kWorld + 1874412, static_cast<uint32_t>(count));
    Step();
    EXPECT_EQ(steps["listed"].count(), count >= 48 ? 1u : 0u);
  }
}

TEST_F(WorldStepTest, ObjectPassStepsLiveEntriesAndCollectsTheirMarks) {
  CallOrder order;
  SubSteps steps(order);
  struct Entry {
    uint32_t id;
    int8_t kind;
    uint8_t hold, mark;
    bool present;
    bool stepped;  // its step method runs
    bool after;    // its +600 is cleared and its mark recorded
  } entries[] = {
      {0, 4, 0, 1, true, true, true},
      {1, 3, 0, 1, true, false, false},   // placements are not stepped
      {2, 6, 0, 1, true, false, false},   // nor dormant entities
      {3, 8, 1, 1, true, true, true},     // kind 8 runs even when held
      {4, 5, 1, 1, true, false, true},    // held: not stepped, but still cleared and marked
      {5, 4, 0, 0, true, true, true},     // no mark requested
      {6, 4, 0, 1, false, false, false},  // absent
      {63, 0, 0, 1, true, true, true},    // last bit of the first presence word
      {64, 1, 0, 1, true, true, true},    // first bit of the second
      {2007, 2, 0, 1, true, true, true},  // the last id
  };
  std::map<uint32_t, uint32_t> objects;
  for (const Entry& e : entries) {
    objects[e.id] = AddEntry(e.id, e.kind, e.hold, e.mark);
    SetPresent(e.id, e.present);
  }
  // Entries past the table have presence bits but are never visited.
  SetPresent(2008, true);
  SetPresent(2047, true);
  std::vector<uint32_t> stepped_ids;
  GuestDouble method(kStepMethod, [&](PPCContext& c, uint8_t*) {
    stepped_ids.push_back(c.r4.u32);
    EXPECT_EQ(c.r3.u32, objects[c.r4.u32]);
  });

  Step();

  std::vector<uint32_t> expected_ids;
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.id);
    if (e.stepped) expected_ids.push_back(e.id);
    EXPECT_EQ(U8(objects[e.id] + 600), e.after ? 0 : 0xAA);
    EXPECT_EQ(Marked(e.id), e.after && e.mark != 0);
  }
  EXPECT_EQ(stepped_ids, expected_ids);
  for (uint32_t id = 2008; id < 2048; ++id) EXPECT_FALSE(Marked(id)) << id;
  // Everything not marked stays clear, including the 16 words before the mark set.
  EXPECT_FALSE(Marked(7));
  for (uint32_t w = 0; w < 16; ++w) EXPECT_EQ(U32(kWorld + 1874456 + 4 * w), 0u);
}

TEST_F(WorldStepTest, AnEntryChangedByItsOwnStepIsReadAgain) {
  CallOrder order;
  SubSteps steps(order);
  const uint32_t removed = AddEntry(10, 4, 0, 1);
  const uint32_t turned_static = AddEntry(11, 4, 0, 1);
  const uint32_t replaced = AddEntry(12, 4, 0, 1);
  const uint32_t replacement = AddEntry(13, 4, 0, 1);
  SetPresent(13, false);
  PlaceU8(replacement + 600, 0xAA);
  const uint32_t inserted = Alloc(640);
  PlaceU32(inserted, table_);
  PlaceU8(inserted + 601, 1);
  std::vector<uint32_t> stepped_ids;
  GuestDouble method(kStepMethod, [&](PPCContext& c, uint8_t* b) {
    const uint32_t id = c.r4.u32;
    stepped_ids.push_back(id);
    if (id == 10) SetPresent(10, false);
    if (id == 11) rex::StoreU8(b, kIdTable + 16 * 11 + 12, 6);
    if (id == 12) {
      // The object swaps itself for another and registers a new entry further on.
      rex::StoreU32(b, kIdTable + 16 * 12 + 8, replacement);
      rex::StoreU32(b, kIdTable + 16 * 20 + 8, inserted);
      rex::StoreU8(b, kIdTable + 16 * 20 + 12, 4);
      SetPresent(20, true);
    }
  });

  Step();

  EXPECT_EQ(stepped_ids, (std::vector<uint32_t>{10, 11, 12, 20}));
  EXPECT_EQ(U8(removed + 600), 0xAA);
  EXPECT_FALSE(Marked(10));
  EXPECT_EQ(U8(turned_static + 600), 0xAA);
  EXPECT_FALSE(Marked(11));
  EXPECT_EQ(U8(replaced + 600), 0xAA);
  EXPECT_EQ(U8(replacement + 600), 0);
  EXPECT_TRUE(Marked(12));
  EXPECT_TRUE(Marked(20));
}

TEST_F(WorldStepTest, PairListIsProcessedToItsEndAsItGrows) {
  CallOrder order;
  SubSteps steps(order);
  PlaceU8(kWorld + 1874425, 1);
  // An object of the pass gathers three pairs; the second pair's handler appends two more.
  AddEntry(0, 4);
  GuestDouble method(kStepMethod, [](PPCContext&, uint8_t* b) {
    for (uint32_t k = 0; k < 3; ++k) rex::StoreU32(b, kWorld + 335616 + 4 * k, 0x82100000 + k);
    rex::StoreU32(b, kWorld + 355176, 3);
  });
  std::vector<uint32_t> seen;
  GuestDouble pair_step(0x8229F568, [&](PPCContext& c, uint8_t* b) {
    seen.push_back(c.r4.u32);
    if (c.r4.u32 == 0x82100001) {
      rex::StoreU32(b, kWorld + 335616 + 12, 0x82100003);
      rex::StoreU32(b, kWorld + 335616 + 16, 0x82100004);
      rex::StoreU32(b, kWorld + 355176, 5);
    }
  });

  Step();

  EXPECT_EQ(seen,
            (std::vector<uint32_t>{0x82100000, 0x82100001, 0x82100002, 0x82100003, 0x82100004}));
  EXPECT_EQ(steps["pair tail"].count(), 1u);
}

TEST_F(WorldStepTest, PairsWaitWhileTheSwitchIsOff) {
  for (uint32_t count : {0u, 4u}) {
    SCOPED_TRACE(count);
    CallOrder order;
    SubSteps steps(order);
    GuestDouble pair_step(0x8229F568);
    PlaceU8(kWorld + 1874425, count ? 0 : 1);
    AddEntry(0, 4);
    GuestDouble method(kStepMethod, [count](PPCContext&, uint8_t* b) {
      rex::StoreU32(b, kWorld + 355176, count);
    });
    Step();
    EXPECT_EQ(pair_step.count(), 0u);
    // With the switch on and an empty list only the tail runs.
    EXPECT_EQ(steps["pair tail"].count(), count ? 0u : 1u);
    EXPECT_EQ(U32(kWorld + 355176), count);
  }
}

}  // namespace
