// The system library's calls that open screens of the console's own: the device selector, the
// on-screen keyboard, the sign-in, friends, gamer-card, player-review and message screens, and
// the player-picture read behind the player lists. No such screen exists here: each one opens
// and closes at once (the title is told the system interface was shown and hidden, as around
// any screen of the console's) with the answer a player who closed it straight away gives.
#include <string>

#include "rex/kernel/content.h"
#include "rex/kernel/notifications.h"
#include "rex/kernel/user.h"
#include "rex/kernel/xam_call.h"
#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "sdk/crt/guest_text.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// A screen that shows a player's profile or friends: answered at once for a signed-in user.
uint32_t ProfileScreen(const char* what, uint32_t user) {
  if (!kernel::IsUserSignedIn(user)) return kernel::kErrorNoSuchUser;
  GetLogger("kernel")->info("The title opens the console's {}; there is none here", what);
  kernel::PostSystemUiShownAndHidden();
  return 0;
}

}  // namespace

// XamShowDeviceSelectorUI: r3 user index, r4 content type, r5 flags, r6 bytes needed (64-bit),
// r7 address for the chosen device id, r8 overlapped record. The one storage device is chosen
// at once; without storage the selector ends as cancelled (1223).
PPC_FUNC_IMPL(__imp__sub_825AF690) {
  const uint32_t user = ctx.r3.u32;
  const uint32_t device_out = ctx.r7.u32;
  const uint32_t overlapped = ctx.r8.u32;
  uint32_t result = 0;
  if (!kernel::IsUserSignedIn(user)) {
    result = kernel::kErrorNoSuchUser;
  } else if (!device_out) {
    result = kernel::kErrorInvalidParameter;
  } else if (!kernel::content_manager()) {
    kernel::PostSystemUiShownAndHidden();
    result = kernel::kErrorCancelled;
  } else {
    kernel::PostSystemUiShownAndHidden();
    StoreU32(base, device_out, kernel::kContentDeviceId);
  }
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, result);
}

// XShowKeyboardUI: r3 user index, r4 flags, r5 default text, r6 title, r7 description (UTF-16),
// r8 result buffer, r9 its capacity in units (terminator included), r10 overlapped record. The
// keyboard closes at once as if the player accepted the default text, which is copied (cut to
// fit) into the result: the callers then go on with that text, where a cancel would end what
// they were doing (the content save, for one, could never name a save).
PPC_FUNC_IMPL(__imp__sub_825AF678) {
  constexpr sdk::crt::Routine kRoutine{"XShowKeyboardUI", 0x825AF678};
  ppc::ArgReader args(ctx, base);
  args.u32();  // user index
  args.u32();  // flags
  const uint32_t default_text = args.u32();
  args.u32();  // title
  args.u32();  // description
  const uint32_t result_buffer = args.u32();
  const uint32_t capacity = args.u32();
  const uint32_t overlapped = args.u32();
  uint32_t result = 0;
  uint32_t length = 0;
  if (!result_buffer || capacity == 0) {
    result = kernel::kErrorInvalidParameter;
  } else {
    kernel::PostSystemUiShownAndHidden();
    while (default_text && length + 1 < capacity) {
      const uint16_t unit = sdk::crt::WideUnit(base, default_text, length, kRoutine);
      if (unit == 0) break;
      ++length;
    }
    sdk::crt::CheckRange(result_buffer, 2 * (uint64_t{length} + 1), kRoutine);
    for (uint32_t i = 0; i < length; ++i)
      StoreU16(base, result_buffer + 2 * i, LoadU16(base, default_text + 2 * i));
    StoreU16(base, result_buffer + 2 * length, 0);
  }
  ctx.r3.u64 = kernel::FinishCall(base, overlapped, result, length);
}

// XamShowSigninUI: r3 number of players to sign in, r4 flags. The player is signed in for the
// whole run; the screen closes with nothing changed. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_825AF668) {
  GetLogger("kernel")->info("The title opens the console's sign-in screen; there is none here");
  kernel::PostSystemUiShownAndHidden();
  ctx.r3.u64 = 0;
}

// XamShowFriendsUI: r3 user index.
PPC_FUNC_IMPL(__imp__sub_825AF670) {
  ctx.r3.u64 = kernel::FinishCall(base, 0, ProfileScreen("friends list", ctx.r3.u32));
}

// XamShowGamerCardUIForXUID: r3 user index, r4 the player's 64-bit id.
PPC_FUNC_IMPL(__imp__sub_825AF680) {
  ctx.r3.u64 = kernel::FinishCall(base, 0, ProfileScreen("gamer card", ctx.r3.u32));
}

// XamShowPlayerReviewUI: r3 user index, r4 the player's 64-bit id.
PPC_FUNC_IMPL(__imp__sub_825AF688) {
  ctx.r3.u64 = kernel::FinishCall(base, 0, ProfileScreen("player review", ctx.r3.u32));
}

// XamShowMessageComposeUI: r3 user index, r4 recipient ids, r5 their number, r6 the text.
PPC_FUNC_IMPL(__imp__sub_825AF698) {
  ctx.r3.u64 = kernel::FinishCall(base, 0, ProfileScreen("message composer", ctx.r3.u32));
}

// The player-picture read: r3 picture key, r4 size flag, r5 texels, r6 row pitch, r7 height,
// r8 overlapped record. There are no player pictures here: the read ends at once with 1168 (not
// found) through the record, the texels untouched, so the player list goes on without the
// picture.
PPC_FUNC_IMPL(__imp__sub_825AEBE0) {
  ctx.r3.u64 = kernel::FinishCall(base, ctx.r8.u32, kernel::kErrorNotFound);
}
