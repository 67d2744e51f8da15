// Enumeration handles of the system library: a list of fixed-size records, already in guest
// byte order, handed out a few at a time by XamEnumerate.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "rex/system/xobject.h"

namespace rex::kernel {

class XEnumerator final : public system::XObject {
 public:
  // `records` holds whole records of `item_size` bytes; one call hands out at most
  // `items_per_call` of them.
  XEnumerator(uint32_t item_size, uint32_t items_per_call, std::vector<uint8_t> records);

  uint32_t item_size() const { return item_size_; }
  uint32_t items_per_call() const { return items_per_call_; }
  // Copies the next records that fit in `buffer_size` bytes (at most the items per call) to
  // `out` and answers how many; 0 when none are left or none fits.
  uint32_t Next(uint8_t* out, uint32_t buffer_size);

 private:
  const uint32_t item_size_;
  const uint32_t items_per_call_;
  std::mutex mutex_;
  std::vector<uint8_t> records_;
  size_t next_ = 0;  // index of the next record
};

}  // namespace rex::kernel
