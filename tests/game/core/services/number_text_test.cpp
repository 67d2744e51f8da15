// Number text: the core with minimum digits and grouping, signed and grouped forms, and the
// fixed-point form with cut decimals, its own grouping unit and saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kSeparator = 0x82697958;
constexpr uint32_t kPoint = 0x8269795C;
constexpr uint32_t kPlus = 0x82697960;
constexpr uint32_t kMinus = 0x82697964;
constexpr uint32_t kPowers = 0x82046840;
constexpr uint32_t kSignThreshold = 0x82000B30;
constexpr uint8_t kGuard = 0xEE;

class NumberTextTest : public GuestTest {
 protected:
  NumberTextTest() {
    PlaceU16(kSeparator, ',');
    PlaceU16(kPoint, '.');
    PlaceU16(kPlus, '+');
    PlaceU16(kMinus, '-');
    const float powers[] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
    for (uint32_t k = 0; k < 5; ++k) PlaceF32(kPowers + 4 * k, powers[k]);
    PlaceF32(kSignThreshold, 0.0f);
    out_ = Alloc(64);
  }
  void Guard() {
    for (uint32_t i = 0; i < 64; ++i) PlaceU8(out_ + i, kGuard);
  }
  // The text written and a check that the answer is its terminator and nothing lies beyond it.
  std::string Written(uint32_t end) {
    std::string s;
    while (U16(out_ + 2 * s.size()) != 0) s.push_back(static_cast<char>(U16(out_ + 2 * s.size())));
    EXPECT_EQ(end, out_ + 2 * s.size());
    for (uint32_t i = 2 * s.size() + 2; i < 64; ++i) EXPECT_EQ(U8(out_ + i), kGuard) << i;
    return s;
  }
  uint32_t out_ = 0;
};

TEST_F(NumberTextTest, CoreDigitsPaddingAndGroups) {
  struct Case {
    uint32_t value;
    int32_t minimum;
    uint32_t group;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, 0, "0"},
      {0, 1, 0, "0"},
      {7, 3, 0, "007"},
      {1234567, 0, ',', "1,234,567"},
      {1234567, 10, ',', "0001,234,567"},
      {999, 0, ',', "999"},
      {1000, 0, ',', "1,000"},
      {4294967295u, 0, ',', "4,294,967,295"},
      {4294967295u, 0, 0, "4294967295"},
      {12, -3, ',', "12"},
      // Only the low 16 bits are the unit.
      {100000, 0, 0x1002E, "100.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Guard();
    const uint32_t end = Call(ctx, base(), sub_82362048, out_, c.value, c.minimum, c.group).u32();
    EXPECT_EQ(Written(end), c.text);
  }
}

TEST_F(NumberTextTest, SignedAndGroupedForms) {
  struct Case {
    bool grouped;
    int32_t value;
    int32_t minimum;
    uint32_t plus;
    const char* text;
  };
  const Case cases[] = {
      {false, -5, 2, 0, "-05"},
      {false, 5, 0, 1, "+5"},
      {false, 5, 0, 2, "5"},
      {false, 0, 0, 1, "+0"},
      {false, std::numeric_limits<int32_t>::min(), 0, 0, "-2147483648"},
      {false, 1234, 0, 0, "1234"},
      {true, -1234, 0, 1, "-1,234"},
      {true, 1234, 6, 1, "+001,234"},
      {true, std::numeric_limits<int32_t>::min(), 0, 0, "-2,147,483,648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Guard();
    const uint32_t end =
        Call(ctx, base(), c.grouped ? sub_82362190 : sub_82362158, out_, c.value, c.minimum, c.plus)
            .u32();
    EXPECT_EQ(Written(end), c.text);
  }
}

TEST_F(NumberTextTest, FixedPointCutsDecimals) {
  struct Case {
    float value;
    int32_t decimals;
    uint32_t plus;
    const char* text;
  };
  const Case cases[] = {
      {123.456f, 1, 0, "123.4"},
      {123.456f, 2, 0, "123.45"},
      {0.05f, 1, 0, "0.0"},
      {1234.5f, 0, 0, "1,234"},
      {-0.5f, 1, 0, "-0.5"},
      {3.25f, 3, 0, "3.250"},
      {2.999f, 1, 0, "2.9"},
      {7.0f, 2, 1, "+7.00"},
      {7.0f, 0, 2, "7"},
      {-0.0f, 1, 0, "0.0"},
      {-1234567.0f, 1, 1, "-1,234,567.0"},
      // Saturation of the whole part; NaN is not below the threshold and takes the most
      // negative value.
      {3.0e9f, 0, 0, "2,147,483,647"},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0, "-2,147,483,648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Guard();
    const uint32_t end = Call(ctx, base(), sub_823622D8, out_, c.value, c.decimals, c.plus).u32();
    EXPECT_EQ(Written(end), c.text);
    EXPECT_EQ(U16(kSeparator), ',');
  }
}

TEST_F(NumberTextTest, FixedPointTakesItsOwnUnits) {
  // Grouping and decimal point come from the arguments; the global separator is put back.
  Guard();
  uint32_t end = Call(ctx, base(), sub_823621D0, out_, 1234.5f, 1, static_cast<uint32_t>('.'),
                      static_cast<uint32_t>(','), 0u)
                     .u32();
  EXPECT_EQ(Written(end), "1.234,5");
  EXPECT_EQ(U16(kSeparator), ',');
  Guard();
  end = Call(ctx, base(), sub_823621D0, out_, 1234.5f, 0, 0u, static_cast<uint32_t>(','), 0u).u32();
  EXPECT_EQ(Written(end), "1234");
}

}  // namespace
