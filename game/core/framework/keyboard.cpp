// The presence context of the signed-in local players and the on-screen keyboard: opening it for
// a caller and, polled once a frame, handing the entered text to the caller's routine.
#include "game/core/framework/keyboard_request.h"
#include "game/core/main_game_object.h"
#include "game/core/sign_in_watcher.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace keyboard;

namespace {
constexpr uint32_t kPresenceTarget = 0x82A673D0;  // `NetSession` +0xB50, not read by the setter
constexpr uint32_t kPresenceContext = 0x8001;
constexpr uint32_t kPresenceValue = 9;
constexpr uint32_t kSignedInOnline = 2;
constexpr uint32_t kPending = 997;
constexpr uint32_t kUserState = 24;    // +48u: sign-in state
constexpr uint32_t kUserPresent = 41;  // +48u: present flag
constexpr uint32_t kSlot1Bound = 0xA1C;
constexpr uint32_t kSlot1Controller = 0xA1A;

void SetPresence(PPCContext& ctx, uint8_t* base, int8_t user) {
  if (user == -1) return;
  const uint32_t entry =
      sign_in::kWatcher.address() + sign_in::kUserStride * static_cast<uint32_t>(user);
  if (LoadU8(base, entry + kUserPresent) == 0) return;
  if (LoadU32(base, entry + kUserState) != kSignedInOnline) return;
  ppc::Call(ctx, base, sub_82361460, kPresenceTarget, user, kPresenceContext, kPresenceValue);
}
}  // namespace

// Tells the console that each signed-in online local player is in presence mode 9.
PPC_FUNC_IMPL(__imp__sub_8210E8E0) {
  SetPresence(ctx, base, static_cast<int8_t>(sign_in::kCurrentUser.Load(base, sign_in::kWatcher)));
  const uint32_t g = main_game::kMainGameObject;
  if (LoadU8(base, g + kSlot1Bound) == 0) return;
  SetPresence(ctx, base, static_cast<int8_t>(LoadU8(base, g + kSlot1Controller)));
}

// Opens the keyboard: r3 = request, r4 = flags, r5 = most characters, r6 = default text, r7 =
// title, r8 = description, r9 = completion routine, r10 = its argument.
PPC_FUNC_IMPL(__imp__sub_8210D978) {
  const RequestRef r(ctx.r3.u32);
  const uint32_t flags = ctx.r4.u32, most = ctx.r5.u32, default_text = ctx.r6.u32;
  const uint32_t title = ctx.r7.u32, description = ctx.r8.u32;
  const uint32_t routine = ctx.r9.u32, argument = ctx.r10.u32;
  for (uint32_t i = 0; i < kOverlappedWords; ++i) StoreU32(base, r + (kOverlapped + 4 * i), 0);
  const int8_t user = static_cast<int8_t>(sign_in::kCurrentUser.Load(base, sign_in::kWatcher));
  ppc::Call(ctx, base, sub_825AF678, user, flags, default_text, title, description, r + kResultText,
            most, r + kOverlapped);
  kRoutine.Store(base, r, routine);
  kArgument.Store(base, r, argument);
}

// The per-frame poll: once the keyboard call has ended, its routine gets the text (or the fixed
// text and 1 when the call failed or was cancelled) and the argument. The routine is cleared
// first, so it may open the keyboard again.
PPC_FUNC_IMPL(__imp__sub_8210D8F8) {
  const RequestRef r(ctx.r3.u32);
  const uint32_t routine = kRoutine.Load(base, r);
  if (routine == 0 || kStatus.Load(base, r) == kPending) return;
  const uint32_t argument = kArgument.Load(base, r);
  kRoutine.Store(base, r, 0);
  kArgument.Store(base, r, 0);
  const uint32_t error = ppc::Call(ctx, base, sub_825AF7B8, r + kOverlapped).u32();
  if (error == 0) {
    ppc::CallAddress(ctx, base, routine, r + kResultText, 0u, argument);
  } else {
    ppc::CallAddress(ctx, base, routine, kFailedText, 1u, argument);
  }
}
