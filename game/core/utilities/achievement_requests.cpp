// Achievement requests: the pump that sends the queued achievements to the system one request
// at a time, the start of a write and the poll of an enumeration.
#include "game/core/utilities/progress_records.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

namespace {

constexpr uint32_t kWriteEventName = 0x820117E8;
constexpr uint32_t kPendingStatus = 997;
constexpr uint32_t kIncomplete = 996;

}  // namespace

// The pump: polls the request in flight, or starts a write when one is requested.
PPC_FUNC_IMPL(__imp__sub_820FFC68) {
  const TrackerRef tracker = kAchievementTracker;
  switch (kRequestState.Load(base, tracker)) {
    case 1:
      Call(ctx, base, sub_820FB9D0, tracker);
      break;
    case 2:
      Call(ctx, base, sub_820FBA68, tracker);
      break;
    default:
      if (kWriteRequested.Load(base, tracker) != 0) Call(ctx, base, sub_820FB948, tracker);
      break;
  }
}

// Starts the write of every pending achievement; the state becomes 1.
PPC_FUNC_IMPL(__imp__sub_820FB948) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t event = Call(ctx, base, sub_825AE968, 0, 0, 0, kWriteEventName).u32();
  for (uint32_t o = 0; o < kOverlappedSize; o += 4) StoreU32(base, tracker + (kOverlapped + o), 0);
  kOverlappedEvent.Store(base, tracker, event);
  Call(ctx, base, sub_825AEA08, kPendingCount.Load(base, tracker), tracker + kPending,
       tracker + kOverlapped);
  kRequestState.Store(base, tracker, 1);
  kWriteRequested.Store(base, tracker, 0);
}

// Polls the enumeration: 0 while pending, 1 when it succeeded, 2 when it failed.
PPC_FUNC_IMPL(__imp__sub_820FBA68) {
  const TrackerRef tracker(ctx.r3.u32);
  if (kOverlappedStatus.Load(base, tracker) == kPendingStatus) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t result = Call(ctx, base, sub_825AED68, tracker + kOverlapped, 0, 0).u32();
  if (result == 0) {
    Call(ctx, base, sub_820FB810, tracker);
    kRequestState.Store(base, tracker, 0);
    ctx.r3.u64 = 1;
  } else if (result == kIncomplete) {
    ctx.r3.u64 = 0;
  } else {
    kRequestState.Store(base, tracker, 0);
    ctx.r3.u64 = 2;
  }
}
