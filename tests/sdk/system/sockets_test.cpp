// The system library's socket calls: datagrams between two loopback endpoints through send-to,
// select and receive-from; non-blocking receives; datagrams longer than the buffer; buffers
// across the host mapping's seam at guest 0xE0000000; malformed arguments answering the
// console's error numbers; and the title's network address.
#include "rex/kernel/sockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "rex/cvar.h"
#include "rex/kernel/last_error.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;
namespace net = rex::kernel::sockets;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kNonBlocking = 0x8004667E;
constexpr uint8_t kJunk = 0xDB;

class SocketCallsTest : public GuestTest {
 protected:
  ~SocketCallsTest() override {
    for (int32_t s : open_) net::Close(s);
  }

  uint32_t Junk(uint32_t size) {
    const uint32_t a = Alloc(size);
    for (uint32_t i = 0; i < size; ++i) PlaceU8(a + i, kJunk);
    return a;
  }
  // A guest socket address record with junk in its eight trailing bytes.
  uint32_t Address(uint32_t ip, uint16_t port, uint16_t family = 2) {
    const uint32_t a = Junk(16);
    PlaceU16(a, family);
    PlaceU16(a + 2, port);
    PlaceU32(a + 4, ip);
    return a;
  }
  uint32_t Word(uint32_t value) {
    const uint32_t a = Alloc(4);
    PlaceU32(a, value);
    return a;
  }
  uint32_t Bytes(const std::string& text) {
    const uint32_t a = Junk(uint32_t(text.size()) + 16);
    PlaceBytes(a, text.data(), text.size());
    return a;
  }
  std::string Read(uint32_t a, uint32_t n) {
    std::string out;
    for (uint32_t i = 0; i < n; ++i) out += char(U8(a + i));
    return out;
  }
  uint32_t LastError() { return Call(ctx, base(), sub_82420BB8).u32(); }

  // A UDP socket of the guest bound to a free loopback port.
  int32_t BoundSocket(bool non_blocking) {
    const int32_t s = Call(ctx, base(), sub_82420998, 2, 2, 17).s32();
    EXPECT_GE(s, 0);
    open_.push_back(s);
    EXPECT_EQ(Call(ctx, base(), sub_82420A38, s, Address(kLoopback, 0), 16).s32(), 0);
    if (non_blocking) {
      EXPECT_EQ(Call(ctx, base(), sub_824209D0, s, kNonBlocking, Word(1)).s32(), 0);
    }
    return s;
  }
  uint16_t PortOf(int32_t s) {
    net::Endpoint local;
    EXPECT_EQ(net::LocalEndpoint(s, &local), 0);
    return local.port;
  }
  uint32_t Set(std::vector<int32_t> sockets) {
    const uint32_t a = Junk(4 + 4 * 64);
    PlaceU32(a, uint32_t(sockets.size()));
    for (size_t i = 0; i < sockets.size(); ++i) PlaceU32(a + 4 + 4 * uint32_t(i), sockets[i]);
    return a;
  }
  uint32_t Timeout(int32_t seconds, int32_t micros) {
    const uint32_t a = Alloc(8);
    PlaceU32(a, uint32_t(seconds));
    PlaceU32(a + 4, uint32_t(micros));
    return a;
  }
  int32_t SendTo(int32_t s, uint32_t data, uint32_t size, uint16_t port) {
    return Call(ctx, base(), sub_82420B98, s, data, size, 0, Address(kLoopback, port), 16).s32();
  }

  std::vector<int32_t> open_;
};

TEST_F(SocketCallsTest, LoopbackEndpointsExchangeDatagrams) {
  const int32_t a = BoundSocket(true);
  const int32_t b = BoundSocket(true);
  const uint16_t port_a = PortOf(a);
  const uint16_t port_b = PortOf(b);

  // Nothing waits yet: a zero time-out reports no socket and empties the set.
  const uint32_t empty = Set({a, b});
  EXPECT_EQ(Call(ctx, base(), sub_82420A90, 0, empty, 0, 0, Timeout(0, 0)).s32(), 0);
  EXPECT_EQ(U32(empty), 0u);

  const std::string datagram = "lap 3 split 71.204";
  EXPECT_EQ(SendTo(b, Bytes(datagram), uint32_t(datagram.size()), port_a),
            int32_t(datagram.size()));

  // Both sockets asked for; only a has something to read. The time-out is a failure guard.
  const uint32_t read = Set({b, a});
  EXPECT_EQ(Call(ctx, base(), sub_82420A90, 0, read, 0, 0, Timeout(5, 0)).s32(), 1);
  EXPECT_EQ(U32(read), 1u);
  EXPECT_EQ(U32(read + 4), uint32_t(a));

  const uint32_t buffer = Junk(64);
  const uint32_t from = Junk(16);
  const uint32_t from_length = Word(0x40);
  EXPECT_EQ(Call(ctx, base(), sub_82420B10, a, buffer, 64, 0, from, from_length).s32(),
            int32_t(datagram.size()));
  EXPECT_EQ(Read(buffer, uint32_t(datagram.size())), datagram);
  EXPECT_EQ(U8(buffer + uint32_t(datagram.size())), kJunk);
  EXPECT_EQ(U16(from), 2u);
  EXPECT_EQ(U16(from + 2), port_b);
  EXPECT_EQ(U32(from + 4), kLoopback);
  EXPECT_EQ(U32(from + 8), 0u);
  EXPECT_EQ(U32(from + 12), 0u);
  EXPECT_EQ(U32(from_length), 16u);

  // The answer goes back the other way; recv without an address takes it.
  const std::string reply = "ack";
  EXPECT_EQ(SendTo(a, Bytes(reply), 3, port_b), 3);
  const uint32_t ready_b = Set({b});
  EXPECT_EQ(Call(ctx, base(), sub_82420A90, 0, ready_b, 0, 0, Timeout(5, 0)).s32(), 1);
  const uint32_t small = Junk(8);
  EXPECT_EQ(Call(ctx, base(), sub_82420AD0, b, small, 8, 0).s32(), 3);
  EXPECT_EQ(Read(small, 3), reply);

  EXPECT_EQ(Call(ctx, base(), sub_824209B0, a).s32(), 0);
  EXPECT_EQ(Call(ctx, base(), sub_824209B0, a).s32(), -1);
  EXPECT_EQ(LastError(), net::kErrorNotSocket);
}

TEST_F(SocketCallsTest, NonBlockingReceiveWithNothingWaitingWouldBlock) {
  const int32_t s = BoundSocket(true);
  const uint32_t buffer = Junk(32);
  const uint32_t from = Junk(16);
  const uint32_t from_length = Word(16);
  const auto r = Call(ctx, base(), sub_82420B10, s, buffer, 32, 0, from, from_length);
  EXPECT_EQ(r.u64(), ~0ull);  // -1 in the whole register
  EXPECT_EQ(LastError(), net::kErrorWouldBlock);
  EXPECT_EQ(U8(buffer), kJunk);
  EXPECT_EQ(U8(from), kJunk);
  EXPECT_EQ(U32(from_length), 16u);

  EXPECT_EQ(Call(ctx, base(), sub_82420AD0, s, buffer, 32, 0).s32(), -1);
  EXPECT_EQ(LastError(), net::kErrorWouldBlock);

  // Switched back to blocking, a receive waits; a datagram from another socket ends the wait.
  EXPECT_EQ(Call(ctx, base(), sub_824209D0, s, kNonBlocking, Word(0)).s32(), 0);
  const int32_t other = BoundSocket(true);
  const std::string datagram = "go";
  EXPECT_EQ(SendTo(other, Bytes(datagram), 2, PortOf(s)), 2);
  EXPECT_EQ(Call(ctx, base(), sub_82420AD0, s, buffer, 32, 0).s32(), 2);
}

// The console's receive refuses a datagram longer than the buffer: the buffer holds its start,
// the rest is gone, and the sender's address is still written.
TEST_F(SocketCallsTest, DatagramLongerThanTheBufferFailsWithMessageSize) {
  const int32_t a = BoundSocket(true);
  const int32_t b = BoundSocket(true);
  const std::string datagram = "0123456789abcdef";
  EXPECT_EQ(SendTo(b, Bytes(datagram), 16, PortOf(a)), 16);
  EXPECT_EQ(Call(ctx, base(), sub_82420A90, 0, Set({a}), 0, 0, Timeout(5, 0)).s32(), 1);

  const uint32_t buffer = Junk(16);
  const uint32_t from = Junk(16);
  const uint32_t from_length = Word(16);
  EXPECT_EQ(Call(ctx, base(), sub_82420B10, a, buffer, 10, 0, from, from_length).s32(), -1);
  EXPECT_EQ(LastError(), net::kErrorMessageSize);
  EXPECT_EQ(Read(buffer, 10), "0123456789");
  EXPECT_EQ(U8(buffer + 10), kJunk);
  EXPECT_EQ(U16(from + 2), PortOf(b));
  EXPECT_EQ(Call(ctx, base(), sub_82420AD0, a, buffer, 16, 0).s32(), -1);
  EXPECT_EQ(LastError(), net::kErrorWouldBlock);
}

// The host mapping puts a page before guest 0xE0000000: a datagram sent from a buffer across
// that seam and received into another arrives whole and lands on both sides of it.
TEST_F(SocketCallsTest, BuffersAcrossTheSeamAtE0000000) {
  const int32_t a = BoundSocket(true);
  const int32_t b = BoundSocket(true);
  const std::string datagram = "across the seam!";
  const uint32_t out = 0xDFFFFFF8;
  PlaceBytes(out, datagram.data(), 8);
  PlaceBytes(0xE0000000, datagram.data() + 8, 8);
  EXPECT_EQ(SendTo(b, out, 16, PortOf(a)), 16);
  EXPECT_EQ(Call(ctx, base(), sub_82420A90, 0, Set({a}), 0, 0, Timeout(5, 0)).s32(), 1);

  const uint32_t in = 0xDFFFFFF4;
  for (uint32_t i = 0; i < 24; ++i) PlaceU8(in + i, kJunk);
  EXPECT_EQ(Call(ctx, base(), sub_82420AD0, a, in, 20, 0).s32(), 16);
  EXPECT_EQ(Read(in, 16), datagram);
  EXPECT_EQ(U8(in + 16), kJunk);
}

// Malformed arguments answer -1 and the console's error number; nothing crashes.
TEST_F(SocketCallsTest, MalformedArgumentsAnswerTheConsoleError) {
  const int32_t s = BoundSocket(true);
  const uint32_t buffer = Junk(32);
  const uint32_t short_length = Word(8);
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    uint32_t error;
  };
  const Case cases[] = {
      {"socket of another family", [&] { return Call(ctx, base(), sub_82420998, 23, 2, 17).s32(); },
       net::kErrorFamilyNotSupported},
      {"stream socket", [&] { return Call(ctx, base(), sub_82420998, 2, 1, 6).s32(); },
       net::kErrorSocketTypeNotSupported},
      {"datagram socket of TCP", [&] { return Call(ctx, base(), sub_82420998, 2, 2, 6).s32(); },
       net::kErrorProtocolNotSupported},
      {"close of an unknown descriptor",
       [&] { return Call(ctx, base(), sub_824209B0, 4711).s32(); }, net::kErrorNotSocket},
      {"bind with a short address",
       [&] { return Call(ctx, base(), sub_82420A38, s, Address(kLoopback, 0), 8).s32(); },
       net::kErrorFault},
      {"bind of another family",
       [&] { return Call(ctx, base(), sub_82420A38, s, Address(kLoopback, 0, 23), 16).s32(); },
       net::kErrorFamilyNotSupported},
      {"bind to a null address", [&] { return Call(ctx, base(), sub_82420A38, s, 0, 16).s32(); },
       net::kErrorFault},
      {"bind of an unknown descriptor",
       [&] { return Call(ctx, base(), sub_82420A38, 4711, Address(kLoopback, 0), 16).s32(); },
       net::kErrorNotSocket},
      {"unknown control command",
       [&] { return Call(ctx, base(), sub_824209D0, s, 0x4004667F, Word(1)).s32(); },
       net::kErrorInvalid},
      {"non-blocking switch without its value",
       [&] { return Call(ctx, base(), sub_824209D0, s, kNonBlocking, 0).s32(); }, net::kErrorFault},
      {"non-blocking switch of an unknown descriptor",
       [&] { return Call(ctx, base(), sub_824209D0, 4711, kNonBlocking, Word(1)).s32(); },
       net::kErrorNotSocket},
      {"receive past the end of guest memory",
       [&] { return Call(ctx, base(), sub_82420AD0, s, 0xFFFFFFF0u, 32, 0).s32(); },
       net::kErrorFault},
      {"receive of a negative length",
       [&] { return Call(ctx, base(), sub_82420AD0, s, buffer, -1, 0).s32(); }, net::kErrorFault},
      {"receive with flags",
       [&] { return Call(ctx, base(), sub_82420AD0, s, buffer, 32, 2).s32(); },
       net::kErrorOperationNotSupported},
      {"receive-from with a short address length",
       [&] {
         return Call(ctx, base(), sub_82420B10, s, buffer, 32, 0, Junk(16), short_length).s32();
       },
       net::kErrorFault},
      {"receive-from without an address length",
       [&] { return Call(ctx, base(), sub_82420B10, s, buffer, 32, 0, Junk(16), 0).s32(); },
       net::kErrorFault},
      {"receive-from of an unknown descriptor",
       [&] { return Call(ctx, base(), sub_82420B10, 4711, buffer, 32, 0, 0, 0).s32(); },
       net::kErrorNotSocket},
      {"send-to with a short address",
       [&] {
         return Call(ctx, base(), sub_82420B98, s, buffer, 4, 0, Address(kLoopback, 9), 4).s32();
       },
       net::kErrorFault},
      {"send-to of an unknown descriptor",
       [&] {
         return Call(ctx, base(), sub_82420B98, 4711, buffer, 4, 0, Address(kLoopback, 9), 16)
             .s32();
       },
       net::kErrorNotSocket},
      {"send of an unknown descriptor",
       [&] { return Call(ctx, base(), sub_82420B80, 4711, buffer, 4, 0).s32(); },
       net::kErrorNotSocket},
      {"select over a set of 65",
       [&] {
         const uint32_t set = Set({s});
         PlaceU32(set, 65);
         return Call(ctx, base(), sub_82420A90, 0, set, 0, 0, Timeout(0, 0)).s32();
       },
       net::kErrorInvalid},
      {"select over an unknown descriptor",
       [&] {
         return Call(ctx, base(), sub_82420A90, 0, Set({s, 4711}), 0, 0, Timeout(0, 0)).s32();
       },
       net::kErrorNotSocket},
      {"select without sets",
       [&] { return Call(ctx, base(), sub_82420A90, 0, 0, 0, 0, Timeout(0, 0)).s32(); },
       net::kErrorInvalid},
      {"select with a negative time-out",
       [&] { return Call(ctx, base(), sub_82420A90, 0, Set({s}), 0, 0, Timeout(-1, 0)).s32(); },
       net::kErrorInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rex::kernel::SetLastError(0);
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(LastError(), c.error);
  }
}

// Closing a socket ends a receive that waits on it (or that comes after): -1, the call
// interrupted or the socket gone.
TEST(SocketTableTest, CloseEndsABlockedReceive) {
  const int32_t s = net::Socket(2, 2, 17);
  ASSERT_GE(s, 0);
  ASSERT_EQ(net::Bind(s, {0x7F000001, 0}), 0);
  auto receive = std::async(std::launch::async, [s] {
    char buffer[8];
    const int32_t result = net::Recv(s, buffer, sizeof buffer, 0);
    return std::make_pair(result, rex::kernel::GetLastError());
  });
  EXPECT_EQ(net::Close(s), 0);
  ASSERT_EQ(receive.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto [result, error] = receive.get();
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(error == net::kErrorInterrupted || error == net::kErrorNotSocket) << error;
}

TEST_F(SocketCallsTest, TitleAddressCarriesThisMachinesAddress) {
  ASSERT_TRUE(rex::cvar::SetFlag("online_address", "10.1.2.3"));
  const uint32_t record = Junk(40);
  const uint32_t flags = Call(ctx, base(), sub_82420D20, record).u32();
  rex::cvar::SetFlag("online_address", "");
  EXPECT_EQ(flags & 0x60u, 0x60u);  // gateway and DNS server known
  EXPECT_EQ(U32(record), 0x0A010203u);
  for (uint32_t i = 4; i < 36; ++i) EXPECT_EQ(U8(record + i), 0u) << i;
  EXPECT_EQ(U8(record + 36), kJunk);
}

}  // namespace
