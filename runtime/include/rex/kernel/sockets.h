// The console's datagram sockets over host sockets. The guest holds small descriptors of a
// process-wide socket table, never host descriptors. Every call that fails answers -1 and sets
// the calling thread's last error to the console's error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rex::kernel::sockets {

// The console's socket error numbers.
inline constexpr uint32_t kErrorInterrupted = 10004;
inline constexpr uint32_t kErrorBadFile = 10009;
inline constexpr uint32_t kErrorAccess = 10013;
inline constexpr uint32_t kErrorFault = 10014;
inline constexpr uint32_t kErrorInvalid = 10022;
inline constexpr uint32_t kErrorTooManyOpen = 10024;
inline constexpr uint32_t kErrorWouldBlock = 10035;
inline constexpr uint32_t kErrorInProgress = 10036;
inline constexpr uint32_t kErrorAlready = 10037;
inline constexpr uint32_t kErrorNotSocket = 10038;
inline constexpr uint32_t kErrorDestinationRequired = 10039;
inline constexpr uint32_t kErrorMessageSize = 10040;
inline constexpr uint32_t kErrorProtocolType = 10041;
inline constexpr uint32_t kErrorNoProtocolOption = 10042;
inline constexpr uint32_t kErrorProtocolNotSupported = 10043;
inline constexpr uint32_t kErrorSocketTypeNotSupported = 10044;
inline constexpr uint32_t kErrorOperationNotSupported = 10045;
inline constexpr uint32_t kErrorFamilyNotSupported = 10047;
inline constexpr uint32_t kErrorAddressInUse = 10048;
inline constexpr uint32_t kErrorAddressNotAvailable = 10049;
inline constexpr uint32_t kErrorNetworkDown = 10050;
inline constexpr uint32_t kErrorNetworkUnreachable = 10051;
inline constexpr uint32_t kErrorNetworkReset = 10052;
inline constexpr uint32_t kErrorConnectionAborted = 10053;
inline constexpr uint32_t kErrorConnectionReset = 10054;
inline constexpr uint32_t kErrorNoBuffers = 10055;
inline constexpr uint32_t kErrorIsConnected = 10056;
inline constexpr uint32_t kErrorNotConnected = 10057;
inline constexpr uint32_t kErrorShutdown = 10058;
inline constexpr uint32_t kErrorTimedOut = 10060;
inline constexpr uint32_t kErrorConnectionRefused = 10061;
inline constexpr uint32_t kErrorHostDown = 10064;
inline constexpr uint32_t kErrorHostUnreachable = 10065;

// What the console's callers pass.
inline constexpr int32_t kFamilyInet = 2;
inline constexpr int32_t kTypeDatagram = 2;
inline constexpr int32_t kProtocolUdp = 17;
// The console's voice and data protocol: datagrams, carried here as UDP.
inline constexpr int32_t kProtocolVdp = 254;

inline constexpr int32_t kInvalidSocket = -1;
inline constexpr int32_t kSocketError = -1;

// An IPv4 address and port, both in host byte order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

// The console's error number for a host errno value.
uint32_t ErrorFromErrno(int host_errno);

// A datagram socket of family 2 (protocol 0, UDP or VDP): its descriptor, or kInvalidSocket.
int32_t Socket(int32_t family, int32_t type, int32_t protocol);
// Takes the descriptor out of the table; a call blocked on it returns.
int32_t Close(int32_t socket);
int32_t SetNonBlocking(int32_t socket, bool non_blocking);
int32_t Bind(int32_t socket, const Endpoint& local);
// The local address the socket is bound to.
int32_t LocalEndpoint(int32_t socket, Endpoint* local);

// Byte counts, or kSocketError. `flags` must be 0. A datagram longer than the buffer fills the
// buffer and fails with kErrorMessageSize, the rest of it lost.
int32_t Send(int32_t socket, const void* data, size_t size, int32_t flags);
int32_t SendTo(int32_t socket, const void* data, size_t size, int32_t flags, const Endpoint& to);
int32_t Recv(int32_t socket, void* buffer, size_t size, int32_t flags);
int32_t RecvFrom(int32_t socket, void* buffer, size_t size, int32_t flags, Endpoint* from);

// Waits until a socket of the sets is readable, writable or has an error or out-of-band data,
// at most `timeout_us` microseconds (negative: no limit), and cuts each set to its ready
// sockets. The number of ready entries over all sets, or kSocketError (an unknown descriptor:
// kErrorNotSocket; no socket in any set: kErrorInvalid).
int32_t Select(std::vector<int32_t>* read, std::vector<int32_t>* write,
               std::vector<int32_t>* except, int64_t timeout_us);

}  // namespace rex::kernel::sockets
