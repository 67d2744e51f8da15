// The date record that the game stamps stored and sent data with, and the size of its packed
// form's calendar units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"

// Six big-endian 16-bit fields of a local date and time.
struct DateRecord {
  rex::be<uint16_t> year;    // full year, as 2024
  rex::be<uint16_t> month;   // 1 to 12
  rex::be<uint16_t> day;     // 1 to 31
  rex::be<uint16_t> hour;    // 0 to 23
  rex::be<uint16_t> minute;  // 0 to 59
  rex::be<uint16_t> second;  // 0 to 59
};
static_assert(sizeof(DateRecord) == 12);
static_assert(offsetof(DateRecord, hour) == 6);

// A compact timestamp is a u32 count of seconds since the start of 2000 in a calendar of
// 31-day months and 12-month years; only the year within its century counts.
namespace compact_timestamp {
inline constexpr uint32_t kSecondsPerDay = 86400;
inline constexpr uint32_t kSecondsPerMonth = 31 * kSecondsPerDay;
inline constexpr uint32_t kSecondsPerYear = 12 * kSecondsPerMonth;
}  // namespace compact_timestamp
