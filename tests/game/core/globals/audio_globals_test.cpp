// Start values of the audio globals: floats, class tables, the small element array and the two
// record tables in table order, the 8-byte-entry table and the three audio output objects.
#include <gtest/gtest.h>

#include <set>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class AudioGlobalsTest : public StartValueTest {};

TEST_F(AudioGlobalsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C3DD0, 0x82AB1BBC, Op::kProduct, 0x825FB708, 0x8200ED80},
      {sub_825C3E10, 0x82AB1BB8, Op::kSum, 0x825FB744, 0x82000B38},
      {sub_825C3E30, 0x82AB1BC0, Op::kDifference, 0x825FB75C, 0x8200F9A0},
      {sub_825C3E50, 0x82AB1214, Op::kDifference, 0x825FB760, 0x82040598},
      {sub_825C3E70, 0x82AB0484, Op::kCopy, 0x825FB768, 0},
      {sub_825C3E88, 0x82AB1A5C, Op::kProduct, 0x825FB760, 0x820063D8},
      {sub_825C3EA8, 0x82AB1A58, Op::kProduct, 0x825FB760, 0x820405A8},
      {sub_825C3EC8, 0x82AAF990, Op::kDifference, 0x825FB760, 0x82AB1A58},
      {sub_825C3F08, 0x82AB1050, Op::kWord, 0x8204320C, 0},
      {sub_825C3F08, 0x82AB1110, Op::kWord, 0x8204320C, 0},
      {sub_825C40A0, 0x82AB11D4, Op::kWord, 0x8200ED6C, 0},
      {sub_825C40A0, 0x82AB11E4, Op::kWord, 0x8200ED6C, 0},
      {sub_825C40A0, 0x82AB11F4, Op::kWord, 0x8200ED6C, 0},
      {sub_825C40A0, 0x82AB1204, Op::kWord, 0x8200ED6C, 0},
      {sub_825C40A0, 0x82AB11E0, Op::kByte, 0, 0},
      {sub_825C40A0, 0x82AB11F0, Op::kByte, 0, 0},
      {sub_825C40A0, 0x82AB1200, Op::kByte, 0, 0},
      {sub_825C40A0, 0x82AB1210, Op::kByte, 0, 0},
      {sub_825C40E0, 0x82AB050C, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0510, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0514, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0518, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0540, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0544, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB054C, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0550, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB05E0, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB05E4, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB05E8, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB05EC, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0614, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0618, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0620, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0624, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB06B4, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB06B8, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB06BC, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB06C0, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB06E8, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB06EC, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB06F4, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB06F8, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0788, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB078C, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0790, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0794, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB07BC, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB07C0, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB07C8, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB07CC, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB085C, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0860, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0864, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0868, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0890, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0894, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB089C, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB08A0, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0930, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0934, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0938, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB093C, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0964, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0968, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0970, Op::kCopy, 0x82000B30, 0},
      {sub_825C40E0, 0x82AB0974, Op::kCopy, 0x82000B30, 0},
      {sub_825C41F0, 0x8268DCC0, Op::kWord, 0x822A0028, 0},
      {sub_825C41F0, 0x8268DCC4, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DCC8, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DCCC, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DCE8, Op::kWord, 0x822A0028, 0},
      {sub_825C41F0, 0x8268DCEC, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DCF0, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DCF4, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD10, Op::kWord, 0x822A0028, 0},
      {sub_825C41F0, 0x8268DD14, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD18, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD1C, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD38, Op::kWord, 0x822A0028, 0},
      {sub_825C41F0, 0x8268DD3C, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD40, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD44, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD60, Op::kWord, 0x822A0030, 0},
      {sub_825C41F0, 0x8268DD64, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD68, Op::kWord, 0, 0},
      {sub_825C41F0, 0x8268DD6C, Op::kWord, 0, 0},
  };
  // Words and bytes of the elements and records that no row lists keep the image's values.
  const uint32_t untouched[] = {0x82AB11D8, 0x82AB11DC, 0x82AB11E1, 0x82AB1211,
                                0x82AB096C, 0x82AB0508, 0x82AB0548, 0x8268DCD0,
                                0x8268DCE0, 0x8268DD84, 0x82AB1054};
  for (uint32_t a : untouched) PlaceU8(a, 0x5A);
  RunAndCheck(rows);
  for (uint32_t a : untouched) EXPECT_EQ(U8(a), 0x5A) << std::hex << a;
}

TEST_F(AudioGlobalsTest, EightByteEntriesThenACleared448Bytes) {
  constexpr uint32_t kTable = 0x82AB1BC8;
  for (uint32_t a = kTable - 8; a < kTable + 512 + 8; ++a) PlaceU8(a, 0xC3);
  PlaceU32(0x820405C0, 0x7FF00000);  // copied as raw bytes, whatever they hold
  PlaceU32(0x820405C4, 0x00000001);
  sub_825C3F28(ctx, base());
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(U32(kTable + 8 * i), 0x7FF00000u) << i;
    EXPECT_EQ(U32(kTable + 8 * i + 4), 0x00000001u) << i;
  }
  for (uint32_t a = kTable + 64; a < kTable + 512; ++a) ASSERT_EQ(U8(a), 0) << std::hex << a;
  EXPECT_EQ(U8(kTable - 1), 0xC3);
  EXPECT_EQ(U8(kTable + 512), 0xC3);
}

// Each object gets its listed fields and has its two members built, in ascending address order;
// every other byte keeps the image's value.
TEST_F(AudioGlobalsTest, AudioOutputObjectsGetTheirFieldsAndMembers) {
  constexpr uint32_t kObjects = 0x82AB0980, kSize = 496;
  for (uint32_t a = kObjects; a < kObjects + 3 * kSize; ++a) PlaceU8(a, 0xC3);
  std::vector<uint32_t> members;
  GuestDouble member(0x8229FDA8, [&](PPCContext& c, uint8_t*) {
    members.push_back(c.r3.u32);
    // The object's own fields are in place before its members are built.
    EXPECT_EQ(U32((c.r3.u32 - kObjects) / kSize * kSize + kObjects), 0x820423BCu);
  });
  sub_825C3FD8(ctx, base());

  std::vector<uint32_t> expected_members;
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t o = kObjects + kSize * i;
    expected_members.insert(expected_members.end(), {o + 360, o + 400});
    const std::pair<uint32_t, uint32_t> words[] = {{0, 0x820423BC},   {264, 0},         {268, 0},
                                                   {272, 0},          {276, 1},         {280, 0},
                                                   {308, 0x820423B4}, {312, 0x82042390}};
    std::set<uint32_t> written = {8, 284};
    for (const auto& [offset, value] : words) {
      EXPECT_EQ(U32(o + offset), value) << "object " << i << " offset " << offset;
      for (uint32_t b = 0; b < 4; ++b) written.insert(offset + b);
    }
    EXPECT_EQ(U8(o + 8), 0);
    EXPECT_EQ(U8(o + 284), 0);
    for (uint32_t b = 0; b < kSize; ++b) {
      if (!written.count(b)) {
        ASSERT_EQ(U8(o + b), 0xC3) << "object " << i << " byte " << b;
      }
    }
  }
  EXPECT_EQ(members, expected_members);
  EXPECT_TRUE(registered_.empty());
}

}  // namespace
