// Value to text over the kinds: held strings, the interned boolean names, numbers in integer or
// double form, fixed and default texts, arrays, and the copy into a game buffer.
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::kEmpty;
using rex::ppc::Call;

class ValueTextTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceBytes(0x82054494, "i%d", 4);
    PlaceBytes(0x82054498, "n%d", 4);
    PlaceBytes(0x8205449C, "d%g", 4);
    PlaceBytes(0x820544A0, ",", 2);
    PlaceBytes(0x820544A4, "f%x", 4);
    PlaceBytes(0x82054560, "k%d", 4);
    PlaceBytes(0x820544CC, "[object]", 9);
    PlaceBytes(0x82054540, "[service]", 10);
    PlaceBytes(0x82054CBF, "", 1);  // the text every array join starts from
    Call(ctx, base(), sub_82434768, pim::kBuiltinNameSlots + 4 * 52, CText("no"));
    Call(ctx, base(), sub_82434768, pim::kBuiltinNameSlots + 4 * 168, CText("yes"));
  }
  // A constructed value of a kind whose +8 word holds `bits`.
  uint32_t Object(uint32_t kind, uint32_t bits = 0) {
    const uint32_t v = JunkBlock(48);  // room for the words at +32
    PlaceU32(v, value_class);
    PlaceU32(v + 4, pim::kConstructedBit | kind);
    PlaceU32(v + 8, bits);
    return v;
  }
  uint32_t Number(float f) { return Object(6, std::bit_cast<uint32_t>(f)); }
  // The text of a value converted into a word that held a string of its own.
  std::string TextOf(uint32_t value) {
    const uint32_t word = FromText("before");
    const uint32_t before = Str(word);
    Call(ctx, base(), sub_8242CC78, value, word);
    bool released = false;  // the old text let go
    for (const auto& call : heap_release.calls()) released = released || call.u32(4) == before;
    EXPECT_TRUE(released);
    return Text(word);
  }
};

TEST_F(ValueTextTest, TextOfEachKind) {
  struct Case {
    const char* what;
    uint32_t value;
    std::string text;
  };
  const uint32_t boolean = Object(5);
  PlaceU8(boolean + 8, 2);
  const uint32_t false_value = Object(5);
  PlaceU8(false_value + 8, 0);
  const uint32_t native = Object(9);
  PlaceU32(native + 32, 0x8242ABCD);
  const uint32_t named = Object(1);
  Call(ctx, base(), sub_82434768, named + 8, CText("held"));
  const uint32_t held = Object(41);
  Call(ctx, base(), sub_82434768, held + 32, CText("member"));
  const uint32_t boxed = Object(42);
  PlaceU32(boxed + 32, named);
  const Case cases[] = {
      {"integral number", Number(3.0f), "n3"},
      {"fraction", Number(2.5f), "d2.5"},
      {"negative zero", Number(-0.0f), "n0"},
      {"saturated", Number(3.0e10f), "n2147483647"},
      {"negative saturated", Number(-3.0e10f), "n-2147483648"},
      {"not a number", Number(std::numeric_limits<float>::quiet_NaN()), "dnan"},
      {"infinity", Number(std::numeric_limits<float>::infinity()), "dinf"},
      {"integer", Object(7, static_cast<uint32_t>(-12)), "i-12"},
      {"true byte 2", boolean, "yes"},
      {"false", false_value, "no"},
      {"native", native, "f8242abcd"},
      {"string value", named, "held"},
      {"held string", held, "member"},
      {"inner string value", boxed, "held"},
      {"shared object text", Object(27), "[object]"},
      {"chosen text of kind 29", Object(29), "[object]"},
      {"service", Object(37), "[service]"},
      {"kind 0", Object(0), "k0"},
      {"kind 3", Object(3), "k3"},
      {"kind 46", Object(46), "k46"},
      {"kind 100 reads as -28", Object(100), "k-28"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.value), c.text) << c.what;
}

TEST_F(ValueTextTest, UnconstructedValueGivesTheEmptyText) {
  const uint32_t word = FromText("before");
  const uint16_t empty_before = EmptyCount();
  const uint32_t plain = Value(7, 5);
  PlaceU32(plain + 4, 7);  // bit 27 clear, as the undefined value is built
  Call(ctx, base(), sub_8242CC78, plain, word);
  EXPECT_EQ(Str(word), kEmpty);
  EXPECT_EQ(EmptyCount(), empty_before + 1);
}

TEST_F(ValueTextTest, ValueIntoTheWordHoldingItsOwnStringKeepsIt) {
  const uint32_t value = Object(1);
  Call(ctx, base(), sub_82434768, value + 8, CText("same"));
  const uint32_t s = U32(value + 8);
  const uint32_t word = Word();
  PlaceU32(word, s);
  PlaceU16(s, 2);  // held by the value and by the word
  const size_t releases = heap_release.calls().size();
  Call(ctx, base(), sub_8242CC78, value, word);
  EXPECT_EQ(Str(word), s);
  EXPECT_EQ(U16(s), 2u);
  EXPECT_EQ(heap_release.calls().size(), releases);
}

TEST_F(ValueTextTest, ArrayJoinsElementTextsWithEmptySlotsKeepingSeparators) {
  const uint32_t a = Object(1), b = Object(1);
  Call(ctx, base(), sub_82434768, a + 8, CText("A"));
  Call(ctx, base(), sub_82434768, b + 8, CText("B"));
  const uint32_t array = ArrayOf({a, a, b});
  PlaceU32(U32(array + 32) + 4, 0);  // an empty slot between the two
  EXPECT_EQ(TextOf(array), "A,,B");
}

TEST_F(ValueTextTest, CopyIntoAGameBuffer) {
  const uint32_t buffer = JunkBlock(16);
  const size_t allocations = heap_allocate.calls().size();
  const size_t releases = heap_release.calls().size();
  Call(ctx, base(), sub_8242E4C8, Object(7, 42), buffer);
  EXPECT_EQ(ReadText(buffer), "i42");
  EXPECT_EQ(U8(buffer + 4), 0xA5);  // nothing past the NUL
  // The one temporary string goes back to the heap.
  EXPECT_EQ(heap_allocate.calls().size(), allocations + 1);
  EXPECT_EQ(heap_release.calls().size(), releases + 1);

  const uint32_t empty = Object(1);
  PlaceU32(empty + 8, kEmpty);
  Call(ctx, base(), sub_8242E4C8, empty, buffer);
  EXPECT_EQ(U8(buffer), 0);
  EXPECT_EQ(U8(buffer + 1), '4');  // only the single NUL written
}

}  // namespace
