// The replay manager's completions: the login fetch's completion that starts the listing of
// the player's own entries, the per-entry report of a publish that fills the replay slots, the
// sort-mode change and the end of the pending mode after a content save.
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/main_loop/replay_manager.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "game/image_constants.h"
#include "game/online/net_session_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace replay;
using ppc::Call;

namespace {
using sign_in::kWatcher;
constexpr uint32_t kOwnListingDone = 0x82109760;
constexpr uint32_t kOwnListingRoutine = 0x82109198;
constexpr uint32_t kListingSlots = 3;
constexpr uint32_t kDescriptionSize = 128;
constexpr uint32_t kQueueLimit = 3;
constexpr uint32_t kFullQueueProgress = 8;

uint8_t CurrentUser(const uint8_t* base) { return sign_in::kCurrentUser.Load(base, kWatcher); }

void CopyBounded(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, uint32_t count) {
  Call(ctx, base, sub_8259D2A0, dest, src, count);
}

void Order(PPCContext& ctx, uint8_t* base, ManagerRef x) { Call(ctx, base, sub_82112610, x); }

void SetFlag(uint8_t* base, SlotRef slot, uint8_t bit, bool on) {
  const uint8_t flags = kSlotFlags.Load(base, slot);
  kSlotFlags.Store(base, slot, static_cast<uint8_t>((flags & ~bit) | (on ? bit : 0)));
}

// Fills a prepared slot from a reported entry.
void FillSlot(PPCContext& ctx, uint8_t* base, ManagerRef x, SlotRef slot, uint32_t text,
              EntryRef entry, uint16_t value) {
  const uint8_t entry_kind = kEntryValue.Load(base, entry);
  const uint32_t name = entry + kEntryName;
  SetFlag(base, slot, kFlagKnown,
          Call(ctx, base, sub_82109A70, kLoginList.In(x), name, entry_kind, entry).u32() != 0);
  CopyBounded(ctx, base, slot + kSlotDescription, text, kDescriptionSize);
  kSlotKind.Store(base, slot, entry_kind);
  CopyBounded(ctx, base, slot + kSlotOwner, name, sign_in::kUserNameSize);

  if (Call(ctx, base, sub_8210D818, kWatcher, name).u32() != 0) {
    SetFlag(base, slot, kFlagOwnListed,
            Call(ctx, base, sub_821095B0, kOwnListing.In(x), slot + kSlotEntryName).u32() != 0);
  }
  Call(ctx, base, sub_8215FFB0, slot);
  kSlotValue.Store(base, slot, value);
}
}  // namespace

// Login fetch completion. r3 = status, r5 = the manager.
PPC_FUNC_IMPL(__imp__sub_821199E0) {
  const ManagerRef x(ctx.r5.u32);
  const ListRef list = kLoginList.In(x);
  if (ctx.r3.u32 != 0 || kLockerListVersion.Load(base, list) != kLockerVersion) {
    std::memset(GuestToHost(base, list.address()), 0, kLockerListSize);
    kLockerListVersion.Store(base, list, kLockerVersion);
  }
  const TransferRef own = kOwnListing.In(x);
  kListingRoutine.Store(base, own, kOwnListingRoutine);
  kListingContext.Store(base, own, x.address());
  Call(ctx, base, sub_822299A0, net_session::kLockerRequest, own + kListingRequest, kListingSlots,
       kListingId, sign_in::CurrentUserName(base), kOwnListingDone, own);
}

// One reported entry of a publish. r3 = 1 when the report succeeded, r4 = non-zero on the last
// entry, r5 = the slot the layer holds, r6 = a text, r7 = the entry, r8 = a 16-bit value,
// r9 = the manager. Returns the slot for the next entry.
PPC_FUNC_IMPL(__imp__sub_82119AC8) {
  const bool ok = ctx.r3.u32 != 0;
  const bool last = ctx.r4.u32 != 0;
  const uint32_t held = ctx.r5.u32;
  const uint32_t text = ctx.r6.u32;
  const EntryRef entry(ctx.r7.u32);
  const uint16_t value = ctx.r8.u16;
  const ManagerRef x(ctx.r9.u32);
  const uint32_t count = kSlotCount.Load(base, x);
  const SlotRef slot = Slot(base, x, count);
  const uint32_t kind = kRequestKind.Load(base, x);
  uint32_t result = held;

  bool filled = false;
  if (ok) {
    const bool prepared =
        kSlotPreparedKind.Load(base, slot) == 4 && kSlotPreparedMark.Load(base, slot) == 27;
    if (prepared) {
      FillSlot(ctx, base, x, slot, text, entry, value);
      filled = true;
    } else if (Call(ctx, base, sub_821091E8, x).u32() != 0) {
      kSlotFlags.Store(base, slot, kSlotFlags.Load(base, slot) | kFlagRefreshed);
      kSlotKind.Store(base, slot, kEntryValue.Load(base, entry));
      std::memcpy(GuestToHost(base, slot + kSlotEntryName), GuestToHost(base, entry.address()),
                  kEntryKeySize);
      filled = true;
    }
  }
  if (filled) {
    const uint8_t user = CurrentUser(base);
    const uint64_t own_id = LoadU64(base, sign_in::UserId(kWatcher, user));
    if (kind == 2 || kSlotOwnerId.Load(base, slot) == own_id) {
      CopyBounded(ctx, base, slot + kSlotOwner, sign_in::UserName(kWatcher, user),
                  sign_in::kUserNameSize);
    }
    StoreU32(base, x + (kSlotOrder + 4 * count), count);
    kSlotCount.Store(base, x, count + 1);
    const SlotRef next(slot + kReplaySlotSize);
    Call(ctx, base, sub_82112520, next, image::kEmptyText);
    result = next.address();
  } else if (!ok && kind == 5) {
    Call(ctx, base, sub_82113340, kLoginList.In(x), entry + kEntryName,
         kEntryValue.Load(base, entry), entry);
  }

  if (last) {
    Order(ctx, base, x);
    kListChanged.Store(base, x, 1);
    const uint32_t callback = kOperationCallback.Load(base, x);
    if (callback != 0) ppc::CallAddress(ctx, base, callback, 0u, kOperationContext.Load(base, x));
    kOperationState.Store(base, x, 1);
  }
  ctx.r3.u64 = result;
}

// Sort-mode change. r3 = the manager, r4 = 1 for the next mode, else the previous.
// Returns 1 when the mode changed.
PPC_FUNC_IMPL(__imp__sub_82119940) {
  const ManagerRef x(ctx.r3.u32);
  const bool next = ctx.r4.u32 == 1;
  const uint32_t entry = kKindEntry.Load(base, x);
  const uint32_t modes = LoadU32(base, entry);
  const uint32_t n = LoadU32(base, entry + 4);
  if (n <= 1) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t position = kSortPosition.Load(base, x);
  uint32_t p;
  if (next)
    p = position + 1 >= n ? 0 : position + 1;
  else
    p = position == 0 || position > n ? n - 1 : position - 1;
  kSortPosition.Store(base, x, p);
  kSortMode.Store(base, x, LoadU32(base, modes + 4 * p));
  Order(ctx, base, x);
  ctx.r3.u64 = 1;
}

// End of the pending mode after a content save. r3 = the manager; returns 0 after a
// successful save in mode 4, else 1.
PPC_FUNC_IMPL(__imp__sub_82119E48) {
  const ManagerRef x(ctx.r3.u32);
  kListChanged.Store(base, x, 1);
  Order(ctx, base, x);
  const bool saved = storage::kSaveSucceeded.Load(base, storage::kStorageSystem) != 0;
  auto end_mode = [&] { Call(ctx, base, sub_82109240, x, 1u); };
  switch (kPendingMode.Load(base, x)) {
    case 0:
      if (!saved) {
        end_mode();
      } else if (kListingCount.Load(base, kOwnListing.In(x)) < kQueueLimit) {
        Call(ctx, base, sub_82113070, x);
      } else {
        const uint32_t callback = kOperationCallback.Load(base, x);
        if (callback != 0)
          ppc::CallAddress(ctx, base, callback, kFullQueueProgress,
                           kOperationContext.Load(base, x));
        kModeCallback.Store(base, x, 0);
      }
      break;
    case 4:
      end_mode();
      if (saved) {
        kSavedInMode4.Store(base, x, 1);
        Call(ctx, base, sub_82109548, x);
        ctx.r3.u64 = 0;
        return;
      }
      break;
    case 5:
      if (saved) {
        Call(ctx, base, sub_82113100, x, kActionSlot.Load(base, x));
        kListChanged.Store(base, x, 1);
      }
      end_mode();
      break;
    case 6:
      end_mode();
      break;
    default:
      break;
  }
  ctx.r3.u64 = 1;
}
