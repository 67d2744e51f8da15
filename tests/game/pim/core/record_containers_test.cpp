// Named-pair vectors as the load-state table uses them (noting names, growing past the inline
// pairs, a factor that cannot grow), the states test, pair assignment and the node lists.
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::SetResult;
using rex::ppc::Call;

class RecordContainersTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceF32(0x82009594, 1.5f);
    table = JunkBlock(28);
    PlaceU32(table, 0);
    PlaceU32(table + 4, 0);
    PlaceU32(table + 8, table + 12);
    for (uint32_t p : {table + 12, table + 20}) {
      PlaceU32(p, kEmpty);
      PlaceU16(kEmpty, static_cast<uint16_t>(U16(kEmpty) + 1));
      PlaceU32(p + 4, 0);
    }
    PlaceU32(pim::kLoadedMovieRegistry, 0x40E00000);
  }
  void Note(const std::string& name) { Call(ctx, base(), sub_8242B0E8, table, FromText(name)); }
  std::vector<std::pair<std::string, uint32_t>> Entries() {
    std::vector<std::pair<std::string, uint32_t>> out;
    const uint32_t data = U32(table + 8);
    for (uint32_t i = 0; i < U32(table); ++i)
      out.push_back({Text(data + 8 * i), U32(data + 8 * i + 4)});
    return out;
  }
  uint32_t table = 0;
  std::vector<std::string> loaded = {"shop"};
  GuestDouble find_movie{0x82452F00, [this](PPCContext& c, uint8_t*) {
                           EXPECT_EQ(c.r4.u32, 0x40E00000u);
                           uint32_t record = 0;
                           for (const auto& l : loaded) {
                             if (Text(c.r5.u32) == l) {
                               record = JunkBlock(24);
                               PlaceU32(record, 1);  // the counted reference handed out
                             }
                           }
                           PlaceU32(c.r3.u32, record);
                           SetResult(c, c.r3.u32);
                         }};
  GuestDouble destroy_movie{0x82452E18};
  GuestDouble operator_new{0x8259F370,
                           [this](PPCContext& c, uint8_t*) { SetResult(c, JunkBlock(c.r3.u32)); }};
};

TEST_F(RecordContainersTest, NotingNamesGrowsTheTablePastItsInlinePairs) {
  Note("menu");
  Note("shop");
  Note("menu");
  Note("garage");
  using Entries_ = std::vector<std::pair<std::string, uint32_t>>;
  EXPECT_EQ(Entries(), (Entries_{{"menu", 1}, {"shop", 3}, {"garage", 1}}));
  EXPECT_NE(U32(table + 8), table + 12);  // an array of its own now
  EXPECT_GE(U32(table + 4), 3u);
  EXPECT_EQ(U32(U32(table + 8) + 8 * 3), kEmpty);  // the terminator after the last entry
  EXPECT_EQ(destroy_movie.calls().size(), 1u);     // the loaded movie's reference given back
  // A requested name moves to loaded when noted again; other states stay.
  PlaceU32(U32(table + 8) + 4, 2);
  PlaceU32(U32(table + 8) + 12, 4);
  Note("menu");
  Note("shop");
  EXPECT_EQ(Entries(), (Entries_{{"menu", 3}, {"shop", 4}, {"garage", 1}}));

  // The states test: all in {2, 4}? Then with the last one settled.
  EXPECT_EQ(Call(ctx, base(), sub_8242ABF8, table, 3, 4).u32(), 0u);
  PlaceU32(U32(table + 8) + 20, 3);
  EXPECT_EQ(Call(ctx, base(), sub_8242ABF8, table, 3, 4).u32(), 1u);
}

TEST_F(RecordContainersTest, AFactorThatCannotGrowStillMakesRoom) {
  PlaceF32(0x82009594, 1.0f);
  for (const char* name : {"a", "b", "c", "d"}) Note(name);
  EXPECT_EQ(U32(table), 4u);
  EXPECT_EQ(Entries().back().first, "d");
}

TEST_F(RecordContainersTest, ReserveStatesAndArrays) {
  Call(ctx, base(), sub_8242AA98, table, 1);
  EXPECT_EQ(U32(table + 4), 1u);
  EXPECT_EQ(U32(table + 8), table + 12);
  EXPECT_TRUE(operator_new.calls().empty());
  EXPECT_EQ(Call(ctx, base(), sub_8242ABF8, table, 2, 4).u32(), 1u);

  const uint32_t slots = Call(ctx, base(), sub_8242A6D0, 0, 0, 3).u32();
  EXPECT_EQ(sizes.at(slots - 8), 20u);
  EXPECT_EQ(U32(slots - 8), 16u);
  EXPECT_EQ(U32(slots - 4), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(slots + 4 * i), 0u);

  // Assigning a pair to itself keeps a name whose count is 1 alive.
  const uint32_t pair = JunkBlock(8);
  const uint32_t name = FromText("solo");
  PlaceU32(pair, U32(name));
  PlaceU32(pair + 4, 9);
  Call(ctx, base(), sub_82429360, pair, pair);
  EXPECT_EQ(U16(U32(pair)), 1u);
  EXPECT_EQ(Text(pair), "solo");
}

TEST_F(RecordContainersTest, RequestListsDropTheirRecords) {
  GuestDouble lower(0x82452D20, [this](PPCContext& c, uint8_t*) {
    PlaceU32(c.r3.u32, U32(c.r3.u32) - 1);
    SetResult(c, U32(c.r3.u32));
  });
  GuestDouble destroy_request(0x82453628);
  const uint32_t head = JunkBlock(4), shared = JunkBlock(8), last = JunkBlock(8);
  const uint32_t n1 = JunkBlock(8), n2 = JunkBlock(8);
  PlaceU32(shared, 2);
  PlaceU32(last, 1);
  PlaceU32(head, n1);
  PlaceU32(n1, shared);
  PlaceU32(n1 + 4, n2);
  PlaceU32(n2, last);
  PlaceU32(n2 + 4, 0);
  Call(ctx, base(), sub_8242B060, head);
  EXPECT_EQ(U32(head), 0u);
  EXPECT_EQ(U32(shared), 1u);
  ASSERT_EQ(destroy_request.calls().size(), 1u);
  EXPECT_EQ(destroy_request.calls()[0].u32(3), last);
  EXPECT_EQ(heap_release.calls().size(), 2u);
}

TEST_F(RecordContainersTest, CharacterWalksAndRingStep) {
  const uint32_t text = CText(
      "a\xC3\xA9"
      "bcd");  // five characters, six bytes
  struct Case {
    int32_t n;
    uint32_t offset;  // 0xFFFFFFFF for none
  };
  for (const Case c : {Case{2, 3}, Case{5, 6}, Case{6, 0xFFFFFFFFu}, Case{0, 0}, Case{-1, 0}}) {
    const uint32_t at = Call(ctx, base(), sub_824298C0, text, c.n).u32();
    EXPECT_EQ(at, c.offset == 0xFFFFFFFFu ? 0u : text + c.offset) << c.n;
  }
  EXPECT_EQ(Call(ctx, base(), sub_82429970, text).u32(), 5u);
  EXPECT_EQ(Call(ctx, base(), sub_82429970, CText("")).u32(), 0u);
  const uint32_t ring = JunkBlock(20);
  PlaceU32(ring, 0x40100000);
  PlaceU32(ring + 16, 3);
  EXPECT_EQ(Call(ctx, base(), sub_824295F0, ring, 0x40100000).u32(), 0x40100014u);
  EXPECT_EQ(Call(ctx, base(), sub_824295F0, ring, 0x40100028).u32(), 0x40100000u);
}

}  // namespace
