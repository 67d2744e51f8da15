// Feeds arbitrary bytes to the clip store as one request over a scratch folder, and to the
// readers that decide when a request is whole, too large or one for the news page. Whatever
// the request, every file the store writes stays in its folder, one persona folder deep.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vexalobby/locker.h"
#include "vexalobby/news.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) std::abort();
}

// A scratch folder in the working folder (the build tree under CTest), reused by every run:
// the fuzzer may end without running exit handlers.
const fs::path& Scratch() {
  static const fs::path path = [] {
    const fs::path scratch = fs::current_path() / "vexalobby_http_request_fuzz_scratch";
    std::error_code error;
    fs::remove_all(scratch, error);
    fs::create_directories(scratch, error);
    Check(!error);
    return scratch;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vexalobby::Bytes request(data, data + size);
  vexalobby::Locker::Complete(request);
  vexalobby::Locker::Oversized(request);
  vexalobby::News::Wanted(request);

  const fs::path root = Scratch() / "store";
  vexalobby::Locker store(
      root, [](const std::string& key) { return key == "k" ? std::string("P") : key; }, nullptr);
  const vexalobby::Bytes reply = store.Handle(request);
  const std::string text(reply.begin(), reply.end());
  Check(text.starts_with("HTTP/1.1 200 OK\r\n") ||
        text.starts_with("HTTP/1.1 400 Bad Request\r\n"));
  store.Clips();

  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Scratch(), error)) Check(entry.path() == root);
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    Check(it.depth() <= 1 && (it.depth() == 1 || it->is_directory()));
  fs::remove_all(root, error);
  return 0;
}
