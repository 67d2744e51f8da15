// String method split over a table of texts, separators and limits, the character mode and the
// call without arguments.
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using rex::ppc::Call;

constexpr uint32_t kStackCapacity = 8;

class StringSplitTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    stack = Alloc(4 * kStackCapacity, 4);
    PlaceU32(pim::kInterpreterContext + 4, kStackCapacity);
    PlaceU32(pim::kValueStackEntries, stack);
    PlaceBytes(0x82054494, "%d", 3);
    // The pieces are string values counted like the test's values.
    for (uint32_t slot = 0; slot < 16; ++slot) {
      PlaceU32(pim::kStringValueClass + 4 * slot, U32(value_class + 4 * slot));
    }
  }
  uint32_t StringValue(const std::string& text) {
    const uint32_t v = JunkBlock(16);
    Call(ctx, base(), sub_82431920, v, CText(text));
    PlaceU32(v, value_class);  // counted like the test's values
    return v;
  }
  uint32_t Split(uint32_t receiver, const std::vector<uint32_t>& args) {
    const uint32_t n = static_cast<uint32_t>(args.size());
    for (uint32_t i = 0; i < n; ++i) PlaceU32(stack + 4 * (n - 1 - i), args[i]);
    PlaceU32(pim::kValueStackDepth, n);
    return Call(ctx, base(), sub_82432868, receiver, n).u32();
  }
  std::vector<std::string> Texts(uint32_t array) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Length(array); ++i) out.push_back(Text(Element(array, i) + 8));
    return out;
  }
  uint32_t stack = 0;
};

TEST_F(StringSplitTest, PiecesBySeparatorLimitAndCharacter) {
  using Texts_ = std::vector<std::string>;
  struct Case {
    std::string text, separator;
    bool limited;
    int32_t limit;
    Texts_ expected;
  };
  const Case cases[] = {
      {"a,b,,c", ",", false, 0, {"a", "b", "", "c"}},
      {"a,b,", ",", false, 0, {"a", "b", ""}},
      {"a,b,c", ",", true, 2, {"a", "b"}},
      {"a,b,c", ",", true, 0, {}},
      {"a,b,c", ",", true, -1, {}},
      {"", ",", false, 0, {""}},
      {"abc", ",", false, 0, {"abc"}},
      {"a::b", "::", false, 0, {"a", "b"}},
      {"a\xC3\xA9"
       "c",
       "",
       false,
       0,
       {"a", "\xC3\xA9", "c"}},
      {"", "", false, 0, {}},
      {"a\xC3\xA9"
       "c",
       "",
       true,
       2,
       {"a", "\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> args = {StringValue(c.separator)};
    if (c.limited) args.push_back(Value(pim::kIntegerKind, static_cast<uint32_t>(c.limit)));
    const uint32_t array = Split(StringValue(c.text), args);
    EXPECT_EQ(Texts(array), c.expected) << c.text << " / " << c.separator << " / " << c.limit;
  }
  // A number as separator is cut at its text.
  EXPECT_EQ(Texts(Split(StringValue("x7y"), {Value(pim::kIntegerKind, 7)})), (Texts_{"x", "y"}));
}

TEST_F(StringSplitTest, WithoutArgumentsTheReceiverItselfIsTheElement) {
  const uint32_t receiver = StringValue("a,b");
  const uint32_t array = Split(receiver, {});
  ASSERT_EQ(Length(array), 1);
  EXPECT_EQ(Element(array, 0), receiver);
  EXPECT_EQ(Refs(receiver), 1u);
}

}  // namespace
