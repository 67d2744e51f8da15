// Achievement tracking: award requests turned into the console's achievement ids and queued
// unless earned or queued already, the enumeration of the user's achievements after each write,
// and the sort that puts the earned ones first.
#include "game/core/utilities/progress_records.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;

namespace {
constexpr uint32_t kUserIndex = 0x828B9F5B;         // byte: the active user (`MainGameObject`)
constexpr uint32_t kAwardSuppression = 0x82D12F7B;  // byte: while set, requests are ignored
constexpr uint32_t kEventName = 0x820117CC;
constexpr uint32_t kCompareDetails = 0x820FB6D0;

// Request states.
constexpr uint32_t kIdle = 0;
constexpr uint32_t kEnumerating = 2;

constexpr uint32_t kIoPending = 997;
constexpr uint32_t kIoIncomplete = 996;

constexpr uint32_t kAchievements = 36;
constexpr uint32_t kDetailSize = 36;  // XACHIEVEMENT_DETAILS
constexpr uint32_t kDetailId = 0;
constexpr uint32_t kDetailTimeHigh = 24;
constexpr uint32_t kDetailTimeLow = 28;
constexpr uint32_t kDetailsSize = kAchievements * kDetailSize;
constexpr uint32_t kPendingSize = 8;  // {user index, id}
constexpr uint32_t kDetailFlags = 32;

// Achievement id of each award index.
constexpr int32_t kAchievementIds[kAchievements] = {58, 59, 62, 63, 64, 65, 66, 67, 68, 77, 76, 70,
                                                    72, 73, 74, 78, 79, 81, 82, 83, 85, 86, 87, 89,
                                                    92, 60, 61, 69, 71, 75, 80, 84, 88, 90, 91, 93};
}  // namespace

// Award index to achievement id: (not read, index) -> id, or -1.
PPC_FUNC_IMPL(__imp__sub_820FBB08) {
  const uint32_t index = ctx.r4.u32;
  ctx.r3.u64 = static_cast<uint64_t>(
      static_cast<int64_t>(index < kAchievements ? kAchievementIds[index] : -1));
}

// Request an award: (tracker, award index).
PPC_FUNC_IMPL(__imp__sub_820FE130) {
  const TrackerRef t(ctx.r3.u32);
  const uint32_t index = ctx.r4.u32;
  if (LoadU8(base, kAwardSuppression) != 0) return;
  const uint32_t id = ppc::Call(ctx, base, sub_820FBB08, t, index).u32();
  if (kRequestState.Load(base, t) != kEnumerating) {
    const uint32_t earned = kEarnedCount.Load(base, t);
    for (uint32_t k = 0; k < earned; ++k) {
      if (LoadU32(base, t + kEarnedCopy + kDetailSize * k + kDetailId) == id) return;
    }
  }
  const uint32_t count = kPendingCount.Load(base, t);
  for (uint32_t k = 0; k < count; ++k) {
    if (LoadU32(base, t + kPending + kPendingSize * k + 4) == id) return;
  }
  const uint32_t entry = t + kPending + kPendingSize * count;
  StoreU32(base, entry, LoadU8(base, kUserIndex));
  StoreU32(base, entry + 4, id);
  kWriteRequested.Store(base, t, 1);
  kPendingCount.Store(base, t, count + 1);
}

// Start an enumeration of the user's achievements: (tracker).
PPC_FUNC_IMPL(__imp__sub_820FB718) {
  const TrackerRef t(ctx.r3.u32);
  if (kRequestState.Load(base, t) == kEnumerating) return;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t failed =
      ppc::Call(ctx, base, sub_825AEC58, 0u, static_cast<uint32_t>(LoadU8(base, kUserIndex)),
                uint64_t{0}, kDetailFlags, 0u, kAchievements, frame.local(0), kEnumerator.at(t))
          .u32();
  if (failed != 0) {
    for (uint32_t k = 0; k < kDetailsSize; ++k) StoreU8(base, t + kEarnedCopy + k, 0);
    kEarnedCount.Store(base, t, 0);
    return;
  }
  const uint32_t event = ppc::Call(ctx, base, sub_825AE968, 0u, 0u, 0u, kEventName).u32();
  for (uint32_t k = 0; k < kOverlappedSize; k += 4) StoreU32(base, t + kOverlapped + k, 0);
  kOverlappedEvent.Store(base, t, event);
  ppc::Call(ctx, base, sub_825AE950, kEnumerator.Load(base, t), t + kEnumerationBuffer,
            kDetailsSize, 0u, t + kOverlapped);
  kRequestState.Store(base, t, kEnumerating);
}

// Poll the award write: (tracker) -> 0 running, 1 done (an enumeration started), 2 failed.
PPC_FUNC_IMPL(__imp__sub_820FB9D0) {
  const TrackerRef t(ctx.r3.u32);
  if (kOverlappedStatus.Load(base, t) == kIoPending) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t result = ppc::Call(ctx, base, sub_825AED68, t + kOverlapped, 0u, 0u).u32();
  if (result == 0) {
    ppc::Call(ctx, base, sub_820FB718, t);
    ctx.r3.u64 = 1;
  } else if (result == kIoIncomplete) {
    ctx.r3.u64 = 0;
  } else {
    kRequestState.Store(base, t, kIdle);
    ctx.r3.u64 = 2;
  }
}

// Finish an enumeration: (tracker). Sorted copy, earned count, enumerator closed.
PPC_FUNC_IMPL(__imp__sub_820FB810) {
  const TrackerRef t(ctx.r3.u32);
  for (uint32_t k = 0; k < kDetailsSize; k += 4) {
    StoreU32(base, t + kEarnedCopy + k, LoadU32(base, t + kEnumerationBuffer + k));
  }
  ppc::Call(ctx, base, sub_8259CD88, t + kEarnedCopy, kAchievements, kDetailSize, kCompareDetails);
  uint32_t earned = 0;
  while (earned < kAchievements) {
    const uint32_t d = t + kEarnedCopy + kDetailSize * earned;
    if (LoadU32(base, d + kDetailTimeHigh) == 0 && LoadU32(base, d + kDetailTimeLow) == 0) break;
    ++earned;
  }
  kEarnedCount.Store(base, t, earned);
  ppc::Call(ctx, base, sub_825AED30, kEnumerator.Load(base, t));
}

// Sort order of achievement details: later achieved times first, never achieved last.
PPC_FUNC_IMPL(__imp__sub_820FB6D0) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  int32_t order = 0;
  for (uint32_t word : {kDetailTimeHigh, kDetailTimeLow}) {
    const uint32_t ta = LoadU32(base, a + word), tb = LoadU32(base, b + word);
    if (ta != tb) {
      order = tb < ta ? -1 : 1;
      break;
    }
  }
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(order));
}
