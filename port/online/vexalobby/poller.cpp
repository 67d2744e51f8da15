#include "vexalobby/poller.h"

#include <unistd.h>

#include <cstdint>

#ifdef __linux__
#include <sys/epoll.h>
#else
#include <poll.h>
#endif

namespace vexalobby {

#ifdef __linux__

Poller::Poller() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}

Poller::~Poller() {
  if (epoll_ >= 0) ::close(epoll_);
}

bool Poller::Ready() const { return epoll_ >= 0; }

void Poller::Add(int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0) sockets_[fd] = false;
}

void Poller::WantOutput(int fd, bool want) {
  const auto it = sockets_.find(fd);
  if (it == sockets_.end() || it->second == want) return;
  epoll_event event{};
  event.events = EPOLLIN | (want ? EPOLLOUT : 0u);
  event.data.fd = fd;
  if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) == 0) it->second = want;
}

void Poller::Remove(int fd) {
  if (sockets_.erase(fd) > 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

bool Poller::Wait(std::vector<Event>& events, int timeoutMs) {
  events.clear();
  epoll_event ready[1024];
  const int n = ::epoll_wait(epoll_, ready, 1024, timeoutMs);
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t got = ready[i].events;
    events.push_back(
        {ready[i].data.fd, (got & (EPOLLIN | EPOLLERR | EPOLLHUP)) != 0, (got & EPOLLOUT) != 0});
  }
  return true;
}

#else

Poller::Poller() = default;
Poller::~Poller() = default;

bool Poller::Ready() const { return true; }

void Poller::Add(int fd) { sockets_[fd] = false; }

void Poller::WantOutput(int fd, bool want) {
  const auto it = sockets_.find(fd);
  if (it != sockets_.end()) it->second = want;
}

void Poller::Remove(int fd) { sockets_.erase(fd); }

bool Poller::Wait(std::vector<Event>& events, int timeoutMs) {
  events.clear();
  std::vector<pollfd> set;
  set.reserve(sockets_.size());
  for (const auto& [fd, output] : sockets_)
    set.push_back({fd, static_cast<short>(POLLIN | (output ? POLLOUT : 0)), 0});
  if (::poll(set.data(), set.size(), timeoutMs) < 0) return false;
  for (const pollfd& entry : set) {
    if (entry.revents == 0) continue;
    events.push_back({entry.fd, (entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0,
                      (entry.revents & POLLOUT) != 0});
  }
  return true;
}

#endif

}  // namespace vexalobby
