// Start values of two player parameter tables: cleared entries hold 448 zero bytes, filled
// entries hold the floats of their sources word by word, entries 0 to 4 and the neighbouring
// tables keep their bytes, and the memset calls cover exactly the cleared parts.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

constexpr uint32_t kEntrySize = 448;
constexpr uint32_t kFirstTable = 0x8268E640;  // the three tables lie back to back
constexpr uint32_t kTablesEnd = 0x826928C0 + 19 * kEntrySize;

using Sources = std::array<uint32_t, 112>;

// Entries 8, 9 and 11 of the table at 0x82690780, as runs of words with one source per entry.
Sources Column82690780(int column) {
  struct Line {
    uint32_t first, last;
    uint32_t source[3];
  };
  const Line lines[] = {
      {0, 6, {0x82044388, 0x82044388, 0x82044388}},
      {7, 7, {0x82044384, 0x82044380, 0x82044384}},
      {8, 9, {0x82044384, 0x82044384, 0x82044384}},
      {10, 12, {0x82044384, 0x82044384, 0x82044374}},
      {13, 13, {0x82044384, 0x8204437C, 0x82044374}},
      {14, 16, {0x82000B30, 0x82000B30, 0x82000B30}},
      {17, 17, {0x8202C4E8, 0x8202C4E4, 0x820439E0}},
      {18, 18, {0x820439E8, 0x8202C4E4, 0x820439E0}},
      {19, 19, {0x820439E8, 0x82000B30, 0x82000B30}},
      {20, 20, {0x82000B30, 0x82000B30, 0x820439E0}},
      {21, 21, {0x82000B30, 0x8202C4E0, 0x82000B30}},
      {22, 23, {0x82000B30, 0x82000B30, 0x82000B30}},
      {24, 24, {0x82000B30, 0x82044378, 0x82000B30}},
      {25, 25, {0x82010CC4, 0x82044378, 0x82011060}},
      {26, 26, {0x82010CC4, 0x82000B30, 0x8200FD90}},
      {27, 31, {0x82000B30, 0x82000B30, 0x82000B30}},
      {32, 32, {0x8200D098, 0x82000B30, 0x82000B30}},
      {33, 33, {0x82000B30, 0x82000B30, 0x82000B30}},
      {34, 34, {0x8202C4D4, 0x82000B30, 0x82000B30}},
      {35, 35, {0x82000B30, 0x8200D098, 0x82000B30}},
      {36, 38, {0x82000B30, 0x82000B30, 0x82000B30}},
      {39, 39, {0x82000B34, 0x82000B30, 0x82000B30}},
      {40, 40, {0x82000B30, 0x82000B30, 0x82000B30}},
      {41, 41, {0x8202C4D4, 0x82000B30, 0x82000B30}},
      {42, 73, {0x82000B30, 0x82000B30, 0x82000B30}},
      {74, 74, {0x82000B34, 0x82000B30, 0x82000B34}},
      {75, 76, {0x82000B30, 0x82000B30, 0x82000B30}},
      {77, 77, {0x82000B30, 0x8200D098, 0x82000B30}},
      {78, 80, {0x82000B30, 0x82000B30, 0x82000B30}},
      {81, 81, {0x8200D098, 0x82000B30, 0x8200D098}},
      {82, 86, {0x82000B30, 0x82000B30, 0x82000B30}},
      {87, 87, {0x82000B34, 0x82000B30, 0x82000B34}},
      {88, 93, {0x82000B30, 0x82000B30, 0x82000B30}},
      {94, 94, {0x8200D098, 0x82000B30, 0x8200D098}},
      {95, 103, {0x82000B30, 0x82000B30, 0x82000B30}},
      {104, 104, {0x82000B30, 0x82000B30, 0x82000B34}},
      {105, 110, {0x82000B30, 0x82000B30, 0x82000B30}},
      {111, 111, {0x82000B30, 0x82000B34, 0x82000B34}},
  };
  Sources s{};
  for (const Line& l : lines) {
    for (uint32_t w = l.first; w <= l.last; ++w) s[w] = l.source[column];
  }
  return s;
}

// Entries 8 to 11 of the table at 0x8268E640: seven floats of one source, seven of another,
// the image's zero elsewhere except where an entry names its own.
Sources Entry8268E640(std::vector<std::pair<std::vector<uint32_t>, uint32_t>> own) {
  Sources s{};
  for (uint32_t w = 0; w < 112; ++w) s[w] = w < 7 ? 0x8203E8FC : w < 14 ? 0x8204436C : 0x82000B30;
  for (const auto& [words, source] : own) {
    for (uint32_t w : words) s[w] = source;
  }
  return s;
}

class PlayerParameterTableTest : public StartValueTest {
 protected:
  struct Case {
    PPCFunc* init;
    uint32_t table;
    std::map<uint32_t, Sources> filled;
    std::vector<std::pair<uint32_t, uint32_t>> memsets;  // address, size
  };

  void Check(const Case& c) {
    std::map<uint32_t, uint32_t> values;  // source address -> placed bits
    for (const auto& [entry, sources] : c.filled) {
      for (uint32_t s : sources) values.emplace(s, 0);
    }
    uint32_t k = 0;
    for (auto& [address, bits] : values) {
      bits = Bits(Inexact(k++));
      PlaceU32(address, bits);
    }
    for (uint32_t a = kFirstTable - 16; a < kTablesEnd + 16; a += 4) PlaceU32(a, 0x5A5A5A5A);

    GuestDouble memset(0x8259D300, [](PPCContext& ctx, uint8_t* b) {
      for (uint32_t i = 0; i < ctx.r5.u32; ++i)
        rex::StoreU8(b, ctx.r3.u32 + i, static_cast<uint8_t>(ctx.r4.u32));
    });
    FillVolatileRegisters(ctx);
    c.init(ctx, base());

    for (uint32_t a = kFirstTable - 16; a < kTablesEnd + 16; a += 4) {
      const bool in_table = a >= c.table && a < c.table + 19 * kEntrySize;
      const uint32_t entry = (a - c.table) / kEntrySize, word = (a - c.table) % kEntrySize / 4;
      uint32_t expected = 0x5A5A5A5A;
      if (in_table && entry >= 5) {
        auto it = c.filled.find(entry);
        expected = it == c.filled.end() ? 0 : values.at(it->second[word]);
      }
      ASSERT_EQ(U32(a), expected) << std::hex << "word at 0x" << a << std::dec << ", entry "
                                  << entry << ", float " << word;
    }
    ASSERT_EQ(memset.count(), c.memsets.size());
    for (size_t i = 0; i < c.memsets.size(); ++i) {
      EXPECT_EQ(memset.calls()[i].u32(3), c.memsets[i].first) << i;
      EXPECT_EQ(memset.calls()[i].u32(4), 0u) << i;
      EXPECT_EQ(memset.calls()[i].u32(5), c.memsets[i].second) << i;
    }
  }
};

TEST_F(PlayerParameterTableTest, TableAt82690780) {
  Check({sub_825C4E10,
         0x82690780,
         {{8, Column82690780(0)}, {9, Column82690780(1)}, {11, Column82690780(2)}},
         {{0x8269105C, 420},
          {0x8269121C, 420},
          {0x826913DC, 420},
          {0x8269191C, 420},
          {0x82691C9C, 420},
          {0x82691E5C, 420},
          {0x8269201C, 420},
          {0x826921DC, 420},
          {0x8269239C, 420},
          {0x82692540, 896}}});
}

TEST_F(PlayerParameterTableTest, TableAt8268E640) {
  std::vector<std::pair<uint32_t, uint32_t>> memsets;
  for (uint32_t entry : {5, 6, 7, 12, 13, 14, 15, 16, 17, 18}) {
    memsets.push_back({0x8268E640 + kEntrySize * entry + 28, 420});
  }
  Check({sub_825C5540,
         0x8268E640,
         {{8, Entry8268E640({{{21}, 0x8200FE18}, {{35, 77}, 0x8200D098}})},
          {9, Entry8268E640({{{17}, 0x8202C4E8},
                             {{18}, 0x8204438C},
                             {{19}, 0x820439E8},
                             {{25}, 0x82044390},
                             {{26}, 0x82010CC4}})},
          {10, Entry8268E640({{{17, 18, 19}, 0x820439E0},
                              {{20}, 0x820063D4},
                              {{25, 26}, 0x82011060},
                              {{74, 104, 111}, 0x82000B34},
                              {{81}, 0x8200D098}})},
          {11, Entry8268E640(
                   {{{17}, 0x82044364}, {{24}, 0x82044360}, {{45, 52, 87, 94}, 0x8200D098}})}},
         memsets});
}

}  // namespace
