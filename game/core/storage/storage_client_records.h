// Records of the game side of storage: the `StorageFacade` (one word: the client), the 512-byte
// `StorageClient` that runs one storage operation at a time, and its `StorageRequestTracker`
// that sequences up to three `TrackerStep`s per chain.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace storage_service {

struct StorageClient;
struct StorageRequestTracker;

using ClientRef = rex::GuestRef<StorageClient>;
using TrackerRef = rex::GuestRef<StorageRequestTracker>;

constexpr uint32_t kFacadeHolder = 0x82D40EF0;   // the facade's address, 0 = no client
constexpr uint32_t kServiceHolder = 0x82D40F20;  // the client's `StorageService`

// --- `StorageClient` (512 bytes) ---
constexpr uint32_t kClientSize = 512;
constexpr uint32_t kClientPlatform = 0x000;  // five words of the `StoragePlatformRecord`
constexpr rex::Field<StorageClient, uint32_t> kClientCallbacks{0x014};  // `StorageUiCallbacks`
constexpr rex::Field<StorageClient, uint32_t> kClientService{0x018};
constexpr rex::Field<StorageClient, rex::GuestRef<StorageRequestTracker>> kClientTracker{0x01C};
constexpr uint32_t kClientSettings = 0x020;  // 19 words of `StorageSettings`
constexpr uint32_t kSettingsWords = 19;
constexpr uint32_t kClientDevice = 0x06C;  // selected `DeviceTriple`
constexpr uint32_t kClientWatchedDevice = 0x078;
constexpr rex::Field<StorageClient, uint8_t> kClientWatchFlag{0x084};
constexpr rex::Field<StorageClient, uint32_t> kOperationState{0x088};
constexpr rex::Field<StorageClient, uint32_t> kStepWord{0x08C};
constexpr rex::Field<StorageClient, uint32_t> kWaitWord{0x090};
constexpr rex::Field<StorageClient, uint8_t> kMessageShown{0x094};
constexpr rex::Field<StorageClient, uint32_t> kSuppressMask{0x098};
constexpr rex::Field<StorageClient, uint32_t> kForceMask{0x09C};
constexpr rex::Field<StorageClient, uint8_t> kClientFlagA0{0x0A0};
constexpr rex::Field<StorageClient, uint32_t> kWatchMode{0x0A4};
constexpr uint32_t kClientCheckReport = 0x0A8;  // `CheckReport`
constexpr uint32_t kClientEntryCopy = 0x110;    // 44-byte enumeration entry copy
constexpr rex::Field<StorageClient, uint32_t> kDeviceRegistration{0x13C};
constexpr rex::Field<StorageClient, uint32_t> kPendingDevice{0x1F8};
constexpr uint32_t kClientArrays[3] = {0x1D8, 0x1DC, 0x1E0};  // of the name-matching step

// Service slots the client calls.
constexpr uint32_t kServiceDestroySlot = 1, kServiceCheckSlot = 4, kServiceReplySlot = 21,
                   kServiceRegisterSlot = 24, kServiceWatchOffSlot = 36;

// --- `StorageRequestTracker` (324 bytes) ---
constexpr uint32_t kTrackerSize = 324;
constexpr rex::Field<StorageRequestTracker, uint32_t> kTrackerClient{0x000};
constexpr rex::Field<StorageRequestTracker, uint32_t> kTrackerCallbacks{0x004};
constexpr uint32_t kTrackerSteps = 0x008;  // three `TrackerStep`s of 88 bytes
constexpr uint32_t kStepSize = 88;
constexpr rex::Field<StorageRequestTracker, uint32_t> kTrackerDepth{0x110};
constexpr rex::Field<StorageRequestTracker, uint32_t> kTrackerMode{0x114};
constexpr rex::Field<StorageRequestTracker, uint32_t> kTrackerWatchWord{0x118};
constexpr rex::Field<StorageRequestTracker, uint8_t> kTrackerCreationFailed{0x11C};
constexpr rex::Field<StorageRequestTracker, uint8_t> kTrackerErrorLatch{0x11D};
constexpr rex::Field<StorageRequestTracker, uint32_t> kTrackerLastError{0x120};
constexpr rex::Field<StorageRequestTracker, uint8_t> kTrackerWatchReported{0x124};
constexpr uint32_t kTrackerCheckReport = 0x128;  // `CheckReport`
constexpr rex::Field<StorageRequestTracker, uint8_t> kTrackerWatchFlag{0x140};

constexpr uint32_t StepAt(TrackerRef tracker, uint32_t index) {
  return tracker + kTrackerSteps + kStepSize * index;
}

// Tracker modes.
constexpr uint32_t kModeIdle = 0, kModeCheck = 1, kModeSaveChain = 2, kModeEnumeration = 64,
                   kModeSelection = 128, kModeWatch = 256;

}  // namespace storage_service
