// The UDP endpoint of the online code: a non-blocking UDP socket bound to a port, polled for one
// datagram at a time; its bring-up over the console network connection, and the send of one
// datagram to an IPv4 address and port.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace services {
struct UdpEndpoint;
}  // namespace services

namespace {

using EndpointRef = rex::GuestRef<services::UdpEndpoint>;
template <typename T>
using EndpointField = rex::Field<services::UdpEndpoint, T>;

constexpr EndpointField<uint32_t> kBufferWord{4};  // receive buffer
constexpr EndpointField<uint32_t> kWord8{8};
constexpr EndpointField<uint32_t> kBufferSize{12};
constexpr EndpointField<uint32_t> kOpened{20};  // 2 once opened by the bring-up
constexpr uint32_t kAddressText = 28;           // 8-bit text, up to +60
constexpr uint32_t kAddressTextSize = 32;
constexpr EndpointField<uint32_t> kSendHook{60};
constexpr uint32_t kTitleAddress = 76;
constexpr EndpointField<uint32_t> kBringUpState{112};
constexpr EndpointField<uint8_t> kConnectionByte{140};
constexpr uint32_t kResetBytes = 176;  // four bytes set to 0xFF
constexpr EndpointField<uint32_t> kLocalPort{208};
constexpr EndpointField<uint32_t> kAddressStatus{212};
constexpr EndpointField<uint32_t> kSocket{216};

constexpr uint32_t kInet = 2;
constexpr uint32_t kDatagram = 2;
constexpr uint32_t kUdp = 17;
constexpr uint32_t kAddressSize = 16;
constexpr uint32_t kNonBlocking = 0x8004667E;
constexpr uint32_t kSetSize = 4 + 64 * 4;  // count word and 64 sockets
constexpr int32_t kHostUnreachable = 10065;

constexpr uint32_t kConn = 0x636F6E6E;  // "conn"
constexpr uint32_t kAddr = 0x61646472;  // "addr"
constexpr uint32_t kConnectionTextOn = 0x82010E58;
constexpr uint32_t kConnectionTextOff = 0x82046B20;
constexpr uint32_t kBringUpPort = 1000;

constexpr uint32_t kInProgress = 1;
constexpr uint32_t kReady = 2;
constexpr uint32_t kFailed = 3;

void PlaceAddress(uint8_t* base, uint32_t at, uint32_t port, uint32_t address) {
  rex::StoreU16(base, at, kInet);
  rex::StoreU16(base, at + 2, static_cast<uint16_t>(port));
  rex::StoreU32(base, at + 4, address);
}

uint32_t Status(PPCContext& ctx, uint8_t* base, uint32_t selector) {
  return rex::ppc::Call(ctx, base, sub_8240A8F0, selector, 0u, 0u).u32();
}

}  // namespace

// Opens the endpoint r3 on the local port r4: a UDP socket bound to any address, non-blocking.
PPC_FUNC_IMPL(__imp__sub_82361238) {
  const EndpointRef endpoint(ctx.r3.u32);
  const uint32_t port = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kAddressSize + 8);
  const uint32_t address = frame.local();
  const uint32_t one = frame.local(kAddressSize);
  for (uint32_t o = 0; o < kAddressSize; o += 4) rex::StoreU32(base, address + o, 0);
  PlaceAddress(base, address, port, 0);
  kLocalPort.Store(base, endpoint, port);
  const uint32_t socket = rex::ppc::Call(ctx, base, sub_82420998, kInet, kDatagram, kUdp).u32();
  kSocket.Store(base, endpoint, socket);
  if (rex::ppc::Call(ctx, base, sub_82420A38, socket, address, kAddressSize).s32() < 0) {
    rex::ppc::Call(ctx, base, sub_82420BB8);
  }
  rex::StoreU32(base, one, 1);
  rex::ppc::Call(ctx, base, sub_824209D0, socket, kNonBlocking, one);
}

// Polls the endpoint r3 for one datagram without waiting: r4, r5, r6 receive the buffer's
// address, the sender's IPv4 address and port. r3 = the bytes received, 0 for none or an error.
PPC_FUNC_IMPL(__imp__sub_823610F8) {
  const EndpointRef endpoint(ctx.r3.u32);
  const uint32_t buffer_out = ctx.r4.u32;
  const uint32_t address_out = ctx.r5.u32;
  const uint32_t port_out = ctx.r6.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kSetSize + 8 + kAddressSize + 4);
  const uint32_t set = frame.local();
  const uint32_t timeout = frame.local(kSetSize);
  const uint32_t sender = frame.local(kSetSize + 8);
  const uint32_t sender_size = frame.local(kSetSize + 8 + kAddressSize);
  const uint32_t socket = kSocket.Load(base, endpoint);
  for (uint32_t o = 0; o < kSetSize; o += 4) rex::StoreU32(base, set + o, 0);
  rex::StoreU32(base, set, 1);
  rex::StoreU32(base, set + 4, socket);
  rex::StoreU32(base, timeout, 0);
  rex::StoreU32(base, timeout + 4, 0);
  if (rex::ppc::Call(ctx, base, sub_82420A90, 0u, set, 0u, 0u, timeout).s32() != 1) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::StoreU32(base, sender_size, kAddressSize);
  const uint32_t buffer = kBufferWord.Load(base, endpoint);
  const int32_t got = rex::ppc::Call(ctx, base, sub_82420B10, socket, buffer,
                                     kBufferSize.Load(base, endpoint), 0u, sender, sender_size)
                          .s32();
  if (got < 0) {
    rex::ppc::Call(ctx, base, sub_82420BB8);
    ctx.r3.u64 = 0;
    return;
  }
  if (got > 0) {
    rex::StoreU32(base, buffer_out, buffer);
    rex::StoreU32(base, address_out, rex::LoadU32(base, sender + 4));
    rex::StoreU32(base, port_out, rex::LoadU16(base, sender + 2));
  }
  ctx.r3.u64 = static_cast<uint32_t>(got);
}

// Receives into r4 (r5 bytes) from the endpoint r3's socket; r3 = what the system answers.
PPC_FUNC_IMPL(__imp__sub_82361228) {
  const EndpointRef endpoint(ctx.r3.u32);
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_82420AD0, kSocket.Load(base, endpoint), ctx.r4.u32,
                              ctx.r5.u32, 0u)
                   .u32();
}

// Resets the endpoint r3 for a new bring-up: no socket. r3 = the reset's result.
PPC_FUNC_IMPL(__imp__sub_8236AB48) {
  const EndpointRef endpoint(ctx.r3.u32);
  kBringUpState.Store(base, endpoint, 0);
  const uint32_t result = rex::ppc::Call(ctx, base, sub_82364188, endpoint.address()).u32();
  for (uint32_t i = 0; i < 4; ++i) rex::StoreU8(base, endpoint + kResetBytes + i, 0xFF);
  kSocket.Store(base, endpoint, 0xFFFFFFFF);
  ctx.r3.u64 = result;
}

// One step of the endpoint r3's bring-up (r4 low byte chooses the connection text): starts the
// connection, waits for it, opens the socket and records the console's addresses. r3 = 1 in
// progress, 2 ready, 3 failed.
PPC_FUNC_IMPL(__imp__sub_8236ABA0) {
  const EndpointRef endpoint(ctx.r3.u32);
  const bool flag = ctx.r4.u8 != 0;
  uint32_t state = kBringUpState.Load(base, endpoint);
  if (state > 3) {
    ctx.r3.u64 = kFailed;
    return;
  }
  if (state == 3) {
    ctx.r3.u64 = kReady;
    return;
  }
  if (state == 0) {
    rex::ppc::Call(ctx, base, sub_8240A4A0, flag ? kConnectionTextOn : kConnectionTextOff);
    kConnectionByte.Store(base, endpoint, 0);
    kBringUpState.Store(base, endpoint, 1);
    state = 1;
  }
  if (state == 1) {
    rex::ppc::Call(ctx, base, sub_82414AC8);
    if (Status(ctx, base, kConn) != 0) {
      kBringUpState.Store(base, endpoint, 2);
      ctx.r3.u64 = kInProgress;
      return;
    }
    ctx.r3.u64 = (Status(ctx, base, kConn) >> 24) == '-' ? kFailed : kInProgress;
    return;
  }
  rex::ppc::Call(ctx, base, sub_82361238, endpoint.address(), kBringUpPort);
  kBringUpState.Store(base, endpoint, 3);
  kOpened.Store(base, endpoint, 2);
  kAddressStatus.Store(base, endpoint, Status(ctx, base, kAddr));
  const uint32_t text = rex::ppc::Call(ctx, base, sub_82411600, Status(ctx, base, kAddr)).u32();
  // The text is kept within its field, terminated.
  uint32_t i = 0;
  for (; i + 1 < kAddressTextSize; ++i) {
    const uint8_t c = rex::LoadU8(base, text + i);
    rex::StoreU8(base, endpoint + kAddressText + i, c);
    if (c == 0) break;
  }
  if (i + 1 == kAddressTextSize) rex::StoreU8(base, endpoint + kAddressText + i, 0);
  rex::ppc::Call(ctx, base, sub_82420D20, endpoint + kTitleAddress);
  ctx.r3.u64 = kReady;
}

// Sends r5 bytes at r4 from the endpoint r3 to the IPv4 address r6 and port r7. r3 = 0 when the
// host is unreachable, else 1. The send hook sees every datagram.
PPC_FUNC_IMPL(__imp__sub_8236ADA0) {
  const EndpointRef endpoint(ctx.r3.u32);
  const uint32_t data = ctx.r4.u32;
  const uint32_t length = ctx.r5.u32;
  const uint32_t address = ctx.r6.u32;
  const uint32_t port = ctx.r7.u32;
  uint32_t result = 1;
  {
    rex::ppc::GuestStackFrame frame(ctx, base, kAddressSize);
    const uint32_t to = frame.local();
    PlaceAddress(base, to, port, address);
    const int32_t sent = rex::ppc::Call(ctx, base, sub_82420B98, kSocket.Load(base, endpoint), data,
                                        length, 0u, to, kAddressSize)
                             .s32();
    if (sent <= 0 && rex::ppc::Call(ctx, base, sub_82420BB8).s32() == kHostUnreachable) {
      result = 0;
    }
  }
  const uint32_t hook = kSendHook.Load(base, endpoint);
  if (hook != 0) rex::ppc::CallAddress(ctx, base, hook, data);
  ctx.r3.u64 = result;
}

// Stores three words at +4, +8 and +12 of the record r3.
PPC_FUNC_IMPL(__imp__sub_8236BFF8) {
  const EndpointRef endpoint(ctx.r3.u32);
  kBufferWord.Store(base, endpoint, ctx.r4.u32);
  kWord8.Store(base, endpoint, ctx.r5.u32);
  kBufferSize.Store(base, endpoint, ctx.r6.u32);
}
