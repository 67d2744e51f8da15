// Debug message channels: initialisation, channel and handler switches, and messages that are
// formatted only for a switched-on channel and reach only switched-on handlers with a function.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kHandlers = 0x826A1C20;
constexpr uint32_t kChannels = 0x826A1C80;
constexpr uint32_t kInitialised = 0x82D397D4;
constexpr uint32_t kHandlerA = 0x82600000;
constexpr uint32_t kHandlerB = 0x82600010;

class DebugChannelsTest : public GuestTest {
 protected:
  DebugChannelsTest() {
    // Game data: every handler and channel preset with something.
    for (uint32_t k = 0; k < 8; ++k) {
      PlaceU32(H(k), 0x100 + k);
      PlaceU32(H(k) + 4, 0);
      PlaceU8(H(k) + 8, 1);
    }
    for (uint32_t c = 0; c < 64; ++c) {
      PlaceU32(C(c), 0x200 + c);
      PlaceU8(C(c) + 4, 1);
      PlaceU8(C(c) + 5, c % 3 == 0 ? 1 : 0);
    }
    PlaceU8(kInitialised, 0);
  }
  static uint32_t H(uint32_t k) { return kHandlers + 12 * k; }
  static uint32_t C(uint32_t c) { return kChannels + 8 * c; }
};

TEST_F(DebugChannelsTest, InitialisationLeavesChannelTwoOn) {
  PlaceU32(H(1) + 4, kHandlerA);
  PlaceU32(H(6) + 4, kHandlerB);
  Call(ctx, base(), sub_824248C8);
  EXPECT_EQ(U8(kInitialised), 1);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(U8(H(k) + 8), k == 1 ? 1 : 0) << k;
  for (uint32_t c = 0; c < 64; ++c) EXPECT_EQ(U8(C(c) + 4), c == 2 ? 1 : 0) << c;
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(U32(H(k)), k >= 6 ? 0 : 0x100 + k) << k;
  }
  EXPECT_EQ(U32(H(1) + 4), kHandlerA);
  EXPECT_EQ(U32(H(6) + 4), 0u);
  for (uint32_t c = 0; c < 64; ++c) {
    EXPECT_EQ(U32(C(c)), c >= 32 ? 0 : 0x200 + c) << c;
    EXPECT_EQ(U8(C(c) + 5), c >= 32 ? 0 : (c % 3 == 0 ? 1 : 0)) << c;
  }

  // Once only, until cleared.
  PlaceU8(C(5) + 4, 1);
  Call(ctx, base(), sub_824248C8);
  EXPECT_EQ(U8(C(5) + 4), 1);
  Call(ctx, base(), sub_82424700);
  EXPECT_EQ(U8(kInitialised), 0);
  Call(ctx, base(), sub_824248C8);
  EXPECT_EQ(U8(C(5) + 4), 0);

  // Handler 1 without a function stays off.
  PlaceU32(H(1) + 4, 0);
  Call(ctx, base(), sub_82424700);
  Call(ctx, base(), sub_824248C8);
  EXPECT_EQ(U8(H(1) + 8), 0);
}

TEST_F(DebugChannelsTest, MessagesReachSwitchedOnHandlers) {
  GuestDouble format(0x8259F9E8, [](PPCContext& c, uint8_t* b) {
    const std::string text = "lap 2";
    for (size_t i = 0; i <= text.size(); ++i) rex::StoreU8(b, c.r3.u32 + i, text[i]);
    morvane::test::SetResult(c, text.size());
  });
  GuestDouble a(kHandlerA);
  GuestDouble b(kHandlerB);
  Call(ctx, base(), sub_824248C8);
  Call(ctx, base(), sub_824247F0, 3, 0x33u, kHandlerA);
  Call(ctx, base(), sub_824247F0, 5, 0x55u, kHandlerB);
  EXPECT_EQ(U32(H(3)), 0x33u);
  EXPECT_EQ(U32(H(5) + 4), kHandlerB);
  Call(ctx, base(), sub_82424668, 3, 1);
  Call(ctx, base(), sub_824247A0, 5, 1);
  Call(ctx, base(), sub_82424668, 0, 1);  // on, but without a function

  Call(ctx, base(), sub_82424710, 3, 0x82010000u, 0x40000000u);
  EXPECT_EQ(format.count(), 0u);
  EXPECT_EQ(a.count(), 0u);

  Call(ctx, base(), sub_82424710, 2, 0x82010000u, 0x40000000u);
  ASSERT_EQ(format.count(), 1u);
  EXPECT_EQ(format.calls()[0].u32(4), 2048u);
  EXPECT_EQ(format.calls()[0].u32(5), 0x82010000u);
  EXPECT_EQ(format.calls()[0].u32(6), 0x40000000u);
  const uint32_t buffer = format.calls()[0].u32(3);
  EXPECT_LE(buffer + 2048, stack_top());
  ASSERT_EQ(a.count(), 1u);
  ASSERT_EQ(b.count(), 1u);
  EXPECT_EQ(a.calls()[0].u32(3), 2u);
  EXPECT_EQ(a.calls()[0].u32(4), buffer);
  EXPECT_EQ(b.calls()[0].u32(4), buffer);

  // Switched off: skipped. Direct call of a handler.
  Call(ctx, base(), sub_82424668, 5, 0);
  Call(ctx, base(), sub_82424710, 2, 0x82010000u, 0u);
  EXPECT_EQ(a.count(), 2u);
  EXPECT_EQ(b.count(), 1u);
  Call(ctx, base(), sub_82424888, 5, 7u, 0x1234u);
  ASSERT_EQ(b.count(), 2u);
  EXPECT_EQ(b.calls()[1].u32(3), 7u);
  EXPECT_EQ(b.calls()[1].u32(4), 0x1234u);
  Call(ctx, base(), sub_82424888, 7, 7u, 0x1234u);  // no function: nothing
}

TEST_F(DebugChannelsTest, SwitchesAndWords) {
  Call(ctx, base(), sub_82424688, 0, 0);
  for (uint32_t c = 0; c < 64; ++c) EXPECT_EQ(U8(C(c) + 4), 0) << c;
  Call(ctx, base(), sub_82424688, 1, 5);
  for (uint32_t c = 0; c < 64; ++c) EXPECT_EQ(U8(C(c) + 4), c % 3 == 0 ? 1 : 0) << c;
  Call(ctx, base(), sub_82424838, 7, 1);
  EXPECT_EQ(U8(C(7) + 4), 1);
  Call(ctx, base(), sub_82424838, 0, 1);
  for (uint32_t c = 0; c < 64; ++c) EXPECT_EQ(U8(C(c) + 4), 1) << c;

  Call(ctx, base(), sub_82424858, 40, 0xCAFEu);
  EXPECT_EQ(Call(ctx, base(), sub_82424870, 40).u32(), 0xCAFEu);

  // Handler switches: the guarded one needs a function.
  PlaceU8(H(4) + 8, 0);
  Call(ctx, base(), sub_824247A0, 4, 1);
  EXPECT_EQ(U8(H(4) + 8), 0);
  Call(ctx, base(), sub_82424668, 4, 0x101);
  EXPECT_EQ(U8(H(4) + 8), 1);
}

TEST_F(DebugChannelsTest, DebuggerOutputHandler) {
  GuestDouble output(0x825B3AA8);
  Call(ctx, base(), sub_82424990, 9, 0x40001000u);
  ASSERT_EQ(output.count(), 1u);
  EXPECT_EQ(output.calls()[0].u32(3), 0x40001000u);
}

}  // namespace
