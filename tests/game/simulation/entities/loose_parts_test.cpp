// The loose-part pool: taking a free or the oldest record, the former owner's part state, the
// record's initialisation for a wheel or a body part, and the detach entry of a body part.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kIdTable = kWorld + 100144;
constexpr uint32_t kPool = kWorld + 1809632;
constexpr uint32_t kMask = kWorld + 0x1C9A00;
constexpr uint32_t kRandom = 0x82AA5390;
constexpr uint32_t kLooseSlot2 = 0x82400100;

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kAgeFloor = 0x8200D098;
constexpr uint32_t kWheelRear = 0x8200F9CC;
constexpr uint32_t kWheelFront = 0x8200ED80;
constexpr uint32_t kWheelFloat = 0x820163A8;
constexpr uint32_t kMassConstant = 0x8203C570;

uint32_t Record(uint32_t k) { return kPool + 1264 * k; }

class LoosePartTest : public GuestTest {
 protected:
  LoosePartTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kAgeFloor, -1.5f);
    PlaceF32(kWheelRear, -0.25f);
    PlaceF32(kWheelFront, 0.375f);
    PlaceF32(kWheelFloat, 6.5f);
    PlaceF32(kMassConstant, 12.25f);
    const uint32_t class_table = Alloc(16);
    PlaceU32(class_table + 8, kLooseSlot2);
    for (uint32_t k = 0; k < 48; ++k) {
      PlaceU32(Record(k), class_table);
      PlaceF32(Record(k) + 804, 0.5f);
    }
    PlaceU32(kRandom, 0x11111111);
    PlaceU32(kRandom + 4, 0x22222222);
    owner_ = NewOwner(0x1234);
  }

  // An owner with its transform block, frame record, model data and id-table entry.
  uint32_t NewOwner(uint32_t entry_index) {
    const uint32_t owner = Alloc(20368), block = Alloc(13024), frame = Alloc(256);
    const uint32_t model = Alloc(8192);
    PlaceU32(owner + 2664, block);
    PlaceU32(owner + 2660, frame);
    PlaceU32(frame + 128, model);
    PlaceU32(owner + 632, kIdTable + 16 * entry_index);
    PlaceU32(kIdTable + 16 * entry_index + 8, owner);
    PlaceU8(owner + 627, 7);
    return owner;
  }
  uint32_t Block(uint32_t owner) const { return U32(owner + 2664); }

  uint32_t Take(uint32_t owner, uint32_t index, uint32_t kind) {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = owner;
    ctx.r5.u64 = index;
    ctx.r6.u64 = kind;
    sub_82280810(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Detach(uint32_t owner, uint32_t part) {
    ctx.r3.u64 = owner;
    ctx.r4.u64 = part;
    sub_82284F80(ctx, base());
    return ctx.r3.u32;
  }
  // A full pool whose record k was taken for part `part` (kind `kind`) of `former`.
  void FillPool(uint32_t k, uint32_t former, uint32_t part, uint8_t kind) {
    PlaceU32(kMask, 0xFFFF);
    PlaceU32(kMask + 4, 0xFFFFFFFF);
    PlaceU32(Record(k) + 800, U32(former + 632));
    PlaceU16(Record(k) + 808, static_cast<uint16_t>(part));
    PlaceU8(Record(k) + 810, kind);
  }

  uint32_t owner_;
  // The common set-up clears the record's id-table entry word, as its description says.
  GuestDouble common_setup_{0x82254420,
                            [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r3.u32 + 632, 0); }};
  GuestDouble shape_pointers_{0x822D58A0};
  GuestDouble shape_build_{0x822D53E8};
  GuestDouble frame_copy_{0x820BF410};
  GuestDouble inertia_{0x8226E7D8};
  GuestDouble relink_{0x82232D80};
  GuestDouble held_notice_{kLooseSlot2};
  // Registration: entry 100 + k of type 8 with index byte k, pointed to by the record.
  GuestDouble register_{0x8226B380, [](PPCContext& c, uint8_t* b) {
                          const uint32_t entry = c.r3.u32 + 16 * (100 + c.r5.u32);
                          rex::StoreU8(b, entry + 12, 8);
                          rex::StoreU8(b, entry + 13, static_cast<uint8_t>(c.r5.u32));
                          rex::StoreU32(b, entry + 8, c.r4.u32);
                          rex::StoreU32(b, c.r4.u32 + 632, entry);
                        }};
};

TEST_F(LoosePartTest, FreePoolGivesTheLowestClearRecordAndSetsOnlyItsBit) {
  struct Case {
    const char* what;
    uint32_t high, low;  // the mask before, as two words
    uint32_t taken;
  } cases[] = {
      {"empty pool", 0, 0, 0},
      {"47 in use, record 5 free, upper bits kept", 0xABCDFFFF, 0xFFFFFFDF, 5},
      {"47 in use, the last record free", 0x0000FFFF ^ 0x8000, 0xFFFFFFFF, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kMask, c.high);
    PlaceU32(kMask + 4, c.low);
    const size_t before = register_.count();
    const uint32_t record = Take(owner_, 2, 1);
    EXPECT_EQ(record, Record(c.taken));
    const uint64_t mask = (uint64_t{c.high} << 32 | c.low) | (uint64_t{1} << c.taken);
    EXPECT_EQ(U32(kMask), static_cast<uint32_t>(mask >> 32));
    EXPECT_EQ(U32(kMask + 4), static_cast<uint32_t>(mask));
    ASSERT_EQ(register_.count(), before + 1);
    EXPECT_EQ(register_.calls().back().u32(3), kIdTable);
    EXPECT_EQ(register_.calls().back().u32(4), record);
    EXPECT_EQ(register_.calls().back().u32(5), c.taken);
    EXPECT_EQ(U32(record + 632), kIdTable + 16 * (100 + c.taken));
  }
  EXPECT_EQ(relink_.count(), 0u);
}

TEST_F(LoosePartTest, FullPoolReusesTheOldestRecordAndTellsItsFormerOwner) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, float>> ages;  // others stay at 0.5
    uint8_t former_kind;
    uint32_t reused;
  } cases[] = {
      {"equal ages: the lower record", {{10, 3.0f}, {20, 3.0f}}, 1, 10},
      {"the largest age", {{10, 3.0f}, {33, 3.5f}}, 0, 33},
      {"no age above the floor: record 0", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t k = 0; k < 48; ++k) PlaceF32(Record(k) + 804, c.ages.empty() ? -2.0f : 0.5f);
    for (const auto& [k, age] : c.ages) PlaceF32(Record(k) + 804, age);
    const uint32_t former = NewOwner(40);
    FillPool(c.reused, former, 3, c.former_kind);
    const uint32_t entry = kIdTable + 16 * 77;
    PlaceU32(Record(c.reused) + 632, entry);
    PlaceU8(entry + 14, 1);
    PlaceU8(Block(former) + 2684 + 3, 3);
    PlaceU8(Block(former) + 2690 + 3, 3);

    const uint32_t record = Take(owner_, 1, 1);
    EXPECT_EQ(record, Record(c.reused));
    // The former owner's wheel or part of that kind is gone for good; the other stays.
    EXPECT_EQ(U8(Block(former) + 2684 + 3), c.former_kind == 0 ? 4u : 3u);
    EXPECT_EQ(U8(Block(former) + 2690 + 3), c.former_kind == 1 ? 4u : 3u);
    // The record keeps its entry, refreshed for the new use.
    EXPECT_EQ(U32(record + 632), entry);
    EXPECT_EQ(U32(entry), Block(owner_) + 768 + 64);
    EXPECT_EQ(U32(entry + 4), record + 464);
    EXPECT_EQ(U8(entry + 14), 0u);
    EXPECT_EQ(relink_.calls().back().u32(3), kIdTable);
    EXPECT_EQ(relink_.calls().back().u32(4), 77u);
    EXPECT_EQ(U32(record + 800), U32(owner_ + 632));
    EXPECT_EQ(U32(kMask), 0xFFFFu);
    EXPECT_EQ(U32(kMask + 4), 0xFFFFFFFFu);
  }
  EXPECT_EQ(register_.count(), 0u);
}

TEST_F(LoosePartTest, ReusedRecordWithoutFormerOwnerTouchesNoPartState) {
  const uint32_t former = NewOwner(41);
  FillPool(0, former, 2, 1);
  PlaceU32(kIdTable + 16 * 41 + 8, 0);  // the former owner's entry no longer names it
  PlaceU8(Block(former) + 2690 + 2, 3);
  PlaceF32(Record(0) + 804, 9.0f);
  EXPECT_EQ(Take(owner_, 0, 1), Record(0));
  EXPECT_EQ(U8(Block(former) + 2690 + 2), 3u);
}

TEST_F(LoosePartTest, InitialisationSetsUpAWheelOrABodyPart) {
  const uint32_t wheel_matrix = Alloc(64);
  PlaceU32(owner_ + 2668 + 4 * 2, wheel_matrix);
  PlaceF32(owner_ + 1552 + 192 * 2, 0.625f);
  const uint32_t box = U32(U32(owner_ + 2660) + 128) + 7504 + 32 * 3;
  PlaceVec3(box, 2.0f, 3.0f, 6.0f);
  PlaceU32(box + 12, 0xC0C0C0C0);
  PlaceVec3(box + 16, -1.0f, -1.5f, -2.0f);
  PlaceU32(box + 28, 0xC1C1C1C1);

  const uint32_t wheel = Take(owner_, 2, 0);
  EXPECT_EQ(U32(wheel + 516), wheel_matrix);
  EXPECT_EQ(U32(wheel + 520), Block(owner_) + 384 + 128);
  EXPECT_EQ(F32(wheel + 460), 0.625f);
  EXPECT_EQ(F32(wheel + 464), 0.375f);
  EXPECT_EQ(F32(wheel + 468), 0.625f);
  EXPECT_EQ(F32(wheel + 472), 0.625f);
  EXPECT_EQ(F32(wheel + 480), -0.25f);
  EXPECT_EQ(F32(wheel + 484), -0.625f);
  EXPECT_EQ(F32(wheel + 488), -0.625f);
  EXPECT_EQ(F32(wheel + 504), 6.5f);
  EXPECT_EQ(U8(wheel + 810), 0u);
  EXPECT_EQ(U16(wheel + 808), 2u);

  const uint32_t part = Take(owner_, 3, 1);
  EXPECT_EQ(U32(part + 516), Block(owner_) + 768 + 192);
  EXPECT_EQ(U32(part + 520), Block(owner_) + 1280 + 192);
  EXPECT_EQ(U32(part + 476), 0xC0C0C0C0u);  // the box copied whole, fourth words too
  EXPECT_EQ(U32(part + 492), 0xC1C1C1C1u);
  EXPECT_EQ(F32(part + 484), -1.5f);
  EXPECT_EQ(F32(part + 460), 7.0f);
  EXPECT_EQ(U8(part + 810), 1u);

  for (uint32_t record : {wheel, part}) {
    EXPECT_EQ(U32(record + 592), record + 816);
    EXPECT_EQ(U8(record + 596), 1u);
    EXPECT_EQ(U32(record + 800), U32(owner_ + 632));
    EXPECT_EQ(U8(record + 811), 255u);
    EXPECT_EQ(F32(record + 804), 0.0f);
    EXPECT_EQ(F32(record + 496), 12.25f);
    EXPECT_EQ(F32(record + 1240), 0.0f);
  }
  ASSERT_EQ(shape_build_.count(), 2u);
  EXPECT_EQ(shape_build_.calls()[1].u32(3), part + 816);
  EXPECT_EQ(shape_build_.calls()[1].u32(4), part + 480);
  EXPECT_EQ(shape_build_.calls()[1].u32(5), part + 464);
  EXPECT_EQ(frame_copy_.calls()[1].u32(3), part + 1244);
  EXPECT_EQ(frame_copy_.calls()[1].u32(4), U32(owner_ + 2660) + 156);
  EXPECT_EQ(U32(kRandom), 0xFD462907u);
  EXPECT_EQ(U32(kRandom + 4), 0x02B9D6F8u);
  EXPECT_EQ(held_notice_.count(), 0u);
}

TEST_F(LoosePartTest, HeldOwnerNotifiesTheTakenRecord) {
  PlaceU8(owner_ + 599, 1);
  const uint32_t record = Take(owner_, 0, 1);
  ASSERT_EQ(held_notice_.count(), 1u);
  EXPECT_EQ(held_notice_.calls()[0].u32(3), record);
  EXPECT_EQ(held_notice_.calls()[0].u32(4), 7u);
  EXPECT_EQ(held_notice_.calls()[0].u32(5), 0u);
}

TEST_F(LoosePartTest, DetachTakesAPartOnceAndOnlyWhenItMayComeOff) {
  bool allowed = true;
  GuestDouble may_detach(
      0x8224A0C0, [&](PPCContext& c, uint8_t*) { SetResult(c, allowed ? 0x100 | 1 : 0x100); });
  GuestDouble launch(0x8226BB18);
  const uint32_t states = Block(owner_) + 2690;

  struct Case {
    const char* what;
    bool allowed;
    uint8_t state;
    bool detached;
  } cases[] = {
      {"not allowed", false, 0, false},
      {"attached", true, 0, true},
      {"hanging loose", true, 2, true},
      {"already detached", true, 3, false},
      {"detached, record reused", true, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    allowed = c.allowed;
    PlaceU8(states + 4, c.state);
    PlaceU32(kMask, 0);
    PlaceU32(kMask + 4, 0);
    const size_t launches = launch.count();
    const uint32_t record = Detach(owner_, 4);
    EXPECT_EQ(may_detach.calls().back().u32(3), Block(owner_) + 2048);
    EXPECT_EQ(may_detach.calls().back().u32(4), 4u);
    if (c.detached) {
      EXPECT_EQ(record, Record(0));
      EXPECT_EQ(U8(states + 4), 3u);
      ASSERT_EQ(launch.count(), launches + 1);
      EXPECT_EQ(launch.calls().back().u32(3), record);
      EXPECT_EQ(Detach(owner_, 4), 0u);  // a second detach of the same part
    } else {
      EXPECT_EQ(record, 0u);
      EXPECT_EQ(U8(states + 4), c.state);
      EXPECT_EQ(U32(kMask + 4), 0u);
    }
    EXPECT_EQ(launch.count(), launches + (c.detached ? 1 : 0));
  }
}

}  // namespace
