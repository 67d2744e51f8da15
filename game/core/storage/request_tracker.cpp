// The storage request tracker: up to three steps per chain, each starting one storage operation
// of the client. The dispatcher starts the current step; the completion reports the outcome to
// the game's callbacks, repeats the step, moves on to the next one or ends the chain; the queue
// steps start a chain or put a step behind the running one; the device watch restarts itself.
#include <functional>

#include "game/core/storage/client_support.h"
#include "game/core/storage/worker_support.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kKindCheck = 1, kKindMatch = 2, kKindWrite = 4, kKindWriteHeader = 8,
                   kKindLoadList = 16, kKindCreate = 32, kKindEnumerate = 64, kKindSelect = 128;
constexpr uint32_t kLoadItemSize = 100;
constexpr uint32_t kMostLoadItems = 0x28F5C28;
constexpr uint32_t kNameSize = 64;
constexpr uint32_t kStatusRepeat = 3;
constexpr uint32_t kCodeNotFound = 9;

// `StorageUiCallbacks` slots.
constexpr uint32_t kChainEndSlot = 2, kWriteSlot = 3, kWriteHeaderSlot = 4, kLoadItemSlot = 7,
                   kCreatedSlot = 8, kEnumeratedSlot = 11, kRepeatSlot = 12, kFailureSlot = 13,
                   kCheckSlot = 14, kSelectedSlot = 15, kWatchReportSlot = 17,
                   kWatchChangeSlot = 18;

// Step fields.
constexpr uint32_t kStepKind = 0x00;
constexpr uint32_t kListCount = 0x04, kListNext = 0x08, kListWord = 0x0C, kListItems = 0x10;
constexpr uint32_t kWatchCode = 0x04;  // step 0 of the device watch: the last code

uint32_t CurrentStep(const uint8_t* base, TrackerRef t) {
  return StepAt(t, kTrackerDepth.Load(base, t));
}

void Dispatch(PPCContext& ctx, uint8_t* base, TrackerRef t) {
  ppc::Call(ctx, base, sub_82097540, t.address());
}

void ClearErrors(uint8_t* base, TrackerRef t) {
  kTrackerCreationFailed.Store(base, t, 0);
  kTrackerErrorLatch.Store(base, t, 0);
  kTrackerLastError.Store(base, t, 0);
}

// The queueing rule of the queue steps: an idle tracker starts the step as a chain of its own;
// a busy one takes it as step 1.
void Queue(PPCContext& ctx, uint8_t* base, ClientRef client, uint32_t kind,
           const std::function<void(uint32_t step)>& write) {
  const TrackerRef t = TrackerOf(base, client);
  if (kTrackerMode.Load(base, t) == kModeIdle) {
    ppc::Call(ctx, base, sub_820987C0, t.address());
    kTrackerMode.Store(base, t, kind);
    write(StepAt(t, 0));
    Dispatch(ctx, base, t);
    return;
  }
  write(StepAt(t, 1));
  const uint32_t depth = kTrackerDepth.Load(base, t);
  if (kOperationState.Load(base, client) == 0 && depth >= 1) {
    kTrackerDepth.Store(base, t, depth - 1);
  }
}

void FreeList(PPCContext& ctx, uint8_t* base, uint32_t step) {
  StorageFree(ctx, base, LoadU32(base, step + kListItems), 0);
  StoreU32(base, step + kListItems, 0);
}

// The completion of the current step, with its helpers named after what they do.
class Completion {
 public:
  Completion(PPCContext& ctx, uint8_t* base, TrackerRef t, uint32_t status, uint32_t code,
             uint32_t report)
      : ctx_(ctx), base_(base), t_(t), status_(status), code_(code), report_(report) {
    step_ = CurrentStep(base, t);
    kind_ = LoadU32(base, step_ + kStepKind);
  }

  void Run() {
    switch (kind_) {
      case kKindCheck:
        return Check();
      case kKindMatch:
        Match();
        break;
      case kKindWrite:
        if (status_ == kStatusRepeat) return Retry();
        Advance();
        Idle();
        Slot(kWriteSlot, status_, code_);
        Watch();
        break;
      case kKindWriteHeader:
        if (status_ == kStatusRepeat) return Retry();
        Advance();
        Idle();
        if (status_ == 0) {
          Slot(kWriteHeaderSlot, report_);
        } else {
          Slot(kFailureSlot, status_, code_);
        }
        Watch();
        break;
      case kKindLoadList:
        if (LoadList()) return;
        break;
      case kKindCreate:
        if (status_ == kStatusRepeat) return Retry();
        if (status_ == 2) kTrackerCreationFailed.Store(base_, t_, 1);
        Advance();
        Idle();
        if (status_ == 0) {
          Slot(kCreatedSlot, report_);
        } else {
          Slot(kFailureSlot, status_, code_);
        }
        Watch();
        break;
      case kKindEnumerate:
        if (status_ == kStatusRepeat) return Retry();
        Enumerated();
        break;
      case kKindSelect:
        if (status_ == kStatusRepeat) return Retry();
        Advance();
        Idle();
        Slot(kSelectedSlot, status_, code_, ReportWord(0));
        Watch();
        break;
      default:
        break;
    }
    Tail();
  }

 private:
  uint32_t Mode() const { return kTrackerMode.Load(base_, t_); }
  uint32_t ReportWord(uint32_t i) const { return report_ ? LoadU32(base_, report_ + 4 * i) : 0; }
  void Advance() { kTrackerDepth.Store(base_, t_, kTrackerDepth.Load(base_, t_) + 1); }
  void Idle() {
    if (Mode() != kModeWatch && Mode() != kModeSaveChain) kTrackerMode.Store(base_, t_, kModeIdle);
  }
  void Again() { Dispatch(ctx_, base_, t_); }
  template <typename... Args>
  void Slot(uint32_t slot, Args... args) {
    ppc::CallVirtualSlot(ctx_, base_, kTrackerCallbacks.Load(base_, t_), slot, args...);
  }
  bool Changed(uint32_t code) {
    return ppc::Call(ctx_, base_, sub_82098838, t_.address(), code).u32() != 0;
  }
  // In the device watch: a changed outcome is stored and reported.
  void Watch() {
    if (Mode() != kModeWatch) return;
    uint32_t code = code_;
    if (kind_ == kKindLoadList && (code == 8 || code == 9 || code == 10)) code = 0;
    if ((kind_ == kKindCreate || kind_ == kKindEnumerate) && code == kCodeNotFound) code = 0;
    if (Changed(code)) {
      StoreU32(base_, StepAt(t_, 0) + kWatchCode, code);
      Slot(kWatchChangeSlot, status_, code);
    }
  }
  void Retry() {
    Slot(kRepeatSlot, code_);
    ClearErrors(base_, t_);
    Watch();
    Again();
  }

  void Check() {
    for (uint32_t i = 0; i < 6; ++i) {
      StoreU32(base_, t_ + kTrackerCheckReport + 4 * i, ReportWord(i));
    }
    if (Mode() == kModeCheck) {
      if (status_ == kStatusRepeat) {
        Slot(kRepeatSlot, code_);
        ClearErrors(base_, t_);
        Again();
        return;
      }
      kTrackerMode.Store(base_, t_, kModeIdle);
      Advance();
      Slot(kCheckSlot, t_ + kTrackerCheckReport);
      Tail();
      return;
    }
    if (kTrackerWatchReported.Load(base_, t_) == 0) {
      if (status_ == kStatusRepeat) {
        ClearErrors(base_, t_);
        Again();
        return;
      }
      const uint32_t code = code_ == 2 ? 0 : code_;
      StoreU32(base_, StepAt(t_, 0) + kWatchCode, code);
      if (status_ == 2) {
        kTrackerWatchWord.Store(base_, t_, 2);
        kTrackerWatchFlag.Store(base_, t_, 1);
      }
      Slot(kWatchReportSlot, code, kTrackerWatchWord.Load(base_, t_));
      kTrackerWatchReported.Store(base_, t_, 1);
      Again();
      return;
    }
    if (Changed(code_)) {
      StoreU32(base_, StepAt(t_, 0) + kWatchCode, code_);
      Slot(kWatchChangeSlot, status_, code_);
      kTrackerWatchFlag.Store(base_, t_, 0);
    } else if (status_ == 2 && kTrackerWatchFlag.Load(base_, t_) == 0) {
      Slot(kWatchChangeSlot, 2u, code_);
    }
    if (status_ == 2) kTrackerWatchFlag.Store(base_, t_, 1);
    if (status_ == kStatusRepeat) {
      ClearErrors(base_, t_);
    } else {
      kTrackerErrorLatch.Store(base_, t_, 0);
      kTrackerLastError.Store(base_, t_, 0);
    }
    Again();
  }

  // Name matching: its outcome becomes the chain's report; a failure drops the rest of a save
  // chain whose load list is built.
  void Match() {
    StoreU32(base_, step_ + 0x08, code_);
    for (uint32_t i = 0; i < 3; ++i) StoreU32(base_, step_ + 0x0C + 4 * i, ReportWord(i));
    ppc::Call(ctx_, base_, sub_820928A0, kTrackerClient.Load(base_, t_), ReportWord(0));
    if (code_ != 0 && code_ != 11 && LoadU32(base_, StepAt(t_, 1)) != 0 &&
        LoadU32(base_, StepAt(t_, 2) + kListCount) != 0) {
      FreeList(ctx_, base_, StepAt(t_, 2));
      ppc::Call(ctx_, base_, sub_820987C0, t_.address());
    }
    Advance();
  }

  // A load-list item ended; true when the next one has been started.
  bool LoadList() {
    if (status_ == kStatusRepeat) {
      StoreU32(base_, step_ + kListNext, 0);
      Retry();
      return true;
    }
    const bool more = LoadU32(base_, step_ + kListNext) < LoadU32(base_, step_ + kListCount);
    if (status_ == 0) {
      Idle();
      if (more) {
        Slot(kLoadItemSlot, report_);
        Watch();
        Again();
        return true;
      }
      FreeList(ctx_, base_, step_);
      Advance();
      Slot(kLoadItemSlot, report_);
      Watch();
      return false;
    }
    if (Mode() == kModeSaveChain) {
      ClearErrors(base_, t_);
      StoreU32(base_, StepAt(t_, 0) + 0x08, code_);
      Slot(kFailureSlot, status_, code_);
      if (more) {
        Again();
        return true;
      }
      FreeList(ctx_, base_, step_);
      Advance();
      return false;
    }
    FreeList(ctx_, base_, step_);
    Advance();
    Idle();
    Slot(kFailureSlot, status_, code_);
    Watch();
    return false;
  }

  void Enumerated() {
    if (status_ == 0) {
      Advance();
      Idle();
      if (Mode() != kModeSaveChain) Slot(kEnumeratedSlot, code_);
    } else if (Mode() == kModeSaveChain) {
      StoreU32(base_, StepAt(t_, 0) + 0x08, code_);
      Advance();
    } else if (Mode() == kModeEnumeration) {
      Idle();
      Slot(kFailureSlot, status_, code_);
      Advance();
    } else {
      Advance();
      Idle();
    }
    Watch();
  }

  // After a step that neither repeats nor starts the next item: the next step, or the end of
  // the chain.
  void Tail() {
    const uint32_t depth = kTrackerDepth.Load(base_, t_);
    if (depth <= 2 && LoadU32(base_, StepAt(t_, depth)) != 0) {
      if (kOperationState.Load(base_, ClientRef(kTrackerClient.Load(base_, t_))) != 0) return;
      Again();
      return;
    }
    const uint32_t mode = Mode();
    if (mode == kModeWatch) {
      // The watch starts over at its first step.
      for (uint32_t d = depth > 2 ? 2 : depth; d >= 1; --d) StoreU32(base_, StepAt(t_, d), 0);
      kTrackerDepth.Store(base_, t_, 0);
      Again();
      return;
    }
    kTrackerMode.Store(base_, t_, kModeIdle);
    if (mode == kModeSaveChain) {
      const uint64_t device = uint64_t{LoadU32(base_, t_ + 0x14)} << 32 | LoadU32(base_, t_ + 0x18);
      Slot(kChainEndSlot, LoadU32(base_, t_ + 0x10), device, LoadU32(base_, t_ + 0x1C));
    }
  }

  PPCContext& ctx_;
  uint8_t* base_;
  TrackerRef t_;
  uint32_t status_, code_, report_;
  uint32_t step_ = 0, kind_ = 0;
};

}  // namespace

// Dispatch the current step.
PPC_FUNC_IMPL(__imp__sub_82097540) {
  const TrackerRef t(ctx.r3.u32);
  const ClientRef client(kTrackerClient.Load(base, t));
  const uint32_t step = CurrentStep(base, t);
  const uint32_t kind = LoadU32(base, step + kStepKind);
  const uint32_t mode = kTrackerMode.Load(base, t);
  switch (kind) {
    case kKindCheck:
    case kKindMatch:
    case kKindWrite:
    case kKindWriteHeader:
    case kKindLoadList:
    case kKindCreate:
    case kKindEnumerate:
    case kKindSelect:
      break;
    default:
      return;
  }
  const bool keeps_errors = (kind == kKindCheck && mode != kModeCheck) ||
                            (kind == kKindEnumerate && mode == kModeSaveChain);
  if (!keeps_errors) ClearErrors(base, t);
  auto word = [&](uint32_t offset) { return LoadU32(base, step + offset); };
  switch (kind) {
    case kKindCheck:
      if (mode == kModeCheck) {
        ppc::Call(ctx, base, sub_820927F0, client.address(), word(4));
      } else {
        ResetCheckReport(base, client + kClientCheckReport);
        ppc::CallVirtualSlot(ctx, base, ServiceOf(base, client), kServiceCheckSlot,
                             client + kClientDevice);
        kOperationState.Store(base, client, 1);
      }
      break;
    case kKindMatch:
      ppc::Call(ctx, base, sub_82091908, client.address(), word(4));
      break;
    case kKindWrite: {
      const uint32_t location = word(0x0C);
      if (location != 0 && LoadU32(base, location + 0x0C) != 0) return;
      ppc::GuestStackFrame frame(ctx, base, 16);
      const uint32_t item = frame.local(), array = frame.local(12);
      StoreU32(base, item, 1);
      StoreU32(base, item + 4, word(8));
      StoreU8(base, item + 8, 0);
      StoreU32(base, array, item);
      ppc::Call(ctx, base, sub_82091C68, client.address(), word(4), 1u, array);
      break;
    }
    case kKindWriteHeader: {
      const uint32_t location = word(0x14);
      if (location != 0 && LoadU32(base, location + 0x0C) != 0) return;
      ppc::Call(ctx, base, sub_82091DD8, client.address(), word(4), word(8), word(0x0C),
                word(0x10));
      break;
    }
    case kKindLoadList: {
      const uint32_t next = word(kListNext);
      StoreU32(base, step + kListNext, next + 1);
      const uint32_t items = word(kListItems);
      const uint32_t item = items + kLoadItemSize * next;
      // A list that could not be allocated has no items: each one counts as not found.
      if (items == 0 || LoadU8(base, item + 0x60) == 0) {
        ppc::Call(ctx, base, sub_82097AE8, t.address(), 1u, kCodeNotFound, 0u);
        return;
      }
      PPCFunc* start = sub_820920F0;
      if (LoadU32(base, item + 0x58) != 1 && LoadU32(base, item + 0x4C) == 0) start = sub_82091FD0;
      ppc::Call(ctx, base, start, client.address(), item, LoadU32(base, item + 0x44),
                LoadU32(base, item + 0x48), LoadU32(base, item + 0x40), item + 0x4C);
      break;
    }
    case kKindCreate:
      if (word(4) == 1) {
        ppc::Call(ctx, base, sub_820922A0, client.address(), word(8), word(0x10));
      } else {
        ppc::Call(ctx, base, sub_82092390, client.address(), word(4), word(0x0C), word(0x10));
      }
      break;
    case kKindEnumerate:
      if (word(0x50) == 1 || word(0x44) != 0) {
        ppc::Call(ctx, base, sub_82092630, client.address(), step + 4, step + 0x44);
      } else {
        ppc::Call(ctx, base, sub_820924C8, client.address(), step + 4,
                  static_cast<uint32_t>(LoadU8(base, step + 0x54)));
      }
      break;
    case kKindSelect:
      ppc::Call(ctx, base, sub_82092920, client.address(), word(4), word(8), word(0x0C), word(0x10),
                word(0x14));
      break;
  }
}

// Reset: the lists of load steps freed, every step emptied, the depth 0; the mode stays.
PPC_FUNC_IMPL(__imp__sub_820987C0) {
  const TrackerRef t(ctx.r3.u32);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t step = StepAt(t, i);
    if (LoadU32(base, step) == kKindLoadList && LoadU32(base, step + kListItems) != 0) {
      FreeList(ctx, base, step);
    }
  }
  for (uint32_t i = 0; i < 3; ++i) StoreU32(base, StepAt(t, i), 0);
  kTrackerDepth.Store(base, t, 0);
}

// Watch comparison: (tracker, code) -> 1 when the code counts as a change.
PPC_FUNC_IMPL(__imp__sub_82098838) {
  const TrackerRef t(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  const uint32_t cell = StepAt(t, 0) + kWatchCode;
  const uint32_t w = LoadU32(base, cell);
  uint32_t changed;
  if (w == 2) {
    changed = code != 0 ? 1 : 0;
    if (code == 0) StoreU32(base, cell, 0);
  } else if (w == 3) {
    changed = code == 1 ? 0 : 1;
    if (code == 1) StoreU32(base, cell, 1);
  } else {
    changed = w != code ? 1 : 0;
  }
  ctx.r3.u64 = changed;
}

// Build a load list: (step, count, name array, item word, location).
PPC_FUNC_IMPL(__imp__sub_82097268) {
  ppc::ArgReader args(ctx, base);
  const uint32_t step = args.u32(), count = args.u32(), names = args.u32(), word = args.u32(),
                 location = args.u32();
  StoreU32(base, step, kKindLoadList);
  StoreU32(base, step + kListCount, count);
  StoreU32(base, step + kListNext, 0);
  StoreU32(base, step + kListWord, 0);
  const uint32_t size = count > kMostLoadItems ? 0xFFFFFFFF : count * kLoadItemSize;
  const uint32_t items = StorageAllocate(ctx, base, LoadU32(base, kAllocatorHolder), size);
  StoreU32(base, step + kListItems, items);
  if (items == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t item = items + kLoadItemSize * i;
    for (uint32_t o = 0; o < 0x5C; o += 4) StoreU32(base, item + o, 0);
    StoreU8(base, item + 0x5C, 0);
    StoreU8(base, item + 0x60, 0);
    ppc::Call(ctx, base, sub_8259D2A0, item, LoadU32(base, names + 4 * i), kNameSize);
    StoreU32(base, item + 0x40, word);
    StoreU32(base, item + 0x44, 0);
    StoreU32(base, item + 0x48, 0);
    if (location != 0) CopyWords(base, item + 0x4C, location, 5);
  }
}

// Build an enumeration step: (step, name, location).
PPC_FUNC_IMPL(__imp__sub_820973C0) {
  const uint32_t step = ctx.r3.u32, name = ctx.r4.u32, location = ctx.r5.u32;
  StoreU32(base, step, kKindEnumerate);
  for (uint32_t o = 0x04; o <= 0x50; o += 4) StoreU32(base, step + o, 0);
  StoreU8(base, step + 0x54, 0);
  ppc::Call(ctx, base, sub_8259D2A0, step + 4, name, kNameSize);
  if (location != 0) CopyWords(base, step + 0x44, location, 5);
}

// Queue steps: (client, ...) start or queue kinds 4, 8, 16 and 64.
PPC_FUNC_IMPL(__imp__sub_82094F98) {
  const ClientRef client(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32, data = ctx.r5.u32, location = ctx.r6.u32;
  Queue(ctx, base, client, kKindWrite, [&](uint32_t step) {
    StoreU32(base, step, kKindWrite);
    StoreU32(base, step + 4, name);
    StoreU32(base, step + 8, data);
    StoreU32(base, step + 0x0C, location);
  });
}

PPC_FUNC_IMPL(__imp__sub_82095028) {
  ppc::ArgReader args(ctx, base);
  const ClientRef client(args.u32());
  uint32_t values[5];
  for (uint32_t& v : values) v = args.u32();
  Queue(ctx, base, client, kKindWriteHeader, [&](uint32_t step) {
    StoreU32(base, step, kKindWriteHeader);
    for (uint32_t i = 0; i < 5; ++i) StoreU32(base, step + 4 + 4 * i, values[i]);
  });
}

PPC_FUNC_IMPL(__imp__sub_82094EB8) {
  ppc::ArgReader args(ctx, base);
  const ClientRef client(args.u32());
  const uint32_t name = args.u32(), x = args.u32(), y = args.u32(), word = args.u32(),
                 location = args.u32();
  Queue(ctx, base, client, kKindLoadList, [&](uint32_t step) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t names = frame.local();
    StoreU32(base, names, name);
    ppc::Call(ctx, base, sub_82097268, step, 1u, names, word, location);
    if (const uint32_t item = LoadU32(base, step + kListItems)) {
      StoreU32(base, item + 0x44, x);
      StoreU32(base, item + 0x48, y);
      StoreU8(base, item + 0x60, 1);
    }
  });
}

PPC_FUNC_IMPL(__imp__sub_82094E30) {
  const ClientRef client(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32, location = ctx.r5.u32;
  Queue(ctx, base, client, kKindEnumerate,
        [&](uint32_t step) { ppc::Call(ctx, base, sub_820973C0, step, name, location); });
}

// Device watch on (flag non-zero) or off: (tracker, flag).
PPC_FUNC_IMPL(__imp__sub_82097468) {
  const TrackerRef t(ctx.r3.u32);
  const uint32_t flag = ctx.r4.u32;
  kTrackerWatchWord.Store(base, t, flag);
  const uint32_t mode = kTrackerMode.Load(base, t);
  auto report = [&] {
    ppc::CallVirtualSlot(ctx, base, kTrackerCallbacks.Load(base, t), kWatchReportSlot,
                         LoadU32(base, t + kTrackerCheckReport + 4),
                         kTrackerWatchWord.Load(base, t));
  };
  if (mode == kModeIdle && flag != 0) {
    ClearErrors(base, t);
    ppc::Call(ctx, base, sub_820987C0, t.address());
    kTrackerWatchReported.Store(base, t, 0);
    kTrackerMode.Store(base, t, kModeWatch);
    StoreU32(base, StepAt(t, 0), kKindCheck);
    StoreU32(base, StepAt(t, 0) + 4, 0xFFFFFFFF);
    Dispatch(ctx, base, t);
  } else if (mode == kModeIdle) {
    report();
  } else if (mode == kModeWatch && flag == 0) {
    const ClientRef client(kTrackerClient.Load(base, t));
    ppc::CallVirtualSlot(ctx, base, ServiceOf(base, client), kServiceWatchOffSlot);
    kOperationState.Store(base, client, 0);
    kStepWord.Store(base, client, 0);
    kTrackerMode.Store(base, t, kModeIdle);
    ClearErrors(base, t);
    report();
  } else if (mode == kModeWatch) {
    report();
  }
}

// Completion of the current step: (tracker, status, code, report block).
PPC_FUNC_IMPL(__imp__sub_82097AE8) {
  ppc::ArgReader args(ctx, base);
  const TrackerRef t(args.u32());
  const uint32_t status = args.u32(), code = args.u32(), report = args.u32();
  Completion(ctx, base, t, status, code, report).Run();
}
