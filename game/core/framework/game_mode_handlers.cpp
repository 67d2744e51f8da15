// Game-mode operations reached through the modes' class tables: the per-frame updates (one with
// a view choice), the draws of one view, of the online class and of two views, the starts, the
// reset and the per-player activity stamp; the component forwarders and the flag reset.
#include "game/core/framework/game_mode.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using namespace main_game;
using rex::ppc::Call;
using rex::ppc::CallVirtualOffset;

namespace {

constexpr uint32_t kOverlayByte = 0x82CE3BA3;
constexpr uint32_t kFirstViewState = 0x2D364;  // current state of the first view machine
constexpr uint64_t kCountdownHiddenState = 0xBA38E862A8C6963Bull;
constexpr uint32_t kWorldDrawArg = 0x825EF480;
constexpr uint32_t kVibrationOff = 0x82D12F7B;

uint32_t Primary(const uint8_t* base, ModeRef mode) { return kGameModeSubObject.Load(base, mode); }
uint32_t Secondary(const uint8_t* base, ModeRef mode) { return kGameModeRecord.Load(base, mode); }

float FrameStep(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_8210B3C8, kGameTimer).f32();
}

void HudUpdate(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, sub_821A92B8, kHudManagerRecord, FrameStep(ctx, base));
}

bool CountdownShown(const uint8_t* base) {
  const uint32_t state = LoadU32(base, kMainGameObject + kFirstViewState);
  return state == 0 || LoadU64(base, state + 8) != kCountdownHiddenState;
}

// View v of the render object drawn with the race world for a player.
void DrawWorldView(PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t part, uint32_t player) {
  const uint32_t record = Call(ctx, base, sub_82142C30, kRenderObject, view).u32();
  Call(ctx, base, sub_820AC2B0, kRenderObject + part, record, player);
}

// The 2D tail of the draws: HUD, fixed 2D state, the start countdown, the draw preset.
void HudAndCountdown(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, sub_82187F48, kHudManagerRecord);
  Call(ctx, base, sub_82356350);
  Call(ctx, base, sub_82356420, 0u);
  Call(ctx, base, sub_82111A08, kPlayerRecords);
  Call(ctx, base, sub_82356408);
}

void FrameTail(PPCContext& ctx, uint8_t* base) {
  Call(ctx, base, sub_82150858, kRenderObject);
  Call(ctx, base, sub_82223A58, kRenderObject);
}

void StampPlayers(uint8_t* base) {
  const uint32_t now = LoadU32(base, kGameTimeWord);
  StoreU32(base, kMainGameObject + 0x2D32C, now);
  StoreU32(base, kMainGameObject + 0x2D350, now);
  StoreU8(base, kMainGameObject + 0x2D330, 1);
  StoreU8(base, kMainGameObject + 0x2D354, 1);
}

void StartComponent(PPCContext& ctx, uint8_t* base, ModeRef mode) {
  kGameModeStopped.Store(base, mode, 1);
  if (const uint32_t p = Primary(base, mode)) CallVirtualOffset(ctx, base, p, kComponentStart);
}

void OfflineStart(PPCContext& ctx, uint8_t* base, ModeRef mode, bool clear_byte) {
  Call(ctx, base, sub_821F6898, kFrontEndManager);
  Call(ctx, base, sub_821F6A00, kFrontEndManager);
  Call(ctx, base, sub_821F5A90, kFrontEndData);
  StartComponent(ctx, base, mode);
  Call(ctx, base, sub_822ACFF8, kAudioObject);
  if (clear_byte) StoreU8(base, 0x82D12F7A, 0);
  StampPlayers(base);
  StoreU32(base, kLayoutCountdownWord, 2);
  kStartupStep.Store(base, mode, kStepRunAgain);
}

}  // namespace

// Update, first variant: r3 = mode.
PPC_FUNC_IMPL(__imp__sub_82111940) {
  const ModeRef mode(ctx.r3.u32);
  if (LoadU8(base, kComponentsWork) != 0) {
    Call(ctx, base, sub_82104550, mode);
    if (LoadU8(base, Primary(base, mode) + kComponentUpdateSecondary) != 0) {
      CallVirtualOffset(ctx, base, Secondary(base, mode), kSecondaryUpdate);
    }
  }
  if (LoadU8(base, kVibrationOff) == 0) HudUpdate(ctx, base);
  if (LoadU8(base, kPrimaryUpdate) != 0) {
    CallVirtualOffset(ctx, base, Primary(base, mode), kComponentUpdate);
  }
}

// Update, second variant: r3 = mode. Also follows the race status for the overlay byte.
PPC_FUNC_IMPL(__imp__sub_82112130) {
  const ModeRef mode(ctx.r3.u32);
  if (LoadU8(base, kComponentsWork) != 0) {
    Call(ctx, base, sub_82104550, mode);
    if (LoadU8(base, Primary(base, mode) + kComponentUpdateSecondary) != 0 ||
        LoadU8(base, net_session::kNetSession + 0x3CAF7) != 0) {
      CallVirtualOffset(ctx, base, Secondary(base, mode), kSecondaryUpdate);
    }
  }
  HudUpdate(ctx, base);
  const uint32_t status =
      CallVirtualOffset(ctx, base, Primary(base, mode), kComponentRaceStatus).u32();
  if (LoadU32(base, status + 0x10) == 0) {
    const bool overlay = LoadU8(base, kOverlayByte) != 0;
    const bool reported = kOverlayReported.Load(base, kGame) != 0;
    if (!overlay && reported) kOverlayWanted.Store(base, kGame, 0);
    if (overlay && !reported) kOverlayWanted.Store(base, kGame, 1);
  }
  if (LoadU8(base, kPrimaryUpdate) != 0) {
    CallVirtualOffset(ctx, base, Primary(base, mode), kComponentUpdate);
  }
}

// Draw, one view: r3 = mode.
PPC_FUNC_IMPL(__imp__sub_82111E98) {
  const ModeRef mode(ctx.r3.u32);
  Call(ctx, base, sub_82173950, kRenderObject, 2u);
  DrawWorldView(ctx, base, 2, 0x310, kPlayerRecords);
  Call(ctx, base, sub_820F2D50, kRaceWorldBlock);
  Call(ctx, base, sub_8217EA50, kRenderObject, 0u);
  Call(ctx, base, sub_82182438, kWorldDrawArg);
  Call(ctx, base, sub_82150858, kRenderObject);
  bool busy = false;
  if (const uint32_t p = Primary(base, mode)) {
    busy = CallVirtualOffset(ctx, base, p, kComponentBusy, 0u).boolean();
  }
  Call(ctx, base, sub_82150A38, kRenderObject);
  Call(ctx, base, sub_8217EA50, kRenderObject, 1u);
  if (LoadU8(base, kFrontEndBusyByte) == 0) {
    if (LoadU8(base, kOverlayByte) != 0 || busy) {
      Call(ctx, base, sub_82187F48, kHudManagerRecord);
    } else {
      if (CountdownShown(base)) Call(ctx, base, sub_82187F48, kHudManagerRecord);
      Call(ctx, base, sub_82356350);
      Call(ctx, base, sub_82356420, 0u);
      if (CountdownShown(base)) Call(ctx, base, sub_82111A08, kPlayerRecords);
      Call(ctx, base, sub_82356408);
    }
  }
  FrameTail(ctx, base);
}

// Draw of the online class: only once its set-up has reached step 28.
PPC_FUNC_IMPL(__imp__sub_82112268) {
  const ModeRef mode(ctx.r3.u32);
  if (kOnlineStartupStep.Load(base, mode) != kStepDone) return;
  Call(ctx, base, sub_82173950, kRenderObject, 2u);
  DrawWorldView(ctx, base, 2, 0x310, kPlayerRecords);
  Call(ctx, base, sub_820F2D50, kRaceWorldBlock);
  Call(ctx, base, sub_8217EA50, kRenderObject, 0u);
  Call(ctx, base, sub_82182438, kWorldDrawArg);
  Call(ctx, base, sub_82150858, kRenderObject);
  Call(ctx, base, sub_82150A38, kRenderObject);
  Call(ctx, base, sub_8217EA50, kRenderObject, 1u);
  HudAndCountdown(ctx, base);
  FrameTail(ctx, base);
}

// Draw, two views: r3 = mode.
PPC_FUNC_IMPL(__imp__sub_82113FD0) {
  const ModeRef mode(ctx.r3.u32);
  Call(ctx, base, sub_82173950, kRenderObject, 2u);
  Call(ctx, base, sub_82173950, kRenderObject, 3u);
  DrawWorldView(ctx, base, 2, 0x310, kPlayerRecords);
  DrawWorldView(ctx, base, 3, 0x600, kSecondPlayerRecord);
  if (kUploadIdFromRecord.Load(base, kGame) != 0 &&
      CallVirtualOffset(ctx, base, Primary(base, mode), kComponentTwoViews).boolean()) {
    Call(ctx, base, sub_820F2D50, kRaceWorldBlock);
  } else {
    Call(ctx, base, sub_820F2DC8, kRaceWorldBlock);
  }
  Call(ctx, base, sub_8217EA50, kRenderObject, 0u);
  Call(ctx, base, sub_82182438, kWorldDrawArg);
  Call(ctx, base, sub_82150858, kRenderObject);
  Call(ctx, base, sub_82150A38, kRenderObject);
  Call(ctx, base, sub_8217EA50, kRenderObject, 1u);
  HudAndCountdown(ctx, base);
  FrameTail(ctx, base);
}

// Start, first offline variant: r3 = mode.
PPC_FUNC_IMPL(__imp__sub_82112048) { OfflineStart(ctx, base, ModeRef(ctx.r3.u32), false); }

// Start, second offline variant: also clears the byte 0x82D12F7A.
PPC_FUNC_IMPL(__imp__sub_82114130) { OfflineStart(ctx, base, ModeRef(ctx.r3.u32), true); }

// Start of the online class: r3 = mode.
PPC_FUNC_IMPL(__imp__sub_82112360) {
  const ModeRef mode(ctx.r3.u32);
  StartComponent(ctx, base, mode);
  Call(ctx, base, sub_822ACFF8, kAudioObject);
  Call(ctx, base, sub_821F5A90, kFrontEndData);
  Call(ctx, base, sub_821F6A00, kFrontEndManager);
  Call(ctx, base, sub_821F6898, kFrontEndManager);
  const uint32_t session = net_session::kNetSession.address();
  Call(ctx, base, sub_82223FB0, session);
  StoreU8(base, session + 0x3CB01, 0);
  StoreU8(base, session + 0x3CB02, 1);
  const int32_t players = static_cast<int32_t>(LoadU32(base, session + 0x38));
  for (int32_t i = 0; i < players; ++i) {
    const uint32_t entry = Call(ctx, base, sub_82365758, session + 0x18, i).u32();
    if (entry != 0) StoreU8(base, entry + 0x671, 0);
  }
  StampPlayers(base);
  StoreU32(base, session + 0x3CB04, 0xFFFFFFFF);
  StoreU32(base, session + 0x3CB08, 0xFFFFFFFF);
  kOnlineStartupStep.Store(base, mode, kStepRunAgain);
  if (LoadU8(base, 0x82825C4F) != 0) StoreU8(base, 0x82825C4F, 0);
  StoreU32(base, kLayoutCountdownWord, 2);
}

// Reset of the base fields: r3 = mode.
PPC_FUNC_IMPL(__imp__sub_82113B80) {
  const ModeRef mode(ctx.r3.u32);
  kGameModeSubObject.Store(base, mode, 0);
  kGameModeRecord.Store(base, mode, 0);
  kGameModeStopped.Store(base, mode, 1);
  kStartupStep.Store(base, mode, 1);
  kModeWord14.Store(base, mode, 0);
  kModeWord18.Store(base, mode, 0);
}

// Activity stamp: r3 = `PlayerActivityRecord`; the game time when its controller shows input.
PPC_FUNC_IMPL(__imp__sub_821124D0) {
  const GuestRef<PlayerInputRecord> record(ctx.r3.u32);
  if (Call(ctx, base, sub_8210B630, kInputController.Load(base, record)).u32() != 0) {
    StoreU32(base, kInputTime.at(record), LoadU32(base, kGameTimeWord));
  }
}

// Components' per-frame work: r3 = mode. Primary slot 2, then secondary slot 4; the other
// argument registers pass on as they stand.
PPC_FUNC_IMPL(__imp__sub_82104550) {
  const ModeRef mode(ctx.r3.u32);
  if (const uint32_t p = Primary(base, mode)) CallVirtualOffset(ctx, base, p, kComponentWork);
  if (const uint32_t s = Secondary(base, mode)) CallVirtualOffset(ctx, base, s, kSecondaryWork);
}

// Slot 3 of the component at +4, when there is one: r3 = object.
PPC_FUNC_IMPL(__imp__sub_821045B8) {
  if (const uint32_t c = LoadU32(base, ctx.r3.u32 + 4)) CallVirtualOffset(ctx, base, c, 12);
}

// Slot 19 of the object with r4 = r5: r3 = object.
PPC_FUNC_IMPL(__imp__sub_82104B68) {
  const uint32_t object = ctx.r3.u32;
  ctx.r4.u64 = ctx.r5.u64;
  ppc::CallIndirect(ctx, base, ppc::VirtualSlot(base, object, 19));
}

PPC_FUNC_IMPL(__imp__sub_821045E0) { ctx.r3.u64 = 3; }

// Update with the view choice: r3 = mode. Answers what its last call answered.
PPC_FUNC_IMPL(__imp__sub_8210B468) {
  const ModeRef mode(ctx.r3.u32);
  if (LoadU8(base, kComponentsWork) != 0) {
    Call(ctx, base, sub_82104550, mode);
    if (CallVirtualOffset(ctx, base, Primary(base, mode), kComponentTwoViews).boolean()) {
      Call(ctx, base, sub_82173A08, kRenderObject);
    } else {
      Call(ctx, base, sub_8215C4C8, kRenderObject);
    }
    if (LoadU8(base, Primary(base, mode) + kComponentUpdateSecondary) != 0) {
      CallVirtualOffset(ctx, base, Secondary(base, mode), kSecondaryUpdate);
    }
  }
  HudUpdate(ctx, base);
  if (LoadU8(base, kPrimaryUpdate) != 0) {
    CallVirtualOffset(ctx, base, Primary(base, mode), kComponentUpdate);
  }
}

// Slot 0x1A0 of the component at +4, or the default routine on its fixed object; the other
// argument registers pass through.
PPC_FUNC_IMPL(__imp__sub_8210B548) {
  const uint32_t c = LoadU32(base, ctx.r3.u32 + 4);
  if (c == 0) {
    ctx.r3.u64 = 0x82CC8940;
    sub_820B75F0(ctx, base);
    return;
  }
  ctx.r3.u64 = c;
  ppc::CallIndirect(ctx, base, LoadU32(base, LoadU32(base, c) + 0x1A0));
}

// Flag reset: bytes +59..+63 of `MainGameObject` become 0, 0, 0, 1, 0.
PPC_FUNC_IMPL(__imp__sub_8210B030) {
  const uint32_t g = ctx.r3.u32;
  constexpr uint8_t kValues[5] = {0, 0, 0, 1, 0};
  for (uint32_t i = 0; i < 5; ++i) StoreU8(base, g + 59 + i, kValues[i]);
}
