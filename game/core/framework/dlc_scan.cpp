// The scan of the active user's downloadable content: each package whose number is a known item
// that is not registered yet is registered and announced with one question per item. The scan
// keeps its position in guest memory between calls.
#include <cstring>

#include "game/core/framework/storage_questions.h"
#include "game/core/main_loop/storage_messages.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr uint32_t kPosition = 0x825EBCE0;  // -1: no scan running
constexpr uint32_t kPackages = 0x82824E48;  // 11 content records
constexpr uint32_t kPackageCount = 0x828E3E28;
constexpr uint32_t kMostPackages = 11;
constexpr uint32_t kListSize = kMostPackages * kContentDataSize;
constexpr uint32_t kKnownItems = 0x825E70B0;  // 24-byte records, item number first
constexpr uint32_t kKnownItemCount = 0x8201173C;
constexpr uint32_t kKnownItemSize = 24;
constexpr uint32_t kItems = 0x8281FA78;  // the registered downloadable items
constexpr uint32_t kStartupLoader = 0x82825BD0;
constexpr uint32_t kDownloadable = 2;
constexpr uint32_t kListFlags = 11;
constexpr uint8_t kNoUser = 255;
constexpr uint32_t kOk = 12, kNewItem1 = 34, kNewItem2 = 35, kItemName = 36;

enum Answer : uint32_t { kNothing = 0, kFinished = 1, kBusy = 2, kPosted = 3 };

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool Known(const uint8_t* base, int32_t number) {
  const uint32_t count = LoadU32(base, kKnownItemCount);
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<int32_t>(LoadU32(base, kKnownItems + kKnownItemSize * i)) == number) {
      return true;
    }
  }
  return false;
}

uint32_t Start(PPCContext& ctx, uint8_t* base, SystemRef s) {
  if (!PollManager(ctx, base, s)) return kBusy;
  const uint8_t user = sign_in::kCurrentUser.Load(base, sign_in::kWatcher);
  if (user == kNoUser) return kNothing;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t size_out = frame.local(), handle_out = frame.local(4);
  StoreU32(base, handle_out, 0);
  ppc::Call(ctx, base, sub_825AF1A8, static_cast<int8_t>(user), 0u, kDownloadable, kListFlags,
            kMostPackages, size_out, handle_out);
  const uint32_t handle = LoadU32(base, handle_out);
  ppc::Call(ctx, base, sub_825AE950, handle, kPackages, kListSize, kPackageCount, 0u);
  ppc::Call(ctx, base, sub_825AED30, handle);
  if (LoadU32(base, kPackageCount) == 0) return kNothing;
  StoreU32(base, kPosition, 0);
  return kBusy;
}

// Registers item n and posts its question.
void Announce(PPCContext& ctx, uint8_t* base, SystemRef s, int32_t n) {
  ppc::Call(ctx, base, sub_820FB130, kItems, n);
  const uint64_t name = ppc::Call(ctx, base, sub_821017C0, kItems, n).u64();
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t decoded = frame.local();
  ppc::Call(ctx, base, sub_82347480, name, decoded);
  if (LoadU8(base, decoded + 11) == ' ') StoreU8(base, decoded + 11, 0);
  const uint32_t text = ppc::Call(ctx, base, sub_8210FCF8, kStartupLoader, decoded).u32();
  StoreU32(base, s + kTextTableSlots + 4 * kItemName, text);
  SetText(ctx, base, s, SlotText(base, s, kNewItem1), SlotText(base, s, kNewItem2), text);
  PostSingleOption(ctx, base, s, SlotText(base, s, kOk));
}

// Goes on from position p; the list is read no further than its 11 records.
uint32_t Continue(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t p) {
  uint32_t count = LoadU32(base, kPackageCount);
  if (count > kMostPackages) count = kMostPackages;
  for (; p < count; ++p) {
    const uint32_t entry = kPackages + kContentDataSize * p;
    if (LoadU32(base, entry + 4) != kDownloadable) continue;
    const int32_t n = ppc::Call(ctx, base, sub_82104DE0, 0u, entry + kContentDataFileName).s32();
    if (!Known(base, n)) continue;
    if ((ppc::Call(ctx, base, sub_820F7920, kItems, n).u32() & 0xFF) != 0) continue;
    Announce(ctx, base, s, n);
    StoreU32(base, kPosition, p + 1);
    return kPosted;
  }
  StoreU32(base, kPosition, 0xFFFFFFFF);
  ppc::Call(ctx, base, sub_821004B0, kItems);
  return kFinished;
}
}  // namespace

// One step of the scan: r3 = the storage record.
PPC_FUNC_IMPL(__imp__sub_821114D0) {
  const SystemRef s(ctx.r3.u32);
  const int32_t position = static_cast<int32_t>(LoadU32(base, kPosition));
  ctx.r3.u64 =
      position < 0 ? Start(ctx, base, s) : Continue(ctx, base, s, static_cast<uint32_t>(position));
}

// r4 = 8-bit text: the number at its end (0 when it does not end in a digit, -1 when the digits
// reach its first character).
PPC_FUNC_IMPL(__imp__sub_82104DE0) {
  const uint32_t text = ctx.r4.u32;
  const int32_t length = static_cast<int32_t>(strlen(reinterpret_cast<const char*>(base + text)));
  if (length == 0) {
    ctx.r3.u64 = static_cast<uint64_t>(-1);
    return;
  }
  if (!IsDigit(LoadU8(base, text + length - 1))) {
    ctx.r3.u64 = length >= 2 ? 0 : static_cast<uint64_t>(-1);
    return;
  }
  int32_t q = length - 1;
  while (q >= 1 && IsDigit(LoadU8(base, text + q))) --q;
  if (q < 1) {
    ctx.r3.u64 = static_cast<uint64_t>(-1);
    return;
  }
  ctx.r3.u64 = static_cast<uint64_t>(
      static_cast<int64_t>(ppc::Call(ctx, base, sub_8259DBD0, text + q + 1).s32()));
}
