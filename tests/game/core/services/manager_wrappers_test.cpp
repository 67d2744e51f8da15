// Online manager wrappers: the list view's answers clamped to -1, the per-entry routine and the
// ready-entry search, the record lookup, setters and accessors, and a peer record's shut-down.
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

constexpr uint32_t M = 0x82A673D0;
constexpr uint32_t kVt = 0x82510000;
constexpr uint32_t kView = 0x40050000;

class ManagerWrappersTest : public GuestTest {
 protected:
  ManagerWrappersTest() {
    for (uint32_t o = 0; o < 4700; o += 4) PlaceU32(M + o, 0);
    const uint32_t table = Alloc(512);
    for (uint32_t s = 0; s < 128; ++s) PlaceU32(table + 4 * s, kVt + 4 * s);
    PlaceU32(M, table);
    PlaceU32(M + 4576, kView);
  }
  int32_t count_ = 3;
  GuestDouble entries{kVt + 4 * 78, [this](PPCContext& c, uint8_t*) { SetResult(c, count_); }};
};

TEST_F(ManagerWrappersTest, ListViewAnswers) {
  int32_t answer = -5;
  GuestDouble view_count(0x824077B8, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  GuestDouble entry(0x82407998, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  for (int32_t a : {-5, -1, -200, 0, 7}) {
    answer = a;
    EXPECT_EQ(Call(ctx, base(), sub_82369180, M).s32(), a < 0 ? -1 : a);
    EXPECT_EQ(Call(ctx, base(), sub_823691E0, M, 2u, 0x11u, 0x22u).s32(), a < 0 ? -1 : a);
  }
  EXPECT_EQ(view_count.calls()[0].u32(3), kView);
  EXPECT_EQ(entry.calls()[0].u32(4), 2u);
  EXPECT_EQ(entry.calls()[0].u32(6), 0x22u);

  uint32_t produced = 1;
  GuestDouble per_entry(0x824082C8, [&](PPCContext& c, uint8_t*) { SetResult(c, produced); });
  EXPECT_EQ(Call(ctx, base(), sub_82369240, M, -1, 5u, 6u, 7u).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82369240, M, 3, 5u, 6u, 7u).u32(), 1u);
  EXPECT_EQ(per_entry.count(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82369240, M, 2, 5u, 6u, 7u).u32(), 2u);
  const auto& call = per_entry.calls()[0];
  EXPECT_EQ(call.u32(3), kView);
  EXPECT_EQ(call.u32(4), 5u);
  EXPECT_EQ(call.u32(5), 2u);
  EXPECT_EQ(call.u32(6), 6u);
  EXPECT_EQ(call.u32(7), 7u);
  produced = 0;
  EXPECT_EQ(Call(ctx, base(), sub_82369240, M, 0, 5u, 6u, 7u).u32(), 1u);
}

TEST_F(ManagerWrappersTest, ReadyEntrySearch) {
  uint32_t states[3] = {0x10, 0x01000010, 0x01000000};
  int32_t refuse_at = -1;
  GuestDouble state(0x824081B8, [&](PPCContext& c, uint8_t* b) {
    if (c.r4.s32 == refuse_at) {
      SetResult(c, static_cast<uint32_t>(-6));
      return;
    }
    rex::StoreU32(b, c.r5.u32, states[c.r4.u32]);
    SetResult(c, 0);
  });
  EXPECT_EQ(Call(ctx, base(), sub_82369320, M).s32(), 1);
  refuse_at = 1;
  EXPECT_EQ(Call(ctx, base(), sub_82369320, M).s32(), -1);
  const size_t reads = state.count();
  count_ = 0;
  EXPECT_EQ(Call(ctx, base(), sub_82369320, M).s32(), -1);
  EXPECT_EQ(state.count(), reads);
}

TEST_F(ManagerWrappersTest, RecordLookupSettersAndAccessors) {
  uint32_t found = 0;
  GuestDouble lookup(0x824109D0, [&](PPCContext& c, uint8_t*) { SetResult(c, found); });
  GuestDouble changed(kVt + 12, [](PPCContext& c, uint8_t*) { SetResult(c, 9); });
  PlaceU32(M + 4640, 0x40060000);
  EXPECT_EQ(Call(ctx, base(), sub_823694B0, M, 1u, 2u, 3u).u32(), 1u);
  found = 1;
  EXPECT_EQ(Call(ctx, base(), sub_823694B0, M, 1u, 2u, 3u).u32(), 9u);
  EXPECT_EQ(lookup.calls()[0].u32(3), 0x40060000u);
  EXPECT_EQ(lookup.calls()[0].u32(4), 0u);
  EXPECT_EQ(lookup.calls()[0].u32(7), 3u);

  EXPECT_EQ(Call(ctx, base(), sub_82368578, M, 0x82500A00u, 0x5u).u32(), 1u);
  EXPECT_EQ(U32(M + 4552), 0x82500A00u);
  EXPECT_EQ(U32(M + 4556), 5u);
  Call(ctx, base(), sub_82369910, M, 0x82500B00u, 0x6u);
  EXPECT_EQ(U32(M + 4440), 0x82500B00u);
  EXPECT_EQ(U32(M + 4444), 6u);
  const uint32_t object = Alloc(512);
  EXPECT_EQ(Call(ctx, base(), sub_8236A0B0, object, 1u, 2u).u32(), 0u);
  EXPECT_EQ(U32(object + 224), 1u);
  EXPECT_EQ(U32(object + 228), 2u);
  EXPECT_EQ(Call(ctx, base(), sub_8236A108, object, 3u).u32(), 1u);
  EXPECT_EQ(U32(object + 4), 3u);
  PlaceU32(object + 8, 0xAAAA);
  EXPECT_EQ(Call(ctx, base(), sub_8236A0D8, 0u, 0u, object + 8).u32(), 0u);
  EXPECT_EQ(U32(object + 8), 0u);
  PlaceU32(M + 4660, 0x40070000);
  EXPECT_EQ(Call(ctx, base(), sub_823695D0, M).u32(), 0x40070000u);
  PlaceU32(object + 400, 0x1234);
  EXPECT_EQ(Call(ctx, base(), sub_82369DE8, object).u32(), 0x1234u);
  Call(ctx, base(), sub_82368148, object);

  GuestDouble release(0x82366690, [](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadU32(b, c.r3.u32 + 4688), 0u);
    EXPECT_EQ(rex::LoadU32(b, c.r3.u32 + 4692), 0u);
  });
  PlaceU32(M + 4688, 1);
  PlaceU32(M + 4692, 2);
  Call(ctx, base(), sub_8236AE58, M);
  EXPECT_EQ(release.count(), 1u);
}

TEST_F(ManagerWrappersTest, PeerShutDown) {
  GuestDouble close(
      0x823612D0, [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r3.u32 + 216, 0xFFFFFFFF); });
  GuestDouble stop(0x8240A848);
  GuestDouble free_fn(0x8240AFD8);
  const uint32_t peer = Alloc(220);
  PlaceU32(peer + 216, 0x31);
  PlaceU32(peer + 112, 0x40080000);
  PlaceU8(peer + 64, 1);
  Call(ctx, base(), sub_8236AD40, peer);
  EXPECT_EQ(close.count(), 1u);
  EXPECT_EQ(stop.calls()[0].u32(3), 0x40080000u);
  EXPECT_EQ(free_fn.calls()[0].u32(4), 0u);
  EXPECT_EQ(U32(peer + 112), 0u);
  EXPECT_EQ(U8(peer + 64), 0);
  Call(ctx, base(), sub_8236AD40, peer);
  EXPECT_EQ(close.count(), 1u);
  EXPECT_EQ(stop.count(), 1u);
}

}  // namespace
