// The replay manager (`ReplayManager`, `MainGameObject` +0x1364, guest 0x82847944): the list
// of replay slots, the requests to the online replay store (the Locker) and their completions.
// Other names the fields go by in older notes: the operation state is also the store sign-in
// state, the pending mode the current action, the own listing the request (transfer) record,
// the list-changed byte the list refresh due byte.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace replay {

struct ReplayManager;
struct ReplaySlot;        // one replay header slot (0x4000 bytes); also `ReplayHeader`
struct TransferRecord;    // a listing / transfer record (the manager's own at +0x3038)
struct LockerRecordList;  // 924 bytes fetched from the Locker
struct ListEntry;         // a 184-byte entry of a record list or a transfer record

using ManagerRef = rex::GuestRef<ReplayManager>;
using SlotRef = rex::GuestRef<ReplaySlot>;
using TransferRef = rex::GuestRef<TransferRecord>;
using ListRef = rex::GuestRef<LockerRecordList>;
using EntryRef = rex::GuestRef<ListEntry>;
template <typename T>
using ManagerField = rex::Field<ReplayManager, T>;
template <typename T>
using SlotField = rex::Field<ReplaySlot, T>;

constexpr ManagerRef kReplayManager{0x82847944};

// Id strings of the game image that the replay store requests pass, and the publish report
// routine. Other names: the listing id is also the entry request's kind text; the fetch ids A
// and B are the store list's kind and id.
constexpr uint32_t kListingId = 0x820133E0;
constexpr uint32_t kFetchIdA = 0x820133F8;
constexpr uint32_t kFetchIdB = 0x82013404;
constexpr uint32_t kPublishReport = 0x82119AC8;

constexpr ManagerField<uint8_t> kHeadersReleased{0x2B49};
constexpr ManagerField<uint32_t> kOperationState{0x2CD4};
constexpr ManagerField<uint32_t> kRequestKind{0x2CD8};
constexpr ManagerField<uint32_t> kSortMode{0x2CDC};
constexpr uint32_t kListingName = 0x2CF0;    // char[128]
constexpr uint32_t kListingRecord = 0x2D80;  // the listing's name slots (3 × 128 bytes)
constexpr uint32_t kFetchName = 0x2F08;      // char[16]
constexpr uint32_t kSlotOrder = 0x2F18;      // 20 words
constexpr ManagerField<rex::GuestRef<ReplaySlot>> kReplaySlots{0x2F68};
constexpr ManagerField<uint32_t> kSlotCount{0x2F6C};
constexpr ManagerField<int32_t> kPendingMode{0x2F70};
constexpr uint32_t kKeptOwner = 0x2F98;  // char[16]
constexpr ManagerField<uint8_t> kKeptKind{0x2FA9};
constexpr ManagerField<uint32_t> kTransferBuffer{0x302C};  // header area + 0x50000
constexpr ManagerField<uint32_t> kStoreResult{0x3030};     // also the transfer size
constexpr ManagerField<uint32_t> kLastStoreResult{0x3034};
constexpr rex::SubRecord<ReplayManager, TransferRecord> kOwnListing{0x3038};
constexpr ManagerField<uint32_t> kActionSlot{0x3480};
constexpr ManagerField<uint8_t> kListChanged{0x3488};
constexpr ManagerField<uint8_t> kManagerActive{0x3489};
constexpr ManagerField<uint8_t> kActionFinished{0x348A};
constexpr ManagerField<uint8_t> kSavedInMode4{0x348B};
constexpr ManagerField<uint8_t> kRequestFlag{0x348C};
constexpr ManagerField<uint8_t> kSignInFollowUp{0x348D};
constexpr ManagerField<uint32_t> kActionFailed{0x3490};
constexpr ManagerField<uint32_t> kKindEntry{0x3494};
constexpr ManagerField<uint32_t> kSortPosition{0x3498};
constexpr uint32_t kActions = 0x349C;  // up to 9 action codes
constexpr ManagerField<uint32_t> kActionCount{0x34C0};
constexpr ManagerField<uint32_t> kModeCallback{0x34C4};
constexpr ManagerField<uint32_t> kModeContext{0x34C8};
constexpr ManagerField<uint32_t> kRequestCallback{0x34CC};
constexpr ManagerField<uint32_t> kRequestContext{0x34D0};
constexpr ManagerField<uint32_t> kOperationCallback{0x34D4};
constexpr ManagerField<uint32_t> kOperationContext{0x34D8};
constexpr ManagerField<uint32_t> kLoginCallback{0x34DC};
constexpr ManagerField<uint32_t> kLoginContext{0x34E0};
constexpr rex::SubRecord<ReplayManager, LockerRecordList> kFetchedList{0x34E4};
constexpr rex::SubRecord<ReplayManager, LockerRecordList> kLoginList{0x3880};

// A transfer record: its first word is the number of queued items.
constexpr rex::Field<TransferRecord, uint32_t> kListingCount{0};
constexpr uint32_t kListingItems = 4;  // 184-byte items
constexpr uint32_t kListingItemSize = 184;
constexpr uint32_t kListingRequest = 0x22C;
constexpr rex::Field<TransferRecord, uint32_t> kListingRoutine{0x3AC};
constexpr rex::Field<TransferRecord, uint32_t> kListingContext{0x3B0};
constexpr uint32_t kListingText = 0x3B4;  // char[128]
constexpr uint32_t kListingUser = 0x434;  // char[16]
constexpr rex::Field<TransferRecord, rex::GuestRef<ReplaySlot>> kListingEntry{0x444};

// `LockerRecordList` (924 bytes): version, entry count, five 184-byte entries.
constexpr uint32_t kLockerListSize = 924;
constexpr uint16_t kLockerVersion = 5;
constexpr rex::Field<LockerRecordList, uint16_t> kLockerListVersion{0};
constexpr rex::Field<LockerRecordList, uint8_t> kLockerListCount{2};
constexpr uint32_t kLockerEntries = 4;
constexpr uint32_t kLockerEntrySize = 184;

// A 184-byte entry: 36 bytes of key text, the name from +36, a signed byte at +53.
constexpr uint32_t kEntryKeySize = 36;
constexpr uint32_t kEntryName = 36;
constexpr rex::Field<ListEntry, uint8_t> kEntryValue{53};

// `ReplaySlot` (0x4000 bytes; slot i at the slot array + 0x4000·i).
constexpr uint32_t kReplaySlotSize = 0x4000;
constexpr uint32_t kSlotEntryName = 0x306C;  // 36 bytes
constexpr SlotField<uint64_t> kSlotOwnerId{0x3090};
constexpr SlotField<uint32_t> kSlotPreparedMark{0x3098};  // 27 in a prepared slot
constexpr SlotField<uint32_t> kSlotTimestamp{0x309C};
constexpr SlotField<uint64_t> kSlotPlayerId{0x30A0};
constexpr SlotField<uint32_t> kSlotWord30A8{0x30A8};
constexpr uint32_t kSlotOwner = 0x30AC;                   // char[16]
constexpr SlotField<uint32_t> kSlotPreparedKind{0x3100};  // 4 in a prepared slot
constexpr SlotField<uint32_t> kSlotTimestamp2{0x3104};
constexpr SlotField<uint16_t> kSlotValue{0x3108};
constexpr SlotField<uint8_t> kSlotKind{0x310A};
constexpr SlotField<uint8_t> kSlotFlags{0x310B};
constexpr uint32_t kSlotDescription = 0x310C;  // char[128]
constexpr SlotField<uint8_t> kSlotDescriptionByte{0x310C};
constexpr SlotField<uint32_t> kSlotWord318C{0x318C};
constexpr uint32_t kSlotFrontEndRecord = 0x3190;
constexpr SlotField<uint8_t> kSlotFrontEndByte{0x3190};
constexpr uint8_t kFlagKnown = 1, kFlagOwnListed = 2, kFlagRefreshed = 4;

// Slot n of the manager's slot array.
inline SlotRef Slot(const uint8_t* base, ManagerRef x, uint32_t n) {
  return SlotRef(kReplaySlots.Load(base, x) + kReplaySlotSize * n);
}
// The slot number at list position p of the display order.
inline uint32_t SlotAtPosition(const uint8_t* base, ManagerRef x, uint32_t p) {
  return rex::LoadU32(base, x + (kSlotOrder + 4 * p));
}
// Entry k of a record list.
constexpr EntryRef ListEntryAt(ListRef list, uint32_t k) {
  return EntryRef(list + (kLockerEntries + kLockerEntrySize * k));
}
// Item k of a transfer record.
constexpr EntryRef ListingItem(TransferRef r, uint32_t k) {
  return EntryRef(r + (kListingItems + kListingItemSize * k));
}

}  // namespace replay
