// An in-memory log sink: the newest 2048 lines, for the console overlay.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rex {

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 2048;

  struct Entry {
    int32_t level = spdlog::level::info;
    std::string category;
    std::string line;
  };

  // The stored lines, oldest first.
  std::vector<Entry> Snapshot() const;
  uint64_t count() const;
  uint64_t total() const;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  std::array<Entry, kCapacity> entries_;
  uint64_t next_ = 0;
  uint64_t count_ = 0;
  uint64_t total_ = 0;
  mutable std::mutex lock_;
};

}  // namespace rex
