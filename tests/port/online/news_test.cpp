// The release news page: JSON members read by hand, release notes made into plain text, the
// fetch through a stand-in curl first on the search path, and the page on the clip-store port.
#include "vexalobby/news.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "federation_support.h"

namespace vexalobby {
struct NewsTestAccess {
  static void Refresh(News& news) { news.Refresh(); }
};
}  // namespace vexalobby

namespace lobbytest {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using vexalobby::News;

TEST(JsonString, ValuesOfStringMembers) {
  struct Case {
    std::string json;
    std::string value;
  };
  const Case cases[] = {
      {R"({"tag_name": "v1.2", "body": "x"})", "v1.2"},
      {"{\"tag_name\" :\n\t \"v1\"}", "v1"},
      {R"({"tag_name": 5})", ""},
      {R"({"name": "v1"})", ""},
      {R"({"tag_name"})", ""},
      {R"({"tag_name": "a\nb\rc\td\"e\\f\/g"})", "a\nbc d\"e\\f/g"},
      {R"({"tag_name": "\u0041\u00e9\u2014"})", "A\xC3\xA9\xE2\x80\x94"},
      {R"({"tag_name": "\ud83d\ude00"})", "\xED\xA0\xBD\xED\xB8\x80"},  // pairs stay apart
      {R"({"tag_name": "x\u12"})", "x12"},
      {R"({"tag_name": "\uzzzz"})", "zzzz"},
      {R"({"tag_name": "ab\)", "ab\\"},
      {R"({"tag_name": "open)", "open"},
      {R"({"a": {"tag_name": "inner"}, "tag_name": "outer"})", "inner"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vexalobby::JsonString(c.json, "tag_name"), c.value) << c.json;
}

std::string Release(const std::string& tag, const std::string& body) {
  std::string escaped;
  for (const char c : body) {
    if (c == '\n')
      escaped += "\\n";
    else if (c == '"')
      escaped += "\\\"";
    else
      escaped += c;
  }
  return R"({"id": 1, "tag_name": ")" + tag + R"(", "body": ")" + escaped + R"("})";
}

TEST(ReleaseNews, NotesBecomePlainText) {
  struct Case {
    std::string tag;
    std::string body;
    std::string page;
  };
  const Case cases[] = {
      {"v1.0", "Intro line\n## What's new\n- **Fast** laps\n",
       "Morvane v1.0\n\nWhat's new\n- Fast laps"},
      {"v1", "Intro\nAll What's new here\nx", "Morvane v1\n\nAll What's new here\nx"},
      {"v1", "See [the notes](https://x.y/z) and [a](b) now",
       "Morvane v1\n\nSee the notes and a now"},
      {"v1", "a [b (c) d", "Morvane v1\n\na [b (c) d"},
      {"v1", "a\n  ```sh\ncode\n```\nb", "Morvane v1\n\na\ncode\nb"},
      {"v1", "a \xE2\x80\x94 b \xF0\x9F\x98\x80 \xC3\xA9", "Morvane v1\n\na - b ? ?"},
      {"v1",
       "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x98s\xE2\x80\x99 x\xE2\x80\xA6 \xE2\x86\x92\xC2\xA0y",
       "Morvane v1\n\n\"q\" 's' x... -> y"},
      {"v1", "### Title\n#NoSpace\n`code` __u__ ***", "Morvane v1\n\nTitle\n#NoSpace\ncode u *"},
      {"v1", "a\n\n   \nb\n\n  \n", "Morvane v1\n\na\n\n   \nb"},
      {"v2", "", "Morvane v2"},
      {"", "only notes", "Morvane \n\nonly notes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(News::FromRelease(Release(c.tag, c.body)), c.page) << c.body;
  EXPECT_EQ(News::FromRelease(R"({"tag_name": "", "body": ""})"), "");
  EXPECT_EQ(News::FromRelease("<html>not found</html>"), "");
  EXPECT_EQ(News::FromRelease(""), "");
  EXPECT_EQ(News::FromRelease(Release("v1", std::string(30000, 'a'))).size(), 20000u);
}

TEST(ReleaseNews, WantedRequests) {
  struct Case {
    std::string request;
    bool wanted;
  };
  const Case cases[] = {
      {"GET /news HTTP/1.1\r\n\r\n", true},
      {"GET /news", true},
      {"GET /newsfeed HTTP/1.1", true},
      {"GET /new", false},
      {"POST /news HTTP/1.1", false},
      {"get /news", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(News::Wanted(vexalobby::Bytes(c.request.begin(), c.request.end())), c.wanted)
        << c.request;
}

TEST(ReleaseNews, PageBeforeAnyNews) {
  News news("", nullptr);
  const vexalobby::Bytes reply = news.Response();
  EXPECT_EQ(std::string(reply.begin(), reply.end()),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 12\r\n"
            "Connection: close\r\n\r\nNo news yet.");
}

// A stand-in curl first on the search path: it notes its arguments, one a line, and prints the
// recorded release, or fails when there is none.
class FakeCurl : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "vexalobby_news_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    const fs::path script = folder / "curl";
    std::ofstream(script) << "#!/bin/sh\n"
                             "here=$(dirname \"$0\")\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$here/args\"\n"
                             "[ -f \"$here/release.json\" ] || exit 22\n"
                             "cat \"$here/release.json\"\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    ::setenv("PATH", (folder.string() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    std::error_code error;
    fs::remove_all(folder, error);
  }
  void Record(const std::string& json) { std::ofstream(folder / "release.json") << json; }
  std::string Body(const News& news) {
    const vexalobby::Bytes reply = news.Response();
    const std::string text(reply.begin(), reply.end());
    return text.substr(text.find("\r\n\r\n") + 4);
  }

  fs::path folder;
  std::string oldPath;
  LogLines log;
};

TEST_F(FakeCurl, FetchesTheLatestReleaseWithoutAShell) {
  Record(Release("v1.4", "## What's new\n- Faster"));
  const std::string repository = "morvane/port $(touch pwned);x";
  News news(repository, log.Sink());
  ASSERT_TRUE(log.WaitFor("news: Morvane v1.4 (33 bytes)"));
  EXPECT_EQ(Body(news), "Morvane v1.4\n\nWhat's new\n- Faster");

  std::ifstream args(folder / "args");
  std::vector<std::string> lines;
  for (std::string line; std::getline(args, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "-fsSL", "--max-time", "30", "-H", "Accept: application/vnd.github+json",
                       "https://api.github.com/repos/" + repository + "/releases/latest"}));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(folder / "pwned"));

  // The same release again logs nothing; a new one logs its first line.
  vexalobby::NewsTestAccess::Refresh(news);
  EXPECT_EQ(log.Count("news: "), 1);
  Record(Release("v1.5", "x"));
  vexalobby::NewsTestAccess::Refresh(news);
  EXPECT_EQ(log.Count("news: Morvane v1.5 (15 bytes)"), 1);

  // A failed fetch keeps the page.
  fs::remove(folder / "release.json");
  vexalobby::NewsTestAccess::Refresh(news);
  EXPECT_EQ(log.Count("news: could not read the latest release of " + repository +
                      " (curl missing, or GitHub unreachable)"),
            1);
  EXPECT_EQ(Body(news), "Morvane v1.5\n\nx");
}

TEST_F(FakeCurl, MissingCurlIsLoggedAndThePageWaits) {
  ::setenv("PATH", (folder / "nothing-here").c_str(), 1);
  News news("a/b", log.Sink());
  EXPECT_TRUE(log.WaitFor("news: could not read the latest release of a/b"));
  EXPECT_EQ(Body(news), "No news yet.");
}

TEST_F(FakeCurl, ServedOnTheClipStorePort) {
  Record(Release("v2.0", "Fresh"));
  std::string store = folder.string() + "/clips";
  vexalobby::Options options;
  options.lockerFolder = store;
  options.newsRepository = "morvane/port";
  const std::unique_ptr<vexalobby::Server> server = StartWithClipStore(options, log);
  ASSERT_TRUE(server);
  ASSERT_TRUE(log.WaitFor("news: Morvane v2.0"));
  for (const char* target : {"/news", "/newsletter?x=1"}) {
    Client client(server->LockerPort());
    const std::string request = "GET "s + target + " HTTP/1.1\r\n\r\n";
    client.SendRaw(request.data(), request.size());
    std::string reply;
    char chunk[4096];
    for (ssize_t n; (n = ::recv(client.fd(), chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, n);
    EXPECT_TRUE(reply.ends_with("\r\n\r\nMorvane v2.0\n\nFresh")) << reply;
  }
}

}  // namespace
}  // namespace lobbytest
