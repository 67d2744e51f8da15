// Set-up, reset and release routines of the race world's records.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

using WorldSetupTest = GuestTest;

TEST_F(WorldSetupTest, SlotBlockReset) {
  const uint32_t block = Alloc(0x710);
  for (uint32_t off = 0; off < 0x710; off += 4) PlaceU32(block + off, 0xA5A5A5A5);
  CallOrder order;
  // Each helper writes what its own description says.
  GuestDouble word(0x823259A8, order.Recorder("word", [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32, 0);
  }));
  GuestDouble group(0x823258E8, order.Recorder("group", [](PPCContext& c, uint8_t* b) {
    for (uint32_t k = 0; k < 12; k += 4) rex::StoreU32(b, c.r3.u32 + k, 0);
    rex::StoreU8(b, c.r3.u32 + 12, 0);
  }));
  GuestDouble pair(0x823258D8, order.Recorder("pair", [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32, 0);
    rex::StoreU32(b, c.r3.u32 + 4, 0);
  }));
  GuestDouble counter(0x822EBFD0, order.Recorder("counter", [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32, 0);
    rex::StoreU32(b, c.r3.u32 + 4, 0);
    rex::StoreU32(b, c.r3.u32 + 8, 1);
  }));
  ctx.r3.u64 = block;
  sub_820B70F8(ctx, base());

  ASSERT_EQ(order.names.size(), 6u + 8u + 12u + 1u);
  EXPECT_EQ(order.names[0], "word");
  EXPECT_EQ(order.names[6], "group");
  EXPECT_EQ(order.names[14], "pair");
  EXPECT_EQ(order.names.back(), "counter");
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(word.calls()[i].u32(3), block + 0x410 + 4 * i);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(group.calls()[i].u32(3), block + 0x428 + 16 * i);
    EXPECT_EQ(group.calls()[4 + i].u32(3), block + 0x468 + 16 * i);
  }
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(pair.calls()[i].u32(3), block + 0x4A8 + 8 * i);
  EXPECT_EQ(counter.calls()[0].u32(3), block + 0x540);
  for (uint32_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const uint32_t e = block + 24 * i;
    EXPECT_EQ(U32(e), 0u);
    EXPECT_EQ(U32(e + 4), 0xA5A5A5A5u);
    EXPECT_EQ(U8(e + 0xE), 0);
    EXPECT_EQ(U8(e + 0xF), 0);
    EXPECT_EQ(U8(e + 0x10), 0xFF);
    EXPECT_EQ(U8(e + 0x11), 0xA5);
  }
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(U32(block + 0x240 + 0x70 * i), 0u);
  EXPECT_EQ(U32(block + 0x244), 0xA5A5A5A5u);
  EXPECT_EQ(U8(block + 0x53C), 0);
  EXPECT_EQ(U8(block + 0x53D), 0xA5);
  EXPECT_EQ(U32(block + 0x548), 1u);
  EXPECT_EQ(U32(block + 0x6F8), 0u);
  EXPECT_EQ(U32(block + 0x6FC), 0u);
  EXPECT_EQ(U32(block + 0x704), 1u);
  EXPECT_EQ(U8(block + 0x708), 0);
  EXPECT_EQ(U8(block + 0x709), 0);
  EXPECT_EQ(U8(block + 0x70A), 0);
  EXPECT_EQ(U8(block + 0x70B), 0xA5);
}

TEST_F(WorldSetupTest, TenVariablesAreUnregistered) {
  const uint32_t holder = Alloc(16);
  PlaceU32(0x82D14EC0, holder);
  GuestDouble unregister(0x82350C88);
  sub_820B5ED8(ctx, base());
  ASSERT_EQ(unregister.count(), 10u);
  for (uint32_t k = 0; k < 10; ++k) {
    EXPECT_EQ(unregister.calls()[k].u32(3), holder + 4);
    EXPECT_EQ(unregister.calls()[k].u32(4), 0x826B2138 + 4 * k);
  }
}

TEST_F(WorldSetupTest, TextureOffsetsBecomeAddresses) {
  const uint32_t record = Alloc(0x400);
  const uint32_t offsets[8] = {0x100, 0, 0x200, 0, 0, 0x300, 0, 0x3C0};
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(record + 0x98 + 4 * i, offsets[i]);
  GuestDouble fix(0x82357738);
  ctx.r3.u64 = record;
  sub_820B5CF8(ctx, base());
  size_t calls = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U32(record + 0x98 + 4 * i), offsets[i] ? record + offsets[i] : 0u);
    if (offsets[i]) {
      EXPECT_EQ(fix.calls()[calls++].u32(3), record + offsets[i]);
    }
  }
  EXPECT_EQ(fix.count(), 4u);

  // All zero: nothing changes and nothing is called.
  const uint32_t empty = Alloc(0x100);
  ctx.r3.u64 = empty;
  sub_820B5CF8(ctx, base());
  EXPECT_EQ(fix.count(), 4u);
}

TEST_F(WorldSetupTest, EffectInstancesOfABodyAreReleased) {
  const uint32_t state = Alloc(0x3300);
  GuestDouble release(0x82184AF0);
  // All zero: only the halfword changes.
  PlaceU16(state + 0x32D4, 0x7777);
  ctx.r4.u64 = state;
  sub_820B5848(ctx, base());
  EXPECT_EQ(release.count(), 0u);
  EXPECT_EQ(U16(state + 0x32D4), 0);

  const uint32_t instances[8] = {0x82600000, 0, 0x82600100, 0, 0, 0, 0, 0x82600200};
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(state + 0x32AC + 4 * i, instances[i]);
  PlaceU32(state + 0x32CC, 0x82600300);
  PlaceU32(state + 0x32D0, 0x82600400);
  PlaceU16(state + 0x32D4, 0x7777);
  ctx.r4.u64 = state;
  sub_820B5848(ctx, base());
  ASSERT_EQ(release.count(), 4u);
  EXPECT_EQ(release.calls()[0].u32(3), 0x82600000u);
  EXPECT_EQ(release.calls()[1].u32(3), 0x82600100u);
  EXPECT_EQ(release.calls()[2].u32(3), 0x82600200u);
  EXPECT_EQ(release.calls()[3].u32(3), 0x82600300u);
  for (uint32_t off = 0x32AC; off <= 0x32D0; off += 4) EXPECT_EQ(U32(state + off), 0u) << off;
  EXPECT_EQ(U16(state + 0x32D4), 0);
}

TEST_F(WorldSetupTest, TrailRecordsAreReset) {
  GuestDouble reset(0x8214DDE0);
  ctx.r3.u64 = 0x827A7DD0;
  sub_820B58B8(ctx, base());
  ASSERT_EQ(reset.count(), 6u);
  for (uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(reset.calls()[i].u32(3), 0x827A7DD0 + 0x48E90 + 240 * i);
}

TEST_F(WorldSetupTest, TargetIsAimedAtTheFoundRecord) {
  PlaceF32(0x82000B30, 0.0625f);
  PlaceF32(0x8200D098, 2.75f);
  const uint32_t target = Alloc(0x50), holder = Alloc(16), body = Alloc(0xA70);
  const uint32_t state = Alloc(0xAC0), found = Alloc(0x280);
  PlaceU32(holder + 8, body);
  PlaceU32(body + 0xA68, state);
  PlaceU32(found + 0x278, 0x82777777);
  PlaceU8(state + 0xA7C + 2, 3);
  PlaceU8(state + 0xA7C + 1, 4);
  PlaceF32(state + 0xAA4 + 8, 1.5f);
  struct Case {
    const char* what;
    int8_t part;
    uint32_t found;
    uint64_t result;
    bool written;
  } cases[] = {
      {"a part of kind 3", 2, found, 1, true},
      {"nothing found", 2, 0, 0, false},
      {"another kind", 1, found, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t off = 0; off < 0x30; off += 4) PlaceU32(target + off, 0xEEEEEEEE);
    PlaceU32(target, holder);
    PlaceU8(target + 0x4D, static_cast<uint8_t>(c.part));
    const uint32_t answer = c.found;
    GuestDouble search(0x8225CB70, [answer](PPCContext& x, uint8_t*) { SetResult(x, answer); });
    ctx.r4.u64 = target;
    sub_820B5908(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result);
    EXPECT_EQ(search.count(), c.part == 2 ? 1u : 0u);
    if (search.count()) {
      EXPECT_EQ(search.calls()[0].u32(3), 0x82AFE6E0u);
    }
    if (c.written) {
      EXPECT_EQ(U32(target), 0x82777777u);
      EXPECT_EQ(F32(target + 0x10), 0.0625f);
      EXPECT_EQ(F32(target + 0x14), -1.5f);
      EXPECT_EQ(F32(target + 0x18), 0.0625f);
      EXPECT_EQ(F32(target + 0x20), 0.0625f);
      EXPECT_EQ(F32(target + 0x24), 2.75f);
      EXPECT_EQ(F32(target + 0x28), 0.0625f);
      EXPECT_EQ(U32(target + 0x1C), 0xEEEEEEEEu);
    } else {
      EXPECT_EQ(U32(target), holder);
      EXPECT_EQ(U32(target + 0x10), 0xEEEEEEEEu);
    }
  }
  ctx.r3.u64 = 0x82001000;
  sub_820B6778(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0x820010C0u);
}

}  // namespace
