// Proximity lists of world objects, named record slots, and the small world tests with the
// random float.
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

constexpr uint32_t kPools = 0x82ABBF70;

class ProximityTest : public GuestTest {
 protected:
  ProximityTest() {
    PlaceF32(0x820450A8, 100.0f);  // K1: within 10
    PlaceF32(0x82045070, 25.0f);   // K2: within 5
    PlaceF32(0x820450AC, 8.0f);    // K3
    PlaceF32(0x820450B0, 3.0f);    // K4
    o = Alloc(512);
    entries = Alloc(80 * 3);
    PlaceU8(o + 491, 7);
    PlaceU8(o + 488, 0);
    for (uint32_t i = 0; i < 18; ++i) PlaceU8(kPools + 257104 + i, 0);
    // Entry i: points A, B, C all at (10 i, 0, 0), active.
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t e = entries + 80 * i;
      for (uint32_t p : {0u, 16u, 48u}) PlaceVec3(e + p, 10.0f * float(i), 0, 0);
      PlaceU8(e + 64, 1);
    }
  }
  uint32_t Run(float x, uint32_t n = 3, uint32_t force = 0) {
    PlaceF32(o + 160, x);
    PlaceF32(o + 168, 0.0f);
    const uint32_t result = Alloc(4);
    PlaceU8(result, 0xEE);
    Call(ctx, base(), sub_8232C690, o, entries, n, result, force);
    return U8(result);
  }
  uint32_t o = 0, entries = 0;
  uint32_t busy_answer = 0, quiet_answer = 0;
  GuestDouble busy{0x82120AA0, [this](PPCContext& c, uint8_t*) { SetResult(c, busy_answer); }};
  GuestDouble quiet{0x820A5F00, [this](PPCContext& c, uint8_t*) { SetResult(c, quiet_answer); }};
};

TEST_F(ProximityTest, BitsListsAndDistances) {
  PlaceU8(o + 493, 0xF8);
  // At x = 12: entry 0 at 12 (outside K1), entry 1 at 2 (close), entry 2 at 8 (near, not close).
  EXPECT_EQ(Run(12.0f), 1u);
  EXPECT_EQ(U8(o + 493), 0xFA) << "bit 1 set, bits 0 and 2 cleared";
  EXPECT_EQ(U8(kPools + 257104 + 0), 0u);
  EXPECT_EQ(U8(kPools + 257104 + 1), 1u);
  EXPECT_EQ(U8(kPools + 255268 + 254 * 1), 7u);
  EXPECT_EQ(U8(kPools + 257104 + 2), 1u);
  EXPECT_EQ(F32(kPools + 249172 + 1016 * 0 + 4 * 7), 12.0f);
  EXPECT_EQ(F32(kPools + 249172 + 1016 * 2 + 4 * 7), 8.0f);
  EXPECT_EQ(U8(kPools + 257116 + 1), 1u) << "within K4 of entry 1";
  EXPECT_EQ(U8(kPools + 257116 + 2), 0u);
  EXPECT_EQ(U8(kPools + 257110 + 1), 1u);
  EXPECT_EQ(U8(kPools + 257110 + 2), 0u) << "8 is not below K3";
}

TEST_F(ProximityTest, QuietObjectsAndEmptyEntries) {
  quiet_answer = 1;
  PlaceU8(o + 493, 0xFF);
  EXPECT_EQ(Run(12.0f), 0u);
  EXPECT_EQ(U8(o + 493), 0xF8);
  EXPECT_EQ(F32(kPools + 249172 + 1016 * 1 + 4 * 7), 2.0f) << "distances still stored";
  EXPECT_EQ(U8(kPools + 257104 + 1), 0u);
  quiet_answer = 0;
  EXPECT_EQ(Run(12.0f, 0), 0u);
  PlaceU8(entries + 80 + 64, 0);
  PlaceU8(o + 493, 0x02);
  Run(50.0f);
  EXPECT_EQ(U8(o + 493), 0x02) << "an inactive entry keeps its bit";
}

TEST_F(ProximityTest, ListsKeepToTheirRoom) {
  for (int k = 0; k < 30; ++k) Run(10.5f);
  EXPECT_EQ(U8(kPools + 257116 + 1), 8u);
  EXPECT_EQ(U8(kPools + 257110 + 1), 25u);
  PlaceU8(kPools + 257104 + 1, 254);
  const uint8_t after = U8(kPools + 255268 + 254 * 2);
  Run(10.5f);
  EXPECT_EQ(U8(kPools + 257104 + 1), 254u) << "a full list takes no more";
  EXPECT_EQ(U8(kPools + 255268 + 254 * 2), after);
}

TEST_F(ProximityTest, NamedRecordSlots) {
  const uint32_t slot = Alloc(16);
  PlaceU32(0x82879670, 0x82900000);
  uint32_t found = 0;
  GuestDouble lookup{0x820A58C8, [&](PPCContext& c, uint8_t*) { SetResult(c, found); }};
  Call(ctx, base(), sub_82325900, slot, 0x1111u, 1u);
  EXPECT_EQ(lookup.count(), 2u);
  EXPECT_EQ(lookup.calls()[0].u32(4), 0x820451B4u);
  EXPECT_EQ(lookup.calls()[1].u32(3), 0x82900000u);
  EXPECT_EQ(U32(slot), 0x1111u);
  found = 0x4444;
  Call(ctx, base(), sub_82325900, slot, 0x2222u, 0u);
  EXPECT_EQ(lookup.count(), 3u) << "not found earlier: looked up again, +8 only with the flag";
  EXPECT_EQ(U32(slot + 4), 0x4444u);
  EXPECT_EQ(U32(slot + 8), 0u);
  EXPECT_EQ(U8(slot + 12), 0u);
  Call(ctx, base(), sub_82325900, slot, 0x3333u, 1u);
  EXPECT_EQ(U32(slot + 8), 0x4444u);
  EXPECT_EQ(Call(ctx, base(), sub_823259B8, slot, 0x5555u).u32(), 1u);
  EXPECT_EQ(U32(slot), 0x5555u);
  EXPECT_EQ(U8(slot + 12), 1u);
  Call(ctx, base(), sub_823258E8, slot);
  EXPECT_EQ(U32(slot + 4) | U32(slot + 8) | U32(slot) | U8(slot + 12), 0u);
}

TEST_F(ProximityTest, SmallWorldTests) {
  const uint32_t result = Alloc(4), image = Alloc(128);
  PlaceU32(0x82CDED04, image);
  uint32_t answer = 0;
  GuestDouble ring{0x820C0170, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); }};
  struct Case {
    uint32_t found, record104, result;
    uint8_t stored;
  } cases[] = {
      {3, 0, 1, 3}, {0xFFFFFFFF, 0, 0, 0xFF}, {0xFFFFFFFF, 0x1234, 1, 0xFF}, {0x80, 0, 0, 0x80}};
  for (const Case& c : cases) {
    answer = c.found;
    PlaceU32(image + 104, c.record104);
    EXPECT_EQ(Call(ctx, base(), sub_82327078, 1u, 2u, result).u32(), c.result) << c.found;
    EXPECT_EQ(U8(result), c.stored);
  }
  const uint32_t a = Alloc(16), b = Alloc(16);
  const struct {
    uint8_t ka, kb;
    int32_t order;
  } keys[] = {{1, 2, -1}, {2, 2, 1}, {0x80, 0x7F, -1}, {0x7F, 0x80, 1}};
  for (const auto& k : keys) {
    PlaceU8(a + 9, k.ka);
    PlaceU8(b + 9, k.kb);
    EXPECT_EQ(Call(ctx, base(), sub_8232BBF8, a, b).s32(), k.order);
  }
  PlaceU8(a + 625, 255);
  EXPECT_EQ(Call(ctx, base(), sub_82335620, a).u32(), 1u);
  PlaceU8(a + 625, 254);
  EXPECT_EQ(Call(ctx, base(), sub_82335620, a).u32(), 0u);

  PlaceF32(0x82044E28, 2.3283064e-10f);
  PlaceF32(0x8200F970, 4.0f);
  PlaceF32(0x82045040, -2.0f);
  PlaceU32(0x82AFABB8, 0x00010000);
  PlaceU32(0x82AFABBC, 0);
  const float first = float(Call(ctx, base(), sub_8232CC08).f64());
  EXPECT_EQ(first, std::fmaf(1.0f * 2.3283064e-10f, 4.0f, -2.0f));
  Call(ctx, base(), sub_8232CC08);
  EXPECT_EQ(U32(0x82AFABB8), 0x00010001u);
  EXPECT_EQ(U32(0x82AFABBC), 0x00010002u);
}

}  // namespace
