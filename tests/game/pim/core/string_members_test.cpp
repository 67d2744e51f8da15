// String member names: hashes and lookups of all thirteen names over word-list and lookup tables
// built here from the names, near misses, and the release of the method cache.
#include <string>

#include "game/pim/runtime_globals.h"
#include "pim_fixture.h"

namespace {

using pim_test::GuestDouble;
using pim_test::PimTest;
using rex::ppc::Call;

constexpr uint32_t kWordList = 0x826A2018;
constexpr uint32_t kLookup = 0x826A2080;

struct Member {
  const char* name;
  uint32_t hash, id;
};
// In word-list order, names that share a hash adjacent.
const Member kMembers[] = {
    {"split", 5, 9},         {"charAt", 6, 2},        {"concat", 6, 4},
    {"indexOf", 7, 6},       {"substring", 9, 11},    {"charCodeAt", 10, 3},
    {"lastIndexOf", 11, 7},  {"slice", 15, 8},        {"length", 16, 1},
    {"substr", 20, 10},      {"toLowerCase", 21, 12}, {"toUpperCase", 21, 13},
    {"fromCharCode", 22, 5},
};

class StringMembersTest : public PimTest {
 protected:
  void SetUp() override {
    PimTest::SetUp();
    for (uint32_t i = 0; i < 13; ++i) {
      PlaceU32(kWordList + 8 * i, Name(kMembers[i].name));
      PlaceU32(kWordList + 8 * i + 4, kMembers[i].id);
    }
    for (uint32_t h = 0; h < 23; ++h) PlaceU8(kLookup + h, 0xFF);
    const int8_t single[][2] = {{5, 0},  {7, 3},  {9, 4},  {10, 5}, {11, 6},
                                {15, 7}, {16, 8}, {20, 9}, {22, 12}};
    for (const auto& s : single) PlaceU8(kLookup + s[0], static_cast<uint8_t>(s[1]));
    // Groups: hash 6 at pair 0 (entries 1, 2), hash 21 at pair 2 (entries 10, 11).
    PlaceU8(kLookup + 6, static_cast<uint8_t>(-14));
    PlaceU8(kLookup + 0, static_cast<uint8_t>(-12));
    PlaceU8(kLookup + 1, static_cast<uint8_t>(-2));
    PlaceU8(kLookup + 21, static_cast<uint8_t>(-16));
    PlaceU8(kLookup + 2, static_cast<uint8_t>(-3));
    PlaceU8(kLookup + 3, static_cast<uint8_t>(-2));
  }
  uint32_t Name(const std::string& name) {
    const uint32_t text = Alloc(static_cast<uint32_t>(name.size() + 1));
    PlaceBytes(text, name.c_str(), name.size() + 1);
    return text;
  }
  uint32_t Lookup(const std::string& name) {
    return Call(ctx, base(), sub_82431260, Name(name), static_cast<uint32_t>(name.size())).u32();
  }
};

TEST_F(StringMembersTest, EveryNameHashesAndIsFound) {
  for (uint32_t i = 0; i < 13; ++i) {
    const std::string name = kMembers[i].name;
    EXPECT_EQ(Call(ctx, base(), sub_82430E28, Name(name), static_cast<uint32_t>(name.size())).u32(),
              kMembers[i].hash)
        << name;
    const uint32_t entry = Lookup(name);
    EXPECT_EQ(entry, kWordList + 8 * i) << name;
    if (entry) {
      EXPECT_EQ(U32(entry + 4), kMembers[i].id) << name;
    }
  }
}

TEST_F(StringMembersTest, NearMissesAreNotFound) {
  for (const char* name :
       {"Length", "lengt", "a", "fromCharCodes", "charAx", "toLowerCasE", "splat", "xxxxx"}) {
    EXPECT_EQ(Lookup(name), 0u) << name;
  }
}

TEST_F(StringMembersTest, ReleasingTheCacheDropsEachObjectOnce) {
  constexpr uint32_t kDrop = 0x82460300;
  const uint32_t table = Alloc(16, 4);
  PlaceU32(table + 4, kDrop);
  const uint32_t a = Alloc(8, 4), b = Alloc(8, 4);
  PlaceU32(a, table);
  PlaceU32(b, table);
  for (uint32_t k = 0; k < 12; ++k) PlaceU32(pim::kStringMethodCache + 4 * k, 0);
  PlaceU32(pim::kStringMethodCache + 4, a);
  PlaceU32(pim::kStringMethodCache + 44, b);
  GuestDouble drop(kDrop);
  Call(ctx, base(), sub_824313C8);
  Call(ctx, base(), sub_824313C8);
  ASSERT_EQ(drop.count(), 2u);
  EXPECT_EQ(drop.calls()[0].u32(3), a);
  EXPECT_EQ(drop.calls()[1].u32(3), b);
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(U32(pim::kStringMethodCache + 4 * k), 0u);
}

}  // namespace
