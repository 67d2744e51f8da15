// Header word routines (the saturating count, the signed kind, field setters and kind tests), the
// append to a zero-count table, and the string slots with their counts.
#include <algorithm>

#include "value_model_fixture.h"

namespace {

using namespace value_model_test;

class ObjectHeaderTest : public ValueModelTest {
 protected:
  uint32_t Object(uint32_t header) {
    const uint32_t o = Junk(16);
    PlaceU32(o + 4, header);
    return o;
  }
  uint32_t Slot(uint32_t string) {
    const uint32_t s = Alloc(4, 4);
    PlaceU32(s, string);
    return s;
  }
};

TEST_F(ObjectHeaderTest, TheCountSaturatesAt4095AndOnlyThenSetsBit7) {
  struct Case {
    uint32_t count, stored;
    bool bit7;
  };
  for (const Case& c :
       {Case{0, 0, false}, {4095, 4095, false}, {4096, 4095, true}, {5000, 4095, true}}) {
    const uint32_t o = Object(0xFC003F7Fu);  // every bit outside the count set but bit 7
    Call(ctx, base(), sub_821A9530, o, c.count);
    EXPECT_EQ((U32(o + 4) >> 14) & 0xFFF, c.stored) << c.count;
    EXPECT_EQ((U32(o + 4) & 0x80) != 0, c.bit7) << c.count;
    EXPECT_EQ(U32(o + 4) & ~0x03FFC080u, 0xFC003F7Fu & ~0x03FFC080u) << c.count;
  }
  // Bit 7 once set stays.
  const uint32_t o = Object(0x80);
  Call(ctx, base(), sub_821A9530, o, 1u);
  EXPECT_EQ(U32(o + 4), 0x80u | (1u << 14));
}

TEST_F(ObjectHeaderTest, FieldSettersChangeOnlyTheirBits) {
  struct Case {
    const char* name;
    PPCFunc* set;
    uint32_t before, argument, after;
  };
  const Case cases[] = {
      {"kind", sub_821A9558, 0xFFFFFF80, 0x185, 0xFFFFFF85},
      {"fields 8-13", sub_821A95B8, 0x00000000, 0x7F, 0x00003F00},
      {"object bit on", sub_821A9568, 0x00000000, 0x01, 0x08000000},
      {"object bit by low byte", sub_821A9568, 0x08000000, 0x100, 0x00000000},
      {"bit 7 on", sub_821A94D8, 0x00000000, 0x02, 0x00000080},
      {"bit 7 off", sub_821A94D8, 0xFFFFFFFF, 0x00, 0xFFFFFF7F},
      {"queued on", sub_821A95C8, 0x00000000, 0, 0x20000000},
      {"queued off", sub_821A95D8, 0xFFFFFFFF, 0, 0xDFFFFFFF},
  };
  for (const Case& c : cases) {
    const uint32_t o = Object(c.before);
    Call(ctx, base(), c.set, o, c.argument);
    EXPECT_EQ(U32(o + 4), c.after) << c.name;
  }
  const uint32_t o = Object(0);
  Call(ctx, base(), sub_821A94C8, o);
  EXPECT_EQ(U32(o), kBaseClass);
}

TEST_F(ObjectHeaderTest, KindTestsNeedTheObjectBit) {
  EXPECT_EQ(Call(ctx, base(), sub_821A9500, Object(0x0800007F)).s32(), -1);
  EXPECT_EQ(Call(ctx, base(), sub_821A9500, Object(0x0800003F)).s32(), 63);
  EXPECT_EQ(Call(ctx, base(), sub_821A9510, Object(0x08000000)).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_821A9510, Object(0xF7FFFFFF)).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821A95E8, Object(0xF7FFFFFF)).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_821A95E8, Object(0x08000000)).u32(), 0u);

  struct Test {
    PPCFunc* test;
    std::vector<uint32_t> kinds;
  };
  const Test tests[] = {{sub_821A9618, {1, 42}},
                        {sub_821A9670, {5}},
                        {sub_821A9700, {6}},
                        {sub_821A96B8, {7}},
                        {sub_821A9748, {27}}};
  for (const Test& t : tests) {
    for (uint32_t kind : {1u, 5u, 6u, 7u, 27u, 42u}) {
      const bool expected = std::find(t.kinds.begin(), t.kinds.end(), kind) != t.kinds.end();
      EXPECT_EQ(Call(ctx, base(), t.test, Object(kObjectBit | kind)).u32(), expected ? 1u : 0u)
          << kind;
      EXPECT_EQ(Call(ctx, base(), t.test, Object(kind)).u32(), 0u) << kind;
    }
  }
}

TEST_F(ObjectHeaderTest, ATableAppendFallsBackToClearingTheQueuedBit) {
  const uint32_t a = Object(kQueued | 7), b = Object(kQueued | 7);
  PlaceU32(zero_table, 1);
  Call(ctx, base(), sub_821A9790, zero_table, a);
  Call(ctx, base(), sub_821A9790, zero_table, b);
  EXPECT_EQ(QueuedObjects(), std::vector<uint32_t>{a});
  EXPECT_EQ(U32(a + 4), kQueued | 7);
  EXPECT_EQ(U32(b + 4), 7u);
}

TEST_F(ObjectHeaderTest, StringSlotsCountTheirReferences) {
  const uint32_t shared = String("name", 2);
  const uint32_t slot = Slot(shared);
  EXPECT_EQ(Call(ctx, base(), sub_821A97E8, slot).u32(), shared + 8);
  Call(ctx, base(), sub_821A97F8, slot);
  EXPECT_EQ(U16(shared), 3u);
  Call(ctx, base(), sub_821A9810, slot);
  Call(ctx, base(), sub_821A9810, slot);
  EXPECT_EQ(U16(shared), 1u);
  EXPECT_EQ(general_release.count(), 0u);
  Call(ctx, base(), sub_821A9810, slot);
  ASSERT_EQ(general_release.count(), 1u);
  EXPECT_EQ(general_release.calls()[0].u32(4), shared);
  EXPECT_EQ(general_release.calls()[0].u32(5), U16(shared + 4) + 9u);
}

TEST_F(ObjectHeaderTest, SlotAssignmentRaisesTheSourceBeforeDroppingTheOld) {
  const uint32_t held = String("held", 1), source = String("source", 1);
  const uint32_t destination = Slot(held), from = Slot(source);
  EXPECT_EQ(Call(ctx, base(), sub_821A98D8, destination, from).u32(), destination);
  EXPECT_EQ(U32(destination), source);
  EXPECT_EQ(U16(source), 2u);
  ASSERT_EQ(general_release.count(), 1u);
  EXPECT_EQ(general_release.calls()[0].u32(4), held);

  // The same string in both slots keeps its count and stays.
  Call(ctx, base(), sub_821A98D8, from, from);
  EXPECT_EQ(U16(source), 2u);
  EXPECT_EQ(U32(from), source);
  EXPECT_EQ(general_release.count(), 1u);

  const uint32_t fresh = Slot(0);
  EXPECT_EQ(Call(ctx, base(), sub_821A9870, fresh, CText("lap")).u32(), fresh);
  EXPECT_EQ(Text(U32(fresh) + 8), "lap");
  EXPECT_EQ(U16(U32(fresh)), 1u);

  Call(ctx, base(), sub_821A97D0, held, 24u);
  EXPECT_EQ(general_release.calls().back().u32(4), held);
  EXPECT_EQ(general_release.calls().back().u32(5), 24u);
}

}  // namespace
