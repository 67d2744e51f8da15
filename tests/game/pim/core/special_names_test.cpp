// Special-name lookup over a small list placed in the image: direct hits, a collision group,
// names of other lengths and hashes past the table.
#include <string>

#include "pim_fixture.h"

namespace {

using pim_test::PimTest;
using rex::ppc::Call;

constexpr uint32_t kList = 0x826A1EC8;
constexpr uint32_t kIndex = 0x826A1FF0;

class SpecialNamesTest : public PimTest {
 protected:
  void SetUp() override {
    PimTest::SetUp();
    for (uint32_t i = 0; i < 37 * 8; i += 4) PlaceU32(kList + i, 0);
    for (uint32_t h = 0; h < 38; ++h) PlaceU8(kIndex + h, 0xFF);  // -1: no name
    Entry(0, "this", 1);
    Entry(1, "_root", 2);
    Entry(2, "_parent", 3);
    Entry(3, "_global", 4);
    Entry(35, "nnn", 36);
    Entry(36, "lll", 37);
    PlaceU8(kIndex + 13, 0);                         // this: 4 + t(9)
    PlaceU8(kIndex + 14, 1);                         // _root: 5 + t(9) + _(0)
    PlaceU8(kIndex + 16, 2);                         // _parent: 7 + t(9) + e(0) + _(0)
    PlaceU8(kIndex + 17, 3);                         // _global: 7 + l(0) + b(10) + _(0)
    PlaceU8(kIndex + 3, static_cast<uint8_t>(-68));  // nnn, lll: 3; the group at 30
    PlaceU8(kIndex + 30, static_cast<uint8_t>(-2));  // entries 35 and 36
    PlaceU8(kIndex + 31, static_cast<uint8_t>(-2));
  }
  void Entry(uint32_t i, const std::string& name, uint32_t code) {
    const uint32_t text = Alloc(16);
    PlaceBytes(text, name.c_str(), name.size() + 1);
    PlaceU32(kList + 8 * i, text);
    PlaceU32(kList + 8 * i + 4, code);
  }
  uint32_t Name(const std::string& name) {
    const uint32_t text = Alloc(16);
    PlaceBytes(text, name.c_str(), name.size() + 1);
    return text;
  }
};

TEST_F(SpecialNamesTest, HashWeighsAtMostThreeBytes) {
  struct Case {
    std::string text;
    uint32_t length, hash;
  };
  const Case cases[] = {{"this", 4, 13},
                        {"_parent", 7, 16},
                        {"abc", 3, 41},
                        {"ab_defgh", 0, 48},
                        {"s2345", 5, 5 + 30 + 25}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_8242C068, Name(c.text), c.length).u32(), c.hash) << c.text;
  }
}

TEST_F(SpecialNamesTest, LookupOverATable) {
  struct Case {
    std::string text;
    uint32_t length;
    int entry;  // -1: none
  };
  const Case cases[] = {
      {"this", 4, 0}, {"_root", 5, 1}, {"_parent", 7, 2},    {"_global", 7, 3},
      {"nnn", 3, 35}, {"lll", 3, 36},  {"eee", 3, -1},       {"that", 4, -1},
      {"abc", 3, -1}, {"_r", 2, -1},   {"_rootroot", 9, -1}, {"THIS", 4, -1},
  };
  for (const Case& c : cases) {
    const uint32_t found = Call(ctx, base(), sub_8242C510, Name(c.text), c.length).u32();
    EXPECT_EQ(found, c.entry < 0 ? 0u : kList + 8u * static_cast<uint32_t>(c.entry)) << c.text;
  }
  // An embedded NUL: the leading part "th" is compared with "this" (same hash) and differs.
  const uint32_t embedded = Alloc(8);
  PlaceBytes(embedded, "th\0s", 5);
  EXPECT_EQ(Call(ctx, base(), sub_8242C510, embedded, 4u).u32(), 0u);
}

}  // namespace
