// String methods over tables of calls on the text H, é, l, l, o (five
// characters, six bytes), and string values made from C texts.
#include <map>
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"
#include "game/pim/core/string_core.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using rex::ppc::Call;

const std::string kHello = "H\xC3\xA9llo";
constexpr uint32_t kStackCapacity = 8;

class StringMethodsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    stack = Alloc(4 * kStackCapacity, 4);
    PlaceU32(pim::kInterpreterContext + 4, kStackCapacity);
    PlaceU32(pim::kValueStackEntries, stack);
    receiver = StringValue(kHello);
  }
  uint32_t StringValue(const std::string& text) {
    const uint32_t v = JunkBlock(16);
    Call(ctx, base(), sub_82431920, v, CText(text));
    return v;
  }
  // Calls a method with integer arguments, the first on top of the stack.
  uint32_t Method(PPCFunc* method, const std::vector<int32_t>& args, uint32_t self = 0) {
    std::vector<uint32_t> values;
    for (const int32_t a : args)
      values.push_back(Value(pim::kIntegerKind, static_cast<uint32_t>(a)));
    return MethodOf(method, values, self);
  }
  uint32_t MethodOf(PPCFunc* method, const std::vector<uint32_t>& values, uint32_t self = 0) {
    const uint32_t n = static_cast<uint32_t>(values.size());
    for (uint32_t i = 0; i < n; ++i) PlaceU32(stack + 4 * (n - 1 - i), values[i]);
    PlaceU32(pim::kValueStackDepth, n);
    return Call(ctx, base(), method, self != 0 ? self : receiver, n).u32();
  }
  std::string TextOf(uint32_t string_value) { return Text(string_value + 8); }
  int32_t IntegerOf(uint32_t value) { return static_cast<int32_t>(U32(value + 8)); }

  uint32_t stack = 0, receiver = 0;
};

TEST_F(StringMethodsTest, ExtractionByCharacters) {
  struct Case {
    const char* what;
    PPCFunc* method;
    std::vector<int32_t> args;
    std::string expected;
  };
  const std::string e_l = "\xC3\xA9l";
  const Case cases[] = {
      {"slice (1, 3)", sub_82432538, {1, 3}, e_l},
      {"slice (-2)", sub_82432538, {-2}, "lo"},
      {"slice (3, 1)", sub_82432538, {3, 1}, ""},
      {"slice (-10, 2)", sub_82432538, {-10, 2}, "H\xC3\xA9"},
      {"count (1, 2)", sub_82432E28, {1, 2}, e_l},
      {"count (-2)", sub_82432E28, {-2}, "lo"},
      {"count (1, -1)", sub_82432E28, {1, -1}, ""},
      {"count (9)", sub_82432E28, {9}, ""},
      {"count (-7, 3)", sub_82432E28, {-7, 3}, kHello},
      {"between (3, 1)", sub_824330A8, {3, 1}, e_l},
      {"between (1, 3)", sub_824330A8, {1, 3}, e_l},
      {"between (-5, 2)", sub_824330A8, {-5, 2}, "H\xC3\xA9"},
      {"between (2)", sub_824330A8, {2}, "llo"},
  };
  for (const Case& c : cases) {
    const uint32_t result = Method(c.method, c.args);
    ASSERT_NE(result, 0u) << c.what;
    EXPECT_EQ(U32(result + 4) & 0x7F, 1u) << c.what;
    EXPECT_EQ(TextOf(result), c.expected) << c.what;
    if (c.expected.empty()) {
      EXPECT_EQ(U32(result + 8), kEmpty) << c.what;
    }
  }
  for (PPCFunc* method : {sub_82432538, sub_82432E28, sub_824330A8}) {
    EXPECT_EQ(Method(method, {}), undefined);
  }
}

TEST_F(StringMethodsTest, FindForward) {
  struct Case {
    const char* what;
    std::string needle;
    std::vector<int32_t> more;  // the further arguments, integers
    int32_t expected;
  };
  const Case cases[] = {
      {"l", "l", {}, 2},
      {"l from 3", "l", {3}, 3},
      {"l from 4", "l", {4}, -1},
      {"l from -7", "l", {-7}, 2},
      {"three arguments", "l", {3, 0}, 2},
      {"empty", "", {}, 0},
      {"empty from 5", "", {5}, -1},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> values = {StringValue(c.needle)};
    for (const int32_t m : c.more)
      values.push_back(Value(pim::kIntegerKind, static_cast<uint32_t>(m)));
    const uint32_t result = MethodOf(sub_824319D8, values);
    EXPECT_EQ(U32(result + 4) & 0x7F, 7u) << c.what;
    EXPECT_EQ(IntegerOf(result), c.expected) << c.what;
  }
  EXPECT_EQ(IntegerOf(MethodOf(sub_824319D8, {StringValue("l")}, StringValue(""))), -1);
  EXPECT_EQ(MethodOf(sub_824319D8, {}), undefined);
  EXPECT_EQ(U32(pim::kValueStackDepth), 0u);  // the method leaves the stack alone
}

TEST_F(StringMethodsTest, CharactersConcatenationAndCase) {
  PlaceBytes(0x820547D0, "%d", 3);
  PlaceBytes(0x82054494, "%d", 3);
  struct Case {
    const char* what;
    PPCFunc* method;
    std::vector<int32_t> args;
    std::string expected;  // "?" for the undefined value
  };
  const Case cases[] = {
      {"character 1", sub_82431D88, {1}, "\xC3\xA9"},
      {"character at the end", sub_82431D88, {5}, ""},
      {"character past the end", sub_82431D88, {6}, "?"},
      {"negative character", sub_82431D88, {-1}, "?"},
      {"code 1", sub_82431F20, {1}, "233"},
      {"code at the end", sub_82431F20, {5}, "0"},
      {"code past the end", sub_82431F20, {6}, "?"},
      {"from codes", sub_82432340, {72, 233, 0x20AC}, "H\xC3\xA9\xE2\x82\xAC"},
      {"from no codes", sub_82432340, {}, ""},
      {"concatenation", sub_82432140, {5, -6}, kHello + "5-6"},
      {"lower", sub_82433350, {}, "h\xC3\xA9llo"},
      {"upper", sub_824334C8, {}, "H\xC3\xA9LLO"},
  };
  for (const Case& c : cases) {
    const uint32_t result = Method(c.method, c.args);
    if (c.expected == "?") {
      EXPECT_EQ(result, undefined) << c.what;
    } else {
      EXPECT_EQ(TextOf(result), c.expected) << c.what;
    }
  }
  EXPECT_EQ(TextOf(receiver), kHello);  // never changed in place
}

TEST_F(StringMethodsTest, StringMembers) {
  const std::map<std::string, uint32_t> ids = {{"length", 1}, {"charAt", 2}, {"beyond", 14}};
  GuestDouble lookup(0x82431260, [&, this](PPCContext& c, uint8_t*) {
    const std::string name = ReadText(c.r3.u32);
    EXPECT_EQ(c.r4.u32, name.size());
    uint32_t entry = 0;
    if (ids.count(name) != 0) {
      entry = JunkBlock(8);
      PlaceU32(entry + 4, ids.at(name));
    }
    pim_test::SetResult(c, entry);
  });
  GuestDouble make_native(0x821AD188, [this](PPCContext& c, uint8_t*) {
    PlaceU32(c.r3.u32, value_class);
    PlaceU32(c.r3.u32 + 4, pim::kConstructedBit | 9);
    PlaceU32(c.r3.u32 + 32, c.r4.u32);
    pim_test::SetResult(c, c.r3.u32);
  });
  auto member = [&](uint32_t receiver_value, const std::string& name) {
    return Call(ctx, base(), sub_82433640, 0, receiver_value, FromText(name)).u32();
  };
  const uint32_t count = member(StringValue("A\xC3\xA9\xE2\x82\xAC"), "length");
  EXPECT_EQ(U32(count + 4) & 0x7F, 7u);
  EXPECT_EQ(IntegerOf(count), 3);

  const uint32_t method = member(receiver, "charAt");
  EXPECT_EQ(U32(pim::kStringMethodCache), method);
  EXPECT_EQ(U32(method + 32), 0x82431D88u);
  EXPECT_EQ((U32(method + 4) >> 8) & 0x3F, 1u);
  EXPECT_EQ(Refs(method), 1u);
  EXPECT_EQ(member(StringValue("other"), "charAt"), method);
  EXPECT_EQ(object_allocate.calls().size(), 1u);
  EXPECT_EQ(object_allocate.calls()[0].u32(4), 36u);
  EXPECT_EQ(Refs(method), 1u);

  EXPECT_EQ(member(receiver, "beyond"), 0u);
  EXPECT_EQ(member(receiver, "unknown"), 0u);
  EXPECT_EQ(member(0, "length"), 0u);
}

// A number receiver is searched and cut as its text; that text is the method's own and goes
// back to the heap before the method answers.
TEST_F(StringMethodsTest, NumberReceiverIsCutAsItsText) {
  PlaceBytes(0x82054494, "%d", 3);
  const uint32_t number = Value(pim::kIntegerKind, 12345);
  const uint32_t slice = Method(sub_82432538, {1, 3}, number);
  EXPECT_EQ(TextOf(slice), "23");
  const uint32_t found = MethodOf(sub_824319D8, {StringValue("4")}, number);
  EXPECT_EQ(IntegerOf(found), 3);
}

TEST_F(StringMethodsTest, StringValuesFromCText) {
  GuestDouble set_text(0x821AB240, [](PPCContext& c, uint8_t* b) {
    const uint32_t word = c.r3.u32 + 8;
    const auto old = pim::strings::StringOf(b, pim::strings::Ref(word));
    Call(c, b, sub_82434768, word, c.r4.u32);
    pim::strings::Release(c, b, old);
  });
  // A new object when nothing is recycled.
  const uint32_t made = Call(ctx, base(), sub_82431C88, CText("menu")).u32();
  EXPECT_EQ(sizes.at(made), 16u);
  EXPECT_EQ(TextOf(made), "menu");
  EXPECT_EQ(U32(made + 4) & (pim::kQueuedBit | 0x7F), pim::kQueuedBit | 1u);
  EXPECT_EQ(U32(made + 12), 0u);
  EXPECT_TRUE(set_text.calls().empty());
  // A recycled object with a 20-byte unshared text is emptied, then given the new text.
  const uint32_t recycled = StringValue("twenty bytes of text");
  const uint32_t old = U32(recycled + 8);
  PlaceU32(recycled + 12, 0);
  PlaceU32(pim::kStringValuePool, recycled);
  EXPECT_EQ(Call(ctx, base(), sub_82431C88, CText("ok")).u32(), recycled);
  EXPECT_EQ(U32(pim::kStringValuePool), 0u);
  EXPECT_EQ(TextOf(recycled), "ok");
  EXPECT_EQ(heap_release.calls().back().u32(4), old);
  // The heap without a block: no object.
  GuestDouble empty_heap(0x8242BB48, [](PPCContext& c, uint8_t*) { pim_test::SetResult(c, 0); });
  EXPECT_EQ(Call(ctx, base(), sub_82431C88, CText("x")).u32(), 0u);
}

}  // namespace
