// Recorder requests: the snapshot count with its request, the jump to the first snapshot at or
// after a time, per-player frame-record entries, and race options from a loaded image header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kStore = 0x82AFE440, kClock = 0x82AB6FA4, kModeHalf = 0x82CE4B1C;
constexpr uint32_t kOptions = 0x82A52D50, kSetup = 0x82D13080, kEntity = 0x828765E0;

class StateImageRequestsTest : public GuestTest {
 protected:
  StateImageRequestsTest() {
    PlaceF32(kClock, 50.0f);
    for (uint32_t k = 0; k < 4; ++k) {
      headers[k] = Alloc(80);
      PlaceU32(kStore + 164 + 4 * k, headers[k]);
    }
  }
  void SetTimes(std::initializer_list<float> times) {
    uint32_t k = 0;
    for (float t : times) PlaceF32(headers[k++] + 56, t);
    PlaceU32(kStore + 540, k);
  }
  uint32_t Jump(uint32_t scope, double offset) {
    PlaceU8(kStore + 552, 0);
    PlaceU32(kStore + 556, 0x99);
    PlaceU16(kModeHalf, 0);
    return Call(ctx, base(), sub_82324660, kStore, 0u, scope, offset).u32();
  }
  uint32_t headers[4] = {};
};

TEST_F(StateImageRequestsTest, NameAndSnapshotRequest) {
  EXPECT_EQ(Call(ctx, base(), sub_823241A0, kStore).u32(), kStore + 596);
  PlaceU32(kStore + 540, 5);
  PlaceU8(kStore + 551, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82324328, kStore).u32(), 5u);
  EXPECT_EQ(U8(kStore + 551), 1);
}

TEST_F(StateImageRequestsTest, JumpToTheFirstSnapshotAtOrAfterATime) {
  struct Case {
    const char* what;
    std::initializer_list<float> times;
    uint32_t scope;
    double offset;
    int32_t k;  // -1: no request
  } cases[] = {
      {"first not older", {10, 40, 60, 70}, 0xFFFFFFFF, -15.0, 1},
      {"exact time matches", {10, 40, 60, 70}, 0xFFFFFFFF, 10.0, 2},
      {"newest left out", {10, 40, 60, 70}, 0, 15.0, 2},
      {"newest searched", {10, 40, 60, 70}, 0xFFFFFFFF, 15.0, 3},
      {"later than all, newest after the clock", {10, 40, 60, 70}, 0, 30.0, 2},
      {"later than all, newest before the clock", {10, 20, 30, 45}, 0xFFFFFFFF, 30.0, -1},
      {"not a number matches", {10, NAN, 60, 70}, 0xFFFFFFFF, 5.0, 1},
      {"empty table", {}, 0xFFFFFFFF, 0.0, -1},
      {"single snapshot left out", {60}, 0, 0.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetTimes(c.times);
    PlaceU32(kStore + 536, 7);
    EXPECT_EQ(Jump(c.scope, c.offset), c.k >= 0 ? 1u : 0u);
    if (c.k >= 0) {
      EXPECT_EQ(int32_t(U32(kStore + 556)), c.k);
      EXPECT_EQ(U8(kStore + 552), 1);
      EXPECT_EQ(int32_t(U32(kStore + 536)), -1);
      EXPECT_EQ(U32(kStore + 564), 0u);
      EXPECT_EQ(U16(kModeHalf), 3);
    } else {
      EXPECT_EQ(U8(kStore + 552), 0);
      EXPECT_EQ(U32(kStore + 556), 0x99u);
      EXPECT_EQ(U32(kStore + 536), 7u);
    }
  }
}

TEST_F(StateImageRequestsTest, PerPlayerEntriesFollowTheMode) {
  GuestDouble record{0x820BED10}, replay{0x820BED80};
  const uint32_t block = Alloc(16), vector = Alloc(16);
  for (uint32_t i = 0; i < 16; i += 4) PlaceU32(block + i, 0xB10C0000 + i);
  struct Case {
    uint8_t active, playback;
    uint32_t result, recorded, replayed;
  } cases[] = {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    PlaceU8(kStore + 548, c.active);
    PlaceU8(kStore + 549, c.playback);
    EXPECT_EQ(Call(ctx, base(), sub_823243D8, kStore, 3u, block, vector).u32(), c.result);
    EXPECT_EQ(record.count(), c.recorded);
    EXPECT_EQ(replay.count(), c.replayed);
  }
  EXPECT_EQ(record.calls()[0].u32(3), kStore + 256);
  EXPECT_EQ(record.calls()[0].u32(4), 3u);
  EXPECT_EQ(record.calls()[0].u32(5), block);
  EXPECT_EQ(record.calls()[0].u32(6), vector);
  const auto& r = replay.calls()[0];
  EXPECT_EQ(r.u32(4), 3u);
  EXPECT_NE(r.u32(5), block) << "played-back entries are not handed to the caller";
  EXPECT_NE(r.u32(6), vector);
}

class RaceOptionsTest : public GuestTest {
 protected:
  RaceOptionsTest() {
    rex::StoreU64(base(), kStore + 8, 0x7EAC000000000001ull);
    rex::StoreU64(base(), kStore + 16, 0x5E5500000000002ull);
    for (uint32_t j = 0; j < 6; ++j) {
      rex::StoreU64(base(), kStore + 24 + 8 * j, 0x1D00 + j);
      PlaceU8(kStore + 72 + j, j == 1 ? 0xFF : uint8_t(j));
    }
    PlaceU32(kStore + 84, 0x4D4F4445);
    PlaceU32(kStore + 88, 6);
    PlaceU32(kStore + 92, 1);
    PlaceU32(kStore + 96, 3);
    for (uint32_t e = 0; e < 10; ++e) {
      PlaceU32(0x82044F10 + 12 * e, 100 + e);
      PlaceU32(0x82044F10 + 12 * e + 4, 200 + e);
      PlaceU32(0x82044F10 + 12 * e + 8, 300 + e);
    }
    PlaceU32(0x82824E40, 0x82400000);
    found = Alloc(72);
    for (uint32_t i = 0; i < 72; ++i) PlaceU8(found + i, uint8_t(i + 1));
    for (uint32_t i = 0; i < 96; i += 4) PlaceU32(kSetup + i, 0xEEEEEEEE);
    PlaceU32(kEntity + 32, 0);
    PlaceU8(kOptions + 637, 0);
  }
  uint32_t Apply() { return Call(ctx, base(), sub_823247C0, kStore).u32(); }
  uint32_t found = 0;
  GuestDouble code{0x822D2C68, [](PPCContext& c, uint8_t*) { SetResult(c, 4); }};
  GuestDouble progress{0x820FAD88, [](PPCContext& c, uint8_t*) { SetResult(c, 0xC0FFEEull); }};
  GuestDouble content{0x820FAF08, [this](PPCContext& c, uint8_t*) {
                        SetResult(c, c.r4.u64 == 0xC0FFEEull ? found : 0);
                      }};
  GuestDouble state{0x82203578}, component{0x820A38E8}, clear{0x821F6A20};
};

TEST_F(RaceOptionsTest, UnknownModeKeyOnlyCopiesTheHeader) {
  EXPECT_EQ(Apply(), 0u);
  EXPECT_EQ(rex::LoadU64(base(), kOptions), 0x7EAC000000000001ull);
  EXPECT_EQ(rex::LoadU64(base(), kOptions + 296), 0x5E5500000000002ull);
  EXPECT_EQ(rex::LoadU64(base(), kOptions + 424 + 40), 0x1D05u);
  EXPECT_EQ(int32_t(U32(kOptions + 472 + 4)), -1) << "signed bytes widened";
  EXPECT_EQ(U32(kOptions + 472 + 20), 5u);
  EXPECT_EQ(U32(kOptions + 316), 6u);
  EXPECT_EQ(U32(kOptions + 332), 1u);
  EXPECT_EQ(U32(kOptions + 336), 3u);
  EXPECT_EQ(U8(kOptions + 637), 0);
  EXPECT_EQ(U32(kEntity + 32), 0u);
  EXPECT_EQ(component.count() + code.count(), 0u);
}

TEST_F(RaceOptionsTest, KnownModeKeySetsTheRaceUp) {
  PlaceU32(0x82044F10 + 12 * 4, 0x4D4F4445);
  PlaceU32(0x82044F10 + 12 * 7, 0x4D4F4445);  // a later twin: the first wins
  EXPECT_EQ(Apply(), 1u);
  EXPECT_EQ(U32(kOptions + 320), 204u);
  EXPECT_EQ(U32(kSetup + 16), 304u);
  EXPECT_EQ(U8(kOptions + 637), 1);
  EXPECT_EQ(U8(kOptions + 644), 1);
  EXPECT_EQ(U32(kOptions + 516), 4u);
  EXPECT_EQ(U32(kOptions + 552), kEntity);
  EXPECT_EQ(U32(kOptions + 556), kSetup);
  EXPECT_EQ(U32(kEntity + 32), 0x4D4F4445u);
  EXPECT_EQ(U32(kEntity + 56), kSetup);
  EXPECT_EQ(U32(kEntity + 60), 1u);
  EXPECT_EQ(rex::LoadU64(base(), kSetup), 0x7EAC000000000001ull);
  EXPECT_EQ(rex::LoadU64(base(), kSetup + 8), 0x5E5500000000002ull);
  EXPECT_EQ(U8(kSetup + 20), 0);
  for (uint32_t i = 0; i < 72; ++i) EXPECT_EQ(U8(kSetup + 24 + i), i + 1) << i;
  EXPECT_EQ(progress.calls()[0].u32(3), 0x82400000u);
  EXPECT_EQ(progress.calls()[0].u32(4), 0u);
  EXPECT_EQ(state.calls()[0].u32(3), kOptions);
  ASSERT_EQ(component.count(), 1u);
  EXPECT_EQ(component.calls()[0].u32(3), 0x82A59E98u);
  EXPECT_EQ(component.calls()[0].arg(4), 0x94483A2578410651ull);
  EXPECT_EQ(component.calls()[0].u32(5), 0u);
  EXPECT_EQ(clear.count(), 1u);

  // No content entry for the key: the set-up record's copied bytes stay.
  progress.calls();
  for (uint32_t i = 0; i < 72; ++i) PlaceU8(kSetup + 24 + i, 0x77);
  GuestDouble none{0x820FAF08, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  EXPECT_EQ(Apply(), 1u);
  EXPECT_EQ(U8(kSetup + 24), 0x77);
}

}  // namespace
