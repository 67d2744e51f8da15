// The console's clocks over one monotonic host clock: the performance counter and the
// millisecond tick count advance together from the same origin, and the wall clock gives file
// times (100-nanosecond units since 1601-01-01 UTC) and their split calendar form.
#pragma once

#include <cstdint>

namespace rex::kernel {

// Counts per second of the performance counter.
inline constexpr uint64_t kPerformanceFrequency = 50'000'000;
// 100-nanosecond units per second and per millisecond, the units of file times and due times.
inline constexpr int64_t kFileTimePerSecond = 10'000'000;
inline constexpr int64_t kFileTimePerMillisecond = 10'000;

// Performance counts since the clock's origin (the first use in the process); never decreases.
uint64_t PerformanceCounter();
// Milliseconds since the same origin, wrapping at 2^32.
uint32_t TickCount();

// The current UTC time as a file time.
uint64_t SystemFileTime();
// The local time zone's offset from UTC at the UTC file time `utc`, in file-time units (positive
// east of Greenwich): local = utc + offset.
int64_t LocalTimeOffset(uint64_t utc);

// The calendar form of a file time, as the console's system-time record holds it.
struct CalendarTime {
  uint16_t year;
  uint16_t month;        // 1..12
  uint16_t day_of_week;  // 0 = Sunday
  uint16_t day;          // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};
CalendarTime SplitFileTime(uint64_t file_time);

}  // namespace rex::kernel
