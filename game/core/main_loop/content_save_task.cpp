// The content save task (storage task kind 9): writes one 4 MiB data image as a saved-game
// content item of the signed-in player. The player chooses a device, the first free one of
// twenty numbered file names is taken, the race-state image gets a display name from the
// keyboard, then the content is created, written, closed and given its thumbnail. Every slow
// console call is started in one state and polled in a later one.
#include <algorithm>
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/main_loop/storage_messages.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/state_image_control_fields.h"
#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr uint32_t kLastState = 19;
constexpr uint8_t kNobody = 0xFF;
constexpr uint32_t kSavedGame = 1;
constexpr uint32_t kSelectorFlagsStart = 0x200;
constexpr uint32_t kImageSize = 0x400000;
constexpr uint32_t kSlotCount = 20;
constexpr uint32_t kMaxRecords = 64;
constexpr uint32_t kErrorPending = 996;
constexpr uint32_t kErrorIoPending = 997;
constexpr uint32_t kErrorDeviceRemoved = 1617;

// Texts, names and formats of the game image.
constexpr uint32_t kSavingTextId = 0x82016B08;
constexpr uint32_t kKeyboardTitleId = 0x8201306C;
constexpr uint32_t kKeyboardDefaultId = 0x82013048;
constexpr uint32_t kKeyboardDescription = 0x82013F00;
constexpr uint32_t kKeyboardCallback = 0x82111378;
constexpr uint32_t kFallbackName = 0x82016AFC;
constexpr uint32_t kContentRoot = 0x820134FC;
constexpr uint32_t kPathPrefix = 0x82014518;
constexpr uint32_t kPathPrefixSize = 10;
constexpr uint32_t kFileNameFormat = 0x82016B00;
constexpr uint32_t kCountFormat = 0x82016AE8;
constexpr uint32_t kReportFormat = 0x82016ADC;
constexpr uint32_t kMostSaves = 0x82000B20;
// Places in the image buffer.
constexpr uint32_t kImageDisplayName = 0x30BC;
constexpr uint32_t kImageFileName = 0x3190;
constexpr uint32_t kDisplayNameUnits = 128;

uint8_t User(const uint8_t* base) { return sign_in::kCurrentUser.Load(base, sign_in::kWatcher); }
uint8_t SystemUi(const uint8_t* base) {
  return sign_in::kSystemUiShown.Load(base, sign_in::kWatcher);
}

void Clear(PPCContext& ctx, uint8_t* base, uint32_t address, uint32_t size) {
  ppc::Call(ctx, base, sub_8259D300, address, 0u, size);
}

uint32_t Wait(PPCContext& ctx, uint8_t* base, SystemRef s) {
  return ppc::Call(ctx, base, sub_825AED68, s + kAsyncCall, 0u, 1u).u32();
}

uint32_t LastError(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_825AF6C0).u32();
}

void CloseHandle(PPCContext& ctx, uint8_t* base, uint32_t handle) {
  ppc::Call(ctx, base, sub_825AED30, handle);
}

uint32_t CreateEvent(PPCContext& ctx, uint8_t* base) {
  // No attributes, auto-reset, not signalled, no name.
  return ppc::Call(ctx, base, sub_825AE968, 0u, 0u, 0u, 0u).u32();
}

uint32_t NameBase(const uint8_t* base, SystemRef s) {
  return s + (kImageSource.Load(base, s) == 0 ? kFileNameBase1 : kFileNameBase2);
}

void FormatFileName(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t dest, uint32_t slot) {
  ppc::Call(ctx, base, sub_8259D1B0, dest, kFileNameFormat, NameBase(base, s), slot);
}

// A message with one button (slot 20's text).
void OneButton(PPCContext& ctx, uint8_t* base, SystemRef s) {
  SetLabels(ctx, base, s, SlotText(base, s, 20));
}

void SetSlotMessage(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text, uint32_t b0,
                    uint32_t b1) {
  ShowSlotMessage(ctx, base, s, text, {b0, b1});
}

void Start(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ClearMessage(ctx, base, s);
  ToUtf8(ctx, base, LookUpText(ctx, base, kSavingTextId), s + kMessageText, kMessageTextSize);
  kDeviceId.Store(base, s, 0);
  kDeviceRemoved.Store(base, s, 0);
  kSaveSucceeded.Store(base, s, 1);
  kFirstFreeSlot.Store(base, s, -1);
  kSelectorFlags.Store(base, s, kSelectorFlagsStart);
  kMessageChanged.Store(base, s, 1);
  kContentSaveState.Store(base, s, 2);
  if (User(base) != kNobody) return;
  ClearMessage(ctx, base, s);
  ShowSlotText(ctx, base, s, 69);
  OneButton(ctx, base, s);
  kChosenButton.Store(base, s, kNoAnswer);
  kContentSaveState.Store(base, s, 1);
}

// Lists the saved games on the chosen device and takes the first free numbered file name.
uint32_t ListDevice(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, 64 + 16);
  const uint32_t name = frame.local();
  const uint32_t size_word = frame.local(64);
  const uint32_t handle_word = frame.local(68);
  const uint32_t count_word = frame.local(72);
  StoreU32(base, handle_word, 0);
  StoreU32(base, count_word, 0);

  ppc::Call(ctx, base, sub_825AF1A8, User(base), kDeviceId.Load(base, s), kSavedGame, 0x40u,
            kMaxRecords, size_word, handle_word);
  Clear(ctx, base, s + kEnumBuffer, kEnumBufferSize);
  const uint32_t handle = LoadU32(base, handle_word);
  ppc::Call(ctx, base, sub_825AE950, handle, s + kEnumBuffer, kEnumBufferSize, count_word, 0u);
  const uint32_t count = std::min(LoadU32(base, count_word), kMaxRecords);
  kEnumCount.Store(base, s, count);
  CloseHandle(ctx, base, handle);

  kSavesPresent.Store(base, s, 0);
  kFirstFreeSlot.Store(base, s, -1);
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    FormatFileName(ctx, base, s, name, i);
    bool taken = false;
    for (uint32_t r = 0; r < count; ++r) {
      const rex::GuestRef<ContentData> record(s + kEnumBuffer + kContentDataSize * r);
      if (kContentType.Load(base, record) != kSavedGame) continue;
      const char* a =
          reinterpret_cast<const char*>(GuestToHost(base, record + kContentDataFileName));
      const char* b = reinterpret_cast<const char*>(GuestToHost(base, name));
      if (strncmp(a, b, kContentFileNameSize) == 0) {
        kSavesPresent.Store(base, s, kSavesPresent.Load(base, s) + 1);
        taken = true;
      }
    }
    if (!taken && kFirstFreeSlot.Load(base, s) == -1)
      kFirstFreeSlot.Store(base, s, static_cast<int32_t>(i));
  }
  if (kFirstFreeSlot.Load(base, s) == -1) return 13;
  return kImageSource.Load(base, s) != 0 ? 7 : 5;
}

void AskName(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const uint32_t title = LookUpText(ctx, base, kKeyboardTitleId);
  const uint32_t default_text = LookUpText(ctx, base, kKeyboardDefaultId);
  OpenKeyboard(ctx, base, s, 32, default_text, title, kKeyboardDescription, kKeyboardCallback);
}

void CreateContent(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const uint32_t image = kImageBuffer.Load(base, s);
  const bool own_image = kImageSource.Load(base, s) != 0;
  if (!own_image) {
    ppc::Call(ctx, base, sub_820FA150, state_image::kStateImageControl);
  }
  kFileHandle.Store(base, s, 0);
  kWriteEvent.Store(base, s, 0);
  kContentEvent.Store(base, s, CreateEvent(ctx, base));
  Clear(ctx, base, s + kAsyncCall, kAsyncCallSize);
  StoreU32(base, s + kAsyncCall + 12, kContentEvent.Load(base, s));
  const rex::GuestRef<ContentData> record = kNewContent.In(s);
  kContentDevice.Store(base, record, kDeviceId.Load(base, s));
  kContentType.Store(base, record, kSavedGame);
  ClearMessage(ctx, base, s);

  uint32_t name = image + kImageDisplayName;
  if (!own_image) {
    name = ppc::Call(ctx, base, sub_820F9F90, state_image::kStateImageControl).u32();
  }
  const uint32_t display = record + kContentDataName;
  const uint32_t saving = LookUpText(ctx, base, kSavingTextId);
  if (name == 0 || LoadU16(base, name) == 0) {
    ppc::Call(ctx, base, sub_8259DBB0, display, kFallbackName);
    ToUtf8(ctx, base, saving, s + kMessageText, kMessageTextSize);
    kMessageChanged.Store(base, s, 1);
  } else {
    const uint32_t length = ppc::Call(ctx, base, sub_8259DE20, name).u32();
    if (length < kDisplayNameUnits) {
      ppc::Call(ctx, base, sub_8259DBB0, display, name);
    } else {
      ppc::Call(ctx, base, sub_8259DDC0, display, name, kDisplayNameUnits);
    }
    SetText(ctx, base, s, saving, display);
  }

  FormatFileName(ctx, base, s, record + kContentDataFileName,
                 static_cast<uint32_t>(kFirstFreeSlot.Load(base, s)));
  CopyText(ctx, base, image + kImageFileName, record + kContentDataFileName, kContentFileNameSize);

  ppc::Call(ctx, base, sub_825AF168, User(base), kContentRoot, record, 2u, 0u, 0u, s + kAsyncCall);
}

uint32_t WriteFile(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, 260);
  const uint32_t path = frame.local();
  Clear(ctx, base, path, 260);
  std::memcpy(GuestToHost(base, path), GuestToHost(base, kPathPrefix), kPathPrefixSize);
  const uint32_t name = kNewContent.In(s) + kContentDataFileName;
  uint32_t end = path;
  while (LoadU8(base, end) != 0 && end < path + kPathPrefixSize) ++end;
  for (uint32_t i = 0; i < kContentFileNameSize && end + i < path + 259; ++i) {
    const uint8_t c = LoadU8(base, name + i);
    if (c == 0) break;
    StoreU8(base, end + i, c);
  }

  // All access, shared read, write and delete, created always, asynchronous.
  const uint32_t file =
      ppc::Call(ctx, base, sub_825AF2F0, path, 0x10000000u, 7u, 0u, 2u, 0x40000080u, 0u).u32();
  kFileHandle.Store(base, s, file);
  if (file == 0xFFFFFFFF) {
    kSaveSucceeded.Store(base, s, 0);
    kFileHandle.Store(base, s, 0);
    return 11;
  }
  Clear(ctx, base, s + kFileOverlapped, kFileOverlappedSize);
  const uint32_t event = CreateEvent(ctx, base);
  kWriteEvent.Store(base, s, event);
  StoreU32(base, s + kFileOverlapped + 16, event);
  if (ppc::Call(ctx, base, sub_825AF1C8, file, kImageBuffer.Load(base, s), kImageSize, 0u,
                s + kFileOverlapped)
          .u32() != 0)
    return 10;
  const uint32_t error = LastError(ctx, base);
  if (error == kErrorPending || error == kErrorIoPending) return 10;
  kSaveSucceeded.Store(base, s, 0);
  return 11;
}

// Returns the next state, or 10 to wait.
uint32_t WriteResult(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  if (ppc::Call(ctx, base, sub_825AF7E0, kFileHandle.Load(base, s), s + kFileOverlapped,
                frame.local(), 0u)
          .u32() != 0)
    return 11;
  const uint32_t error = LastError(ctx, base);
  if (error == kErrorPending || error == kErrorIoPending) return 10;
  if (error == kErrorDeviceRemoved) kDeviceRemoved.Store(base, s, 1);
  kSaveSucceeded.Store(base, s, 0);
  return 11;
}

void CloseFile(PPCContext& ctx, uint8_t* base, SystemRef s) {
  if (kFileHandle.Load(base, s) != 0) CloseHandle(ctx, base, kFileHandle.Load(base, s));
  kFileHandle.Store(base, s, 0);
  if (kWriteEvent.Load(base, s) != 0) CloseHandle(ctx, base, kWriteEvent.Load(base, s));
  kWriteEvent.Store(base, s, 0);
  Clear(ctx, base, s + kAsyncCall, kAsyncCallSize);
  ppc::Call(ctx, base, sub_825AF190, kContentRoot, s + kAsyncCall);
}

void Report(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ClearMessage(ctx, base, s);
  ppc::GuestStackFrame frame(ctx, base, 2 * 512);
  const uint32_t counts = frame.local();
  const uint32_t report = frame.local(512);
  const bool own_image = kImageSource.Load(base, s) != 0;
  ppc::Call(ctx, base, sub_82101778, counts, kCountFormat, kSavesPresent.Load(base, s) + 1,
            kSlotCount);
  ppc::Call(ctx, base, sub_82101778, report, kReportFormat, SlotText(base, s, own_image ? 72 : 71),
            counts);
  SetText(ctx, base, s, report, SlotText(base, s, own_image ? 74 : 73));
  OneButton(ctx, base, s);
  kMenuValue.Store(base, s, 1);
  kChosenButton.Store(base, s, kNoAnswer);
}

// Finishes the content; returns the next state, or 12 to wait.
uint32_t FinishContent(PPCContext& ctx, uint8_t* base, SystemRef s) {
  if (Wait(ctx, base, s) == kErrorIoPending) return 12;
  if (kContentEvent.Load(base, s) != 0) CloseHandle(ctx, base, kContentEvent.Load(base, s));
  kContentEvent.Store(base, s, 0);
  const uint32_t thumbnail = kThumbnailRecordAddr.Load(base, s);
  if (ppc::Call(ctx, base, sub_825AF198, User(base), kNewContent.In(s),
                LoadU32(base, thumbnail + 52), LoadU32(base, thumbnail + 56), 0u)
          .u32() != 0)
    kSaveSucceeded.Store(base, s, 0);
  if (kDeviceRemoved.Load(base, s) == 1) {
    kDeviceRemoved.Store(base, s, 0);
    return 15;
  }
  if (kSaveSucceeded.Load(base, s) == 0) return 16;
  Report(ctx, base, s);
  return 18;
}

void NoFreeSlot(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ClearMessage(ctx, base, s);
  ppc::GuestStackFrame frame(ctx, base, 512);
  const uint32_t text = frame.local();
  ppc::Call(ctx, base, sub_8210D9F8, 256u, text, SlotText(base, s, 76), kMostSaves);
  ToUtf8(ctx, base, text, s + kMessageText, kMessageTextSize);
  kMessageChanged.Store(base, s, 1);
  SetLabelSlots(ctx, base, s, {66, 17});
  kMenuValue.Store(base, s, 0);
}

void Finish(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ClearMessage(ctx, base, s);
  const uint32_t word = Manager(ctx, base, s, sub_82363B28);
  Manager(ctx, base, s, sub_82363B38, word);
  ppc::Call(ctx, base, sub_82105688, s);
}
}  // namespace

// Content save task. r3 = the storage record.
PPC_FUNC_IMPL(__imp__sub_821173D8) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t state = kContentSaveState.Load(base, s);
  auto set = [&](uint32_t next) { kContentSaveState.Store(base, s, next); };
  if (state > kLastState) {
    set(kLastState);
    return;
  }
  switch (state) {
    case 0:
      Start(ctx, base, s);
      break;
    case 1:
      if (TakeAnswer(base, s) != kNoAnswer) set(kLastState);
      break;
    case 2:
      if (SystemUi(base) != 0) break;
      Clear(ctx, base, s + kAsyncCall, kAsyncCallSize);
      ppc::Call(ctx, base, sub_825AF690, User(base), kSavedGame, kSelectorFlags.Load(base, s),
                kImageSize, kDeviceId.at(s), s + kAsyncCall);
      set(3);
      break;
    case 3: {
      const uint32_t r = Wait(ctx, base, s);
      if (r == 0)
        set(4);
      else if (r != kErrorPending && r != kErrorIoPending)
        set(16);
      break;
    }
    case 4:
      if (SystemUi(base) == 1) break;
      set(ListDevice(ctx, base, s));
      break;
    case 5:
      AskName(ctx, base, s);
      set(6);
      break;
    case 6:  // the keyboard callbacks move the task on
      break;
    case 7:
      if (SystemUi(base) == 1) break;
      CreateContent(ctx, base, s);
      set(8);
      break;
    case 8: {
      const uint32_t r = Wait(ctx, base, s);
      if (r == 0) {
        set(9);
      } else if (r != kErrorIoPending) {
        kSaveSucceeded.Store(base, s, 0);
        set(11);
      }
      break;
    }
    case 9:
      set(WriteFile(ctx, base, s));
      break;
    case 10:
      set(WriteResult(ctx, base, s));
      break;
    case 11:
      CloseFile(ctx, base, s);
      set(12);
      break;
    case 12:
      set(FinishContent(ctx, base, s));
      break;
    case 13:
      if (SystemUi(base) == 1) break;
      NoFreeSlot(ctx, base, s);
      set(14);
      break;
    case 14: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ClearMessage(ctx, base, s);
        kFirstFreeSlot.Store(base, s, -1);
        kSaveSucceeded.Store(base, s, 1);
        kDeviceId.Store(base, s, 0);
        kSelectorFlags.Store(base, s, kSelectorFlagsStart);
        set(2);
      } else if (a == 1) {
        kSaveSucceeded.Store(base, s, 0);
        ClearMessage(ctx, base, s);
        set(kLastState);
      }
      break;
    }
    case 15:
      if (SystemUi(base) == 1) break;
      ClearMessage(ctx, base, s);
      SetSlotTexts(ctx, base, s, 77, 46);
      SetLabelSlots(ctx, base, s, {10, 11});
      kMenuValue.Store(base, s, 1);
      set(17);
      break;
    case 16:
      if (SystemUi(base) == 1) break;
      SetSlotMessage(ctx, base, s, 46, 10, 11);
      kMessageChanged.Store(base, s, 1);
      kMenuValue.Store(base, s, 1);
      set(17);
      break;
    case 17: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 1) {
        ClearMessage(ctx, base, s);
        set(0);
      } else if (a == 0) {
        kSaveSucceeded.Store(base, s, 0);
        ClearMessage(ctx, base, s);
        set(kLastState);
      }
      break;
    }
    case 18:
      if (TakeAnswer(base, s) != kNoAnswer) set(kLastState);
      break;
    default:  // 19: the closing steps, repeated while the kind word stays 9
      Finish(ctx, base, s);
      break;
  }
}
