#include "rex/kernel/clock.h"

#include <chrono>
#include <ctime>

namespace rex::kernel {

namespace {

using Steady = std::chrono::steady_clock;

Steady::time_point Origin() {
  static const Steady::time_point origin = Steady::now();
  return origin;
}

uint64_t NanosecondsSinceOrigin() {
  const Steady::time_point origin = Origin();  // fixed before the first reading is taken
  const auto elapsed = Steady::now() - origin;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
}

// File time of the Unix epoch (1970-01-01 UTC).
constexpr int64_t kUnixEpochFileTime = 116'444'736'000'000'000;
constexpr int64_t kFileTimePerDay = 86'400 * kFileTimePerSecond;

// Days since 1970-01-01 to a proleptic Gregorian date (the inverse of the usual days-from-civil
// computation over 400-year eras).
void CivilFromDays(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

uint64_t PerformanceCounter() {
  const unsigned __int128 ns = NanosecondsSinceOrigin();
  return static_cast<uint64_t>(ns * kPerformanceFrequency / 1'000'000'000u);
}

uint32_t TickCount() { return static_cast<uint32_t>(NanosecondsSinceOrigin() / 1'000'000u); }

uint64_t SystemFileTime() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t units =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
          since_epoch)
          .count();
  return static_cast<uint64_t>(units + kUnixEpochFileTime);
}

int64_t LocalTimeOffset(uint64_t utc) {
  const time_t seconds =
      static_cast<time_t>((static_cast<int64_t>(utc) - kUnixEpochFileTime) / kFileTimePerSecond);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  return static_cast<int64_t>(local.tm_gmtoff) * kFileTimePerSecond;
}

CalendarTime SplitFileTime(uint64_t file_time) {
  // File times are unsigned counts from 1601, so the day count is never negative.
  const int64_t days = static_cast<int64_t>(file_time / kFileTimePerDay);
  const int64_t rest = static_cast<int64_t>(file_time % kFileTimePerDay);
  int64_t year;
  unsigned month, day;
  CivilFromDays(days - kUnixEpochFileTime / kFileTimePerDay, year, month, day);
  CalendarTime t{};
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint16_t>(month);
  t.day = static_cast<uint16_t>(day);
  t.day_of_week = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  t.hour = static_cast<uint16_t>(rest / (3600 * kFileTimePerSecond));
  t.minute = static_cast<uint16_t>(rest / (60 * kFileTimePerSecond) % 60);
  t.second = static_cast<uint16_t>(rest / kFileTimePerSecond % 60);
  t.milliseconds = static_cast<uint16_t>(rest / kFileTimePerMillisecond % 1000);
  return t;
}

}  // namespace rex::kernel
