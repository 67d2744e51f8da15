// Relocation of the world data file: table words, per-element steps, resource headers handed to
// the graphics helper, 8-byte groups and 80-byte records with their block sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kImageSize = 0x8000;

class WorldDataFileTest : public GuestTest {
 protected:
  WorldDataFileTest() { image = Alloc(kImageSize); }
  // The addresses each double was called with (r3), and r4 for the graphics helper.
  std::vector<uint32_t> Args(const GuestDouble& d, int reg = 3) const {
    std::vector<uint32_t> out;
    for (const auto& c : d.calls()) out.push_back(c.u32(reg));
    return out;
  }
  uint32_t image = 0;
  GuestDouble entry_reset{0x8214E210}, name_step{0x82357738}, single_step{0x82354800};
  GuestDouble record_block{0x823547E0}, group_block{0x82323F50}, set_block{0x82323FF8};
  GuestDouble element24{0x822D4E60}, element8{0x822D6308}, register_data{0x823991C0};
};

TEST_F(WorldDataFileTest, AllZeroHeaderIsLeftAsItIs) {
  for (uint32_t w = 0; w < 136; w += 4) PlaceU32(image + w, 0);
  PlaceU32(image + 0, 0x11111111);
  PlaceU32(image + 4, 0x22222222);
  Call(ctx, base(), sub_82326078, image);
  EXPECT_EQ(U32(image + 0), 0x11111111u);
  EXPECT_EQ(U32(image + 4), 0x22222222u);
  for (uint32_t w = 8; w < 136; w += 4) EXPECT_EQ(U32(image + w), 0u) << "word +" << w;
  for (const GuestDouble* d : {&entry_reset, &name_step, &single_step, &group_block, &set_block,
                               &element24, &element8, &register_data}) {
    EXPECT_EQ(d->count(), 0u) << std::hex << d->address();
  }
}

// Each table word becomes image + offset; its elements reach the table's step while the index
// is below the count (signed 16-bit counts: 0 and negative visit none).
TEST_F(WorldDataFileTest, TableWordsAndCountedSteps) {
  struct Case {
    uint32_t word, count_at;
    bool wide;  // u32 count, else s16
    uint32_t count, size;
    GuestDouble* step;
    size_t visits;
  } cases[] = {
      {8, 12, false, 2, 40, &entry_reset, 2},      {8, 12, false, 0, 40, &entry_reset, 0},
      {8, 12, false, 0x8001, 40, &entry_reset, 0}, {36, 28, false, 3, 8, &group_block, 0},
      {96, 92, true, 3, 24, &element24, 3},        {96, 92, true, 0, 24, &element24, 0},
      {124, 120, true, 2, 8, &element8, 2},        {60, 64, true, 1, 80, &set_block, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "word +" << c.word << " count " << c.count);
    for (uint32_t w = 8; w < 136; w += 4) PlaceU32(image + w, 0);
    const uint32_t table = 0x1000;
    PlaceU32(image + c.word, table);
    if (c.wide) {
      PlaceU32(image + c.count_at, c.count);
    } else {
      PlaceU16(image + c.count_at, uint16_t(c.count));
    }
    // An 8-byte group with no records, as the +36 table's elements.
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(image + table + 8 * i, 0);
    const size_t before = c.step->count();
    Call(ctx, base(), sub_82326078, image);
    EXPECT_EQ(U32(image + c.word), image + table);
    const std::vector<uint32_t> args = Args(*c.step);
    ASSERT_EQ(args.size() - before, c.visits);
    for (size_t i = 0; i < c.visits; ++i) {
      const uint32_t expected = c.step == &set_block && c.word == 60
                                    ? image + table + 80 * uint32_t(i) + 0  // set A of record i
                                    : image + table + c.size * uint32_t(i);
      if (c.step != &set_block) {
        EXPECT_EQ(args[before + i], expected) << "element " << i;
      }
    }
  }
}

TEST_F(WorldDataFileTest, OffsetTableElementsAreRelocatedWithoutZeroTest) {
  PlaceU32(image + 24, 0x200);
  PlaceU16(image + 22, 2);
  PlaceU32(image + 0x200, 0x40);
  PlaceU32(image + 0x204, 0);
  PlaceU32(image + 104, 0x300);
  Call(ctx, base(), sub_82326078, image);
  EXPECT_EQ(U32(image + 0x200), image + 0x40);
  EXPECT_EQ(U32(image + 0x204), image);
  EXPECT_EQ(Args(name_step), (std::vector<uint32_t>{image + 0x40, image}));
  EXPECT_EQ(Args(single_step), (std::vector<uint32_t>{image + 0x300}));
}

// The three resource pairs of a 224-byte element, chosen by byte +194; offsets relative to the
// pair's base for both headers; an absent header keeps its word +12 and is not registered.
TEST_F(WorldDataFileTest, ResourcePairsOfTheElementTable) {
  struct Case {
    uint8_t flags;
    std::vector<uint32_t> pairs;  // offsets of the relocated pairs in the element
  } cases[] = {{3, {32, 84, 136}}, {2, {32, 136}}, {1, {32, 84}}, {0, {32}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int(c.flags));
    const size_t before = register_data.count();
    const uint32_t table = 0x400, e = image + table;
    PlaceU32(image + 56, table);
    PlaceU16(image + 52, 1);
    PlaceU8(e + 194, c.flags);
    for (uint32_t p : {32u, 84u, 136u}) {
      PlaceU32(e + p + 12, 0xABCDEF07);  // header 0: data at P + 0x600
      PlaceU32(e + p + 20, 0x600);
      PlaceU32(e + p + 36, 0x12345676);  // header 1: data at P + 100
      PlaceU32(e + p + 44, 100);
    }
    Call(ctx, base(), sub_82326078, image);
    std::vector<uint32_t> headers, datas;
    for (uint32_t p : c.pairs) {
      headers.insert(headers.end(), {e + p, e + p + 24});
      datas.insert(datas.end(), {e + p + 0x600, e + p + 100});
      EXPECT_EQ(U32(e + p + 20), e + p + 0x600);
      EXPECT_EQ(U32(e + p + 44), e + p + 100);
      EXPECT_EQ(U32(e + p + 12), 3u);
      EXPECT_EQ(U32(e + p + 36), 2u);
    }
    for (uint32_t p : {84u, 136u}) {
      if (std::find(c.pairs.begin(), c.pairs.end(), p) != c.pairs.end()) continue;
      EXPECT_EQ(U32(e + p + 20), 0x600u) << "pair +" << p << " untouched";
      EXPECT_EQ(U32(e + p + 12), 0xABCDEF07u);
    }
    const auto r3 = Args(register_data, 3), r4 = Args(register_data, 4);
    EXPECT_EQ(std::vector<uint32_t>(r3.begin() + long(before), r3.end()), headers);
    EXPECT_EQ(std::vector<uint32_t>(r4.begin() + long(before), r4.end()), datas);
  }
}

TEST_F(WorldDataFileTest, AbsentResourceHeaderKeepsItsAddressWord) {
  const uint32_t e = image + 0x400;
  PlaceU32(image + 56, 0x400);
  PlaceU16(image + 52, 1);
  PlaceU8(e + 194, 0);
  PlaceU32(e + 32 + 12, 0xABCDEF07);
  PlaceU32(e + 32 + 20, 0);
  PlaceU32(e + 32 + 36, 0x55555555);
  PlaceU32(e + 32 + 44, 8);
  Call(ctx, base(), sub_82326078, image);
  EXPECT_EQ(U32(e + 32 + 12), 0xABCDEF07u);
  EXPECT_EQ(U32(e + 32 + 20), 0u);
  EXPECT_EQ(U32(e + 32 + 36), 1u);
  ASSERT_EQ(register_data.count(), 1u);
  EXPECT_EQ(register_data.calls()[0].u32(3), e + 56);
  EXPECT_EQ(register_data.calls()[0].u32(4), e + 32 + 8);
}

TEST_F(WorldDataFileTest, GroupRecordsAreRelocatedAgainstThemselves) {
  const uint32_t g = image + 0x100;
  PlaceU16(g, 0);
  PlaceU32(g + 4, 0);
  Call(ctx, base(), sub_82325E88, g);
  EXPECT_EQ(U32(g + 4), g) << "offset 0 becomes the group's own address";
  EXPECT_EQ(group_block.count(), 0u);

  PlaceU16(g, 2);
  PlaceU32(g + 4, 0x100);
  const uint32_t r0 = g + 0x100, r1 = r0 + 112;
  PlaceU32(r0 + 100, 0);
  PlaceU32(r0 + 104, 0x20);
  PlaceU32(r1 + 100, 0x30);
  PlaceU32(r1 + 104, 0);
  Call(ctx, base(), sub_82325E88, g);
  EXPECT_EQ(U32(g + 4), r0);
  EXPECT_EQ(Args(group_block), (std::vector<uint32_t>{r0 + 64, r1 + 64}));
  EXPECT_EQ(U32(r0 + 100), 0u);
  EXPECT_EQ(U32(r0 + 104), r0 + 0x20);
  EXPECT_EQ(U32(r1 + 100), r1 + 0x30);
  EXPECT_EQ(U32(r1 + 104), 0u);
  EXPECT_EQ(Args(record_block), (std::vector<uint32_t>{r0 + 0x20}));
}

TEST_F(WorldDataFileTest, TrackRecordBlockSetsAndPairs) {
  struct Case {
    uint16_t set_a_bits, set_b_bits;
    uint8_t pairs;
    std::vector<uint32_t> blocks;  // offsets from R of the blocks handed on
  } cases[] = {
      {0, 0, 0, {0x100}},
      {6, 0, 0, {0x100, 0x134, 0x168}},
      {2, 5, 0, {0x100, 0x134, 0x200, 0x268}},
      {0, 2, 2, {0x100, 0x234}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bits " << c.set_a_bits << "/" << c.set_b_bits);
    const uint32_t r = image + 0x800;
    const size_t before = set_block.count(), registered = register_data.count();
    PlaceU32(r + 0, 0x10);
    PlaceU32(r + 48, 0x100);
    PlaceU32(r + 52, 0x200);
    PlaceU32(r + 56, 0x300);
    PlaceU32(r + 60, 0);
    PlaceU16(r + 74, c.set_a_bits);
    PlaceU16(r + 76, c.set_b_bits);
    PlaceU8(r + 78, c.pairs);
    for (uint32_t i = 0; i < 2; ++i) {
      PlaceU32(r + 0x300 + 52 * i + 20, 0x40);
      PlaceU32(r + 0x300 + 52 * i + 44, 0);
    }
    Call(ctx, base(), sub_82325F18, r);
    EXPECT_EQ(U32(r + 0), r + 0x10);
    EXPECT_EQ(U32(r + 60), r) << "no zero test";
    std::vector<uint32_t> expected;
    for (uint32_t b : c.blocks) expected.push_back(r + b);
    const auto args = Args(set_block);
    EXPECT_EQ(std::vector<uint32_t>(args.begin() + long(before), args.end()), expected);
    EXPECT_EQ(register_data.count() - registered, size_t(c.pairs));
    for (uint32_t i = 0; i < c.pairs; ++i) {
      EXPECT_EQ(U32(r + 0x300 + 52 * i + 20), r + 0x300 + 52 * i + 0x40);
    }
  }
}

}  // namespace
