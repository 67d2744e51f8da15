#include "rex/ui/log_capture_sink.h"

namespace rex {

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  std::string category(msg.logger_name.begin(), msg.logger_name.end());
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  std::string line(formatted.data(), formatted.size());
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

  std::lock_guard lock(lock_);
  Entry& e = entries_[next_];
  e.level = static_cast<int32_t>(msg.level);
  e.category = std::move(category);
  e.line = std::move(line);
  next_ = (next_ + 1) % kCapacity;
  if (count_ < kCapacity) ++count_;
  ++total_;
}

std::vector<LogCaptureSink::Entry> LogCaptureSink::Snapshot() const {
  std::lock_guard lock(lock_);
  std::vector<Entry> out;
  out.reserve(count_);
  uint64_t first = (next_ + kCapacity - count_) % kCapacity;
  for (uint64_t i = 0; i < count_; ++i) out.push_back(entries_[(first + i) % kCapacity]);
  return out;
}

uint64_t LogCaptureSink::count() const {
  std::lock_guard lock(lock_);
  return count_;
}

uint64_t LogCaptureSink::total() const {
  std::lock_guard lock(lock_);
  return total_;
}

}  // namespace rex
