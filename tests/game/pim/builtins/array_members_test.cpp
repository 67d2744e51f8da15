// Array member reads: the built-in names through the perfect hash, the length as a new integer,
// method records made once and shared by join and to-text, decimal index names, own members, and
// the teardown release of the method records.
#include "builtins_fixture.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kNameTable = 0x826A23F0;

class ArrayMemberTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    for (uint32_t i = 0; i < 28; ++i) {
      PlaceU32(kNameTable + 8 * i, CText("?"));
      PlaceU32(kNameTable + 8 * i + 4, 0);
    }
    // Names by their hash: length + weight of the last + weight of the first character.
    Name(16, "length", 1);
    Name(11, "concat", 2);
    Name(9, "join", 3);
    Name(3, "pop", 4);
    Name(14, "push", 5);
    Name(27, "reverse", 8);
    Name(8, "toString", 13);
    Name(6, "sortOn", 12);
    Name(4, "sort", 99);  // an id outside 1..13
  }
  void Name(uint32_t hash, const std::string& text, uint32_t id) {
    PlaceU32(kNameTable + 8 * hash, CText(text));
    PlaceU32(kNameTable + 8 * hash + 4, id);
  }
  uint32_t Lookup(const std::string& name) {
    const uint32_t t = CText(name);
    return Call(ctx, base(), sub_82450290, t, static_cast<uint32_t>(name.size())).u32();
  }
  uint32_t Read(uint32_t array, uint32_t requester, const std::string& name) {
    return Call(ctx, base(), sub_824523B0, array, requester, FromText(name)).u32();
  }

  std::vector<uint32_t> natives;
  GuestDouble make_record{0x821AD188, [this](PPCContext& c, uint8_t*) {
                            const uint32_t r = c.r3.u32;
                            natives.push_back(c.r4.u32);
                            PlaceU32(r, value_class);
                            PlaceU32(r + 4, kConstructedBit | kDeferredReleaseBit | 9);
                            PlaceU32(r + 32, c.r4.u32);
                            SetResult(c, r);
                          }};
};

TEST_F(ArrayMemberTest, BuiltInNamesGoThroughThePerfectHash) {
  struct Case {
    const char* name;
    uint32_t hash;  // 0xFF: not found
  };
  const Case cases[] = {
      {"length", 16},      {"join", 9}, {"toString", 8}, {"pop", 3}, {"jo", 0xFF},  // too short
      {"joinjoins", 0xFF},                                                          // too long
      {"Length", 0xFF},  // upper-case first letters weigh 28
      {"lengtx", 0xFF},  // a hash past the table
      {"lenhth", 0xFF},  // hashes to 16 but differs
      {"pops", 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lookup(c.name), c.hash == 0xFF ? 0u : kNameTable + 8 * c.hash) << c.name;
  }
  const uint32_t t = CText("length");
  EXPECT_EQ(Call(ctx, base(), sub_8244FE50, t, 6u).u32(), 16u);
  EXPECT_EQ(Call(ctx, base(), sub_8244FE50, t, 3u).u32(), 3u) << "the given length: len";
}

TEST_F(ArrayMemberTest, LengthIsANewIntegerOnEveryRead) {
  const uint32_t array = ArrayOf({Value(), Value(), Value()});
  const uint32_t first = Read(array, array, "length");
  const uint32_t second = Read(array, array, "length");
  EXPECT_NE(first, second);
  EXPECT_EQ(U32(first + 8), 3u);
  EXPECT_EQ(U32(first), 0x8202E214u);
  EXPECT_EQ(Refs(first), 0u);
  EXPECT_EQ(U32(zero_entries + 4 * (U32(zero_table + 4) - 1)), second);
}

TEST_F(ArrayMemberTest, MethodRecordsAreMadeOnceAndJoinSharesWithToText) {
  const uint32_t array = Array();
  const uint32_t join = Read(array, array, "join");
  ASSERT_NE(join, 0u);
  EXPECT_EQ(U32(0x82D3A214), join);
  EXPECT_EQ(Refs(join), 1u) << "the slot's reference";
  EXPECT_EQ((U32(join + 4) >> 8) & 63, 1u);
  EXPECT_EQ(Read(array, array, "toString"), join);
  EXPECT_EQ(Read(Array(), Array(), "join"), join);
  ASSERT_EQ(natives.size(), 1u);
  EXPECT_EQ(natives[0], 0x82451088u);
  EXPECT_EQ(object_allocate.calls().back().u32(4), 36u);

  struct Case {
    const char* name;
    uint32_t slot, native;
  };
  for (const Case& c : {Case{"concat", 0x82D3A210, 0x82451AD8},
                        {"pop", 0x82D3A218, 0x82450A20},
                        {"push", 0x82D3A21C, 0x82451DC0},
                        {"reverse", 0x82D3A238, 0x82450EC8},
                        {"sortOn", 0x82D3A234, 0x824514D8}}) {
    const uint32_t record = Read(array, array, c.name);
    EXPECT_EQ(U32(c.slot), record) << c.name;
    EXPECT_EQ(U32(record + 32), c.native) << c.name;
  }

  // Teardown: each record loses the slot's reference; a second release does nothing.
  Call(ctx, base(), sub_82450330);
  EXPECT_EQ(Refs(join), 0u);
  for (uint32_t slot = 0x82D3A210; slot <= 0x82D3A240; slot += 4) {
    if (slot != 0x82D3A228 && slot != 0x82D3A22C) {
      EXPECT_EQ(U32(slot), 0u) << std::hex << slot;
    }
  }
  Call(ctx, base(), sub_82450330);
  EXPECT_EQ(Refs(join), 0u);
  EXPECT_NE(Read(array, array, "join"), join) << "a fresh record after the release";
}

TEST_F(ArrayMemberTest, DecimalNamesReadElementsAndEverythingElseTheOwnMembers) {
  const uint32_t a = Value(), b = Value();
  const uint32_t array = Array();
  Put(array, 0, a);
  Put(array, 2, b);
  const uint32_t own = Value(), twelve = Value(), join_member = Value();
  Set(array + 8, FromText("12x"), twelve);
  Set(array + 8, FromText("name"), own);
  Set(array + 8, FromText("join"), join_member);
  struct Case {
    const char* name;
    uint32_t requester_is_array;
    uint32_t expected;
  };
  const Case cases[] = {
      {"0", 1, a},
      {"2", 1, b},
      {" 2", 1, b},
      {"+2", 1, b},
      {"1", 1, undefined},
      {"3", 1, undefined},
      {"-1", 1, undefined},
      {"12x", 1, twelve},
      {"name", 1, own},
      {"", 1, 0},
      {"join", 0, join_member},
      {"sort", 1, 0},
      {"0", 0, undefined},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(array, c.requester_is_array ? array : 0, c.name), c.expected) << c.name;
  }
  EXPECT_EQ(natives.size(), 0u);
  // Storing through the name 12x stores element 12, while reading 12x looks in the own members.
  Call(ctx, base(), sub_82450988, 0u, array, FromText("12x"), a);
  EXPECT_EQ(Element(array, 12), a);
  EXPECT_EQ(Read(array, array, "12x"), twelve);
}

}  // namespace
