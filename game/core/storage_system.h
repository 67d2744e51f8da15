// The storage record (`StorageSystem`, guest 0x828CC5A0): the requested storage task, the task
// state words, the message block the menus show and answer, the start-up state, the profile and
// content-save data and the worker. Also the fields of the records the storage tasks read: the
// `StorageManager`'s result words, `ProfileSlot` and `ContentData`.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace storage {

struct StorageSystem;   // the storage record
struct StorageManager;  // the system services' storage manager, embedded at +22532
struct ProfileSlot;     // one slot of the profile content (7032 bytes)
struct ContentData;     // the console's saved-content description (308 bytes)

using SystemRef = rex::GuestRef<StorageSystem>;
using ManagerRef = rex::GuestRef<StorageManager>;
using SlotRef = rex::GuestRef<ProfileSlot>;
template <typename T>
using SystemField = rex::Field<StorageSystem, T>;

constexpr SystemRef kStorageSystem{0x828CC5A0};

constexpr SystemField<uint32_t> kTaskKind{0};
// State words of the task kinds (kind 1 +4, 2 +8, 3 +16, 4 +12, 5 +20, 6 +24, 7 +28, 8 +32,
// 9 +36, 10 +40, 11 +44, 12 +48).
constexpr SystemField<uint32_t> kProfileStartState{8};    // kind 2
constexpr SystemField<uint32_t> kProfileLoadState{12};    // kind 4
constexpr SystemField<uint32_t> kProfileSaveState{16};    // kind 3
constexpr SystemField<uint32_t> kQuestionTaskState{20};   // kind 5
constexpr SystemField<uint32_t> kProfileUpdateState{24};  // kind 6
constexpr SystemField<uint32_t> kMessageTaskState{28};    // kind 7
constexpr SystemField<uint32_t> kContentSaveState{36};    // kind 9
constexpr SystemField<uint32_t> kWorkerState{48};  // kind 12's state word, guarded by kWorkerLock
constexpr uint32_t kMessageText = 52;              // char[1024], UTF-8
constexpr uint32_t kMessageTextSize = 1024;
constexpr SystemField<uint32_t> kBusy{1076};  // busy indicator for the menus
constexpr uint32_t kButtonLabels = 1080;      // four char[64]
constexpr uint32_t kButtonLabelSize = 64;
constexpr uint32_t kFourthLabel = 1272;
constexpr uint32_t kSlot44Utf8 = 1336;  // char[64]
constexpr SystemField<uint32_t> kButtonCount{1400};
constexpr SystemField<int32_t> kWord1404{1404};
constexpr SystemField<uint32_t> kMessageNumber{1408};  // number shown by the profile save's message
constexpr SystemField<uint8_t> kSkipQuestions{1412};
constexpr SystemField<uint8_t> kMessageChanged{1413};
constexpr SystemField<uint8_t> kAwaitingAnswer{1414};
constexpr SystemField<uint8_t> kManagerBusy{1415};
constexpr SystemField<uint8_t> kTaskFinished{1416};
constexpr SystemField<uint8_t> kKeyboardClosed{1417};
constexpr SystemField<uint8_t> kMenuFlag1418{1418};
constexpr SystemField<uint8_t> kDeviceChoiceKept{1419};  // written by the device choice (kind 5)
constexpr SystemField<uint8_t> kProfileFollowUp{1420};   // first-device-operation request
constexpr SystemField<uint8_t> kSlotChoiceOpen{1421};
constexpr SystemField<uint8_t> kSaveAnswer{1422};
constexpr SystemField<uint8_t> kKeyboardOpen{1423};
constexpr SystemField<uint8_t> kSaveSucceeded{1424};  // content save's success flag
constexpr SystemField<uint32_t> kStartupState{1428};  // `StorageStartState`
constexpr SystemField<int32_t> kChosenButton{1432};   // -1 = none
constexpr SystemField<int32_t> kChosenSlot{1436};
constexpr SystemField<int32_t> kActiveSlot{1440};  // slot last written or being loaded
constexpr SystemField<int32_t> kSlotCopy{1444};    // profile slot copy, -1 at start
constexpr SystemField<uint32_t> kMenuValue{1448};
constexpr SystemField<uint32_t> kOperationWord16{1452};
constexpr SystemField<uint32_t> kOperationWord20{1456};
constexpr SystemField<uint32_t> kContentRequestAddr{1460};
constexpr SystemField<uint32_t> kContentDescriptionAddr{1464};
constexpr SystemField<uint32_t> kThumbnailRecordAddr{1468};  // manager +52276
constexpr SystemField<uint32_t> kContentListAddr{1472};
constexpr SystemField<uint32_t> kManager52384Addr{1476};
constexpr SystemField<uint32_t> kContentNameAddr{1480};
constexpr uint32_t kKeyboardDefault = 1484;                                         // UTF-16[64]
constexpr uint32_t kDisplayNameAddrs = 1612;                                        // three words
constexpr uint32_t kContentStrings[] = {2008, 1624, 1688, 1752, 1816, 1880, 1944};  // char[64] each
constexpr uint32_t kContentStringSize = 64;
constexpr uint32_t kSlotNames = 1624;          // three char[64]
constexpr uint32_t kDisplayNameCopies = 1816;  // three char[64]
constexpr uint32_t kTypedName = 2008;          // char[64]
constexpr uint32_t kDateText = 2072;           // UTF-16[32]
constexpr uint32_t kDurationText = 2136;       // UTF-16[64]
constexpr uint32_t kTypedDisplayName = 2200;   // UTF-16[32]
constexpr uint32_t kSlotInUse = 2264;          // three bytes
constexpr uint32_t kSlotDamaged = 2267;        // three bytes
constexpr SystemField<uint8_t> kImageSource{2270};
constexpr uint32_t kFileNameBase1 = 2271;  // char[32]
constexpr uint32_t kFileNameBase2 = 2303;  // char[32]
constexpr SystemField<int32_t> kFirstFreeSlot{2336};
constexpr SystemField<uint32_t> kSavesPresent{2340};
constexpr SystemField<uint32_t> kMostFiles{2344};  // background load: files to read at most
constexpr SystemField<uint32_t> kEnumCount{2348};
constexpr SystemField<uint32_t> kFilesFound{2352};  // background load: matching files so far
constexpr SystemField<uint32_t> kImageBuffer{2356};
constexpr SystemField<uint32_t> kReadBuffer{2360};  // background load's 16 KiB read buffer
constexpr SystemField<uint32_t> kSaveListener{2364};
constexpr uint32_t kEnumBuffer = 2368;  // 64 `ContentData`
constexpr uint32_t kEnumBufferSize = 0x4D00;
constexpr rex::SubRecord<StorageSystem, ContentData> kNewContent{22080};
constexpr SystemField<uint32_t> kDeviceId{22388};
constexpr SystemField<uint32_t> kSelectorFlags{22392};
constexpr SystemField<uint8_t> kDeviceRemoved{22396};
constexpr uint32_t kAsyncCall = 22400;  // 28 bytes; event at +12
constexpr uint32_t kAsyncCallSize = 28;
constexpr uint32_t kReadOverlapped = 22428;  // 20 bytes; event at +16 (22444)
constexpr uint32_t kReadOverlappedSize = 20;
constexpr uint32_t kFileOverlapped = 22448;  // 20 bytes; event at +16
constexpr uint32_t kFileOverlappedSize = 20;
constexpr SystemField<uint32_t> kContentEvent{22468};
constexpr SystemField<uint32_t> kReadEvent{22472};
constexpr SystemField<uint32_t> kWriteEvent{22476};
constexpr SystemField<uint32_t> kReadFile{22480};  // file handle of the reads, 0 = none
constexpr SystemField<uint32_t> kFileHandle{22484};
constexpr uint32_t kWorkerLock = 22488;  // critical section
constexpr SystemField<uint32_t> kWorkerThread{22516};
constexpr SystemField<uint32_t> kMarkerThread{22520};  // writer thread of task kind 1
constexpr SystemField<uint32_t> kLoadCallback{22524};  // background load's per-file callback
constexpr SystemField<uint32_t> kLoadCallbackArg{22528};
constexpr uint32_t kManager = 22532;             // the `StorageManager` (ManagerOf)
constexpr uint32_t kManagerText = 22560;         // the manager's text buffer (manager +28)
constexpr uint32_t kTextTableSlots = 74932;      // `StorageTextTable`: 78 text addresses
constexpr uint32_t kContentDisplayName = 75244;  // up to 19 bytes
constexpr uint32_t kProfileContent = 75280;      // three `ProfileSlot`
constexpr uint32_t kProfileContentSize = 21096;

// The state words of task kinds 1 to 12.
constexpr uint32_t kTaskStateOffset[13] = {0, 4, 8, 16, 12, 20, 24, 28, 32, 36, 40, 44, 48};

// `StorageManager` sub-records and fields, by offset in the manager.
constexpr uint32_t kManagerContentRequest = 35552;
constexpr uint32_t kManagerContentDescription = 35568;
constexpr uint32_t kManagerContentList = 35676;
constexpr uint32_t kManagerContentName = 35692;
constexpr rex::Field<StorageManager, uint32_t> kManagerResult{
    16};  // result code of the last operation
constexpr rex::Field<StorageManager, uint32_t> kManagerOutcome{
    20};  // outcome of the last operation
constexpr rex::Field<StorageManager, uint32_t> kManagerResult24{24};  // a further result word
constexpr rex::Field<StorageManager, uint8_t> kManagerAbandon{93};
constexpr rex::Field<StorageManager, uint8_t> kManagerAsking{192};  // it asks a question itself
constexpr uint32_t kManagerDeviceSlot = 20;  // virtual slot: the selected device id, 0 = none
constexpr uint32_t kManagerTaskStatus = 96;  // the current task's 44-byte status block
constexpr rex::Field<StorageManager, uint32_t> kManagerBusyWord{32988};
constexpr rex::Field<StorageManager, uint32_t> kManagerRequestedState{32984};  // 1 to 4, 0 = none
// Task arguments and flags, the step holder and the record's buffers (system services).
constexpr rex::Field<StorageManager, uint8_t> kManagerFlag92{92};
constexpr rex::Field<StorageManager, uint32_t> kManagerBuffer{140};  // freed on release
// The holder through which the storage step functions reach the current step object.
constexpr rex::Field<StorageManager, uint32_t> kManagerStepHolder{144};
constexpr rex::Field<StorageManager, uint32_t> kManagerSecondBuffer{148};  // freed on release
constexpr rex::Field<StorageManager, uint8_t> kManagerFlag193{193};
constexpr rex::Field<StorageManager, uint8_t> kManagerArgumentsSet{194};
constexpr rex::Field<StorageManager, uint32_t> kManagerWord204{204};
constexpr rex::Field<StorageManager, uint32_t> kManagerReleased{32980};  // 55 once released
constexpr uint32_t kManagerBlock32992 = 32992;
constexpr uint32_t kManagerRecords128 = 35040;  // 128-byte records
constexpr uint32_t kManagerRecords64 = 35700;   // 64-byte records
// The storage operation's two buffers, the texts-changed and option bytes, and the content
// request's words (system services).
constexpr rex::Field<StorageManager, uint32_t> kManagerOperationBuffer1{184};
constexpr rex::Field<StorageManager, uint32_t> kManagerOperationBuffer2{188};
constexpr rex::Field<StorageManager, uint8_t> kManagerTextsChanged{195};
constexpr rex::Field<StorageManager, uint8_t> kManagerRequestOption{196};
constexpr rex::Field<StorageManager, uint32_t> kManagerContentWord{35668};
constexpr rex::Field<StorageManager, uint32_t> kManagerContentListPointer{35688};
// Set by the system tasks; forces the storage step's ready answer.
constexpr rex::Field<StorageManager, uint8_t> kManagerStorageFlag{52396};
constexpr uint32_t kManagerContentSlot = 21;  // virtual slot: open the content

// `ProfileSlot` (7032 bytes).
constexpr uint32_t kProfileSlotSize = 7032;
constexpr uint32_t kProfileVersion = 31;
constexpr rex::Field<ProfileSlot, uint32_t> kSlotVersion{0};
constexpr rex::Field<ProfileSlot, uint32_t> kSlotTimestamp{96};
constexpr rex::Field<ProfileSlot, float> kSlotDuration{100};
constexpr rex::Field<ProfileSlot, uint32_t> kSlotNameIndex{160};
constexpr rex::Field<ProfileSlot, uint32_t> kSlotCountA{164};
constexpr rex::Field<ProfileSlot, uint32_t> kSlotCountB{168};
constexpr rex::Field<ProfileSlot, uint32_t> kSlotNumber{172};

// `ContentData` (308 bytes), the console's saved-content description.
constexpr uint32_t kContentDataSize = 308;
constexpr rex::Field<ContentData, uint32_t> kContentDevice{0};
constexpr rex::Field<ContentData, uint32_t> kContentType{4};
constexpr uint32_t kContentDataName = 8;        // UTF-16[128]
constexpr uint32_t kContentDataFileName = 264;  // char[42]
constexpr uint32_t kContentFileNameSize = 42;

// The active profile: the profile image record and its `ProfileSlot` at +24.
constexpr uint32_t kProfileImageRecord = 0x82821798;
constexpr SlotRef kActiveProfileSlot{0x828217B0};

// The embedded `StorageManager`.
constexpr ManagerRef ManagerOf(SystemRef s) { return ManagerRef(s + kManager); }
// The `ProfileSlot` of profile slot i in the profile content.
constexpr SlotRef SlotRecord(SystemRef s, uint32_t i) {
  return SlotRef(s + kProfileContent + kProfileSlotSize * i);
}

}  // namespace storage
