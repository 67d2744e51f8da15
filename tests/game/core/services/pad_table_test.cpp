// Pad state table and pad records: the port query, the flag handed to bound records, unbinding,
// the record initialiser and accessors; and vibration levels turned into motor speeds, sent with
// both motors, and kept when refused.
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

constexpr uint32_t kNeutral = 0x82000B30;
constexpr uint32_t kSettings = 0x820466A8;
constexpr uint32_t kLevelToSpeed = 0x820466C4;
constexpr uint32_t kSpeedToLevel = 0x82697AAC;
constexpr uint32_t kTakeFlag = 0x82500008;
constexpr uint32_t kUnbind = 0x82500010;

class PadTableTest : public GuestTest {
 protected:
  PadTableTest() {
    table_ = Alloc(120);
    for (uint32_t i = 0; i < 120; ++i) PlaceU8(table_ + i, 0xDB);
    class_table_ = Alloc(32);
    PlaceU32(class_table_ + 8, kTakeFlag);
    PlaceU32(class_table_ + 16, kUnbind);
    for (uint32_t& r : records_) {
      r = Alloc(220);
      for (uint32_t i = 0; i < 220; ++i) PlaceU8(r + i, 0xDB);
      PlaceU32(r, class_table_);
    }
    PlaceF32(kNeutral, 0.125f);
  }
  uint32_t table_ = 0;
  uint32_t class_table_ = 0;
  uint32_t records_[4] = {};
};

TEST_F(PadTableTest, PortQueryMarksPresentPortsWithTheSecondState) {
  // Ports 1 and 3 answer; each query of a port answers a different packet number.
  uint32_t packet = 100;
  GuestDouble get_state(0x825AFE90, [&](PPCContext& c, uint8_t* b) {
    const uint32_t port = c.r3.u32;
    if (port == 1 || port == 3) {
      rex::StoreU32(b, c.r4.u32, ++packet);
      rex::StoreU16(b, c.r4.u32 + 4, 0x1000 + port);
      rex::StoreU8(b, c.r4.u32 + 6, 0x40);
      rex::StoreU8(b, c.r4.u32 + 7, 0x41);
      for (uint32_t k = 0; k < 4; ++k) rex::StoreU16(b, c.r4.u32 + 8 + 2 * k, 0x7000 + k);
      SetResult(c, 0);
    } else {
      SetResult(c, 1167);  // not connected
    }
  });
  Call(ctx, base(), sub_82360D70, table_);
  ASSERT_EQ(get_state.count(), 6u);
  for (uint32_t p = 0; p < 4; ++p) {
    const uint32_t e = table_ + 24 * p;
    const bool present = p == 1 || p == 3;
    EXPECT_EQ(U8(e + 20), present ? 1 : 0) << p;
    EXPECT_EQ(U32(e), present ? 2u : 0u) << p;
    EXPECT_EQ(Call(ctx, base(), sub_82360BF8, table_, p).u32(), present ? 2u : 0u);
    if (present) {
      EXPECT_EQ(U16(e + 8), 0x1000 + p);
      EXPECT_EQ(U16(e + 18), 0x7003);
    } else {
      EXPECT_EQ(U32(e + 4), 0xDBDBDBDBu) << "an absent port keeps its state";
    }
  }
  // The entry holds the second query's packet.
  EXPECT_EQ(U32(table_ + 24 + 4), 102u);
  EXPECT_EQ(U32(table_ + 72 + 4), 104u);
  EXPECT_EQ(get_state.calls()[2].u32(4), table_ + 24 + 4);
}

TEST_F(PadTableTest, FlagReachesBoundRecordsInPortOrder) {
  for (uint32_t p = 0; p < 4; ++p) PlaceU32(table_ + 96 + 4 * p, 0);
  PlaceU32(table_ + 96 + 12, records_[3]);
  PlaceU32(table_ + 96 + 4, records_[1]);
  PlaceU8(table_ + 116, 0);
  GuestDouble take(kTakeFlag);
  Call(ctx, base(), sub_82360C10, table_, 0u);
  EXPECT_EQ(take.count(), 0u);
  Call(ctx, base(), sub_82360C10, table_, 0x301u);
  EXPECT_EQ(U8(table_ + 116), 1);
  ASSERT_EQ(take.count(), 2u);
  EXPECT_EQ(take.calls()[0].u32(3), records_[1]);
  EXPECT_EQ(take.calls()[0].u32(4) & 0xFF, 1u);
  EXPECT_EQ(take.calls()[1].u32(3), records_[3]);
  Call(ctx, base(), sub_82360C10, table_, 1u);
  EXPECT_EQ(take.count(), 2u);
}

TEST_F(PadTableTest, UnbindingTableAndRecord) {
  // The record's own unbind through its class table, the table's binding and count.
  GuestDouble unbind(kUnbind);
  PlaceU32(table_ + 96 + 8, records_[2]);
  PlaceU32(table_ + 112, 2);
  Call(ctx, base(), sub_82360D08, table_, records_[2], 2u);
  EXPECT_EQ(unbind.calls()[0].u32(3), records_[2]);
  EXPECT_EQ(U32(table_ + 96 + 8), 0u);
  EXPECT_EQ(U32(table_ + 112), 1u);

  const uint32_t r = records_[0];
  PlaceU32(r + 208, table_);
  PlaceU32(r + 212, 2);
  Call(ctx, base(), sub_82360B00, r);
  EXPECT_EQ(U32(r + 208), 0u);
  EXPECT_EQ(U32(r + 212), 0xFFFFFFFFu);
  PlaceU32(r + 212, 5);
  Call(ctx, base(), sub_82360B00, r);
  EXPECT_EQ(U32(r + 212), 5u) << "a free record is left as it is";
}

TEST_F(PadTableTest, RecordInitialiserAndAccessors) {
  const float c[5] = {0.21f, 0.33f, 0.47f, 0.59f, 0.61f};
  for (uint32_t k = 0; k < 5; ++k) PlaceF32(kSettings + 4 * k, c[k]);
  const uint32_t r = records_[0];
  Call(ctx, base(), sub_823607A0, r);
  EXPECT_EQ(U32(r), class_table_);
  EXPECT_EQ(U8(r + 8), 0);
  for (uint32_t i = 0; i < 28; ++i) {
    EXPECT_EQ(U8(r + 9 + i), 0);
    EXPECT_EQ(U8(r + 37 + i), 0);
    EXPECT_EQ(F32(r + 68 + 4 * i), 0.125f);
  }
  const float settings[7] = {c[0], c[1], c[2], c[3], c[4], c[3], c[0]};
  for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(F32(r + 180 + 4 * k), settings[k]) << k;
  EXPECT_EQ(U32(r + 208), 0u);
  EXPECT_EQ(U32(r + 212), 0xFFFFFFFFu);
  EXPECT_EQ(U16(r + 216), 0);
  EXPECT_EQ(U16(r + 218), 0);
  EXPECT_EQ(U32(r + 4), 2u);

  PlaceU8(r + 8, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82360838, r).u32() & 0xFF, 1u);
  PlaceF32(r + 68, 0.75f);
  PlaceF32(r + 68 + 4 * 27, -0.5f);
  PlaceF32(r + 68 + 4 * 28, 9.0f);  // past the values: never read
  struct Case {
    uint32_t index;
    float value;
  };
  for (const Case cs :
       {Case{0, 0.75f}, Case{27, -0.5f}, Case{28, 0.125f}, Case{0xFFFFFFFF, 0.125f}}) {
    EXPECT_EQ(Call(ctx, base(), sub_82360840, r, cs.index).f32(), cs.value) << cs.index;
  }
}

TEST_F(PadTableTest, VibrationLevelsAndRefusals) {
  PlaceF32(kLevelToSpeed, 65535.0f);
  PlaceF32(kSpeedToLevel, 1.0f / 65535.0f);
  const uint32_t r = records_[0];
  PlaceU8(r + 8, 1);
  PlaceU32(r + 212, 2);
  PlaceU16(r + 216, 0x1111);
  PlaceU16(r + 218, 0x2222);
  uint32_t refuse = 0;
  uint16_t sent_left = 0, sent_right = 0;
  GuestDouble set_state(0x825AFEA0, [&](PPCContext& c, uint8_t* b) {
    sent_left = rex::LoadU16(b, c.r4.u32);
    sent_right = rex::LoadU16(b, c.r4.u32 + 2);
    SetResult(c, refuse);
  });

  struct Case {
    bool right;
    float level;
    uint16_t speed;
  };
  const Case cases[] = {{false, 0.0f, 0},     {false, 1.0f, 65535}, {false, 0.5f, 32767},
                        {false, 1.5f, 32766}, {true, 0.25f, 16383}, {true, -0.25f, 49153}};
  for (const Case& c : cases) {
    const uint16_t other = c.right ? U16(r + 216) : U16(r + 218);
    Call(ctx, base(), c.right ? sub_823609C8 : sub_82360950, r, c.level);
    EXPECT_EQ(U16(r + (c.right ? 218 : 216)), c.speed) << c.level;
    EXPECT_EQ(set_state.calls().back().u32(3), 2u);
    EXPECT_EQ(set_state.calls().back().u32(4), r + 216);
    EXPECT_EQ(c.right ? sent_right : sent_left, c.speed);
    EXPECT_EQ(c.right ? sent_left : sent_right, other);
  }

  // Read back: speed times the reciprocal constant.
  PlaceU16(r + 216, 32767);
  PlaceU16(r + 218, 65535);
  EXPECT_EQ(Call(ctx, base(), sub_82360900, r).f32(), 32767.0f * (1.0f / 65535.0f));
  EXPECT_LT(Call(ctx, base(), sub_82360900, r).f32(), 0.5f);
  EXPECT_EQ(Call(ctx, base(), sub_82360928, r).f32(), 65535.0f * (1.0f / 65535.0f));

  // Refused: the earlier speed stays; the other motor is untouched.
  refuse = 1167;
  Call(ctx, base(), sub_82360950, r, 0.0f);
  EXPECT_EQ(U16(r + 216), 32767);
  EXPECT_EQ(U16(r + 218), 65535);
  EXPECT_EQ(sent_left, 0) << "the request was sent";

  // Not connected: nothing changes, nothing is sent.
  PlaceU8(r + 8, 0);
  const size_t sends = set_state.count();
  Call(ctx, base(), sub_823609C8, r, 1.0f);
  EXPECT_EQ(set_state.count(), sends);
  EXPECT_EQ(U16(r + 218), 65535);
}

}  // namespace
