// The registry of shared string values and the built-in name slots: interning and use counts,
// permanence at 63, unlinking on the last drop, shutdown, set-up from the image's texts, the
// teardown and set-up pair, and the two slot checks.
#include "builtins_fixture.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kTexts = kBuiltinNameTexts;

class NameRegistryTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) PlaceU32(kBuiltinNameSlots + 4 * i, 0);
    string_value_class = Alloc(64, 4);
    for (uint32_t slot = 0; slot < 16; ++slot) {
      PlaceU32(string_value_class + 4 * slot, U32(value_class + 4 * slot));
    }
    PlaceBuckets(4);
  }
  void PlaceBuckets(uint32_t count) {
    const uint32_t buckets = Alloc(4 * count, 4);
    PlaceU32(kNameRegistryBuckets, buckets);
    PlaceU32(kNameRegistryBucketCount, count);
  }
  uint32_t Intern(const std::string& text) {
    return Call(ctx, base(), sub_8245D590, CText(text)).u32();
  }
  void Drop(uint32_t value) { Call(ctx, base(), sub_8245D3A8, value); }
  uint32_t Uses(uint32_t value) { return (U32(value + 4) >> 8) & 63; }
  uint32_t Bucket(uint32_t i) { return U32(U32(kNameRegistryBuckets) + 4 * i); }
  // The texts of the slots: two letters each, ascending.
  static std::string SlotText(uint32_t i) {
    return {static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26)};
  }
  void PlaceSlotTexts() {
    for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
      const std::string t = SlotText(i);
      PlaceBytes(kTexts + kBuiltinNameOffsets[i], t.c_str(), t.size() + 1);
    }
  }
  std::string SlotString(uint32_t i) { return Text(kBuiltinNameSlots + 4 * i); }

  uint32_t string_value_class = 0;
  // The StringValue constructor as the runtime core has it: kind 1, queued, the empty string.
  GuestDouble construct{0x82431878, [this](PPCContext& c, uint8_t* b) {
                          const uint32_t v = c.r3.u32;
                          ConstructHeader(b, v, kStringKind, string_value_class);
                          PlaceU32(v + 4, U32(v + 4) & ~kPermanentBit);
                          PlaceU32(v + 8, kEmpty);
                          PlaceU16(kEmpty, U16(kEmpty) + 1);
                          PlaceU32(v + 12, 0);
                          SetResult(c, v);
                        }};
  GuestDouble flush{0x824621C0};
};

TEST_F(NameRegistryTest, InterningCountsUsesAndTheLastDropUnlinks) {
  const uint32_t v = Intern("Play");
  ASSERT_NE(v, 0u);
  EXPECT_EQ(Text(v + 8), "Play");
  EXPECT_EQ(Hash(v + 8), 55395u);
  EXPECT_EQ(Uses(v), 1u);
  EXPECT_EQ(Refs(v), 1u) << "the registry's reference";
  EXPECT_EQ(Count(v + 8), 1u) << "the object holds the only reference to its string";
  EXPECT_EQ(Intern("Play"), v);
  EXPECT_EQ(Uses(v), 2u);
  EXPECT_EQ(Refs(v), 1u) << "a second use does not touch the reference count";

  const uint32_t lower = Intern("play");
  EXPECT_NE(lower, v);
  EXPECT_EQ(Bucket(55395 % 4), lower) << "same hash, same bucket, newest first";
  EXPECT_EQ(U32(lower + 12), v);

  Drop(v);
  EXPECT_EQ(Uses(v), 1u);
  EXPECT_EQ(U32(lower + 12), v);
  Drop(v);
  EXPECT_EQ(Uses(v), 0u);
  EXPECT_EQ(U32(lower + 12), 0u) << "unlinked from its predecessor";
  EXPECT_EQ(Refs(v), 0u);
  Drop(v);  // no longer registered: nothing happens
  EXPECT_EQ(Refs(v), 0u);
  Drop(lower);
  EXPECT_EQ(Bucket(55395 % 4), 0u) << "unlinked from the head";
}

TEST_F(NameRegistryTest, SixtyThreeUsesMakeAValuePermanent) {
  uint32_t v = 0;
  for (int i = 0; i < 64; ++i) v = Intern("menu");
  EXPECT_EQ(Uses(v), 63u);
  for (int i = 0; i < 70; ++i) Drop(v);
  EXPECT_EQ(Uses(v), 63u);
  EXPECT_EQ(Refs(v), 1u);
}

TEST_F(NameRegistryTest, APooledStringValueIsReusedWithItsStringReplaced) {
  const uint32_t pooled = Value(kStringKind);
  const uint32_t old = FromText("stale");
  PlaceU32(pooled + 8, Str(old));
  PlaceU16(Str(old), 2);
  PlaceU32(pooled + 12, 0);
  PlaceU32(kStringValuePool, pooled);
  const uint32_t v = Intern("Options");
  EXPECT_EQ(v, pooled);
  EXPECT_EQ(U32(kStringValuePool), 0u);
  EXPECT_EQ(construct.count(), 0u);
  EXPECT_EQ(Count(old), 1u);
  EXPECT_EQ(Text(v + 8), "Options");
  EXPECT_TRUE(U32(v + 4) & kQueuedBit);
}

TEST_F(NameRegistryTest, ShutdownReleasesEntriesFreesBucketsAndEmptiesSlots) {
  const uint32_t a = Intern("a"), b = Intern("b"), c = Intern("c");
  PlaceU32(a + 4, WithRefCount(U32(a + 4), 2));  // another holder keeps one
  const uint32_t buckets = U32(kNameRegistryBuckets);
  const uint32_t slot_string = FromText("slot");
  PlaceU32(kBuiltinNameSlots + 4 * 3, Str(slot_string));
  PlaceU16(Str(slot_string), 2);
  const uint16_t empty_before = U16(kEmpty);
  Call(ctx, base(), sub_8245D1E8);
  EXPECT_EQ(Refs(a), 1u);
  EXPECT_EQ(Refs(b), 0u);
  EXPECT_EQ(Refs(c), 0u);
  uint32_t non_empty = 0;
  for (uint32_t i = 0; i < 4; ++i) non_empty += U32(buckets + 4 * i) != 0;
  EXPECT_EQ(flush.count(), non_empty);
  EXPECT_EQ(U32(kNameRegistryBucketCount), 0u);
  EXPECT_EQ(U32(kNameRegistryBuckets), buckets);
  ASSERT_GE(heap_release.count(), 1u);
  EXPECT_EQ(heap_release.calls().back().u32(4), buckets);
  EXPECT_EQ(heap_release.calls().back().u32(5), 16u);
  EXPECT_EQ(Count(slot_string), 1u);
  for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
    EXPECT_EQ(U32(kBuiltinNameSlots + 4 * i), kEmpty) << i;
  }
  EXPECT_EQ(U16(kEmpty), empty_before + kBuiltinNameSlotCount);
  EXPECT_EQ(Intern("late"), 0u) << "no registry after shutdown";
}

TEST_F(NameRegistryTest, SetUpFillsEverySlotAndSurvivesATeardownPair) {
  PlaceSlotTexts();
  const uint16_t empty_before = U16(kEmpty);
  Call(ctx, base(), sub_82457530, 1024);
  std::vector<uint32_t> first;
  for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
    ASSERT_EQ(SlotString(i), SlotText(i)) << i;
    EXPECT_EQ(Count(kBuiltinNameSlots + 4 * i), 1u) << i;
    first.push_back(U32(kBuiltinNameSlots + 4 * i));
  }
  EXPECT_EQ(U16(kEmpty), empty_before);
  EXPECT_EQ(U32(kNameRegistryBucketCount), 1024u);
  const uint32_t buckets = U32(kNameRegistryBuckets);
  EXPECT_EQ(sizes[buckets], 4096u);
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(U32(buckets + 4 * i), 0u) << i;
  EXPECT_EQ(Call(ctx, base(), sub_8245D4F0).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8245D308, CText("ab")).u32(), kBuiltinNameSlots + 4);
  EXPECT_EQ(Call(ctx, base(), sub_8245D308, CText("a")).u32(), 0u);

  Call(ctx, base(), sub_8245D1E8);
  EXPECT_EQ(Call(ctx, base(), sub_8245D4F0).u32(), 0u) << "slots hold the empty string";
  const uint16_t empty_after_teardown = U16(kEmpty);
  Call(ctx, base(), sub_82457530, 16);
  for (uint32_t i = 0; i < kBuiltinNameSlotCount; ++i) {
    EXPECT_EQ(SlotString(i), SlotText(i)) << i;
    EXPECT_NE(U32(kBuiltinNameSlots + 4 * i), first[i]) << i;
  }
  EXPECT_EQ(U16(kEmpty), empty_after_teardown - kBuiltinNameSlotCount);
}

TEST(BuiltinNameTexts, OffsetsAscendOnWordBoundariesToTheKnownRows) {
  EXPECT_EQ(kBuiltinNameTexts + kBuiltinNameOffsets[0], 0x82054DFCu);
  EXPECT_EQ(kBuiltinNameTexts + kBuiltinNameOffsets[1], 0x82054E08u);
  EXPECT_EQ(kBuiltinNameTexts + kBuiltinNameOffsets[120], 0x820552A4u);
  EXPECT_EQ(kBuiltinNameTexts + kBuiltinNameOffsets[177], 0x820554CCu);
  for (uint32_t i = 1; i < kBuiltinNameSlotCount; ++i) {
    const uint32_t gap = kBuiltinNameOffsets[i] - kBuiltinNameOffsets[i - 1];
    EXPECT_TRUE(gap >= 4 && gap <= 20 && gap % 4 == 0) << i;
  }
}

TEST_F(NameRegistryTest, SetUpEdgeCases) {
  PlaceSlotTexts();
  PlaceU8(kTexts + kBuiltinNameOffsets[5], 0);  // an empty text
  const uint32_t kept = FromText("kept");
  PlaceU32(kBuiltinNameSlots + 4 * 7, Str(kept));
  PlaceU16(Str(kept), 2);
  const size_t allocations = heap_allocate.count();
  Call(ctx, base(), sub_82457530, 0);
  EXPECT_EQ(U32(kBuiltinNameSlots + 4 * 5), kEmpty);
  EXPECT_EQ(Count(kept), 1u) << "a string another holder keeps loses only the slot's reference";
  EXPECT_EQ(heap_allocate.calls().back().u32(4), 0u) << "bucket count 0 asks for 0 bytes";
  EXPECT_EQ(heap_allocate.count(), allocations + kBuiltinNameSlotCount - 1 + 1);
  EXPECT_EQ(U32(kNameRegistryBucketCount), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8245D4F0).u32(), 0u);
}

TEST_F(NameRegistryTest, SlotCheckRequiresStrictlyAscendingDistinctNames) {
  PlaceSlotTexts();
  Call(ctx, base(), sub_82457530, 4);
  ASSERT_EQ(Call(ctx, base(), sub_8245D4F0).u32(), 1u);
  const uint32_t s10 = U32(kBuiltinNameSlots + 40);
  PlaceU32(kBuiltinNameSlots + 44, s10);  // slot 11 shares slot 10's string
  EXPECT_EQ(Call(ctx, base(), sub_8245D4F0).u32(), 0u);
  PlaceU32(kBuiltinNameSlots + 44, Str(FromText("aa")));  // below slot 10
  EXPECT_EQ(Call(ctx, base(), sub_8245D4F0).u32(), 0u);
}

}  // namespace
