// The clip store: requests read, answered and kept on disk; and over HTTP on its own port,
// where hostile requests cost only their own connection.
#include "vexalobby/locker.h"

#include <cstring>
#include <fstream>

#include "federation_support.h"

namespace lobbytest {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using vexalobby::Bytes;
using vexalobby::Locker;

// A fresh folder under the test temp folder, removed again at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "vexalobby_locker_XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string HttpRequest(const std::string& method, const std::string& target,
                        const std::string& body = "") {
  return method + " " + target +
         " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

struct Reply {
  std::string status;
  std::string type;
  std::string body;
};

Reply Read(const Bytes& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  Reply reply;
  reply.status = text.substr(0, text.find("\r\n"));
  const std::size_t type = text.find("Content-Type: ");
  if (type != std::string::npos)
    reply.type = text.substr(type + 14, text.find("\r\n", type) - type - 14);
  const std::size_t end = text.find("\r\n\r\n");
  if (end != std::string::npos) reply.body = text.substr(end + 4);
  const std::size_t length = text.find("Content-Length: ");
  EXPECT_NE(length, std::string::npos);
  if (length != std::string::npos) {
    EXPECT_EQ(std::stoul(text.substr(length + 16)), reply.body.size());
  }
  return reply;
}

std::string ErrorXml(const std::string& reason) {
  return "<LOCKER error=\"1\" reason=\"" + reason + "\"/>\n";
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ClipStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    root = temp.path() / "locker";
    store = std::make_unique<Locker>(
        root,
        [](const std::string& key) {
          return key == "k-ann"   ? "Ann"s
                 : key == "k-bob" ? "Bob"s
                 : key == "k-odd" ? "../Od/d"s
                                  : ""s;
        },
        log.Sink());
  }
  Reply Ask(const std::string& method, const std::string& target, const std::string& body = "") {
    return Read(store->Handle(AsBytes(HttpRequest(method, target, body))));
  }
  Reply Get(const std::string& query) { return Ask("GET", "/locker?" + query); }

  TempFolder temp;
  fs::path root;
  LogLines log;
  std::unique_ptr<Locker> store;
};

TEST_F(ClipStore, StoreListFetchCountAndDelete) {
  const Reply put = Ask(
      "POST", "/?cmd=put&lkey=k-ann&name=lap+one&type=k9replaybody&game=G&desc=a%3Cb", "abcdef");
  EXPECT_EQ(put.status, "HTTP/1.1 200 OK");
  EXPECT_EQ(put.type, "text/xml");
  EXPECT_TRUE(
      put.body.starts_with("<LOCKER error=\"0\" pers=\"Ann\" maxBytes=\"67108864\" numBytes=\"6\" "
                           "maxFiles=\"64\" numFiles=\"1\">\n"
                           "<FILE name=\"lap one\" size=\"6\" type=\"k9replaybody\" game=\"G\" "
                           "attr=\"\" desc=\"a&lt;b\" date=\""))
      << put.body;
  EXPECT_TRUE(put.body.ends_with("\" pers=\"Ann\" locs=\"\"/>\n</LOCKER>\n")) << put.body;
  const fs::path data = root / "Ann" / "lap one~k9replaybody";
  EXPECT_EQ(FileText(data), "abcdef");
  const std::string meta = FileText(root / "Ann" / "lap one~k9replaybody.meta");
  EXPECT_TRUE(
      meta.starts_with("name=lap one\ntype=k9replaybody\ngame=G\nattr=\ndesc=a<b\nlocs=\ndate="))
      << meta;
  EXPECT_TRUE(log.WaitFor("locker: POST cmd=put pers=Ann name=lap one (6 bytes)"));

  // Once stored, only "over" replaces it.
  EXPECT_EQ(Ask("POST", "/?cmd=put&lkey=k-ann&name=lap+one&type=k9replaybody", "x").body,
            ErrorXml("EXISTS"));
  for (const char* over : {"true", "1"}) {
    Ask("POST", "/?cmd=put&lkey=k-ann&name=lap+one&type=k9replaybody&over="s + over, "fresh");
    EXPECT_EQ(FileText(data), "fresh");
  }

  // Fetching another persona's replay body counts a download, the owner's own fetch not;
  // the type is found from the name.
  for (int i = 0; i < 2; ++i) {
    const Reply got = Get("cmd=get&pers=Ann&name=lap%20one");
    EXPECT_EQ(got.type, "application/octet-stream");
    EXPECT_EQ(got.body, "fresh");
  }
  Get("cmd=get&lkey=k-bob&pers=Ann&name=lap+one");
  Get("cmd=get&lkey=k-ann&name=lap+one");
  const std::vector<Locker::Clip> clips = store->Clips();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].pers, "Ann");
  EXPECT_EQ(clips[0].name, "lap one");
  EXPECT_EQ(clips[0].downloads, 3u);
  // The count rewrote the sidecar in key order.
  EXPECT_TRUE(FileText(root / "Ann" / "lap one~k9replaybody.meta").starts_with("attr=\ndate="));

  // Only the owner deletes.
  EXPECT_EQ(Get("cmd=del&lkey=k-bob&pers=Ann&name=lap+one").body, ErrorXml("NOAUTH"));
  EXPECT_NE(Get("cmd=del&lkey=k-ann&name=lap+one").body.find("numFiles=\"0\""), std::string::npos);
  EXPECT_FALSE(fs::exists(data));
  EXPECT_TRUE(store->Clips().empty());
}

TEST_F(ClipStore, RefusalsInTheirOrder) {
  Ask("POST", "/?cmd=put&lkey=k-ann&name=mine&type=t", "1");
  struct Case {
    std::string request;  // a whole request
    std::string status;
    std::string body;  // exact, or empty to skip
  };
  const Case cases[] = {
      {HttpRequest("GET", "/?cmd=dir"), "HTTP/1.1 200 OK", ErrorXml("NOAUTH")},
      {HttpRequest("GET", "/?cmd=get&lkey=nobody&name=x"), "HTTP/1.1 200 OK", ErrorXml("NOAUTH")},
      {HttpRequest("GET", "/?cmd=get&pers=Ann"), "HTTP/1.1 200 OK", ErrorXml("BADNAME")},
      {HttpRequest("GET", "/?cmd=get&pers=Ann&name=%2F%2F"), "HTTP/1.1 200 OK",
       ErrorXml("BADNAME")},
      {HttpRequest("GET", "/?cmd=get&pers=Ann&name=clip.meta"), "HTTP/1.1 200 OK",
       ErrorXml("BADNAME")},
      {HttpRequest("GET", "/?cmd=put&lkey=k-ann&name=x&type=k9.meta"), "HTTP/1.1 200 OK",
       ErrorXml("BADNAME")},
      {HttpRequest("GET", "/?cmd=get&pers=Ann&name=other"), "HTTP/1.1 200 OK", ErrorXml("NOFILE")},
      {HttpRequest("GET", "/?cmd=put&lkey=k-bob&pers=Ann&name=mine"), "HTTP/1.1 200 OK",
       ErrorXml("NOAUTH")},
      {HttpRequest("GET", "/?cmd=put&lkey=k-ann&name=mine&type=t"), "HTTP/1.1 200 OK",
       ErrorXml("EXISTS")},
      {HttpRequest("GET", "/?lkey=k-ann&name=mine"), "HTTP/1.1 200 OK", ErrorXml("BADCMD")},
      {HttpRequest("GET", "/?cmd=zap&lkey=k-ann&name=mine"), "HTTP/1.1 200 OK", ErrorXml("BADCMD")},
      // A fetch and a listing need no key.
      {HttpRequest("GET", "/any/path?cmd=get&pers=Ann&name=mine"), "HTTP/1.1 200 OK", "1"},
      {HttpRequest("GET", "/?cmd=dir&pers=Ann"), "HTTP/1.1 200 OK", ""},
      // The query cmd=dir&cmd=get acts as get.
      {HttpRequest("GET", "/?cmd=dir&cmd=get&pers=Ann&name=mine"), "HTTP/1.1 200 OK", "1"},
      {"GET /x\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
      {"GET\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
      {"\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
  };
  for (const Case& c : cases) {
    const Reply reply = Read(store->Handle(AsBytes(c.request)));
    EXPECT_EQ(reply.status, c.status) << c.request;
    if (!c.body.empty()) {
      EXPECT_EQ(reply.body, c.body) << c.request;
    }
  }
  EXPECT_EQ(Read(store->Handle(AsBytes("GET /x\r\n\r\n"))).type, "text/plain");
}

TEST_F(ClipStore, NamesNeverLeaveTheStoreFolder) {
  struct Case {
    std::string query;
    fs::path stored;  // relative to the store folder
  };
  const std::string seventy(70, 'n');
  const Case cases[] = {
      {"name=a%2Fb&type=t", "Ann/ab~t"},
      {"name=..x&type=t", "Ann/x~t"},
      {"name=..%2F..%2Fescape&type=..%2F..%2Ft", "Ann/escape~t"},
      {"name=%2Fetc%2Fpasswd&type=", "Ann/etcpasswd~"},
      {"name=" + seventy + "&type=t", "Ann/" + std::string(64, 'n') + "~t"},
      {"name=c%00d&type=t%5C%5Cu", "Ann/cd~tu"},
      {"pers=..%2F..%2Fx&name=p&type=t", ""},  // someone else's folder: refused
  };
  for (const Case& c : cases) {
    Ask("POST", "/?cmd=put&lkey=k-ann&" + c.query, "z");
    if (!c.stored.empty()) {
      EXPECT_TRUE(fs::exists(root / c.stored)) << c.query;
    }
  }
  // A key whose holder's name is not a plain name is cleaned the same way.
  Ask("POST", "/?cmd=put&lkey=k-odd&name=o&type=t", "z");
  EXPECT_TRUE(fs::exists(root / "Odd" / "o~t"));

  // Nothing was written beside the store folder, and every file in it sits one level down.
  std::size_t beside = 0;
  for (const auto& entry : fs::directory_iterator(temp.path())) beside += entry.path() != root;
  EXPECT_EQ(beside, 0u);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path relative = fs::relative(entry.path(), root);
    EXPECT_LE(std::distance(relative.begin(), relative.end()), 2) << relative;
  }
}

TEST_F(ClipStore, AFolderHoldsWhatItsListingAnnounces) {
  struct Case {
    const char* pers;
    const char* key;
    std::size_t clips;  // stored before the folder is full
    std::size_t clipBytes;
  };
  for (const Case c : {Case{"Ann", "k-ann", vexalobby::kMaxFolderFiles, 1},
                       Case{"Bob", "k-bob", vexalobby::kMaxFolderBytes / vexalobby::kMaxClipBytes,
                            vexalobby::kMaxClipBytes}}) {
    const std::string body(c.clipBytes, 'c');
    auto put = [&](const std::string& name, const std::string& extra = "") {
      return Ask("POST", "/?cmd=put&lkey=" + std::string(c.key) + "&name=" + name + extra, body)
          .body;
    };
    for (std::size_t i = 0; i < c.clips; ++i)
      ASSERT_EQ(put("c" + std::to_string(i)).find("error=\"1\""), std::string::npos) << c.pers;
    EXPECT_EQ(put("more"), ErrorXml("WRITE")) << c.pers;
    EXPECT_TRUE(log.WaitFor("locker: the folder of " + std::string(c.pers) + " is full"));
    // A clip replaced in place takes no more room.
    EXPECT_NE(put("c0", "&over=1").find("numFiles=\"" + std::to_string(c.clips) + "\""),
              std::string::npos)
        << c.pers;
    EXPECT_FALSE(fs::exists(root / c.pers / "more~"));
  }
}

TEST_F(ClipStore, ListingOfAFileWithoutSidecar) {
  fs::create_directories(root / "Ann");
  std::ofstream(root / "Ann" / "raw~k9replaybody") << "1234";
  EXPECT_EQ(Get("cmd=dir&pers=Ann").body,
            "<LOCKER error=\"0\" pers=\"Ann\" maxBytes=\"67108864\" numBytes=\"4\" maxFiles=\"64\" "
            "numFiles=\"1\">\n"
            "<FILE name=\"raw~k9replaybody\" size=\"4\" type=\"\" game=\"\" attr=\"\" desc=\"\" "
            "date=\"\" pers=\"Ann\" locs=\"\"/>\n"
            "</LOCKER>\n");
  const std::vector<Locker::Clip> clips = store->Clips();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].name, "raw");
  EXPECT_EQ(clips[0].downloads, 0u);
}

TEST(HttpRequestReading, QueryAndFormParameters) {
  struct Case {
    std::string request;
    vexalobby::FieldMap params;
  };
  const Case cases[] = {
      {HttpRequest("GET", "/?a=%41%zz+b&flag&&x=1&x=2"),
       {{"a", "A%zz b"}, {"flag", ""}, {"x", "2"}}},
      {HttpRequest("GET", "/no-query"), {}},
      {HttpRequest("GET", "/?%"), {{"%", ""}}},
      {HttpRequest("GET", "/?k=%4"), {{"k", "%4"}}},
      // A POST without cmd in its query takes the missing keys from its form body.
      {HttpRequest("POST", "/?name=q", "cmd=put&name=b&type=t"),
       {{"cmd", "put"}, {"name", "q"}, {"type", "t"}}},
      {HttpRequest("POST", "/?cmd=dir", "name=b"), {{"cmd", "dir"}}},
      {HttpRequest("PUT", "/?name=q", "cmd=put"), {{"name", "q"}}},
  };
  for (const Case& c : cases) {
    const auto request = vexalobby::ParseHttpRequest(c.request);
    ASSERT_TRUE(request) << c.request;
    EXPECT_EQ(request->params, c.params) << c.request;
  }
}

TEST(HttpRequestReading, WholeAndOversizedRequests) {
  struct Case {
    std::string bytes;
    bool complete;
    bool oversized;
  };
  const std::string bigHead =
      "GET / HTTP/1.1\r\nX: " + std::string(vexalobby::kMaxRequestHead, 'x');
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n", false, false},
      {"GET / HTTP/1.1\r\n\r\n", true, false},
      {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n123456789", false, false},
      {"POST / HTTP/1.1\r\ncOnTeNt-LeNgTh:   10\r\n\r\n1234567890", true, false},
      {"POST / HTTP/1.1\r\nContent-Length: junk\r\n\r\n", true, false},
      {"POST / HTTP/1.1\r\nContent-Length: " + std::to_string(vexalobby::kMaxClipBytes) +
           "\r\n\r\n",
       false, false},
      {"POST / HTTP/1.1\r\nContent-Length: " + std::to_string(vexalobby::kMaxClipBytes + 1) +
           "\r\n\r\n",
       false, true},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", false, true},
      {bigHead, false, true},
      {bigHead + "\r\n\r\n", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Locker::Complete(AsBytes(c.bytes)), c.complete) << c.bytes.substr(0, 80);
    EXPECT_EQ(Locker::Oversized(AsBytes(c.bytes)), c.oversized) << c.bytes.substr(0, 80);
  }
}

// Everything the server sends on one clip-store connection until it closes it.
std::string Exchange(std::uint16_t port, const std::string& request) {
  Client client(port);
  client.SendRaw(request.data(), request.size());
  std::string reply;
  for (;;) {
    char chunk[65536];
    const ssize_t n = ::recv(client.fd(), chunk, sizeof chunk, 0);
    if (n <= 0) break;
    reply.append(chunk, static_cast<std::size_t>(n));
  }
  return reply;
}

class ClipStoreServer : public ServerFixture {
  // The fixture's own server is replaced by one with a clip store.
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    vexalobby::Options options;
    options.lockerFolder = (temp.path() / "clips").string();
    server = StartWithClipStore(options, log);
    ASSERT_TRUE(server);
    ASSERT_TRUE(log.WaitFor("vexalobby: Locker (Skarvel Clips) on port " +
                            std::to_string(server->LockerPort()) + ", files in " +
                            options.lockerFolder));
  }
  std::string Http(const std::string& request) { return Exchange(server->LockerPort(), request); }
  TempFolder temp;
};

TEST_F(ClipStoreServer, KeysFromTheLobbyOpenTheStoreAndFillTheCharts) {
  auto ann = Lobby();
  const std::string key = ann->Ask("auth", {{"NAME", "Ann"}}).at("LKEY");
  const std::string put =
      Http(HttpRequest("POST", "/?cmd=put&lkey=" + key + "&name=lap&type=k9replaybody", "RACE"));
  EXPECT_NE(put.find("numFiles=\"1\""), std::string::npos) << put;
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Http(HttpRequest("GET", "/?cmd=get&pers=Ann&name=lap")).ends_with("\r\n\r\nRACE"));

  EXPECT_EQ(ann->Ask("sdta", {{"PERS", "Ann"}}).at("STATS"), "3");
  EXPECT_EQ(ann->Ask("snap").at("RANGE"), "1");
  const FieldMap push = ann->Expect("+snp");
  EXPECT_EQ(push.at("N"), "Ann");
  EXPECT_EQ(push.at("P"), "3");
}

TEST_F(ClipStoreServer, TheLargestClipIsFetchedWhole) {
  auto ann = Lobby();
  const std::string key = ann->Ask("auth", {{"NAME", "Ann"}}).at("LKEY");
  std::string clip(vexalobby::kMaxClipBytes, 'r');
  for (std::size_t i = 0; i < clip.size(); i += 4096) clip[i] = static_cast<char>('a' + i % 23);
  const std::string put = Http(HttpRequest("POST", "/?cmd=put&lkey=" + key + "&name=big", clip));
  ASSERT_NE(put.find("numFiles=\"1\""), std::string::npos) << put.substr(0, 200);
  const std::string got = Http(HttpRequest("GET", "/?cmd=get&pers=Ann&name=big"));
  EXPECT_TRUE(got.starts_with("HTTP/1.1 200 OK")) << got.substr(0, 200);
  EXPECT_NE(got.find("Content-Length: " + std::to_string(clip.size()) + "\r\n"), std::string::npos);
  EXPECT_TRUE(got.ends_with("\r\n\r\n" + clip));
  EXPECT_EQ(log.Count("does not read"), 0);
  EXPECT_EQ(ann->Ask("cate").at("CC"), "1");
}

// The upload files in the clip folder and their sizes.
std::vector<std::uintmax_t> UploadFiles(const fs::path& folder) {
  std::vector<std::uintmax_t> sizes;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with(".upload-"))
      sizes.push_back(fs::file_size(it->path(), error));
  return sizes;
}

TEST_F(ClipStoreServer, UploadsGoToAFileAsTheyComeAndOnlyCompleteOnesAreKept) {
  auto ann = Lobby();
  const std::string key = ann->Ask("auth", {{"NAME", "Ann"}}).at("LKEY");
  const fs::path folder = temp.path() / "clips";
  const std::string clip(300 * 1024, 'u');
  const std::string request =
      HttpRequest("POST", "/?cmd=put&lkey=" + key + "&name=lap&type=k9replaybody", clip);
  const std::size_t half = request.size() - clip.size() / 2;

  // Half of an upload is on disk, not in memory, while others are served.
  Client uploader(server->LockerPort());
  ASSERT_TRUE(uploader.SendRaw(request.data(), half));
  EXPECT_TRUE(Eventually([&] {
    const auto sizes = UploadFiles(folder);
    return sizes.size() == 1 && sizes[0] == clip.size() / 2;
  }));
  EXPECT_EQ(ann->Ask("cate").at("CC"), "1");
  // An upload whose client goes leaves nothing behind.
  {
    Client quitter(server->LockerPort());
    ASSERT_TRUE(quitter.SendRaw(request.data(), half));
    EXPECT_TRUE(Eventually([&] { return UploadFiles(folder).size() == 2; }));
  }
  EXPECT_TRUE(Eventually([&] { return UploadFiles(folder).size() == 1; }));

  // The rest completes the upload: the clip is stored and the upload file is gone.
  ASSERT_TRUE(uploader.SendRaw(request.data() + half, request.size() - half));
  std::string reply;
  for (char chunk[4096];;) {
    const ssize_t n = ::recv(uploader.fd(), chunk, sizeof chunk, 0);
    if (n <= 0) break;
    reply.append(chunk, static_cast<std::size_t>(n));
  }
  EXPECT_NE(reply.find("numFiles=\"1\""), std::string::npos) << reply;
  EXPECT_TRUE(UploadFiles(folder).empty());
  EXPECT_EQ(FileText(folder / "Ann" / "lap~k9replaybody"), clip);
}

TEST_F(ClipStoreServer, HostileRequestsCostOnlyTheirOwnConnection) {
  const std::string badRequest =
      "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: "
      "close\r\n\r\n";
  // A head without end, longer than allowed.
  EXPECT_EQ(
      Http("GET /?cmd=dir HTTP/1.1\r\nX: " + std::string(vexalobby::kMaxRequestHead + 10, 'h')),
      badRequest);
  // An upload announced larger than allowed is refused before its body comes.
  EXPECT_EQ(Http("POST /?cmd=put HTTP/1.1\r\nContent-Length: 1000000000000\r\n\r\nabc"),
            badRequest);
  EXPECT_TRUE(log.WaitFor("locker: request from 127.0.0.1:"));
  // Half requests whose clients give up, and one that stays.
  for (const char* half :
       {"GET /?cmd=dir&pers=A", "POST / HTTP/1.1\r\nContent-Length: 50\r\n\r\nab"}) {
    Client client(server->LockerPort());
    client.SendRaw(half, std::strlen(half));
  }
  Client lingering(server->LockerPort());
  lingering.SendRaw("GET /", 5);
  // One reply per connection, whatever follows it.
  const std::string two =
      HttpRequest("GET", "/?cmd=dir&pers=Ann") + HttpRequest("GET", "/?cmd=zap&pers=Ann");
  const std::string reply = Http(two);
  EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << reply;
  EXPECT_NE(reply.find("numFiles=\"0\""), std::string::npos);
  // Without a news page a request for /news is the store's.
  EXPECT_NE(Http(HttpRequest("GET", "/news")).find(ErrorXml("NOAUTH")), std::string::npos);
  // Clip-store connections that end are logged as the store's.
  EXPECT_TRUE(log.WaitFor(" closed"));
  for (const std::string& line : log.Lines())
    if (line.ends_with(" closed")) {
      EXPECT_TRUE(line.starts_with("locker: 127.0.0.1:")) << line;
    }
  EXPECT_EQ(Lobby()->Ask("cate").at("CC"), "1");
}

}  // namespace
}  // namespace lobbytest
