// The replay library: up to 20 replay headers of 16 KB in the replay manager, their order, the
// actions offered for each, the lists of 184-byte replay entries, header stamps and keys, and
// the completions of the replay store's requests and of the state-image hand-over.
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/main_loop/replay_manager.h"
#include "game/core/sign_in_watcher.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace replay;

namespace {
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kHeaderRegion = 37;
constexpr uint32_t kTransferOffset = 0x50000;
constexpr uint32_t kStoreClient = 0x82A7CD88;
constexpr uint32_t kStoreResultCount = 0x82A7CF90;
constexpr uint32_t kNetSession = 0x82A66880;
constexpr uint32_t kOnlineByte = kNetSession + 0x3CAF5;
constexpr uint32_t kSortContext = 0x82825C6C;
constexpr uint32_t kEntryTable = 0x825E7EA8;
constexpr uint32_t kStateImageRecord = 0x8281FA54;
constexpr uint32_t kStateImageStore = 0x82AFE440;
constexpr uint32_t kGameState = 0x8281E608;
constexpr uint32_t kCompressionJob = 0x8284B594;  // `MainGameObject` +0x4FB4
constexpr uint32_t kSeparators = 0x8201363C;
constexpr uint32_t kEntryRequestId = 0x820133D0;
constexpr uint32_t kOnlineFlowObject = 0x82A59E98;
constexpr uint64_t kPassOnComponent = 0x961F6FC6E7B8F9FFull;
constexpr uint32_t kPassOnWord = 0x82A5BF68;
constexpr uint32_t kSlotMask = 0x3FFFF;
constexpr uint32_t kHeaderSize = 0x4000;
constexpr uint32_t kValidMark = 27;
constexpr uint32_t kValidKind = 4;
constexpr uint8_t kInvalid = 4, kOwnerMatch = 2, kEntryMatch = 1;
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kTitleUnits = 32;
constexpr uint32_t kFileNameSize = 42;
constexpr uint32_t kTextSize = 128;
constexpr uint32_t kKeyTextSize = 33;
constexpr uint32_t kResultTextSize = 128;
constexpr uint32_t kCompressedCapacity = 0x300000;
// Stamp sources.
constexpr uint32_t kUploadIdFlag = 0x828BA56F;
constexpr uint32_t kUploadIdRecord = 0x82A52F78;
constexpr uint32_t kDefaultId = 0x82CDFFD8;
constexpr uint32_t kStampWord = 0x82A52E90;

enum PendingOperation : int32_t { kNone = -1, kLoad = 4, kPassOn = 6, kCompress = 7, kQuiet = 8 };

// The comparators by sort mode (4 keeps the order).
constexpr uint32_t kComparators[6] = {0x82108E78, 0x82108F00, 0x82108F90,
                                      0x82109020, 0,          0x821090B0};

uint32_t Header(const uint8_t* base, ManagerRef x, uint32_t slot) {
  return kReplaySlots.Load(base, x).address() + kHeaderSize * (slot & kSlotMask);
}
uint32_t Current(const uint8_t* base, ManagerRef x) {
  return Header(base, x, kActionSlot.Load(base, x));
}
uint8_t Flags(const uint8_t* base, uint32_t h) { return LoadU8(base, h + 0x310B); }
void SetFlag(uint8_t* base, uint32_t h, uint8_t bit, bool on) {
  const uint8_t f = Flags(base, h);
  StoreU8(base, h + 0x310B, on ? (f | bit) : (f & ~bit));
}
int8_t ActivePlayer(const uint8_t* base) {
  return static_cast<int8_t>(sign_in::kCurrentUser.Load(base, sign_in::kWatcher));
}
uint32_t PlayerId(const uint8_t* base) {
  return sign_in::kWatcher.address() + sign_in::kUserIds +
         static_cast<uint32_t>(static_cast<int32_t>(sign_in::kUserStride) * ActivePlayer(base));
}
uint32_t PlayerName(const uint8_t* base) {
  return sign_in::kWatcher.address() + sign_in::kUserNames +
         static_cast<uint32_t>(static_cast<int32_t>(sign_in::kUserStride) * ActivePlayer(base));
}
bool SameText(const uint8_t* base, uint32_t a, uint32_t b) {
  return std::strcmp(reinterpret_cast<const char*>(base + a),
                     reinterpret_cast<const char*>(base + b)) == 0;
}
void Strncpy(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, uint32_t count) {
  ppc::Call(ctx, base, sub_8259D2A0, dest, src, count);
}
void Memmove(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, uint32_t count) {
  ppc::Call(ctx, base, sub_8259DD00, dest, src, count);
}
// The local time packed into seconds since 2000.
uint32_t PackedNow(PPCContext& ctx, uint8_t* base) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t date = frame.local(), out = frame.local(16);
  ppc::Call(ctx, base, sub_82360F10, date);
  ppc::Call(ctx, base, sub_82364000, out, date);
  return LoadU32(base, out);
}
// The index of the first entry of a word-counted list with that key text, or -1.
int32_t FindKey(const uint8_t* base, uint32_t list, uint32_t key) {
  const int32_t count = static_cast<int32_t>(LoadU32(base, list));
  for (int32_t i = 0; i < count; ++i) {
    if (SameText(base, list + kListingItems + kListingItemSize * static_cast<uint32_t>(i), key)) {
      return i;
    }
  }
  return -1;
}
void Finish(PPCContext& ctx, uint8_t* base, ManagerRef x, uint32_t result) {
  ppc::Call(ctx, base, sub_82109240, x, result);
}
void CallProgress(PPCContext& ctx, uint8_t* base, ManagerRef x, uint32_t code) {
  if (const uint32_t progress = kOperationCallback.Load(base, x)) {
    ppc::CallAddress(ctx, base, progress, code, kOperationContext.Load(base, x));
  }
}
void LoadAndStart(PPCContext& ctx, uint8_t* base) {
  ppc::Call(ctx, base, sub_820FA138, kStateImageRecord);
  ppc::Call(ctx, base, sub_820F9708, kStateImageRecord, image::kEmptyText);
  ppc::Call(ctx, base, sub_823247C0, kStateImageStore);
}
// The state image's address, with its size in a word of the caller's frame.
uint32_t StateImage(PPCContext& ctx, uint8_t* base, uint32_t size_word) {
  return ppc::Call(ctx, base, sub_820FA120, kStateImageRecord, size_word).u32();
}
// Calls a transfer record's completion function with a success flag.
uint64_t Complete(PPCContext& ctx, uint8_t* base, TransferRef r, uint32_t success) {
  return ppc::CallAddress(ctx, base, kListingRoutine.Load(base, r), success,
                          kListingContext.Load(base, r))
      .u64();
}
}  // namespace

// --- The header list
// ------------------------------------------------------------------------------

PPC_FUNC_IMPL(__imp__sub_82112D40) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t area = ppc::Call(ctx, base, sub_8210CF48, kRegionPool, kHeaderRegion, 0u).u32();
  StoreU32(base, x + kReplaySlots.offset, area);
  kTransferBuffer.Store(base, x, area + kTransferOffset);
}

PPC_FUNC_IMPL(__imp__sub_82112D88) {
  const ManagerRef x(ctx.r3.u32);
  kSlotCount.Store(base, x, 0);
  kListChanged.Store(base, x, 1);
  ppc::Call(ctx, base, sub_8210D230, kRegionPool, kHeaderRegion, 0u);
  kModeCallback.Store(base, x, 0);
  ppc::Call(ctx, base, sub_822236F8, kStoreClient);
  kHeadersReleased.Store(base, x, 1);
  kSignInFollowUp.Store(base, x, 0);
  StoreU32(base, x + kReplaySlots.offset, 0);
  kTransferBuffer.Store(base, x, 0);
  kPendingMode.Store(base, x, kNone);
}

PPC_FUNC_IMPL(__imp__sub_82112580) {
  const ManagerRef x(ctx.r3.u32);
  kListChanged.Store(base, x, 0);
  kActionFinished.Store(base, x, 0);
  kManagerActive.Store(base, x, 1);
  kSavedInMode4.Store(base, x, 0);
  kRequestFlag.Store(base, x, 0);
  kSignInFollowUp.Store(base, x, 0);
  kRequestKind.Store(base, x, 0);
  kSortMode.Store(base, x, 0);
  kRequestCallback.Store(base, x, 0);
  kActionFailed.Store(base, x, 0);
  StoreU32(base, x + kReplaySlots.offset, 0);
  kPendingMode.Store(base, x, kNone);
  kOperationCallback.Store(base, x, 0);
  kOperationContext.Store(base, x, 0);
  kKindEntry.Store(base, x, 0);
  kTransferBuffer.Store(base, x, 0);
  kStoreResult.Store(base, x, 0);
  ppc::Call(ctx, base, sub_82228C60, x, 1u);
  kListingCount.Store(base, kOwnListing.In(x), 0);
  ctx.r3.u64 = 1;
}

// r3 = header slot, r4 = text: a new empty header with that text.
PPC_FUNC_IMPL(__imp__sub_82112520) {
  const uint32_t h = ctx.r3.u32, text = ctx.r4.u32;
  ppc::Call(ctx, base, sub_82108D00, h, 0u, 0u, 0u, 0u, 0u);
  Strncpy(ctx, base, h + kSlotDescription, text, kTextSize);
  ctx.r3.u64 = h;
}

// r3 = file name text, r4 = manager: accepts the header read into the next slot and answers
// where the next one goes.
PPC_FUNC_IMPL(__imp__sub_82112DF8) {
  const uint32_t file_name = ctx.r3.u32;
  const ManagerRef x(ctx.r4.u32);
  const uint32_t n = kSlotCount.Load(base, x);
  const uint32_t h = Header(base, x, n);
  const uint32_t kind = kRequestKind.Load(base, x);
  StoreU32(base, x + (kSlotOrder + 4 * n), n);
  const bool valid =
      LoadU32(base, h + 0x3100) == kValidKind && LoadU32(base, h + 0x3098) == kValidMark;
  if (!valid) SetFlag(base, h, kInvalid, true);
  if (valid && kind == 0) {
    const int32_t owner =
        ppc::Call(ctx, base, sub_82109858, kOwnListing.In(x), h + kSlotEntryName).s32();
    SetFlag(base, h, kOwnerMatch, owner != -1);
    StoreU8(base, h + 0x310A, static_cast<uint8_t>(owner));
    StoreU64(base, h + 0x3090, LoadU64(base, PlayerId(base)));
    if (owner != -1) {
      const bool match = ppc::Call(ctx, base, sub_82109A70, kLoginList.In(x), h + kSlotOwner, owner,
                                   h + kSlotEntryName)
                             .u32() != 0;
      SetFlag(base, h, kEntryMatch, match);
    }
  } else if (valid && kind == 1) {
    const int8_t value = static_cast<int8_t>(LoadU8(base, h + 0x310A));
    const bool match = ppc::Call(ctx, base, sub_82109A70, kLoginList.In(x), h + kSlotOwner, value,
                                 h + kSlotEntryName)
                           .u32() != 0;
    SetFlag(base, h, kEntryMatch, match);
  }
  if (kind == 0 || LoadU64(base, h + 0x3090) == LoadU64(base, PlayerId(base))) {
    Strncpy(ctx, base, h + kSlotOwner, PlayerName(base), kNameSize);
  }
  kSlotCount.Store(base, x, n + 1);
  if (Flags(base, h) & kInvalid) {
    Strncpy(ctx, base, h + kSlotFrontEndRecord, file_name, kFileNameSize);
  } else {
    ppc::Call(ctx, base, sub_8215FFB0, h);
  }
  ctx.r3.u64 = h + kHeaderSize;
}

// Sorts the display order by the sort mode.
PPC_FUNC_IMPL(__imp__sub_82112610) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t mode = kSortMode.Load(base, x);
  if (mode > 5 || kComparators[mode] == 0) return;
  StoreU32(base, kSortContext, x.address());
  ppc::Call(ctx, base, sub_8259CD88, x + kSlotOrder, kSlotCount.Load(base, x), 4u,
            kComparators[mode]);
  StoreU32(base, kSortContext, 0);
  kListChanged.Store(base, x, 1);
}

// Deletes header slot r4 and sorts again.
PPC_FUNC_IMPL(__imp__sub_82113100) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t k = ctx.r4.u32;
  const uint32_t count = kSlotCount.Load(base, x) - 1;
  kSlotCount.Store(base, x, count);
  if (k < count) {
    Memmove(ctx, base, Header(base, x, k), Header(base, x, k + 1), (count - k) * kHeaderSize);
  }
  for (uint32_t i = 0; i < count; ++i) StoreU32(base, x + (kSlotOrder + 4 * i), i);
  ppc::Call(ctx, base, sub_82112610, x);
}

// r4 = direction (0 previous, 1 next): the table word of the neighbouring entry.
PPC_FUNC_IMPL(__imp__sub_821126E0) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t list = kKindEntry.Load(base, x);
  const int32_t count = static_cast<int32_t>(LoadU32(base, list + 4));
  int32_t i = static_cast<int32_t>(kSortPosition.Load(base, x));
  if (ctx.r4.u32 == 0) {
    i = i - 1 < 0 ? count - 1 : i - 1;
  } else {
    i = i + 1 >= count ? 0 : i + 1;
  }
  const uint32_t entry = LoadU32(base, LoadU32(base, list) + 4 * static_cast<uint32_t>(i));
  ctx.r3.u64 = LoadU32(base, kEntryTable + 4 * entry);
}

// r4 = display index, r5 = word that receives the action list's address.
PPC_FUNC_IMPL(__imp__sub_82112758) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t h = Header(base, x, SlotAtPosition(base, x, ctx.r4.u32));
  const uint32_t out = ctx.r5.u32;
  const uint8_t f = Flags(base, h);
  const uint32_t kind = kRequestKind.Load(base, x);
  const bool remote = kRequestFlag.Load(base, x) != 0;
  const bool invalid = (f & kInvalid) != 0, owner = (f & kOwnerMatch) != 0;
  const uint32_t entry_action = (f & kEntryMatch) ? 3 : 2;
  uint32_t actions[9];
  uint32_t n = 0;
  auto add = [&](uint32_t a) { actions[n++] = a; };
  if (kind == 0) {
    if (invalid) {
      add(5);
    } else if (LoadU8(base, kOnlineByte) == 0) {
      add(4), add(5);
    } else if (!owner) {
      add(4), add(0), add(5);
    } else {
      add(4), add(1), add(entry_action), add(5);
    }
  } else if (kind == 1) {
    if (invalid) {
      add(5);
    } else {
      add(4), add(entry_action), add(5);
    }
  } else if (kind <= 8) {
    if ((kind == 2 || kind == 5) && remote) {
      add(kind == 2 ? 7 : 8);
    } else if (invalid) {
      if (kind == 2) add(1);
      if (kind == 5) add(3);
    } else {
      add(4), add(6), add(entry_action);
      if (owner) add(1);
    }
  }
  for (uint32_t i = 0; i < n; ++i) StoreU32(base, x + (kActions + 4 * i), actions[i]);
  kActionCount.Store(base, x, n);
  StoreU32(base, out, x + kActions);
}

// r3 = byte-counted entry list, r4.. = the key as `sub_821099B0` takes it: removes that entry.
// A key that is not in the list changes nothing.
PPC_FUNC_IMPL(__imp__sub_82113340) {
  const ListRef list(ctx.r3.u32);
  const uint32_t entry =
      ppc::Call(ctx, base, sub_821099B0, list, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32).u32();
  if (entry == 0) return;
  const uint32_t index = (entry - (list + kLockerEntries)) / kLockerEntrySize;
  const uint32_t count = kLockerListCount.Load(base, list) - 1u;
  kLockerListCount.Store(base, list, static_cast<uint8_t>(count));
  if (index < (count & 0xFF)) {
    Memmove(ctx, base, entry, entry + kLockerEntrySize,
            ((count & 0xFF) - index) * kLockerEntrySize);
  }
  StoreU8(base, list + 3, 1);
}

// --- Headers and keys
// -----------------------------------------------------------------------------

// r3 = header, r4 = owner name, r5 = title, r6/r7 = flag bits 0/1, r8 = address of the owner id.
PPC_FUNC_IMPL(__imp__sub_82108D00) {
  const uint32_t h = ctx.r3.u32, name = ctx.r4.u32, title = ctx.r5.u32;
  const uint32_t bit0 = ctx.r6.u32, bit1 = ctx.r7.u32, id = ctx.r8.u32;
  StoreU32(base, h + 0x3100, kValidKind);
  ppc::Call(ctx, base, sub_82108C10, h, name, title, id);
  StoreU32(base, h + 0x3104, PackedNow(ctx, base));
  StoreU16(base, h + 0x3108, 0);
  StoreU8(base, h + 0x310B, 0);
  StoreU8(base, h + 0x310C, 0);
  StoreU8(base, h + 0x310A, 0);
  StoreU32(base, h + 0x318C, 0);
  StoreU8(base, h + 0x3190, 0);
  StoreU8(base, h + 0x310B, bit0 != 0 ? kEntryMatch : 0);
  if (bit1 != 0) SetFlag(base, h, kOwnerMatch, true);
}

// r3 = header, r4 = owner name or 0, r5 = title or 0, r6 = address of the owner id or 0.
PPC_FUNC_IMPL(__imp__sub_82108C10) {
  const uint32_t h = ctx.r3.u32, name = ctx.r4.u32, title = ctx.r5.u32, id = ctx.r6.u32;
  StoreU32(base, h + 0x3098, kValidMark);
  if (name != 0) Strncpy(ctx, base, h + kSlotOwner, name, kNameSize);
  StoreU32(base, h + 0x309C, PackedNow(ctx, base));
  if (title != 0) ppc::Call(ctx, base, sub_82361F88, h + 0x30BC, kTitleUnits, title);
  const uint32_t record = LoadU32(base, kUploadIdRecord);
  const uint32_t source =
      LoadU8(base, kUploadIdFlag) != 0 && record != 0 ? record + 24 : kDefaultId;
  StoreU64(base, h + 0x30A0, LoadU64(base, source));
  StoreU32(base, h + 0x30A8, LoadU32(base, kStampWord));
  StoreU64(base, h + 0x3090, id != 0 ? LoadU64(base, id) : 0);
}

// r3 = 33-byte output, r4 = data, r5 = length: the MD5 digest as 32 hexadecimal digits.
PPC_FUNC_IMPL(__imp__sub_82108D98) {
  const uint32_t out = ctx.r3.u32, data = ctx.r4.u32, length = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 128);
  const uint32_t md5 = frame.local();
  ppc::Call(ctx, base, sub_82402FB8, md5);
  ppc::Call(ctx, base, sub_82402FF8, md5, data, length);
  ppc::Call(ctx, base, sub_824030D0, md5, out, kKeyTextSize);
}

// --- Sort comparators (r3, r4 = addresses of two order words)
// ---------------------------------------

namespace {
// Invalid headers sort after valid ones; otherwise the mode's comparison.
template <typename Compare>
void CompareHeaders(PPCContext& ctx, uint8_t* base, Compare compare) {
  const ManagerRef x(LoadU32(base, kSortContext));
  const uint32_t a = Header(base, x, LoadU32(base, ctx.r3.u32));
  const uint32_t b = Header(base, x, LoadU32(base, ctx.r4.u32));
  int32_t answer;
  if (Flags(base, a) & kInvalid) {
    answer = 1;
  } else if (Flags(base, b) & kInvalid) {
    answer = -1;
  } else {
    answer = compare(a, b);
  }
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(answer));
}
int32_t WordDifference(const uint8_t* base, uint32_t a, uint32_t b, uint32_t field) {
  return static_cast<int32_t>(LoadU32(base, a + field) - LoadU32(base, b + field));
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_82108E78) {
  CompareHeaders(ctx, base, [&](uint32_t a, uint32_t b) {
    return ppc::Call(ctx, base, sub_8259CCE0, a + kSlotOwner, b + kSlotOwner).s32();
  });
}
PPC_FUNC_IMPL(__imp__sub_82108F00) {
  CompareHeaders(ctx, base,
                 [&](uint32_t a, uint32_t b) { return WordDifference(base, a, b, 0x309C); });
}
PPC_FUNC_IMPL(__imp__sub_82108F90) {
  CompareHeaders(ctx, base,
                 [&](uint32_t a, uint32_t b) { return WordDifference(base, a, b, 0x3104); });
}
PPC_FUNC_IMPL(__imp__sub_82109020) {
  CompareHeaders(ctx, base,
                 [&](uint32_t a, uint32_t b) { return WordDifference(base, a, b, 0x30A8); });
}
PPC_FUNC_IMPL(__imp__sub_821090B0) {
  const int32_t d = static_cast<int32_t>(LoadU32(base, ctx.r4.u32) - LoadU32(base, ctx.r3.u32));
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(d));
}

// --- Accessors
// ------------------------------------------------------------------------------------

PPC_FUNC_IMPL(__imp__sub_82109118) {
  const ManagerRef x(ctx.r3.u32);
  ctx.r3.u64 = Header(base, x, SlotAtPosition(base, x, ctx.r4.u32));
}

PPC_FUNC_IMPL(__imp__sub_82109378) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t h = Header(base, x, SlotAtPosition(base, x, ctx.r4.u32));
  const uint32_t kind = kRequestKind.Load(base, x);
  uint32_t code = 0;
  if (Flags(base, h) & kInvalid) {
    code = 64;
  } else if (kind == 0) {
    code = 20;
  } else if (kind == 1) {
    code = 22;
  } else if (kind == 2) {
    code = 28;
  } else if (kind <= 8) {
    code = 29;
  }
  ctx.r3.u64 = code;
}

PPC_FUNC_IMPL(__imp__sub_821091E8) {
  ctx.r3.u64 = kRequestKind.Load(base, ManagerRef(ctx.r3.u32)) <= 2 ? 1 : 0;
}

PPC_FUNC_IMPL(__imp__sub_821090C0) {
  ctx.r3.u64 = LoadU32(base, kKindEntry.Load(base, ManagerRef(ctx.r3.u32)) + 4);
}

namespace {
uint32_t CurrentListEntry(const uint8_t* base, ManagerRef x) {
  const uint32_t list = kKindEntry.Load(base, x);
  return LoadU32(base, LoadU32(base, list) + 4 * kSortPosition.Load(base, x));
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_82109100) { ctx.r3.u64 = CurrentListEntry(base, ManagerRef(ctx.r3.u32)); }

PPC_FUNC_IMPL(__imp__sub_821090D0) {
  const uint32_t entry = CurrentListEntry(base, ManagerRef(ctx.r3.u32));
  ctx.r3.u64 = static_cast<uint32_t>(LoadU32(base, kEntryTable + 4 * entry) + 1);
}

PPC_FUNC_IMPL(__imp__sub_821095A0) {
  const ManagerRef x(ctx.r3.u32);
  kOperationCallback.Store(base, x, ctx.r4.u32);
  kOperationContext.Store(base, x, ctx.r5.u32);
}

// --- Operations
// -----------------------------------------------------------------------------------

// Finishes the running operation (r4 = result): its completion function runs once.
PPC_FUNC_IMPL(__imp__sub_82109240) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  if (kRequestFlag.Load(base, x) != 0) kRequestFlag.Store(base, x, 0);
  if (const uint32_t done = kModeCallback.Load(base, x)) {
    ppc::CallAddress(ctx, base, done, static_cast<uint32_t>(kPendingMode.Load(base, x)), result,
                     kModeContext.Load(base, x));
    kModeCallback.Store(base, x, 0);
  }
  kPendingMode.Store(base, x, kNone);
}

PPC_FUNC_IMPL(__imp__sub_82109138) {
  const ManagerRef x(ctx.r3.u32);
  kModeCallback.Store(base, x, 0);
  ppc::Call(ctx, base, sub_822236F8, kStoreClient);
  kSignInFollowUp.Store(base, x, 0);
  kHeadersReleased.Store(base, x, 1);
  kPendingMode.Store(base, x, kNone);
}

// r4 = manager: calls the second callback once; r3 is left as it was without one.
PPC_FUNC_IMPL(__imp__sub_82109198) {
  const ManagerRef x(ctx.r4.u32);
  const uint32_t callback = kLoginCallback.Load(base, x);
  if (callback == 0) return;
  const uint64_t answer =
      ppc::CallAddress(ctx, base, callback, 1u, kLoginContext.Load(base, x)).u64();
  kLoginCallback.Store(base, x, 0);
  ctx.r3.u64 = answer;
}

PPC_FUNC_IMPL(__imp__sub_82109548) { LoadAndStart(ctx, base); }

// r4 = header: 1 when it is the replay already handed to the state image.
PPC_FUNC_IMPL(__imp__sub_821094C0) {
  const ManagerRef x(ctx.r3.u32);
  const uint32_t h = ctx.r4.u32;
  if (kSavedInMode4.Load(base, x) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t image = StateImage(ctx, base, frame.local());
  const bool same = SameText(base, image + kSlotEntryName, h + kSlotEntryName) &&
                    LoadU64(base, image + 0x3090) == LoadU64(base, h + 0x3090);
  ctx.r3.u64 = same ? 1 : 0;
}

// Download completion: r3 = success, r4 = received size, r5 = count flag, r6 = manager.
PPC_FUNC_IMPL(__imp__sub_821092B8) {
  const bool success = static_cast<uint8_t>(ctx.r3.u32) != 0;
  const uint32_t received = ctx.r4.u32, count = ctx.r5.u32;
  const ManagerRef x(ctx.r6.u32);
  if (!success) {
    Finish(ctx, base, x, 0);
    return;
  }
  if (count != 0) {
    const uint32_t h = Current(base, x);
    StoreU16(base, h + 0x3108, static_cast<uint16_t>(LoadU16(base, h + 0x3108) + 1));
    kListChanged.Store(base, x, 1);
  }
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t size_word = frame.local();
  const uint32_t image = StateImage(ctx, base, size_word);
  ppc::Call(ctx, base, sub_820FE868, kCompressionJob, 1u, kTransferBuffer.Load(base, x), received,
            image + kHeaderSize, LoadU32(base, size_word) - kHeaderSize, x + kStoreResult.offset);
  ctx.r3.u64 = 0;
}

// Store-list completion: r3 = success, r4 = manager.
PPC_FUNC_IMPL(__imp__sub_82109438) {
  const uint32_t success = ctx.r3.u32 & 0xFF;
  const ManagerRef x(ctx.r4.u32);
  if (kPendingMode.Load(base, x) != kCompress) kListChanged.Store(base, x, 1);
  Finish(ctx, base, x, success);
  if (success != 0) {
    ppc::Call(ctx, base, sub_820FE130, kGameState, 4u);
    SetFlag(base, Current(base, x), kOwnerMatch, true);
    kActionFailed.Store(base, x, 0);
  } else {
    kActionFailed.Store(base, x, 1);
  }
}

// --- Entry lists
// ----------------------------------------------------------------------------------

PPC_FUNC_IMPL(__imp__sub_821095B0) {
  ctx.r3.u64 = FindKey(base, ctx.r3.u32, ctx.r4.u32) >= 0 ? 1 : 0;
}

PPC_FUNC_IMPL(__imp__sub_82109858) {
  const uint32_t list = ctx.r3.u32;
  const int32_t i = FindKey(base, list, ctx.r4.u32);
  const int32_t value =
      i < 0 ? -1
            : static_cast<int8_t>(LoadU8(
                  base, list + kListingItems + kListingItemSize * static_cast<uint32_t>(i) + 53));
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(value));
}

PPC_FUNC_IMPL(__imp__sub_82109690) {
  const uint32_t list = ctx.r3.u32;
  const int32_t i = FindKey(base, list, ctx.r4.u32);
  if (i < 0) {
    ctx.r3.u64 = static_cast<uint64_t>(-1);
    return;
  }
  const uint32_t index = static_cast<uint32_t>(i);
  const uint32_t entry = list + kListingItems + kListingItemSize * index;
  const uint32_t count = LoadU32(base, list) - 1;
  StoreU32(base, list, count);
  const int8_t value = static_cast<int8_t>(LoadU8(base, entry + 53));
  if (index < count) {
    Memmove(ctx, base, entry, entry + kListingItemSize, (count - index) * kListingItemSize);
  }
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(value));
}

PPC_FUNC_IMPL(__imp__sub_82109620) {
  const int32_t count = static_cast<int32_t>(LoadU32(base, ctx.r3.u32));
  ctx.r3.u64 = count < 1 ? 0 : count == 1 ? 1 : count == 2 ? 2 : static_cast<uint64_t>(-1);
}

// r3 = byte-counted list, r4 = name, r5 = value, r6 = key: appends an entry.
PPC_FUNC_IMPL(__imp__sub_82109938) {
  const ListRef list(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32, value = ctx.r5.u32, key = ctx.r6.u32;
  const uint32_t count = kLockerListCount.Load(base, list);
  const uint32_t entry = ListEntryAt(list, count).address();
  Strncpy(ctx, base, entry + kEntryName, name, 17);
  StoreU8(base, entry + 53, static_cast<uint8_t>(value));
  for (uint32_t i = 0; i < kEntryKeySize; i += 4) StoreU32(base, entry + i, LoadU32(base, key + i));
  kLockerListCount.Store(base, list, static_cast<uint8_t>(count + 1));
  StoreU8(base, list + 3, 1);
}

namespace {
uint32_t FindEntry(const uint8_t* base, ListRef list, uint32_t name, uint32_t value, uint32_t key) {
  const uint32_t count = kLockerListCount.Load(base, list);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t e = ListEntryAt(list, i).address();
    if (LoadU8(base, e + 53) == static_cast<uint8_t>(value) &&
        SameText(base, e + kEntryName, name) && SameText(base, e, key)) {
      return e;
    }
  }
  return 0;
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_821099B0) {
  ctx.r3.u64 = FindEntry(base, ListRef(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

PPC_FUNC_IMPL(__imp__sub_82109A70) {
  ctx.r3.u64 =
      ppc::Call(ctx, base, sub_821099B0, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32).u32() != 0
          ? 1
          : 0;
}

// --- Replay-store completion adapters (r3 = status, r5 = transfer record)
// ---------------------------

PPC_FUNC_IMPL(__imp__sub_82109678) {
  const uint32_t status = ctx.r3.u32;
  ctx.r3.u64 = Complete(ctx, base, TransferRef(ctx.r5.u32), status == 0 ? 1 : 0);
}

PPC_FUNC_IMPL(__imp__sub_821098D0) {
  const uint32_t status = ctx.r3.u32;
  const TransferRef r(ctx.r5.u32);
  if (status != 0) {
    ppc::Call(ctx, base, sub_82109690, r, kListingEntry.Load(base, r).address() + kSlotEntryName);
  }
  ctx.r3.u64 = Complete(ctx, base, r, status == 0 ? 1 : 0);
}

// Fills the record's entry list from the store client's result texts: key, separator, value.
PPC_FUNC_IMPL(__imp__sub_82109760) {
  const TransferRef r(ctx.r5.u32);
  kListingCount.Store(base, r, 0);
  const uint32_t n = LoadU32(base, kStoreResultCount);
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t key = frame.local();
  for (uint32_t k = 0; k < n; ++k) {
    Strncpy(ctx, base, key, r + (kListingRequest + kResultTextSize * k), kEntryKeySize);
    StoreU8(base, key + 35, 0);
    ppc::Call(ctx, base, sub_8259DBE0, key, kSeparators);
    const uint32_t rest = ppc::Call(ctx, base, sub_8259DBE0, 0u, image::kEmptyText).u32();
    const uint32_t value = rest != 0 ? ppc::Call(ctx, base, sub_8259DBD0, rest).u32() : 0;
    const uint32_t count = kListingCount.Load(base, r);
    const uint32_t entry = ListingItem(r, count).address();
    std::memmove(base + entry, base + key, kEntryKeySize);
    StoreU8(base, entry + 53, static_cast<uint8_t>(value));
    kListingCount.Store(base, r, count + 1);
  }
  ctx.r3.u64 = Complete(ctx, base, r, 1);
}

// --- Transfers and the state-image hand-over
// ---------------------------------------------------------

// Hands the current header to the state image and acts on the pending operation.
PPC_FUNC_IMPL(__imp__sub_82112C38) {
  const ManagerRef x(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t image = StateImage(ctx, base, frame.local());
  ppc::Call(ctx, base, sub_8259D3A0, image, Current(base, x), kHeaderSize);
  kSavedInMode4.Store(base, x, 1);
  const int32_t pending = kPendingMode.Load(base, x);
  if (pending == kLoad) {
    LoadAndStart(ctx, base);
    Finish(ctx, base, x, 1);
  } else if (pending == kPassOn) {
    CallProgress(ctx, base, x, 1);
    StoreU32(base, kPassOnWord, 8);
    ppc::Call(ctx, base, sub_820A38E8, kOnlineFlowObject, kPassOnComponent, 1u);
  }
}

// Starts compressing the state image's body into the transfer buffer.
PPC_FUNC_IMPL(__imp__sub_82113070) {
  const ManagerRef x(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t size_word = frame.local();
  const uint32_t image = StateImage(ctx, base, size_word);
  CallProgress(ctx, base, x, 10);
  ppc::Call(ctx, base, sub_820FE868, kCompressionJob, 0u, image + kHeaderSize,
            LoadU32(base, size_word) - kHeaderSize, kTransferBuffer.Load(base, x),
            kCompressedCapacity, x + kStoreResult.offset);
}

// The store sequence's completion: r3 = result, r4 = manager.
PPC_FUNC_IMPL(__imp__sub_82113190) {
  const uint32_t result = ctx.r3.u32;
  const ManagerRef x(ctx.r4.u32);
  if (kRequestKind.Load(base, x) == 2 && result != 0) {
    ppc::Call(ctx, base, sub_82113100, x, kActionSlot.Load(base, x));
  }
  if (kPendingMode.Load(base, x) == kCompress && result != 0) {
    ppc::Call(ctx, base, sub_82113070, x);
    return;
  }
  Finish(ctx, base, x, result);
  kListChanged.Store(base, x, 1);
}

// Completion of sending the entry list: r3 = status, r5 = manager.
PPC_FUNC_IMPL(__imp__sub_82112BD0) {
  const uint32_t status = ctx.r3.u32;
  const ManagerRef x(ctx.r5.u32);
  if (kPendingMode.Load(base, x) != kQuiet) kListChanged.Store(base, x, 1);
  ppc::Call(ctx, base, sub_820FE130, kGameState, 3u);
  Finish(ctx, base, x, status == 0 ? 1 : 0);
}

// The second store request of a transfer (r5 = transfer record), whatever the first answered.
PPC_FUNC_IMPL(__imp__sub_82113220) {
  const TransferRef r(ctx.r5.u32);
  ctx.r3.u64 = ppc::Call(ctx, base, sub_82229A40, kStoreClient, r + kListingText, kEntryRequestId,
                         PlayerName(base), 0x82109678u, r, kNetSession, ActivePlayer(base))
                   .u64();
}

// The next step of a transfer after a status: r3 = status, r5 = transfer record.
PPC_FUNC_IMPL(__imp__sub_82113280) {
  const uint32_t status = ctx.r3.u32;
  const TransferRef r(ctx.r5.u32);
  const uint32_t h = kListingEntry.Load(base, r).address();
  if (status == 0) {
    StoreU64(base, h + 0x3090, LoadU64(base, PlayerId(base)));
    ppc::Call(ctx, base, sub_82229890, kStoreClient, r + kListingText, h, 0x3100u, 1u,
              r + kListingUser, kListingId, 0x821098D0u, r);
    return;
  }
  ppc::Call(ctx, base, sub_82109690, r, h + kSlotEntryName);
  Complete(ctx, base, r, 0);
}
