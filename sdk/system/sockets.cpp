// The system library's socket calls over the runtime's socket table, and the title's network
// address. Guest socket addresses are 16-byte records: u16 family 2, u16 port, u32 IPv4
// address (big-endian), 8 bytes zero. Descriptor sets are a u32 count and 64 u32 descriptors;
// time-outs are s32 seconds and s32 microseconds. A failing call answers -1 and leaves the
// console's error number as the thread's last error; a malformed argument answers an error too.
#include "rex/kernel/sockets.h"

#include <cstring>
#include <vector>

#include "rex/kernel/last_error.h"
#include "rex/kernel/xam_network.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "sdk/crt/guest_text.h"
#include "skarvel_pch.h"

namespace {

namespace net = rex::kernel::sockets;

constexpr uint64_t kMemoryEnd = 0x100000000ull;
constexpr uint64_t kSeam = 0xE0000000ull;
constexpr uint32_t kAddressSize = 16;
constexpr uint32_t kSetCapacity = 64;
constexpr uint32_t kNonBlockingCommand = 0x8004667E;  // FIONBIO
constexpr uint32_t kTitleAddressSize = 36;
// Answer of the title address query: Ethernet, static address, gateway and DNS server known.
constexpr uint32_t kTitleAddressFlags = 0x02 | 0x04 | 0x20 | 0x40;

constexpr sdk::crt::Routine kSocketRoutine{"socket calls", 0x82420998};

void SetResult(PPCContext& ctx, int32_t value) {
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(value));
}

int32_t Fail(uint32_t error) {
  rex::kernel::SetLastError(error);
  return net::kSocketError;
}

// Whether `size` bytes from `address` are guest memory a caller may name: not address 0 and not
// past the end.
bool Valid(uint32_t address, uint64_t size) {
  return size == 0 || (address != 0 && address + size <= kMemoryEnd);
}

bool Contiguous(uint32_t address, uint64_t size) {
  return address >= kSeam || address + size <= kSeam;
}

void ReadBytes(const uint8_t* base, uint32_t address, void* out, uint32_t size) {
  auto* to = static_cast<uint8_t*>(out);
  for (uint32_t i = 0; i < size; ++i) to[i] = rex::LoadU8(base, address + i);
}

uint32_t ReadWord(const uint8_t* base, uint32_t address) {
  uint8_t w[4];
  ReadBytes(base, address, w, sizeof w);
  return uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3];
}

void WriteBytes(uint8_t* base, uint32_t address, const void* data, uint32_t size) {
  sdk::crt::WriteBytes(base, address, data, size, kSocketRoutine);
}

// A guest socket address: kErrorFault when the record is too short or outside guest memory,
// kErrorFamilyNotSupported for a family other than 2. The eight trailing bytes are not read.
uint32_t ReadAddress(const uint8_t* base, uint32_t address, int32_t length, net::Endpoint* out) {
  if (length < int32_t(kAddressSize) || !Valid(address, kAddressSize)) return net::kErrorFault;
  uint8_t record[8];
  ReadBytes(base, address, record, sizeof record);
  const uint16_t family = uint16_t(record[0] << 8 | record[1]);
  if (family != net::kFamilyInet) return net::kErrorFamilyNotSupported;
  out->port = uint16_t(record[2] << 8 | record[3]);
  out->address =
      uint32_t(record[4]) << 24 | uint32_t(record[5]) << 16 | uint32_t(record[6]) << 8 | record[7];
  return 0;
}

void WriteAddress(uint8_t* base, uint32_t address, const net::Endpoint& endpoint) {
  uint8_t record[kAddressSize] = {0, uint8_t(net::kFamilyInet)};
  record[2] = uint8_t(endpoint.port >> 8);
  record[3] = uint8_t(endpoint.port);
  record[4] = uint8_t(endpoint.address >> 24);
  record[5] = uint8_t(endpoint.address >> 16);
  record[6] = uint8_t(endpoint.address >> 8);
  record[7] = uint8_t(endpoint.address);
  WriteBytes(base, address, record, kAddressSize);
}

// A send: the datagram from guest memory, through a host copy where it crosses the seam.
template <typename SendFn>
int32_t SendFromGuest(uint8_t* base, uint32_t data, int32_t length, SendFn send) {
  if (length < 0 || !Valid(data, uint32_t(length))) return Fail(net::kErrorFault);
  if (Contiguous(data, uint32_t(length))) return send(rex::GuestToHost(base, data), size_t(length));
  std::vector<uint8_t> copy(length);
  ReadBytes(base, data, copy.data(), uint32_t(length));
  return send(copy.data(), copy.size());
}

// A receive into guest memory, through a host copy where the buffer crosses the seam.
template <typename RecvFn>
int32_t RecvToGuest(uint8_t* base, uint32_t buffer, int32_t length, RecvFn recv) {
  if (length < 0 || !Valid(buffer, uint32_t(length))) return Fail(net::kErrorFault);
  if (Contiguous(buffer, uint32_t(length)))
    return recv(rex::GuestToHost(base, buffer), size_t(length));
  std::vector<uint8_t> copy(length);
  const int32_t received = recv(copy.data(), copy.size());
  if (received >= 0) {
    WriteBytes(base, buffer, copy.data(), uint32_t(received));
  } else if (rex::kernel::GetLastError() == net::kErrorMessageSize) {
    WriteBytes(base, buffer, copy.data(), uint32_t(length));
  }
  return received;
}

// The descriptors of a guest set; false (kErrorFault or kErrorInvalid set) when it cannot be
// read.
bool ReadSet(const uint8_t* base, uint32_t set, std::vector<int32_t>* out) {
  if (!Valid(set, 4)) {
    rex::kernel::SetLastError(net::kErrorFault);
    return false;
  }
  const uint32_t count = ReadWord(base, set);
  if (count > kSetCapacity) {
    rex::kernel::SetLastError(net::kErrorInvalid);
    return false;
  }
  if (!Valid(set, 4 + 4ull * count)) {
    rex::kernel::SetLastError(net::kErrorFault);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) out->push_back(int32_t(ReadWord(base, set + 4 + 4 * i)));
  return true;
}

void WriteSet(uint8_t* base, uint32_t set, const std::vector<int32_t>& ready) {
  std::vector<rex::be<uint32_t>> words;
  words.push_back(uint32_t(ready.size()));
  for (int32_t descriptor : ready) words.push_back(uint32_t(descriptor));
  WriteBytes(base, set, words.data(), uint32_t(4 * words.size()));
}

int32_t Select(uint8_t* base, uint32_t read_set, uint32_t write_set, uint32_t except_set,
               uint32_t timeout) {
  std::vector<int32_t> sets[3];
  const uint32_t addresses[3] = {read_set, write_set, except_set};
  for (int i = 0; i < 3; ++i) {
    if (addresses[i] && !ReadSet(base, addresses[i], &sets[i])) return net::kSocketError;
  }
  int64_t timeout_us = -1;
  if (timeout) {
    if (!Valid(timeout, 8)) return Fail(net::kErrorFault);
    const int32_t seconds = int32_t(ReadWord(base, timeout));
    const int32_t micros = int32_t(ReadWord(base, timeout + 4));
    if (seconds < 0 || micros < 0) return Fail(net::kErrorInvalid);
    timeout_us = int64_t(seconds) * 1000000 + micros;
  }
  const int32_t ready = net::Select(read_set ? &sets[0] : nullptr, write_set ? &sets[1] : nullptr,
                                    except_set ? &sets[2] : nullptr, timeout_us);
  if (ready < 0) return ready;
  for (int i = 0; i < 3; ++i) {
    if (addresses[i]) WriteSet(base, addresses[i], sets[i]);
  }
  return ready;
}

}  // namespace

// socket: r3 = family, r4 = type, r5 = protocol. Result: a descriptor, or -1.
PPC_FUNC_IMPL(__imp__sub_82420998) {
  rex::ppc::ArgReader args(ctx, base);
  const int32_t family = args.s32();
  const int32_t type = args.s32();
  const int32_t protocol = args.s32();
  SetResult(ctx, net::Socket(family, type, protocol));
}

// closesocket: r3 = descriptor. Result 0, or -1.
PPC_FUNC_IMPL(__imp__sub_824209B0) {
  rex::ppc::ArgReader args(ctx, base);
  SetResult(ctx, net::Close(args.s32()));
}

// ioctlsocket: r3 = descriptor, r4 = command, r5 = address of the u32 argument. Only the
// non-blocking switch is known. Result 0, or -1.
PPC_FUNC_IMPL(__imp__sub_824209D0) {
  rex::ppc::ArgReader args(ctx, base);
  const int32_t socket = args.s32();
  const uint32_t command = args.u32();
  const uint32_t argument = args.u32();
  int32_t result;
  if (command != kNonBlockingCommand) {
    result = Fail(net::kErrorInvalid);
  } else if (!Valid(argument, 4)) {
    result = Fail(net::kErrorFault);
  } else {
    result = net::SetNonBlocking(socket, ReadWord(base, argument) != 0);
  }
  SetResult(ctx, result);
}

// bind: r3 = descriptor, r4 = socket address, r5 = its length. Result 0, or -1.
PPC_FUNC_IMPL(__imp__sub_82420A38) {
  rex::ppc::ArgReader args(ctx, base);
  const int32_t socket = args.s32();
  const uint32_t address = args.u32();
  const int32_t length = args.s32();
  net::Endpoint local;
  const uint32_t error = ReadAddress(base, address, length, &local);
  SetResult(ctx, error ? Fail(error) : net::Bind(socket, local));
}

// select: r3 = ignored count, r4/r5/r6 = read, write and error sets (0: none), r7 = time-out
// (0: wait without limit). Cuts the sets to their ready descriptors. Result: the number of
// ready entries, 0 at the time-out, or -1.
PPC_FUNC_IMPL(__imp__sub_82420A90) {
  rex::ppc::ArgReader args(ctx, base);
  args.u32();
  const uint32_t read_set = args.u32();
  const uint32_t write_set = args.u32();
  const uint32_t except_set = args.u32();
  const uint32_t timeout = args.u32();
  SetResult(ctx, Select(base, read_set, write_set, except_set, timeout));
}

// recv: r3 = descriptor, r4 = buffer, r5 = its size, r6 = flags. Result: bytes, or -1.
PPC_FUNC_IMPL(__imp__sub_82420AD0) {
  rex::ppc::ArgReader args(ctx, base);
  const int32_t socket = args.s32();
  const uint32_t buffer = args.u32();
  const int32_t length = args.s32();
  const int32_t flags = args.s32();
  SetResult(ctx, RecvToGuest(base, buffer, length, [&](void* to, size_t size) {
              return net::Recv(socket, to, size, flags);
            }));
}

// recvfrom: r3 = descriptor, r4 = buffer, r5 = its size, r6 = flags, r7 = sender address record
// (0: not wanted), r8 = address of its length (s32, at least 16; set to 16). Result: bytes, or
// -1.
PPC_FUNC_IMPL(__imp__sub_82420B10) {
  rex::ppc::ArgReader args(ctx, base);
  const int32_t socket = args.s32();
  const uint32_t buffer = args.u32();
  const int32_t length = args.s32();
  const int32_t flags = args.s32();
  const uint32_t from = args.u32();
  const uint32_t from_length = args.u32();
  if (from &&
      (!Valid(from_length, 4) || int32_t(ReadWord(base, from_length)) < int32_t(kAddressSize) ||
       !Valid(from, kAddressSize))) {
    SetResult(ctx, Fail(net::kErrorFault));
    return;
  }
  net::Endpoint sender;
  bool got_sender = false;
  const int32_t result = RecvToGuest(base, buffer, length, [&](void* to, size_t size) {
    const int32_t r = net::RecvFrom(socket, to, size, flags, &sender);
    got_sender = r >= 0 || rex::kernel::GetLastError() == net::kErrorMessageSize;
    return r;
  });
  if (from && got_sender) {
    WriteAddress(base, from, sender);
    const rex::be<uint32_t> size(kAddressSize);
    WriteBytes(base, from_length, &size, 4);
  }
  SetResult(ctx, result);
}

// send: r3 = descriptor, r4 = data, r5 = its length, r6 = flags. Result: bytes sent, or -1.
PPC_FUNC_IMPL(__imp__sub_82420B80) {
  rex::ppc::ArgReader args(ctx, base);
  const int32_t socket = args.s32();
  const uint32_t data = args.u32();
  const int32_t length = args.s32();
  const int32_t flags = args.s32();
  SetResult(ctx, SendFromGuest(base, data, length, [&](const void* from, size_t size) {
              return net::Send(socket, from, size, flags);
            }));
}

// sendto: r3 = descriptor, r4 = data, r5 = its length, r6 = flags, r7 = destination address
// record, r8 = its length. Result: bytes sent, or -1.
PPC_FUNC_IMPL(__imp__sub_82420B98) {
  rex::ppc::ArgReader args(ctx, base);
  const int32_t socket = args.s32();
  const uint32_t data = args.u32();
  const int32_t length = args.s32();
  const int32_t flags = args.s32();
  const uint32_t to = args.u32();
  const int32_t to_length = args.s32();
  net::Endpoint destination;
  if (const uint32_t error = ReadAddress(base, to, to_length, &destination)) {
    SetResult(ctx, Fail(error));
    return;
  }
  SetResult(ctx, SendFromGuest(base, data, length, [&](const void* from, size_t size) {
              return net::SendTo(socket, from, size, flags, destination);
            }));
}

// WSAGetLastError: the calling thread's last error.
PPC_FUNC_IMPL(__imp__sub_82420BB8) { ctx.r3.u64 = rex::kernel::GetLastError(); }

// XNetGetTitleXnAddr: r3 = the 36-byte title network address record: +0 this machine's IPv4
// address, the rest (online address and port, Ethernet and online identities) zero. Result: the
// address flags.
PPC_FUNC_IMPL(__imp__sub_82420D20) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t record = args.u32();
  if (!Valid(record, kTitleAddressSize)) {
    ctx.r3.u64 = 0;
    return;
  }
  uint8_t bytes[kTitleAddressSize] = {};
  const uint32_t address = rex::kernel::xam::OnlineLocalAddress();  // network byte order
  std::memcpy(bytes, &address, 4);
  WriteBytes(base, record, bytes, kTitleAddressSize);
  ctx.r3.u64 = kTitleAddressFlags;
}
