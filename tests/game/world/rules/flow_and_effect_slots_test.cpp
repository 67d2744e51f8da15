// The flow-step queue's advance and start, and the effect slot pool's allocation and filling.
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

constexpr uint32_t kQueue = 0x825E5600;

class FlowQueueTest : public GuestTest {
 protected:
  void Fill(uint32_t count) {
    for (uint32_t k = 0; k < 6; ++k) {
      rex::StoreU64(base(), kQueue + 8 + 8 * k, 0x1000 + k);
      PlaceU32(kQueue + 56 + 4 * k, 0x20 + k);
    }
    PlaceU32(kQueue + 80, count);
    PlaceU8(kQueue + 154, 0);
  }
  uint32_t Advance() { return Call(ctx, base(), sub_820C5C88, kQueue).u32(); }
  GuestDouble enter{0x820A38E8};
};

TEST_F(FlowQueueTest, SixStepsThenEmpty) {
  Fill(6);
  PlaceU32(kQueue + 104, 9);
  for (uint32_t k = 1; k <= 5; ++k) {
    EXPECT_EQ(Advance(), 1u) << k;
    EXPECT_EQ(enter.calls().back().u32(3), 0x82A59E98u);
    EXPECT_EQ(enter.calls().back().arg(4), 0x1000u + k);
    EXPECT_EQ(enter.calls().back().u32(5), 0x20u + k);
    EXPECT_EQ(enter.calls().back().u32(6), 1u) << "forced";
    EXPECT_EQ(U8(kQueue + 154), k);
  }
  EXPECT_EQ(Advance(), 0u);
  EXPECT_EQ(enter.count(), 5u);
  EXPECT_EQ(U32(kQueue + 80), 0u);
  EXPECT_EQ(U32(kQueue), 1u);
  EXPECT_EQ(rex::LoadU64(base(), kQueue + 8 + 40), 0u);
  EXPECT_EQ(U32(kQueue + 104), 0u);
  EXPECT_EQ(U8(kQueue + 154), 0u);
}

TEST_F(FlowQueueTest, OneStepAndAnEmptyQueue) {
  Fill(1);
  EXPECT_EQ(Advance(), 0u) << "one step: emptied at once";
  EXPECT_EQ(enter.count(), 0u);
  EXPECT_EQ(Advance(), 1u) << "an emptied queue posts entry 1's cleared key";
  EXPECT_EQ(enter.calls()[0].arg(4), 0u);
  EXPECT_EQ(U8(kQueue + 154), 1u);
  for (int k = 0; k < 4; ++k) Advance();
  EXPECT_EQ(U8(kQueue + 154), 5u);
  EXPECT_EQ(Advance(), 0u) << "no entry after the sixth";
  EXPECT_EQ(U8(kQueue + 154), 5u);
}

TEST_F(FlowQueueTest, StartHandsTheRequestOn) {
  GuestDouble start{0x820AD830, [](PPCContext& c, uint8_t*) { SetResult(c, 7); }};
  const uint32_t request = Alloc(64);
  PlaceU32(request + 40, 0x11);
  rex::StoreU64(base(), request + 48, 0x2222333344445555ull);
  PlaceU32(request + 56, 0x66);
  EXPECT_EQ(Call(ctx, base(), sub_820C5C68, request).u32(), 7u);
  EXPECT_EQ(start.calls()[0].u32(3), kQueue);
  EXPECT_EQ(start.calls()[0].arg(4), 0x2222333344445555ull);
  EXPECT_EQ(start.calls()[0].u32(5), 0x66u);
  EXPECT_EQ(start.calls()[0].u32(6), 0x11u);
  EXPECT_EQ(start.calls()[0].u32(7), 0u);
}

class EffectSlotPoolTest : public GuestTest {
 protected:
  EffectSlotPoolTest() { pool = Alloc(2048); }
  uint32_t Take(uint32_t key) { return Call(ctx, base(), sub_820CCDE0, pool, key).u32(); }
  uint32_t pool = 0;
};

TEST_F(EffectSlotPoolTest, HighestFreeRecordAndSevenPerKey) {
  EXPECT_EQ(Take(5), pool + 80 * 15);
  EXPECT_EQ(Take(5), pool + 80 * 14);
  for (int k = 0; k < 5; ++k) Take(5);
  EXPECT_EQ(Take(5), 0u) << "seven already";
  EXPECT_EQ(Take(6), pool + 80 * 8);
  for (int k = 0; k < 8; ++k) Take(7 + k);
  EXPECT_EQ(Take(99), 0u) << "all sixteen in use";
  EXPECT_EQ(rex::LoadU64(base(), pool + 1280), 0xFFFFull);
}

TEST_F(EffectSlotPoolTest, RecordsFilledPerAttachment) {
  const struct {
    uint32_t a;
    float v;
  } k[] = {{0x825E205C, 3.0f}, {0x825E2060, 0.5f},  {0x82010CC4, 0.0f}, {0x82000B30, 0.0f},
           {0x82846660, 9.5f}, {0x8200FDF8, 1.25f}, {0x825E2058, 2.5f}};
  for (const auto& c : k) PlaceF32(c.a, c.v);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  const uint32_t object = Alloc(2800), model = Alloc(256), def = Alloc(16), aux = Alloc(2800);
  const uint32_t transform = Alloc(64), anchor = Alloc(64);
  PlaceU32(object + 516, transform);
  PlaceU32(object + 632, 0x42);
  PlaceU32(object + 2660, model);
  PlaceU32(model + 128, def);
  PlaceU32(object + 2664, aux);
  PlaceU32(object + 2668 + 4, anchor);
  PlaceU32(object + 2668, anchor);
  PlaceVec3(anchor + 48, 3.0f, 2.0f, 4.0f);
  PlaceF32(aux + 2724 + 4, 0.5f);
  // Transform: rows x, y, z swapped to z, x, y; translation (10, 20, 30).
  PlaceVec3(transform, 0.0f, 0.0f, 1.0f);
  PlaceVec3(transform + 16, 1.0f, 0.0f, 0.0f);
  PlaceVec3(transform + 32, 0.0f, 1.0f, 0.0f);
  PlaceVec3(transform + 48, 10.0f, 20.0f, 30.0f);
  PlaceU32(transform + 60, 0x3F800000);
  PlaceU8(def + 9, 0);
  Call(ctx, base(), sub_820CCF70, pool, object);
  EXPECT_EQ(F32(pool + 2008), 9.0f);
  EXPECT_EQ(F32(pool + 2028), 0.25f);
  EXPECT_EQ(rex::LoadU64(base(), pool + 1280), 0u) << "no attachments";
  PlaceU8(def + 9, 2);
  Call(ctx, base(), sub_820CCF70, pool, object);
  const uint32_t s = pool + 80 * 14;  // attachment 1
  EXPECT_EQ(U32(s), 0x42u);
  EXPECT_EQ(F32(s + 20), 1.5f) << "lowered by its height offset";
  EXPECT_FLOAT_EQ(F32(s + 32), 1.0f) << "(x, the fixed y, zero) made unit";
  EXPECT_EQ(F32(s + 36), 0.0f);
  EXPECT_EQ(F32(s + 40), 0.0f);
  EXPECT_EQ(F32(s + 64), 9.5f);
  EXPECT_EQ(F32(s + 68), 1.25f);
  EXPECT_EQ(F32(s + 72), 2.5f);
  EXPECT_EQ(F32(s + 48), 10.0f + 1.5f);
  EXPECT_EQ(F32(s + 52), 20.0f + 4.0f);
  EXPECT_EQ(F32(s + 56), 30.0f + 3.0f);
  EXPECT_EQ(U32(s + 60), 0x3F800000u);
  EXPECT_EQ(U8(s + 77), 1u);
}

}  // namespace
