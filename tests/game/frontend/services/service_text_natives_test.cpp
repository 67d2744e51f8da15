// Service text natives: each hands its service's record and converted arguments to its routine
// and answers the routine's text; the count, results and sentence texts with their fallbacks.
#include <optional>

#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kFallback = 0x82010E58;
constexpr uint32_t kNoArgument = 0x8202DFC8;

class ServiceTextTest : public MenuNativeTest {
 protected:
  ServiceTextTest() {
    PlaceTextTables();
    PlaceBytes(kFallback, "--", 3);
    PlaceBytes(kNoArgument, "none", 5);
    // Each service's record is the slot's address moved into the test heap.
    for (uint32_t slot :
         {0x82A522A0u, 0x82A52268u, 0x82A52304u, 0x82A523A4u, 0x82A523C4u, 0x82A526B4u})
      PlaceU32(slot, Record(slot));
  }
  static uint32_t Record(uint32_t slot) { return 0x40D00000 + (slot & 0xFFFF); }
  uint32_t WideText(const std::u16string& text) {
    const uint32_t a = Alloc(2 * static_cast<uint32_t>(text.size() + 1), 2);
    for (size_t i = 0; i <= text.size(); ++i)
      PlaceU16(a + 2 * static_cast<uint32_t>(i), i < text.size() ? text[i] : 0);
    return a;
  }
};

TEST_F(ServiceTextTest, EachNativeHandsItsRecordAndArgumentsToItsRoutineAndAnswersItsText) {
  struct Case {
    const char* name;
    PPCFunc* native;
    uint32_t routine, slot;
    std::vector<uint32_t> stack;      // bottom first
    std::vector<uint64_t> int_args;   // r4 on, not counting the buffer
    std::optional<double> float_arg;  // f1
    int buffer_register;              // where the routine writes its text, 0: it answers one
  };
  const uint32_t routine_text = CText("from the routine");
  const std::vector<Case> cases = {
      {"argument text", sub_821AB6D0, 0x821EF9E0, 0x82A52304, {TextValue("Ria")}, {}, {}, 0},
      {"standings figure", sub_821AB9B8, 0x821E88A0, 0x82A523A4, {Value(7, 3)}, {}, 3.0, 5},
      {"results figure", sub_821ABA40, 0x821F0958, 0x82A523C4, {Value(7, 2)}, {}, 2.0, 5},
      {"16-bit vehicle value",
       sub_821AC8D8,
       0x821ECD80,
       0x82A526B4,
       {Value(7, 70000)},
       {4464},
       {},
       0},
      {"two 16-bit values",
       sub_821AC960,
       0x821F2F40,
       0x82A526B4,
       {Value(7, 70000), Value(7, 3)},
       {3, 4464},
       {},
       0},
      {"vehicle text into a buffer",
       sub_821ACA48,
       0x821ECDD0,
       0x82A526B4,
       {Value(7, 0xFFFF)},
       {0xFFFFFFFFFFFFFFFFull, 32},
       {},
       4},
      {"option integer", sub_821ACEF8, 0x821E67E8, 0x82A52268, {Value(7, 9)}, {9}, {}, 5},
      {"option float", sub_821AD018, 0x821E6878, 0x82A52268, {Value(7, 5)}, {}, 5.0, 5},
      {"status", sub_821A9A78, 0x821EE778, 0x82A522A0, {}, {}, {}, 4},
      {"results", sub_821AA568, 0x821F0E78, 0x82A523C4, {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    GuestDouble routine(c.routine, [&](PPCContext& x, uint8_t*) {
      if (c.buffer_register == 0) {
        SetResult(x, routine_text);
      } else {
        const std::string t = "written";
        PlaceBytes(static_cast<uint32_t>(x.gpr(c.buffer_register).u32), t.c_str(), t.size() + 1);
      }
    });
    Stack(c.stack);
    const uint32_t answer = Call(ctx, base(), c.native).u32();
    ASSERT_EQ(routine.count(), 1u) << c.name;
    const morvane::test::GuestCall& call = routine.calls()[0];
    EXPECT_EQ(call.u32(3), Record(c.slot)) << c.name;
    int reg = 4;
    for (uint64_t v : c.int_args) {
      if (reg == c.buffer_register) ++reg;
      EXPECT_EQ(static_cast<uint32_t>(call.arg(reg)), static_cast<uint32_t>(v)) << c.name;
      ++reg;
    }
    if (c.float_arg) {
      EXPECT_EQ(call.f[1], *c.float_arg) << c.name;
    }
    ASSERT_NE(answer, 0u) << c.name;
    EXPECT_EQ(TextOf(answer), c.buffer_register ? "written" : "from the routine") << c.name;
  }
}

TEST_F(ServiceTextTest, TheArgumentTextIsCutTo23Bytes) {
  std::string seen;
  GuestDouble routine(0x821EF9E0, [&](PPCContext& x, uint8_t*) {
    seen = Text(x.r4.u32);
    SetResult(x, x.r4.u32);
  });
  Stack({TextValue(std::string(40, 'q'))});
  Call(ctx, base(), sub_821AB6D0);
  EXPECT_EQ(seen, std::string(23, 'q'));
}

TEST_F(ServiceTextTest, TheCountIsFormattedUnlessNegative) {
  PlaceBytes(0x82013424, "%d laps", 8);
  struct Case {
    int32_t count;
    std::string text;
  };
  for (const Case& c : {Case{-5, "--"}, {0, "0 laps"}, {1234567, "1234567 laps"}}) {
    GuestDouble count(0x821E8B58, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, Record(0x82A523A4));
      SetResult(x, static_cast<uint32_t>(c.count));
    });
    EXPECT_EQ(TextOf(Call(ctx, base(), sub_821AA488).u32()), c.text) << c.count;
  }
}

TEST_F(ServiceTextTest, TheResultsTextFallsBackWhileThereAreNoResults) {
  GuestDouble results(0x821F0E78, [&](PPCContext& x, uint8_t*) { SetResult(x, CText("results")); });
  struct Case {
    uint32_t index, last, source;
    std::string text;
  };
  for (const Case& c :
       {Case{1, 1, 0x40000000, "--"}, {1, 2, 0x8287C698, "--"}, {1, 2, 0x40000000, "results"}}) {
    PlaceU32(0x8288CAE8, c.index);
    PlaceU32(0x8288CAEC, c.last);
    PlaceU32(0x828BA538, c.source);
    EXPECT_EQ(TextOf(Call(ctx, base(), sub_821AA598).u32()), c.text);
  }
  EXPECT_EQ(results.count(), 1u);
}

TEST_F(ServiceTextTest, TheValueSentenceFillsThePatternOrFallsBackForMinusOne) {
  int32_t value = -1;
  GuestDouble standing(
      0x821E8AB0, [&](PPCContext& x, uint8_t*) { SetResult(x, static_cast<uint32_t>(value)); });
  GuestDouble figure(0x821F8538, [&](PPCContext& x, uint8_t*) {
    const std::string t = "#" + std::to_string(x.r4.s32);
    PlaceBytes(x.r3.u32, t.c_str(), t.size() + 1);
  });
  const uint32_t pattern = WideText(u"Place %1 \u00e9");
  std::string id;
  GuestDouble lookup(0x8210FCF8, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, 0x82825BD0u);
    id = Text(x.r4.u32);
    SetResult(x, pattern);
  });
  PlaceBytes(0x8202DFE0, "PLACE", 6);
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821AB758).u32()), "--");
  EXPECT_EQ(lookup.count(), 0u);
  value = 7;
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821AB758).u32()), "Place #7 \xc3\xa9");
  EXPECT_EQ(id, "PLACE");
}

TEST_F(ServiceTextTest, TheArgumentSentenceTakesTheArgumentsTextOrFallsBackWithoutOne) {
  const uint32_t pattern = WideText(u"Hi %1");
  PlaceBytes(0x8202DFB0, "HELLO", 6);
  GuestDouble lookup(0x8210FCF8, [&](PPCContext& x, uint8_t*) { SetResult(x, pattern); });
  // The list's first entry is the argument's text, put in place of %1.
  GuestDouble fill(0x821AB1C0, [&](PPCContext& x, uint8_t* b) {
    EXPECT_EQ(x.r4.u32, pattern);
    const std::string arg = Text(rex::LoadU32(b, x.r5.u32));
    const std::string t = "Hi " + arg;
    for (size_t i = 0; i <= t.size(); ++i)
      PlaceU16(x.r3.u32 + 2 * static_cast<uint32_t>(i), i < t.size() ? t[i] : 0);
  });
  Stack({Value(7, 4, /*object=*/false)});
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821ABF58).u32()), "none");
  EXPECT_EQ(fill.count(), 0u);
  Stack({TextValue("Ann")});
  EXPECT_EQ(TextOf(Call(ctx, base(), sub_821ABF58).u32()), "Hi Ann");
  EXPECT_EQ(U16(kEmpty), kEmptyCount);
}

}  // namespace
