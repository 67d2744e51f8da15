// Readiness of the server's sockets, one wait per pass of the poll loop. Sockets stay
// registered from their opening to their closing, asking for input always and for output
// while they have bytes queued. Linux uses epoll, so that a pass costs what is ready rather
// than what is open; elsewhere poll over the registered set.
#pragma once

#include <map>
#include <vector>

namespace vexalobby {

class Poller {
 public:
  struct Event {
    int fd = -1;
    bool input = false;  // readable, or an error or hang-up to be read
    bool output = false;
  };

  Poller();
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  bool Ready() const;
  void Add(int fd);
  // Asks for output readiness of fd, or stops asking.
  void WantOutput(int fd, bool want);
  // Call before closing fd.
  void Remove(int fd);
  // Waits up to timeoutMs and fills events; false on a failed wait (errno tells why).
  bool Wait(std::vector<Event>& events, int timeoutMs);

 private:
  std::map<int, bool> sockets_;  // fd → asking for output
#ifdef __linux__
  int epoll_ = -1;
#endif
};

}  // namespace vexalobby
