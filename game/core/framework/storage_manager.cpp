// The storage record's request setters, its question and answer fields and the small readers the
// front end calls. A setter writes the task kind and zeroes that kind's step word; the dispatcher
// then runs the task once a frame until it sets the task-finished byte.
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr uint32_t kStateImageRecord = 0x8281FA54;
constexpr uint32_t kPictureOffset = 0x3008;  // stored picture inside the race-state image
constexpr uint32_t kProgressBlockWord = 0x82824E40;
constexpr uint32_t kOptionCount = 4;
constexpr uint32_t kPlayerNameSize = 64;
constexpr uint32_t kPlayerNameUnits = 9;
constexpr uint32_t kDeviceDataSize = 80;
constexpr uint32_t kWideNameBufferSize = 256;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kBlank = ' ';

uint32_t Option(SystemRef s, uint32_t index) {
  return s + kButtonLabels + kButtonLabelSize * index;
}

size_t Length8(const uint8_t* base, uint32_t text, size_t limit) {
  return strnlen(reinterpret_cast<const char*>(base + text), limit);
}

void Strncpy(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, uint32_t count) {
  ppc::Call(ctx, base, sub_8259D2A0, dest, src, count);
}

void ToUtf8(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t dest, uint32_t size) {
  ppc::Call(ctx, base, sub_82361BD8, text, dest, size);
}

// The number of option fields whose first byte is not zero.
uint32_t CountOptions(const uint8_t* base, SystemRef s) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < kOptionCount; ++i) n += LoadU8(base, Option(s, i)) != 0 ? 1 : 0;
  return n;
}

// Sets option `index` from a UTF-16 text (0 leaves it empty); true when it was set.
bool SetOption(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t index, uint32_t text) {
  StoreU8(base, Option(s, index), LoadU8(base, image::kEmptyText));
  if (text == 0) return false;
  ToUtf8(ctx, base, text, Option(s, index), kButtonLabelSize);
  return true;
}

void Request(uint8_t* base, SystemRef s, uint32_t kind) {
  StoreU32(base, s + kTaskStateOffset[kind], 0);
  kTaskKind.Store(base, s, kind);
  kTaskFinished.Store(base, s, 0);
}

void ClearSlotFlags(uint8_t* base, SystemRef s) {
  for (uint32_t i = 0; i < 3; ++i) {
    StoreU8(base, s + kSlotInUse + i, 0);
    StoreU8(base, s + kSlotDamaged + i, 0);
  }
}

// Copies an 8-bit package name, up to and including its terminator, into the content record's
// file-name field; a longer name is cut and still terminated within the field.
void CopyPackageName(uint8_t* base, SystemRef s, uint32_t name) {
  const uint32_t dest = kNewContent.In(s) + kContentDataFileName;
  const size_t n = Length8(base, name, kContentFileNameSize - 1);
  std::memmove(base + dest, base + name, n);
  StoreU8(base, dest + static_cast<uint32_t>(n), 0);
}

void TakeImageBuffer(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t size_word = frame.local();
  kImageBuffer.Store(base, s,
                     ppc::Call(ctx, base, sub_820FA120, kStateImageRecord, size_word).u32());
}

// The player name: kept 8-bit, flagged, and copied as UTF-16 into the progress block's name.
void TakePlayerName(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t name) {
  Strncpy(ctx, base, s + kTypedName, name, kPlayerNameSize);
  kKeyboardClosed.Store(base, s, 1);
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t wide = frame.local();
  ppc::Call(ctx, base, sub_82361D08, name, wide, kPlayerNameUnits);
  ppc::Call(ctx, base, sub_820FB5A0, LoadU32(base, kProgressBlockWord), wide);
}
}  // namespace

// --- Request setters -------------------------------------------------------------------------

PPC_FUNC_IMPL(__imp__sub_82105848) { Request(base, SystemRef(ctx.r3.u32), 1); }
PPC_FUNC_IMPL(__imp__sub_82105860) { Request(base, SystemRef(ctx.r3.u32), 2); }

PPC_FUNC_IMPL(__imp__sub_821057B0) {
  const SystemRef s(ctx.r3.u32);
  ClearSlotFlags(base, s);
  Request(base, s, 3);
}

PPC_FUNC_IMPL(__imp__sub_821057E8) {
  const SystemRef s(ctx.r3.u32);
  Request(base, s, 4);
  const uint8_t empty = LoadU8(base, image::kEmptyText);
  for (uint32_t i = 0; i < 3; ++i) {
    StoreU8(base, s + kSlotNames + kContentStringSize * i, empty);
    StoreU8(base, LoadU32(base, s + kDisplayNameAddrs + 4 * i), empty);
    StoreU8(base, s + kSlotInUse + i, 0);
    StoreU8(base, s + kSlotDamaged + i, 0);
  }
}

PPC_FUNC_IMPL(__imp__sub_82105890) { Request(base, SystemRef(ctx.r3.u32), 5); }
PPC_FUNC_IMPL(__imp__sub_821058A8) { Request(base, SystemRef(ctx.r3.u32), 6); }
PPC_FUNC_IMPL(__imp__sub_82105878) { Request(base, SystemRef(ctx.r3.u32), 7); }
PPC_FUNC_IMPL(__imp__sub_821058C0) { Request(base, SystemRef(ctx.r3.u32), 8); }

// r4 = the background-load pattern choice byte. Takes the image buffer and its thumbnail.
PPC_FUNC_IMPL(__imp__sub_821055E8) {
  const SystemRef s(ctx.r3.u32);
  const uint8_t choice = static_cast<uint8_t>(ctx.r4.u32);
  TakeImageBuffer(ctx, base, s);
  const uint32_t thumbnail =
      ppc::Call(ctx, base, sub_82105480, 0u, kImageBuffer.Load(base, s) + kPictureOffset).u32();
  kSaveListener.Store(base, s, thumbnail);
  if (thumbnail != 0) {
    const uint32_t record = kThumbnailRecordAddr.Load(base, s);
    const uint32_t data = ppc::CallVirtualSlot(ctx, base, thumbnail, 3).u32();
    StoreU32(base, record + 52, data);
    const uint32_t size = ppc::CallVirtualSlot(ctx, base, thumbnail, 4).u32();
    StoreU32(base, record + 56, size);
  }
  kImageSource.Store(base, s, choice);
  Request(base, s, 9);
}

// r4 = 8-bit package file name.
PPC_FUNC_IMPL(__imp__sub_821056E0) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  TakeImageBuffer(ctx, base, s);
  CopyPackageName(base, s, name);
  Request(base, s, 10);
}

PPC_FUNC_IMPL(__imp__sub_82105748) {
  const SystemRef s(ctx.r3.u32);
  CopyPackageName(base, s, ctx.r4.u32);
  Request(base, s, 11);
}

// r4 = read buffer, r5 unused, r6 = pattern choice, r7 = most files, r8/r9 = callback, argument.
PPC_FUNC_IMPL(__imp__sub_82105780) {
  const SystemRef s(ctx.r3.u32);
  kReadBuffer.Store(base, s, ctx.r4.u32);
  kMostFiles.Store(base, s, ctx.r7.u32);
  kImageSource.Store(base, s, static_cast<uint8_t>(ctx.r6.u32));
  kLoadCallback.Store(base, s, ctx.r8.u32);
  kLoadCallbackArg.Store(base, s, ctx.r9.u32);
  Request(base, s, 12);
}

// --- Question and answer -----------------------------------------------------------------------

// Empties the question and its options.
PPC_FUNC_IMPL(__imp__sub_82105D30) {
  const SystemRef s(ctx.r3.u32);
  Strncpy(ctx, base, s + kMessageText, image::kEmptyText, kMessageTextSize);
  kMessageChanged.Store(base, s, 1);
  ppc::Call(ctx, base, sub_82105A18, s, image::kEmptyText, image::kEmptyText, image::kEmptyText,
            image::kEmptyText);
}

// r4..r7 = four 8-bit option texts.
PPC_FUNC_IMPL(__imp__sub_82105A18) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t texts[kOptionCount] = {ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32};
  const int differs = std::strcmp(reinterpret_cast<const char*>(base + texts[0]),
                                  reinterpret_cast<const char*>(base + image::kEmptyText));
  if (differs != 0) kAwaitingAnswer.Store(base, s, 1);
  kChosenButton.Store(base, s, -1);
  for (uint32_t i = 0; i < kOptionCount; ++i) {
    Strncpy(ctx, base, Option(s, i), texts[i], kButtonLabelSize);
  }
  kButtonCount.Store(base, s, CountOptions(base, s));
}

// r4..r7 = four UTF-16 option texts, each may be 0.
PPC_FUNC_IMPL(__imp__sub_82105B30) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t texts[kOptionCount] = {ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32};
  uint32_t count = 0;
  kButtonCount.Store(base, s, 0);
  for (uint32_t i = 0; i < kOptionCount; ++i) {
    if (SetOption(ctx, base, s, i, texts[i])) ++count;
  }
  kButtonCount.Store(base, s, count);
  if (LoadU8(base, Option(s, 0)) != 0) kAwaitingAnswer.Store(base, s, 1);
  kChosenButton.Store(base, s, -1);
}

// r4 = option index (low 26 bits), r5 = UTF-16 text or 0.
PPC_FUNC_IMPL(__imp__sub_82105C68) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t index = ctx.r4.u32 & 0x3FFFFFF;
  SetOption(ctx, base, s, index, ctx.r5.u32);
  kButtonCount.Store(base, s, CountOptions(base, s));
  if (LoadU8(base, Option(s, 0)) != 0) kAwaitingAnswer.Store(base, s, 1);
}

// r4, r5, r6 = UTF-16 texts A, B, C (each may be 0): A, two line feeds and B, a blank and C. The
// whole text stays within its field; a part that finds no room is dropped.
PPC_FUNC_IMPL(__imp__sub_82105918) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32, c = ctx.r6.u32;
  const uint32_t text = s + kMessageText;
  StoreU8(base, text, 0);
  if (a != 0) ToUtf8(ctx, base, a, text, kMessageTextSize);
  if (b != 0) {
    const uint32_t n = static_cast<uint32_t>(Length8(base, text, kMessageTextSize));
    if (n + 3 <= kMessageTextSize) {
      StoreU8(base, text + n, kLineFeed);
      StoreU8(base, text + n + 1, kLineFeed);
      StoreU8(base, text + n + 2, 0);
      ToUtf8(ctx, base, b, text + n + 2, kMessageTextSize - 2 - n);
    }
  }
  if (c != 0) {
    const uint32_t n = static_cast<uint32_t>(Length8(base, text, kMessageTextSize));
    if (n + 2 <= kMessageTextSize) {
      StoreU8(base, text + n, kBlank);
      StoreU8(base, text + n + 1, 0);
      ToUtf8(ctx, base, c, text + n + 1, kMessageTextSize - 1 - n);
    }
  }
  kMessageChanged.Store(base, s, 1);
}

// Copies the storage controller's current message and its options.
PPC_FUNC_IMPL(__imp__sub_82105E78) {
  const SystemRef s(ctx.r3.u32);
  const ManagerRef m = ManagerOf(s);
  ToUtf8(ctx, base, ppc::Call(ctx, base, sub_82363460, m).u32(), s + kMessageText,
         kMessageTextSize);
  uint32_t count = 0;
  for (uint32_t i = 0; i < kOptionCount; ++i) {
    const uint32_t option = ppc::Call(ctx, base, sub_82363470, m, i).u32();
    ToUtf8(ctx, base, option, Option(s, i), kButtonLabelSize);
    if (LoadU8(base, Option(s, i)) != 0) ++count;
  }
  kButtonCount.Store(base, s, count);
  kAwaitingAnswer.Store(base, s, count != 0 ? 1 : 0);
  kMessageChanged.Store(base, s, 1);
}

// r4 = the chosen option: for the controller's own question, or else the manager's.
PPC_FUNC_IMPL(__imp__sub_82105D98) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t answer = ctx.r4.u32;
  const uint8_t asking = kManagerAsking.Load(base, ManagerOf(s));
  kAwaitingAnswer.Store(base, s, asking);
  if (asking == 0) {
    kChosenButton.Store(base, s, static_cast<int32_t>(answer));
    kWord1404.Store(base, s, -1);
  } else {
    ppc::Call(ctx, base, sub_82362FE8, ManagerOf(s), answer);
    kWord1404.Store(base, s, static_cast<int32_t>(answer));
  }
}

// --- Readers -------------------------------------------------------------------------------------

PPC_FUNC_IMPL(__imp__sub_821058D8) {
  const SystemRef s(ctx.r3.u32);
  if (kMessageChanged.Load(base, s) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kMessageChanged.Store(base, s, 0);
  ctx.r3.u64 = s + kMessageText;
}

PPC_FUNC_IMPL(__imp__sub_82105900) { ctx.r3.u64 = kBusy.Load(base, SystemRef(ctx.r3.u32)); }

PPC_FUNC_IMPL(__imp__sub_82105908) {
  ctx.r3.u64 = Option(SystemRef(ctx.r3.u32), ctx.r4.u32 & 0x3FFFFFF);
}

PPC_FUNC_IMPL(__imp__sub_82105DF8) { ctx.r3.u64 = kTaskFinished.Load(base, SystemRef(ctx.r3.u32)); }

PPC_FUNC_IMPL(__imp__sub_82105E70) { ctx.r3.u64 = kMenuFlag1418.Load(base, SystemRef(ctx.r3.u32)); }

PPC_FUNC_IMPL(__imp__sub_82106048) { ctx.r3.u64 = ctx.r3.u32 + kSlot44Utf8; }

PPC_FUNC_IMPL(__imp__sub_82106050) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t posted = kMenuValue.Load(base, s);
  kMenuValue.Store(base, s, 0);
  ctx.r3.u64 = posted;
}

// --- Player name, device, slots ------------------------------------------------------------------

// r4 = 8-bit player name.
PPC_FUNC_IMPL(__imp__sub_82105E00) { TakePlayerName(ctx, base, SystemRef(ctx.r3.u32), ctx.r4.u32); }

// r3 = UTF-16 player name, r4 = the storage record.
PPC_FUNC_IMPL(__imp__sub_82106160) {
  const uint32_t wide = ctx.r3.u32;
  const SystemRef s(ctx.r4.u32);
  ppc::GuestStackFrame frame(ctx, base, kWideNameBufferSize);
  const uint32_t narrow = frame.local();
  ToUtf8(ctx, base, wide, narrow, kWideNameBufferSize);
  TakePlayerName(ctx, base, s, narrow);
}

PPC_FUNC_IMPL(__imp__sub_82106270) { kDeviceId.Store(base, SystemRef(ctx.r3.u32), 0); }

// 1 while the selected device can still be used (or none is selected, or storage is off).
PPC_FUNC_IMPL(__imp__sub_82106280) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t device = kDeviceId.Load(base, s);
  if (sign_in::kSystemUiShown.Load(base, sign_in::kWatcher) == 1 || device == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, kDeviceDataSize);
  const uint32_t data = frame.local();
  std::memset(base + data, 0, kDeviceDataSize);
  if (ppc::Call(ctx, base, sub_825AF1B8, device, data).u32() != 0) {
    ppc::Call(ctx, base, sub_825AF6C0);
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = 1;
}

// The usable save slot (present, not damaged) with the greatest ordering value; 0 when none.
PPC_FUNC_IMPL(__imp__sub_82106068) {
  const SystemRef s(ctx.r3.u32);
  uint32_t answer = 0;
  bool have = false;
  uint32_t best = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    if (LoadU8(base, s + kSlotInUse + i) == 0 || LoadU8(base, s + kSlotDamaged + i) != 0) continue;
    const uint32_t value = kSlotTimestamp.Load(base, SlotRecord(s, i));
    if (!have || value > best) {
      have = true;
      best = value;
      answer = i;
    }
  }
  ctx.r3.u64 = answer;
}
