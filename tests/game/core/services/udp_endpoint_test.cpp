// The UDP endpoint: two endpoints exchange datagrams over loopback through the real socket calls
// (cut to the receive buffer, sender address and port reported), an empty poll writes nothing;
// the reset, the bring-up steps and the send's failure result.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/kernel/sockets.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;
namespace net = rex::kernel::sockets;

constexpr uint32_t kLoopback = 0x7F000001;

class UdpEndpointTest : public GuestTest {
 protected:
  ~UdpEndpointTest() override {
    for (uint32_t e : endpoints_) {
      if (e != 0) net::Close(static_cast<int32_t>(U32(e + 216)));
    }
  }
  // An endpoint with a receive buffer of `size` bytes, opened on a free port.
  uint32_t Open(uint32_t size) {
    const uint32_t e = Alloc(256);
    for (uint32_t i = 0; i < 256; ++i) PlaceU8(e + i, 0xDB);
    PlaceU32(e + 60, 0);
    Call(ctx, base(), sub_8236BFF8, e, Alloc(size + 16), 0x1234u, size);
    Call(ctx, base(), sub_82361238, e, 0u);
    endpoints_.push_back(e);
    EXPECT_EQ(U32(e + 208), 0u);
    return e;
  }
  uint16_t PortOf(uint32_t e) {
    net::Endpoint local;
    EXPECT_EQ(net::LocalEndpoint(static_cast<int32_t>(U32(e + 216)), &local), 0);
    return local.port;
  }
  // Waits until the endpoint's socket has a datagram (the time-out only guards against a hang),
  // then polls once.
  int32_t PollWhenReadable(uint32_t e, uint32_t out) {
    const uint32_t set = Alloc(4 + 4 * 64);
    PlaceU32(set, 1);
    PlaceU32(set + 4, U32(e + 216));
    const uint32_t timeout = Alloc(8);
    PlaceU32(timeout, 5);
    PlaceU32(timeout + 4, 0);
    EXPECT_EQ(Call(ctx, base(), sub_82420A90, 0u, set, 0u, 0u, timeout).s32(), 1);
    return Call(ctx, base(), sub_823610F8, e, out, out + 4, out + 8).s32();
  }
  std::vector<uint32_t> endpoints_;
};

TEST_F(UdpEndpointTest, TwoEndpointsExchangeDatagramsOverLoopback) {
  const uint32_t a = Open(64);
  const uint32_t b = Open(8);
  const uint16_t port_a = PortOf(a);
  const uint16_t port_b = PortOf(b);
  ASSERT_NE(port_a, 0);
  ASSERT_NE(port_b, 0);
  const uint32_t out = Alloc(16);
  for (uint32_t i = 0; i < 16; ++i) PlaceU8(out + i, 0xEE);

  // Nothing pending: 0, and nothing written.
  EXPECT_EQ(Call(ctx, base(), sub_823610F8, a, out, out + 4, out + 8).s32(), 0);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(U8(out + i), 0xEE);

  const std::string datagram = "lap 3 split 71.204";
  const uint32_t data = Alloc(64);
  PlaceBytes(data, datagram.data(), datagram.size());
  EXPECT_EQ(Call(ctx, base(), sub_8236ADA0, b, data, static_cast<uint32_t>(datagram.size()),
                 kLoopback, static_cast<uint32_t>(port_a))
                .u32(),
            1u);
  ASSERT_EQ(PollWhenReadable(a, out), static_cast<int32_t>(datagram.size()));
  const uint32_t buffer = U32(a + 4);
  EXPECT_EQ(U32(out), buffer);
  EXPECT_EQ(U32(out + 4), kLoopback);
  EXPECT_EQ(U32(out + 8), port_b);
  for (size_t i = 0; i < datagram.size(); ++i) EXPECT_EQ(U8(buffer + i), uint8_t(datagram[i]));
  EXPECT_EQ(Call(ctx, base(), sub_823610F8, a, out, out + 4, out + 8).s32(), 0);

  // Back the other way into an 8-byte buffer: the datagram is cut.
  EXPECT_EQ(Call(ctx, base(), sub_8236ADA0, a, data, static_cast<uint32_t>(datagram.size()),
                 kLoopback, static_cast<uint32_t>(port_b))
                .u32(),
            1u);
  // The system reports the cut as a failure, which the poll reads as nothing received; the
  // buffer holds the datagram's start and nothing past its end.
  const uint32_t small = U32(b + 4);
  PlaceU32(small + 8, 0xEEEEEEEE);
  for (uint32_t i = 0; i < 12; ++i) PlaceU8(out + i, 0xEE);
  EXPECT_EQ(PollWhenReadable(b, out), 0);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U8(small + i), uint8_t(datagram[i]));
  EXPECT_EQ(U32(small + 8), 0xEEEEEEEEu);
  EXPECT_EQ(U32(out), 0xEEEEEEEEu);
}

TEST_F(UdpEndpointTest, SendResultsAndHook) {
  const uint32_t e = Alloc(256);
  PlaceU32(e + 216, 0x33);
  PlaceU32(e + 60, 0x82500000);
  GuestDouble hook(0x82500000);
  int32_t answer = -1;
  uint32_t error = 10065;
  GuestDouble send(0x82420B98, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadU16(b, c.r7.u32), 2);
    EXPECT_EQ(rex::LoadU16(b, c.r7.u32 + 2), 0x4567);
    EXPECT_EQ(rex::LoadU32(b, c.r7.u32 + 4), 0x0A000002u);
    SetResult(c, static_cast<uint32_t>(answer));
  });
  GuestDouble last_error(0x82420BB8, [&](PPCContext& c, uint8_t*) { SetResult(c, error); });
  struct Case {
    int32_t sent;
    uint32_t error, result;
  };
  for (const Case c : {Case{-1, 10065, 0}, Case{-1, 10054, 1}, Case{0, 10065, 0}, Case{5, 0, 1}}) {
    answer = c.sent;
    error = c.error;
    EXPECT_EQ(Call(ctx, base(), sub_8236ADA0, e, 0x40001000u, 5u, 0x0A000002u, 0x4567u).u32(),
              c.result)
        << c.sent << " " << c.error;
    EXPECT_EQ(send.calls().back().u32(3), 0x33u);
    EXPECT_EQ(send.calls().back().u32(6), 0u);
    EXPECT_EQ(send.calls().back().u32(8), 16u);
    EXPECT_EQ(hook.calls().back().u32(3), 0x40001000u);
  }
  EXPECT_EQ(last_error.count(), 3u);
}

TEST_F(UdpEndpointTest, ResetAndBringUp) {
  const uint32_t e = Alloc(256);
  for (uint32_t i = 0; i < 256; ++i) PlaceU8(e + i, 0xDB);
  GuestDouble reset(0x82364188, [](PPCContext& c, uint8_t*) { SetResult(c, 0x77); });
  EXPECT_EQ(Call(ctx, base(), sub_8236AB48, e).u32(), 0x77u);
  EXPECT_EQ(U32(e + 112), 0u);
  EXPECT_EQ(U32(e + 176), 0xFFFFFFFFu);
  EXPECT_EQ(U32(e + 216), 0xFFFFFFFFu);

  uint32_t conn = 0;
  uint32_t conn_again = 0x2D657272;  // "-err"
  int conn_asks = 0;
  GuestDouble start(0x8240A4A0);
  GuestDouble update(0x82414AC8);
  GuestDouble status(0x8240A8F0, [&](PPCContext& c, uint8_t*) {
    if (c.r3.u32 == 0x636F6E6E) {
      SetResult(c, ++conn_asks % 2 == 1 ? conn : conn_again);
    } else {
      SetResult(c, 0xC0A80005);
    }
  });
  const uint32_t text = Alloc(64);
  PlaceBytes(text, "192.168.0.5", 12);
  GuestDouble pack(0x82411600, [&](PPCContext& c, uint8_t*) { SetResult(c, text); });
  GuestDouble open(0x82361238);
  GuestDouble title(0x82420D20);

  // A failing connection.
  EXPECT_EQ(Call(ctx, base(), sub_8236ABA0, e, 0x100u).u32(), 3u);
  EXPECT_EQ(start.calls()[0].u32(3), 0x82046B20u);
  EXPECT_EQ(U8(e + 140), 0);
  EXPECT_EQ(U32(e + 112), 1u);
  // Still coming up: 1 on every call.
  conn_again = 0x77616974;  // "wait"
  EXPECT_EQ(Call(ctx, base(), sub_8236ABA0, e, 1u).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8236ABA0, e, 1u).u32(), 1u);
  EXPECT_EQ(U32(e + 112), 1u);
  EXPECT_EQ(start.count(), 1u);
  // Up: state 2, then open.
  conn = 1;
  conn_asks = 0;
  EXPECT_EQ(Call(ctx, base(), sub_8236ABA0, e, 1u).u32(), 1u);
  EXPECT_EQ(U32(e + 112), 2u);
  EXPECT_EQ(Call(ctx, base(), sub_8236ABA0, e, 1u).u32(), 2u);
  EXPECT_EQ(open.calls()[0].u32(3), e);
  EXPECT_EQ(open.calls()[0].u32(4), 1000u);
  EXPECT_EQ(U32(e + 112), 3u);
  EXPECT_EQ(U32(e + 20), 2u);
  EXPECT_EQ(U32(e + 212), 0xC0A80005u);
  EXPECT_EQ(pack.calls()[0].u32(3), 0xC0A80005u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + e + 28)), "192.168.0.5");
  EXPECT_EQ(title.calls()[0].u32(3), e + 76);
  // Ready: nothing touched.
  const size_t updates = update.count();
  EXPECT_EQ(Call(ctx, base(), sub_8236ABA0, e, 1u).u32(), 2u);
  EXPECT_EQ(update.count(), updates);
  PlaceU32(e + 112, 4);
  EXPECT_EQ(Call(ctx, base(), sub_8236ABA0, e, 1u).u32(), 3u);

  // With the flag set the other connection text is used.
  PlaceU32(e + 112, 0);
  Call(ctx, base(), sub_8236ABA0, e, 1u);
  EXPECT_EQ(start.calls()[1].u32(3), 0x82010E58u);
}

}  // namespace
