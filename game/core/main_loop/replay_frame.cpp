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
using ppc::Call;

namespace {
constexpr uint64_t kReplayComponentKey = 0x961F6FC6E7B8F9FFull;
constexpr uint32_t kRequestFormat = 0x82013640;
constexpr uint32_t kRequestTextSize = 128;
constexpr uint32_t kEntryRequestDone = 0x82113220;
constexpr uint32_t kStoreListDone = 0x82112BD0;
constexpr uint32_t kEntryFetched = 0x82113190;
constexpr uint32_t kUploadQueued = 0x82109438;
constexpr uint32_t kStoreCountLimit = 5;
constexpr uint32_t kQueueLimit = 3;
constexpr uint32_t kListRefreshKind = 8;
constexpr uint32_t kDeleteKind = 5;
constexpr uint32_t kKeptOwnerSize = 16;
constexpr uint32_t kReplayComponentState = 8;

void Progress(PPCContext& ctx, uint8_t* base, ManagerRef x, uint32_t code) {
  const uint32_t callback = kOperationCallback.Load(base, x);
  if (callback == 0) return;
  ppc::CallAddress(ctx, base, callback, code, kOperationContext.Load(base, x));
}

void SetFlag(uint8_t* base, SlotRef e, uint8_t bit, bool on) {
  const uint8_t flags = kSlotFlags.Load(base, e);
  kSlotFlags.Store(base, e, static_cast<uint8_t>(on ? flags | bit : flags & ~bit));
}

bool Accepts(PPCContext& ctx, uint8_t* base, ManagerRef x, SlotRef e) {
  return Call(ctx, base, sub_821094C0, x, e).u32() != 0;
}

void ToFrontEnd(PPCContext& ctx, uint8_t* base, PPCFunc* f, SlotRef e) {
  Call(ctx, base, f, online_flow::kStorageTaskState, e + kSlotFrontEndRecord);
}

// A store-list call on an entry: (list or manager, owner text, kind byte, name).
void StoreCall(PPCContext& ctx, uint8_t* base, PPCFunc* f, uint32_t target, SlotRef e) {
  Call(ctx, base, f, target, e + kSlotOwner, kSlotKind.Load(base, e), e + kSlotEntryName);
}

// Refreshes bit 0 of every slot: set when the store knows the slot under its own name.
void RefreshFlags(PPCContext& ctx, uint8_t* base, ManagerRef x) {
  const uint32_t count = kSlotCount.Load(base, x);
  for (uint32_t n = 0; n < count; ++n) {
    const SlotRef e = Slot(base, x, n);
    StoreCall(ctx, base, sub_821099B0, kLoginList.In(x).address(), e);
    const uint32_t store_name = ctx.r3.u32;
    bool same = false;
    if (store_name != 0) {
      same = true;
      for (uint32_t i = 0;; ++i) {
        const uint8_t a = LoadU8(base, store_name + i), b = LoadU8(base, e + (kSlotEntryName + i));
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
  const ManagerRef x(ctx.r3.u32);
  if (kManagerActive.Load(base, x) == 0) return;

  if (kListChanged.Load(base, x) != 0) {
    kListChanged.Store(base, x, 0);
    RefreshFlags(ctx, base, x);
    const uint32_t changed = kRequestCallback.Load(base, x);
    if (changed != 0) ppc::CallAddress(ctx, base, changed, 1u, 1u, kRequestContext.Load(base, x));
  }

  if (kActionFinished.Load(base, x) != 0) {
    kActionFinished.Store(base, x, 0);
    const uint32_t done = kModeCallback.Load(base, x);
    if (done != 0) {
      kModeCallback.Store(base, x, 0);
      ppc::CallAddress(ctx, base, done, static_cast<uint32_t>(kPendingMode.Load(base, x)),
                       kActionFailed.Load(base, x) == 0 ? 1u : 0u, kModeContext.Load(base, x));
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
  const ManagerRef x(ctx.r3.u32);
  const uint32_t p = ctx.r4.u32;
  const uint32_t action = ctx.r5.u32;
  const uint32_t n = SlotAtPosition(base, x, p);
  kActionSlot.Store(base, x, n);
  kPendingMode.Store(base, x, static_cast<int32_t>(action));
  kModeCallback.Store(base, x, ctx.r6.u32);
  kModeContext.Store(base, x, ctx.r7.u32);
  const SlotRef e = Slot(base, x, n);
  const uint8_t kind = kSlotKind.Load(base, e);
  const ListRef list = kLoginList.In(x);

  switch (action) {
    case 0:
      if (!Accepts(ctx, base, x, e)) {
        Progress(ctx, base, x, 1);
        ToFrontEnd(ctx, base, sub_822082A0, e);
      } else if (kListingCount.Load(base, kOwnListing.In(x)) < kQueueLimit) {
        Call(ctx, base, sub_82113070, x);
      } else {
        Progress(ctx, base, x, 8);
        kModeCallback.Store(base, x, 0);
      }
      break;
    case 1:
    case 7:
      Call(ctx, base, sub_823703D0, net_session::kOnlineManager, e + kSlotOwner, kind);
      Progress(ctx, base, x, 7);
      kSignInFollowUp.Store(base, x, 1);
      break;
    case 2:
      if (kLockerListCount.Load(base, list) >= kStoreCountLimit) {
        Progress(ctx, base, x, 9);
        kModeCallback.Store(base, x, 0);
        std::memcpy(GuestToHost(base, x + kKeptOwner), GuestToHost(base, e + kSlotOwner),
                    kKeptOwnerSize);
        kKeptKind.Store(base, x, kind);
      } else {
        Progress(ctx, base, x, 4);
        Call(ctx, base, sub_82109938, list, e + kSlotOwner, kind);
        SetFlag(base, e, kFlagKnown, true);
        Call(ctx, base, sub_82119DB8, x);
      }
      break;
    case 3:
    case 8:
      Progress(ctx, base, x, 5);
      StoreCall(ctx, base, sub_82113340, list.address(), e);
      SetFlag(base, e, kFlagKnown, false);
      if (kRequestKind.Load(base, x) == kDeleteKind) Call(ctx, base, sub_82113100, x, n);
      if (action == 8) Call(ctx, base, sub_82109938, list, x + kKeptOwner, kKeptKind.Load(base, x));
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
        StoreCall(ctx, base, sub_8222DE10, x.address(), e);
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
        online_flow::kStorageTaskKind.Store(base, online_flow::kStorageTaskState,
                                            kReplayComponentState);
        Call(ctx, base, sub_820A38E8, main_game::kOnlineFlow, kReplayComponentKey, 1u, 0u);
      } else {
        StoreCall(ctx, base, sub_8222DE10, x.address(), e);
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
  const ManagerRef x(ctx.r3.u32);
  const uint32_t status = Call(ctx, base, sub_82366C90, net_session::kOnlineManager).u32();
  if (status == 0) return;
  if (status == 1) {
    Call(ctx, base, sub_82367A40, net_session::kOnlineManager);
    Call(ctx, base, sub_82109240, x, 0u);
  } else if (status == 2) {
    const SlotRef e = Slot(base, x, kActionSlot.Load(base, x));
    SetFlag(base, e, kFlagOwnListed, false);
    Call(ctx, base, sub_8211A018, kOwnListing.In(x), e + kSlotEntryName, kEntryFetched, x);
  }
  kSignInFollowUp.Store(base, x, 0);
}

// Upload completion: queues the race-state replay data. r3 = the manager.
PPC_FUNC_IMPL(__imp__sub_8211F460) {
  const ManagerRef x(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t word = frame.local();
  StoreU32(base, word, 0);
  Call(ctx, base, sub_820FA120, state_image::kStateImageControl, word);
  Progress(ctx, base, x, 6);
  Call(ctx, base, sub_8211CA00, kOwnListing.In(x), Slot(base, x, kActionSlot.Load(base, x)),
       kUploadQueued, x);
}

// Queues an upload. r3 = the request record, r4 = the entry, r5 = completion routine,
// r6 = context. Returns the item's slot.
PPC_FUNC_IMPL(__imp__sub_8211CA00) {
  const TransferRef r(ctx.r3.u32);
  const SlotRef e(ctx.r4.u32);
  const uint32_t routine = ctx.r5.u32;
  const uint32_t context = ctx.r6.u32;
  const uint32_t slot = Call(ctx, base, sub_82109620, r).u32();
  kListingContext.Store(base, r, context);
  kListingRoutine.Store(base, r, routine);
  const uint32_t count = kListingCount.Load(base, r);
  const EntryRef item = ListingItem(r, count);
  kListingCount.Store(base, r, count + 1);
  kEntryValue.Store(base, item, static_cast<uint8_t>(slot));
  std::memcpy(GuestToHost(base, item.address()), GuestToHost(base, e + kSlotEntryName),
              kEntryKeySize);
  kListingEntry.Store(base, r, e);
  Call(ctx, base, sub_8211A0C0, r, sign_in::CurrentUserName(base));
  ctx.r3.u64 = slot;
}

// Requests one entry from the store. r3 = the request record, r4 = the entry name,
// r5 = completion routine, r6 = context. The request text names the entry as the store does:
// the format takes the key text first, then the number the record's list held for it.
PPC_FUNC_IMPL(__imp__sub_8211A018) {
  const TransferRef r(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  kListingRoutine.Store(base, r, ctx.r5.u32);
  kListingContext.Store(base, r, ctx.r6.u32);
  const uint32_t value = Call(ctx, base, sub_82109690, r, name).u32();
  Call(ctx, base, sub_8259DA78, r + kListingText, kRequestTextSize, kRequestFormat, name, value);
  Call(ctx, base, sub_82229A40, net_session::kLockerRequest, r + kListingText, kListingId,
       sign_in::CurrentUserName(base), kEntryRequestDone, r);
}

// Requests the store's entry list. r3 = the manager. The manager is the request's done
// argument (its ninth), which its completion receives.
PPC_FUNC_IMPL(__imp__sub_82119DB8) {
  const ManagerRef x(ctx.r3.u32);
  Call(ctx, base, sub_82229890, net_session::kLockerRequest, kFetchIdA, kLoginList.In(x),
       kLockerListSize, 1u, sign_in::CurrentUserName(base), kFetchIdB, kStoreListDone, x);
}

// Resets the entry to publish (the first slot) and hands it to the network layer. r3 = the
// manager. The slot is stamped with no owner, title, flags or owner id.
PPC_FUNC_IMPL(__imp__sub_82119F98) {
  const ManagerRef x(ctx.r3.u32);
  const SlotRef e = kReplaySlots.Load(base, x);
  Call(ctx, base, sub_82108D00, e, 0u, 0u, 0u, 0u, 0u);
  Call(ctx, base, sub_8259D2A0, e + kSlotDescription, image::kEmptyText, kRequestTextSize);
  Call(ctx, base, sub_8222FAD8, x, e, kPublishReport, x);
}
