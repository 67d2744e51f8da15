// The client's handler of the save listing (operation state 64): after the device selection
// each listed save is accounted (used bytes, free blocks, its times) and handed to the game or
// checked off the expected names of a save chain; the end of the listing is reported.
#include "game/core/storage/handler_steps.h"
#include "game/core/storage/worker_support.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kSavedStatus = 0x826B1160, kSavedCode = 0x826B1164;
constexpr uint32_t kSpaceFactor = 0x8207C1E0;
constexpr uint32_t kEntryName = 0x110, kEntryFlag = 0x114, kFreeBlocks = 0x118, kUsedBytes = 0x11C,
                   kEntryTimes = 0x120, kEntryWord = 0x134, kEntryCreator = 0x138, kListed = 0x17C,
                   kRawMode = 0x180, kDescriptor = 0x140;
constexpr uint32_t kListSlot = 8;    // service: list the saves of the selected device
constexpr uint32_t kEntrySlot = 10;  // `StorageUiCallbacks`: one listed save
constexpr uint32_t kExpectedCount = 0xBC, kExpectedItems = 0xC8;  // tracker
constexpr uint32_t kHeaderSize = 28;

void End(PPCContext& ctx, uint8_t* base, ClientRef c) {
  kOperationState.Store(base, c, 0);
  Dismiss(ctx, base, c);
  if (kPendingDevice.Load(base, c) != 0) {
    kPendingDevice.Store(base, c, 0);
    ppc::Call(ctx, base, sub_820928A0, c.address(), LoadU32(base, c + kClientDevice));
  }
  const uint32_t tracker = TrackerOf(base, c).address();
  if (const uint32_t status = LoadU32(base, kSavedStatus)) {
    ppc::Call(ctx, base, sub_82097AE8, tracker, status, LoadU32(base, kSavedCode), 0u);
  } else {
    StoreU32(base, kSavedCode, LoadU8(base, c + kListed) ? 0 : 9);
    ppc::Call(ctx, base, sub_82097AE8, tracker, 0u, LoadU32(base, kSavedCode), 0u);
  }
  const uint32_t code = LoadU32(base, kSavedCode);
  if (kClientWatchFlag.Load(base, c) && (code == 1 || code == 2 || code == 3)) {
    DeviceLost(ctx, base, c);
  }
}

uint32_t Seconds(PPCContext& ctx, uint8_t* base, uint64_t file_time) {
  return ppc::Call(ctx, base, sub_82091150, file_time).u32();
}

void Entry(PPCContext& ctx, uint8_t* base, ClientRef c, uint32_t result) {
  StoreU8(base, c + kListed, 1);
  const int32_t size = static_cast<int32_t>(ResultWord(base, result, 0x58));
  bool flag = false;
  if (size <= 0) {
    flag = true;
  } else {
    int32_t payload = LoadU32(base, c + kRawMode) == 1 ? size : size - int32_t(kHeaderSize);
    if (payload < 0) {
      flag = true;
      payload = 0;
    }
    StoreU32(base, c + kUsedBytes, LoadU32(base, c + kUsedBytes) + uint32_t(payload));
    const uint32_t blocks = (uint32_t(size) + 4095) >> 12;
    const uint32_t overhead = blocks <= 168 ? 56 : 8 * ((4 * blocks + 4) / 680 + 8);
    const double product =
        static_cast<double>((4 * blocks + overhead) * 1024 + 4095) * LoadF64(base, kSpaceFactor);
    const uint32_t cost = static_cast<uint32_t>(ppc::TruncToS64(product));
    StoreU32(base, c + kFreeBlocks, LoadU32(base, c + kFreeBlocks) - cost);
    for (uint32_t i = 0; i < 3; ++i) {
      StoreU32(base, c + kEntryTimes + 4 * i,
               Seconds(ctx, base, LoadU64(base, result + 0x5C + 8 * i - 4)));
    }
    StoreU8(base, c + kEntryCreator, LoadU8(base, result + 0x80 - 4));
  }
  StoreU32(base, c + kEntryWord, ResultWord(base, result, 0x74));
  StoreU32(base, c + kEntryFlag, flag ? 8 : 0);
  StoreU32(base, c + kEntryName, ResultWord(base, result, 0x54));
  const TrackerRef t = TrackerOf(base, c);
  if (kTrackerMode.Load(base, t) == kModeSaveChain) {
    const uint32_t count = LoadU32(base, t + kExpectedCount);
    const uint32_t items = LoadU32(base, t + kExpectedItems);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t item = items + 100 * i;
      if (ppc::Call(ctx, base, sub_825A1518, LoadU32(base, c + kEntryName), item, 31u).u32() == 0) {
        StoreU8(base, item + 0x60, 1);
      }
    }
  } else {
    ppc::CallVirtualSlot(ctx, base, kTrackerCallbacks.Load(base, t), kEntrySlot, c + kEntryName);
  }
}

}  // namespace

// State 64: (client, result).
PPC_FUNC_IMPL(__imp__sub_82093ED8) {
  const ClientRef c(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  switch (ResultWord(base, result, 4)) {
    case 34:
      StoreU32(base, kSavedStatus, MappedStatus(ctx, base, ResultWord(base, result, 8)));
      StoreU32(base, kSavedCode, MappedCode(ctx, base, ResultWord(base, result, 0x0C)));
      if (ResultWord(base, result, 8) == 0) {
        CopyWords(base, c + kClientDevice, Context(base) + kSelectedDevice, 3);
        ppc::CallVirtualSlot(ctx, base, ServiceOf(base, c), kListSlot, c + kClientDevice,
                             c + kDescriptor, 0u);
      } else {
        End(ctx, base, c);
      }
      break;
    case 28:
      Entry(ctx, base, c, result);
      break;
    case 8:
      End(ctx, base, c);
      break;
    case 27:
      ppc::Call(ctx, base, sub_82094508, c.address(), result);
      break;
    default:
      break;
  }
}

// A 64-bit file time as seconds from 1999-12-31 00:00:00 local time.
PPC_FUNC_IMPL(__imp__sub_82091150) {
  const uint64_t file_time = ctx.r3.u64;
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t time = frame.local(), calendar = frame.local(8);
  StoreU64(base, time, file_time);
  ppc::Call(ctx, base, sub_825B0060, time, time);
  ppc::Call(ctx, base, sub_825AFFD0, time, calendar);
  static constexpr uint32_t kDaysBefore[12] = {0,   31,  59,  90,  120, 151,
                                               181, 212, 243, 273, 304, 334};
  const uint32_t year = LoadU16(base, calendar) - 2000u;
  const uint32_t month = LoadU16(base, calendar + 2);
  const uint32_t day = LoadU16(base, calendar + 6);
  const uint32_t hour = LoadU16(base, calendar + 8);
  const uint32_t minute = LoadU16(base, calendar + 10);
  const uint32_t second = LoadU16(base, calendar + 12);
  uint32_t leap = year >> 2;
  if ((year & 3) == 0 && month <= 2) leap -= 1;
  const uint32_t before = (month >= 1 && month <= 12) ? kDaysBefore[month - 1] : 0;
  ctx.r3.u64 =
      (((year * 365 + before + day) * 24 + hour) * 60 + minute) * 60 + second + (leap + 1) * 86400;
}
