// Dates: the current local date and time as a date record, and the date record packed into and
// unpacked from a compact timestamp.
#include <cstdint>

#include "game/core/services/date_record.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

using namespace compact_timestamp;

// The console's system-time record: year, month, day of week, day, hour, minute, second and
// millisecond, 16 bits each.
constexpr uint32_t kSystemTimeSize = 16;
constexpr uint32_t kSystemTimeYear = 0;
constexpr uint32_t kSystemTimeMonth = 2;
constexpr uint32_t kSystemTimeDay = 6;
constexpr uint32_t kSystemTimeHour = 8;
constexpr uint32_t kSystemTimeMinute = 10;
constexpr uint32_t kSystemTimeSecond = 12;

}  // namespace

// r3 = `DateRecord` to fill with the current local date and time (day of week and milliseconds
// dropped).
PPC_FUNC_IMPL(__imp__sub_82360F10) {
  const rex::GuestRef<DateRecord> record(ctx.r3.u32);
  rex::ppc::GuestStackFrame frame(ctx, base, kSystemTimeSize);
  const uint32_t now = frame.local();
  rex::ppc::Call(ctx, base, sub_825AFEB8, now);
  DateRecord& date = *record.get(base);
  date.year = rex::LoadU16(base, now + kSystemTimeYear);
  date.month = rex::LoadU16(base, now + kSystemTimeMonth);
  date.day = rex::LoadU16(base, now + kSystemTimeDay);
  date.hour = rex::LoadU16(base, now + kSystemTimeHour);
  date.minute = rex::LoadU16(base, now + kSystemTimeMinute);
  date.second = rex::LoadU16(base, now + kSystemTimeSecond);
}

// r3 = address of the u32 result, r4 = `DateRecord`: stores the record's compact timestamp.
PPC_FUNC_IMPL(__imp__sub_82364000) {
  const uint32_t result = ctx.r3.u32;
  const rex::GuestRef<DateRecord> record(ctx.r4.u32);
  const DateRecord& date = *record.get(base);
  const uint32_t months = (date.year % 100u) * 12u + date.month;
  const uint32_t days = (date.day - 1u) + 31u * (months - 1u);
  const uint32_t stamp = ((days * 24u + date.hour) * 60u + date.minute) * 60u + date.second;
  rex::StoreU32(base, result, stamp);
}

// r3 = `DateRecord` to fill, r4 = compact timestamp.
PPC_FUNC_IMPL(__imp__sub_82364080) {
  const rex::GuestRef<DateRecord> record(ctx.r3.u32);
  uint32_t rest = ctx.r4.u32;
  DateRecord& date = *record.get(base);
  date.year = static_cast<uint16_t>(rest / kSecondsPerYear + 2000);
  rest %= kSecondsPerYear;
  date.month = static_cast<uint16_t>(rest / kSecondsPerMonth + 1);
  rest %= kSecondsPerMonth;
  date.day = static_cast<uint16_t>(rest / kSecondsPerDay + 1);
  rest %= kSecondsPerDay;
  date.hour = static_cast<uint16_t>(rest / 3600);
  rest %= 3600;
  date.minute = static_cast<uint16_t>(rest / 60);
  date.second = static_cast<uint16_t>(rest % 60);
}
