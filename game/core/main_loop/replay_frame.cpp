// The replay manager's frame work and actions: every frame it refreshes the slots' store flags
// when due, calls the finished action's completion callback, runs the follow-ups of the store
// sign-in and of posted store results; the online menus start its actions on a list position.
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/main_loop/replay_manager.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/state_image_control_fields.h"
#include "game/image_constants.h"
#include "game/online/net_session_fields.h"
#include "game/online/online_flow_object_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace replay;

namespace {
constexpr uint64_t kReplayComponentKey = 0x961F6FC6E7B8F9FFull;
constexpr uint32_t kRequestFormat = 0x82013640;
constexpr uint32_t kEntryRequestDone = 0x82113220;
constexpr uint32_t kStoreListDone = 0x82112BD0;
constexpr uint32_t kEntryFetched = 0x82113190;
constexpr uint32_t kUploadQueued = 0x82109438;
constexpr uint32_t kStoreCountLimit = 5;
constexpr uint32_t kQueueLimit = 3;
constexpr uint32_t kListRefreshKind = 8;
constexpr uint32_t kDeleteKind = 5;
// The entry's fields used by the actions.
constexpr uint32_t kEntryName = kSlotEntryName;
constexpr uint32_t kEntryOwner = kSlotOwner;

uint32_t Entry(const uint8_t* base, uint32_t x, uint32_t n) {
  return kReplaySlots.Load(base, x) + kReplaySlotSize * n;
}

void Progress(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t code) {
  const uint32_t callback = kOperationCallback.Load(base, x);
  if (callback == 0) return;
  ctx.r3.u64 = code;
  ctx.r4.u64 = kOperationContext.Load(base, x);
  ppc::CallIndirect(ctx, base, callback);
}

void SetFlag(uint8_t* base, uint32_t entry, uint8_t bit, bool on) {
  const uint8_t flags = kSlotFlags.Load(base, entry);
  kSlotFlags.Store(base, entry, static_cast<uint8_t>(on ? flags | bit : flags & ~bit));
}

bool Accepts(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t entry) {
  ctx.r3.u64 = x;
  ctx.r4.u64 = entry;
  sub_821094C0(ctx, base);
  return ctx.r3.u32 != 0;
}

void ToFrontEnd(PPCContext& ctx, uint8_t* base, PPCFunc* f, uint32_t entry) {
  ctx.r3.u64 = online_flow::kStorageTaskState;
  ctx.r4.u64 = entry + kSlotFrontEndRecord;
  f(ctx, base);
}

void StoreCall(PPCContext& ctx, uint8_t* base, PPCFunc* f, uint32_t r3, uint32_t owner,
               uint32_t kind, uint32_t name) {
  ctx.r3.u64 = r3;
  ctx.r4.u64 = owner;
  ctx.r5.u64 = kind;
  ctx.r6.u64 = name;
  f(ctx, base);
}

void Call(PPCContext& ctx, uint8_t* base, PPCFunc* f, uint32_t r3) {
  ctx.r3.u64 = r3;
  f(ctx, base);
}

// Refreshes bit 0 of every slot: set when the store knows the slot under its own name.
void RefreshFlags(PPCContext& ctx, uint8_t* base, uint32_t x) {
  const uint32_t count = kSlotCount.Load(base, x);
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t e = Entry(base, x, n);
    StoreCall(ctx, base, sub_821099B0, x + kLoginList, e + kEntryOwner, kSlotKind.Load(base, e),
              e + kEntryName);
    const uint32_t store_name = ctx.r3.u32;
    bool same = false;
    if (store_name != 0) {
      same = true;
      for (uint32_t i = 0;; ++i) {
        const uint8_t a = LoadU8(base, store_name + i), b = LoadU8(base, e + kEntryName + i);
        if (a != b) {
          same = false;
          break;
        }
        if (a == 0) break;
      }
    }
    SetFlag(base, e, kFlagKnown, same);
  }
}
}  // namespace

// Per-frame work. r3 = the replay manager.
PPC_FUNC_IMPL(__imp__sub_8211F620) {
  const uint32_t x = ctx.r3.u32;
  if (kManagerActive.Load(base, x) == 0) return;

  if (kListChanged.Load(base, x) != 0) {
    kListChanged.Store(base, x, 0);
    RefreshFlags(ctx, base, x);
    const uint32_t changed = kRequestCallback.Load(base, x);
    if (changed != 0) {
      ctx.r3.u64 = 1;
      ctx.r4.u64 = 1;
      ctx.r5.u64 = kRequestContext.Load(base, x);
      ppc::CallIndirect(ctx, base, changed);
    }
  }

  if (kActionFinished.Load(base, x) != 0) {
    kActionFinished.Store(base, x, 0);
    const uint32_t done = kModeCallback.Load(base, x);
    if (done != 0) {
      kModeCallback.Store(base, x, 0);
      ctx.r3.u64 = static_cast<uint32_t>(kPendingMode.Load(base, x));
      ctx.r4.u64 = kActionFailed.Load(base, x) == 0 ? 1 : 0;
      ctx.r5.u64 = kModeContext.Load(base, x);
      ppc::CallIndirect(ctx, base, done);
    }
  }

  if (kRequestKind.Load(base, x) == kListRefreshKind) Call(ctx, base, sub_8211C620, x);

  const int32_t action = kPendingMode.Load(base, x);
  if (kSignInFollowUp.Load(base, x) != 0 && (action == 1 || action == 7))
    Call(ctx, base, sub_8211BFE8, x);

  Call(ctx, base, sub_8222DF00, x);

  const uint32_t posted = kStoreResult.Load(base, x);
  if (posted != 0) {
    kLastStoreResult.Store(base, x, posted);
    kStoreResult.Store(base, x, 0);
    switch (kPendingMode.Load(base, x)) {
      case 0:
      case 7:
        Call(ctx, base, sub_8211F460, x);
        break;
      case 4:
      case 6:
        Call(ctx, base, sub_82112C38, x);
        break;
      default:
        break;
    }
  }
}

// Starts an action on a list position. r3 = the manager, r4 = position, r5 = action,
// r6 = completion callback, r7 = its context.
PPC_FUNC_IMPL(__imp__sub_8211C090) {
  const uint32_t x = ctx.r3.u32;
  const uint32_t p = ctx.r4.u32;
  const uint32_t action = ctx.r5.u32;
  const uint32_t n = LoadU32(base, x + kSlotOrder + 4 * p);
  kActionSlot.Store(base, x, n);
  kPendingMode.Store(base, x, static_cast<int32_t>(action));
  kModeCallback.Store(base, x, ctx.r6.u32);
  kModeContext.Store(base, x, ctx.r7.u32);
  const uint32_t e = Entry(base, x, n);
  const uint8_t kind = kSlotKind.Load(base, e);
  const uint32_t list = x + kLoginList;

  switch (action) {
    case 0:
      if (!Accepts(ctx, base, x, e)) {
        Progress(ctx, base, x, 1);
        ToFrontEnd(ctx, base, sub_822082A0, e);
      } else if (LoadU32(base, x + kOwnListing) < kQueueLimit) {
        Call(ctx, base, sub_82113070, x);
      } else {
        Progress(ctx, base, x, 8);
        kModeCallback.Store(base, x, 0);
      }
      break;
    case 1:
    case 7:
      ctx.r3.u64 = net_session::kOnlineManager;
      ctx.r4.u64 = e + kEntryOwner;
      ctx.r5.u64 = kind;
      sub_823703D0(ctx, base);
      Progress(ctx, base, x, 7);
      kSignInFollowUp.Store(base, x, 1);
      break;
    case 2:
      if (kLockerListCount.Load(base, list) >= kStoreCountLimit) {
        Progress(ctx, base, x, 9);
        kModeCallback.Store(base, x, 0);
        std::memcpy(GuestToHost(base, x + kKeptOwner), GuestToHost(base, e + kEntryOwner), 16);
        kKeptKind.Store(base, x, kind);
      } else {
        Progress(ctx, base, x, 4);
        ctx.r3.u64 = list;
        ctx.r4.u64 = e + kEntryOwner;
        ctx.r5.u64 = kind;
        sub_82109938(ctx, base);
        SetFlag(base, e, kFlagKnown, true);
        Call(ctx, base, sub_82119DB8, x);
      }
      break;
    case 3:
    case 8:
      Progress(ctx, base, x, 5);
      StoreCall(ctx, base, sub_82113340, list, e + kEntryOwner, kind, e + kEntryName);
      SetFlag(base, e, kFlagKnown, false);
      if (kRequestKind.Load(base, x) == kDeleteKind) {
        ctx.r3.u64 = x;
        ctx.r4.u64 = n;
        sub_82113100(ctx, base);
      }
      if (action == 8) {
        ctx.r3.u64 = list;
        ctx.r4.u64 = x + kKeptOwner;
        ctx.r5.u64 = kKeptKind.Load(base, x);
        sub_82109938(ctx, base);
      }
      Call(ctx, base, sub_82119DB8, x);
      break;
    case 4: {
      const uint32_t request = kRequestKind.Load(base, x);
      if (Accepts(ctx, base, x, e)) {
        Call(ctx, base, sub_82109548, x);
      } else if (request <= 1) {
        Progress(ctx, base, x, 1);
        ToFrontEnd(ctx, base, sub_822082A0, e);
      } else if (request <= 8) {
        StoreCall(ctx, base, sub_8222DE10, x, e + kEntryOwner, kind, e + kEntryName);
        Progress(ctx, base, x, 3);
      }
      break;
    }
    case 5:
      Progress(ctx, base, x, 1);
      ToFrontEnd(ctx, base, sub_822082D8, e);
      break;
    case 6:
      if (Accepts(ctx, base, x, e)) {
        Progress(ctx, base, x, 1);
        StoreU32(base, online_flow::kStorageTaskKind, 8);
        ctx.r3.u64 = main_game::kOnlineFlowObject;
        ctx.r4.u64 = kReplayComponentKey;
        ctx.r5.u64 = 1;
        ctx.r6.u64 = 0;
        sub_820A38E8(ctx, base);
      } else {
        StoreCall(ctx, base, sub_8222DE10, x, e + kEntryOwner, kind, e + kEntryName);
        Progress(ctx, base, x, 3);
      }
      break;
    default:
      break;
  }
}

// Sign-in follow-up of actions 1 and 7: waits for the store's lobby, then requests the entry.
// r3 = the manager.
PPC_FUNC_IMPL(__imp__sub_8211BFE8) {
  const uint32_t x = ctx.r3.u32;
  Call(ctx, base, sub_82366C90, net_session::kOnlineManager);
  const uint32_t status = ctx.r3.u32;
  if (status == 0) return;
  if (status == 1) {
    Call(ctx, base, sub_82367A40, net_session::kOnlineManager);
    ctx.r3.u64 = x;
    ctx.r4.u64 = 0;
    sub_82109240(ctx, base);
  } else if (status == 2) {
    const uint32_t e = Entry(base, x, kActionSlot.Load(base, x));
    SetFlag(base, e, kFlagOwnListed, false);
    ctx.r3.u64 = x + kOwnListing;
    ctx.r4.u64 = e + kEntryName;
    ctx.r5.u64 = kEntryFetched;
    ctx.r6.u64 = x;
    sub_8211A018(ctx, base);
  }
  kSignInFollowUp.Store(base, x, 0);
}

// Upload completion: queues the race-state replay data. r3 = the manager.
PPC_FUNC_IMPL(__imp__sub_8211F460) {
  const uint32_t x = ctx.r3.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t word = frame.local();
  StoreU32(base, word, 0);
  ctx.r3.u64 = state_image::kStateImageControl;
  ctx.r4.u64 = word;
  sub_820FA120(ctx, base);
  Progress(ctx, base, x, 6);
  ctx.r3.u64 = x + kOwnListing;
  ctx.r4.u64 = Entry(base, x, kActionSlot.Load(base, x));
  ctx.r5.u64 = kUploadQueued;
  ctx.r6.u64 = x;
  sub_8211CA00(ctx, base);
}

// Queues an upload. r3 = the request record, r4 = the entry, r5 = completion routine,
// r6 = context. Returns the item's slot.
PPC_FUNC_IMPL(__imp__sub_8211CA00) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t e = ctx.r4.u32;
  const uint32_t routine = ctx.r5.u32;
  const uint32_t context = ctx.r6.u32;
  Call(ctx, base, sub_82109620, r);
  const uint32_t slot = ctx.r3.u32;
  kListingContext.Store(base, r, context);
  kListingRoutine.Store(base, r, routine);
  const uint32_t count = LoadU32(base, r);
  const uint32_t item = r + kListingItems + kListingItemSize * count;
  StoreU32(base, r, count + 1);
  StoreU8(base, item + 0x35, static_cast<uint8_t>(slot));
  std::memcpy(GuestToHost(base, item), GuestToHost(base, e + kEntryName), 36);
  kListingEntry.Store(base, r, e);
  ctx.r3.u64 = r;
  ctx.r4.u64 = sign_in::CurrentUserName(base);
  sub_8211A0C0(ctx, base);
  ctx.r3.u64 = slot;
}

// Requests one entry from the store. r3 = the request record, r4 = the entry name,
// r5 = completion routine, r6 = context.
PPC_FUNC_IMPL(__imp__sub_8211A018) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  kListingRoutine.Store(base, r, ctx.r5.u32);
  kListingContext.Store(base, r, ctx.r6.u32);
  Call(ctx, base, sub_82109690, r);
  const uint32_t index = ctx.r3.u32;
  ctx.r3.u64 = r + kListingText;
  ctx.r4.u64 = 128;
  ctx.r5.u64 = kRequestFormat;
  ctx.r6.u64 = index;
  ctx.r7.u64 = name;
  sub_8259DA78(ctx, base);
  ctx.r3.u64 = net_session::kLockerRequest;
  ctx.r4.u64 = r + kListingText;
  ctx.r5.u64 = kListingId;
  ctx.r6.u64 = sign_in::CurrentUserName(base);
  ctx.r7.u64 = kEntryRequestDone;
  ctx.r8.u64 = r;
  sub_82229A40(ctx, base);
}

// Requests the store's entry list. r3 = the manager.
PPC_FUNC_IMPL(__imp__sub_82119DB8) {
  const uint32_t x = ctx.r3.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  StoreU32(base, frame.local(), x);  // the completion finds the manager here
  ctx.r3.u64 = net_session::kLockerRequest;
  ctx.r4.u64 = kFetchIdA;
  ctx.r5.u64 = x + kLoginList;
  ctx.r6.u64 = kLockerListSize;
  ctx.r7.u64 = 1;
  ctx.r8.u64 = sign_in::CurrentUserName(base);
  ctx.r9.u64 = kFetchIdB;
  ctx.r10.u64 = kStoreListDone;
  sub_82229890(ctx, base);
}

// Resets the entry to publish and hands it to the network layer. r3 = the manager.
PPC_FUNC_IMPL(__imp__sub_82119F98) {
  const uint32_t x = ctx.r3.u32;
  ctx.r3.u64 = kReplaySlots.Load(base, x);
  ctx.r4.u64 = 0;
  sub_82108D00(ctx, base);
  const uint32_t e = ctx.r3.u32;
  ctx.r3.u64 = e + kSlotDescription;
  ctx.r4.u64 = image::kEmptyText;
  ctx.r5.u64 = 128;
  sub_8259D2A0(ctx, base);
  ctx.r3.u64 = x;
  ctx.r4.u64 = e;
  ctx.r5.u64 = kPublishReport;
  ctx.r6.u64 = x;
  sub_8222FAD8(ctx, base);
}
