// The system library's clocks: the performance counter and its frequency, the system time in
// UTC and local time, and file-time conversions. All from the runtime's clock.
#include "rex/kernel/clock.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace {

// The console's system-time record: eight 16-bit fields.
struct SystemTime {
  be<uint16_t> year;
  be<uint16_t> month;
  be<uint16_t> day_of_week;
  be<uint16_t> day;
  be<uint16_t> hour;
  be<uint16_t> minute;
  be<uint16_t> second;
  be<uint16_t> milliseconds;
};
static_assert(sizeof(SystemTime) == 16);

void StoreSystemTime(uint8_t* base, uint32_t address, uint64_t file_time) {
  const rex::kernel::CalendarTime t = rex::kernel::SplitFileTime(file_time);
  SystemTime& out = *rex::GuestRef<SystemTime>(address).get(base);
  out.year = t.year;
  out.month = t.month;
  out.day_of_week = t.day_of_week;
  out.day = t.day;
  out.hour = t.hour;
  out.minute = t.minute;
  out.second = t.second;
  out.milliseconds = t.milliseconds;
}

uint64_t LocalFileTime(uint64_t utc) {
  // The zone's offset now, as the console applies its current time-zone bias.
  return utc + rex::kernel::LocalTimeOffset(rex::kernel::SystemFileTime());
}

}  // namespace

// QueryPerformanceCounter: r3 = address of 8 bytes for the count. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_825B01B8) {
  rex::StoreU64(base, ctx.r3.u32, rex::kernel::PerformanceCounter());
  ctx.r3.u64 = 1;
}

// QueryPerformanceFrequency: r3 = address of 8 bytes for the counts per second. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_825AF8E8) {
  rex::StoreU64(base, ctx.r3.u32, rex::kernel::kPerformanceFrequency);
  ctx.r3.u64 = 1;
}

// GetSystemTime: r3 = address of a system-time record, filled with the current UTC time.
PPC_FUNC_IMPL(__imp__sub_825AFF50) {
  StoreSystemTime(base, ctx.r3.u32, rex::kernel::SystemFileTime());
}

// GetLocalTime: r3 = address of a system-time record, filled with the current local time.
PPC_FUNC_IMPL(__imp__sub_825AFEB8) {
  StoreSystemTime(base, ctx.r3.u32, LocalFileTime(rex::kernel::SystemFileTime()));
}

// FileTimeToLocalFileTime: r3 = address of a UTC file time, r4 = address for the local one
// (each a 64-bit word; they may be the same). r3 = 1.
PPC_FUNC_IMPL(__imp__sub_825B0060) {
  const uint64_t utc = rex::LoadU64(base, ctx.r3.u32);
  rex::StoreU64(base, ctx.r4.u32, LocalFileTime(utc));
  ctx.r3.u64 = 1;
}

// FileTimeToSystemTime: r3 = address of a file time, r4 = address of a system-time record for
// its calendar form. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_825AFFD0) {
  StoreSystemTime(base, ctx.r4.u32, rex::LoadU64(base, ctx.r3.u32));
  ctx.r3.u64 = 1;
}
