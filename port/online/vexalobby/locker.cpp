#include "vexalobby/locker.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "vexalobby/lobby_rules.h"

namespace vexalobby {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kReplayBody = "k9replaybody";
constexpr std::string_view kReplaySuffix = "~k9replaybody";

using Meta = std::map<std::string, std::string>;

std::string Head(int code, std::string_view type, std::uintmax_t length) {
  return "HTTP/1.1 " + std::to_string(code) + " " + (code == 200 ? "OK" : "Bad Request") +
         "\r\nContent-Type: " + std::string(type) +
         "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

Bytes Response(int code, std::string_view type, std::string_view body) {
  const std::string head = Head(code, type, body.size());
  Bytes out(head.begin(), head.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Bytes Error(std::string_view reason) {
  return Response(200, "text/xml", "<LOCKER error=\"1\" reason=\"" + Escape(reason) + "\"/>\n");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

FieldMap ParseQuery(std::string_view text) {
  FieldMap out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('&', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(pos, end - pos);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      if (eq == std::string_view::npos)
        out[UrlDecode(piece)] = "";
      else
        out[UrlDecode(piece.substr(0, eq))] = UrlDecode(piece.substr(eq + 1));
    }
    pos = end + 1;
  }
  return out;
}

// Letters, digits, blank, "-", "." and "_" only, no leading points, at most 64 characters:
// always a plain file name (or empty).
std::string Safe(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
        c == '-' || c == '.' || c == '_')
      out += c;
  }
  out.erase(0, out.find_first_not_of('.'));
  if (out.size() > 64) out.resize(64);
  return out;
}

Meta ReadMeta(const fs::path& path) {
  Meta meta;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (line.empty() || eq == std::string::npos) continue;
    meta[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return meta;
}

std::string Value(const Meta& meta, const std::string& key) {
  const auto it = meta.find(key);
  return it == meta.end() ? std::string() : it->second;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d.%d.%d-%d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

fs::path Sidecar(const fs::path& file) {
  fs::path sidecar = file;
  sidecar += ".meta";
  return sidecar;
}

bool IsSidecar(const fs::path& file) { return file.extension() == ".meta"; }

// Calls visit for every entry of folder in the file system's order; a folder that cannot be
// read has none.
template <typename Visit>
void Walk(const fs::path& folder, Visit visit) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    visit(*it);
}

std::string Listing(const fs::path& folder, const std::string& persona) {
  struct Row {
    std::string name;
    std::uintmax_t size = 0;
    Meta meta;
  };
  std::vector<Row> rows;
  std::uintmax_t total = 0;
  Walk(folder, [&](const fs::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error) || IsSidecar(entry.path())) return;
    Row row;
    row.meta = ReadMeta(Sidecar(entry.path()));
    const auto name = row.meta.find("name");
    row.name = name != row.meta.end() ? name->second : entry.path().filename().string();
    row.size = entry.file_size(error);
    if (error) row.size = 0;
    total += row.size;
    rows.push_back(std::move(row));
  });
  std::string xml = "<LOCKER error=\"0\" pers=\"" + Escape(persona) +
                    "\" maxBytes=\"67108864\" numBytes=\"" + std::to_string(total) +
                    "\" maxFiles=\"64\" numFiles=\"" + std::to_string(rows.size()) + "\">\n";
  for (const Row& row : rows) {
    xml += "<FILE name=\"" + Escape(row.name) + "\" size=\"" + std::to_string(row.size) + "\"";
    for (const char* key : {"type", "game", "attr", "desc", "date"})
      xml += std::string(" ") + key + "=\"" + Escape(Value(row.meta, key)) + "\"";
    xml += " pers=\"" + Escape(persona) + "\" locs=\"" + Escape(Value(row.meta, "locs")) + "\"/>\n";
  }
  xml += "</LOCKER>\n";
  return xml;
}

bool WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

std::string_view HeadOf(const Bytes& bytes, bool& whole) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t end = text.find(kHeadEnd);
  whole = end != std::string_view::npos;
  return whole ? text.substr(0, end) : text;
}

std::uint64_t ContentLength(std::string_view head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  const std::size_t at = lower.find("content-length:");
  if (at == std::string::npos) return 0;
  return ReadUnsigned(std::string_view(lower).substr(at + 15));
}

}  // namespace

std::optional<HttpRequest> ParseHttpRequest(std::string_view bytes) {
  const std::string_view line = bytes.substr(0, bytes.find("\r\n"));
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos || first + 1 >= line.size()) return std::nullopt;
  const std::size_t second = line.find(' ', first + 2);
  if (second == std::string_view::npos) return std::nullopt;
  HttpRequest request;
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, second - first - 1);
  const std::size_t headEnd = bytes.find(kHeadEnd);
  if (headEnd != std::string_view::npos) request.body = bytes.substr(headEnd + kHeadEnd.size());
  const std::size_t question = request.target.find('?');
  if (question != std::string::npos)
    request.params = ParseQuery(std::string_view(request.target).substr(question + 1));
  if (request.method == "POST" && !request.params.contains("cmd")) {
    for (auto& [key, value] : ParseQuery(request.body)) request.params.try_emplace(key, value);
  }
  return request;
}

Locker::Locker(fs::path root, OwnerLookup owner, LogSink log)
    : root_(std::move(root)), owner_(std::move(owner)), log_(std::move(log)) {}

bool Locker::Complete(const Bytes& bytes) {
  bool whole = false;
  const std::string_view head = HeadOf(bytes, whole);
  if (!whole) return false;
  const std::uint64_t body = ContentLength(head);
  return body <= bytes.size() && bytes.size() - head.size() - kHeadEnd.size() >= body;
}

bool Locker::Oversized(const Bytes& bytes) {
  bool whole = false;
  const std::string_view head = HeadOf(bytes, whole);
  if (!whole) return bytes.size() > kMaxRequestHead + kHeadEnd.size();
  return head.size() > kMaxRequestHead || ContentLength(head) > kMaxClipBytes;
}

std::optional<std::size_t> Locker::HeadLength(const Bytes& bytes) {
  bool whole = false;
  const std::string_view head = HeadOf(bytes, whole);
  if (!whole) return std::nullopt;
  return head.size() + kHeadEnd.size();
}

std::uint64_t Locker::BodyLength(const Bytes& bytes) {
  bool whole = false;
  return ContentLength(HeadOf(bytes, whole));
}

Bytes Locker::BadRequest() { return Response(400, "text/plain", ""); }

Bytes Locker::Handle(const Bytes& bytes) {
  Reply reply = Serve(bytes);
  if (reply.file) {
    const std::size_t at = reply.bytes.size();
    reply.bytes.resize(at + reply.fileBytes);
    reply.file->read(reinterpret_cast<char*>(reply.bytes.data() + at),
                     static_cast<std::streamsize>(reply.fileBytes));
    reply.bytes.resize(at + static_cast<std::size_t>(reply.file->gcount()));
  }
  return std::move(reply.bytes);
}

Locker::Reply Locker::Serve(const Bytes& bytes, const fs::path& bodyFile) {
  const std::optional<HttpRequest> request =
      ParseHttpRequest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!request) return {BadRequest()};
  const FieldMap& params = request->params;
  auto param = [&](const std::string& key) {
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
  };

  std::uintmax_t bodySize = request->body.size();
  if (!bodyFile.empty()) {
    std::error_code error;
    bodySize = fs::file_size(bodyFile, error);
    if (error) bodySize = 0;
  }
  const std::string cmd = param("cmd");
  const std::string owner = Safe(owner_ ? owner_(param("lkey")) : std::string());
  const std::string persona = param("pers").empty() ? owner : Safe(param("pers"));
  if (log_)
    log_("locker: " + Printable(request->method) + " cmd=" + Printable(cmd) + " pers=" + persona +
         " name=" + Printable(param("name")) + " (" + std::to_string(bodySize) + " bytes)" +
         (owner.empty() ? " - unknown lkey" : ""));
  if (persona.empty()) return {Error("NOAUTH")};

  const fs::path folder = root_ / persona;
  if (cmd == "dir") return {Response(200, "text/xml", Listing(folder, persona))};

  const std::string name = Safe(param("name"));
  if (name.empty() || (name.size() > 5 && name.ends_with(".meta"))) return {Error("BADNAME")};
  std::string type = Safe(param("type"));
  if (type.empty() && cmd != "put") {
    const std::string start = name + "~";
    bool found = false;
    Walk(folder, [&](const fs::directory_entry& entry) {
      const std::string file = entry.path().filename().string();
      if (found || !file.starts_with(start) || IsSidecar(entry.path())) return;
      type = file.substr(start.size());
      found = true;
    });
  }
  // A data file named like a sidecar would hide itself and overwrite another clip's metadata.
  const std::string fileName = name + "~" + type;
  if (fileName.ends_with(".meta")) return {Error("BADNAME")};
  const fs::path file = folder / fileName;
  const fs::path sidecar = Sidecar(file);

  if (cmd == "get") {
    auto in = std::make_unique<std::ifstream>(file, std::ios::binary);
    std::error_code error;
    if (!*in || !fs::is_regular_file(file, error)) return {Error("NOFILE")};
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) return {Error("NOFILE")};
    if (persona != owner && type == kReplayBody) {
      Meta meta = ReadMeta(sidecar);
      const std::uint64_t downloads = ReadUnsigned(Value(meta, "downloads"));
      meta["downloads"] = std::to_string(downloads == UINT64_MAX ? downloads : downloads + 1);
      std::string text;
      for (const auto& [key, value] : meta) text += key + "=" + value + "\n";
      WriteFile(sidecar, text);
    }
    const std::string head = Head(200, "application/octet-stream", size);
    return {Bytes(head.begin(), head.end()), std::move(in), size};
  }
  if (persona != owner) return {Error("NOAUTH")};
  if (cmd == "del") {
    std::error_code error;
    fs::remove(file, error);
    fs::remove(sidecar, error);
    return {Response(200, "text/xml", Listing(folder, persona))};
  }
  if (cmd == "put") {
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string over = param("over");
    const bool exists = fs::exists(file, error);
    if (exists && over != "1" && over != "true") return {Error("EXISTS")};
    // The folder with this upload in place of the file it replaces stays within what its
    // listing announces.
    std::size_t files = 1;
    std::uintmax_t bytesHeld = bodySize;
    Walk(folder, [&](const fs::directory_entry& entry) {
      std::error_code sizeError;
      if (!entry.is_regular_file(sizeError) || IsSidecar(entry.path()) || entry.path() == file)
        return;
      ++files;
      const std::uintmax_t size = entry.file_size(sizeError);
      if (!sizeError) bytesHeld += size;
    });
    if (files > kMaxFolderFiles || bytesHeld > kMaxFolderBytes) {
      if (log_)
        log_("locker: the folder of " + persona + " is full (" + std::to_string(files) +
             " files, " + std::to_string(bytesHeld) + " bytes with this one)");
      return {Error("WRITE")};
    }
    if (bodyFile.empty() ? !WriteFile(file, request->body)
                         : (fs::rename(bodyFile, file, error), static_cast<bool>(error)))
      return {Error("WRITE")};
    std::string meta = "name=" + name + "\n";
    for (const char* key : {"type", "game", "attr", "desc", "locs"})
      meta += std::string(key) + "=" + param(key) + "\n";
    meta += "date=" + Today() + "\n";
    WriteFile(sidecar, meta);
    return {Response(200, "text/xml", Listing(folder, persona))};
  }
  return {Error("BADCMD")};
}

std::vector<Locker::Clip> Locker::Clips() const {
  std::vector<Clip> clips;
  Walk(root_, [&](const fs::directory_entry& folder) {
    std::error_code error;
    if (!folder.is_directory(error)) return;
    const std::string pers = folder.path().filename().string();
    Walk(folder.path(), [&](const fs::directory_entry& entry) {
      const std::string file = entry.path().filename().string();
      if (file.size() <= kReplaySuffix.size() || !file.ends_with(kReplaySuffix)) return;
      const Meta meta = ReadMeta(Sidecar(entry.path()));
      Clip clip;
      clip.pers = pers;
      const auto name = meta.find("name");
      clip.name =
          name != meta.end() ? name->second : file.substr(0, file.size() - kReplaySuffix.size());
      clip.downloads = ReadUnsigned(Value(meta, "downloads"));
      clips.push_back(std::move(clip));
    });
  });
  std::stable_sort(clips.begin(), clips.end(),
                   [](const Clip& a, const Clip& b) { return a.downloads > b.downloads; });
  return clips;
}

}  // namespace vexalobby
