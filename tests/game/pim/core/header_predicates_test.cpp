// Header-word questions: flags and counts, the root count's saturating updates and the kind tests
// over a table of kinds and constructed bits.
#include "game/pim/movie_object.h"
#include "pim_fixture.h"

namespace {

using pim_test::PimTest;
using rex::ppc::Call;
using rex::ppc::CallAddress;

constexpr uint32_t kConstructed = 1u << 27;

class HeaderPredicatesTest : public PimTest {
 protected:
  uint32_t object = 0;
  void SetUp() override {
    PimTest::SetUp();
    object = JunkBlock(48);
  }
  uint32_t Ask(uint32_t function, uint32_t header, uint32_t flag = 0) {
    PlaceU32(object + 4, header);
    return CallAddress(ctx, base(), function, object, flag).u32();
  }
};

TEST_F(HeaderPredicatesTest, FlagsAndCounts) {
  const uint32_t header = 0xE0000000u | (1234u << 14) | (17u << 8) | 0x80u | 5;
  EXPECT_EQ(Ask(0x82425578, header), 1u);
  EXPECT_EQ(Ask(0x82425578, header & ~0x80u), 0u);
  EXPECT_EQ(Ask(0x82425588, header), 1234u);
  EXPECT_EQ(Ask(0x82425598, header), 1u);
  EXPECT_EQ(Ask(0x82425598, header & ~(1u << 30)), 0u);
  EXPECT_EQ(Ask(0x824255B8, header), 17u);
  EXPECT_EQ(Ask(0x82425618, header), 1u);
  EXPECT_EQ(Ask(0x82425618, header & ~(1u << 29)), 0u);
}

TEST_F(HeaderPredicatesTest, RootCountSaturatesBothWays) {
  struct Case {
    uint32_t function, before, after;
  };
  const uint32_t others = 0xFFFFC0FFu;  // every bit outside the root count set
  const Case cases[] = {
      {0x824255C8, others | (62u << 8), others | (63u << 8)},
      {0x824255C8, others | (63u << 8), others | (63u << 8)},
      {0x824255C8, 0, 1u << 8},
      {0x824255F0, others | (1u << 8), others},
      {0x824255F0, others, others},
      {0x824255F0, 63u << 8, 62u << 8},
  };
  for (const Case& c : cases) {
    Ask(c.function, c.before);
    EXPECT_EQ(U32(object + 4), c.after) << std::hex << c.before;
  }
}

TEST_F(HeaderPredicatesTest, KindTestsOverATable) {
  struct Case {
    uint32_t function;
    uint32_t kinds_true[3];  // 0 ends the list
    bool needs_constructed;
  };
  const Case cases[] = {
      {0x824256D0, {3}, false},  {0x82425650, {32}, false},        {0x82425670, {33}, false},
      {0x82425690, {34}, false}, {0x824256B0, {35}, false},        {0x82425738, {4}, true},
      {0x824256F0, {8}, true},   {0x82425780, {9}, true},          {0x82425818, {11}, true},
      {0x82425860, {20}, true},  {0x824258A8, {22}, true},         {0x82425938, {23}, true},
      {0x824258F0, {24}, true},  {0x82425980, {26}, true},         {0x82425A30, {28}, true},
      {0x82425A78, {29}, true},  {0x82425B08, {30}, true},         {0x82425AC0, {36}, true},
      {0x82425B50, {39}, true},  {0x824257C8, {43, 44, 45}, true},
  };
  for (const Case& c : cases) {
    for (uint32_t kind = 0; kind < 128; ++kind) {
      bool listed = false;
      for (uint32_t k : c.kinds_true) listed = listed || (k != 0 && k == kind);
      for (uint32_t constructed : {0u, kConstructed}) {
        const bool expected = listed && (!c.needs_constructed || constructed != 0);
        EXPECT_EQ(Ask(c.function, 0x40000000u | constructed | kind), expected ? 1u : 0u)
            << std::hex << c.function << " kind " << std::dec << kind;
      }
    }
  }
}

TEST_F(HeaderPredicatesTest, DisplayKindsAndTheStringValueOfAValue) {
  for (uint32_t kind = 0; kind < 128; ++kind) {
    const bool display = kind >= 12 && kind <= 19;
    EXPECT_EQ(Ask(0x824259C8, kind, 0), 0u) << kind;
    EXPECT_EQ(Ask(0x824259C8, kind, 0x100), 0u) << "the flag is a byte";
    EXPECT_EQ(Ask(0x824259C8, kind, 1), display ? 1u : 0u) << kind;
    EXPECT_EQ(Ask(0x824259C8, kConstructed | kind, 0), display ? 1u : 0u) << kind;
  }
  PlaceU32(object + 32, 0x40004440);
  EXPECT_EQ(Ask(0x82425638, kConstructed | 1), object);
  EXPECT_EQ(Ask(0x82425638, kConstructed | 42), 0x40004440u);
}

}  // namespace
