// Group links on a path: next and previous link, round-robin slot choices with their restart,
// and the arrival of a route record at a link.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kPathTable = 0x82AB73B4, kGroups = 0x82ABBF74, kRecords = 0x82AEED40;
constexpr uint32_t kPathNumber = 3;
constexpr uint8_t kNone = 255;

uint32_t Group(uint32_t f) { return kGroups + 288 * f; }
uint32_t Record(uint32_t i) { return kRecords + 80 * i; }

class GroupLinkTest : public GuestTest {
 protected:
  GroupLinkTest() {
    path = kPathTable + 76 * kPathNumber;
    // Groups 0 and 1, four slots each; slot positions along path 3.
    const int32_t positions[2][4] = {{2, 5, 5, 16000}, {-1, 9, 5, 12}};
    for (uint32_t f = 0; f < 2; ++f) {
      const uint32_t table = Alloc(8), paths = Alloc(16), places = Alloc(16);
      PlaceU32(Group(f) + 64, table);
      PlaceU32(table, paths);
      PlaceU32(table + 4, places);
      for (uint32_t s = 0; s < 4; ++s) {
        PlaceU32(paths + 4 * s, kPathNumber);
        PlaceU32(places + 4 * s, uint32_t(positions[f][s]));
      }
    }
  }
  void Links(const std::vector<std::pair<uint8_t, uint8_t>>& links) {
    for (uint32_t j = 0; j < links.size(); ++j) {
      PlaceU8(path + 6 + j, links[j].first);
      PlaceU8(path + 30 + j, links[j].second);
    }
    PlaceU8(path + 72, uint8_t(links.size()));
  }
  struct Found {
    uint32_t group;
    int32_t slot, position;
  };
  Found Next(int32_t q, bool next = true) {
    const uint32_t words = Alloc(8);
    const uint32_t g =
        Call(ctx, base(), next ? sub_82328458 : sub_823283A0, path, q, words, words + 4).u32();
    return {g, int32_t(U32(words)), int32_t(U32(words + 4))};
  }
  uint32_t path = 0;
};

TEST_F(GroupLinkTest, NextAndPreviousLink) {
  // Links: (0,0)@2, (0,1)@5, (1,2)@5, (1,1)@9, (0,3)@16000, (1,0)@-1.
  Links({{0, 0}, {0, 1}, {1, 2}, {1, 1}, {0, 3}, {1, 0}});
  struct Case {
    bool next;
    int32_t q;
    uint32_t group;
    int32_t slot, position;
  } cases[] = {
      {true, 2, Group(0), 1, 5},                            // strictly after; the first of two at 5
      {true, 5, Group(1), 1, 9},  {true, 9, 0, -1, 16000},  // 16000 is never next
      {false, 5, Group(0), 1, 5},                           // at or before
      {false, 4, Group(0), 0, 2}, {false, 1, 0, -1, -1},    // -1 is never previous
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.next ? "next " : "previous ") << c.q);
    const Found f = Next(c.q, c.next);
    EXPECT_EQ(f.group, c.group);
    EXPECT_EQ(f.slot, c.slot);
    EXPECT_EQ(f.position, c.position);
  }
  Links({});
  EXPECT_EQ(Next(0).group, 0u);
}

TEST_F(GroupLinkTest, SlotChoicesGoRoundRobin) {
  const uint32_t list = Alloc(32), byte = Alloc(4);
  PlaceU32(Group(0) + 32 + 4 * 2, list);
  PlaceU32(list + 16, 3);
  PlaceU8(Group(0) + 276 + 2, 0);
  std::vector<uint32_t> handed;
  for (int i = 0; i < 5; ++i) {
    // Slot 2 reached as 1 + 1 upward and as 3 - 1 downward.
    const uint32_t down = i % 2;
    EXPECT_EQ(Call(ctx, base(), sub_8232C450, Group(0), down, 1u, down ? 3u : 1u, byte).u32(),
              list);
    handed.push_back(U8(byte));
  }
  EXPECT_EQ(handed, (std::vector<uint32_t>{0, 1, 2, 0, 1}));
  PlaceU8(Group(0) + 276 + 2, 255);
  Call(ctx, base(), sub_8232C450, Group(0), 0u, 0u, 2u, byte);
  EXPECT_EQ(U8(byte), 255u);
  EXPECT_EQ(U8(Group(0) + 276 + 2), 0u) << "255 wraps to 0 before the remainder";
  for (int32_t m : {0, -2}) {
    PlaceU32(list + 16, uint32_t(m));
    PlaceU8(Group(0) + 276 + 2, 1);
    EXPECT_EQ(Call(ctx, base(), sub_8232C450, Group(0), 0u, 0u, 2u, byte).u32(), 0u);
    EXPECT_EQ(U8(byte), 255u);
    EXPECT_EQ(U8(Group(0) + 276 + 2), 1u);
  }
}

TEST_F(GroupLinkTest, RestartGivesFreshChoicesUpToTheNextLink) {
  // Group 0 slot 0 at entry 2; the next link is group 1 slot 1 at entry 9.
  Links({{0, 0}, {1, 1}});
  const uint32_t header = Alloc(32), cells = Alloc(32);
  PlaceU32(path, header);
  PlaceU32(header + 16, 14);
  PlaceU16(path + 4, 0);
  PlaceU32(0x82AFABE8, cells);
  for (uint32_t k = 0; k < 14; ++k) PlaceU8(cells + k, kNone);
  // Records 0 (2.5, no turn), 1 (3.25, turn 1), 2 (3.75, reached? no: same entry as 1),
  // 3 (6.0), 4 (9.5, beyond the link).
  const float params[] = {2.5f, 3.25f, 3.75f, 6.0f, 9.5f};
  const uint8_t turns[] = {0, 1, 0, 0, 0};
  for (uint32_t i = 0; i < 5; ++i) {
    PlaceF32(Record(i) + 44, params[i]);
    PlaceU8(Record(i) + 68, turns[i]);
    PlaceU8(Record(i) + 67, 0x77);
    PlaceU32(Record(i) + 52, 0x7777);
    PlaceU8(Record(i) + 69, uint8_t(i));
  }
  const uint8_t cell_values[] = {0, 0, 0, 1, 3, 3, 3, 4, 4, 4};
  for (uint32_t k = 0; k < 10; ++k) PlaceU8(cells + k, cell_values[k]);
  const uint32_t list = Alloc(32);
  PlaceU32(Group(0) + 32, list);
  PlaceU32(list + 16, 4);
  PlaceU8(Group(0) + 276, 3);
  Call(ctx, base(), sub_8232C500, Group(0), 0u);
  EXPECT_EQ(U8(Record(0) + 67), 0u) << "counter restarted";
  EXPECT_EQ(U32(Record(0) + 52), list);
  EXPECT_EQ(U8(Record(1) + 67), 255u) << "a turning record loses its choice";
  EXPECT_EQ(U32(Record(1) + 52), 0u);
  EXPECT_EQ(U8(Record(2) + 67), 0x77u) << "not the first of its entry";
  EXPECT_EQ(U8(Record(3) + 67), 1u);
  EXPECT_EQ(U8(Record(4) + 67), 0x77u) << "beyond the next link";
  EXPECT_EQ(U8(Group(0) + 276), 2u);
}

TEST_F(GroupLinkTest, ArrivalAtALink) {
  Links({{1, 3}, {0, 1}, {0, 2}});  // positions 12, 5, 5
  const uint32_t values = Alloc(64), list = Alloc(32);
  for (uint32_t s = 0; s < 4; ++s) {
    PlaceU32(Group(0) + 4 * s, values + 8 * s);
    PlaceF32(values + 8 * s, 10.0f + float(s));
  }
  PlaceU32(Group(0) + 32 + 4 * 2, list);
  PlaceU32(list + 16, 2);
  uint32_t turn = 1;
  GuestDouble choose_turn{0x8232C180, [&](PPCContext& c, uint8_t*) { SetResult(c, turn); }};
  GuestDouble spread{0x8232A278};
  struct Case {
    float u;
    uint32_t fa, fb, fc;
    uint8_t downward, kept_turn;
    bool arrives;
    float speed;
    uint32_t list;
  } cases[] = {
      {5.5f, 0, 0, 0, 0, 0, true, 12.0f, list},    // slot 1 + turn 1
      {5.5f, 0, 0, 1, 0, 0, true, 12.0f, 0x5555},  // choice kept
      {5.5f, 1, 0, 0, 1, 1, true, 10.0f, 0x5555},  // kept turn 1, downward: slot 0
      {6.5f, 0, 0, 0, 0, 0, false, 99.0f, 0x5555},
  };
  const uint32_t r = Record(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << " " << c.fa << c.fb << c.fc);
    PlaceF32(r + 44, c.u);
    PlaceF32(r + 0, 99.0f);
    PlaceU8(r + 68, c.kept_turn);
    PlaceU8(r + 72, c.downward);
    PlaceU8(r + 71, 0);
    PlaceU32(r + 52, 0x5555);
    const size_t turns = choose_turn.count(), spreads = spread.count();
    Call(ctx, base(), sub_82332810, r, path, c.fa, c.fb, c.fc);
    EXPECT_EQ(F32(r + 0), c.speed);
    EXPECT_EQ(U32(r + 52), c.list);
    EXPECT_EQ(spread.count() - spreads, c.arrives ? 1u : 0u);
    if (c.arrives) {
      EXPECT_EQ(spread.calls().back().u32(4), values + 8 * (c.speed == 12.0f ? 2 : 0));
    }
    const bool chooses = c.arrives && c.fa == 0 && c.fb == 0;
    EXPECT_EQ(choose_turn.count() - turns, chooses ? 1u : 0u);
    if (chooses) {
      const auto& call = choose_turn.calls().back();
      EXPECT_EQ(call.u32(3), Group(0));
      EXPECT_EQ(call.u32(4), r + 72);
      EXPECT_EQ(call.u32(6), 1u);
      EXPECT_EQ(call.u32(7), r + 32);
    }
  }
  PlaceU8(r + 71, 0x04);
  PlaceF32(r + 44, 5.5f);
  const size_t spreads = spread.count();
  Call(ctx, base(), sub_82332810, r, path, 0u, 0u, 0u);
  EXPECT_EQ(spread.count(), spreads) << "flag bit 2 skips";
}

}  // namespace
