// File workers and their file requests: a request names a file, holds its handle and position
// and carries one pending operation that the worker's thread (or the caller) runs step by step.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace services {

// A file worker (also called `framework::FileDevice`): its file requests, events and thread.
struct FileWorker;
// One request of a file worker, 352 bytes (also called `framework::FileSlot`).
struct FileRequest;

constexpr uint32_t kFileRequestSize = 352;
constexpr uint32_t kFileRequestPathSize = 260;
constexpr uint32_t kFileReadChunk = 0x20000;

// Statuses of a request.
constexpr uint32_t kFileStatusNone = 0;
constexpr uint32_t kFileStatusOpen = 1;
constexpr uint32_t kFileStatusBusy = 2;
constexpr uint32_t kFileStatusFailed = 3;

// Pending operations of a request.
constexpr uint32_t kFileOpNone = 0;
constexpr uint32_t kFileOpOpen = 1;
constexpr uint32_t kFileOpRead = 2;
constexpr uint32_t kFileOpSeek = 3;
constexpr uint32_t kFileOpHold = 4;  // turned into kFileOpHeld by the worker
constexpr uint32_t kFileOpHeld = 5;

// Class-table slots of a request.
constexpr uint32_t kFileRequestPollSlot = 5;
constexpr uint32_t kFileRequestChunkDoneSlot = 7;  // answers 3 to keep the read counters

constexpr uint32_t kFileErrorIo = 2;  // error code of a failed read or write

constexpr rex::Field<FileRequest, uint32_t> kFileOperationArgument{8};
constexpr rex::Field<FileRequest, uint64_t> kFileSize{16};
constexpr rex::Field<FileRequest, uint64_t> kFilePosition{24};
constexpr rex::Field<FileRequest, uint32_t> kFileStatus{32};
constexpr rex::Field<FileRequest, uint32_t> kFileError{36};
constexpr rex::Field<FileRequest, uint32_t> kFileMode{40};    // 0: served on the caller's thread
constexpr rex::Field<FileRequest, uint32_t> kFileHandle{48};  // 0xFFFFFFFF when closed
constexpr uint32_t kFilePath = 56;                            // 8-bit path text while the open runs
constexpr rex::Field<FileRequest, uint32_t> kFileReadRemaining{56};
constexpr rex::Field<FileRequest, uint32_t> kFileReadDestination{60};
constexpr rex::Field<FileRequest, uint64_t> kFileSeekOffset{56};
constexpr rex::Field<FileRequest, uint32_t> kFileSeekOrigin{64};  // 0 start, 1 current, 2 end
constexpr rex::Field<FileRequest, uint32_t> kFilePendingOp{320};
constexpr rex::Field<FileRequest, uint8_t> kFileCancel{324};
constexpr rex::Field<FileRequest, rex::GuestRef<FileWorker>> kFileOwner{328};

constexpr uint32_t kWorkerDescription = 4;  // 256-byte text
constexpr uint32_t kWorkerDescriptionSize = 256;
constexpr rex::Field<FileWorker, int32_t> kWorkerRegistered{260};
constexpr rex::Field<FileWorker, int32_t> kWorkerError{264};
constexpr rex::Field<FileWorker, int32_t> kWorkerRecordCount{268};
constexpr rex::Field<FileWorker, uint32_t> kWorkerWakeEvent{272};  // records, without a thread
constexpr rex::Field<FileWorker, uint32_t> kWorkerCompletionEvent{276};
constexpr rex::Field<FileWorker, uint32_t> kWorkerThread{280};
constexpr rex::Field<FileWorker, uint32_t> kWorkerRecords{284};
constexpr rex::Field<FileWorker, uint32_t> kWorkerCurrent{288};
constexpr rex::Field<FileWorker, uint32_t> kWorkerErrorCallback{292};
constexpr rex::Field<FileWorker, uint32_t> kWorkerErrorContext{296};

}  // namespace services
