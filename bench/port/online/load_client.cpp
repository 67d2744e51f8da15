// Load client for the lobby server, all on loopback.
//
// Starts a lobby server in a child process on free ports, then connects many clients that
// each ask the directory, log in, pick a persona and meet in rooms of four (the first of
// every four creates the room, the others join it by id). With every client connected, each
// client then sends requests with a random pause between them (the mix: "onln" 60 %, room
// chat "mesg" 20 %, "gset" of its own user parameters 20 %, the last two pushing to the
// room) and the round trip of every request is recorded. Reports p50/p99/max per phase and
// the server's CPU time.
//
// With --hostile N, N hostile connections misbehave throughout the load phase, a third each:
// flooders that send batches of small requests as fast as the server takes them, clients that
// send requests and never read an answer, and clients that connect and never log in; a
// hostile connection that the server drops is opened again. The load figures are then those
// of the well-behaved clients under attack.
//
//   vexalobby_load [--clients 2000] [--threads 8] [--seconds 10] [--pause-ms 100]
//                  [--hostile 0]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vexalobby/server.h"

namespace {

using Clock = std::chrono::steady_clock;
using vexalobby::FieldMap;

struct Settings {
  int clients = 2000;
  int threads = 8;
  int seconds = 10;
  int pauseMs = 100;
  int hostile = 0;
};

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// CPU time (user + system) of a process so far, in seconds, from /proc.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  std::size_t pos = close + 2;
  while (pos < text.size()) {
    const std::size_t end = text.find(' ', pos);
    fields.push_back(text.substr(pos, end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  // Fields from the state on: utime is the 12th, stime the 13th (counting from 0).
  if (fields.size() < 13) return 0;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

int Connect(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  return fd;
}

struct Client {
  int fd = -1;
  int index = 0;
  vexalobby::Bytes inbox;
  std::string waitingFor;  // command of the request in flight; empty: pausing
  Clock::time_point sentAt;
  Clock::time_point nextAt;
};

void SendFrame(Client& client, std::string_view command, const FieldMap& fields) {
  const vexalobby::Bytes frame = vexalobby::Encode(command, fields, vexalobby::kZeroCode);
  std::size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = ::send(client.fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      std::fprintf(stderr, "send failed for client %d\n", client.index);
      std::exit(1);
    }
    done += static_cast<std::size_t>(n);
  }
  client.sentAt = Clock::now();
  client.waitingFor = std::string(command);
}

// Reads what has arrived; gives the fields of the answer once it is there. Pushes are skipped.
bool TakeAnswer(Client& client, FieldMap* answer, bool block) {
  vexalobby::Message message;
  for (;;) {
    while (vexalobby::TakeMessage(client.inbox, message)) {
      if (message.command == client.waitingFor) {
        if (answer) *answer = vexalobby::ParseFields(message.payload);
        client.waitingFor.clear();
        return true;
      }
    }
    std::uint8_t chunk[16384];
    const ssize_t n = ::recv(client.fd, chunk, sizeof chunk, block ? 0 : MSG_DONTWAIT);
    if (n > 0) {
      client.inbox.insert(client.inbox.end(), chunk, chunk + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !block) return false;
    if (n < 0 && errno == EINTR) continue;
    std::fprintf(stderr, "client %d lost its connection\n", client.index);
    std::exit(1);
  }
}

// Blocking request; records its round trip.
FieldMap Ask(Client& client, std::string_view command, const FieldMap& fields,
             std::vector<double>& times) {
  SendFrame(client, command, fields);
  FieldMap answer;
  TakeAnswer(client, &answer, true);
  times.push_back(Micros(Clock::now() - client.sentAt));
  return answer;
}

struct Shared {
  std::uint16_t directoryPort = 0;
  std::uint16_t lobbyPort = 0;
  std::vector<std::atomic<int>> roomIds;
  std::atomic<int> connected{0};
  std::atomic<bool> measuring{false};
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::vector<double> setupTimes;
  std::vector<double> loadTimes;
  explicit Shared(int groups) : roomIds(groups) {}
};

void Worker(Shared& shared, const Settings& settings, int thread) {
  std::vector<Client> clients;
  std::vector<double> setupTimes;
  // Whole groups of four per thread, so each room's host is set up before its members.
  for (int i = 0; i < settings.clients; ++i)
    if ((i / 4) % settings.threads == thread) clients.push_back(Client{-1, i});
  for (Client& client : clients) {
    Client directory{Connect(shared.directoryPort), client.index};
    Ask(directory, "@dir", {}, setupTimes);
    ::close(directory.fd);
    client.fd = Connect(shared.lobbyPort);
    const std::string name = "P" + std::to_string(client.index);
    Ask(client, "auth", {{"NAME", name}, {"XUID", std::to_string(client.index)}, {"PASS", "x"}},
        setupTimes);
    Ask(client, "pers", {{"PERS", name}}, setupTimes);
    const int group = client.index / 4;
    if (client.index % 4 == 0) {
      const FieldMap record = Ask(
          client, "gcre", {{"NAME", "Room" + std::to_string(group)}, {"MAXSIZE", "4"}}, setupTimes);
      shared.roomIds[group] = std::stoi(record.at("IDENT"));
    } else {
      Ask(client, "gjoi", {{"IDENT", std::to_string(shared.roomIds[group].load())}}, setupTimes);
    }
  }
  {
    std::lock_guard lock(shared.mutex);
    shared.setupTimes.insert(shared.setupTimes.end(), setupTimes.begin(), setupTimes.end());
  }
  shared.connected += static_cast<int>(clients.size());
  while (!shared.measuring) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::mt19937 random(static_cast<unsigned>(thread) * 7919u + 1u);
  std::exponential_distribution<double> pause(1.0 / settings.pauseMs);
  std::uniform_int_distribution<int> mix(0, 9);
  std::vector<double> loadTimes;
  auto schedule = [&](Client& client) {
    client.nextAt =
        Clock::now() + std::chrono::microseconds(static_cast<long>(pause(random) * 1000));
  };
  for (Client& client : clients) schedule(client);
  std::vector<pollfd> set(clients.size());
  while (!shared.done) {
    const auto now = Clock::now();
    auto wake = now + std::chrono::milliseconds(5);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& client = clients[i];
      if (client.waitingFor.empty() && client.nextAt <= now) {
        const int pick = mix(random);
        if (pick < 6)
          SendFrame(client, "onln", {{"PERS", "P" + std::to_string(client.index ^ 1)}});
        else if (pick < 8)
          SendFrame(client, "mesg", {{"TEXT", "go go go"}});
        else
          SendFrame(client, "gset", {{"USERPARAMS", std::to_string(pick)}});
      }
      if (client.waitingFor.empty()) wake = std::min(wake, client.nextAt);
      set[i] = {client.fd, POLLIN, 0};
    }
    const int timeout = static_cast<int>(std::max<long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count()));
    ::poll(set.data(), set.size(), timeout);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      if (!(set[i].revents & POLLIN)) continue;
      Client& client = clients[i];
      if (client.waitingFor.empty()) {
        TakeAnswer(client, nullptr, false);  // pushes only; drain them
        continue;
      }
      if (TakeAnswer(client, nullptr, false)) {
        loadTimes.push_back(Micros(Clock::now() - client.sentAt));
        schedule(client);
      }
    }
  }
  std::lock_guard lock(shared.mutex);
  shared.loadTimes.insert(shared.loadTimes.end(), loadTimes.begin(), loadTimes.end());
  for (Client& client : clients) ::close(client.fd);
}

// One hostile connection: non-blocking, so that the attack never waits on the server.
int ConnectHostile(std::uint16_t port) {
  const int fd = Connect(port);
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return fd;
}

void Attack(Shared& shared, const Settings& settings, std::atomic<long>& reconnects) {
  std::vector<int> fds;
  for (int i = 0; i < settings.hostile; ++i) fds.push_back(ConnectHostile(shared.lobbyPort));
  vexalobby::Bytes flood;
  const vexalobby::Bytes small =
      vexalobby::Encode("cate", vexalobby::FieldMap{}, vexalobby::kZeroCode);
  for (int i = 0; i < 64; ++i) flood.insert(flood.end(), small.begin(), small.end());
  const vexalobby::Bytes unread = vexalobby::Encode(
      "sviw", vexalobby::FieldMap{{"VIEW", std::string(200, 'v')}}, vexalobby::kZeroCode);
  std::uint8_t sink[65536];
  while (!shared.done) {
    for (std::size_t i = 0; i < fds.size() && !shared.done; ++i) {
      const int kind = static_cast<int>(i % 3);
      if (kind == 2) continue;  // connected, silent
      const vexalobby::Bytes& bytes = kind == 0 ? flood : unread;
      const ssize_t n = ::send(fds[i], bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (kind == 0)
        while (::recv(fds[i], sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fds[i]);
        fds[i] = ConnectHostile(shared.lobbyPort);
        ++reconnects;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (const int fd : fds) ::close(fd);
}

void Report(const char* phase, std::vector<double> times, double seconds) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times[static_cast<std::size_t>(q * (times.size() - 1))]; };
  std::printf("%-8s %8zu requests  %8.0f/s  p50 %7.1f us  p99 %7.1f us  max %8.1f us\n", phase,
              times.size(), times.size() / seconds, at(0.50), at(0.99), times.back());
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (key == "--clients")
      settings.clients = value;
    else if (key == "--threads")
      settings.threads = value;
    else if (key == "--seconds")
      settings.seconds = value;
    else if (key == "--pause-ms")
      settings.pauseMs = value;
    else if (key == "--hostile")
      settings.hostile = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (settings.clients <= 0 || settings.threads <= 0 || settings.seconds <= 0 ||
      settings.pauseMs <= 0 || settings.hostile < 0) {
    std::fprintf(stderr, "options must be positive\n");
    return 2;
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  // The server runs in a child process so that its CPU time is its own.
  int ports[2];
  int stop[2];
  if (::pipe(ports) != 0 || ::pipe(stop) != 0) return 1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ports[0]);
    ::close(stop[1]);
    ::prctl(PR_SET_NAME, "lobby-server");  // its own name in profiles
    vexalobby::Options options;
    options.listenAddress = "127.0.0.1";
    options.directoryPort = 0;
    options.lobbyPort = 0;
    vexalobby::Server server(options, nullptr);
    if (!server.Start()) _exit(1);
    const std::uint16_t both[2] = {server.DirectoryPort(), server.LobbyPort()};
    if (::write(ports[1], both, sizeof both) != sizeof both) _exit(1);
    char byte;
    while (::read(stop[0], &byte, 1) > 0) {
    }
    server.Stop();
    _exit(0);
  }
  ::close(ports[1]);
  ::close(stop[0]);
  std::uint16_t both[2] = {0, 0};
  if (::read(ports[0], both, sizeof both) != sizeof both) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }

  Shared shared((settings.clients + 3) / 4);
  shared.directoryPort = both[0];
  shared.lobbyPort = both[1];
  const auto setupStart = Clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < settings.threads; ++t)
    workers.emplace_back(Worker, std::ref(shared), std::cref(settings), t);
  while (shared.connected < settings.clients)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
  std::atomic<long> reconnects{0};
  std::thread attacker;
  if (settings.hostile > 0)
    attacker = std::thread(Attack, std::ref(shared), std::cref(settings), std::ref(reconnects));
  const double cpuBefore = ProcessCpuSeconds(child);
  const auto loadStart = Clock::now();
  shared.measuring = true;
  std::this_thread::sleep_for(std::chrono::seconds(settings.seconds));
  shared.done = true;
  if (attacker.joinable()) attacker.join();
  const double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
  const double cpuLoad = ProcessCpuSeconds(child) - cpuBefore;
  for (std::thread& worker : workers) worker.join();

  ::close(stop[1]);
  rusage usage{};
  int status = 0;
  ::wait4(child, &status, 0, &usage);
  const double cpuTotal = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                          usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;

  std::printf(
      "%d clients in rooms of four, %d client threads, pause %d ms (mean) between requests\n",
      settings.clients, settings.threads, settings.pauseMs);
  if (settings.hostile > 0)
    std::printf(
        "%d hostile connections during the load phase (flooders, non-readers, silent), "
        "%ld dropped by the server and opened again\n",
        settings.hostile, reconnects.load());
  Report("setup", shared.setupTimes, setupSeconds);
  Report("load", shared.loadTimes, loadSeconds);
  std::printf(
      "server CPU: %.2f s during the %.1f s load phase (%.0f %% of one core), %.2f s in all\n",
      cpuLoad, loadSeconds, 100 * cpuLoad / loadSeconds, cpuTotal);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
