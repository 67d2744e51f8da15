// Conversions of values to integers, floats and truth over tables of values: booleans, numbers,
// integers, texts (decimal and 0x-prefixed), string objects, the undefined value and others.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "game/pim/runtime_globals.h"
#include "pim_fixture.h"

namespace {

using pim_test::GuestDouble;
using pim_test::PimTest;
using pim_test::SetResult;
using rex::ppc::Call;

using morvane::test::SetFloatResult;

constexpr uint32_t kConstructed = 1u << 27;
constexpr uint32_t kEmpty = 0x826A2098;

class ValueConversionsTest : public PimTest {
 protected:
  void SetUp() override {
    PimTest::SetUp();
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    undefined = Value(3, 0);
    PlaceU32(pim::kUndefinedValueWord, undefined);
    PlaceU16(kEmpty + 2, 0);
    PlaceU8(kEmpty + 8, 0);
  }
  uint32_t Value(uint32_t kind, uint32_t flags) {
    const uint32_t v = JunkBlock(40);
    PlaceU32(v + 4, 0x80000000u | flags | kind);
    return v;
  }
  uint32_t Record(const std::string& text) {
    if (text.empty()) return kEmpty;
    const uint32_t s = JunkBlock(static_cast<uint32_t>(text.size()) + 12);
    PlaceU16(s, 1);
    PlaceU16(s + 2, static_cast<uint16_t>(text.size()));
    PlaceBytes(s + 8, text.c_str(), text.size() + 1);
    return s;
  }
  uint32_t Text(const std::string& text, bool as_object = false, uint32_t flags = kConstructed) {
    const uint32_t inner = Value(1, kConstructed);
    PlaceU32(inner + 8, Record(text));
    if (!as_object) {
      PlaceU32(inner + 4, 0x80000000u | flags | 1);
      return inner;
    }
    const uint32_t outer = Value(42, flags);
    PlaceU32(outer + 32, inner);
    return outer;
  }
  uint32_t Number(float f, uint32_t flags = kConstructed) {
    const uint32_t v = Value(6, flags);
    PlaceF32(v + 8, f);
    return v;
  }
  uint32_t Word(uint32_t kind, uint32_t w, uint32_t flags = kConstructed) {
    const uint32_t v = Value(kind, flags);
    PlaceU32(v + 8, w);
    return v;
  }
  uint32_t Boolean(uint8_t b, uint32_t flags = kConstructed) {
    const uint32_t v = Value(5, flags);
    PlaceU8(v + 8, b);
    return v;
  }

  uint32_t undefined = 0;
  uint32_t version = 6;
  // Text to number: the C runtime's double of the text (decimal only: "0x10" reads as 0),
  // rounded to single precision.
  GuestDouble text_number{
      0x82427108, [this](PPCContext& c, uint8_t*) {
        std::string text;
        for (uint32_t p = c.r3.u32; U8(p) != 0 && U8(p) != 'x' && U8(p) != 'X'; ++p) {
          text.push_back(U8(p));
        }
        SetFloatResult(c, static_cast<float>(std::strtod(text.c_str(), nullptr)));
      }};
  GuestDouble script_version{0x82427278,
                             [this](PPCContext& c, uint8_t*) { SetResult(c, version); }};
};

TEST_F(ValueConversionsTest, ToIntegerOverATable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    uint32_t value;
    int32_t expected;
  };
  const Case cases[] = {
      {"3.9", Number(3.9f), 3},
      {"-3.9", Number(-3.9f), -3},
      {"NaN", Number(nan), INT32_MIN},
      {"1e10", Number(1e10f), INT32_MAX},
      {"3e10", Number(3e10f), INT32_MAX},
      {"-1e10", Number(-1e10f), INT32_MIN},
      {"0x1F", Text("0x1F"), 31},
      {"0X1F", Text("0X1F"), 0},
      {"0x", Text("0x"), 0},
      {"12abc", Text("12abc"), 12},
      {"0x10 object", Text("0x10", true), 16},
      {"-7", Text("-7"), -7},
      {"empty", Text(""), 0},
      {"true", Boolean(1), 1},
      {"integer", Word(7, 0xFFFFFFF0u), -16},
      {"not constructed", Word(7, 5, 0), 0},
      {"not constructed text", Text("9", false, 0), 0},
      {"undefined", undefined, 0},
      {"other", Value(20, kConstructed), 1},
      {"kind 0", Value(0, kConstructed), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_8242C678, c.value).s32(), c.expected) << c.name;
  }
}

TEST_F(ValueConversionsTest, ToNumberOverATable) {
  struct Case {
    const char* name;
    uint32_t value;
    float expected;
  };
  const Case cases[] = {
      {"0x10 has no hex case", Text("0x10"), 0.0f},
      {"2.5", Text("2.5"), 2.5f},
      {"0.1 rounded to single", Text("0.1", true), 0.1f},
      {"number", Number(-1.75f), -1.75f},
      {"integer rounds to nearest", Word(7, 16777217), 16777216.0f},
      {"boolean 2", Boolean(2), 1.0f},
      {"boolean 0", Boolean(0), 0.0f},
      {"not constructed", Number(4.0f, 0), 0.0f},
      {"undefined", undefined, 0.0f},
      {"other", Value(22, kConstructed), 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_8242C868, c.value).f32(), c.expected) << c.name;
  }
}

TEST_F(ValueConversionsTest, ToTruthOverATable) {
  struct Case {
    const char* name;
    uint32_t version;
    uint32_t value;
    uint32_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"text 0, version 7", 7, Text("0"), 1},
      {"text 0, version 6", 6, Text("0"), 0},
      {"letters, version 6", 6, Text("abc"), 0},
      {"letters, version 7", 7, Text("abc", true), 1},
      {"empty, version 7", 7, Text(""), 0},
      {"0x0, version 6", 6, Text("0x0"), 0},
      {"0x10, version 6", 6, Text("0x10"), 1},
      {"0.5, version 6", 6, Text("0.5"), 1},
      {"-0.0", 6, Number(-0.0f), 0},
      {"NaN", 6, Number(nan), 1},
      {"not constructed keeps its kind", 6, Word(7, 3, 0), 1},
      {"integer 0", 6, Word(7, 0), 0},
      {"boolean byte", 6, Boolean(1, 0), 1},
      {"undefined", 6, undefined, 0},
      {"other", 6, Value(18, 0), 1},
  };
  for (const Case& c : cases) {
    version = c.version;
    EXPECT_EQ(Call(ctx, base(), sub_8242CA40, c.value).u32(), c.expected) << c.name;
  }
}

}  // namespace
