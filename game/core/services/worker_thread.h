// The lock object over a console critical section and the reference-counted worker thread
// object (also called the thread wrapper), with the thread records they use.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace services {

struct LockObject;    // 40 bytes
struct WorkerThread;  // 40 bytes
struct ThreadRecord;  // 12 bytes: word, handle, id

constexpr uint32_t kLockObjectSize = 40;
constexpr uint32_t kLockObjectTable = 0x820469F4;
constexpr uint32_t kLockSectionOwner = 4;  // the critical-section wrappers take this address
constexpr rex::Field<LockObject, uint32_t> kLockReady{36};  // 1 after construction

constexpr rex::Field<ThreadRecord, uint32_t> kThreadHandle{4};
constexpr rex::Field<ThreadRecord, uint32_t> kThreadId{8};
constexpr uint32_t kThreadRecordSize = 12;
// Special thread records: 0 is the main thread's record, -1 the calling thread.
constexpr rex::GuestRef<ThreadRecord> kMainThreadRecord{0x82D3962C};
constexpr uint32_t kCallingThreadRecord = 0xFFFFFFFF;
constexpr uint32_t kCallingThreadHandle = 0xFFFFFFFE;

constexpr uint32_t kWorkerThreadSize = 40;
constexpr uint32_t kWorkerThreadTable = 0x82046B5C;
constexpr rex::Field<WorkerThread, int32_t> kWorkerReferences{4};
constexpr rex::Field<WorkerThread, uint32_t> kWorkerEntry{8};
constexpr rex::Field<WorkerThread, uint32_t> kWorkerStackSize{12};
constexpr rex::Field<WorkerThread, uint32_t> kWorkerStackBlock{16};  // from the memory service
constexpr uint32_t kWorkerThreadRecord = 20;                         // a `ThreadRecord`
constexpr rex::Field<WorkerThread, int32_t> kWorkerPriority{32};     // -3..3
constexpr rex::Field<WorkerThread, uint8_t> kWorkerStarted{36};

// The memory service object's address (slot 0 hands out a block, slot 1 takes it back).
constexpr uint32_t kMemoryServiceHolder = 0x82D2AE40;

}  // namespace services
