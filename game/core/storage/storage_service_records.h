// Records of the storage service and its worker thread: the request queue (a stack of posted
// requests), the static request records, the single result block with its mailbox, the storage
// context with its three file slots, and the worker's globals.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace storage_service {

struct StorageRequestQueue;
struct StorageRequest;
struct StorageResult;
struct StorageContext;
struct FileSlot;      // 52 bytes; requests and results carry the address of its +4
struct DeviceTriple;  // 12 bytes: device id, device kind, a third word
struct SaveNameRecord;
struct StorageService;  // 32 bytes

using QueueRef = rex::GuestRef<StorageRequestQueue>;
using RequestRef = rex::GuestRef<StorageRequest>;
using ResultRef = rex::GuestRef<StorageResult>;
using ContextRef = rex::GuestRef<StorageContext>;
using SlotRef = rex::GuestRef<FileSlot>;
using ServiceRef = rex::GuestRef<StorageService>;

// --- Worker globals ---
constexpr uint32_t kAllocatorHolder = 0x82D40EF4;   // the storage allocator object
constexpr uint32_t kTextLookupHolder = 0x82D40EFC;  // message text lookup hook
constexpr uint32_t kContextHolder = 0x82D40F00;     // address of the `StorageContext`
constexpr uint32_t kGlobal04 = 0x82D40F04;
constexpr uint32_t kStopFlag = 0x82D40F09;      // u8: the worker loops while it is 0
constexpr uint32_t kThreadHolder = 0x82D40F0C;  // worker thread object
constexpr uint32_t kLockHolder = 0x82D40F10;    // storage lock object (slot 3 lock, 4 unlock)
constexpr uint32_t kMailbox = 0x82D40F14;       // 0 or the address of the posted result
constexpr uint32_t kGlobal18 = 0x82D40F18;
constexpr uint32_t kGlobal1C = 0x82D40F1C;
constexpr uint32_t kTextIdBase = 0x82D40F30;  // platform record +0x10 plus 3000
constexpr ResultRef kResult{0x82D40F34};
constexpr uint32_t kResultWords = 39;
constexpr QueueRef kQueue{0x826B0884};
constexpr uint32_t kItemRecord = 0x826B06C0;  // item record of the save scan and listing
constexpr uint32_t kItemRecordSize = 416;
constexpr uint32_t kSizeEstimator = 0x826B0860;

// Lock slots, worker thread slots.
constexpr uint32_t kLockSlot = 3, kUnlockSlot = 4, kReleaseSlot = 2;
constexpr uint32_t kThreadPauseSlot = 6;
constexpr uint32_t kQueueAddSlot = 0, kQueueRemoveSlot = 1;

// --- `StorageRequestQueue` ---
constexpr rex::Field<StorageRequestQueue, rex::GuestRef<StorageRequest>> kQueueHead{0x4};
constexpr uint32_t kQueueStack = 0x8;  // 16 set-aside heads
constexpr uint32_t kQueueStackSize = 16;
constexpr rex::Field<StorageRequestQueue, int32_t> kQueueSetAside{0x48};
constexpr rex::Field<StorageRequestQueue, int32_t> kQueueGameRequests{0x4C};  // kinds 1..7, 10

// --- `StorageRequest` header ---
constexpr rex::Field<StorageRequest, uint32_t> kRequestQueue{4};
constexpr rex::Field<StorageRequest, uint32_t> kRequestKind{8};
constexpr rex::Field<StorageRequest, uint32_t> kRequestStep{12};
constexpr rex::Field<StorageRequest, uint32_t> kRequestScratch{16};
constexpr uint32_t kRequestDevice = 20;  // `DeviceTriple`
constexpr rex::Field<StorageRequest, uint8_t> kRequestReport{32};
constexpr rex::Field<StorageRequest, uint32_t> kRequestStatus{36};
constexpr rex::Field<StorageRequest, int32_t> kRequestCode{40};
constexpr rex::Field<StorageRequest, uint32_t> kRequestParam44{44};
constexpr rex::Field<StorageRequest, uint8_t> kRequestFlag48{48};
constexpr uint32_t kStatusDone = 0, kStatusFailed = 1, kStatusQueued = 4;
constexpr int32_t kCodeNone = -1;

// Request error codes.
constexpr int32_t kErrorDeviceMissing = 1;
constexpr int32_t kErrorCancelled = 8;
constexpr int32_t kErrorNotFound = 10;
constexpr int32_t kErrorNoDeviceData = 21;
constexpr int32_t kErrorFailed = 23;
constexpr int32_t kErrorNoUser = 24;

// Static request records of the kinds the worker runs itself.
constexpr RequestRef kCloseRequest{0x826B0FCC};        // kind 21
constexpr RequestRef kAcknowledgeRequest{0x826B0FFC};  // kind 26

// --- `StorageResult` (156 bytes) ---
constexpr rex::Field<StorageResult, uint32_t> kResultKind{4};
constexpr rex::Field<StorageResult, uint32_t> kResultStatus{8};
constexpr rex::Field<StorageResult, int32_t> kResultCode{12};
constexpr uint32_t kResultDevice = 60;

// --- `DeviceTriple` ---
constexpr rex::Field<DeviceTriple, uint32_t> kDeviceId{0};
constexpr rex::Field<DeviceTriple, uint32_t> kDeviceKind{4};
constexpr rex::Field<DeviceTriple, uint32_t> kDeviceThird{8};
constexpr uint32_t kContentDevice = 0, kDirectoryRoot = 1, kReadOnlyRoot = 2, kReadOnlyRoot2 = 3;

// --- `StorageContext` (876 bytes) ---
constexpr uint32_t kContextSize = 876;
constexpr rex::Field<StorageContext, uint8_t> kSelectorFlag200{4};
constexpr rex::Field<StorageContext, int32_t> kContextUser{8};  // -1 = none
constexpr uint32_t kFileSlots[3] = {12, 64, 116};
constexpr uint32_t kFindData = 168;     // file name at +44
constexpr uint32_t kContentData = 488;  // the platform's 308-byte content data
constexpr rex::Field<StorageContext, uint32_t> kContentDataDevice{488};
constexpr rex::Field<StorageContext, uint32_t> kContentDataType{492};
constexpr uint32_t kContentDataName = 496;      // UTF-16[128]
constexpr uint32_t kContentDataFileName = 752;  // char[42]
constexpr rex::Field<StorageContext, uint32_t> kChosenDevice{796};
constexpr rex::Field<StorageContext, uint32_t> kUiListener{800};
constexpr rex::Field<StorageContext, uint32_t> kDeviceListener{804};
constexpr rex::Field<StorageContext, uint8_t> kUiShown{808};
constexpr rex::Field<StorageContext, uint32_t> kEnumHandle{812};
constexpr rex::Field<StorageContext, uint32_t> kSearchHandle{816};
constexpr rex::Field<StorageContext, uint32_t> kSearchInfo{820};
constexpr rex::Field<StorageContext, uint32_t> kEnumNameCell{824};
constexpr uint32_t kSelectorOverlapped = 828;                   // 28 bytes
constexpr rex::Field<StorageContext, uint32_t> kRootPath{860};  // narrow root of directory saves
constexpr uint32_t kSelectedDevice = 864;                       // `DeviceTriple`
constexpr uint32_t kContextTable = 0x8207C0C0;
constexpr uint32_t kContextBaseTable = 0x8207C0B4;

// --- `FileSlot` (52 bytes; also the device record of the request handlers) ---
constexpr uint32_t kFileSlotSize = 52;
constexpr uint32_t kFileSlotTable = 0x8207C0B8;  // slot 0 release, slot 1 prepare
constexpr uint32_t kSlotDevice = 8;              // `DeviceTriple`
constexpr rex::Field<FileSlot, uint32_t> kSlotDeviceKind{12};
constexpr uint32_t kSlotNameWords = 20;  // five words taken from the `SaveNameRecord`
constexpr rex::Field<FileSlot, uint32_t> kSlotThumbnail{28};
constexpr rex::Field<FileSlot, uint32_t> kSlotFlags{40};
constexpr rex::Field<FileSlot, uint8_t> kSlotInUse{44};
constexpr rex::Field<FileSlot, uint32_t> kSlotHandle{48};
constexpr uint32_t kSlotReleaseSlot = 0, kSlotPrepareSlot = 1;

// --- `SaveNameRecord` ---
constexpr rex::Field<SaveNameRecord, uint32_t> kNameFile{0};         // narrow file name or 0
constexpr rex::Field<SaveNameRecord, uint32_t> kNameDisplayCell{8};  // cell of the display name

// `ContentOutcome` values of the container and file routines.
constexpr uint32_t kOutcomeOk = 0, kOutcomeFailed = 1, kOutcomeDeviceGone = 2,
                   kOutcomeNoDirectory = 3, kOutcomeCorrupt = 8, kOutcomeNotFound = 9,
                   kOutcomeNoUser = 13;

}  // namespace storage_service
