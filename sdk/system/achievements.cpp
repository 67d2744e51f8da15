// The system library's achievement calls: the write of earned achievements (a message to the
// system's achievement service) and the enumerator of the title's achievements. Both go to the
// runtime's achievement manager.
#include <chrono>
#include <cstring>
#include <vector>

#include "rex/kernel/enumerator.h"
#include "rex/kernel/user.h"
#include "rex/kernel/xam_call.h"
#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/system/kernel_state.h"
#include "sdk/crt/guest_text.h"
#include "sdk/system/kernel_handles.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kEntrySize = 8;               // user index, achievement id
constexpr uint32_t kDetailsSize = 36;            // one achievement's details
constexpr uint32_t kErrorServiceRefused = 1627;  // the system did not take the message

// 100-nanosecond steps since 1601, the console's time stamps.
uint64_t FileTimeNow() {
  constexpr uint64_t kUnixEpoch = 116444736000000000ull;
  const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpoch +
         static_cast<uint64_t>(
             std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count() / 100);
}

}  // namespace

// The message that writes achievements (XUserWriteAchievements, message 0x000B0008 to the
// system's user service): r3 number of entries, r4 the entries (user index, achievement id),
// r5 overlapped record or 0. Each entry of the signed-in player unlocks that achievement. With
// a record, r3 = 997 and the record completes with 0; 1627 when there is no system to take it.
PPC_FUNC_IMPL(__imp__sub_825AEA08) {
  constexpr sdk::crt::Routine kRoutine{"XUserWriteAchievements", 0x825AEA08};
  const uint32_t count = ctx.r3.u32;
  const uint32_t entries = ctx.r4.u32;
  const uint32_t overlapped = ctx.r5.u32;
  system::KernelState* kernel = system::kernel_state();
  if (!kernel) {
    ctx.r3.u64 = kernel::FinishCall(base, 0, kErrorServiceRefused);
    return;
  }
  if (count) sdk::crt::CheckRange(entries, uint64_t{count} * kEntrySize, kRoutine);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t user = LoadU32(base, entries + kEntrySize * i);
    const uint32_t id = LoadU32(base, entries + kEntrySize * i + 4);
    if (!kernel::IsUserSignedIn(user)) continue;
    if (kernel->achievement_manager()->Unlock(id))
      GetLogger("kernel")->info("Achievement {} unlocked", id);
  }
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, 0);
}

// XUserCreateAchievementEnumerator: r3 title id (0 = this title), r4 user index, r5 user id
// (0 = that user's), r6 detail flags, r7 first achievement, r8 most achievements per call, r9
// address for the buffer size a call needs, r10 address for the handle. The records carry no
// texts (their text addresses are 0): id, image id 0, gamerscore, the time earned (both words 0
// when not earned), flags 0.
PPC_FUNC_IMPL(__imp__sub_825AEC58) {
  ppc::ArgReader args(ctx, base);
  const uint32_t title = args.u32();
  const uint32_t user = args.u32();
  args.u64();  // user id
  args.u32();  // detail flags
  const uint32_t first = args.u32();
  const uint32_t per_call = args.u32();
  const uint32_t size_out = args.u32();
  const uint32_t handle_out = args.u32();
  system::KernelState* kernel = system::kernel_state();
  uint32_t result = 0;
  if (!kernel::IsUserSignedIn(user)) {
    result = kernel::kErrorNoSuchUser;
  } else if (per_call == 0 || !handle_out || !kernel) {
    result = kernel::kErrorInvalidParameter;
  }
  if (result == 0) {
    std::vector<uint8_t> records;
    if (title == 0 || title == kernel->title_id()) {
      const uint64_t now = FileTimeNow();
      const auto achievements = kernel->achievement_manager()->achievements();
      for (size_t i = first; i < achievements.size(); ++i) {
        const system::Achievement& a = achievements[i];
        uint8_t record[kDetailsSize] = {};
        auto put = [&](uint32_t offset, uint32_t value) {
          const be<uint32_t> word = value;
          std::memcpy(record + offset, &word, 4);
        };
        put(0, a.id);
        put(20, a.gamerscore);
        if (a.unlocked) {
          put(24, static_cast<uint32_t>(now >> 32));
          put(28, static_cast<uint32_t>(now));
        }
        records.insert(records.end(), record, record + kDetailsSize);
      }
    }
    const uint32_t handle =
        sdk::system::AddHandle(new kernel::XEnumerator(kDetailsSize, per_call, std::move(records)));
    if (handle == 0) {
      result = kernel::kErrorNotEnoughMemory;
    } else {
      StoreU32(base, handle_out, handle);
      if (size_out) StoreU32(base, size_out, per_call * kDetailsSize);
    }
  }
  ctx.r3.u64 = kernel::FinishCall(base, 0, result);
}
