#include "vexalobby/news.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace vexalobby {

namespace {

constexpr std::size_t kMaxNews = 20000;
constexpr std::chrono::seconds kFetchEvery{600};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Lines at line feeds: a last piece without one counts, nothing follows a final one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

void ReplaceAll(std::string& text, std::string_view find, std::string_view by) {
  std::size_t pos = 0;
  while ((pos = text.find(find, pos)) != std::string::npos) {
    text.replace(pos, find.size(), by);
    pos += by.size();
  }
}

// "[text](address)" → "text", again and again from the start of the line.
void StripLinks(std::string& line) {
  for (;;) {
    const std::size_t open = line.find('[');
    if (open == std::string::npos) return;
    const std::size_t middle = line.find("](", open + 1);
    if (middle == std::string::npos) return;
    const std::size_t close = line.find(')', middle + 2);
    if (close == std::string::npos) return;
    line.replace(open, close + 1 - open, line.substr(open + 1, middle - open - 1));
  }
}

}  // namespace

std::string JsonString(std::string_view json, std::string_view key) {
  const std::string quoted = "\"" + std::string(key) + "\"";
  const std::size_t at = json.find(quoted);
  if (at == std::string_view::npos) return {};
  std::size_t pos = json.find(':', at + quoted.size());
  if (pos == std::string_view::npos) return {};
  ++pos;
  while (pos < json.size() &&
         (json[pos] == ' ' || json[pos] == '\t' || json[pos] == '\r' || json[pos] == '\n'))
    ++pos;
  if (pos >= json.size() || json[pos] != '"') return {};
  std::string out;
  for (++pos; pos < json.size() && json[pos] != '"'; ++pos) {
    const char c = json[pos];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos + 1 >= json.size()) {  // a backslash at the very end stays
      out += c;
      break;
    }
    const char e = json[++pos];
    if (e == 'n') {
      out += '\n';
    } else if (e == 'r') {
    } else if (e == 't') {
      out += ' ';
    } else if (e == 'u') {
      // Four hexadecimal digits give the code point; otherwise "\u" is dropped and what
      // follows is copied as text.
      unsigned code = 0;
      bool hex = json.size() - pos - 1 >= 4;
      for (std::size_t i = 1; hex && i <= 4; ++i) {
        const int digit = HexDigit(json[pos + i]);
        hex = digit >= 0;
        code = code * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
      }
      if (hex) {
        AppendUtf8(out, code);
        pos += 4;
      }
    } else {
      out += e;
    }
  }
  return out;
}

std::string News::FromRelease(std::string_view json) {
  const std::string tag = JsonString(json, "tag_name");
  std::string notes = JsonString(json, "body");
  if (tag.empty() && notes.empty()) return {};

  if (const std::size_t at = notes.find("What's new"); at != std::string::npos) {
    const std::size_t lineFeed = notes.rfind('\n', at);
    notes.erase(0, lineFeed == std::string::npos ? 0 : lineFeed + 1);
  }
  std::string text = "Morvane " + tag + "\n\n";
  for (const std::string_view line : Lines(notes)) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string_view::npos && line.substr(start).starts_with("```")) continue;
    text += line;
    text += '\n';
  }

  static constexpr std::pair<std::string_view, std::string_view> kMarks[] = {
      {"**", ""},
      {"__", ""},
      {"`", ""},
      {"\xE2\x80\x94", "-"},
      {"\xE2\x80\x93", "-"},
      {"\xE2\x80\x98", "'"},
      {"\xE2\x80\x99", "'"},
      {"\xE2\x80\x9C", "\""},
      {"\xE2\x80\x9D", "\""},
      {"\xE2\x80\xA6", "..."},
      {"\xE2\x86\x92", "->"},
      {"\xC2\xA0", " "},
  };
  for (const auto& [find, by] : kMarks) ReplaceAll(text, find, by);

  std::string page;
  for (const std::string_view view : Lines(text)) {
    std::string line(view);
    const std::size_t hashes = line.find_first_not_of('#');
    if (hashes > 0 && hashes != std::string::npos && line[hashes] == ' ') line.erase(0, hashes + 1);
    StripLinks(line);
    page += line;
    page += '\n';
  }

  std::string ascii;
  for (const char c : page) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xC0)
      ascii += '?';
    else if (byte < 0x80)
      ascii += c;
  }
  const std::size_t last = ascii.find_last_not_of("\n ");
  ascii.erase(last == std::string::npos ? 0 : last + 1);
  if (ascii.size() > kMaxNews) ascii.resize(kMaxNews);
  return ascii;
}

News::News(std::string repository_, LogSink log_)
    : repository(std::move(repository_)), log(std::move(log_)) {
  arguments = {"curl",
               "-fsSL",
               "--max-time",
               "30",
               "-H",
               "Accept: application/vnd.github+json",
               std::string(kReleaseApi) + "/repos/" + repository + "/releases/latest"};
  if (!repository.empty()) thread = std::thread([this] { Run(); });
}

News::~News() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  if (thread.joinable()) thread.join();
}

bool News::Wanted(const Bytes& request) {
  static constexpr std::string_view kGet = "GET /news";
  return request.size() >= kGet.size() &&
         std::string_view(reinterpret_cast<const char*>(request.data()), kGet.size()) == kGet;
}

Bytes News::Response() const {
  std::string text;
  {
    std::lock_guard lock(mutex);
    text = newsText;
  }
  if (text.empty()) text = "No news yet.";
  const std::string reply =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
      std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
  return Bytes(reply.begin(), reply.end());
}

void News::Run() {
  while (!stopping) {
    Refresh();
    std::unique_lock lock(mutex);
    wake.wait_for(lock, kFetchEvery, [this] { return stopping.load(); });
  }
}

void News::Refresh() {
  const std::string page = FromRelease(Fetch());
  if (page.empty()) {
    if (log)
      log("news: could not read the latest release of " + repository +
          " (curl missing, or GitHub unreachable)");
    return;
  }
  bool same = false;
  {
    std::lock_guard lock(mutex);
    same = page == newsText;
    newsText = page;
  }
  if (!same && log)
    log("news: " + page.substr(0, page.find('\n')) + " (" + std::to_string(page.size()) +
        " bytes)");
}

// Runs curl with the arguments as they stand (no shell) and gives its whole standard output;
// empty when it cannot be started.
std::string News::Fetch() const {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  pid_t child = -1;
  const int failed = ::posix_spawnp(&child, "curl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  std::string output;
  if (failed == 0) {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
      if (n > 0) {
        output.append(chunk, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(ends[0]);
  return output;
}

}  // namespace vexalobby
