// The storage worker thread: the slow half of the background load. It shows the device selector,
// enumerates the device's saved games and, for every package whose file name holds the chosen
// pattern, reads one fixed-size file into the read buffer and hands it to the load's callback.
// Its whole state is the worker state word, read and written under the worker lock; it suspends
// itself whenever the main thread has to act next.
#include <cstring>

#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "rex/kernel/critical_section.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr uint32_t kSaveRoot = 0x820134FC;    // root name of the save packages
constexpr uint32_t kPathFormat = 0x820134F0;  // "%s" format of the file inside a package
constexpr uint32_t kSavedGame = 1;
constexpr uint32_t kListFlags = 64;
constexpr uint32_t kListSize = 64;
constexpr uint32_t kReadSize = 16384;
constexpr uint32_t kPathSize = 260;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;
constexpr uint32_t kPendingNoWait = 996;
constexpr uint32_t kPending = 997;

enum WorkerState : uint32_t {
  kShowSelector = 2,
  kAwaitSelector = 3,
  kDeviceChosen = 4,
  kEnumerate = 5,
  kNextPackage = 6,
  kAwaitOpen = 7,
  kReadTheFile = 8,
  kHandOver = 9,
  kListDone = 12,
  kFailed = 13,
};

int8_t User(const uint8_t* base) {
  return static_cast<int8_t>(sign_in::kCurrentUser.Load(base, sign_in::kWatcher));
}

void Lock(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::Call(ctx, base, __imp__RtlEnterCriticalSection, s + kWorkerLock);
}
void Unlock(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::Call(ctx, base, __imp__RtlLeaveCriticalSection, s + kWorkerLock);
}

void SetState(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t state) {
  Lock(ctx, base, s);
  kWorkerState.Store(base, s, state);
  Unlock(ctx, base, s);
}

// Writes the state, then suspends this thread until the main thread resumes it.
void Park(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t state) {
  SetState(ctx, base, s, state);
  ppc::Call(ctx, base, sub_825AEF40, kWorkerThread.Load(base, s));
}

void Memset(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t value, uint32_t size) {
  ppc::Call(ctx, base, sub_8259D300, dest, value, size);
}

uint32_t CreateEvent(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_825AE968, 0u, 0u, 0u, 0u).u32();
}

uint32_t Entry(SystemRef s, uint32_t index) { return s + kEnumBuffer + kContentDataSize * index; }
uint32_t CurrentEntry(const uint8_t* base, SystemRef s) {
  return Entry(s, static_cast<uint32_t>(kFirstFreeSlot.Load(base, s)));
}

void ZeroReadBuffer(PPCContext& ctx, uint8_t* base, SystemRef s) {
  Memset(ctx, base, kReadBuffer.Load(base, s), 0, kReadSize);
}

void ShowSelector(PPCContext& ctx, uint8_t* base, SystemRef s) {
  Memset(ctx, base, s + kAsyncCall, 0, kAsyncCallSize);
  ppc::Call(ctx, base, sub_825AF690, User(base), kSavedGame, 0u, uint64_t{0}, s + kDeviceId.offset,
            s + kAsyncCall);
  SetState(ctx, base, s, kAwaitSelector);
}

void AwaitSelector(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const uint32_t result = ppc::Call(ctx, base, sub_825AED68, s + kAsyncCall, 0u, 1u).u32();
  if (result == 0) {
    Park(ctx, base, s, kDeviceChosen);
  } else if (result != kPendingNoWait && result != kPending) {
    Park(ctx, base, s, kFailed);
  }
}

void Enumerate(PPCContext& ctx, uint8_t* base, SystemRef s) {
  kBusy.Store(base, s, 1);
  Memset(ctx, base, s + kEnumBuffer, 0, kEnumBufferSize);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t size_out = frame.local(), handle_out = frame.local(4), count_out = frame.local(8);
  StoreU32(base, handle_out, 0);
  StoreU32(base, count_out, 0);
  ppc::Call(ctx, base, sub_825AF1A8, User(base), kDeviceId.Load(base, s), kSavedGame, kListFlags,
            kListSize, size_out, handle_out);
  const uint32_t handle = LoadU32(base, handle_out);
  const uint32_t result =
      ppc::Call(ctx, base, sub_825AE950, handle, s + kEnumBuffer, kEnumBufferSize, count_out, 0u)
          .u32();
  ppc::Call(ctx, base, sub_825AED30, handle);
  kEnumCount.Store(base, s, 0);
  if (result != 0) {
    Park(ctx, base, s, kFailed);
    return;
  }
  const uint32_t count = LoadU32(base, count_out);
  kEnumCount.Store(base, s, count < kListSize ? count : kListSize);
  SetState(ctx, base, s, kNextPackage);
}

bool Matches(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t entry) {
  if (kContentType.Load(base, rex::GuestRef<ContentData>(entry)) != kSavedGame) return false;
  const uint32_t pattern = s + (kImageSource.Load(base, s) != 0 ? kFileNameBase2 : kFileNameBase1);
  return ppc::Call(ctx, base, sub_8259D9B8, entry + kContentDataFileName, pattern).u32() != 0;
}

void NextPackage(PPCContext& ctx, uint8_t* base, SystemRef s) {
  kReadFile.Store(base, s, 0);
  kReadEvent.Store(base, s, 0);
  for (;;) {
    const uint32_t index = static_cast<uint32_t>(kFirstFreeSlot.Load(base, s));
    const uint32_t count = kEnumCount.Load(base, s);
    if (index >= count || kFilesFound.Load(base, s) >= kMostFiles.Load(base, s)) {
      Park(ctx, base, s, kListDone);
      return;
    }
    if (Matches(ctx, base, s, Entry(s, index))) break;
    kFirstFreeSlot.Store(base, s, static_cast<int32_t>(index + 1));
    if (index + 1 >= count) return;  // the next step parks
  }
  kFilesFound.Store(base, s, kFilesFound.Load(base, s) + 1);
  const uint32_t event = CreateEvent(ctx, base);
  kContentEvent.Store(base, s, event);
  if (event == 0) return;  // the same entry is tried again
  Memset(ctx, base, s + kAsyncCall, 0, kAsyncCallSize);
  StoreU32(base, s + kAsyncCall + 12, event);
  ppc::Call(ctx, base, sub_825AF168, User(base), kSaveRoot, CurrentEntry(base, s), kOpenExisting,
            0u, 0u, s + kAsyncCall);
  SetState(ctx, base, s, kAwaitOpen);
}

void AwaitOpen(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const uint32_t result = ppc::Call(ctx, base, sub_825AED68, s + kAsyncCall, 0u, 1u).u32();
  if (result == kPending) return;
  if (result == 0) {
    SetState(ctx, base, s, kReadTheFile);
    return;
  }
  ZeroReadBuffer(ctx, base, s);
  SetState(ctx, base, s, kHandOver);
}

void ReadPackageFile(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, kPathSize);
  const uint32_t path = frame.local();
  Memset(ctx, base, path, 0, kPathSize);
  ppc::Call(ctx, base, sub_8259D1B0, path, kPathFormat,
            CurrentEntry(base, s) + kContentDataFileName);
  const uint32_t file =
      ppc::Call(ctx, base, sub_825AF2F0, path, 0x10000000u, 7u, 0u, kOpenExisting, 0x80u, 0u).u32();
  kReadFile.Store(base, s, file);
  if (file == kInvalidHandle) {
    ZeroReadBuffer(ctx, base, s);
    kReadFile.Store(base, s, 0);
    SetState(ctx, base, s, kHandOver);
    return;
  }
  Memset(ctx, base, s + kReadOverlapped, 0, kReadOverlappedSize);
  const uint32_t event = CreateEvent(ctx, base);
  kReadEvent.Store(base, s, event);
  if (event == 0) return;  // the step is repeated
  StoreU32(base, s + kReadOverlapped + 16, event);
  if (ppc::Call(ctx, base, sub_825AF500, file, kReadBuffer.Load(base, s), kReadSize, 0u, 0u)
          .u32() == 0) {
    ZeroReadBuffer(ctx, base, s);
  }
  SetState(ctx, base, s, kHandOver);
}

void HandOver(PPCContext& ctx, uint8_t* base, SystemRef s) {
  if (const uint32_t file = kReadFile.Load(base, s)) ppc::Call(ctx, base, sub_825AED30, file);
  if (const uint32_t event = kReadEvent.Load(base, s)) ppc::Call(ctx, base, sub_825AED30, event);
  kReadFile.Store(base, s, 0);
  kReadEvent.Store(base, s, 0);
  Memset(ctx, base, s + kAsyncCall, 0, kAsyncCallSize);
  ppc::Call(ctx, base, sub_825AF190, kSaveRoot, 0u);
  if (const uint32_t event = kContentEvent.Load(base, s)) {
    ppc::Call(ctx, base, sub_825AED30, event);
    kContentEvent.Store(base, s, 0);
  }
  Lock(ctx, base, s);
  const uint32_t buffer =
      ppc::CallAddress(ctx, base, kLoadCallback.Load(base, s),
                       CurrentEntry(base, s) + kContentDataFileName, kLoadCallbackArg.Load(base, s))
          .u32();
  kReadBuffer.Store(base, s, buffer);
  Unlock(ctx, base, s);
  kFirstFreeSlot.Store(base, s, kFirstFreeSlot.Load(base, s) + 1);
  SetState(ctx, base, s, kNextPackage);
}
}  // namespace

// The worker's start routine: r3 = the storage record; steps for ever.
PPC_FUNC_IMPL(__imp__sub_82110A80) {
  const uint32_t s = ctx.r3.u32;
  for (;;) ppc::Call(ctx, base, sub_82104E58, s);
}

// One step of the worker: r3 = the storage record.
PPC_FUNC_IMPL(__imp__sub_82104E58) {
  const SystemRef s(ctx.r3.u32);
  Lock(ctx, base, s);
  const uint32_t state = kWorkerState.Load(base, s);
  Unlock(ctx, base, s);
  switch (state) {
    case kShowSelector:
      return ShowSelector(ctx, base, s);
    case kAwaitSelector:
      return AwaitSelector(ctx, base, s);
    case kEnumerate:
      return Enumerate(ctx, base, s);
    case kNextPackage:
      return NextPackage(ctx, base, s);
    case kAwaitOpen:
      return AwaitOpen(ctx, base, s);
    case kReadTheFile:
      return ReadPackageFile(ctx, base, s);
    case kHandOver:
      return HandOver(ctx, base, s);
    default:
      return;  // 0, 1, 4 and above 9: nothing to do
  }
}
