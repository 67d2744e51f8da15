// The not-a-number test over a table of texts and kinds, the pending value and its bracket, and
// host commands behind the command prefix.
#include <string>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

class SmallHooksTest : public BuiltinsTest {
 protected:
  uint32_t StringValue(const std::string& text) {
    const uint32_t v = JunkBlock(16);
    Call(ctx, base(), sub_82431920, v, CText(text));
    return v;
  }
};

TEST_F(SmallHooksTest, NotANumber) {
  struct Case {
    const char* text;
    uint32_t answer;
  };
  const Case cases[] = {{"12", 0}, {"-1.5", 0}, {"12e-4", 0}, {".5", 0},  {"0x1F", 0},
                        {"", 1},   {"abc", 1},  {"1.2.3", 1}, {"1e5", 1}, {"+3e-4", 1},
                        {"7", 0},  {"12a", 1},  {"0xZ", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_82436A50, StringValue(c.text)).u32(), c.answer) << c.text;
  }
  EXPECT_EQ(Call(ctx, base(), sub_82436A50, Value(7, 5)).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82436A50, Value(6, 0x7FC00000)).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82436A50, Value(27)).u32(), 1u);
  const uint32_t undefined_value = Value(3);
  PlaceU32(undefined_value + 4, 3);
  for (const auto& [version, answer] : {std::pair{6u, 0u}, {7u, 1u}}) {
    PlaceU32(pim::kScriptVersion, version);
    EXPECT_EQ(Call(ctx, base(), sub_82436A50, undefined_value).u32(), answer) << version;
  }
}

TEST_F(SmallHooksTest, PendingValueLivesUntilTheBracketEnds) {
  GuestDouble close_scope(0x8245E2C0, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  const uint32_t context = JunkBlock(96);
  PlaceU32(context + 84, 0);
  EXPECT_EQ(Call(ctx, base(), sub_824369E0, context).u32(), 0u);
  const uint32_t value = Value(7, 1);
  Call(ctx, base(), sub_82436A00, context, value);
  EXPECT_EQ(Call(ctx, base(), sub_824369E0, context).u32(), 1u);
  EXPECT_EQ(Refs(value), 1u);
  PlaceBytes(0x82054494, "%d", 3);
  Call(ctx, base(), sub_824376F0, context, 0x4321);
  EXPECT_EQ(U32(context + 84), 0u);
  EXPECT_EQ(Refs(value), 0u);
  EXPECT_EQ(close_scope.calls()[0].u32(3), 0x4321u);
}

TEST_F(SmallHooksTest, HostCommandsAfterThePrefix) {
  PlaceU32(0x826A20A8, CText("cmd:"));
  PlaceU32(pim::kHostCommand, 0x82480C00);
  std::string command, argument;
  GuestDouble host(0x82480C00, [&](PPCContext& c, uint8_t*) {
    command = ReadText(c.r3.u32);
    argument = ReadText(c.r4.u32);
    SetResult(c, 0);
  });
  EXPECT_EQ(Call(ctx, base(), sub_82437C68, 0, CText("cmd:quit")).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82437C68, 0, CText("cm")).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82437CC0, 0, CText("cmd:quit"), CText("now")).u32(), 1u);
  EXPECT_EQ(command, "quit");
  EXPECT_EQ(argument, "now");
}

}  // namespace
