#include "rex/kernel/enumerator.h"

#include <algorithm>
#include <cstring>

namespace rex::kernel {

XEnumerator::XEnumerator(uint32_t item_size, uint32_t items_per_call, std::vector<uint8_t> records)
    : item_size_(item_size), items_per_call_(items_per_call), records_(std::move(records)) {}

uint32_t XEnumerator::Next(uint8_t* out, uint32_t buffer_size) {
  std::lock_guard lock(mutex_);
  if (item_size_ == 0) return 0;
  const size_t left = records_.size() / item_size_ - next_;
  const size_t n = std::min<size_t>({left, items_per_call_, buffer_size / item_size_});
  if (n == 0) return 0;
  std::memcpy(out, records_.data() + next_ * item_size_, n * item_size_);
  next_ += n;
  return static_cast<uint32_t>(n);
}

}  // namespace rex::kernel
