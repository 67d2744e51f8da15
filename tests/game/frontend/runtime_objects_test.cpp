// Runtime objects the game makes: the base initialisation and its kind-code forms, script objects
// and native-function records with their member tables and flags, the deleting destructors, and
// the release of movie record holders and string entries, alone or in counted arrays.
#include "value_model_fixture.h"

namespace {

using namespace value_model_test;
using morvane::test::CallOrder;

constexpr uint32_t kScriptObjectClass = 0x8202DFA4;
constexpr uint32_t kNativeClass = 0x8202E19C;

class RuntimeObjectTest : public ValueModelTest {
 protected:
  // A block whose header word and flags word hold `header` and junk.
  uint32_t Block(uint32_t size, uint32_t header) {
    const uint32_t b = Junk(size);
    PlaceU32(b + 4, header);
    return b;
  }
  GuestDouble table_init{0x82455AA0};
  GuestDouble table_teardown{0x82455AF0};
};

TEST_F(RuntimeObjectTest, BaseInitialisationQueuesEveryKindButThreeAndKeepsBits31And28) {
  struct Form {
    PPCFunc* init;
    uint32_t final_class;
  };
  struct Case {
    uint32_t kind, stored_kind;
    bool queued;
  };
  for (const Form& f :
       {Form{sub_821ACCF8, 0x8202E0E8}, {sub_821ACDF8, 0x8202E124}, {sub_821AB388, kBaseClass}}) {
    for (const Case& c :
         {Case{27, 27, true}, {28, 28, false}, {43, 43, false}, {44, 44, false}, {0x85, 5, true}}) {
      PlaceU32(zero_table + 4, 0);
      // Every old bit set: bits 31 and 28 stay, bit 30, the counts and bit 7 go.
      const uint32_t object = Block(16, 0xFFFFFFFF);
      EXPECT_EQ(Call(ctx, base(), f.init, object, c.kind).u32(), object);
      EXPECT_EQ(U32(object), f.final_class) << c.kind;
      EXPECT_EQ(U32(object + 4), 0x9C000000u | (c.queued ? kQueued : 0) | c.stored_kind) << c.kind;
      EXPECT_EQ(Queued(), c.queued ? 1u : 0u) << c.kind;
    }
  }
  // A full table leaves the object unlisted.
  FillZeroTable();
  const uint32_t object = Block(16, 0);
  Call(ctx, base(), sub_821ACDF8, object, 27u);
  EXPECT_EQ(U32(object + 4), 0x0C000000u | 27);
  EXPECT_EQ(Queued(), kZeroCapacity);
}

TEST_F(RuntimeObjectTest, ScriptObjectsGetTheirMemberTableAndClearedFlagsOrAreNotMade) {
  const uint32_t block = Block(32, 0xA5A5A5A5);
  EXPECT_EQ(Call(ctx, base(), sub_821AD110, block, 27u, 5u).u32(), block);
  EXPECT_EQ(U32(block), kScriptObjectClass);
  EXPECT_EQ(U32(block + 4), 0xAC000000u | 27);
  // The top byte and bits 22 and 23 are cleared, bits 0-21 stay as the block held them.
  EXPECT_EQ(U32(block + 28), 0x0025A5A5u);
  ASSERT_EQ(table_init.count(), 1u);
  EXPECT_EQ(table_init.calls()[0].u32(3), block + 8);
  EXPECT_EQ(table_init.calls()[0].u32(4), 5u);
  EXPECT_EQ(QueuedObjects(), std::vector<uint32_t>{block});

  struct Factory {
    PPCFunc* make;
    uint32_t argument, capacity;
  };
  for (const Factory& f : {Factory{sub_821AD910, 0, 8}, {sub_821AD968, 3, 3}}) {
    object_exhausted = false;
    const uint32_t made = Call(ctx, base(), f.make, f.argument).u32();
    ASSERT_NE(made, 0u);
    EXPECT_EQ(object_allocate.calls().back().u32(4), 32u);
    EXPECT_EQ(U32(made), kScriptObjectClass);
    EXPECT_EQ(U32(made + 4) & 0x7F, 27u);
    EXPECT_EQ(table_init.calls().back().u32(4), f.capacity);
    const size_t inits = table_init.count();
    object_exhausted = true;
    EXPECT_EQ(Call(ctx, base(), f.make, f.argument).u32(), 0u);
    EXPECT_EQ(table_init.count(), inits);
  }
}

TEST_F(RuntimeObjectTest, NativeFunctionRecordsKeepTheMarkBitAndStartWithCountZero) {
  for (uint32_t old : {0x80FFFFFFu, 0x7FFFFFFFu}) {
    PlaceU32(zero_table + 4, 0);
    const uint32_t block = Block(36, old);
    PlaceU32(block + 28, 0xFFFFFFFF);
    EXPECT_EQ(Call(ctx, base(), sub_821AD188, block, 0x821B1234u).u32(), block);
    EXPECT_EQ(U32(block), kNativeClass);
    EXPECT_EQ(U32(block + 4), (old & 0x90000000u) | 0x2C000009u) << std::hex << old;
    EXPECT_EQ(U32(block + 32), 0x821B1234u);
    EXPECT_EQ(U32(block + 28), 0x003FFFFFu);
    EXPECT_EQ(table_init.calls().back().u32(3), block + 8);
    EXPECT_EQ(table_init.calls().back().u32(4), 8u);
    EXPECT_EQ(QueuedObjects(), std::vector<uint32_t>{block});
  }
  const uint32_t made = Call(ctx, base(), sub_821AD9D0, 0x821B5678u).u32();
  EXPECT_EQ(object_allocate.calls().back().u32(4), 36u);
  EXPECT_EQ(U32(made + 32), 0x821B5678u);
  object_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821AD9D0, 0x821B5678u).u32(), 0u);
}

TEST_F(RuntimeObjectTest, DeletingDestructorsReturnTheirBytesOnlyWithFlagBitZero) {
  struct Case {
    const char* name;
    PPCFunc* destroy;
    uint32_t size;
    bool has_table, object_heap;
  };
  const Case cases[] = {
      {"native record", sub_821AD270, 36, true, true},
      {"script object", sub_821AB310, 32, true, true},
      {"28-byte object", sub_821AD0A0, 28, true, true},
      {"8-byte object", sub_821ACDA0, 8, false, true},
      {"8-byte base object", sub_821ACEA0, 8, false, false},
  };
  for (const Case& c : cases) {
    for (uint32_t flags : {0u, 1u}) {
      const uint32_t object = Block(c.size, 0x0C00001B);
      const size_t teardowns = table_teardown.count();
      const size_t object_releases = object_release.count();
      const size_t general_releases = general_release.count();
      EXPECT_EQ(Call(ctx, base(), c.destroy, object, flags).u32(), object) << c.name;
      EXPECT_EQ(U32(object), kBaseClass) << c.name;
      ASSERT_EQ(table_teardown.count(), teardowns + (c.has_table ? 1 : 0)) << c.name;
      if (c.has_table) {
        EXPECT_EQ(table_teardown.calls().back().u32(3), object + 8) << c.name;
      }
      GuestDouble& release = c.object_heap ? object_release : general_release;
      const size_t before = c.object_heap ? object_releases : general_releases;
      ASSERT_EQ(release.count(), before + flags) << c.name << " flags " << flags;
      if (flags) {
        EXPECT_EQ(release.calls().back().u32(4), object) << c.name;
        EXPECT_EQ(release.calls().back().u32(5), c.size) << c.name;
      }
    }
  }
}

TEST_F(RuntimeObjectTest, FlagSettersLookAtTheLowByteOrTheWholeWord) {
  const uint32_t object = Block(32, 0x0C00001B);
  PlaceU32(object + 28, 0);
  Call(ctx, base(), sub_821A9590, object, 1u);
  EXPECT_EQ(U32(object + 4), 0x4C00001Bu);
  Call(ctx, base(), sub_821A9590, object, 0x100u);
  EXPECT_EQ(U32(object + 4), 0x0C00001Bu) << "only the low byte counts";

  Call(ctx, base(), sub_821AB2E0, object, 0x100u);
  EXPECT_EQ(U32(object + 28), 0x00800000u) << "the whole word counts";
  EXPECT_EQ(Call(ctx, base(), sub_821AB300, object).u32(), 1u);
  Call(ctx, base(), sub_821AB2E0, object, 0u);
  EXPECT_EQ(U32(object + 28), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821AB300, object).u32(), 0u);
}

class HeldRecordTest : public ValueModelTest {
 protected:
  // A LoadedMovieRecord with a count.
  uint32_t Movie(uint32_t count) {
    const uint32_t m = Junk(24);
    PlaceU32(m, count);
    return m;
  }
  std::string Name(uint32_t record) const {
    return record == movies[0] ? "0" : record == movies[2] ? "2" : "?";
  }
  uint32_t movies[3] = {};
  CallOrder order;
  GuestDouble lower{0x82452CF0, [this](PPCContext& c, uint8_t* b) {
                      const uint32_t n = rex::LoadU32(b, c.r3.u32) - 1;
                      rex::StoreU32(b, c.r3.u32, n);
                      order.names.push_back("lower " + Name(c.r3.u32));
                      SetResult(c, n);
                    }};
  GuestDouble destroy{0x82452E18, [this](PPCContext& c, uint8_t*) {
                        order.names.push_back("destroy " + Name(c.r3.u32));
                      }};
  GuestDouble free_sized{0x82427468};
  GuestDouble operator_delete{0x8259E7C0};
};

TEST_F(HeldRecordTest, AHolderArrayDropsItsRecordsFromTheLastAndSkipsEmptyHolders) {
  movies[0] = Movie(1);
  movies[2] = Movie(2);
  const uint32_t block = Alloc(20, 4);
  PlaceU32(block, 12);
  PlaceU32(block + 4, 3);
  const uint32_t p = block + 8;
  PlaceU32(p, movies[0]);
  PlaceU32(p + 4, 0);
  PlaceU32(p + 8, movies[2]);
  EXPECT_EQ(Call(ctx, base(), sub_821ACB28, p, 3u).u32(), p - 4);
  EXPECT_EQ(order.names, (std::vector<std::string>{"lower 2", "lower 0", "destroy 0"}));
  EXPECT_EQ(U32(movies[2]), 1u);
  ASSERT_EQ(free_sized.count(), 1u);
  EXPECT_EQ(free_sized.calls()[0].u32(3), p - 4);

  // Without bit 0 the array's memory stays.
  PlaceU32(p + 8, Movie(5));
  Call(ctx, base(), sub_821ACB28, p, 2u);
  EXPECT_EQ(free_sized.count(), 1u);
}

TEST_F(HeldRecordTest, ASingleHolderOrWordDropsItsRecordWhenItHasOne) {
  movies[0] = Movie(2);
  const uint32_t word = Alloc(4, 4);
  PlaceU32(word, 0);
  Call(ctx, base(), sub_821ACAE0, word);
  EXPECT_EQ(lower.count(), 0u);
  PlaceU32(word, movies[0]);
  Call(ctx, base(), sub_821ACAE0, word);
  EXPECT_EQ(U32(movies[0]), 1u);
  EXPECT_EQ(destroy.count(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821ACB28, word, 1u).u32(), word);
  EXPECT_EQ(order.names, (std::vector<std::string>{"lower 0", "lower 0", "destroy 0"}));
  EXPECT_EQ(U32(word), movies[0]) << "the word is left as it was";
  ASSERT_EQ(general_release.count(), 1u);
  EXPECT_EQ(general_release.calls()[0].u32(4), word);
  EXPECT_EQ(general_release.calls()[0].u32(5), 4u);
}

TEST_F(HeldRecordTest, StringEntriesReleaseTheirStringsAtCountZero) {
  // One entry whose string is shared: nothing released.
  const uint32_t entry = Alloc(8, 4);
  const uint32_t shared = String("shared", 2);
  PlaceU32(entry, shared);
  EXPECT_EQ(Call(ctx, base(), sub_821ACC00, entry, 1u).u32(), entry);
  EXPECT_EQ(U16(shared), 1u);
  EXPECT_EQ(general_release.count(), 0u);
  ASSERT_EQ(operator_delete.count(), 1u);
  EXPECT_EQ(operator_delete.calls()[0].u32(3), entry);

  // A counted array of two: the last entry first.
  const uint32_t block = Alloc(20, 4);
  PlaceU32(block, 2);
  const uint32_t p = block + 4;
  const uint32_t first = String("first", 1), second = String("second", 1);
  PlaceU32(p, first);
  PlaceU32(p + 8, second);
  EXPECT_EQ(Call(ctx, base(), sub_821ACC00, p, 3u).u32(), block);
  ASSERT_EQ(general_release.count(), 2u);
  EXPECT_EQ(general_release.calls()[0].u32(4), second);
  EXPECT_EQ(general_release.calls()[0].u32(5), U16(second + 4) + 9u);
  EXPECT_EQ(general_release.calls()[1].u32(4), first);
  ASSERT_EQ(operator_delete.count(), 2u);
  EXPECT_EQ(operator_delete.calls()[1].u32(3), block);
}

}  // namespace
