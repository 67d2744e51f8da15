// Member tables: hashing and capacities, the probe window with removed slots, case-sensitive keys
// sharing a home slot, the reference rules of set and remove, the two names kept in fields of
// their own, growth, teardown, tracing and the built-in member flag word.
#include "builtins_fixture.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::SetResult;
using rex::ppc::Call;

class MemberTableTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    link_name = FromText("__proto__");
    prototype_name = FromText("prototype");
    PlaceU32(kBuiltinNameSlots + 4 * 0, Str(link_name));
    PlaceU32(kBuiltinNameSlots + 4 * 120, Str(prototype_name));
  }
  // A key whose cached hash is preset, so its home slot is chosen by the test.
  uint32_t KeyWithHash(const std::string& text, uint16_t hash) {
    const uint32_t key = FromText(text);
    PlaceU16(Str(key) + 6, hash);
    return key;
  }
  uint32_t link_name = 0, prototype_name = 0;
};

TEST_F(MemberTableTest, HashesAreCaseFoldedWithSignedBytesAndCapacitiesRoundUp) {
  struct HashCase {
    std::string text;
    uint16_t hash;
  };
  const uint32_t table = Table(8);
  for (const HashCase& c : {HashCase{"abc", 59659}, {"ABC", 59659}, {"", 40389}, {"\xE9", 35652}}) {
    const uint32_t key = FromText(c.text);
    PlaceU16(Str(key) + 6, 0);
    Get(table, key);
    EXPECT_EQ(Hash(key), c.hash) << c.text;
  }
  struct CapacityCase {
    int32_t given, kept;
  };
  for (const CapacityCase& c : {CapacityCase{11, 16}, {8, 8}, {1, 1}, {0, 0}, {-3, 1}, {17, 32}}) {
    const uint32_t t = Table(c.given);
    EXPECT_EQ(static_cast<int32_t>(U32(t)), c.kept) << c.given;
    EXPECT_EQ(U32(t + 4), 0u);
  }
}

TEST_F(MemberTableTest, KeysDifferingInCaseAreTwoMembersAroundOneHomeSlot) {
  const uint32_t table = Table(8);
  const uint32_t upper = FromText("Width");  // hash 28191: home 7 of 8
  const uint32_t lower = FromText("width");
  const uint32_t a = Value(), b = Value();
  Set(table, upper, a);
  Set(table, lower, b);
  EXPECT_EQ(Get(table, upper), a);
  EXPECT_EQ(Get(table, lower), b);
  EXPECT_EQ(EntryKey(table, 7), Str(upper));
  EXPECT_EQ(EntryKey(table, 6), Str(lower)) << "the window of home 7 runs backward from it";
  EXPECT_EQ(Count(upper), 2u) << "the table holds one reference on each key";
  EXPECT_EQ(Refs(a), 1u);
  EXPECT_EQ(Refs(b), 1u);
}

TEST_F(MemberTableTest, RemovedSlotIsReusedOnlyWhenItsWindowHasNoFreeSlot) {
  const uint32_t table = Table(8);
  std::vector<uint32_t> keys, values;
  for (uint16_t i = 0; i < 8; ++i) {
    keys.push_back(KeyWithHash("k" + std::to_string(i), i + 8));  // home i
    values.push_back(Value());
  }
  for (int i = 0; i < 7; ++i) Set(table, keys[i], values[i]);  // slots 0..6, slot 7 free
  const uint16_t empty_before = EmptyCount();

  Set(table, keys[2], 0);  // removal through set
  EXPECT_EQ(Get(table, keys[2]), 0u);
  EXPECT_EQ(EntryKey(table, 2), kEmpty);
  EXPECT_EQ(EntryValue(table, 2), 0u);
  EXPECT_EQ(EmptyCount(), empty_before + 1);
  EXPECT_EQ(Count(keys[2]), 1u) << "the removed key lost the table's reference";
  EXPECT_EQ(Refs(values[2]), 0u);
  EXPECT_EQ(Get(table, keys[3]), values[3]) << "a search goes on past a removed slot";

  const uint32_t first = KeyWithHash("x", 2), second = KeyWithHash("y", 2);
  const uint32_t v1 = Value(), v2 = Value();
  Set(table, first, v1);
  EXPECT_EQ(EntryKey(table, 7), Str(first)) << "the never-used slot wins over the removed one";
  EXPECT_EQ(EntryKey(table, 2), kEmpty);
  Set(table, second, v2);
  EXPECT_EQ(EntryKey(table, 2), Str(second)) << "a full window reuses the removed slot";
  EXPECT_EQ(EmptyCount(), empty_before) << "the marker's reference was released";
  EXPECT_EQ(U32(table), 8u);
  EXPECT_EQ(Get(table, second), v2);
}

TEST_F(MemberTableTest, SettingTheHeldValueAgainNeverFreesIt) {
  const uint32_t table = Table(8);
  const uint32_t key = FromText("score");
  const uint32_t v = Value();
  Set(table, key, v);
  Set(table, key, v);
  EXPECT_EQ(Refs(v), 1u);
  EXPECT_EQ(Count(key), 2u);
  EXPECT_EQ(U32(zero_table + 4), 0u) << "the value never reached a count of 0";
  const uint32_t w = Value();
  Set(table, key, w);
  EXPECT_EQ(Refs(v), 0u);
  EXPECT_EQ(Refs(w), 1u);
  // Set if absent answers the bound value and stores nothing.
  const uint32_t other = Value();
  EXPECT_EQ(Call(ctx, base(), sub_824570E0, table, key, other).u32(), w);
  EXPECT_EQ(Refs(other), 0u);
}

TEST_F(MemberTableTest, ThePrototypeNamesLiveInFieldsOfTheirOwn) {
  const uint32_t table = Table(8);
  const uint32_t link = Value(), proto = Value();
  // Keys of the same texts, not the slots' own strings.
  const uint32_t link_key = FromText("__proto__"), proto_key = FromText("prototype");
  Set(table, link_key, link);
  Set(table, proto_key, proto);
  EXPECT_EQ(U32(table + 8), link);
  EXPECT_EQ(U32(table + 12), proto);
  EXPECT_EQ(U32(table + 4), 0u) << "no entry array for the special names";
  EXPECT_EQ(Call(ctx, base(), sub_82455F08, table).u32(), 0u);
  EXPECT_EQ(Get(table, link_name), link);
  EXPECT_EQ(Get(table, proto_key), proto);
  EXPECT_EQ(Refs(link), 1u);
  // A key sharing the hash but not the text is an ordinary member.
  const uint32_t impostor = KeyWithHash("prototypf", 1689);
  EXPECT_EQ(Get(table, impostor), 0u);

  Call(ctx, base(), sub_82456B98, table, proto_key);
  EXPECT_EQ(U32(table + 12), 0u);
  EXPECT_EQ(Refs(proto), 0u);
  EXPECT_EQ(U32(table + 8), link);
}

TEST_F(MemberTableTest, EmptyKeysAndMissingKeysChangeNothing) {
  const uint32_t table = Table(8);
  const uint32_t empty_key = Alloc(4, 4);
  PlaceU32(empty_key, kEmpty);
  const uint32_t v = Value();
  Set(table, empty_key, v);
  Call(ctx, base(), sub_82456B98, table, empty_key);
  EXPECT_EQ(U32(table + 4), 0u);
  EXPECT_EQ(Refs(v), 0u);
  EXPECT_EQ(Get(table, FromText("absent")), 0u);
  Call(ctx, base(), sub_82456B98, table, FromText("absent"));
}

TEST_F(MemberTableTest, ATableMadeForNoMembersTakesItsFirstOne) {
  const uint32_t table = Table(0);
  const uint32_t key = FromText("first"), v = Value();
  Set(table, key, v);
  EXPECT_EQ(Get(table, key), v);
  EXPECT_GE(static_cast<int32_t>(U32(table)), 1);
}

TEST_F(MemberTableTest, GrowthDoublesWhenTheWindowIsFullAndKeepsEveryLiveMember) {
  // Capacity 64 with slots 12..28 taken: the keys of odd slots have homes that move at 128.
  constexpr uint32_t kCapacity = 64;
  const uint32_t table = Table(kCapacity);
  const uint32_t entries = JunkBlock(8 * kCapacity);
  for (uint32_t i = 0; i < 2 * kCapacity; ++i) PlaceU32(entries + 4 * i, 0);
  PlaceU32(table + 4, entries);
  PlaceU32(table + 8, 0x11111111u);
  PlaceU32(table + 12, 0x22222222u);
  PlaceU32(table + 16, 0x33333333u);
  std::vector<uint32_t> keys, values;
  for (uint32_t slot = 12; slot <= 28; ++slot) {
    const uint32_t key =
        KeyWithHash("m" + std::to_string(slot), static_cast<uint16_t>(slot % 2 ? slot + 64 : slot));
    PlaceU16(Str(key), 2);
    const uint32_t v = HeldValue(1);
    PlaceU32(entries + 8 * slot, Str(key));
    PlaceU32(entries + 8 * slot + 4, v);
    keys.push_back(key);
    values.push_back(v);
  }
  PlaceU32(entries + 8 * 40, kEmpty);  // a removed slot outside the window
  PlaceU16(kEmpty, EmptyCount() + 1);
  const uint16_t empty_before = EmptyCount();

  const uint32_t fresh = KeyWithHash("fresh", 20);
  const uint32_t v = Value();
  Set(table, fresh, v);

  EXPECT_EQ(U32(table), 2 * kCapacity);
  EXPECT_NE(U32(table + 4), entries);
  EXPECT_EQ(U32(table + 8), 0x11111111u);
  EXPECT_EQ(U32(table + 12), 0x22222222u);
  EXPECT_EQ(U32(table + 16), 0x33333333u);
  EXPECT_EQ(EntryKey(table, 21), Str(fresh)) << "home 20 is taken, 21 moved to 85";
  EXPECT_EQ(EntryKey(table, 85), Str(keys[21 - 12]));
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(Get(table, keys[i]), values[i]) << i;
    EXPECT_EQ(Count(keys[i]), 2u) << i;
    EXPECT_EQ(Refs(values[i]), 1u) << i;
  }
  EXPECT_EQ(EmptyCount(), empty_before - 1) << "the removed slot was dropped";
  ASSERT_EQ(heap_release.count(), 1u);
  EXPECT_EQ(heap_release.calls()[0].u32(4), entries);
  EXPECT_EQ(heap_release.calls()[0].u32(5), 8 * kCapacity);
  uint32_t live = 0;
  for (uint32_t e = Call(ctx, base(), sub_82455F08, table).u32(); e != 0;
       e = Call(ctx, base(), sub_82455F98, table, e).u32()) {
    ++live;
  }
  EXPECT_EQ(live, keys.size() + 1);
}

TEST_F(MemberTableTest, KeysNoGrowthCanSeparateAreRefusedInsteadOfGrowingForever) {
  const uint32_t table = Table(8);
  std::vector<uint32_t> values;
  for (int i = 0; i < 18; ++i) {
    values.push_back(Value());
    Set(table, KeyWithHash("same" + std::to_string(i), 5), values.back());
  }
  EXPECT_EQ(U32(table), 65536u);
  EXPECT_EQ(Refs(values[16]), 1u);
  EXPECT_EQ(Refs(values[17]), 0u) << "the eighteenth key is not stored";
}

class MemberTableTeardownTest : public MemberTableTest {
 protected:
  // Two members (slots 1 and 3) and a removed slot (2), special values at +8 and +12, flags.
  void SetUp() override {
    MemberTableTest::SetUp();
    table = Table(4);
    a = FromText("a");
    b = FromText("b");
    PlaceU16(Str(a) + 6, 1);
    PlaceU16(Str(b) + 6, 3);
    va = Value();
    vb = Value();
    Set(table, a, va);
    const uint32_t gone = KeyWithHash("gone", 2);
    Set(table, gone, Value());
    Call(ctx, base(), sub_82456B98, table, gone);
    Set(table, b, vb);
    link = Value();
    Set(table, link_name, link);
    PlaceU32(table + 16, 0x00F0F000u);
    empty_before = EmptyCount();
    entries = U32(table + 4);
  }
  uint32_t table = 0, a = 0, b = 0, va = 0, vb = 0, link = 0, entries = 0;
  uint16_t empty_before = 0;
};

TEST_F(MemberTableTeardownTest, DestroyContentsReleasesEverythingAndKeepsTheCapacity) {
  ASSERT_EQ(EntryKey(table, 2), kEmpty);
  Call(ctx, base(), sub_82455CA0, table);
  EXPECT_EQ(Refs(va), 0u);
  EXPECT_EQ(Refs(vb), 0u);
  EXPECT_EQ(Refs(link), 0u);
  EXPECT_EQ(Count(a), 1u);
  EXPECT_EQ(Count(b), 1u);
  EXPECT_EQ(EmptyCount(), empty_before - 1);
  EXPECT_EQ(U32(table + 4), 0u);
  EXPECT_EQ(U32(table), 4u);
  EXPECT_EQ(U32(table + 8), 0u);
  EXPECT_EQ(U32(table + 16), 0u);
  ASSERT_EQ(heap_release.count(), 1u);
  EXPECT_EQ(heap_release.calls()[0].u32(4), entries);
  EXPECT_EQ(heap_release.calls()[0].u32(5), 32u);
  Set(table, a, va);
  EXPECT_NE(U32(table + 4), 0u) << "a following set allocates a fresh array";
  EXPECT_EQ(Get(table, a), va);
}

TEST_F(MemberTableTeardownTest, ClearKeepsTheArraySoTheNextKeyLandsHome) {
  Call(ctx, base(), sub_82455DE0, table);
  EXPECT_EQ(U32(table + 4), entries);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(EntryKey(table, i), 0u) << i;
  EXPECT_EQ(Refs(va), 0u);
  EXPECT_EQ(U32(table + 16), 0u);
  EXPECT_EQ(heap_release.count(), 0u);
  Set(table, b, vb);
  EXPECT_EQ(EntryKey(table, 3), Str(b));
}

TEST_F(MemberTableTeardownTest, ReleasingValuesOrKeysLeavesTheOtherHalf) {
  Call(ctx, base(), sub_82455BD0, table);
  EXPECT_EQ(Refs(va), 0u);
  EXPECT_EQ(Refs(link), 0u);
  EXPECT_EQ(EntryKey(table, 1), Str(a)) << "keys stay";
  EXPECT_EQ(EntryValue(table, 1), 0u);
  EXPECT_EQ(U32(table + 16), 0u);

  // Keys and storage: values are cleared without a release.
  const uint32_t held = HeldValue(1);
  PlaceU32(entries + 8 * 1 + 4, held);
  Call(ctx, base(), sub_82455AF0, table);
  EXPECT_EQ(Refs(held), 1u);
  EXPECT_EQ(Count(a), 1u);
  EXPECT_EQ(EmptyCount(), empty_before - 1);
  EXPECT_EQ(U32(table + 4), 0u);

  // Without an entry array only the special fields are released; the flags stay.
  const uint32_t bare = Table(8);
  const uint32_t proto = HeldValue(1);
  PlaceU32(bare + 12, proto);
  PlaceU32(bare + 16, 0x40u);
  Call(ctx, base(), sub_82455BD0, bare);
  EXPECT_EQ(Refs(proto), 0u);
  EXPECT_EQ(U32(bare + 12), 0u);
  EXPECT_EQ(U32(bare + 16), 0x40u);
}

TEST_F(MemberTableTeardownTest, TraceVisitsEachValueOnce) {
  PlaceU32(entries + 8 * 3 + 4, va);  // the same value in two slots
  Call(ctx, base(), sub_82456A40, table);
  ASSERT_EQ(trace.count(), 2u);
  EXPECT_EQ(trace.calls()[0].u32(3), link);
  EXPECT_EQ(trace.calls()[1].u32(3), va);
  EXPECT_TRUE(U32(va + 4) & kReachedBit);
}

TEST_F(MemberTableTest, MemberFlagsFollowTheMaskOfTheMemberId) {
  constexpr uint32_t kMasks = 0x82054D70;
  PlaceU32(kMasks + 4 * 0, 0x00000100u);  // id 200
  PlaceU32(kMasks + 4 * 5, 0xFFFFFFFFu);  // id 205: no flag
  uint32_t id = 0;
  bool found = true;
  const uint32_t entry = Alloc(8, 4);
  GuestDouble lookup(0x8247FB90, [&](PPCContext& c, uint8_t*) {
    PlaceU32(entry + 4, id);
    SetResult(c, found ? entry : 0);
  });
  struct Case {
    const char* name;
    uint32_t owner_header, id;
    bool found;
    uint32_t clear, flags_before, flags_after;
  };
  constexpr uint32_t kObject = kConstructedBit | kPlainObjectKind;
  constexpr uint32_t kClip = kConstructedBit | 15;
  const Case cases[] = {
      {"object sets", kObject, 200, true, 0, 0x1, 0x101},
      {"non-object clears", kObject, 200, true, 1, 0x101, 0x1},
      {"id below 200", kObject, 199, true, 0, 0x1, 0x1},
      {"no flag", kObject, 205, true, 0, 0x1, 0x1},
      {"not a built-in name", kObject, 200, false, 0, 0x1, 0x1},
      {"clip owner", kClip, 200, true, 0, 0x1, 0x1},
      {"clip kind without object flag", 15, 200, true, 0, 0x1, 0x101},
  };
  const uint32_t key = FromText("visible");
  for (const Case& c : cases) {
    const uint32_t table = Table(8);
    const uint32_t owner = Value(0);
    PlaceU32(owner + 4, c.owner_header);
    PlaceU32(table + 16, c.flags_before);
    id = c.id;
    found = c.found;
    const size_t calls = lookup.count();
    Call(ctx, base(), sub_82456950, table, owner, key, c.clear);
    EXPECT_EQ(U32(table + 16), c.flags_after) << c.name;
    if (c.owner_header != kClip && lookup.count() > calls) {
      EXPECT_EQ(lookup.calls().back().u32(3), Str(key) + 8) << c.name;
      EXPECT_EQ(lookup.calls().back().u32(4), 7u) << c.name;
    }
  }
}

TEST_F(MemberTableTest, ObjectSlotsReleaseAndTraceTheWordAt28) {
  GuestDouble release_values(0x8242E4C0);
  GuestDouble trace_table(0x8242E4B0);
  const uint32_t object = Alloc(32, 4);
  const uint32_t parent = HeldValue(1);
  PlaceU32(object + 28, parent);
  Call(ctx, base(), sub_824571E0, object);
  ASSERT_EQ(trace_table.count(), 1u);
  EXPECT_EQ(trace_table.calls()[0].u32(3), object);
  ASSERT_EQ(trace.count(), 1u);
  Call(ctx, base(), sub_824571E0, object);
  EXPECT_EQ(trace.count(), 1u) << "visited already";
  Call(ctx, base(), sub_82457188, object);
  EXPECT_EQ(Refs(parent), 0u);
  EXPECT_EQ(U32(object + 28), 0u);
  ASSERT_EQ(release_values.count(), 1u);
  EXPECT_EQ(release_values.calls()[0].u32(3), object);
}

}  // namespace
