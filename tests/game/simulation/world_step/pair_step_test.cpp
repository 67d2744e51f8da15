// The entity-pair step: ordering by kinds, the handler each pair of kinds takes, the hit mask,
// and the handlers of a racer against kind 5, of kind 5 against kind 4 and against kind 6.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kPairPool = kWorld + 0x39F00;
constexpr uint32_t kBitCodes = kWorld + 0x53F00;
constexpr uint32_t kHitMask = kWorld + 0x1C9A18;
constexpr uint32_t kLastCase = 0x82AACAC4;
constexpr uint32_t kResetConstant = 0x82000B30;
constexpr uint32_t kOrderSlot = 0x82400020;  // slot 10 of the test objects' class table
constexpr uint32_t kKindTest = 0x820A5EA8;
constexpr uint32_t kHandOver = 0x82287530;
constexpr uint32_t kShared = 0x8229C3D8;
constexpr uint32_t kResetBits = 0x3F9D70A4;  // about 1.23

// The kind test as its own description says: 1 for kinds 0, 1, 2, 4 and 5.
void KindTest(PPCContext& c, uint8_t* b) {
  const int8_t kind = static_cast<int8_t>(rex::LoadU8(b, c.r3.u32 + 12));
  SetResult(c, kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5);
}

class PairTest : public GuestTest {
 protected:
  PairTest() {
    PlaceU32(kResetConstant, kResetBits);
    class_table_ = Alloc(64);
    PlaceU32(class_table_ + 40, kOrderSlot);
  }
  uint32_t Entry(int8_t kind, uint8_t held = 0) {
    const uint32_t entry = Alloc(16);
    const uint32_t object = Alloc(20480);
    PlaceU32(object, class_table_);
    PlaceU8(object + 599, held);
    PlaceU32(entry + 8, object);
    PlaceU8(entry + 12, static_cast<uint8_t>(kind));
    return entry;
  }
  uint32_t Object(uint32_t entry) const { return U32(entry + 8); }
  // Pair `index` of the pool with its bit code, its fields junk.
  uint32_t Pair(uint32_t index, uint32_t a, uint32_t b, int16_t code = 0) {
    const uint32_t pair = kPairPool + 48 * index;
    for (uint32_t k = 0; k < 48; k += 4) PlaceU32(pair + k, 0xA5A5A5A5);
    PlaceU32(pair + 36, a);
    PlaceU32(pair + 40, b);
    PlaceU16(kBitCodes + 2 * index, static_cast<uint16_t>(code));
    return pair;
  }
  void StepPair(uint32_t pair) {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    sub_8229F568(ctx, base());
  }
  uint32_t class_table_;
};

// Doubles for the eleven handlers, by the case they stand for.
struct Handlers {
  explicit Handlers(CallOrder& order, GuestDouble::Action each = nullptr) {
    const std::pair<uint32_t, const char*> list[] = {
        {0x8223BE78, "case 1"}, {0x8229F340, "case 2"}, {0x8229E478, "case 3"},
        {0x8229E2A0, "case 4"}, {0x8229DFE8, "case 5"}, {0x8228DE30, "case 6"},
        {kShared, "shared"},    {0x8229E9C0, "case 8"}, {0x8229E3E0, "case 9"},
    };
    for (const auto& [address, name] : list) {
      doubles.push_back(std::make_unique<GuestDouble>(address, order.Recorder(name, each)));
    }
  }
  std::vector<std::unique_ptr<GuestDouble>> doubles;
};

TEST_F(PairTest, KindsSelectTheOrderAndTheHandler) {
  struct Case {
    int8_t ka, kb;
    uint8_t held_a, held_b;
    int expected_case;
    const char* handler;  // nullptr: none
    bool swapped;
  } cases[] = {
      {6, 0, 0, 0, 8, "case 8", true},   {4, 5, 0, 0, 9, "case 9", true},
      {3, 5, 0, 0, 2, "case 2", true},   {3, 6, 0, 0, 11, nullptr, false},
      {6, 3, 0, 0, 11, nullptr, false},  {9, 0, 0, 0, 1, "case 1", true},
      {0, 9, 0, 0, 1, "case 1", false},  {9, 3, 0, 0, 1, "case 1", false},
      {0, 3, 0, 0, 2, "case 2", false},  {7, 3, 0, 0, 3, "case 3", false},
      {5, 5, 0, 0, 4, "case 4", false},  {5, 1, 0, 0, 5, "case 5", true},
      {2, 1, 0, 0, 6, "case 6", false},  {0, 1, 1, 1, 7, "shared", false},
      {0, 1, 0, 1, 7, "shared", false},  {0, 1, 1, 0, 7, "shared", true},
      {7, 8, 0, 0, 10, "shared", false}, {6, 7, 0, 0, 8, "case 8", true},
  };
  GuestDouble kind_test(kKindTest, KindTest);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.ka} << ", " << int{c.kb});
    CallOrder order;
    Handlers handlers(order);
    const uint32_t a = Entry(c.ka, c.held_a), b = Entry(c.kb, c.held_b);
    const uint32_t pair = Pair(3, a, b);
    StepPair(pair);
    EXPECT_EQ(U32(kLastCase), static_cast<uint32_t>(c.expected_case));
    EXPECT_EQ(order.names,
              c.handler ? std::vector<std::string>{c.handler} : std::vector<std::string>{});
    EXPECT_EQ(U32(pair + 36), c.swapped ? b : a);
    EXPECT_EQ(U32(pair + 40), c.swapped ? a : b);
    if (c.handler && std::string(c.handler) == "shared") {
      EXPECT_EQ(handlers.doubles[6]->calls()[0].u32(5), 0u);
    }
  }
}

TEST_F(PairTest, ResultsAreResetAndAPairOfKindTenIsLeftWhole) {
  GuestDouble kind_test(kKindTest, KindTest);
  CallOrder order;
  Handlers handlers(order);
  PlaceU32(kLastCase, 77);
  const uint32_t skipped = Pair(0, Entry(10), Entry(4));
  StepPair(skipped);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(U32(kLastCase), 77u);
  for (uint32_t k = 0; k < 36; k += 4) EXPECT_EQ(U32(skipped + k), 0xA5A5A5A5u) << k;

  const uint32_t pair = Pair(1, Entry(3), Entry(6));
  StepPair(pair);
  for (uint32_t k : {0u, 4u, 8u, 16u, 20u, 24u, 32u}) EXPECT_EQ(U32(pair + k), kResetBits) << k;
  EXPECT_EQ(U32(pair + 12), 0xA5A5A5A5u);
  EXPECT_EQ(U32(pair + 28), 0xA5A5A5A5u);
  EXPECT_EQ(U8(pair + 44), 0);
  EXPECT_EQ(U8(pair + 45), 0);
}

TEST_F(PairTest, TwoKindFourBodiesSwapOnlyWhenBothAnswersAgree) {
  struct Case {
    int32_t answer_a, answer_b;
    bool asks_b, swapped;
  } cases[] = {{11, 4, true, true}, {11, 5, true, false}, {4, 4, false, false}};
  GuestDouble kind_test(kKindTest, KindTest);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer_a * 100 + c.answer_b);
    CallOrder order;
    Handlers handlers(order);
    const uint32_t a = Entry(4), b = Entry(4);
    std::vector<uint32_t> asked;
    GuestDouble slot(kOrderSlot, [&](PPCContext& x, uint8_t*) {
      asked.push_back(x.r3.u32);
      SetResult(x, static_cast<uint32_t>(x.r3.u32 == Object(a) ? c.answer_a : c.answer_b));
    });
    const uint32_t pair = Pair(2, a, b);
    StepPair(pair);
    std::vector<uint32_t> expected = {Object(a)};
    if (c.asks_b) expected.push_back(Object(b));
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(U32(pair + 36), c.swapped ? b : a);
    EXPECT_EQ(U32(kLastCase), 10u);
  }
}

TEST_F(PairTest, AHitMarksThePairAndHandsItToTheBodies) {
  struct Case {
    int8_t ka, kb;
    uint8_t hit;
    int16_t code;
    uint32_t mask_word, mask_bit;
    std::vector<int> handed;  // 0 = A's object, 1 = B's
  } cases[] = {
      {0, 5, 1, (3 << 5) | 17, 3, 17, {0, 1}},
      {5, 4, 1, (15 << 5) | 31, 15, 31, {0, 1}},
      {0, 3, 1, 0, 0, 0, {0}},  // a placement is not handed the pair
      {7, 8, 1, 2, 0, 2, {}},
      {0, 5, 0, 5, 0, 0, {}},  // no hit: nothing marked, nothing handed
  };
  GuestDouble kind_test(kKindTest, KindTest);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.ka} << ", " << int{c.kb} << " hit " << int{c.hit});
    for (uint32_t w = 0; w < 16; ++w) PlaceU32(kHitMask + 4 * w, 0);
    CallOrder order;
    const uint8_t hit = c.hit;
    Handlers handlers(order,
                      [hit](PPCContext& x, uint8_t* b) { rex::StoreU8(b, x.r4.u32 + 44, hit); });
    GuestDouble handed(kHandOver);
    const uint32_t a = Entry(c.ka), b = Entry(c.kb);
    const uint32_t pair = Pair(1000, a, b, c.code);
    StepPair(pair);
    for (uint32_t w = 0; w < 16; ++w) {
      const uint32_t expected = (c.hit && w == c.mask_word) ? 1u << c.mask_bit : 0u;
      EXPECT_EQ(U32(kHitMask + 4 * w), expected) << w;
    }
    ASSERT_EQ(handed.count(), c.handed.size());
    for (size_t k = 0; k < c.handed.size(); ++k) {
      EXPECT_EQ(handed.calls()[k].u32(3), Object(c.handed[k] ? b : a) + 4944);
      EXPECT_EQ(handed.calls()[k].u32(4), pair);
    }
  }
}

TEST_F(PairTest, ABitCodeOutsideTheMaskSetsNothing) {
  GuestDouble kind_test(kKindTest, KindTest);
  CallOrder order;
  Handlers handlers(order, [](PPCContext& x, uint8_t* b) { rex::StoreU8(b, x.r4.u32 + 44, 1); });
  GuestDouble handed(kHandOver);
  PlaceU32(kHitMask + 64, 0);
  PlaceU32(kHitMask - 4, 0);
  for (int16_t code : {int16_t(16 << 5), int16_t(-1)}) {
    StepPair(Pair(9, Entry(0), Entry(5), code));
  }
  EXPECT_EQ(U32(kHitMask + 64), 0u);
  EXPECT_EQ(U32(kHitMask - 4), 0u);
  EXPECT_EQ(handed.count(), 4u);
}

}  // namespace
