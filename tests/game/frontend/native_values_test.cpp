// The natives' call frame and answers: arguments from the top of the value stack, their integer,
// 16-bit, truth and text forms, scalar values from pools or the heap over pool and zero-count
// table states, string values given new texts, and members set by name.
#include "game/frontend/native_values.h"

#include <cmath>
#include <functional>
#include <limits>

#include "value_model_fixture.h"

namespace {

using namespace value_model_test;
namespace values = front_end_values;

constexpr uint32_t kBooleanClass = 0x8202E1D8;
constexpr uint32_t kFloatClass = 0x8202E250;
constexpr uint32_t kIntegerClass = 0x8202E214;

class NativeFrameTest : public ValueModelTest {};

TEST_F(NativeFrameTest, ArgumentsAreTakenFromTheTopAndOnlyObjectsCount) {
  const uint32_t a = Value(7, 1), b = Value(7, 2), lowest = Value(7, 5);
  const uint32_t plain = Value(7, 4, /*object=*/false);
  // f(a, b) on top of three other entries.
  Stack({lowest, plain, 0, b, a});
  struct Case {
    uint32_t k, expected;
  };
  for (uint32_t high_bits : {0u, 0xC0000000u}) {
    // Only the low 30 bits of the depth count.
    PlaceU32(pim::kInterpreterContext, 5 | high_bits);
    for (const Case& c : {Case{1, a}, {2, b}, {3, 0}, {4, 0}, {5, lowest}, {6, 0}, {0, 0}}) {
      EXPECT_EQ(values::Argument(base(), c.k), c.expected) << "argument " << c.k;
      if (c.k >= 1) {
        EXPECT_EQ(Call(ctx, base(), sub_821AB568, c.k - 1).u32(), c.expected) << "k " << c.k;
      }
    }
  }
  // The raw entry form tests nothing.
  EXPECT_EQ(Call(ctx, base(), sub_821AB440, pim::kInterpreterContext, 0u).u32(), a);
  EXPECT_EQ(Call(ctx, base(), sub_821AB440, pim::kInterpreterContext, 3u).u32(), plain);
}

TEST_F(NativeFrameTest, IntegerArgumentsConvertFloatsWithSaturationAndTextsByPrefix) {
  auto number = [&](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Value(6, bits);
  };
  auto text = [&](const std::string& t) { return Value(1, String(t, 1)); };
  struct Case {
    const char* name;
    uint32_t value;
    int32_t expected;
  };
  const Case cases[] = {
      {"3.9", number(3.9f), 3},
      {"-3.9", number(-3.9f), -3},
      {"NaN", number(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min()},
      {"1e10", number(1e10f), std::numeric_limits<int32_t>::max()},
      {"text 0x1F", text("0x1F"), 31},
      {"text 0x", text("0x"), 0},
      {"text 12abc", text("12abc"), 12},
      {"integer", Value(7, static_cast<uint32_t>(-77)), -77},
      {"no object bit", Value(7, 9, /*object=*/false), 0},
  };
  for (const Case& c : cases) {
    Stack({c.value});
    EXPECT_EQ(values::IntegerArgument(ctx, base(), 1), c.expected) << c.name;
  }
  // The 16-bit form keeps the low half, signed.
  Stack({Value(7, 0x00018000)});
  EXPECT_EQ(values::ShortArgument(ctx, base(), 1), -32768);
}

TEST_F(NativeFrameTest, TruthOfNoObjectIsFalseWithoutAskingTheRuntime) {
  GuestDouble truth(0x8242CA40, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  Stack({Value(5, 0, /*object=*/false)});
  EXPECT_FALSE(values::TruthArgument(ctx, base(), 1));
  EXPECT_EQ(truth.count(), 0u);
  const uint32_t flag = Value(5, 0x01000000);
  Stack({flag});
  EXPECT_TRUE(values::TruthArgument(ctx, base(), 1));
  ASSERT_EQ(truth.count(), 1u);
  EXPECT_EQ(truth.calls()[0].u32(3), flag);
}

TEST_F(NativeFrameTest, TextArgumentsStayWithinTheirBufferAndDropTheTemporaryString) {
  uint32_t made = 0;
  GuestDouble to_text(0x8242CC78, [&](PPCContext& c, uint8_t* b) {
    // The conversion replaces the slot's string with one of its own.
    const uint32_t old = rex::LoadU32(b, c.r4.u32);
    rex::StoreU16(b, old, static_cast<uint16_t>(rex::LoadU16(b, old) - 1));
    made = String(c.r3.u32 == 0 ? "" : "abcdefghijkl", 1);
    rex::StoreU32(b, c.r4.u32, made);
  });
  struct Case {
    uint32_t size;
    const char* expected;
  };
  for (const Case& c : {Case{8, "abcdefg"}, {13, "abcdefghijkl"}, {40, "abcdefghijkl"}}) {
    const uint32_t value = Value(1);
    Stack({value});
    const uint32_t buffer = Junk(c.size + 1);
    const size_t releases = general_release.count();
    values::TextArgument(ctx, base(), 1, buffer, c.size);
    EXPECT_EQ(to_text.calls().back().u32(3), value);
    EXPECT_EQ(Text(buffer), c.expected) << c.size;
    EXPECT_EQ(U8(buffer + c.size), 0xA5) << "the byte after the buffer is untouched";
    EXPECT_EQ(U16(kEmpty), kEmptyCount);
    ASSERT_EQ(general_release.count(), releases + 1);
    EXPECT_EQ(general_release.calls().back().u32(4), made);
  }
}

// How each scalar value is made, by kind.
struct ScalarKind {
  const char* name;
  uint32_t kind, class_table, pool;
  std::function<uint32_t(PPCContext&, uint8_t*)> make;             // from a pool or the heap
  std::function<uint32_t(PPCContext&, uint8_t*, uint32_t)> build;  // in a block
  std::function<bool(const uint8_t*, uint32_t)> holds;             // the payload at +8 is right
};

std::vector<ScalarKind> ScalarKinds() {
  return {
      {"boolean", 5, kBooleanClass, pim::kBooleanValuePool,
       [](PPCContext& c, uint8_t* b) { return Call(c, b, sub_821AD3C8, 0x101u).u32(); },
       [](PPCContext& c, uint8_t* b, uint32_t block) {
         return Call(c, b, sub_821AD2E8, block, 0x101u).u32();
       },
       [](const uint8_t* b, uint32_t v) { return rex::LoadU8(b, v + 8) == 1; }},
      {"float", 6, kFloatClass, pim::kNumberValuePool,
       [](PPCContext& c, uint8_t* b) { return Call(c, b, sub_821AD7A8, 0.1).u32(); },
       [](PPCContext& c, uint8_t* b, uint32_t block) {
         return Call(c, b, sub_821AD720, block, 0.1).u32();
       },
       [](const uint8_t* b, uint32_t v) { return rex::LoadF32(b, v + 8) == 0.1f; }},
      {"integer", 7, kIntegerClass, pim::kIntegerValuePool,
       [](PPCContext& c, uint8_t* b) { return Call(c, b, sub_821AD5B8, -5).u32(); },
       [](PPCContext& c, uint8_t* b, uint32_t block) {
         return Call(c, b, sub_821AD530, block, -5).u32();
       },
       [](const uint8_t* b, uint32_t v) { return rex::LoadU32(b, v + 8) == 0xFFFFFFFBu; }},
  };
}

class ScalarValueTest : public ValueModelTest {};

TEST_F(ScalarValueTest, APooledValueKeepsItsClassAndHeaderButForTheQueuedBit) {
  for (const ScalarKind& k : ScalarKinds()) {
    const uint32_t next = Junk(12);
    const uint32_t pooled = Junk(12);
    const uint32_t header = 0x80000000u | kObjectBit | (1u << 26) | (3u << 14) | 0x80 | k.kind;
    PlaceU32(pooled, 0x82471234);
    PlaceU32(pooled + 4, header);
    PlaceU32(pooled + 8, next);
    PlaceU32(k.pool, pooled);
    PlaceU32(zero_table + 4, 0);
    EXPECT_EQ(k.make(ctx, base()), pooled) << k.name;
    EXPECT_EQ(U32(k.pool), next) << k.name;
    EXPECT_EQ(U32(pooled), 0x82471234u) << k.name;
    EXPECT_EQ(U32(pooled + 4), header | kQueued) << k.name;
    EXPECT_TRUE(k.holds(base(), pooled)) << k.name;
    EXPECT_EQ(QueuedObjects(), std::vector<uint32_t>{pooled}) << k.name;
  }
  EXPECT_EQ(general_allocate.count(), 0u);
}

TEST_F(ScalarValueTest, NewValuesAreBuiltQueuedUnlessTheTableIsFullAndNoneWithoutMemory) {
  // Junk 0xA5... headers: bit 31 is kept, bit 28 and bit 7 are not set afterwards.
  constexpr uint32_t kBuiltHeader = 0x80000000u | kQueued | kObjectBit | (1u << 26);
  for (const ScalarKind& k : ScalarKinds()) {
    PlaceU32(zero_table + 4, 0);
    general_exhausted = false;
    const uint32_t fresh = k.make(ctx, base());
    ASSERT_NE(fresh, 0u) << k.name;
    EXPECT_EQ(general_allocate.calls().back().u32(4), 12u) << k.name;
    EXPECT_EQ(U32(fresh), k.class_table) << k.name;
    EXPECT_EQ(U32(fresh + 4), kBuiltHeader | k.kind) << k.name;
    EXPECT_TRUE(k.holds(base(), fresh)) << k.name;
    EXPECT_EQ(QueuedObjects(), std::vector<uint32_t>{fresh}) << k.name;

    const uint32_t block = Junk(12);
    EXPECT_EQ(k.build(ctx, base(), block), block) << k.name;
    EXPECT_EQ(U32(block), k.class_table) << k.name;
    EXPECT_EQ(U32(block + 4), kBuiltHeader | k.kind) << k.name;
    EXPECT_TRUE(k.holds(base(), block)) << k.name;
    EXPECT_EQ(Queued(), 2u) << k.name;

    FillZeroTable();
    const uint32_t unlisted = k.make(ctx, base());
    ASSERT_NE(unlisted, 0u) << k.name;
    EXPECT_EQ(U32(unlisted + 4), (kBuiltHeader & ~kQueued) | k.kind) << k.name;
    EXPECT_EQ(Queued(), kZeroCapacity) << k.name;

    PlaceU32(zero_table + 4, 0);
    general_exhausted = true;
    EXPECT_EQ(k.make(ctx, base()), 0u) << k.name;
    EXPECT_EQ(Queued(), 0u) << k.name;
  }
}

TEST_F(ScalarValueTest, TheDestructorReturnsTheTwelveBytesOnlyWhenAsked) {
  for (uint32_t flags : {0u, 1u}) {
    const uint32_t v = Value(7);
    const size_t releases = general_release.count();
    EXPECT_EQ(Call(ctx, base(), sub_821AD370, v, flags).u32(), v);
    EXPECT_EQ(U32(v), kBaseClass);
    ASSERT_EQ(general_release.count(), releases + flags);
    if (flags) {
      EXPECT_EQ(general_release.calls().back().u32(4), v);
      EXPECT_EQ(general_release.calls().back().u32(5), 12u);
    }
  }
}

class StringValueTest : public ValueModelTest {};

TEST_F(StringValueTest, AssigningATextReplacesTheStringWithExactCounts) {
  const uint32_t first = String("old", 1);
  const uint32_t holder = Value(1, first);
  Call(ctx, base(), sub_821AB240, holder, CText("menu"));
  const uint32_t second = U32(holder + 8);
  Call(ctx, base(), sub_821AB240, holder, CText("menu"));
  const uint32_t third = U32(holder + 8);
  EXPECT_NE(third, second);
  EXPECT_EQ(Text(third + 8), "menu");
  EXPECT_EQ(U16(third), 1u) << "one reference, the holder's";
  ASSERT_EQ(general_release.count(), 2u);
  EXPECT_EQ(general_release.calls()[0].u32(4), first);
  EXPECT_EQ(general_release.calls()[0].u32(5), U16(first + 4) + 9u);
  EXPECT_EQ(general_release.calls()[1].u32(4), second);

  // The empty text over the empty string leaves its count and releases nothing.
  const uint32_t empty_holder = Value(1, kEmpty);
  Call(ctx, base(), sub_821AB240, empty_holder, CText(""));
  EXPECT_EQ(U32(empty_holder + 8), kEmpty);
  EXPECT_EQ(U16(kEmpty), kEmptyCount);
  EXPECT_EQ(general_release.count(), 2u);
}

TEST_F(StringValueTest, NewEmptyStringValuesComeFromThePoolOrTheHeap) {
  GuestDouble cut(0x82434CF8);
  GuestDouble construct(0x82431878, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32); });
  const uint32_t second = Value(1, String("kept", 1));
  const uint32_t first = Value(1, kEmpty);
  PlaceU32(first + 12, second);
  PlaceU32(second + 12, 0);
  PlaceU32(pim::kStringValuePool, first);

  // Already empty: the string is not touched.
  EXPECT_EQ(Call(ctx, base(), sub_821AB460).u32(), first);
  EXPECT_EQ(U32(pim::kStringValuePool), second);
  EXPECT_EQ(cut.count(), 0u);
  EXPECT_EQ(U32(first + 8), kEmpty);
  EXPECT_EQ(U16(kEmpty), kEmptyCount);
  EXPECT_EQ(U32(first + 4) & kQueued, kQueued);

  EXPECT_EQ(Call(ctx, base(), sub_821AB460).u32(), second);
  ASSERT_EQ(cut.count(), 1u);
  EXPECT_EQ(cut.calls()[0].u32(3), second + 8);
  EXPECT_EQ(cut.calls()[0].u32(4), 0u);
  EXPECT_EQ(QueuedObjects(), (std::vector<uint32_t>{first, second}));

  const uint32_t fresh = Call(ctx, base(), sub_821AB460).u32();
  ASSERT_EQ(construct.count(), 1u);
  EXPECT_EQ(fresh, construct.calls()[0].u32(3));
  EXPECT_EQ(general_allocate.calls().back().u32(4), 16u);

  general_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821AB460).u32(), 0u);
  EXPECT_EQ(construct.count(), 1u);
}

TEST_F(StringValueTest, StringReferencesDropToZeroBeforeTheyAreReleased) {
  const uint32_t word = Alloc(4, 4);
  const uint32_t shared = String("shared", 2);
  PlaceU32(word, shared);
  EXPECT_EQ(Call(ctx, base(), sub_821A9848, word).u32(), 0u);
  Call(ctx, base(), sub_821A98A0, word);
  EXPECT_EQ(U16(shared), 1u);
  EXPECT_EQ(general_release.count(), 0u);
  Call(ctx, base(), sub_821A98A0, word);
  ASSERT_EQ(general_release.count(), 1u);
  EXPECT_EQ(general_release.calls()[0].u32(4), shared);
  EXPECT_EQ(U32(word), shared) << "the word is left as it was";

  PlaceU32(word, kEmpty);
  EXPECT_EQ(Call(ctx, base(), sub_821A9848, word).u32(), 1u);
  PlaceU32(word, 0);
  EXPECT_EQ(Call(ctx, base(), sub_821A9848, word).u32(), 0u);
}

TEST_F(StringValueTest, AUtf16TextBecomesAStringValueUnlessThereIsNoMemory) {
  // The image's lead-byte marks by sequence length.
  PlaceU8(0x82046839, 0x00);
  PlaceU8(0x8204683A, 0xC0);
  PlaceU8(0x8204683B, 0xE0);
  const char16_t text[] = u"Grand \u00e9tape";
  const uint32_t wide = Alloc(64, 4);
  for (size_t i = 0; i < std::size(text); ++i)
    PlaceU16(wide + 2 * static_cast<uint32_t>(i), text[i]);
  const uint32_t pooled = Value(1, kEmpty);
  PlaceU32(pooled + 12, 0);
  PlaceU32(pim::kStringValuePool, pooled);
  EXPECT_EQ(Call(ctx, base(), sub_821AC740, wide).u32(), pooled);
  EXPECT_EQ(Text(U32(pooled + 8) + 8), "Grand \xc3\xa9tape");
  EXPECT_EQ(U16(U32(pooled + 8)), 1u);

  general_exhausted = true;
  EXPECT_EQ(Call(ctx, base(), sub_821AC740, wide).u32(), 0u);
}

TEST_F(StringValueTest, AMemberIsSetUnderItsNameWhichIsDroppedAfterwards) {
  std::string seen;
  uint32_t name_string = 0;
  GuestDouble member(0x8244C040, [&](PPCContext& c, uint8_t* b) {
    name_string = rex::LoadU32(b, c.r6.u32);
    seen = Text(name_string + 8);
  });
  const uint32_t object = Value(27);
  const uint32_t value = Value(7, 3);
  const uint32_t names = Alloc(8, 4);
  PlaceU32(names, CText("title"));
  PlaceU32(names + 4, CText("speed"));
  values::SetMemberByTable(ctx, base(), object, names, 1, value);
  ASSERT_EQ(member.count(), 1u);
  const GuestCall& call = member.calls()[0];
  EXPECT_EQ(call.u32(3), pim::kInterpreterContext);
  EXPECT_EQ(call.u32(4), object);
  EXPECT_EQ(call.u32(5), 0u);
  EXPECT_EQ(call.u32(7), value);
  EXPECT_EQ(call.u32(8), 1u);
  EXPECT_EQ(call.u32(9), 1u);
  EXPECT_EQ(call.u32(10), 0u);
  EXPECT_EQ(seen, "speed");
  ASSERT_EQ(general_release.count(), 1u);
  EXPECT_EQ(general_release.calls()[0].u32(4), name_string);
}

}  // namespace
