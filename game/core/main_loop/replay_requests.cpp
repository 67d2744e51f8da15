// The replay manager's requests: the online flow's request entry (kinds 0 to 8), the login,
// the Locker listing and fetch requests, the fetch completion and the publish step that hands
// a fetched record list and the upload record to the network layer. Nothing here waits.
#include <algorithm>

#include "game/core/main_game_object.h"
#include "game/core/main_loop/replay_manager.h"
#include "game/core/sign_in_watcher.h"
#include "game/frontend/front_end_manager_fields.h"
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
constexpr uint32_t kRequestTable = 0x825E7E60;  // 8-byte entries, kinds 0 to 8
constexpr uint32_t kLastKind = 8;
constexpr uint32_t kSelectionId = 0x820133F0;
constexpr uint32_t kListingReply = 0x8211C520;
constexpr uint32_t kLoginFetchDone = 0x821199E0;
constexpr uint32_t kFetchDone = 0x8211C978;
constexpr uint32_t kListingSlots = 3;
constexpr uint32_t kListingNameSize = 128;
constexpr uint32_t kFetchNameSize = 16;
constexpr uint32_t kDescriptionSize = 128;
// Sources of the player id of the upload record.
constexpr uint32_t kPlayerIdDefault = 0x82CDFFD8;
constexpr uint32_t kUploadWordSource = 0x82A52E90;
constexpr uint32_t kMaxLockerEntries = 5;
constexpr uint32_t kPreparedKind = 4;
constexpr uint32_t kPreparedMark = 27;
enum Notice : uint32_t { kReplaced = 1, kSuperseded = 2 };

void Notify(PPCContext& ctx, uint8_t* base, ManagerRef x, uint32_t code) {
  const uint32_t callback = kOperationCallback.Load(base, x);
  if (callback == 0) return;
  ppc::CallAddress(ctx, base, callback, code, kOperationContext.Load(base, x));
}

void Listing(PPCContext& ctx, uint8_t* base, ManagerRef x, uint32_t name) {
  Call(ctx, base, sub_8211F330, x, name);
}

void Fetch(PPCContext& ctx, uint8_t* base, ManagerRef x, uint32_t name, uint32_t selector) {
  Call(ctx, base, sub_8211F3B8, x, name, selector);
}

void Publish(PPCContext& ctx, uint8_t* base, ManagerRef x, ListRef list) {
  Call(ctx, base, sub_8211C808, x, list);
}

uint32_t Timestamp(PPCContext& ctx, uint8_t* base) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t date = frame.local();
  const uint32_t result = frame.local(16);
  StoreU32(base, result, 0);
  Call(ctx, base, sub_82360F10, date);
  Call(ctx, base, sub_82364000, result, date);
  return LoadU32(base, result);
}
}  // namespace

// Replay request. r3 = the manager, r4 = kind, r5 = callback, r6 = context, r7 = a name,
// r8 = flag byte.
PPC_FUNC_IMPL(__imp__sub_8211F830) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t kind = ctx.r4.u32;
  const uint32_t name = ctx.r7.u32;
  kRequestCallback.Store(base, x, ctx.r5.u32);
  kRequestContext.Store(base, x, ctx.r6.u32);
  kRequestKind.Store(base, x, kind);
  kRequestFlag.Store(base, x, ctx.r8.u8);
  kSortPosition.Store(base, x, 0);
  kSlotCount.Store(base, x, 0);
  // The request table holds the kinds 0 to 8 only.
  if (kind > kLastKind) return;
  const uint32_t entry = kRequestTable + 8 * kind;
  kKindEntry.Store(base, x, entry);
  kSortMode.Store(base, x, LoadU32(base, LoadU32(base, entry)));

  switch (kind) {
    case 0:
    case 1:
      Notify(ctx, base, x, kReplaced);
      Call(ctx, base, sub_82208250, online_flow::kStorageTaskState, kReplaySlots.Load(base, x), 0u,
           kind == 1 ? 1u : 0u);
      kOperationState.Store(base, x, 0);
      break;
    case 2:
      Listing(ctx, base, x, sign_in::CurrentUserName(base));
      break;
    case 3:
    case 4:
      Listing(ctx, base, x, name);
      break;
    case 5:
      Notify(ctx, base, x, kSuperseded);
      Publish(ctx, base, x, kLoginList.In(x));
      kSlotCount.Store(base, x, 0);
      break;
    case 6:
    case 7:
      Notify(ctx, base, x, kSuperseded);
      Fetch(ctx, base, x, name, 0);
      break;
    default:  // 8
      Notify(ctx, base, x, kSuperseded);
      Call(ctx, base, sub_8236E9A0, net_session::kOnlineManager, kSelectionId);
      kOperationState.Store(base, x, 4);
      break;
  }
}

// Login: fetches the player's record list into the login list. r3 = the manager, r4 = the
// name, r5 = callback, r6 = context.
PPC_FUNC_IMPL(__imp__sub_8211F448) {
  const ManagerRef x(ctx.r3.u32);
  kLoginCallback.Store(base, x, ctx.r5.u32);
  kLoginContext.Store(base, x, ctx.r6.u32);
  Fetch(ctx, base, x, ctx.r4.u32, 1);
}

// Locker listing request. r3 = the manager, r4 = a name.
PPC_FUNC_IMPL(__imp__sub_8211F330) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  Notify(ctx, base, x, kSuperseded);
  Call(ctx, base, sub_8259D2A0, x + kListingName, name, kListingNameSize);
  Call(ctx, base, sub_822299A0, net_session::kLockerRequest, x + kListingRecord, kListingSlots,
       kListingId, x + kListingName, kListingReply, x);
  kSlotCount.Store(base, x, 0);
}

// Locker fetch request. r3 = the manager, r4 = a name, r5 = selector (0 = the fetched list).
PPC_FUNC_IMPL(__imp__sub_8211F3B8) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const bool fetched = ctx.r5.u8 == 0;
  Call(ctx, base, sub_8259D2A0, x + kFetchName, name, kFetchNameSize);
  Call(ctx, base, sub_8222C9F8, net_session::kLockerRequest, kFetchIdA, kFetchIdB,
       fetched ? kFetchedList.In(x) : kLoginList.In(x), kLockerListSize, name,
       fetched ? kFetchDone : kLoginFetchDone, x);
}

// Fetch completion: an unusable record becomes an empty one, then it is published.
// r3 = status, r5 = the manager.
PPC_FUNC_IMPL(__imp__sub_8211C978) {
  const ManagerRef x(ctx.r5.u32);
  const ListRef list = kFetchedList.In(x);
  if (ctx.r3.u32 != 0 || kLockerListVersion.Load(base, list) != kLockerVersion) {
    Call(ctx, base, sub_8259D300, list, 0u, kLockerListSize);
    kLockerListVersion.Store(base, list, kLockerVersion);
  }
  Publish(ctx, base, x, list);
}

// Publish: hands the entries of a record list and the upload record to the network layer.
// r3 = the manager, r4 = a `LockerRecordList`.
PPC_FUNC_IMPL(__imp__sub_8211C808) {
  const ManagerRef x(ctx.r3.u32);
  const ListRef list(ctx.r4.u32);
  // The record holds five entries; a larger count from the store is cut to them.
  const uint32_t n = std::min<uint32_t>(kLockerListCount.Load(base, list), kMaxLockerEntries);
  if (n == 0) {
    kListChanged.Store(base, x, 1);
    return;
  }
  Call(ctx, base, sub_82228C60, x, 0u);
  for (uint32_t k = 0; k < n; ++k) {
    const EntryRef entry = ListEntryAt(list, k);
    Call(ctx, base, sub_82222220, x, entry + kEntryName,
         static_cast<int8_t>(kEntryValue.Load(base, entry)), entry);
  }

  const SlotRef u = kReplaySlots.Load(base, x);
  kSlotPreparedKind.Store(base, u, kPreparedKind);
  kSlotPreparedMark.Store(base, u, kPreparedMark);
  kSlotTimestamp.Store(base, u, Timestamp(ctx, base));
  const auto host = front_end_manager::kEventRecord.Load(base, front_end_manager::kManager);
  const bool from_host = main_game::kUploadIdFromRecord.Load(base, main_game::kGame) != 0 && host;
  kSlotPlayerId.Store(base, u,
                      from_host ? front_end_manager::kEventRecordId.Load(base, host)
                                : LoadU64(base, kPlayerIdDefault));
  kSlotWord30A8.Store(base, u, LoadU32(base, kUploadWordSource));
  kSlotOwnerId.Store(base, u, 0);
  kSlotTimestamp2.Store(base, u, Timestamp(ctx, base));
  kSlotValue.Store(base, u, 0);
  kSlotFlags.Store(base, u, 0);
  kSlotKind.Store(base, u, 0);
  kSlotWord318C.Store(base, u, 0);
  kSlotDescriptionByte.Store(base, u, 0);
  kSlotFrontEndByte.Store(base, u, 0);
  Call(ctx, base, sub_8259D2A0, u + kSlotDescription, image::kEmptyText, kDescriptionSize);

  Call(ctx, base, sub_8222FAD8, x, u, kPublishReport, x);
}

// An empty routine of the replay manager.
PPC_FUNC_IMPL(__imp__sub_8211F328) {}
