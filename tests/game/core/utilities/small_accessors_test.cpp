// Constant stubs, accessors, the forwarder, the classification tests and the flag-bit setter.
#include <gtest/gtest.h>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

using SmallAccessorsTest = GuestTest;

TEST_F(SmallAccessorsTest, ConstantsAndAccessors) {
  EXPECT_EQ(Call(ctx, base(), sub_820FC018, 7u).u64(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82103ED8, 7u).u64(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82103EE0, 7u).u64(), 255u);
  EXPECT_EQ(Call(ctx, base(), sub_82103EE8, 7u).s32(), -1);
  const uint32_t o = Alloc(16);
  PlaceU32(o, 0x8201ABCD);
  EXPECT_EQ(Call(ctx, base(), sub_820FBE60, o).u64(), 0x8201ABCDu);
  EXPECT_EQ(Call(ctx, base(), sub_82104250, 0x828465E0u).u64(), 0x828465E0u + 0x73E58u);
}

TEST_F(SmallAccessorsTest, ForwardersPassEveryArgumentOn) {
  GuestDouble rebuild(0x820FD360, [](PPCContext& c, uint8_t*) { SetResult(c, 0x1234); });
  EXPECT_EQ(Call(ctx, base(), sub_820FEF58, 0x8281FA78u, 5u, 6u).u32(), 0x1234u);
  ASSERT_EQ(rebuild.count(), 1u);
  EXPECT_EQ(rebuild.calls()[0].u32(3), 0x8281FA78u);
  EXPECT_EQ(rebuild.calls()[0].u32(4), 5u);
  EXPECT_EQ(rebuild.calls()[0].u32(5), 6u);

  uint64_t answer = 0;
  GuestDouble setup(0x820FC520, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  answer = 0x100;  // only the low byte counts
  EXPECT_EQ(Call(ctx, base(), sub_820FC970, 0x82400000u).u64(), 0u);
  answer = 0x7;
  EXPECT_EQ(Call(ctx, base(), sub_820FC970, 0x82400000u).u64(), 1u);
  EXPECT_EQ(setup.calls()[1].u32(3), 0x82400000u);
}

TEST_F(SmallAccessorsTest, ClassTests) {
  for (uint32_t v = 0; v < 12; ++v) {
    EXPECT_EQ(Call(ctx, base(), sub_820FAEE8, v).u64(), (v == 2 || v == 8) ? 1u : 0u) << v;
  }
  // Class match (not read, b, a).
  struct Case {
    uint32_t a, b, answer;
  } const cases[] = {{0, 0, 1}, {0, 9, 1}, {1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 3, 0},
                     {3, 3, 1}, {3, 4, 0}, {4, 4, 1}, {4, 3, 0}, {5, 5, 0}, {0xFFFFFFFF, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_820FB1A8, 0u, c.b, c.a).u64(), c.answer)
        << "a " << c.a << " b " << c.b;
  }
}

TEST_F(SmallAccessorsTest, FlagBitsTouchOnlyTheirBits) {
  const uint32_t table = Alloc(96);
  struct Case {
    uint8_t before;
    uint32_t on, also;
    uint8_t after;
  } const cases[] = {
      {0x00, 1, 0, 0x02},     {0xFF, 0, 0, 0xFD},     {0x00, 1, 1, 0x07},
      {0xFF, 0, 1, 0xF8},     {0x00, 0x100, 1, 0x00},  // only the low bytes count
      {0x00, 1, 0x200, 0x02},
  };
  for (const Case& c : cases) {
    const uint32_t at = table + 8 + 3 + 8 * 5;
    PlaceU8(at, c.before);
    PlaceU8(at - 1, 0x5A);
    PlaceU8(at + 1, 0x5A);
    Call(ctx, base(), sub_820FE5A8, table, 3u, 5u, c.on, c.also);
    EXPECT_EQ(U8(at), c.after) << int(c.before) << " " << c.on << " " << c.also;
    EXPECT_EQ(U8(at - 1), 0x5A);
    EXPECT_EQ(U8(at + 1), 0x5A);
  }
}

}  // namespace
