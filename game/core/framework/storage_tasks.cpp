// The framework's storage tasks, one step per dispatcher call: the marker package written by a
// short-lived thread (kind 1), the device choice (kind 5), the settings reset (kind 7), the menu
// of four tasks (kind 8), loading the race-state image from a named package (kind 10), deleting
// a named package (kind 11) and the main-thread side of the background load (kind 12).
#include <cstring>

#include "game/core/framework/storage_questions.h"
#include "game/core/main_game_object.h"
#include "game/core/main_loop/storage_messages.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "game/image_constants.h"
#include "rex/kernel/critical_section.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr uint32_t kSaveRoot = 0x820134FC;
constexpr uint32_t kPathPrefix = 0x82014518;  // start of a save package's file path
constexpr uint32_t kPathPrefixSize = 10;
constexpr uint32_t kLoadingTextId = 0x82014524;
constexpr uint32_t kMenuQuestion = 0x82014578;
constexpr uint32_t kMenuOptions[4] = {0x8201452C, 0x8201453C, 0x82014550, 0x82014564};
// The marker package.
constexpr uint32_t kMarkerRoot = 0x820134B8;
constexpr uint32_t kMarkerRootSize = 6;
constexpr uint32_t kMarkerFile = 0x820134C0;
constexpr uint32_t kMarkerFileSize = 15;
constexpr uint32_t kMarkerDisplayName = 0x820134D0;
constexpr uint32_t kMarkerPathFormat = 0x820134B0;
constexpr uint32_t kMarkerData = 0x8201349C;
constexpr uint32_t kMarkerDataSize = 20;
constexpr uint32_t kMarkerWriteSize = 32;
constexpr uint32_t kMarkerThreadEntry = 0x8210FFA8;

constexpr uint32_t kSavedGame = 1;
constexpr uint32_t kMarkerType = 3;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kAllAccess = 0x10000000;
constexpr uint32_t kShareAll = 7;
constexpr uint32_t kNormal = 0x80;
constexpr uint32_t kOverlappedNormal = 0x40000080;
constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;
constexpr uint32_t kImageSize = 0x400000;
constexpr uint32_t kPathSize = 260;
constexpr uint32_t kCreateSuspended = 4;
constexpr uint32_t kWorkerProcessor = 5;
constexpr uint32_t kPendingNoWait = 996;
constexpr uint32_t kPending = 997;
constexpr uint8_t kStorageOff = 1;
constexpr int8_t kReset = 90;  // sound levels after a settings reset

// Message-table entries.
enum Entry : uint32_t {
  kLoadFailedOption = 8,
  kYes = 10,
  kNo = 11,
  kOk = 12,
  kMarkerNotice1 = 19,
  kMarkerNotice2 = 20,
  kMarkerNotice3 = 21,
  kChooseDevice1 = 22,
  kChooseDevice2 = 23,
  kChangeDevice1 = 25,
  kChangeDevice2 = 26,
  kConfirmReset = 33,
  kDeleteFailed = 47,
  kLoadFailed = 68,
  kConfirmDelete = 70,
};

int8_t User(const uint8_t* base) {
  return static_cast<int8_t>(sign_in::kCurrentUser.Load(base, sign_in::kWatcher));
}
bool StorageOff(const uint8_t* base) {
  return sign_in::kSystemUiShown.Load(base, sign_in::kWatcher) == kStorageOff;
}
uint32_t Step(const uint8_t* base, SystemRef s, uint32_t kind) {
  return LoadU32(base, s + kTaskStateOffset[kind]);
}
void SetStep(uint8_t* base, SystemRef s, uint32_t kind, uint32_t step) {
  StoreU32(base, s + kTaskStateOffset[kind], step);
}
void Finish(uint8_t* base, SystemRef s) { kTaskFinished.Store(base, s, 1); }
uint32_t Text(const uint8_t* base, SystemRef s, uint32_t entry) { return SlotText(base, s, entry); }
void Memset(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t value, uint32_t size) {
  ppc::Call(ctx, base, sub_8259D300, dest, value, size);
}
void Close(PPCContext& ctx, uint8_t* base, uint32_t handle) {
  ppc::Call(ctx, base, sub_825AED30, handle);
}
uint32_t CreateEvent(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_825AE968, 0u, 0u, 0u, 0u).u32();
}
uint32_t AwaitContent(PPCContext& ctx, uint8_t* base, SystemRef s) {
  return ppc::Call(ctx, base, sub_825AED68, s + kAsyncCall, 0u, 1u).u32();
}
void ClearSlotFlags(uint8_t* base, SystemRef s) {
  for (uint32_t i = 0; i < 3; ++i) {
    StoreU8(base, s + kSlotInUse + i, 0);
    StoreU8(base, s + kSlotDamaged + i, 0);
  }
}
// Hands the manager over to another task kind at the given step.
void SwitchTo(uint8_t* base, SystemRef s, uint32_t kind, uint32_t step) {
  SetStep(base, s, kind, step);
  kTaskKind.Store(base, s, kind);
  kTaskFinished.Store(base, s, 0);
}
// The question text from one message-table entry (emptied first) and the yes/no options.
void AskYesNo(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t entry) {
  ToUtf8(ctx, base, Text(base, s, entry), s + kMessageText, kMessageTextSize);
  SetLabels(ctx, base, s, Text(base, s, kYes), Text(base, s, kNo));
  kMessageChanged.Store(base, s, 1);
  kMenuValue.Store(base, s, 1);
}
void ShowLoadingText(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const uint32_t text = LookUpText(ctx, base, kLoadingTextId);
  if (text != 0) ppc::Call(ctx, base, sub_82361BD8, text, s + kMessageText, kMessageTextSize);
  kMessageChanged.Store(base, s, 1);
}

// --- Kind 1: the marker package ---------------------------------------------------------------

void StartMarkerWriter(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const uint32_t thread = ppc::Call(ctx, base, sub_825AF158, 0u, 0u, kMarkerThreadEntry,
                                    s.address(), kCreateSuspended, 0u)
                              .u32();
  kMarkerThread.Store(base, s, thread);
  if (thread == 0) return;
  ppc::Call(ctx, base, sub_825AF010, thread, kWorkerProcessor);
  ppc::Call(ctx, base, sub_825AEE00, thread);
}

void MarkerStep(PPCContext& ctx, uint8_t* base, SystemRef s) {
  switch (Step(base, s, 1)) {
    case 0:
      return SetStep(base, s, 1, 1);
    case 1:
      kBusy.Store(base, s, 1);
      ppc::Call(ctx, base, sub_823630A0, ManagerOf(s));
      return SetStep(base, s, 1, 2);
    case 2:
      if (StorageOff(base)) kBusy.Store(base, s, 0);
      if (!PollManager(ctx, base, s)) return;
      kSkipQuestions.Store(base, s, 0);
      kBusy.Store(base, s, 0);
      ClearMessage(ctx, base, s);
      kBusy.Store(base, s, 1);
      SetStep(base, s, 1, 3);
      return StartMarkerWriter(ctx, base, s);
    case 3:
      return;  // the writer thread ends this step
    case 4:
      Close(ctx, base, kMarkerThread.Load(base, s));
      ClearMessage(ctx, base, s);
      kBusy.Store(base, s, 0);
      kMarkerThread.Store(base, s, 0);
      return SetStep(base, s, 1, 8);
    case 5:
      switch (TakeAnswer(base, s)) {
        case 0:
          return ClearMessage(ctx, base, s);
        case 1:
          main_game::kProfileFollowUpFlag.Store(base, main_game::kGame, 0);
          return SetStep(base, s, 1, 8);
        default:
          return;
      }
    case 6:
      SetText(ctx, base, s, Text(base, s, kMarkerNotice1), Text(base, s, kMarkerNotice2),
              Text(base, s, kMarkerNotice3));
      kMenuFlag1418.Store(base, s, 1);
      PostSingleOption(ctx, base, s, Text(base, s, kOk));
      return SetStep(base, s, 1, 7);
    case 7:
      if (kAwaitingAnswer.Load(base, s) != 0) return;
      if (TakeAnswer(base, s) != 0) return;
      ClearMessage(ctx, base, s);
      kMenuFlag1418.Store(base, s, 0);
      return SetStep(base, s, 1, 8);
    case 8:
      return Finish(base, s);
    default:
      return;
  }
}

// --- Kind 5: the device choice ----------------------------------------------------------------

void DeviceChoiceAnswer(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t mode) {
  switch (TakeAnswer(base, s)) {
    case 0:
      ClearMessage(ctx, base, s);
      ppc::Call(ctx, base, sub_82363348, ManagerOf(s), mode, 0u, mode);
      return SetStep(base, s, 5, 4);
    case 1:
      ClearMessage(ctx, base, s);
      return SetStep(base, s, 5, 6);
    default:
      return;
  }
}

void DeviceChoiceStep(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const auto g = main_game::kGame;
  switch (Step(base, s, 5)) {
    case 0:
      return SetStep(base, s, 5, 1);
    case 1: {
      const bool change = main_game::kProfileFollowUpFlag.Load(base, g) != 0;
      SetText(ctx, base, s, Text(base, s, change ? kChangeDevice1 : kChooseDevice1),
              Text(base, s, change ? kChangeDevice2 : kChooseDevice2));
      SetLabels(ctx, base, s, Text(base, s, kYes), Text(base, s, kNo));
      return SetStep(base, s, 5, change ? 3 : 2);
    }
    case 2:
      return DeviceChoiceAnswer(ctx, base, s, 1);
    case 3:
      return DeviceChoiceAnswer(ctx, base, s, 0);
    case 4: {
      if (!PollManager(ctx, base, s)) return;
      const ManagerRef m = ManagerOf(s);
      if (kManagerOutcome.Load(base, m) != 0) return SetStep(base, s, 5, 6);
      if (kManagerResult24.Load(base, m) == 1) {
        main_game::kProfileFollowUpFlag.Store(base, g, 1);
        kDeviceChoiceKept.Store(base, s, 1);
      } else {
        main_game::kProfileFollowUpFlag.Store(base, g, 0);
        kDeviceChoiceKept.Store(base, s, 0);
        kOperationWord16.Store(base, s, 0);
        kOperationWord20.Store(base, s, 0);
      }
      SetStep(base, s, 5, 5);
      ClearSlotFlags(base, s);
      return SwitchTo(base, s, 3, 0);
    }
    case 5:
      return;
    case 6:
      return Finish(base, s);
    default:
      return;
  }
}

// --- Kind 7: confirm and reset the settings ---------------------------------------------------

void ResetStep(PPCContext& ctx, uint8_t* base, SystemRef s) {
  uint32_t step = Step(base, s, 7);
  if (step > 3) SetStep(base, s, 7, step = 3);
  const auto g = main_game::kGame;
  switch (step) {
    case 0:
      AskYesNo(ctx, base, s, kConfirmReset);
      return SetStep(base, s, 7, 1);
    case 1:
      switch (TakeAnswer(base, s)) {
        case 0:
          ClearMessage(ctx, base, s);
          return SetStep(base, s, 7, 2);
        case 1:
          ClearMessage(ctx, base, s);
          return SetStep(base, s, 7, 3);
        default:
          return;
      }
    case 2:
      StoreU8(base, g + 54, 1);
      StoreU8(base, g + 55, 1);
      StoreU8(base, g + 47, static_cast<uint8_t>(kReset));
      StoreU8(base, g + 48, static_cast<uint8_t>(kReset));
      SetStep(base, s, 2, 4);
      kTaskKind.Store(base, s, 2);
      return;
    default:
      return Finish(base, s);
  }
}

// --- Kind 8: the menu of four tasks -----------------------------------------------------------

void MenuStep(PPCContext& ctx, uint8_t* base, SystemRef s) {
  uint32_t step = Step(base, s, 8);
  if (step > 3) SetStep(base, s, 8, step = 3);
  switch (step) {
    case 0:
      return SetStep(base, s, 8, 1);
    case 1:
      CopyText(ctx, base, s + kMessageText, kMenuQuestion, kMessageTextSize);
      kMessageChanged.Store(base, s, 1);
      ppc::Call(ctx, base, sub_82105A18, s, kMenuOptions[0], kMenuOptions[1], kMenuOptions[2],
                kMenuOptions[3]);
      return SetStep(base, s, 8, 2);
    case 2: {
      if (kAwaitingAnswer.Load(base, s) != 0) return;
      const int32_t answer = TakeAnswer(base, s);
      if (answer < 0 || answer > 3) return;
      ClearMessage(ctx, base, s);
      if (answer == 3) {
        ppc::Call(ctx, base, sub_821057E8, s);
      } else {
        if (answer == 2) ClearSlotFlags(base, s);
        SwitchTo(base, s, static_cast<uint32_t>(answer) + 1, 0);
      }
      return SetStep(base, s, 8, 3);
    }
    default:
      return Finish(base, s);
  }
}

// --- Kind 10: load the race-state image from a named package ----------------------------------

void OpenNamedPackage(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ClearMessage(ctx, base, s);
  ShowLoadingText(ctx, base, s);
  kReadFile.Store(base, s, 0);
  kReadEvent.Store(base, s, 0);
  const uint32_t event = CreateEvent(ctx, base);
  kContentEvent.Store(base, s, event);
  Memset(ctx, base, s + kAsyncCall, 0, kAsyncCallSize);
  StoreU32(base, s + kAsyncCall + 12, event);
  const auto record = kNewContent.In(s);
  kContentDevice.Store(base, record, kDeviceId.Load(base, s));
  kContentType.Store(base, record, kSavedGame);
  ppc::Call(ctx, base, sub_825AF168, User(base), kSaveRoot, record, kOpenExisting, 0u, 0u,
            s + kAsyncCall);
}

// Opens the image file of the package and starts reading it; answers the next step.
uint32_t StartImageRead(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, kPathSize);
  const uint32_t path = frame.local();
  Memset(ctx, base, path, 0, kPathSize);
  std::memcpy(base + path, base + kPathPrefix, kPathPrefixSize);
  const size_t prefix = strnlen(reinterpret_cast<const char*>(base + path), kPathPrefixSize);
  const uint32_t name = kNewContent.In(s) + kContentDataFileName;
  const size_t room = kPathSize - 1 - prefix;
  const size_t n = strnlen(reinterpret_cast<const char*>(base + name), kContentFileNameSize);
  std::memcpy(base + path + prefix, base + name, n < room ? n : room);
  const uint32_t file = ppc::Call(ctx, base, sub_825AF2F0, path, kAllAccess, kShareAll, 0u,
                                  kOpenExisting, kOverlappedNormal, 0u)
                            .u32();
  kReadFile.Store(base, s, file);
  if (file == kInvalidHandle) {
    kSaveSucceeded.Store(base, s, 0);
    kReadFile.Store(base, s, 0);
    return 6;
  }
  Memset(ctx, base, s + kReadOverlapped, 0, kReadOverlappedSize);
  const uint32_t event = CreateEvent(ctx, base);
  kReadEvent.Store(base, s, event);
  StoreU32(base, s + kReadOverlapped + 16, event);
  if (ppc::Call(ctx, base, sub_825AF500, file, kImageBuffer.Load(base, s), kImageSize, 0u,
                s + kReadOverlapped)
          .u32() != 0) {
    return 5;
  }
  const uint32_t error = ppc::Call(ctx, base, sub_825AF6C0).u32();
  if (error == kPendingNoWait || error == kPending) return 5;
  kSaveSucceeded.Store(base, s, 0);
  return 6;
}

void LoadStep(PPCContext& ctx, uint8_t* base, SystemRef s) {
  uint32_t step = Step(base, s, 10);
  if (step > 11) SetStep(base, s, 10, step = 11);
  switch (step) {
    case 0:
      kSaveSucceeded.Store(base, s, 1);
      return SetStep(base, s, 10, 1);
    case 1:
      return SetStep(base, s, 10, 2);
    case 2:
      OpenNamedPackage(ctx, base, s);
      return SetStep(base, s, 10, 3);
    case 3: {
      const uint32_t result = AwaitContent(ctx, base, s);
      if (result == kPending) return;
      if (result != 0) kSaveSucceeded.Store(base, s, 0);
      return SetStep(base, s, 10, result == 0 ? 4 : 6);
    }
    case 4:
      return SetStep(base, s, 10, StartImageRead(ctx, base, s));
    case 5: {
      if (ppc::Call(ctx, base, sub_825AF7E0, kReadFile.Load(base, s), s + kReadOverlapped, 0u, 0u)
              .u32() != 0) {
        return SetStep(base, s, 10, 6);
      }
      const uint32_t error = ppc::Call(ctx, base, sub_825AF6C0).u32();
      if (error == kPendingNoWait || error == kPending) return;
      kSaveSucceeded.Store(base, s, 0);
      return SetStep(base, s, 10, 6);
    }
    case 6:
      if (const uint32_t file = kReadFile.Load(base, s)) Close(ctx, base, file);
      if (const uint32_t event = kReadEvent.Load(base, s)) Close(ctx, base, event);
      kReadFile.Store(base, s, 0);
      kReadEvent.Store(base, s, 0);
      Memset(ctx, base, s + kAsyncCall, 0, kAsyncCallSize);
      ppc::Call(ctx, base, sub_825AF190, kSaveRoot, s + kAsyncCall);
      return SetStep(base, s, 10, 7);
    case 7:
      if (AwaitContent(ctx, base, s) == kPending) return;
      if (const uint32_t event = kContentEvent.Load(base, s)) {
        Close(ctx, base, event);
        kContentEvent.Store(base, s, 0);
      }
      if (kSaveSucceeded.Load(base, s) != 0) return SetStep(base, s, 10, 9);
      ClearMessage(ctx, base, s);
      ToUtf8(ctx, base, Text(base, s, kLoadFailed), s + kMessageText, kMessageTextSize);
      PostSingleOption(ctx, base, s, Text(base, s, kLoadFailedOption));
      kMessageChanged.Store(base, s, 1);
      return SetStep(base, s, 10, 8);
    case 8:
      if (kAwaitingAnswer.Load(base, s) != 0) return;
      ClearMessage(ctx, base, s);
      return SetStep(base, s, 10, 10);
    case 9:
      ClearMessage(ctx, base, s);
      return SetStep(base, s, 10, 11);
    case 10:
      kSaveSucceeded.Store(base, s, 0);
      return SetStep(base, s, 10, 11);
    default:
      ClearMessage(ctx, base, s);
      return Finish(base, s);
  }
}

// --- Kind 11: delete a named package ----------------------------------------------------------

void DeleteStep(PPCContext& ctx, uint8_t* base, SystemRef s) {
  uint32_t step = Step(base, s, 11);
  if (step > 6) SetStep(base, s, 11, step = 6);
  switch (step) {
    case 0:
      ClearMessage(ctx, base, s);
      AskYesNo(ctx, base, s, kConfirmDelete);
      kSaveSucceeded.Store(base, s, 1);
      kFirstFreeSlot.Store(base, s, 0);
      return SetStep(base, s, 11, 1);
    case 1:
      switch (TakeAnswer(base, s)) {
        case 0:
          ClearMessage(ctx, base, s);
          return SetStep(base, s, 11, 2);
        case 1:
          ClearMessage(ctx, base, s);
          return SetStep(base, s, 11, 4);
        default:
          return;
      }
    case 2: {
      const auto record = kNewContent.In(s);
      kContentDevice.Store(base, record, kDeviceId.Load(base, s));
      kContentType.Store(base, record, kSavedGame);
      const uint32_t result = ppc::Call(ctx, base, sub_825AF188, User(base), record, 0u).u32();
      return SetStep(base, s, 11, result == 0 ? 6 : 4);
    }
    case 3:
      kSaveSucceeded.Store(base, s, 0);
      return SetStep(base, s, 11, 6);
    case 4:
      ClearMessage(ctx, base, s);
      AskYesNo(ctx, base, s, kDeleteFailed);
      return SetStep(base, s, 11, 5);
    case 5:
      switch (TakeAnswer(base, s)) {
        case 0:
          kSaveSucceeded.Store(base, s, 0);
          ClearMessage(ctx, base, s);
          return SetStep(base, s, 11, 6);
        case 1:
          ClearMessage(ctx, base, s);
          return SetStep(base, s, 11, 0);
        default:
          return;
      }
    default:
      return Finish(base, s);
  }
}

// --- Kind 12: the background load's main-thread side ------------------------------------------

void ResumeWorker(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::Call(ctx, base, sub_825AEE00, kWorkerThread.Load(base, s));
}

void BackgroundLoadStep(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::Call(ctx, base, __imp__RtlEnterCriticalSection, s + kWorkerLock);
  const uint32_t state = kWorkerState.Load(base, s);
  ppc::Call(ctx, base, __imp__RtlLeaveCriticalSection, s + kWorkerLock);
  switch (state) {
    case 0:
      kSaveSucceeded.Store(base, s, 1);
      kFirstFreeSlot.Store(base, s, 0);
      kFilesFound.Store(base, s, 0);
      return kWorkerState.Store(base, s, 1);
    case 1:
      kWorkerState.Store(base, s, 2);
      return ResumeWorker(ctx, base, s);
    case 4:
      if (StorageOff(base)) return;
      ClearMessage(ctx, base, s);
      ShowLoadingText(ctx, base, s);
      kWorkerState.Store(base, s, 5);
      return ResumeWorker(ctx, base, s);
    case 12:
      kBusy.Store(base, s, 0);
      ClearMessage(ctx, base, s);
      return kWorkerState.Store(base, s, 14);
    case 13:
      kBusy.Store(base, s, 0);
      kSaveSucceeded.Store(base, s, 0);
      return kWorkerState.Store(base, s, 14);
    case 14:
      kBusy.Store(base, s, 0);
      return Finish(base, s);
    default:
      return;  // 2, 3 and 5 to 11: the worker runs; above 14: nothing
  }
}
}  // namespace

namespace storage {
void PostSingleOption(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text) {
  const uint8_t empty = LoadU8(base, image::kEmptyText);
  for (uint32_t i = 0; i < 4; ++i) StoreU8(base, s + kButtonLabels + kButtonLabelSize * i, empty);
  kButtonCount.Store(base, s, 0);
  if (text != 0) {
    ppc::Call(ctx, base, sub_82361BD8, text, s + kButtonLabels, kButtonLabelSize);
    if (LoadU8(base, s + kButtonLabels) != 0) kButtonCount.Store(base, s, 1);
  }
  if (LoadU8(base, s + kButtonLabels) != 0) kAwaitingAnswer.Store(base, s, 1);
  kChosenButton.Store(base, s, -1);
}
}  // namespace storage

PPC_FUNC_IMPL(__imp__sub_8210FFD0) { MarkerStep(ctx, base, SystemRef(ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_82110E48) { DeviceChoiceStep(ctx, base, SystemRef(ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_821110F0) { ResetStep(ctx, base, SystemRef(ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_82110C28) { MenuStep(ctx, base, SystemRef(ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_82110540) { LoadStep(ctx, base, SystemRef(ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_821102C0) { DeleteStep(ctx, base, SystemRef(ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_82110AA0) { BackgroundLoadStep(ctx, base, SystemRef(ctx.r3.u32)); }

// The marker writer thread's start routine: r3 = the storage record.
PPC_FUNC_IMPL(__imp__sub_8210FFA8) { ppc::Call(ctx, base, sub_82104D60, ctx.r3.u32); }

// The marker writer: writes the package on the controller's device, hands step 4 to the task and
// ends its thread. The exit code is read before the step word is set: from then on the task may
// close the thread's handle.
PPC_FUNC_IMPL(__imp__sub_82104D60) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t device =
      ppc::CallVirtualSlot(ctx, base, ManagerOf(s).address(), kManagerDeviceSlot).u32();
  if (device != 0) ppc::Call(ctx, base, sub_82104B80, s, device);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t code = frame.local();
  StoreU32(base, code, 0);
  ppc::Call(ctx, base, sub_825AEF80, kMarkerThread.Load(base, s), code);
  SetStep(base, s, 1, 4);
  ppc::Call(ctx, base, sub_825AF4D8, LoadU32(base, code));
}

// Writes the marker package on device r4: 1 on success, 0 on any failure.
PPC_FUNC_IMPL(__imp__sub_82104B80) {
  const uint32_t device = ctx.r4.u32;
  if (ppc::Call(ctx, base, sub_825AF1B0, device, 0u).u32() != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, kContentDataSize + 16 + kPathSize + kMarkerWriteSize);
  const uint32_t record = frame.local();
  const uint32_t root = record + kContentDataSize;
  const uint32_t path = root + 16;
  const uint32_t data = path + kPathSize;
  std::memset(base + record, 0, kContentDataSize);
  StoreU32(base, record, device);
  StoreU32(base, record + 4, kMarkerType);
  ppc::Call(ctx, base, sub_8259DBB0, record + kContentDataName, kMarkerDisplayName);
  std::memcpy(base + record + kContentDataFileName, base + kMarkerFile, kMarkerFileSize);
  std::memcpy(base + root, base + kMarkerRoot, kMarkerRootSize);
  if (ppc::Call(ctx, base, sub_825AF168, User(base), root, record, kCreateAlways, 0u, 0u, 0u)
          .u32() != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  Memset(ctx, base, path, 0, kPathSize);
  ppc::Call(ctx, base, sub_8259D1B0, path, kMarkerPathFormat, root, record + kContentDataFileName);
  const uint32_t file = ppc::Call(ctx, base, sub_825AF2F0, path, kAllAccess, kShareAll, 0u,
                                  kCreateAlways, kNormal, 0u)
                            .u32();
  if (file == kInvalidHandle) {
    ctx.r3.u64 = 0;
    return;
  }
  std::memset(base + data, 0, kMarkerWriteSize);
  std::memcpy(base + data, base + kMarkerData, kMarkerDataSize);
  ppc::Call(ctx, base, sub_825AF1C8, file, data, kMarkerWriteSize, 0u, 0u);
  Close(ctx, base, file);
  const uint32_t closed = ppc::Call(ctx, base, sub_825AF190, root, 0u).u32();
  ctx.r3.u64 = closed == 0 ? 1 : 0;
}
