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

namespace {
constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t kRequestTable = 0x825E7E60;  // 8-byte entries, kinds 0 to 8
constexpr uint32_t kLastKind = 8;
constexpr uint32_t kSelectionId = 0x820133F0;
constexpr uint32_t kListingReply = 0x8211C520;
constexpr uint32_t kLoginFetchDone = 0x821199E0;
// Sources of the player id of the upload record.
constexpr uint32_t kPlayerIdDefault = 0x82CDFFD8;
constexpr uint32_t kUploadWordSource = 0x82A52E90;
constexpr uint32_t kMaxLockerEntries = 5;
enum Notice : uint32_t { kReplaced = 1, kSuperseded = 2 };

void Notify(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t code) {
  const uint32_t callback = kOperationCallback.Load(base, x);
  if (callback == 0) return;
  ctx.r3.u64 = code;
  ctx.r4.u64 = kOperationContext.Load(base, x);
  ppc::CallIndirect(ctx, base, callback);
}

void Listing(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t name) {
  ctx.r3.u64 = x;
  ctx.r4.u64 = name;
  sub_8211F330(ctx, base);
}

void Fetch(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t name, uint32_t selector) {
  ctx.r3.u64 = x;
  ctx.r4.u64 = name;
  ctx.r5.u64 = selector;
  sub_8211F3B8(ctx, base);
}

void Publish(PPCContext& ctx, uint8_t* base, uint32_t x, uint32_t list) {
  ctx.r3.u64 = x;
  ctx.r4.u64 = list;
  sub_8211C808(ctx, base);
}

uint32_t Timestamp(PPCContext& ctx, uint8_t* base) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t date = frame.local();
  const uint32_t result = frame.local(16);
  StoreU32(base, result, 0);
  ctx.r3.u64 = date;
  sub_82360F10(ctx, base);
  ctx.r3.u64 = result;
  ctx.r4.u64 = date;
  sub_82364000(ctx, base);
  return LoadU32(base, result);
}
}  // namespace

// Replay request. r3 = the manager, r4 = kind, r5 = callback, r6 = context, r7 = a name,
// r8 = flag byte.
PPC_FUNC_IMPL(__imp__sub_8211F830) {
  const uint32_t x = ctx.r3.u32;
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
      ctx.r3.u64 = online_flow::kStorageTaskState;
      ctx.r4.u64 = kReplaySlots.Load(base, x);
      ctx.r5.u64 = 0;
      ctx.r6.u64 = kind == 1 ? 1 : 0;
      sub_82208250(ctx, base);
      kOperationState.Store(base, x, 0);
      break;
    case 2: {
      Listing(ctx, base, x, sign_in::CurrentUserName(base));
      break;
    }
    case 3:
    case 4:
      Listing(ctx, base, x, name);
      break;
    case 5:
      Notify(ctx, base, x, kSuperseded);
      Publish(ctx, base, x, x + kLoginList);
      kSlotCount.Store(base, x, 0);
      break;
    case 6:
    case 7:
      Notify(ctx, base, x, kSuperseded);
      Fetch(ctx, base, x, name, 0);
      break;
    default:  // 8
      Notify(ctx, base, x, kSuperseded);
      ctx.r3.u64 = net_session::kOnlineManager;
      ctx.r4.u64 = kSelectionId;
      sub_8236E9A0(ctx, base);
      kOperationState.Store(base, x, 4);
      break;
  }
}

// Login: fetches the player's record list into the login list. r3 = the manager, r4 = the
// name, r5 = callback, r6 = context.
PPC_FUNC_IMPL(__imp__sub_8211F448) {
  const uint32_t x = ctx.r3.u32;
  kLoginCallback.Store(base, x, ctx.r5.u32);
  kLoginContext.Store(base, x, ctx.r6.u32);
  Fetch(ctx, base, x, ctx.r4.u32, 1);
}

// Locker listing request. r3 = the manager, r4 = a name.
PPC_FUNC_IMPL(__imp__sub_8211F330) {
  const uint32_t x = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  Notify(ctx, base, x, kSuperseded);
  ctx.r3.u64 = x + kListingName;
  ctx.r4.u64 = name;
  ctx.r5.u64 = 128;
  sub_8259D2A0(ctx, base);
  ctx.r3.u64 = net_session::kLockerRequest;
  ctx.r4.u64 = x + kListingRecord;
  ctx.r5.u64 = 3;
  ctx.r6.u64 = kListingId;
  ctx.r7.u64 = x + kListingName;
  ctx.r8.u64 = kListingReply;
  ctx.r9.u64 = x;
  sub_822299A0(ctx, base);
  kSlotCount.Store(base, x, 0);
}

// Locker fetch request. r3 = the manager, r4 = a name, r5 = selector (0 = the fetched list).
PPC_FUNC_IMPL(__imp__sub_8211F3B8) {
  const uint32_t x = ctx.r3.u32;
  const uint32_t name = ctx.r4.u32;
  const bool fetched = ctx.r5.u8 == 0;
  ctx.r3.u64 = x + kFetchName;
  ctx.r4.u64 = name;
  ctx.r5.u64 = 16;
  sub_8259D2A0(ctx, base);
  ctx.r3.u64 = net_session::kLockerRequest;
  ctx.r4.u64 = kFetchIdA;
  ctx.r5.u64 = kFetchIdB;
  ctx.r6.u64 = x + (fetched ? kFetchedList : kLoginList);
  ctx.r7.u64 = kLockerListSize;
  ctx.r8.u64 = name;
  ctx.r9.u64 = fetched ? 0x8211C978 : kLoginFetchDone;
  ctx.r10.u64 = x;
  sub_8222C9F8(ctx, base);
}

// Fetch completion: an unusable record becomes an empty one, then it is published.
// r3 = status, r5 = the manager.
PPC_FUNC_IMPL(__imp__sub_8211C978) {
  const uint32_t x = ctx.r5.u32;
  const uint32_t list = x + kFetchedList;
  if (ctx.r3.u32 != 0 || kLockerListVersion.Load(base, list) != kLockerVersion) {
    ctx.r3.u64 = list;
    ctx.r4.u64 = 0;
    ctx.r5.u64 = kLockerListSize;
    sub_8259D300(ctx, base);
    kLockerListVersion.Store(base, list, kLockerVersion);
  }
  Publish(ctx, base, x, list);
}

// Publish: hands the entries of a record list and the upload record to the network layer.
// r3 = the manager, r4 = a `LockerRecordList`.
PPC_FUNC_IMPL(__imp__sub_8211C808) {
  const uint32_t x = ctx.r3.u32;
  const uint32_t list = ctx.r4.u32;
  // The record holds five entries; a larger count from the store is cut to them.
  const uint32_t n = std::min<uint32_t>(kLockerListCount.Load(base, list), kMaxLockerEntries);
  if (n == 0) {
    kListChanged.Store(base, x, 1);
    return;
  }
  ctx.r3.u64 = x;
  ctx.r4.u64 = 0;
  sub_82228C60(ctx, base);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t entry = list + kLockerEntries + kLockerEntrySize * k;
    ctx.r3.u64 = x;
    ctx.r4.u64 = entry + 36;
    ctx.r5.s64 = static_cast<int8_t>(LoadU8(base, entry + 53));
    ctx.r6.u64 = entry;
    sub_82222220(ctx, base);
  }

  const uint32_t u = kReplaySlots.Load(base, x);
  kSlotPreparedKind.Store(base, u, 4);
  kSlotPreparedMark.Store(base, u, 27);
  kSlotTimestamp.Store(base, u, Timestamp(ctx, base));
  const uint32_t host = LoadU32(base, front_end_manager::kEventRecordHolder);
  const bool from_host = main_game::kUploadIdFromRecord.Load(base, G) != 0 && host != 0;
  kSlotPlayerId.Store(base, u, LoadU64(base, from_host ? host + 24 : kPlayerIdDefault));
  kSlotWord30A8.Store(base, u, LoadU32(base, kUploadWordSource));
  kSlotOwnerId.Store(base, u, 0);
  kSlotTimestamp2.Store(base, u, Timestamp(ctx, base));
  kSlotValue.Store(base, u, 0);
  kSlotFlags.Store(base, u, 0);
  kSlotKind.Store(base, u, 0);
  kSlotWord318C.Store(base, u, 0);
  StoreU8(base, u + kSlotDescription, 0);
  StoreU8(base, u + kSlotFrontEndRecord, 0);
  ctx.r3.u64 = u + kSlotDescription;
  ctx.r4.u64 = image::kEmptyText;
  ctx.r5.u64 = 128;
  sub_8259D2A0(ctx, base);

  ctx.r3.u64 = x;
  ctx.r4.u64 = u;
  ctx.r5.u64 = kPublishReport;
  ctx.r6.u64 = x;
  sub_8222FAD8(ctx, base);
}

// An empty routine of the replay manager.
PPC_FUNC_IMPL(__imp__sub_8211F328) {}
