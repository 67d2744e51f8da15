// The storage record (`StorageSystem`, guest 0x828CC5A0): the requested storage task, the task
// state words, the message block the menus show and answer, the start-up state and the worker.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace storage {

constexpr uint32_t kStorageSystem = 0x828CC5A0;

constexpr rex::Field<uint32_t> kTaskKind{0};
constexpr rex::Field<uint32_t> kWorkerState{48};   // kind 12's state word, guarded by kWorkerLock
constexpr uint32_t kMessageText = 52;              // char[1024], UTF-8
constexpr uint32_t kMessageTextSize = 1024;
constexpr rex::Field<uint32_t> kBusy{1076};        // busy indicator for the menus
constexpr uint32_t kButtonLabels = 1080;           // four char[64]
constexpr uint32_t kSlot44Utf8 = 1336;             // char[64]
constexpr rex::Field<uint32_t> kButtonCount{1400};
constexpr rex::Field<int32_t> kWord1404{1404};
constexpr rex::Field<uint32_t> kWord1408{1408};
constexpr rex::Field<uint8_t> kByte1412{1412};
constexpr rex::Field<uint8_t> kMessageChanged{1413};
constexpr rex::Field<uint8_t> kAwaitingAnswer{1414};
constexpr rex::Field<uint8_t> kManagerBusy{1415};
constexpr rex::Field<uint8_t> kTaskFinished{1416};
constexpr rex::Field<uint8_t> kMenuFlag1418{1418};
constexpr rex::Field<uint8_t> kProfileFollowUp{1420};  // first-device-operation request
constexpr rex::Field<uint8_t> kByte1421{1421};
constexpr rex::Field<uint8_t> kByte1422{1422};
constexpr rex::Field<uint8_t> kByte1423{1423};
constexpr rex::Field<uint32_t> kStartupState{1428};    // `StorageStartState`
constexpr rex::Field<int32_t> kChosenButton{1432};     // -1 = none
constexpr rex::Field<int32_t> kSlotCopy{1444};         // profile slot copy, -1 at start
constexpr rex::Field<uint32_t> kMenuValue{1448};
constexpr rex::Field<uint32_t> kOperationWord16{1452};
constexpr rex::Field<uint32_t> kOperationWord20{1456};
constexpr rex::Field<uint32_t> kContentRequestAddr{1460};
constexpr rex::Field<uint32_t> kContentDescriptionAddr{1464};
constexpr rex::Field<uint32_t> kManager52276Addr{1468};
constexpr rex::Field<uint32_t> kContentListAddr{1472};
constexpr rex::Field<uint32_t> kManager52384Addr{1476};
constexpr rex::Field<uint32_t> kContentNameAddr{1480};
constexpr uint32_t kDisplayNameAddrs = 1612;           // three words
constexpr uint32_t kContentStrings[] = {2008, 1624, 1688, 1752, 1816, 1880, 1944};  // char[64] each
constexpr uint32_t kContentStringSize = 64;
constexpr uint32_t kSlotInUse = 2264;                  // three bytes
constexpr uint32_t kSlotDamaged = 2267;                // three bytes
constexpr uint32_t kFileNameBase1 = 2271;              // char[32]
constexpr uint32_t kFileNameBase2 = 2303;              // char[32]
constexpr rex::Field<int32_t> kFirstFreeSlot{2336};
constexpr rex::Field<uint32_t> kWord22388{22388};
constexpr uint32_t kWorkerLock = 22488;                // critical section
constexpr rex::Field<uint32_t> kWorkerThread{22516};
constexpr uint32_t kManager = 22532;                   // the `StorageManager`
constexpr uint32_t kManagerText = 22560;               // the manager's text buffer (manager +28)
constexpr uint32_t kTextTableSlots = 74932;            // `StorageTextTable`: 78 text addresses
constexpr uint32_t kContentDisplayName = 75244;        // up to 19 bytes

// The state words of task kinds 1 to 12.
constexpr uint32_t kTaskStateOffset[13] = {0, 4, 8, 16, 12, 20, 24, 28, 32, 36, 40, 44, 48};

// `StorageManager` sub-records, by offset in the manager.
constexpr uint32_t kManagerContentRequest = 35552;
constexpr uint32_t kManagerContentDescription = 35568;
constexpr uint32_t kManagerContentList = 35676;
constexpr uint32_t kManagerContentName = 35692;

}  // namespace storage
