// System requests: the notification listener over the real listener service, peer socket send
// and close (a second close passes -1 and stays closed), and the connection-manager controls.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class SystemRequestsTest : public KernelTest {};

TEST_F(SystemRequestsTest, ListenerStartsClearWithAHandle) {
  const uint32_t listener = Alloc(20);
  for (uint32_t i = 0; i < 20; ++i) PlaceU8(listener + i, 0xDB);
  EXPECT_EQ(Call(ctx, base(), sub_82361A30, listener, 0x2Full).u32(), 1u);
  EXPECT_EQ(U32(listener + 4), 0u);
  EXPECT_EQ(U32(listener + 8), 0u);
  EXPECT_EQ(U8(listener + 12), 0);
  EXPECT_NE(U32(listener + 16), 0u);
  EXPECT_NE(U32(listener + 16), 0xDBDBDBDBu);
  EXPECT_EQ(U32(listener), 0xDBDBDBDBu);
}

TEST_F(SystemRequestsTest, PeerSocketSendAndClose) {
  const uint32_t peer = Alloc(220);
  PlaceU32(peer + 216, 0x31);
  GuestDouble send(0x82420B80, [](PPCContext& c, uint8_t*) { SetResult(c, c.r5.u32); });
  EXPECT_EQ(Call(ctx, base(), sub_82361218, peer, 0x40001000u, 12u).u32(), 12u);
  EXPECT_EQ(send.calls()[0].u32(3), 0x31u);
  EXPECT_EQ(send.calls()[0].u32(4), 0x40001000u);
  EXPECT_EQ(send.calls()[0].u32(6), 0u);

  GuestDouble close(
      0x824209B0, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 == 0x31 ? 0 : 0xFFFFFFFF); });
  GuestDouble last_error(0x82420BB8, [](PPCContext& c, uint8_t*) { SetResult(c, 10038); });
  for (uint32_t round = 0; round < 2; ++round) {
    EXPECT_EQ(Call(ctx, base(), sub_823612D0, peer).u32(), 0u);
    EXPECT_EQ(U32(peer + 216), 0xFFFFFFFFu);
  }
  ASSERT_EQ(close.count(), 2u);
  EXPECT_EQ(close.calls()[0].u32(3), 0x31u);
  EXPECT_EQ(close.calls()[1].u32(3), 0xFFFFFFFFu);
  EXPECT_EQ(last_error.count(), 1u) << "only the failed close asks";
}

TEST_F(SystemRequestsTest, UserContextGoesToTheSystemRequest) {
  GuestDouble request(0x825AEA88, [](PPCContext& c, uint8_t*) { SetResult(c, 1317); });
  EXPECT_EQ(Call(ctx, base(), sub_82361460, 0xDEADu, 2u, 0x8001u, 7u).u32(), 1317u);
  ASSERT_EQ(request.count(), 1u);
  EXPECT_EQ(request.calls()[0].u32(3), 2u);
  EXPECT_EQ(request.calls()[0].u32(4), 0x8001u);
  EXPECT_EQ(request.calls()[0].u32(5), 7u);
}

TEST_F(SystemRequestsTest, ConnectionManagerControls) {
  constexpr uint32_t M = 0x82A673D0;
  PlaceU32(M + 4688, 0x40005000);
  GuestDouble control(0x82587790, [](PPCContext& c, uint8_t*) { SetResult(c, 9); });
  Call(ctx, base(), sub_82361690, M, 5u);
  Call(ctx, base(), sub_823616B0, M, 6u, 7u);
  ASSERT_EQ(control.count(), 2u);
  const uint32_t want[2][5] = {{0x40005000, 0x73666C67, 5, 0, 0},
                               {0x40005000, 0x736C6F74, 6, 7, 0}};
  for (uint32_t k = 0; k < 2; ++k) {
    for (uint32_t a = 0; a < 5; ++a) EXPECT_EQ(control.calls()[k].u32(3 + a), want[k][a]);
  }
}

}  // namespace
