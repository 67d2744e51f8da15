// Save and file requests of the worker: create and delete saves, open, seek, read and write
// files, delete one file or a whole save, and set attributes. Each completes in one pass.
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr RequestRef kCreateSaveRequest{0x826B0EA0};  // kind 18
constexpr RequestRef kDeleteSaveRequest{0x826B0F14};  // kind 19
constexpr RequestRef kOpenFileRequest{0x826B0F88};    // kind 20
constexpr RequestRef kDeleteFileRequest{0x826B102C};  // kind 22
constexpr RequestRef kSeekRequest{0x826B0D4C};        // kind 23
constexpr RequestRef kReadRequest{0x826B0D84};        // kind 24
constexpr RequestRef kWriteRequest{0x826B0D10};       // kind 25
constexpr RequestRef kAttributesRequest{0x826B10C4};  // kind 27

constexpr uint32_t kWholeSave = 0x8207BE0C;  // the file name that means the whole save
constexpr uint32_t kDisplayName = 44, kFileName = 116;
constexpr uint32_t kCreate = 0x200;
constexpr int32_t kErrorShortRead = 19;
constexpr uint32_t kNotReady = 1110, kDeviceRemoved = 1617;
// File-operation outcome to error code.
constexpr int32_t kOutcomeCodes[11] = {0, 23, 1, 17, 23, 23, 6, 4, 23, 9, 19};

void Finish(uint8_t* base, RequestRef r, uint32_t status, int32_t code) {
  kRequestStatus.Store(base, r, status);
  kRequestCode.Store(base, r, code);
}

// The result's kind, status and code when the report flag asks for it; false otherwise.
bool ReportHeader(uint8_t* base, RequestRef r, uint32_t kind) {
  if (!kRequestReport.Load(base, r)) return false;
  kResultKind.Store(base, kResult, kind);
  kResultStatus.Store(base, kResult, kRequestStatus.Load(base, r));
  kResultCode.Store(base, kResult, kRequestCode.Load(base, r));
  return true;
}

int32_t OpenCode(uint32_t outcome) {
  if (outcome == kOutcomeNotFound) return kErrorNotFound;
  if (outcome == kOutcomeNoUser) return kErrorNoUser;
  return kErrorFailed;
}

// The file handle of the slot whose +4 the request names; 0 when it names none.
uint32_t SlotHandle(const uint8_t* base, RequestRef r) {
  const uint32_t field = kRequestParam44.Load(base, r);
  return field ? LoadU32(base, field - 4 + 48) : 0;
}

// Read (kind 24) or write (kind 25) of the slot's file.
void Transfer(PPCContext& ctx, uint8_t* base, RequestRef r, bool write, uint32_t result_kind,
              uint32_t result_offset) {
  if (kRequestStep.Load(base, r) != 0) return;
  Finish(base, r, kStatusFailed, kCodeNone);
  const uint32_t buffer = LoadU32(base, r + 48), count = LoadU32(base, r + 52);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t done_out = frame.local();
  StoreU32(base, done_out, 0);
  bool ok = false;
  if (kRequestParam44.Load(base, r) != 0) {
    ok = ppc::Call(ctx, base, write ? sub_825AF1C8 : sub_825AF500, SlotHandle(base, r), buffer,
                   count, done_out, 0u)
             .u32() != 0;
  }
  const uint32_t done = LoadU32(base, done_out);
  uint32_t outcome;
  if (ok) {
    if (write) {
      outcome = done == count ? 0 : 1;
    } else {
      outcome = (done != 0 && done == count) ? 0 : 10;
    }
  } else {
    const uint32_t error = ppc::Call(ctx, base, sub_825AF6C0).u32();
    outcome = (error == kNotReady || error == kDeviceRemoved) ? 2 : 1;
  }
  StoreU32(base, r + 56, done);
  if (outcome == 0) kRequestStatus.Store(base, r, kStatusDone);
  kRequestCode.Store(base, r, outcome <= 10 ? kOutcomeCodes[outcome] : kErrorFailed);
  if (ReportHeader(base, r, result_kind)) StoreU32(base, kResult + result_offset, done);
  RemoveFromQueue(ctx, base, r);
}

}  // namespace

// Kind 18: create a save container (no file).
PPC_FUNC_IMPL(__imp__sub_82099E08) {
  const RequestRef r = kCreateSaveRequest;
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t record = frame.local(), cell = frame.local(20), out = frame.local(32);
  for (uint32_t o = 0; o < 20; o += 4) StoreU32(base, record + o, 0);
  StoreU32(base, cell, r + kDisplayName);
  StoreU32(base, cell + 4, 0);
  StoreU32(base, cell + 8, 0);
  StoreU32(base, record + 8, cell);
  StoreU32(base, out, 0);
  kRequestStatus.Store(base, r, kStatusFailed);
  const uint32_t outcome = ppc::Call(ctx, base, sub_820962D0, Context(base).address(),
                                     r + kRequestDevice, record, out, kCreate)
                               .u32();
  if (outcome == kOutcomeOk) {
    Finish(base, r, kStatusDone, 0);
  } else {
    kRequestCode.Store(base, r, outcome == kOutcomeNotFound ? kErrorNotFound : kErrorFailed);
  }
  ReportHeader(base, r, 12);
  RemoveFromQueue(ctx, base, r);
}

// Kind 19: delete a save.
PPC_FUNC_IMPL(__imp__sub_82099F18) {
  const RequestRef r = kDeleteSaveRequest;
  const uint32_t outcome = ppc::Call(ctx, base, sub_82096A88, Context(base).address(),
                                     r + kRequestDevice, r + kDisplayName)
                               .u32();
  if (outcome == kOutcomeOk) {
    Finish(base, r, kStatusDone, 0);
  } else {
    Finish(base, r, kStatusFailed, outcome == kOutcomeNotFound ? kErrorNotFound : kErrorFailed);
  }
  ReportHeader(base, r, 13);
  RemoveFromQueue(ctx, base, r);
}

// Kind 20: open or create a file of a save.
PPC_FUNC_IMPL(__imp__sub_82099FE8) {
  const RequestRef r = kOpenFileRequest;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t cell = frame.local();
  StoreU32(base, cell, 0);
  const uint32_t outcome = ppc::Call(ctx, base, sub_820962D0, Context(base).address(),
                                     r + kRequestDevice, r + 44, cell, LoadU32(base, r + 64))
                               .u32();
  if (outcome == kOutcomeOk) {
    Finish(base, r, kStatusDone, 0);
  } else {
    Finish(base, r, kStatusFailed, OpenCode(outcome));
  }
  if (ReportHeader(base, r, 15)) {
    StoreU32(base, kResult + 132, LoadU32(base, cell));
    StoreU32(base, kResult + 136, LoadU32(base, r + 44));
  }
  RemoveFromQueue(ctx, base, r);
}

// Kind 22: delete one file of a save, or the whole save for the fixed name.
PPC_FUNC_IMPL(__imp__sub_8209A260) {
  const RequestRef r = kDeleteFileRequest;
  const uint32_t context = Context(base).address();
  if (ppc::Call(ctx, base, sub_8259CCE0, r + kFileName, kWholeSave).u32() == 0) {
    const uint32_t outcome =
        ppc::Call(ctx, base, sub_82096A88, context, r + kRequestDevice, r + kDisplayName).u32();
    if (outcome == kOutcomeOk) {
      Finish(base, r, kStatusDone, 0);
    } else {
      Finish(base, r, kStatusFailed, kErrorFailed);
    }
  } else {
    Finish(base, r, kStatusFailed, kCodeNone);
    const uint32_t outcome = ppc::Call(ctx, base, sub_82096880, context, r + kRequestDevice,
                                       r + kDisplayName, r + kFileName)
                                 .u32();
    if (outcome == kOutcomeOk) {
      Finish(base, r, kStatusDone, 0);
    } else {
      kRequestCode.Store(base, r, OpenCode(outcome));
    }
  }
  ReportHeader(base, r, 17);
  RemoveFromQueue(ctx, base, r);
}

// Kind 23: move the file pointer (origin 1 current, 2 end, else start).
PPC_FUNC_IMPL(__imp__sub_82099308) {
  const RequestRef r = kSeekRequest;
  if (kRequestStep.Load(base, r) != 0) return;
  const uint32_t given = LoadU32(base, r + 52);
  const uint32_t origin = (given == 1 || given == 2) ? given : 0;
  uint32_t position = 0xFFFFFFFF;
  if (kRequestParam44.Load(base, r) != 0) {
    position =
        ppc::Call(ctx, base, sub_825AFBB8, SlotHandle(base, r), LoadU32(base, r + 48), 0u, origin)
            .u32();
  }
  if (position == 0xFFFFFFFF) {
    Finish(base, r, kStatusFailed, kErrorFailed);
  } else {
    Finish(base, r, kStatusDone, 0);
  }
  if (ReportHeader(base, r, 19)) StoreU32(base, kResult + 148, position);
  RemoveFromQueue(ctx, base, r);
}

// Kind 24: read.
PPC_FUNC_IMPL(__imp__sub_82099158) { Transfer(ctx, base, kReadRequest, false, 20, 140); }

// Kind 25: write.
PPC_FUNC_IMPL(__imp__sub_82098FC0) { Transfer(ctx, base, kWriteRequest, true, 21, 144); }

// Kind 27: set the attributes of a path.
PPC_FUNC_IMPL(__imp__sub_8209A0E8) {
  const RequestRef r = kAttributesRequest;
  if (LoadU32(base, r + kRequestDevice + 4) == kDirectoryRoot) {
    Finish(base, r, kStatusDone, 0);
  } else {
    const uint32_t bits = LoadU32(base, r + 152);
    uint32_t attributes = 0x80;
    if (bits & 1) attributes = 0xA0;
    if (bits & 2) attributes += 0x02;
    if (bits & 8) attributes += 0x01;
    if (bits & 16) attributes += 0x04;
    if (ppc::Call(ctx, base, sub_825B3FA8, r + kFileName, attributes).u32() != 0) {
      Finish(base, r, kStatusDone, 0);
    } else {
      Finish(base, r, kStatusFailed, kErrorFailed);
    }
  }
  ReportHeader(base, r, 18);
  RemoveFromQueue(ctx, base, r);
}
