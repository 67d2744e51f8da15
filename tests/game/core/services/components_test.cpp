// Component lookup by full 64-bit keys, owner events 3 and 4, reference counts, allocation with
// the alignment option, the keyed entries and the two small methods.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class ComponentsTest : public GuestTest {};

TEST_F(ComponentsTest, LookupByKey) {
  const uint32_t object = Alloc(256);
  const uint32_t table = Alloc(64);
  PlaceU32(object + 12, table);
  rex::StoreU64(base(), table, 0x0000000100000007ull);
  PlaceU32(table + 8, 0x40);
  rex::StoreU64(base(), table + 16, 0x0000000000000007ull);
  PlaceU32(table + 24, 0x80);
  rex::StoreU64(base(), table + 32, 0);
  PlaceU32(table + 40, 0xC0);  // the end entry's offset is never used
  struct Case {
    uint64_t key;
    uint32_t result;
  };
  for (const Case c : {Case{0x0000000100000007ull, object + 0x40}, Case{7, object + 0x80},
                       Case{0x0000000200000007ull, 0}, Case{0, 0}}) {
    EXPECT_EQ(Call(ctx, base(), sub_82362B10, object, c.key).u32(), c.result) << c.key;
  }
  rex::StoreU64(base(), table, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82362B10, object, uint64_t{7}).u32(), 0u);
}

TEST_F(ComponentsTest, OwnerEvents) {
  constexpr uint32_t kHandler = 0x82500000;
  const uint32_t owner = Alloc(8);
  const uint32_t owner_table = Alloc(8);
  PlaceU32(owner, owner_table);
  PlaceU32(owner_table, kHandler);
  GuestDouble handler(kHandler);
  const uint32_t component = Alloc(16);
  PlaceU32(component + 4, owner);
  PlaceU32(component + 8, 0xC0C0);
  Call(ctx, base(), sub_82362AA0, component);
  Call(ctx, base(), sub_82362B88, component, 0x11u, 0x22u);
  ASSERT_EQ(handler.count(), 2u);
  const uint32_t expected[2][5] = {{owner, 4, 0xC0C0, 0, 0}, {owner, 3, 0xC0C0, 0x11, 0x22}};
  for (int k = 0; k < 2; ++k) {
    for (int r = 0; r < 5; ++r) EXPECT_EQ(handler.calls()[k].u32(3 + r), expected[k][r]) << k << r;
  }
  PlaceU32(component + 4, 0);
  Call(ctx, base(), sub_82362AA0, component);
  Call(ctx, base(), sub_82362B88, component, 1u, 2u);
  EXPECT_EQ(handler.count(), 2u);
}

TEST_F(ComponentsTest, CountsAllocationAndSmallMethods) {
  const uint32_t object = Alloc(400);
  PlaceU32(object + 36, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82362C00, object).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82362C00, object).u32(), 2u);

  GuestDouble allocate(0x823478D8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40008000); });
  GuestDouble release(0x823478E8);
  const uint32_t options = Alloc(36);
  const uint32_t nodes[3][2] = {{1, 99}, {2, 16}, {2, 128}};
  for (uint32_t i = 0; i < 3; ++i) {
    PlaceU32(options + 12 * i, nodes[i][0]);
    PlaceU32(options + 12 * i + 4, nodes[i][1]);
    PlaceU32(options + 12 * i + 8, i < 2 ? options + 12 * (i + 1) : 0);
  }
  EXPECT_EQ(Call(ctx, base(), sub_82362BC0, object, 100u, options).u32(), 0x40008000u);
  EXPECT_EQ(allocate.calls()[0].u32(3), object + 4);
  EXPECT_EQ(allocate.calls()[0].u32(4), 100u);
  EXPECT_EQ(allocate.calls()[0].u32(5), 128u);
  Call(ctx, base(), sub_82362BC0, object, 8u, 0u);
  EXPECT_EQ(allocate.calls()[1].u32(5), 4u);
  Call(ctx, base(), sub_82362BF8, object, 0x40008000u);
  EXPECT_EQ(release.calls()[0].u32(3), object + 4);
  EXPECT_EQ(release.calls()[0].u32(4), 0x40008000u);

  for (uint32_t i = 0; i < 6; ++i) PlaceU32(object + 44 + 56 * i + 12, 0x100 + i);
  PlaceU32(object + 44 + 56 * 4 + 12, 0x102);
  EXPECT_EQ(Call(ctx, base(), sub_823619D8, object, 0x102u).u32(), object + 44 + 56 * 2);
  EXPECT_EQ(Call(ctx, base(), sub_823619D8, object, 0x105u).u32(), object + 44 + 56 * 5);
  EXPECT_EQ(Call(ctx, base(), sub_823619D8, object, 0x106u).u32(), 0u);

  PlaceU8(object + 64, 0);
  EXPECT_EQ(Call(ctx, base(), sub_823610E0, object).u32(), 2u);
  EXPECT_EQ(U8(object + 64), 1);
  Call(ctx, base(), sub_82361360, object);
}

}  // namespace
