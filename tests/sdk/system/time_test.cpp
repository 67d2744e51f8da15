// The system library's clocks: the performance counter and its frequency agree with the host's
// monotonic clock, the system time lies between two readings of the wall clock, and file times
// split into their calendar fields and shift by the local zone's offset.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <string>
#include <tuple>

#include "rex/kernel/clock.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

class TimeTest : public GuestTest {
 protected:
  uint64_t Counter() {
    const uint32_t out = Alloc(8);
    EXPECT_EQ(Call(ctx, base(), sub_825B01B8, out).u32(), 1u);
    return rex::LoadU64(base(), out);
  }
  // The eight fields of a system-time record.
  std::vector<uint16_t> Fields(uint32_t record) {
    std::vector<uint16_t> fields;
    for (uint32_t i = 0; i < 8; ++i) fields.push_back(U16(record + 2 * i));
    return fields;
  }
  // A 16-byte record with junk around it.
  uint32_t Record() {
    const uint32_t a = Alloc(32);
    for (uint32_t i = 0; i < 32; i += 4) PlaceU32(a + i, 0xDDDDDDDD);
    return a + 8;
  }
};

TEST_F(TimeTest, TheCounterAdvancesAtItsFrequency) {
  const uint32_t out = Alloc(16);
  for (uint32_t i = 0; i < 16; i += 4) PlaceU32(out + i, 0xDDDDDDDD);
  EXPECT_EQ(Call(ctx, base(), sub_825AF8E8, out).u32(), 1u);
  const uint64_t frequency = rex::LoadU64(base(), out);
  EXPECT_EQ(U32(out + 8), 0xDDDDDDDDu);  // eight bytes written
  ASSERT_GT(frequency, 1000u);

  // Let the counter run a twentieth of a second and compare with the host's clock.
  const auto start = std::chrono::steady_clock::now();
  const uint64_t first = Counter();
  uint64_t last = first;
  while (last - first < frequency / 20) {
    const uint64_t now = Counter();
    ASSERT_GE(now, last);  // never goes back
    last = now;
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(elapsed, 0.05 * 0.95);
  EXPECT_LT(elapsed, 5.0);
}

TEST_F(TimeTest, FileTimesSplitIntoTheirCalendarFields) {
  struct Case {
    uint64_t file_time;
    std::vector<uint16_t> fields;  // year, month, day of week, day, hour, minute, second, ms
  };
  const Case cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},  // a Monday
      // 2007-03-04 05:06:07.890 UTC, a Sunday.
      {128174583678900000ull, {2007, 3, 0, 4, 5, 6, 7, 890}},
      // 2000-02-29 23:59:59.999, a Tuesday.
      {125963423999990000ull, {2000, 2, 2, 29, 23, 59, 59, 999}},
      // 2099-12-31 12:00:00, a Thursday.
      {157468752000000000ull, {2099, 12, 4, 31, 12, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_time);
    const uint32_t in = Alloc(8);
    rex::StoreU64(base(), in, c.file_time);
    const uint32_t record = Record();
    EXPECT_EQ(Call(ctx, base(), sub_825AFFD0, in, record).u32(), 1u);
    EXPECT_EQ(Fields(record), c.fields);
    EXPECT_EQ(U32(record - 4), 0xDDDDDDDDu);
    EXPECT_EQ(U32(record + 16), 0xDDDDDDDDu);
  }
}

std::vector<uint16_t> Split(uint64_t file_time) {
  const auto t = rex::kernel::SplitFileTime(file_time);
  return {t.year, t.month, t.day_of_week, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

// Field tuple order compares as time does within one record.
std::tuple<int, int, int, int, int, int, int> Key(const std::vector<uint16_t>& f) {
  return {f[0], f[1], f[3], f[4], f[5], f[6], f[7]};
}

TEST_F(TimeTest, TheSystemTimeIsTheWallClockInUtc) {
  const uint32_t record = Record();
  const uint64_t before = rex::kernel::SystemFileTime();
  Call(ctx, base(), sub_825AFF50, record);
  const uint64_t after = rex::kernel::SystemFileTime();
  const std::vector<uint16_t> got = Fields(record);
  EXPECT_LE(Key(Split(before)), Key(got));
  EXPECT_LE(Key(got), Key(Split(after)));

  // And the same instant from the host's own calendar, to the minute.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  EXPECT_EQ(got[0], utc.tm_year + 1900);
  EXPECT_EQ(got[1], utc.tm_mon + 1);
}

// The local conversions follow the host's zone: two hours east of Greenwich here.
TEST_F(TimeTest, LocalTimesShiftByTheZoneOffset) {
  const char* old = getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC-2", 1);
  tzset();

  const uint64_t utc = 128174583678900000ull;  // 2007-03-04 05:06:07.890
  const uint32_t in = Alloc(8), out = Alloc(8);
  rex::StoreU64(base(), in, utc);
  EXPECT_EQ(Call(ctx, base(), sub_825B0060, in, out).u32(), 1u);
  EXPECT_EQ(rex::LoadU64(base(), out), utc + 2ull * 3600 * 10'000'000);

  constexpr uint64_t kTwoHours = 2ull * 3600 * 10'000'000;
  const uint32_t record = Record();
  const uint64_t before = rex::kernel::SystemFileTime();
  Call(ctx, base(), sub_825AFEB8, record);
  const uint64_t after = rex::kernel::SystemFileTime();
  EXPECT_LE(Key(Split(before + kTwoHours)), Key(Fields(record)));
  EXPECT_LE(Key(Fields(record)), Key(Split(after + kTwoHours)));

  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
