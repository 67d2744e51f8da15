// Pad state: button edges and queries, port binding and reset, the dead-zone mapping over a
// table of values, the vibration stop, and the refresh of buttons, triggers and sticks from a
// port's input state.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/kernel/console_settings.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kOff = 0x82000B30;
constexpr uint32_t kOn = 0x82000B34;

class PadStateTest : public GuestTest {
 protected:
  PadStateTest() {
    PlaceF32(kOff, 0.0f);
    PlaceF32(kOn, 0.75f);
    pad_ = Alloc(220);
    table_ = Alloc(120);
    for (uint32_t i = 0; i < 220; ++i) PlaceU8(pad_ + i, 0xDB);
    PlaceF32(pad_ + 200, 0.875f);  // full scale
    PlaceF32(pad_ + 204, 0.125f);  // dead zone
  }
  float Map(float v) { return Call(ctx, base(), sub_82360B20, pad_, v).f32(); }
  uint32_t pad_ = 0, table_ = 0;
};

TEST_F(PadStateTest, ButtonEdgesAndQueries) {
  struct Case {
    uint32_t button;
    uint8_t before, now;
    uint32_t pressed, down;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 1}, {5, 1, 1, 0, 1}, {27, 0, 7, 1, 7}, {9, 1, 0, 0, 0}, {28, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    PlaceU8(pad_ + 9 + c.button, c.before);
    PlaceU8(pad_ + 37 + c.button, c.now);
    EXPECT_EQ(Call(ctx, base(), sub_82360878, pad_, c.button).u32(), c.pressed);
    EXPECT_EQ(Call(ctx, base(), sub_823608C8, pad_, c.button).u32(), c.down);
  }
}

TEST_F(PadStateTest, UserPortBindingAndReset) {
  struct Case {
    uint32_t user, port, kept;
  };
  for (const Case c : {Case{0x1234, 3, 1}, Case{0, 2, 0}, Case{0x99, 4, 0}}) {
    EXPECT_EQ(Call(ctx, base(), sub_82360AA8, pad_, c.user, c.port).u32(), c.kept);
  }
  EXPECT_EQ(U32(pad_ + 208), 0x1234u);
  EXPECT_EQ(Call(ctx, base(), sub_823608F8, pad_).u32(), 3u);
  Call(ctx, base(), sub_82360BA8, pad_);
  EXPECT_EQ(U32(pad_ + 216), 0u);

  for (uint32_t i = 0; i < 120; ++i) PlaceU8(table_ + i, 0xCD);
  Call(ctx, base(), sub_82360BB8, table_);
  for (uint32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(U32(table_ + 24 * p), 0u);
    EXPECT_EQ(U8(table_ + 24 * p + 20), 0);
    EXPECT_EQ(U8(table_ + 24 * p + 4), 0xCD) << "input state untouched";
    EXPECT_EQ(U32(table_ + 96 + 4 * p), 0u);
  }
  EXPECT_EQ(U32(table_ + 112), 0u);
  EXPECT_EQ(U8(table_ + 116), 0);

  const uint32_t vtable = Alloc(16);
  PlaceU32(vtable + 12, 0x82500300);
  PlaceU32(pad_, vtable);
  GuestDouble bound(0x82500300);
  struct Bind {
    uint32_t port_device, pad_device, result;
  };
  for (const Bind b : {Bind{0, 0, 0}, Bind{2, 1, 0}, Bind{2, 2, 1}}) {
    PlaceU32(table_ + 24 * 1, b.port_device);
    PlaceU32(pad_ + 4, b.pad_device);
    EXPECT_EQ(Call(ctx, base(), sub_82360C78, table_, pad_, 1u).u32(), b.result);
  }
  EXPECT_EQ(U32(table_ + 96 + 4), pad_);
  EXPECT_EQ(U32(table_ + 112), 1u);
  ASSERT_EQ(bound.count(), 1u);
  EXPECT_EQ(bound.calls()[0].u32(3), pad_);
  EXPECT_EQ(bound.calls()[0].u32(4), table_);
}

TEST_F(PadStateTest, DeadZoneMapping) {
  // Full scale 0.875, dead zone 0.125, scale 0.75: outside the dead zone v - 0.125.
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {0.5f, 0.375f},   {0.1f, 0.0f},  {0.125f, 0.0f},  {2.0f, 0.75f}, {0.875f, 0.75f},
      {-0.5f, -0.375f}, {-0.1f, 0.0f}, {-5.0f, -0.75f}, {0.0f, 0.0f},  {0.25f, 0.125f},
  };
  for (const Case& c : cases) EXPECT_EQ(Map(c.in), c.out) << c.in;
  // A scale that does not divide evenly: 0.5 × (0.7 / 0.75) in single precision.
  PlaceF32(kOn, 0.7f);
  EXPECT_EQ(Map(0.625f), 0.5f * (0.7f / 0.75f));
}

TEST_F(PadStateTest, VibrationStopOnlyForAConnectedPad) {
  GuestDouble first(0x823609C8);
  GuestDouble second(0x82360950);
  PlaceF32(kOff, 0.015625f);
  struct Case {
    uint8_t connected, on;
    size_t calls;
  };
  for (const Case c : {Case{1, 0, 0}, Case{0, 1, 0}, Case{1, 1, 1}}) {
    PlaceU8(pad_ + 8, c.connected);
    Call(ctx, base(), sub_82360A40, pad_, static_cast<uint32_t>(0xFFFFFF00u | c.on));
    EXPECT_EQ(first.count(), c.calls);
    EXPECT_EQ(second.count(), c.calls);
  }
  EXPECT_EQ(first.calls()[0].u32(3), pad_);
  EXPECT_EQ(first.calls()[0].f[1], 0.015625);
  EXPECT_EQ(second.calls()[0].f[1], 0.015625);
}

TEST_F(PadStateTest, RefreshFromThePortsInputState) {
  PlaceF32(0x82010EF0, 1.0f / 256);    // trigger factor
  PlaceF32(0x82046B18, 1.0f / 32768);  // positive stick factor
  PlaceF32(0x82046B1C, 1.0f / 16384);  // negative stick factor
  PlaceF32(pad_ + 180, 0.3f);          // press threshold
  PlaceF32(pad_ + 192, 0.875f);        // trigger full scale
  PlaceF32(pad_ + 196, 0.125f);        // trigger dead zone
  const uint32_t entry = table_ + 24 * 2;
  PlaceU32(pad_ + 208, table_);
  PlaceU32(pad_ + 212, 2);
  PlaceU32(entry, 2);
  PlaceU16(entry + 8, 0x1001);                         // pad up and A
  PlaceU8(entry + 10, 128);                            // left trigger
  PlaceU8(entry + 11, 255);                            // right trigger
  PlaceU16(entry + 12, static_cast<uint16_t>(-8192));  // left X
  PlaceU16(entry + 14, 32767);                         // left Y
  PlaceU16(entry + 16, 16384);                         // right X
  PlaceU16(entry + 18, 0);                             // right Y
  for (uint32_t n = 0; n < 28; ++n) PlaceU8(pad_ + 37 + n, n % 3 == 0);

  Call(ctx, base(), sub_8236A650, pad_);
  EXPECT_EQ(U8(pad_ + 8), 1);
  std::vector<float> want(23, 0.0f);
  want[0] = want[16] = 0.75f;  // buttons
  want[4] = 0.75f;             // left stick up at the raw maximum
  want[6] = 0.375f;            // left stick left
  want[11] = 0.375f;           // right stick right
  want[22] = 0.375f;           // left trigger: 0.5 - 0.125
  for (uint32_t n = 0; n < 23; ++n) EXPECT_EQ(F32(pad_ + 68 + 4 * n), want[n]) << n;
  EXPECT_EQ(F32(pad_ + 160), 0.75f) << "right trigger at full scale";
  EXPECT_EQ(F32(pad_ + 164), -0.375f);
  EXPECT_EQ(F32(pad_ + 168), 0.75f);
  EXPECT_EQ(F32(pad_ + 172), 0.375f);
  EXPECT_EQ(F32(pad_ + 176), 0.0f);
  for (uint32_t n = 0; n < 23; ++n) {
    EXPECT_EQ(U8(pad_ + 9 + n), n % 3 == 0 ? 1 : 0) << n;
    EXPECT_EQ(U8(pad_ + 37 + n), want[n] > 0.3f ? 1 : 0) << n;
  }
  EXPECT_EQ(U8(pad_ + 37 + 24), 1) << "past the refreshed buttons";

  // Not a gamepad: disconnected, nothing else moves; unbound: nothing at all.
  const float before = F32(pad_ + 68);
  PlaceU32(entry, 1);
  PlaceU16(entry + 8, 0);
  Call(ctx, base(), sub_8236A650, pad_);
  EXPECT_EQ(U8(pad_ + 8), 0);
  EXPECT_EQ(F32(pad_ + 68), before);
  PlaceU32(pad_ + 208, 0);
  PlaceU8(pad_ + 8, 0x5A);
  Call(ctx, base(), sub_8236A650, pad_);
  EXPECT_EQ(U8(pad_ + 8), 0x5A);
}

// The language index from the console's language number and, for the first language, its
// region.
TEST_F(PadStateTest, LanguageIndexFromTheConsoleLanguageAndRegion) {
  struct Case {
    uint32_t language;
    uint32_t region;
    uint32_t index;
  };
  const Case cases[] = {
      {1, 0xFF, 1}, {1, 0x1FF, 0}, {1, 0xFE, 0},  {2, 0, 2},
      {9, 0xFF, 9}, {0, 0xFF, 0},  {10, 0xFF, 0}, {0xFFFFFFFF, 0xFF, 0},
  };
  for (const Case& c : cases) {
    rex::kernel::SetConsoleSettings({c.language, c.region});
    EXPECT_EQ(Call(ctx, base(), sub_82360DE0).u32(), c.index)
        << "language " << c.language << " region " << c.region;
  }
  rex::kernel::SetConsoleSettings({});
}

}  // namespace
