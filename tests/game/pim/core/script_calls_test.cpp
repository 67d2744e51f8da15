// Script functions called from game code by name with text arguments: the argument order on the
// value stack, the result text, a missing function, recycled argument values, and the level
// queries and focus clip.
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"
#include "game/pim/core/string_core.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kFunction = 0x40DD0000;  // the function value the resolver finds
constexpr uint32_t kStackCapacity = 16;

class ScriptCallsTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceBytes(0x82054494, "%d", 3);
    stack = Alloc(4 * kStackCapacity, 4);
    PlaceU32(pim::kValueStackDepth, 0);
    PlaceU32(pim::kInterpreterContext + 4, kStackCapacity);
    PlaceU32(pim::kValueStackEntries, stack);
    // String values are counted like the test's values and recycled at their end of life.
    for (uint32_t slot = 0; slot < 16; ++slot) {
      PlaceU32(pim::kStringValueClass + 4 * slot, U32(value_class + 4 * slot));
    }
    PlaceU32(pim::kStringValueClass + 8, 0x82431738);
    level0 = JunkBlock(96);  // the level-0 clip
    PlaceU32(level0, value_class);
    PlaceU32(level0 + 4, pim::kConstructedBit | 18);
    result = Value(7, 99);
  }
  std::vector<std::string> TopTexts(uint32_t n) {
    std::vector<std::string> texts;
    const uint32_t depth = U32(pim::kValueStackDepth);
    for (uint32_t i = 0; i < n; ++i) texts.push_back(Text(U32(stack + 4 * (depth - 1 - i)) + 8));
    return texts;
  }
  // Replaces the top n entries by one value, as the call does.
  void ReplaceTop(uint32_t n, uint32_t value) {
    Call(ctx, base(), sub_8242E2C8, value);
    uint32_t depth = U32(pim::kValueStackDepth);
    for (uint32_t i = 0; i < n; ++i) Call(ctx, base(), sub_8242E2F8, U32(stack + 4 * --depth));
    PlaceU32(stack + 4 * depth, value);
    PlaceU32(pim::kValueStackDepth, depth + 1);
  }
  // The zero-count flush as its owner does it: objects still at count 0 meet their end.
  void Flush() {
    while (U32(zero_table + 4) != 0) {
      const uint32_t count = U32(zero_table + 4) - 1;
      PlaceU32(zero_table + 4, count);
      const uint32_t object = U32(zero_entries + 4 * count);
      if (Refs(object) == 0) {
        rex::ppc::CallVirtualSlot(ctx, base(), object, pim::kSlotDestroyAtZero);
      } else {
        PlaceU32(object + 4, U32(object + 4) & ~pim::kQueuedBit);
      }
    }
  }
  uint32_t Run(const std::string& function, uint32_t buffer, const std::vector<std::string>& args) {
    const uint32_t n = static_cast<uint32_t>(args.size());
    std::vector<uint32_t> texts;
    for (const auto& a : args) texts.push_back(CText(a));
    texts.resize(2, 0);
    return Call(ctx, base(), sub_82427C40, CText(function), buffer, 0, n, texts[0], texts[1]).u32();
  }

  uint32_t stack = 0, level0 = 0, result = 0;
  std::vector<std::vector<std::string>> seen_args;
  std::vector<uint32_t> seen_values;
  GuestDouble level{0x82427818, [this](PPCContext& c, uint8_t*) { SetResult(c, level0); }};
  GuestDouble resolve{0x82438B68, [this](PPCContext& c, uint8_t*) {
                        EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
                        EXPECT_EQ(c.r4.u32, level0);
                        SetResult(c, Text(c.r6.u32) == "greet" ? kFunction : 0);
                      }};
  GuestDouble open_scope{0x8245E290, [](PPCContext& c, uint8_t*) { SetResult(c, 0x1234); }};
  GuestDouble close_scope{0x8245E2C0};
  GuestDouble set_text{0x821AB240, [](PPCContext& c, uint8_t* b) {
                         const uint32_t word = c.r3.u32 + 8;
                         const auto old = pim::strings::StringOf(b, pim::strings::Ref(word));
                         Call(c, b, sub_82434768, word, c.r4.u32);
                         pim::strings::Release(c, b, old);
                       }};
  // Calls a function value: its arguments are the top n entries, the first on top; exactly one
  // result replaces them (the undefined value when the value is no function).
  GuestDouble call_function{0x8243F6D8, [this](PPCContext& c, uint8_t*) {
                              EXPECT_EQ(c.r4.u32, level0);
                              const uint32_t n = c.r6.u32;
                              seen_args.push_back(TopTexts(n));
                              const uint32_t depth = U32(pim::kValueStackDepth);
                              for (uint32_t i = 0; i < n; ++i) {
                                seen_values.push_back(U32(stack + 4 * (depth - 1 - i)));
                              }
                              ReplaceTop(n, c.r5.u32 == kFunction ? result : undefined);
                            }};
};

TEST_F(ScriptCallsTest, ArgumentsArriveFirstOnTopAndTheResultComesBackAsText) {
  const uint32_t buffer = JunkBlock(32);
  Run("greet", buffer, {"a", "b"});
  ASSERT_EQ(seen_args.size(), 1u);
  EXPECT_EQ(seen_args[0], (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ReadText(buffer), "99");
  EXPECT_EQ(U32(pim::kValueStackDepth), 0u);
  EXPECT_EQ(Refs(result), 0u);
  EXPECT_EQ(close_scope.calls()[0].u32(3), 0x1234u);
  // The argument values lost the stack's references and wait for the flush.
  for (const uint32_t v : seen_values) EXPECT_EQ(Refs(v), 0u);
}

TEST_F(ScriptCallsTest, MissingFunctionGivesTheUndefinedValuesText) {
  PlaceBytes(0x82054560, "k%d", 4);  // the undefined value of the test is of kind 0
  const uint32_t buffer = JunkBlock(32);
  Run("absent", buffer, {});
  EXPECT_EQ(ReadText(buffer), "k0");
  EXPECT_EQ(U32(pim::kValueStackDepth), 0u);
  // Without a buffer nothing is written.
  Run("absent", 0, {});
  EXPECT_EQ(U32(pim::kValueStackDepth), 0u);
}

TEST_F(ScriptCallsTest, ArgumentValuesAreRecycledOnceAFlushRan) {
  Run("greet", 0, {"one"});
  const uint32_t first = seen_values[0];
  Flush();
  EXPECT_EQ(U32(pim::kStringValuePool), first);
  Run("greet", 0, {"two"});
  EXPECT_EQ(seen_values[1], first);
  EXPECT_EQ(seen_args[1], (std::vector<std::string>{"two"}));
  Flush();
  Run("greet", 0, {"three"});
  EXPECT_EQ(seen_values[2], first);
  EXPECT_EQ(seen_args[2], (std::vector<std::string>{"three"}));
}

TEST_F(ScriptCallsTest, LevelQueriesAndFocus) {
  const uint32_t playback = JunkBlock(32), movie = JunkBlock(16);
  PlaceU32(level0 + 4, pim::kConstructedBit | 18);
  PlaceU32(level0 + 72, playback);
  PlaceU32(playback + 12, movie);
  PlaceU32(playback + 24, 5);
  PlaceU32(playback + 28, 0x40);
  PlaceU32(movie + 8, 30);
  EXPECT_EQ(Call(ctx, base(), sub_82428328, 0).s32(), 5);
  EXPECT_EQ(Call(ctx, base(), sub_82428378, 0).u32(), 30u);
  EXPECT_EQ(Call(ctx, base(), sub_824283C0, 0).u32(), 1u);
  PlaceU32(level0 + 4, pim::kConstructedBit | 19);  // an empty level clip
  EXPECT_EQ(Call(ctx, base(), sub_824283C0, 0).s32(), -1);
  PlaceU32(level0 + 72, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82428328, 0).s32(), -1);
  EXPECT_EQ(Call(ctx, base(), sub_82428378, 0).u32(), 0u);

  const uint32_t stage = JunkBlock(144);
  PlaceU32(pim::kMovieStage, stage);
  GuestDouble focus(0x8245F5C0);
  EXPECT_EQ(Call(ctx, base(), sub_82428178, CText("greet")).u32(), 0u);  // not a clip
  EXPECT_TRUE(focus.calls().empty());
  EXPECT_EQ(Call(ctx, base(), sub_82428178, 0).u32(), 1u);
  EXPECT_EQ(U32(stage + 124), 0u);
}

}  // namespace
