// Dates: the local clock into a date record, and compact timestamps packed and unpacked over a
// table of dates, with round trips both ways.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

struct Date {
  uint16_t year, month, day, hour, minute, second;
};

class DatesTest : public GuestTest {
 protected:
  void PlaceDate(uint32_t a, const Date& d) {
    const uint16_t f[] = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    for (uint32_t i = 0; i < 6; ++i) PlaceU16(a + 2 * i, f[i]);
  }
  Date ReadDate(uint32_t a) {
    return {U16(a), U16(a + 2), U16(a + 4), U16(a + 6), U16(a + 8), U16(a + 10)};
  }
  uint32_t Pack(const Date& d) {
    PlaceDate(record_, d);
    PlaceU32(stamp_, 0xDEADBEEF);
    Call(ctx, base(), sub_82364000, stamp_, record_);
    return U32(stamp_);
  }
  Date Unpack(uint32_t stamp) {
    for (uint32_t i = 0; i < 16; ++i) PlaceU8(record_ + i, 0xCD);
    Call(ctx, base(), sub_82364080, record_, stamp);
    EXPECT_EQ(U32(record_ + 12), 0xCDCDCDCDu) << "wrote past the record";
    return ReadDate(record_);
  }
  uint32_t record_ = Alloc(16);
  uint32_t stamp_ = Alloc(4);
};

void ExpectDate(const Date& got, const Date& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
}

TEST_F(DatesTest, PackAndUnpackOverATableOfDates) {
  struct Case {
    Date date;
    uint32_t stamp;
  };
  const Case cases[] = {
      {{2000, 1, 1, 0, 0, 0}, 0u},          {{2099, 12, 31, 23, 59, 59}, 3214079999u},
      {{2024, 3, 1, 12, 0, 0}, 776779200u}, {{2000, 1, 31, 23, 59, 59}, 2678399u},
      {{2000, 2, 1, 0, 0, 0}, 2678400u},    {{2001, 1, 1, 0, 0, 1}, 32140801u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(Pack(c.date), c.stamp);
    ExpectDate(Unpack(c.stamp), c.date);
  }
}

TEST_F(DatesTest, CalendarOfThirtyOneDayMonthsAndOneCentury) {
  EXPECT_EQ(Pack({2024, 3, 1, 0, 0, 0}) - Pack({2024, 2, 28, 0, 0, 0}), 4u * 86400u);
  EXPECT_EQ(Pack({2124, 7, 9, 8, 7, 6}), Pack({2024, 7, 9, 8, 7, 6}));
}

TEST_F(DatesTest, RoundTripsBothWays) {
  for (uint32_t stamp = 0; stamp < 3214080000u; stamp += 12345679u) {
    const Date d = Unpack(stamp);
    EXPECT_EQ(Pack(d), stamp);
  }
  for (uint16_t year : {2000, 2037, 2099}) {
    for (uint16_t month = 1; month <= 12; ++month) {
      const Date d{year,
                   month,
                   static_cast<uint16_t>(month * 2 + 7),
                   static_cast<uint16_t>(month),
                   static_cast<uint16_t>(59 - month),
                   static_cast<uint16_t>(month * 4)};
      ExpectDate(Unpack(Pack(d)), d);
    }
  }
}

TEST_F(DatesTest, LocalClockFillsTheRecord) {
  // The local-time query fills year, month, day of week, day, hour, minute, second, millisecond.
  GuestDouble local_time(0x825AFEB8, [](PPCContext& c, uint8_t* b) {
    const uint16_t f[] = {2031, 11, 4, 27, 22, 41, 17, 999};
    for (uint32_t i = 0; i < 8; ++i) rex::StoreU16(b, c.r3.u32 + 2 * i, f[i]);
  });
  for (uint32_t i = 0; i < 16; ++i) PlaceU8(record_ + i, 0xCD);
  Call(ctx, base(), sub_82360F10, record_);
  ASSERT_EQ(local_time.count(), 1u);
  EXPECT_LT(local_time.calls()[0].u32(3), stack_top());
  ExpectDate(ReadDate(record_), {2031, 11, 27, 22, 41, 17});
  EXPECT_EQ(U32(record_ + 12), 0xCDCDCDCDu);
}

}  // namespace
