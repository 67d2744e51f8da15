#include "rex/kernel/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "rex/kernel/last_error.h"
#include "rex/logging.h"

namespace rex::kernel::sockets {

namespace {

// A host socket; the descriptor closes when the last call using it lets go.
struct HostSocket {
  explicit HostSocket(int fd) : fd(fd) {}
  ~HostSocket() { ::close(fd); }
  HostSocket(const HostSocket&) = delete;
  HostSocket& operator=(const HostSocket&) = delete;
  const int fd;
};

class SocketTable {
 public:
  int32_t Add(std::shared_ptr<HostSocket> socket) {
    std::lock_guard lock(mutex_);
    // Descriptors are not reused soon, so a stale one held by the guest finds nothing.
    while (sockets_.count(next_)) Advance();
    const int32_t descriptor = next_;
    Advance();
    sockets_.emplace(descriptor, std::move(socket));
    return descriptor;
  }
  std::shared_ptr<HostSocket> Find(int32_t descriptor) {
    std::lock_guard lock(mutex_);
    auto it = sockets_.find(descriptor);
    return it == sockets_.end() ? nullptr : it->second;
  }
  std::shared_ptr<HostSocket> Remove(int32_t descriptor) {
    std::lock_guard lock(mutex_);
    auto it = sockets_.find(descriptor);
    if (it == sockets_.end()) return nullptr;
    auto socket = std::move(it->second);
    sockets_.erase(it);
    return socket;
  }

 private:
  void Advance() { next_ = next_ == INT32_MAX ? 1 : next_ + 1; }

  std::mutex mutex_;
  std::unordered_map<int32_t, std::shared_ptr<HostSocket>> sockets_;
  int32_t next_ = 1;
};

SocketTable& table() {
  static SocketTable* t = new SocketTable();
  return *t;
}

int32_t Fail(uint32_t error) {
  SetLastError(error);
  return kSocketError;
}

int32_t FailErrno() { return Fail(ErrorFromErrno(errno)); }

sockaddr_in HostAddress(const Endpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

Endpoint FromHost(const sockaddr_in& address) {
  return Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// The socket of a descriptor; sets kErrorNotSocket when there is none.
std::shared_ptr<HostSocket> Lookup(int32_t descriptor) {
  auto socket = table().Find(descriptor);
  if (!socket) SetLastError(kErrorNotSocket);
  return socket;
}

int32_t Count(ssize_t result) { return static_cast<int32_t>(std::min<ssize_t>(result, INT32_MAX)); }

int32_t SendImpl(int32_t descriptor, const void* data, size_t size, int32_t flags,
                 const Endpoint* to) {
  auto socket = Lookup(descriptor);
  if (!socket) return kSocketError;
  if (flags != 0) return Fail(kErrorOperationNotSupported);
  sockaddr_in address{};
  if (to) address = HostAddress(*to);
  ssize_t sent;
  do {
    sent = to ? ::sendto(socket->fd, data, size, MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&address), sizeof address)
              : ::send(socket->fd, data, size, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return FailErrno();
  return Count(sent);
}

int32_t RecvImpl(int32_t descriptor, void* buffer, size_t size, int32_t flags, Endpoint* from) {
  auto socket = Lookup(descriptor);
  if (!socket) return kSocketError;
  if (flags != 0) return Fail(kErrorOperationNotSupported);
  sockaddr_in address{};
  iovec piece{buffer, size};
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = sizeof address;
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  ssize_t received;
  do {
    received = ::recvmsg(socket->fd, &message, 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return FailErrno();
  // A socket closed under a waiting receive wakes it with nothing; an empty datagram leaves the
  // socket in the table.
  if (received == 0 && table().Find(descriptor) != socket) return Fail(kErrorInterrupted);
  if (from) *from = FromHost(address);
  if (message.msg_flags & MSG_TRUNC) return Fail(kErrorMessageSize);
  return Count(received);
}

}  // namespace

uint32_t ErrorFromErrno(int host_errno) {
  switch (host_errno) {
    case EINTR:
      return kErrorInterrupted;
    case EBADF:
      return kErrorBadFile;
    case EACCES:
    case EPERM:
      return kErrorAccess;
    case EFAULT:
      return kErrorFault;
    case EINVAL:
      return kErrorInvalid;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpen;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return kErrorWouldBlock;
    case EINPROGRESS:
      return kErrorInProgress;
    case EALREADY:
      return kErrorAlready;
    case ENOTSOCK:
      return kErrorNotSocket;
    case EDESTADDRREQ:
      return kErrorDestinationRequired;
    case EMSGSIZE:
      return kErrorMessageSize;
    case EPROTOTYPE:
      return kErrorProtocolType;
    case ENOPROTOOPT:
      return kErrorNoProtocolOption;
    case EPROTONOSUPPORT:
      return kErrorProtocolNotSupported;
    case ESOCKTNOSUPPORT:
      return kErrorSocketTypeNotSupported;
    case EOPNOTSUPP:
      return kErrorOperationNotSupported;
    case EAFNOSUPPORT:
    case EPFNOSUPPORT:
      return kErrorFamilyNotSupported;
    case EADDRINUSE:
      return kErrorAddressInUse;
    case EADDRNOTAVAIL:
      return kErrorAddressNotAvailable;
    case ENETDOWN:
      return kErrorNetworkDown;
    case ENETUNREACH:
      return kErrorNetworkUnreachable;
    case ENETRESET:
      return kErrorNetworkReset;
    case ECONNABORTED:
      return kErrorConnectionAborted;
    case ECONNRESET:
      return kErrorConnectionReset;
    case ENOBUFS:
    case ENOMEM:
      return kErrorNoBuffers;
    case EISCONN:
      return kErrorIsConnected;
    case ENOTCONN:
      return kErrorNotConnected;
    case ESHUTDOWN:
    case EPIPE:
      return kErrorShutdown;
    case ETIMEDOUT:
      return kErrorTimedOut;
    case ECONNREFUSED:
      return kErrorConnectionRefused;
    case EHOSTDOWN:
      return kErrorHostDown;
    case EHOSTUNREACH:
      return kErrorHostUnreachable;
    default:
      GetLogger("core")->debug("socket: host error {} has no console number", host_errno);
      return kErrorNetworkDown;
  }
}

int32_t Socket(int32_t family, int32_t type, int32_t protocol) {
  if (family != kFamilyInet) return Fail(kErrorFamilyNotSupported);
  if (type != kTypeDatagram) return Fail(kErrorSocketTypeNotSupported);
  if (protocol != 0 && protocol != kProtocolUdp && protocol != kProtocolVdp) {
    return Fail(kErrorProtocolNotSupported);
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return FailErrno();
  return table().Add(std::make_shared<HostSocket>(fd));
}

int32_t Close(int32_t descriptor) {
  auto socket = table().Remove(descriptor);
  if (!socket) return Fail(kErrorNotSocket);
  // Wakes a call blocked on the socket; the descriptor itself closes when that call returns.
  ::shutdown(socket->fd, SHUT_RDWR);
  return 0;
}

int32_t SetNonBlocking(int32_t descriptor, bool non_blocking) {
  auto socket = Lookup(descriptor);
  if (!socket) return kSocketError;
  const int flags = ::fcntl(socket->fd, F_GETFL);
  if (flags < 0) return FailErrno();
  const int wanted = non_blocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  if (::fcntl(socket->fd, F_SETFL, wanted) < 0) return FailErrno();
  return 0;
}

int32_t Bind(int32_t descriptor, const Endpoint& local) {
  auto socket = Lookup(descriptor);
  if (!socket) return kSocketError;
  const sockaddr_in address = HostAddress(local);
  if (::bind(socket->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    return FailErrno();
  }
  return 0;
}

int32_t LocalEndpoint(int32_t descriptor, Endpoint* local) {
  auto socket = Lookup(descriptor);
  if (!socket) return kSocketError;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket->fd, reinterpret_cast<sockaddr*>(&address), &length) < 0) {
    return FailErrno();
  }
  *local = FromHost(address);
  return 0;
}

int32_t Send(int32_t descriptor, const void* data, size_t size, int32_t flags) {
  return SendImpl(descriptor, data, size, flags, nullptr);
}

int32_t SendTo(int32_t descriptor, const void* data, size_t size, int32_t flags,
               const Endpoint& to) {
  return SendImpl(descriptor, data, size, flags, &to);
}

int32_t Recv(int32_t descriptor, void* buffer, size_t size, int32_t flags) {
  return RecvImpl(descriptor, buffer, size, flags, nullptr);
}

int32_t RecvFrom(int32_t descriptor, void* buffer, size_t size, int32_t flags, Endpoint* from) {
  return RecvImpl(descriptor, buffer, size, flags, from);
}

int32_t Select(std::vector<int32_t>* read, std::vector<int32_t>* write,
               std::vector<int32_t>* except, int64_t timeout_us) {
  struct Entry {
    std::vector<int32_t>* set;
    short events;
  };
  const Entry entries[] = {{read, POLLIN}, {write, POLLOUT}, {except, POLLPRI}};
  std::vector<pollfd> polled;
  std::vector<std::shared_ptr<HostSocket>> held;  // keeps the descriptors open while waiting
  for (const Entry& entry : entries) {
    if (!entry.set) continue;
    for (int32_t descriptor : *entry.set) {
      auto socket = Lookup(descriptor);
      if (!socket) return kSocketError;
      polled.push_back(pollfd{socket->fd, entry.events, 0});
      held.push_back(std::move(socket));
    }
  }
  if (polled.empty()) return Fail(kErrorInvalid);

  int timeout_ms = -1;
  if (timeout_us >= 0) timeout_ms = int(std::min<int64_t>((timeout_us + 999) / 1000, INT_MAX));
  int ready;
  do {
    ready = ::poll(polled.data(), polled.size(), timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return FailErrno();

  int32_t count = 0;
  size_t at = 0;
  for (const Entry& entry : entries) {
    if (!entry.set) continue;
    std::vector<int32_t> kept;
    for (int32_t descriptor : *entry.set) {
      const short got = polled[at++].revents;
      // An error or hang-up makes a socket readable and writable: the next call reports it.
      const short counted =
          entry.events == POLLPRI ? (POLLPRI | POLLERR) : (entry.events | POLLERR | POLLHUP);
      if (got & counted) kept.push_back(descriptor);
    }
    count += int32_t(kept.size());
    *entry.set = std::move(kept);
  }
  return count;
}

}  // namespace rex::kernel::sockets
