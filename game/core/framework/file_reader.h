// The asynchronous file reader (`FileReader`, `MainGameObject` +2736): a ring of 24 requests
// served one at a time through the file device, with compressed files inflated in place by a
// worker thread (`InflateJob`). Also the fields of the file device and its slots that the
// reader uses.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace framework {

struct FileReader;
struct FileRequest;  // 92 bytes
struct InflateJob;
struct FileDevice;  // the game's file device (system services)
struct FileSlot;    // one open file of the device

using ReaderRef = rex::GuestRef<FileReader>;
using RequestRef = rex::GuestRef<FileRequest>;
using JobRef = rex::GuestRef<InflateJob>;

constexpr uint32_t kRequestCount = 24;
constexpr uint32_t kRequestSize = 92;
constexpr uint32_t kRequestNameSize = 64;  // with its NUL

constexpr rex::Field<FileReader, uint32_t> kOpenSlot{2208};  // current `FileSlot`, 0 = none
constexpr rex::Field<FileReader, uint8_t> kCompleteMark{2212};
constexpr rex::Field<FileReader, uint8_t> kReadPending{2213};
constexpr rex::Field<FileReader, uint32_t> kHeadIndex{2216};
constexpr rex::Field<FileReader, uint32_t> kTailIndex{2220};
constexpr rex::Field<FileReader, uint32_t> kRequestCounter{2224};

constexpr rex::Field<FileRequest, uint32_t> kCompletionByte{64};  // address of the caller's byte
constexpr rex::Field<FileRequest, uint32_t> kBuffer{68};
constexpr rex::Field<FileRequest, uint32_t> kBufferSize{72};
constexpr rex::Field<FileRequest, uint16_t> kTicket{76};  // 0 = entry free
constexpr rex::Field<FileRequest, uint16_t> kCompressedMark{78};
constexpr rex::Field<FileRequest, uint16_t> kInflatedMark{80};
constexpr rex::Field<FileRequest, uint32_t> kCompressedAt{84};
constexpr rex::Field<FileRequest, uint32_t> kCompressedSize{88};

constexpr JobRef kInflateJob{0x82825C24};
constexpr rex::Field<InflateJob, rex::GuestRef<FileRequest>> kJobRequest{0};
constexpr rex::Field<InflateJob, rex::GuestRef<FileReader>> kJobReader{4};
constexpr rex::Field<InflateJob, uint32_t> kJobThread{8};
constexpr rex::Field<InflateJob, uint8_t> kJobStarted{17};
constexpr uint32_t kJobRunning = 18;  // u8, shared with the worker
constexpr rex::Field<InflateJob, uint32_t> kArenaBase{24};
constexpr rex::Field<InflateJob, uint32_t> kArenaNext{28};
constexpr rex::Field<InflateJob, uint32_t> kArenaSize{32};

// `MainGameObject` +2672 holds the device.
constexpr uint32_t kFileDeviceWord = 0x82847050;
constexpr rex::Field<FileDevice, uint32_t> kLastResult{264};
constexpr uint32_t kDeviceStateOffset = 4;  // class-table byte offsets
constexpr uint32_t kDeviceUnreadable = 6;
constexpr rex::Field<FileSlot, uint64_t> kFileSize{16};
constexpr uint32_t kSlotCloseOffset = 4;
constexpr uint32_t kSlotReadOffset = 8;
constexpr uint32_t kSlotStateOffset = 28;
constexpr uint32_t kSlotBusy = 2;
constexpr uint32_t kOpenForReading = 17;

constexpr uint32_t kFrontEndMovie = 0x82A532C8;  // no file is opened while it plays

}  // namespace framework
