// Object header counting: take and drop with the 12-bit count, permanence at 4095, deferred
// release into the ZeroCountTable, and the queueing of newly built objects.
#include "game/pim/movie_object.h"
#include "pim_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::PimTest;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kDestroyEntry = 0x82460100;
constexpr uint32_t kKeepEntry = 0x82460200;
constexpr uint32_t kCountShift = 14;

class ObjectReferenceTest : public PimTest {
 protected:
  void SetUp() override {
    PimTest::SetUp();
    class_table = Alloc(64, 4);
    for (uint32_t slot = 0; slot < 16; ++slot) PlaceU32(class_table + 4 * slot, 0);
    PlaceU32(class_table + 8, kDestroyEntry);
    PlaceU32(class_table + 48, kKeepEntry);
    table = Alloc(12, 4);
    entries = Alloc(4 * kCapacity, 4);
    PlaceU32(kZeroCountTableWord, table);
    UseTable(0);
    PlaceU8(kCollectorSweepFlag, 0);
    object = Alloc(16, 4);
    PlaceU32(object, class_table);
  }
  void UseTable(int32_t count) {
    PlaceU32(table, kCapacity);
    PlaceU32(table + 4, static_cast<uint32_t>(count));
    PlaceU32(table + 8, entries);
  }
  void Take() { Call(ctx, base(), sub_8242E2C8, object); }
  void Drop() { Call(ctx, base(), sub_8242E2F8, object); }

  static constexpr uint32_t kCapacity = 3;
  uint32_t class_table = 0, table = 0, entries = 0, object = 0;
  uint8_t keep = 0;
  GuestDouble destroy{kDestroyEntry};
  GuestDouble keep_at_zero{kKeepEntry,
                           [this](PPCContext& c, uint8_t*) { SetResult(c, 0xFFFFFF00u | keep); }};
};

TEST_F(ObjectReferenceTest, TakeCountsUpToPermanence) {
  PlaceU32(object + 4, 0x9400000Du);  // in use, constructed, deferred, kind 13
  for (int i = 0; i < 4095; ++i) Take();
  EXPECT_EQ(U32(object + 4), 0x9400000Du | (4095u << kCountShift));
  Take();
  EXPECT_EQ(U32(object + 4), 0x9400008Du | (4095u << kCountShift)) << "the 4096th sets bit 7";
  // The count only holds 4095: the drop that reaches zero finds bit 7 and puts 4095 back.
  for (int i = 0; i < 4095; ++i) Drop();
  EXPECT_EQ(U32(object + 4), 0x9400008Du | (4095u << kCountShift));
  Drop();
  EXPECT_EQ(U32(object + 4), 0x9400008Du | (4094u << kCountShift));
  EXPECT_EQ(destroy.count(), 0u);
  EXPECT_EQ(U32(table + 4), 0u);
}

TEST_F(ObjectReferenceTest, DropOverATableOfHeaders) {
  struct Case {
    const char* name;
    uint32_t header;
    uint8_t sweeping, keep;
    int32_t queued_before;
    uint32_t expected_header;
    size_t destroyed, keep_asked;
    int32_t queued_after;
  };
  constexpr uint32_t kBase = 0x8C000005u;  // in use, constructed, deferred, kind 5
  constexpr uint32_t kOne = 1u << kCountShift;
  constexpr uint32_t kRoots = 3u << 8;
  const Case cases[] = {
      {"count 2 to 1", kBase | 2 * kOne | kRoots, 0, 0, 0, kBase | kOne | kRoots, 0, 0, 0},
      {"to zero, queued", kBase | kOne, 0, 0, 0, kBase | 0x20000000u, 0, 0, 1},
      {"to zero, already queued", kBase | 0x20000000u | kOne, 0, 0, 1, kBase | 0x20000000u, 0, 0,
       1},
      {"to zero, table full", kBase | kOne, 0, 0, 3, kBase, 1, 0, 3},
      {"no deferred release", (kBase & ~0x04000000u) | kOne, 0, 0, 0, kBase & ~0x04000000u, 1, 0,
       0},
      {"drop at zero", kBase, 0, 0, 0, kBase | 0x80u | 4095 * kOne, 0, 0, 0},
      {"permanent at zero", kBase | 0x80u | kOne, 0, 0, 0, kBase | 0x80u | 4095 * kOne, 0, 0, 0},
      {"sweep keeps", kBase | kOne, 1, 1, 0, kBase, 0, 1, 0},
      {"sweep lets go", kBase | kOne, 1, 0, 0, kBase | 0x20000000u, 0, 1, 1},
      {"no sweep, no ask", (kBase & ~0x04000000u) | kOne, 0, 1, 0, kBase & ~0x04000000u, 1, 0, 0},
  };
  for (const Case& c : cases) {
    PlaceU32(object + 4, c.header);
    PlaceU8(kCollectorSweepFlag, c.sweeping);
    keep = c.keep;
    UseTable(c.queued_before);
    for (uint32_t i = 0; i < kCapacity; ++i) PlaceU32(entries + 4 * i, 0xEEEEEEEEu);
    const size_t destroyed = destroy.count();
    const size_t asked = keep_at_zero.count();
    Drop();
    EXPECT_EQ(U32(object + 4), c.expected_header) << c.name;
    EXPECT_EQ(destroy.count() - destroyed, c.destroyed) << c.name;
    if (c.destroyed) {
      EXPECT_EQ(destroy.calls().back().u32(3), object) << c.name;
    }
    EXPECT_EQ(keep_at_zero.count() - asked, c.keep_asked) << c.name;
    if (c.keep_asked) {
      EXPECT_EQ(keep_at_zero.calls().back().u32(3), object) << c.name;
    }
    EXPECT_EQ(static_cast<int32_t>(U32(table + 4)), c.queued_after) << c.name;
    if (c.queued_after > c.queued_before) {
      EXPECT_EQ(U32(entries + 4 * c.queued_before), object) << c.name;
    }
  }
}

TEST_F(ObjectReferenceTest, ConstructionQueuesUnlessTheTableIsFull) {
  struct Case {
    int32_t queued_before;
    uint32_t old_header, expected_header;
  };
  // Bits 31, 28 and 7 keep the block's value; the rest is written.
  const Case cases[] = {
      {0, 0xFFFFFFFFu, 0xBC000080u | 20},
      {2, 0x43FFFF7Fu, 0x2C000000u | 20},
      {3, 0xFFFFFFFFu, 0x9C000080u | 20},
  };
  for (const Case& c : cases) {
    UseTable(c.queued_before);
    PlaceU32(object, 0);
    PlaceU32(object + 4, c.old_header);
    ConstructHeader(base(), object, 20, class_table);
    EXPECT_EQ(U32(object), class_table);
    EXPECT_EQ(U32(object + 4), c.expected_header) << c.queued_before;
    const bool queued = c.queued_before < static_cast<int32_t>(kCapacity);
    EXPECT_EQ(U32(table + 4), static_cast<uint32_t>(c.queued_before + (queued ? 1 : 0)));
    if (queued) {
      EXPECT_EQ(U32(entries + 4 * c.queued_before), object);
    }
  }
}

}  // namespace
