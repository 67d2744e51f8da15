// The clip store: a small HTTP/1.1 file service on its own port. Every persona has a folder of
// clips, each a data file "<name>~<type>" with a sidecar "<name>~<type>.meta" of KEY=VALUE
// lines. One request per connection: list ("dir"), fetch ("get"), store ("put") and delete
// ("del"), parameters in the query string or a form-encoded body, answers as short XML texts.
// Anyone may list and fetch; storing and deleting need the Locker key of the folder's persona.
//
// Every name that reaches the file system is cleaned to letters, digits, blank, "-", "." and
// "_" without leading points, so no request can name a path outside the store's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexalobby/message.h"

namespace vexalobby {

// What one request may hold: a head (request line and headers) of at most kMaxRequestHead
// bytes and a body of at most kMaxClipBytes; a larger request is refused before it is read.
inline constexpr std::size_t kMaxRequestHead = 16 * 1024;
inline constexpr std::size_t kMaxClipBytes = 16 * 1024 * 1024;
// What one persona's folder may hold, as its listing announces; an upload beyond either is
// refused as a write that failed.
inline constexpr std::size_t kMaxFolderFiles = 64;
inline constexpr std::uintmax_t kMaxFolderBytes = 64 * 1024 * 1024;

// One request as the store reads it. params holds the query's parameters and, for a POST
// whose query has no cmd, those of the body that the query lacks.
struct HttpRequest {
  std::string method;
  std::string target;
  std::string body;
  FieldMap params;
};
// nullopt when the request line lacks its two blanks.
std::optional<HttpRequest> ParseHttpRequest(std::string_view bytes);

class Locker {
 public:
  struct Clip {
    std::string pers;
    std::string name;
    std::uint64_t downloads = 0;
  };
  // Locker key → name of the account that holds it; empty for a key nobody holds.
  using OwnerLookup = std::function<std::string(const std::string&)>;
  using LogSink = std::function<void(const std::string&)>;

  Locker(std::filesystem::path root, OwnerLookup owner, LogSink log);

  // Whether bytes hold a whole request: the head and as many body bytes as Content-Length says.
  static bool Complete(const Bytes& bytes);
  // Whether bytes can no longer become a request the store takes: no end of the head within
  // kMaxRequestHead bytes, or a Content-Length above kMaxClipBytes.
  static bool Oversized(const Bytes& bytes);
  // The size of the head with its empty line, once bytes hold it.
  static std::optional<std::size_t> HeadLength(const Bytes& bytes);
  // The Content-Length the head of bytes announces; 0 without one.
  static std::uint64_t BodyLength(const Bytes& bytes);
  // The reply to a request that cannot be read: 400 with an empty text body.
  static Bytes BadRequest();

  // A reply whose fetched file is read as it is sent: bytes first, then fileBytes bytes of
  // file.
  struct Reply {
    Bytes bytes;
    std::unique_ptr<std::ifstream> file;
    std::uint64_t fileBytes = 0;
  };
  // bodyFile, when given, holds the request's body (the bytes after its head are ignored); a
  // stored clip takes that file's place.
  Reply Serve(const Bytes& request, const std::filesystem::path& bodyFile = {});
  // The complete HTTP reply to one whole request.
  Bytes Handle(const Bytes& request);
  // The replay-body clips of every persona, most downloaded first.
  std::vector<Clip> Clips() const;

 private:
  std::filesystem::path root_;
  OwnerLookup owner_;
  LogSink log_;
};

}  // namespace vexalobby
