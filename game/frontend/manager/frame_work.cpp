// Per-frame front-end work: the overlay host and its entries' update and drawing, the front-end
// tail that advances and draws the movies, the movie clip watchdog and the component switch.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

using Data = rex::GuestRef<FrontEndData>;
using Host = rex::GuestRef<OverlayMenuHost>;

constexpr uint32_t kRendererWidth = 0x82923E00, kRendererHeight = 0x82923E04;
constexpr uint32_t kOverlayEntries[4] = {0x825F7A40, 0x825F7A60, 0x825F7A4C, 0x825F7A74};
constexpr uint32_t kTicksPerStep = 0x82036DA8;
constexpr uint32_t kControllerManager = 0x82846670;
constexpr uint32_t kMovieDrawingByte = 0x825E80DC;
constexpr uint32_t kFillParameters = 0x825F4E90;
constexpr uint64_t kLobbyComponent = 0x94483A2578410651ull;

constexpr uint32_t kClipEnding = 0, kClipReady = 1, kClipRequested = 2, kClipPlaying = 3,
                   kClipFinished = 4;
constexpr uint32_t kPlaying = 28, kStopAsked = 29, kIdle = 55, kIdleStart = 1;

// Calls `slot` of every active entry of the list, reading each successor after the call.
void WalkEntries(PPCContext& ctx, uint8_t* base, Host host, uint32_t slot) {
  for (uint32_t e = kFirstOverlayEntry.Load(base, host); e != 0;
       e = rex::LoadU32(base, e + kOverlayNext)) {
    if (rex::LoadU8(base, e + kOverlayActive) != 0) rex::ppc::CallVirtualSlot(ctx, base, e, slot);
  }
}

}  // namespace

// Overlay host set-up: r3 = `OverlayMenuHost`.
PPC_FUNC_IMPL(__imp__sub_82201ED0) {
  const Host host(ctx.r3.u32);
  kFirstOverlayEntry.Store(base, host, 0);
  kShownOverlay.Store(base, host, 0);
  kOverlayScaleX.Store(
      base, host, static_cast<float>(static_cast<int32_t>(rex::LoadU32(base, kRendererWidth))));
  kOverlayScaleY.Store(
      base, host, static_cast<float>(static_cast<int32_t>(rex::LoadU32(base, kRendererHeight))));
  for (int i = 3; i >= 0; --i) {
    const uint32_t e = kOverlayEntries[i];
    rex::StoreU8(base, e + kOverlayActive, 0);
    rex::StoreU32(base, e + kOverlayNext, kFirstOverlayEntry.Load(base, host));
    kFirstOverlayEntry.Store(base, host, e);
  }
}

// Overlay update: r3 = `OverlayMenuHost`; the shown overlay, then every active entry.
PPC_FUNC_IMPL(__imp__sub_821F92A0) {
  const Host host(ctx.r3.u32);
  const uint32_t shown = kShownOverlay.Load(base, host);
  if (shown == 0) return;
  rex::ppc::CallVirtualSlot(ctx, base, shown, 0);
  WalkEntries(ctx, base, host, 0);
}

// Overlay drawing: r3 = `OverlayMenuHost`; every active entry in the 2D draw states.
PPC_FUNC_IMPL(__imp__sub_821F9320) {
  const Host host(ctx.r3.u32);
  if (kShownOverlay.Load(base, host) == 0) return;
  Call(ctx, base, sub_82356350);
  Call(ctx, base, sub_82356420, 0u);
  Call(ctx, base, sub_82356540, 0u);
  Call(ctx, base, sub_823564C8, 0u);
  WalkEntries(ctx, base, host, 1);
  Call(ctx, base, sub_82356408);
}

// Front-end tail: r3 = `FrontEndData`, f1 = the frame time step.
PPC_FUNC_IMPL(__imp__sub_821FF308) {
  const Data d(ctx.r3.u32);
  const float step = static_cast<float>(ctx.f1.f64);
  const int32_t ticks =
      rex::ppc::TruncToS32(static_cast<float>(step * rex::LoadF32(base, kTicksPerStep)));
  if (kFrontEndActive.Load(base, d) != 0) {
    Call(ctx, base, sub_8211A318, kControllerManager);
    Call(ctx, base, sub_821F5B10, d);
    kDrawFillInactive.Store(base, d, 0);
    kClipUpdated.Store(base, d, 0);
    Call(ctx, base, sub_82428A38, ticks);
    if (rex::LoadU8(base, kMovieDrawingByte) != 0 && kDrawMovies.Load(base, d) != 0) {
      Call(ctx, base, sub_82356350);
      Call(ctx, base, sub_82351DD0, d + kMoviePlacement);
      Call(ctx, base, sub_82356420, 0u);
      Call(ctx, base, sub_82426FC0);
      Call(ctx, base, sub_82356408);
    }
    if (kClipUpdated.Load(base, d) == 0) Call(ctx, base, sub_821FCFC8, d);
  } else if (kDrawFillInactive.Load(base, d) != 0) {
    Call(ctx, base, sub_82142CD8, main_game::kFrameRenderer, kFillParameters, 0u);
  }
}

// Movie clip watchdog: r3 = `FrontEndData`. A clip whose area stopped asking ends, asks the
// player to stop, and is ready again once the player is idle.
PPC_FUNC_IMPL(__imp__sub_821FCFC8) {
  const Data d(ctx.r3.u32);
  const uint32_t status = kClipStatus.Load(base, d);
  if (kClipUpdated.Load(base, d) != 0 || status > kClipFinished || status == kClipReady) return;
  switch (status) {
    case kClipRequested:
      if (kPlayState.Load(base, kMoviePlayer) == kPlaying) kClipStatus.Store(base, d, kClipPlaying);
      break;
    case kClipPlaying:
      kClipStatus.Store(base, d, kClipEnding);
      break;
    default: {  // ending or finished
      if (kClipHost.Load(base, d) != 0 && kPlayState.Load(base, kMoviePlayer) == kPlaying)
        kPlayState.Store(base, kMoviePlayer, kStopAsked);
      kClipHost.Store(base, d, 0);
      const uint32_t play = kPlayState.Load(base, kMoviePlayer);
      if (play == kIdle || play == kIdleStart) kClipStatus.Store(base, d, kClipReady);
      break;
    }
  }
}

// Component switch: r3 = the component registry. Outside the first game mode the lobby's
// component is switched off every frame.
PPC_FUNC_IMPL(__imp__sub_82203880) {
  using namespace main_game;
  const uint32_t registry = ctx.r3.u32;
  if (kCurrentGameMode.Load(base, kGame).address() != kMainGameObject + kFirstGameMode)
    Call(ctx, base, sub_820A38E8, registry, kLobbyComponent, 0u, 0u);
}

// Clip finished query: r3 = `FrontEndMoviePlayer`; 0 unless playing, else the decoder's answer.
PPC_FUNC_IMPL(__imp__sub_821F9280) {
  const rex::GuestRef<FrontEndMoviePlayer> player(ctx.r3.u32);
  if (kPlayState.Load(base, player) != kPlaying) {
    ctx.r3.u64 = 0;
    return;
  }
  Call(ctx, base, sub_82357CC0, player + kPlayerDecoder);
}
