// The release news page: a short plain-text page about the port's latest release, served as
// "/news" on the clip-store port. A thread of its own asks GitHub's REST API for the latest
// release of a repository every ten minutes through the program `curl` and turns the
// release's JSON into plain ASCII text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vexalobby/message.h"

namespace vexalobby {

// Where the release is asked for; the path "/repos/<owner>/<name>/releases/latest" follows.
inline constexpr std::string_view kReleaseApi = "https://api.github.com";

// The value of the first string member named key anywhere in json, escapes turned into text;
// empty when there is none. No JSON parsing: the first quoted key wins at any depth.
std::string JsonString(std::string_view json, std::string_view key);

class News {
 public:
  using LogSink = std::function<void(const std::string&)>;

  // Starts the news thread when repository ("owner/name") is not empty.
  News(std::string repository, LogSink log);
  // Stops the thread; a fetch under way ends first (curl gives up after 30 s).
  ~News();
  News(const News&) = delete;
  News& operator=(const News&) = delete;

  // Whether an HTTP request asks for the news page (it begins "GET /news").
  static bool Wanted(const Bytes& request);
  // The complete HTTP reply with the current page.
  Bytes Response() const;
  // The page made from a release's JSON; empty when it has neither tag nor notes.
  static std::string FromRelease(std::string_view json);

 private:
  friend struct NewsTestAccess;

  void Run();
  // One fetch: curl's output, made into the page, kept when it is not empty.
  void Refresh();
  std::string Fetch() const;

  std::string repository;
  LogSink log;
  std::vector<std::string> arguments;
  mutable std::mutex mutex;
  std::string newsText;
  std::atomic<bool> stopping{false};
  std::condition_variable wake;  // ends the wait between fetches early when stopping
  std::thread thread;
};

}  // namespace vexalobby
