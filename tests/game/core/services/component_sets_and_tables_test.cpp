// Keyed component sets (set-up, events to every component in table order or to the active one)
// and the little-endian sectioned table file (header queries, current section, entries by id
// with and without the id map).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class ComponentSetTest : public GuestTest {
 protected:
  ComponentSetTest() {
    PlaceF32(0x8200D098, 0.3125f);
    set_ = Alloc(0x400);
    handlers_ = Alloc(16);
    PlaceU32(handlers_, kHandler);
    // Components at offsets 0x200, 0x100 and 0x300, listed in that order.
    table_ = Alloc(64);
    const uint32_t offsets[] = {0x200, 0x100, 0x300};
    for (uint32_t i = 0; i < 3; ++i) {
      rex::StoreU64(base(), table_ + 16 * i, 0x1111000000000000ull + i);
      PlaceU32(table_ + 16 * i + 8, offsets[i]);
      PlaceU32(set_ + offsets[i], handlers_);
    }
    rex::StoreU64(base(), table_ + 48, 0);
  }
  static constexpr uint32_t kHandler = 0x82500500;
  GuestDouble handler{kHandler};
  uint32_t set_ = 0, handlers_ = 0, table_ = 0;
};

TEST_F(ComponentSetTest, SetUpAndEvents) {
  PlaceU32(set_ + 4, 0xCDCDCDCD);
  Call(ctx, base(), sub_82362980, set_, 0x0E0Eu, table_, 0x77u);
  EXPECT_EQ(U32(set_ + 4), 0u);
  EXPECT_EQ(U32(set_ + 8), 0x0E0Eu);
  EXPECT_EQ(U32(set_ + 12), table_);
  EXPECT_EQ(U32(set_ + 16), 0x77u);
  EXPECT_EQ(F32(set_ + 20), 0.3125f);
  const uint32_t order[] = {0x200, 0x100, 0x300};
  ASSERT_EQ(handler.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t component = set_ + order[i];
    EXPECT_EQ(rex::LoadU64(base(), component + 8), 0x1111000000000000ull + i);
    EXPECT_EQ(F32(component + 16), 0.3125f);
    const auto& call = handler.calls()[i];
    EXPECT_EQ(call.u32(3), component);
    EXPECT_EQ(call.u32(4), 0u);
    EXPECT_EQ(call.u32(5), 0x0E0Eu);
    EXPECT_EQ(call.u32(6), 0u);
    EXPECT_EQ(call.u32(7), 0u);
  }

  Call(ctx, base(), sub_82362A28, set_);
  ASSERT_EQ(handler.count(), 6u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(handler.calls()[3 + i].u32(3), set_ + order[i]) << "table order";
    EXPECT_EQ(handler.calls()[3 + i].u32(4), 1u);
  }

  // Events 2 and 5 go only to the active component.
  Call(ctx, base(), sub_82362B50, set_, 1u, 2u);
  Call(ctx, base(), sub_82362AD8, set_, 1u, 2u);
  EXPECT_EQ(handler.count(), 6u);
  PlaceU32(set_ + 4, set_ + 0x100);
  struct Case {
    PPCFunc* send;
    uint32_t event;
  };
  for (const Case c : {Case{sub_82362B50, 2}, Case{sub_82362AD8, 5}}) {
    Call(ctx, base(), c.send, set_, 0xA1u, 0xB2u);
    const auto& call = handler.calls().back();
    EXPECT_EQ(call.u32(3), set_ + 0x100);
    EXPECT_EQ(call.u32(4), c.event);
    EXPECT_EQ(call.u32(5), 0x0E0Eu);
    EXPECT_EQ(call.u32(6), 0xA1u);
    EXPECT_EQ(call.u32(7), 0xB2u);
  }
}

TEST_F(ComponentSetTest, EmptyKeyTableCallsNoHandler) {
  rex::StoreU64(base(), table_, 0);
  Call(ctx, base(), sub_82362980, set_, 1u, table_, 2u);
  Call(ctx, base(), sub_82362A28, set_);
  EXPECT_EQ(handler.count(), 0u);
  EXPECT_EQ(U32(set_ + 12), table_);
}

// A little-endian table: two sections of 3 and 2 entries, an id map of three pairs.
class SectionTableTest : public GuestTest {
 protected:
  SectionTableTest() {
    table_ = Alloc(0x400);
    Le32(table_ + 4, 0x300);  // id map
    PlaceU8(table_ + 8, 0);
    Le16(table_ + 12, 2);
    Le16(table_ + 14, 0);
    Le32(table_ + 16, 0x100);
    Le32(table_ + 20, 0x200);
    Le32(table_ + 0x100 + 12, 3);
    for (uint32_t i = 0; i < 3; ++i) Le32(table_ + 0x100 + 16 + 4 * i, 0x40 + 8 * i);
    Le32(table_ + 0x200 + 12, 2);
    for (uint32_t i = 0; i < 2; ++i) Le32(table_ + 0x200 + 16 + 4 * i, 0x80 + 8 * i);
    Le32(table_ + 0x300 + 8, 3);
    const uint16_t pairs[3][2] = {{10, 2}, {500, 0}, {0x9000, 1}};
    for (uint32_t k = 0; k < 3; ++k) {
      Le16(table_ + 0x300 + 16 + 4 * k, pairs[k][0]);
      Le16(table_ + 0x300 + 18 + 4 * k, pairs[k][1]);
    }
  }
  void Le16(uint32_t a, uint16_t v) {
    PlaceU8(a, v & 0xFF);
    PlaceU8(a + 1, v >> 8);
  }
  void Le32(uint32_t a, uint32_t v) {
    Le16(a, v & 0xFFFF);
    Le16(a + 2, v >> 16);
  }
  uint32_t Find(uint32_t id) { return Call(ctx, base(), sub_824235E8, table_, id).u32(); }
  uint32_t Query(uint32_t selector) {
    return Call(ctx, base(), sub_82423438, table_, selector).u32();
  }

  // The id map's comparison: the wanted id (big-endian at the key) less the pair's id.
  GuestDouble compare{0x82423538, [](PPCContext& c, uint8_t* b) {
                        const int32_t wanted = rex::LoadU16(b, c.r3.u32);
                        const int32_t id = rex::LoadU8(b, c.r4.u32) | rex::LoadU8(b, c.r4.u32 + 1)
                                                                          << 8;
                        SetResult(c, static_cast<uint32_t>(wanted - id));
                      }};
  uint32_t table_ = 0;
};

TEST_F(SectionTableTest, HeaderQueriesAndSections) {
  const uint32_t want0[] = {0, 2, 3, 0, 0};
  for (uint32_t s = 0; s < 5; ++s) EXPECT_EQ(Query(s), want0[s]) << s;
  struct Case {
    uint32_t id, entry;
  };
  for (const Case c : {Case{0, 0x140}, Case{2, 0x150}, Case{3, 0}, Case{0xFFFFFFFF, 0}}) {
    EXPECT_EQ(Find(c.id), c.entry ? table_ + c.entry : 0u) << c.id;
  }
  Call(ctx, base(), sub_82423518, table_, 1u, 1u);
  EXPECT_EQ(Query(0), 0u) << "only kind 0 selects";
  Call(ctx, base(), sub_82423518, table_, 0u, 0x10001u);
  EXPECT_EQ(U8(table_ + 14), 1);
  EXPECT_EQ(U8(table_ + 15), 0);
  EXPECT_EQ(Query(0), 1u);
  EXPECT_EQ(Query(2), 2u);
  EXPECT_EQ(Find(0), table_ + 0x200 + 0x80);
  EXPECT_EQ(Find(2), 0u);
  EXPECT_EQ(compare.count(), 0u);
}

TEST_F(SectionTableTest, IdsThroughTheMap) {
  PlaceU8(table_ + 8, 1);
  EXPECT_EQ(Query(3), 1u);
  struct Case {
    uint32_t id, number, entry;
  };
  const Case cases[] = {
      {10, 2, 0x150},     {500, 0, 0x140},          {0x9000, 1, 0x148},
      {1, 0xFFFFFFFF, 0}, {0x10000 + 10, 2, 0x150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Call(ctx, base(), sub_82423558, c.id, table_ + 0x300).u32(), c.number);
    EXPECT_EQ(Find(c.id), c.entry ? table_ + c.entry : 0u);
  }
  EXPECT_GT(compare.count(), 0u);
}

}  // namespace
