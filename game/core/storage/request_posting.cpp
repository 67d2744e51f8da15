// Posting of storage requests by the game side: each method fills the static request record of
// its kind under the lock of the service's platform object and adds it to the queue. The worker
// serves it on a later pass; nothing here waits.
#include <functional>

#include "game/core/storage/save_names.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kPlatformObject = 0x18;  // service: object whose slots 3 and 4 lock, unlock
constexpr uint32_t kTextLookup = 0x10;      // service: message text lookup function
constexpr uint32_t kClearSlot = 1;
constexpr uint32_t kNameField = 0x34;  // device name of kinds 4, 5/6 and 7 (28 characters)
constexpr uint32_t kWideField = 0x2C, kWideUnits = 36;  // a wide name runs up to +0x74
constexpr uint32_t kNarrowField = 0x74, kNarrowSize = 36;
constexpr uint32_t kSharedDeviceName = 0x82D410D4;  // 28 UTF-16 characters

constexpr RequestRef kSurveyRequest{0x826B08D4};      // kind 1
constexpr RequestRef kDeviceDataRequest{0x826B0938};  // kind 2
constexpr RequestRef kWatchRequest{0x826B096C};       // kind 3
constexpr RequestRef kSaveRequest{0x826B09BC};        // kinds 5 and 6
constexpr RequestRef kLoadRequest{0x826B0A54};        // kind 4
constexpr RequestRef kListingRequest{0x826B0AE0};     // kind 10
constexpr RequestRef kDeleteRequest{0x826B0B2C};      // kind 7
constexpr RequestRef kSpaceRequest{0x826B0CAC};       // kind 14
constexpr RequestRef kFreeSpaceRequest{0x826B0CD8};   // kind 15
constexpr RequestRef kSeekRequest{0x826B0D4C};        // kind 23
constexpr RequestRef kReadRequest{0x826B0D84};        // kind 24
constexpr RequestRef kWriteRequest{0x826B0D10};       // kind 25
constexpr RequestRef kScanRequest{0x826B0DC0};        // kind 29
constexpr RequestRef kSelectRequest{0x826B0E60};      // kind 30
constexpr RequestRef kCreateSaveRequest{0x826B0EA0};  // kind 18
constexpr RequestRef kDeleteSaveRequest{0x826B0F14};  // kind 19
constexpr RequestRef kOpenFileRequest{0x826B0F88};    // kind 20
constexpr RequestRef kDeleteFileRequest{0x826B102C};  // kind 22
constexpr RequestRef kAttributesRequest{0x826B10C4};  // kind 27

// The service's platform object is locked as the posting methods lock it; the storage lock is
// taken inside it as well, so that no record is rewritten while the worker runs a handler.
void LockService(PPCContext& ctx, uint8_t* base, uint32_t service) {
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kPlatformObject), kLockSlot);
  LockStorage(ctx, base);
}
void UnlockService(PPCContext& ctx, uint8_t* base, uint32_t service) {
  UnlockStorage(ctx, base);
  ppc::CallVirtualSlot(ctx, base, LoadU32(base, service + kPlatformObject), kUnlockSlot);
}

// Steps 3 to 5 of a posting: the parameters cleared twice (kinds that have it), the header, the
// kind's parameters, and the record added to its queue.
void Fill(PPCContext& ctx, uint8_t* base, RequestRef request, bool clear,
          const std::function<void()>& parameters) {
  if (clear) {
    ppc::CallVirtualSlot(ctx, base, request.address(), kClearSlot);
    ppc::CallVirtualSlot(ctx, base, request.address(), kClearSlot);
  }
  StoreU32(base, request + kRequestDevice, 0);
  kRequestReport.Store(base, request, 1);
  kRequestStep.Store(base, request, 0);
  kRequestStatus.Store(base, request, kStatusQueued);
  kRequestCode.Store(base, request, kCodeNone);
  parameters();
  AddToQueue(ctx, base, request);
}

// A whole posting under the service's lock.
void Post(PPCContext& ctx, uint8_t* base, uint32_t service, RequestRef request, bool clear,
          const std::function<void()>& parameters) {
  LockService(ctx, base, service);
  Fill(ctx, base, request, clear, parameters);
  UnlockService(ctx, base, service);
}

void SetTriple(uint8_t* base, RequestRef request, uint32_t triple) {
  CopyWords(base, request + kRequestDevice, triple, 3);
}

void DeviceName(PPCContext& ctx, uint8_t* base, RequestRef request, uint32_t triple) {
  ppc::Call(ctx, base, sub_82095DF8, triple, request + kNameField);
}

void SetWideName(uint8_t* base, RequestRef request, uint32_t name) {
  CopyWideName(base, request + kWideField, name, kWideUnits);
}
void SetNarrowName(PPCContext& ctx, uint8_t* base, RequestRef request, uint32_t name) {
  ppc::Call(ctx, base, sub_8259D2A0, request + kNarrowField, name, kNarrowSize);
}

void ZeroWords(uint8_t* base, uint32_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) StoreU32(base, at + 4 * i, 0);
}

// The two-word kinds 23 to 25: file, then two words; 24 and 25 also clear the count done.
void PostFileWords(PPCContext& ctx, uint8_t* base, RequestRef request, bool clear_done) {
  ppc::ArgReader args(ctx, base);
  const uint32_t service = args.u32(), a = args.u32(), b = args.u32(), c = args.u32();
  Post(ctx, base, service, request, false, [&] {
    StoreU32(base, request + 0x2C, a);
    StoreU32(base, request + 0x30, b);
    StoreU32(base, request + 0x34, c);
    if (clear_done) StoreU32(base, request + 0x38, 0);
  });
}

}  // namespace

// Kind 1, inner filler (lock held): (record, block11).
PPC_FUNC_IMPL(__imp__sub_8209E068) {
  const RequestRef request(ctx.r3.u32);
  const uint32_t block = ctx.r4.u32;
  Fill(ctx, base, request, true, [&] {
    ZeroWords(base, request + 0x14, 3);
    CopyWords(base, request + 0x34, block, 11);
    StoreU32(base, request + 0x60, 0);
  });
}

// Kind 1: (service, block11). The texts of messages 1 and 2 are looked up first.
PPC_FUNC_IMPL(__imp__sub_8209E428) {
  const uint32_t service = ctx.r3.u32;
  const uint32_t block = ctx.r4.u32;
  ppc::CallAddress(ctx, base, LoadU32(base, service + kTextLookup), 1u);
  ppc::CallAddress(ctx, base, LoadU32(base, service + kTextLookup), 2u);
  LockService(ctx, base, service);
  ppc::Call(ctx, base, sub_8209E068, kSurveyRequest, block);
  UnlockService(ctx, base, service);
}

// Kind 2: (service, triple).
PPC_FUNC_IMPL(__imp__sub_8209E4B8) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32;
  Post(ctx, base, service, kDeviceDataRequest, true,
       [&] { SetTriple(base, kDeviceDataRequest, triple); });
}

// Kind 3, inner filler (lock held): (record, triple); the triple goes to +0x14 and +0x34.
PPC_FUNC_IMPL(__imp__sub_8209E148) {
  const RequestRef request(ctx.r3.u32);
  const uint32_t triple = ctx.r4.u32;
  Fill(ctx, base, request, true, [&] {
    SetTriple(base, request, triple);
    ZeroWords(base, request + 0x34, 6);
    CopyWords(base, request + 0x34, triple, 3);
    StoreU8(base, request + 0x4C, 0);
  });
}

// Kind 3: (service, triple).
PPC_FUNC_IMPL(__imp__sub_8209E588) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32;
  LockService(ctx, base, service);
  ppc::Call(ctx, base, sub_8209E148, kWatchRequest, triple);
  UnlockService(ctx, base, service);
}

// Kind 4: (service, triple, block5).
PPC_FUNC_IMPL(__imp__sub_8209E5F8) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32, block = ctx.r5.u32;
  DeviceName(ctx, base, kLoadRequest, triple);
  Post(ctx, base, service, kLoadRequest, true, [&] {
    SetTriple(base, kLoadRequest, triple);
    CopyWords(base, kLoadRequest + 0x78, block, 5);
  });
}

// Kinds 5 and 6, inner filler (lock held): (record, triple, block5, word, mode); mode 1 makes
// it a save (kind 6), any other mode a save target (kind 5).
PPC_FUNC_IMPL(__imp__sub_8209E248) {
  ppc::ArgReader args(ctx, base);
  const RequestRef request(args.u32());
  const uint32_t triple = args.u32(), block = args.u32(), word = args.u32(), mode = args.u32();
  Fill(ctx, base, request, true, [&] {
    SetTriple(base, request, triple);
    CopyWords(base, request + 0x6C, block, 5);
    StoreU32(base, request + 0x88, word);
    kRequestKind.Store(base, request, mode == 1 ? 6 : 5);
  });
}

// Kinds 5 and 6: (service, triple, block5, word, mode).
PPC_FUNC_IMPL(__imp__sub_8209E700) {
  ppc::ArgReader args(ctx, base);
  const uint32_t service = args.u32(), triple = args.u32(), block = args.u32(), word = args.u32(),
                 mode = args.u32();
  DeviceName(ctx, base, kSaveRequest, triple);
  LockService(ctx, base, service);
  ppc::Call(ctx, base, sub_8209E248, kSaveRequest, triple, block, word, mode);
  UnlockService(ctx, base, service);
}

// Kind 7: (service, triple, block5).
PPC_FUNC_IMPL(__imp__sub_8209E878) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32, block = ctx.r5.u32;
  DeviceName(ctx, base, kDeleteRequest, triple);
  Post(ctx, base, service, kDeleteRequest, true, [&] {
    SetTriple(base, kDeleteRequest, triple);
    CopyWords(base, kDeleteRequest + 0x6C, block, 5);
    StoreU32(base, kDeleteRequest + 0x80, 0);
    StoreU8(base, kDeleteRequest + 0x8C, 0);
    StoreU8(base, kDeleteRequest + 0x8D, 0);
  });
}

// Kind 10: (service, triple, block5).
PPC_FUNC_IMPL(__imp__sub_8209E780) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32, block = ctx.r5.u32;
  Post(ctx, base, service, kListingRequest, true, [&] {
    SetTriple(base, kListingRequest, triple);
    CopyWords(base, kListingRequest + 0x34, block, 5);
  });
}

// Kind 14: (service, triple).
PPC_FUNC_IMPL(__imp__sub_8209E990) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32;
  Post(ctx, base, service, kSpaceRequest, false, [&] { SetTriple(base, kSpaceRequest, triple); });
}

// Kind 15: (service, triple).
PPC_FUNC_IMPL(__imp__sub_8209EA50) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32;
  Post(ctx, base, service, kFreeSpaceRequest, false, [&] {
    SetTriple(base, kFreeSpaceRequest, triple);
    StoreU32(base, kFreeSpaceRequest + 0x2C, 0);
    StoreU32(base, kFreeSpaceRequest + 0x30, 0);
    StoreU8(base, kFreeSpaceRequest + 0x34, 0);
    StoreU8(base, kFreeSpaceRequest + 0x35, 0);
  });
}

// Kind 18: (service, triple, wide name).
PPC_FUNC_IMPL(__imp__sub_8209EE80) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32, name = ctx.r5.u32;
  Post(ctx, base, service, kCreateSaveRequest, false, [&] {
    SetTriple(base, kCreateSaveRequest, triple);
    SetWideName(base, kCreateSaveRequest, name);
  });
}

// Kind 19: (service, triple, wide name).
PPC_FUNC_IMPL(__imp__sub_8209EF38) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32, name = ctx.r5.u32;
  Post(ctx, base, service, kDeleteSaveRequest, false, [&] {
    SetTriple(base, kDeleteSaveRequest, triple);
    SetWideName(base, kDeleteSaveRequest, name);
  });
}

// Kind 20: (service, triple, block5, word).
PPC_FUNC_IMPL(__imp__sub_8209EFF0) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32, block = ctx.r5.u32, word = ctx.r6.u32;
  Post(ctx, base, service, kOpenFileRequest, false, [&] {
    SetTriple(base, kOpenFileRequest, triple);
    CopyWords(base, kOpenFileRequest + 0x2C, block, 5);
    StoreU32(base, kOpenFileRequest + 0x40, word);
  });
}

// Kind 21: (service, file to close).
PPC_FUNC_IMPL(__imp__sub_8209F0C0) {
  const uint32_t service = ctx.r3.u32, file = ctx.r4.u32;
  Post(ctx, base, service, kCloseRequest, false,
       [&] { kRequestParam44.Store(base, kCloseRequest, file); });
}

// Kind 22, inner filler (lock held): (record, triple, wide name, narrow name).
PPC_FUNC_IMPL(__imp__sub_8209E328) {
  ppc::ArgReader args(ctx, base);
  const RequestRef request(args.u32());
  const uint32_t triple = args.u32(), wide = args.u32(), narrow = args.u32();
  Fill(ctx, base, request, false, [&] {
    ZeroWords(base, request + 0x2C, 18);
    ZeroWords(base, request + 0x74, 9);
    SetTriple(base, request, triple);
    SetWideName(base, request, wide);
    if (narrow != 0 && LoadU8(base, narrow) != 0) SetNarrowName(ctx, base, request, narrow);
  });
}

// Kind 22: (service, triple, wide name, narrow name).
PPC_FUNC_IMPL(__imp__sub_8209F168) {
  ppc::ArgReader args(ctx, base);
  const uint32_t service = args.u32(), triple = args.u32(), wide = args.u32(), narrow = args.u32();
  LockService(ctx, base, service);
  ppc::Call(ctx, base, sub_8209E328, kDeleteFileRequest, triple, wide, narrow);
  UnlockService(ctx, base, service);
}

// Kind 23: (service, file, distance, method).
PPC_FUNC_IMPL(__imp__sub_8209EC60) { PostFileWords(ctx, base, kSeekRequest, false); }
// Kind 24: (service, file, buffer, count).
PPC_FUNC_IMPL(__imp__sub_8209ED00) { PostFileWords(ctx, base, kReadRequest, true); }
// Kind 25: (service, file, buffer, count).
PPC_FUNC_IMPL(__imp__sub_8209EBB8) { PostFileWords(ctx, base, kWriteRequest, true); }

// Kind 26: (service, word).
PPC_FUNC_IMPL(__imp__sub_8209F1D0) {
  const uint32_t service = ctx.r3.u32, word = ctx.r4.u32;
  Post(ctx, base, service, kAcknowledgeRequest, false,
       [&] { kRequestParam44.Store(base, kAcknowledgeRequest, word); });
}

// Kind 27: (service, triple, wide name, narrow name, word).
PPC_FUNC_IMPL(__imp__sub_8209F278) {
  ppc::ArgReader args(ctx, base);
  const uint32_t service = args.u32(), triple = args.u32(), wide = args.u32(), narrow = args.u32(),
                 word = args.u32();
  Post(ctx, base, service, kAttributesRequest, false, [&] {
    SetTriple(base, kAttributesRequest, triple);
    SetWideName(base, kAttributesRequest, wide);
    SetNarrowName(ctx, base, kAttributesRequest, narrow);
    StoreU32(base, kAttributesRequest + 0x98, word);
  });
}

// Kind 29: (service, triple, wide name, narrow name).
PPC_FUNC_IMPL(__imp__sub_8209EDA8) {
  ppc::ArgReader args(ctx, base);
  const uint32_t service = args.u32(), triple = args.u32(), wide = args.u32(), narrow = args.u32();
  Post(ctx, base, service, kScanRequest, false, [&] {
    SetTriple(base, kScanRequest, triple);
    SetWideName(base, kScanRequest, wide);
    SetNarrowName(ctx, base, kScanRequest, narrow);
    StoreU32(base, kScanRequest + 0x98, 0);
    StoreU32(base, kScanRequest + 0x9C, 0);
  });
}

// Kind 30: (service, triple, u64 value).
PPC_FUNC_IMPL(__imp__sub_8209F350) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32;
  const uint64_t value = ctx.r5.u64;
  Post(ctx, base, service, kSelectRequest, false, [&] {
    SetTriple(base, kSelectRequest, triple);
    StoreU64(base, kSelectRequest + 0x30, value);
    StoreU8(base, kSelectRequest + 0x38, 0);
  });
}

// The device name of a triple into the shared 28-character buffer: (service, triple).
PPC_FUNC_IMPL(__imp__sub_8209EB20) {
  const uint32_t service = ctx.r3.u32, triple = ctx.r4.u32;
  LockService(ctx, base, service);
  for (uint32_t i = 0; i < 28; ++i) StoreU16(base, kSharedDeviceName + 2 * i, 0);
  ppc::Call(ctx, base, sub_82095DF8, triple, kSharedDeviceName);
  UnlockService(ctx, base, service);
}
