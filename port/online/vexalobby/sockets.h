// Socket helpers shared by the server's files.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

namespace vexalobby {

inline void MakeNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// No socket of the server leaks into a child process (the news fetch runs one).
inline void CloseOnExec(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

// Writes never raise SIGPIPE: per call where the system has the flag, per socket elsewhere.
#ifdef MSG_NOSIGNAL
inline constexpr int kSendFlags = MSG_NOSIGNAL;
inline void NoSigPipe(int) {}
#else
inline constexpr int kSendFlags = 0;
inline void NoSigPipe(int fd) {
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
}
#endif

inline std::string Dotted(const in_addr& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}
inline std::string Dotted(const sockaddr_in& address) { return Dotted(address.sin_addr); }

// A dotted IPv4 address and a port; false when the text is no dotted address.
inline bool SocketAddress(const std::string& dotted, std::uint16_t port, sockaddr_in& out) {
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return ::inet_pton(AF_INET, dotted.c_str(), &out.sin_addr) == 1;
}

}  // namespace vexalobby
