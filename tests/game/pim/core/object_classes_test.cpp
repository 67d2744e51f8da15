// Display objects, keyed objects, the base object's destructor and the recycling of string
// values and their construction, destruction and formatted assignment.
#include <string>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kZero = 0x82000B30;

class ObjectClassesTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceF32(kOne, 1.0f);
    PlaceF32(kZero, 0.0f);
  }
  uint32_t Queued() { return U32(zero_table + 4); }
  void FillZeroTable() { PlaceU32(zero_table + 4, pim_test::kZeroCapacity); }
  // A string value holding a fresh string with `room` bytes of capacity and the text "abc".
  uint32_t StringValueWithRoom(uint16_t room) {
    const uint32_t object = JunkBlock(16);
    Call(ctx, base(), sub_82431878, object);
    const uint32_t s = JunkBlock(room + 9u);
    PlaceU16(s, 1);
    PlaceU16(s + 2, 3);
    PlaceU16(s + 4, room);
    PlaceU16(s + 6, 0);
    PlaceBytes(s + 8, "abc", 4);
    PlaceU16(kEmpty, static_cast<uint16_t>(U16(kEmpty) - 1));  // the empty string let go
    PlaceU32(object + 8, s);
    return object;
  }
};

TEST_F(ObjectClassesTest, DisplayObjectConstruction) {
  for (const bool with_parent : {false, true}) {
    const uint32_t object = JunkBlock(96);
    PlaceU32(object + 4, 0xFFFFFFFFu);
    PlaceU32(object + 84, 0x12340001u);
    PlaceU32(object + 88, 0xABCDFFFFu);
    const uint32_t parent = with_parent ? HeldValue(2) : 0;
    const uint16_t empty_before = EmptyCount();
    Call(ctx, base(), sub_82429CE8, object, 0x80 | 19, 0x40123400, parent);
    EXPECT_EQ(U32(object), 0x82054238u);
    // Bits 31, 28 and 27 kept, kind 19 from the low 7 bits, root count 1, bit 26 clear.
    EXPECT_EQ(U32(object + 4), 0x98000000u | (1u << 8) | 19u);
    EXPECT_EQ(U32(object + 8), kEmpty);
    EXPECT_EQ(EmptyCount(), empty_before + 1);
    const float expected[14] = {1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(F32(object + 12 + 4 * i), expected[i]) << i;
    EXPECT_EQ(U32(object + 68), parent);
    EXPECT_EQ(U32(object + 72), 0x40123400u);
    EXPECT_EQ(U32(object + 84), 0x12347FFFu);
    EXPECT_EQ(U32(object + 88), 0x0BFFu);  // use count and bits 12-15 cleared, 11 set, 10 clear
    EXPECT_EQ(U32(object + 92), 0u);
    if (with_parent) {
      EXPECT_EQ(Refs(parent), 3u);
    }
  }
}

TEST_F(ObjectClassesTest, DisplayObjectPropertyAndKind18Test) {
  const uint32_t object = JunkBlock(96);
  struct Property {
    uint32_t before, value, after;
  };
  const Property properties[] = {{0x12340000u, 5, 0x12344000u}, {0xFFFFFFFFu, 0, 0xFFFFBFFFu}};
  for (const Property& p : properties) {
    PlaceU32(object + 88, p.before);
    Call(ctx, base(), sub_82429E08, object, p.value);
    EXPECT_EQ(U32(object + 88), p.after);
    EXPECT_EQ(Call(ctx, base(), sub_82429E28, object).u32(), p.value != 0 ? 1u : 0u);
  }
  struct Kind {
    uint32_t header, flag, answer;
  };
  const Kind kinds[] = {{18, 0, 0},
                        {18, 1, 1},
                        {18, 0x100, 0},  // only the flag's low byte counts
                        {0x08000000u | 18, 0, 1},
                        {19, 1, 0},
                        {0x08000000u | 19, 0, 0}};
  for (const Kind& k : kinds) {
    PlaceU32(object + 4, k.header);
    EXPECT_EQ(Call(ctx, base(), sub_82429548, object, k.flag).u32(), k.answer)
        << k.header << " " << k.flag;
  }
}

TEST_F(ObjectClassesTest, DisplayObjectDeletingDestructorFreesOnlyWhenAsked) {
  GuestDouble teardown(0x8247C408);
  const uint32_t object = JunkBlock(96);
  EXPECT_EQ(Call(ctx, base(), sub_82429E38, object, 0).u32(), object);
  EXPECT_TRUE(object_release.calls().empty());
  Call(ctx, base(), sub_82429E38, object, 1);
  ASSERT_EQ(teardown.calls().size(), 2u);
  EXPECT_EQ(teardown.calls()[1].u32(3), object);
  ASSERT_EQ(object_release.calls().size(), 1u);
  EXPECT_EQ(object_release.calls()[0].u32(3), pim_test::kObjectHeap);
  EXPECT_EQ(object_release.calls()[0].u32(4), object);
  EXPECT_EQ(object_release.calls()[0].u32(5), 96u);
}

TEST_F(ObjectClassesTest, KeyedObjectLifecycle) {
  GuestDouble table_setup(0x82455AA0);
  GuestDouble table_teardown(0x82455AF0);
  GuestDouble table_empty(0x82455BD0);
  GuestDouble table_visit(0x82456A40);
  const uint32_t link = HeldValue(1);
  const uint32_t object = JunkBlock(32);
  PlaceU32(object + 4, 0xFFFFFFFFu);
  EXPECT_EQ(Call(ctx, base(), sub_82429E98, object, link).u32(), object);
  EXPECT_EQ(U32(object), 0x82054274u);
  // Bits 31 and 28 kept, queued, constructed, deferred release, kind 20, permanent bit clear.
  EXPECT_EQ(U32(object + 4), 0xBC000000u | 20u);
  EXPECT_EQ(U32(zero_entries), object);
  EXPECT_EQ(table_setup.calls()[0].u32(3), object + 8);
  EXPECT_EQ(table_setup.calls()[0].u32(4), 4u);
  EXPECT_EQ(U32(object + 28), link);
  EXPECT_EQ(Refs(link), 2u);

  // A full table leaves the next one unqueued; the bucket count is passed on.
  FillZeroTable();
  const uint32_t second = JunkBlock(32);
  Call(ctx, base(), sub_8242A0D0, second, 0, 12);
  EXPECT_EQ(U32(second + 4) & pim::kQueuedBit, 0u);
  EXPECT_EQ(Queued(), pim_test::kZeroCapacity);
  EXPECT_EQ(table_setup.calls()[1].u32(4), 12u);
  EXPECT_EQ(U32(second + 28), 0u);

  // Release drops the link and keeps the word; the table is emptied.
  Call(ctx, base(), sub_82429F88, object);
  EXPECT_EQ(Refs(link), 1u);
  EXPECT_EQ(U32(object + 28), link);
  EXPECT_EQ(table_empty.calls()[0].u32(3), object + 8);

  // Marking visits an unmarked link once, then the table.
  Call(ctx, base(), sub_82429FD8, object);
  Call(ctx, base(), sub_82429FD8, object);
  EXPECT_NE(U32(link + 4) & pim::kReachedBit, 0u);
  EXPECT_EQ(trace.calls().size(), 1u);
  ASSERT_EQ(table_visit.calls().size(), 2u);
  EXPECT_EQ(table_visit.calls()[0].u32(3), object + 8);
  EXPECT_EQ(table_visit.calls()[0].u32(4), object);

  Call(ctx, base(), sub_8242A058, object, 1);
  EXPECT_EQ(U32(object), pim::kBaseObjectClass);
  EXPECT_EQ(table_teardown.calls()[0].u32(3), object + 8);
  EXPECT_EQ(object_release.calls()[0].u32(5), 32u);
}

TEST_F(ObjectClassesTest, BaseObjectInitialisationAndDeletingDestructor) {
  const uint32_t object = JunkBlock(16);
  PlaceU32(object + 4, 0xFFFFFFFFu);
  Call(ctx, base(), sub_82429640, object, 0x80 | 27);
  EXPECT_EQ(U32(object), pim::kBaseObjectClass);
  EXPECT_EQ(U32(object + 4), 0x98000000u | 27u);

  GuestDouble free_block(0x8259EFD8);
  // The array form: the count before the first element, every 8-byte element reset.
  const uint32_t block = JunkBlock(4 + 3 * 8);
  PlaceU32(block, 3);
  EXPECT_EQ(Call(ctx, base(), sub_82429490, block + 4, 3).u32(), block);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(block + 4 + 8 * i), pim::kBaseObjectClass);
  EXPECT_EQ(U32(block + 4 + 8 * 3), 0xA5A5A5A5u);
  ASSERT_EQ(free_block.calls().size(), 1u);
  EXPECT_EQ(free_block.calls()[0].u32(3), block);
  // The single form without freeing.
  EXPECT_EQ(Call(ctx, base(), sub_82429490, object, 0).u32(), object);
  EXPECT_EQ(free_block.calls().size(), 1u);
}

TEST_F(ObjectClassesTest, RecycledStringValueKeepsOnlyShortTexts) {
  struct Case {
    uint16_t room;
    bool kept;
  };
  for (const Case c : {Case{33, true}, Case{34, false}}) {
    const uint32_t previous = JunkBlock(16);
    PlaceU32(pim::kStringValuePool, previous);
    const uint32_t object = StringValueWithRoom(c.room);
    const uint32_t s = U32(object + 8);
    const uint16_t empty_before = EmptyCount();
    Call(ctx, base(), sub_82431738, object);
    EXPECT_EQ(U32(pim::kStringValuePool), object);
    EXPECT_EQ(U32(object + 12), previous);
    EXPECT_EQ(U32(object + 8), c.kept ? s : kEmpty) << c.room;
    EXPECT_EQ(EmptyCount(), c.kept ? empty_before : empty_before + 1);
    if (!c.kept) {
      EXPECT_EQ(heap_release.calls().back().u32(4), s);
    }
  }
}

TEST_F(ObjectClassesTest, StringValueConstruction) {
  // Empty: the empty string counted, kind 1, queued, count 0.
  const uint32_t object = JunkBlock(16);
  const uint16_t empty_before = EmptyCount();
  EXPECT_EQ(Call(ctx, base(), sub_82431878, object).u32(), object);
  EXPECT_EQ(U32(object), pim::kStringValueClass);
  // The junk header 0xA5A5A5A5 keeps bit 31 only; bit 7 is cleared.
  EXPECT_EQ(U32(object + 4), 0xAC000001u);
  EXPECT_EQ(U32(object + 8), kEmpty);
  EXPECT_EQ(U32(object + 12), 0u);
  EXPECT_EQ(EmptyCount(), empty_before + 1);
  EXPECT_EQ(U32(zero_entries), object);

  // From a C text; an empty text allocates nothing; a full table leaves it unqueued.
  FillZeroTable();
  const uint32_t named = JunkBlock(16);
  Call(ctx, base(), sub_82431920, named, CText("hello"));
  EXPECT_EQ(ReadText(U32(named + 8) + 8), "hello");
  EXPECT_EQ(U32(named + 4) & pim::kQueuedBit, 0u);
  EXPECT_EQ(U32(named + 12), 0u);
  const size_t allocations = heap_allocate.calls().size();
  const uint32_t blank = JunkBlock(16);
  Call(ctx, base(), sub_82431920, blank, CText(""));
  EXPECT_EQ(U32(blank + 8), kEmpty);
  EXPECT_EQ(heap_allocate.calls().size(), allocations);

  // The destructor releases the string and keeps the word and the block.
  const uint32_t s = U32(named + 8);
  Call(ctx, base(), sub_824316C0, named);
  EXPECT_EQ(U32(named), pim::kBaseObjectClass);
  EXPECT_EQ(U32(named + 8), s);
  EXPECT_EQ(heap_release.calls().back().u32(4), s);
}

TEST_F(ObjectClassesTest, FormattedAssignment) {
  const uint32_t object = JunkBlock(16);
  Call(ctx, base(), sub_82431920, object, CText("old"));
  const uint32_t old = U32(object + 8);
  Call(ctx, base(), sub_824315E0, object, CText("%d-%s"), 42, CText("x"));
  EXPECT_EQ(ReadText(U32(object + 8) + 8), "42-x");
  EXPECT_EQ(U16(U32(object + 8)), 1u);
  EXPECT_EQ(heap_release.calls().back().u32(4), old);

  // Output past the buffer is cut to 2047 bytes.
  const std::string long_text(3000, 'q');
  Call(ctx, base(), sub_824315E0, object, CText("%s"), CText(long_text));
  EXPECT_EQ(ReadText(U32(object + 8) + 8), long_text.substr(0, 2047));

  // An empty output leaves the empty string.
  Call(ctx, base(), sub_824315E0, object, CText(""));
  EXPECT_EQ(U32(object + 8), kEmpty);
}

}  // namespace
