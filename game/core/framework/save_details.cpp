// What the race-state save needs besides the image: a package name from the on-screen keyboard,
// checked through the online service, a 64 by 64 thumbnail made from the picture stored in the
// image, and the date and play-time texts of a save.
#include "game/core/framework/keyboard_request.h"
#include "game/core/main_game_object.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr uint32_t kStartupLoader = 0x82825BD0;
constexpr uint32_t kTitleId = 0x8201306C;
constexpr uint32_t kRefusedId = 0x82013810;
constexpr uint32_t kFrontEndManager = 0x82A528B0;
constexpr uint32_t kSessionRecord = 0x8284B560;  // `MainGameObject` +20352
constexpr uint32_t kStateImageRecord = 0x8281FA54;
constexpr uint32_t kNameUnits = 32;
constexpr uint32_t kNameAccepted = 7;
constexpr uint32_t kCancelledStep = 16;
constexpr uint32_t kRefused = 1;
constexpr uint32_t kPopupKind = 1;
constexpr uint32_t kPopupField = 12;
// The thumbnail.
constexpr uint32_t kBufferSize = 49152;
constexpr uint32_t kPng = 3;
constexpr uint32_t kThumbSide = 64;
constexpr uint32_t kPictureTexture = 52;  // texture header inside the picture record
constexpr uint32_t kDeviceWord = 0x826971C4;
constexpr uint32_t kSourceInfoSize = 32;
constexpr uint32_t kReleaseSlot = 2, kDataSlot = 3, kSizeSlot = 4;
// Message-table entries of the save details.
constexpr uint32_t kDateFormat = 61;
constexpr uint32_t kHourMinute = 62, kHourMinutes = 63, kHoursMinute = 64, kHoursMinutes = 65;

bool Failed(uint32_t result) { return static_cast<int32_t>(result) < 0; }
uint32_t Entry(const uint8_t* base, SystemRef s, uint32_t i) {
  return LoadU32(base, s + kTextTableSlots + 4 * i);
}
}  // namespace

// Opens the keyboard for a save name: r4 = the storage record (r3, a popup's answer, is unused).
PPC_FUNC_IMPL(__imp__sub_82111400) {
  const SystemRef s(ctx.r4.u32);
  const uint32_t title = ppc::Call(ctx, base, sub_8210FCF8, kStartupLoader, kTitleId).u32();
  const keyboard::RequestRef k = keyboard::kKeyboardRequest;
  for (uint32_t i = 0; i < keyboard::kOverlappedWords; ++i) {
    StoreU32(base, k + (keyboard::kOverlapped + 4 * i), 0);
  }
  const int8_t user = static_cast<int8_t>(sign_in::kCurrentUser.Load(base, sign_in::kWatcher));
  ppc::Call(ctx, base, sub_825AF678, user, keyboard::kFlags, keyboard::kFailedText, title,
            keyboard::kFailedText, k + keyboard::kResultText, kNameUnits,
            k + keyboard::kOverlapped);
  keyboard::kRoutine.Store(base, k, 0x82111378u);
  keyboard::kArgument.Store(base, k, s.address());
}

// The keyboard's answer: r3 = text, r4 = failed or cancelled, r5 = the storage record.
PPC_FUNC_IMPL(__imp__sub_82111378) {
  const uint32_t text = ctx.r3.u32;
  const bool failed = static_cast<uint8_t>(ctx.r4.u32) != 0;
  const SystemRef s(ctx.r5.u32);
  if (failed) {
    kContentSaveState.Store(base, s, kCancelledStep);
    return;
  }
  ppc::Call(ctx, base, sub_82361F88, s + kTypedDisplayName, kNameUnits, text);
  const uint32_t length = ppc::Call(ctx, base, sub_82361F20, s + kTypedDisplayName).u32();
  ppc::Call(ctx, base, sub_82222908, kSessionRecord, s + kTypedDisplayName, length, 0x821061D0u,
            s.address());
}

// The online check's answer: r3 = result (1 = refused), r4 = the storage record.
PPC_FUNC_IMPL(__imp__sub_821061D0) {
  const uint32_t result = ctx.r3.u32;
  const SystemRef s(ctx.r4.u32);
  if (result == kRefused) {
    ppc::Call(ctx, base, sub_821E6928, kFrontEndManager, image::kEmptyText, kRefusedId, kPopupKind,
              0x82111400u, s.address(), kPopupField, 0u, 0u);
    return;
  }
  ppc::Call(ctx, base, sub_820F9F78, kStateImageRecord, s + kTypedDisplayName);
  kContentSaveState.Store(base, s, kNameAccepted);
}

// The thumbnail of the picture record at r4 (r3 unused): a 64 by 64 PNG in a buffer object, or
// 0 when any step fails.
PPC_FUNC_IMPL(__imp__sub_82105480) {
  const uint32_t picture = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16 + kSourceInfoSize);
  const uint32_t slot_a = frame.local(), slot_b = frame.local(4), texture_slot = frame.local(8);
  const uint32_t info = frame.local(16);
  StoreU32(base, slot_a, 0);
  StoreU32(base, slot_b, 0);
  StoreU32(base, texture_slot, 0);
  if (Failed(ppc::Call(ctx, base, sub_823BF4F8, kBufferSize, slot_a).u32())) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t a = LoadU32(base, slot_a);
  uint32_t answer = 0;
  if (!Failed(
          ppc::Call(ctx, base, sub_823BE4E8, slot_a, kPng, picture + kPictureTexture, 0u).u32())) {
    const uint32_t size = ppc::CallVirtualSlot(ctx, base, a, kSizeSlot).u32();
    const uint32_t data = ppc::CallVirtualSlot(ctx, base, a, kDataSlot).u32();
    const uint32_t loaded = ppc::Call(ctx, base, sub_823BF160, LoadU32(base, kDeviceWord), data,
                                      size, kThumbSide, kThumbSide, 0u, 0u, 0xFFFFFFFFu, 0u,
                                      0xFFFFFFFFu, 0xFFFFFFFFu, 0u, info, 0u, texture_slot)
                                .u32();
    if (!Failed(loaded)) {
      const uint32_t texture = LoadU32(base, texture_slot);
      if (!Failed(ppc::Call(ctx, base, sub_823BF4F8, kBufferSize, slot_b).u32())) {
        answer = LoadU32(base, slot_b);
        if (Failed(ppc::Call(ctx, base, sub_823BE4E8, slot_b, kPng, texture, 0u).u32())) {
          ppc::CallVirtualSlot(ctx, base, answer, kReleaseSlot);
          answer = 0;
        }
      }
      ppc::Call(ctx, base, sub_823843E8, texture);
    }
  }
  ppc::CallVirtualSlot(ctx, base, a, kReleaseSlot);
  ctx.r3.u64 = answer;
}

// Releases the thumbnail and ends the image save.
PPC_FUNC_IMPL(__imp__sub_82105688) {
  const SystemRef s(ctx.r3.u32);
  if (const uint32_t thumbnail = kSaveListener.Load(base, s)) {
    ppc::CallVirtualSlot(ctx, base, thumbnail, kReleaseSlot);
  }
  kTaskFinished.Store(base, s, 1);
}

// The date and play-time texts of a save: r4 = address of its packed time, f1 = play seconds.
PPC_FUNC_IMPL(__imp__sub_82111258) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t packed = LoadU32(base, ctx.r4.u32);
  const double seconds = ctx.f1.f64;
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t date = frame.local();
  const uint32_t month = frame.local(16), day = frame.local(20), year = frame.local(24);
  const uint32_t hours = frame.local(28), minutes = frame.local(32);
  ppc::Call(ctx, base, sub_82364080, date, packed);
  StoreU32(base, month, LoadU16(base, date + 2));
  StoreU32(base, day, LoadU16(base, date + 4));
  StoreU32(base, year, LoadU16(base, date));
  ppc::Call(ctx, base, sub_8210DA78, 32u, s + kDateText, Entry(base, s, kDateFormat), month, day,
            year);

  const uint32_t total = static_cast<uint32_t>(ppc::TruncToS32(seconds));
  const uint32_t h = total / 3600;
  const uint32_t m = (total - 3600 * h) / 60;
  StoreU32(base, hours, h);
  StoreU32(base, minutes, m);
  const uint32_t format =
      h == 1 ? (m == 1 ? kHourMinute : kHourMinutes) : (m == 1 ? kHoursMinute : kHoursMinutes);
  ppc::Call(ctx, base, sub_8210DB60, 32u, s + kDurationText, Entry(base, s, format), hours,
            minutes);
}
