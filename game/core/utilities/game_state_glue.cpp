// Game-state tests and requests on the main game object, the per-frame music glue and the
// start-up initialisation of the overlay controller.
#include "game/core/main_game_object.h"
#include "game/core/utilities/line_batch.h"
#include "game/core/utilities/overlay_controller.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;
using namespace utilities;

namespace {
constexpr uint32_t kMusicPauseByte = 0x82AFE670;  // with the word after it: paused for music
constexpr uint32_t kMusicPauseWord = 0x82AFE674;
constexpr uint32_t kWorldMusicOff = 0x82AFE666;
constexpr uint32_t kMusicGlueSub = 21744;  // an empty step's argument inside the caller
}  // namespace

// (game) -> 0 when the state enable byte and the overlay controller's active byte are both set.
PPC_FUNC_IMPL(__imp__sub_821040D8) {
  const GuestRef<MainGameObject> g(ctx.r3.u32);
  const bool both =
      kStateEnable.Load(base, g) != 0 && kFirstModeFlag.Load(base, kOverlayController) != 0;
  ctx.r3.u64 = both ? 0 : 1;
}

// (game, game mode): leaves the running world for the given mode object.
PPC_FUNC_IMPL(__imp__sub_82104110) {
  const GuestRef<MainGameObject> g(ctx.r3.u32);
  if (kState.Load(base, g) != kStateWorldRunning) return;
  kPendingGameMode.Store(base, g, GuestRef<GameMode>(ctx.r4.u32));
  kPendingState.Store(base, g, kStateLeaveWorld);
}

// Per-frame music glue: (object).
PPC_FUNC_IMPL(__imp__sub_82104038) {
  const uint32_t object = ctx.r3.u32;
  if (kFirstModeFlag.Load(base, kOverlayController) != 0) {
    ppc::Call(ctx, base, sub_8212BB98, object + kMusicGlueSub);
  }
  const bool paused = LoadU8(base, kMusicPauseByte) != 0 || LoadU32(base, kMusicPauseWord) != 0;
  if (!paused && LoadU8(base, kWorldMusicOff) == 0) {
    ppc::Call(ctx, base, sub_8232D570, kRaceWorldBlock, 0u);
  }
  ppc::Call(ctx, base, sub_822AE800, kAudioManager, paused ? 1u : 0u);
}

// Start-up initialisation of the overlay controller: (controller) -> 1.
PPC_FUNC_IMPL(__imp__sub_82101C38) {
  const GuestRef<OverlayController> block(ctx.r3.u32);
  StoreU32(base, kLineBatchCount, 0);
  ppc::Call(ctx, base, sub_820FC018, block + kOverlayFirstSub);
  ppc::Call(ctx, base, sub_8225DCF8, block + kOverlayObjectSub);
  ppc::Call(ctx, base, sub_820FC100, kOverlaySubObject.In(block));
  ppc::Call(ctx, base, sub_8212BB98, kOverlayDrawFlags.In(block));
  ppc::Call(ctx, base, sub_8212BB98, block + kOverlayBoxToggle);
  ppc::Call(ctx, base, sub_8212BB98, block + kOverlayToggle7497);
  kOverlayByte10667.Store(base, block, 0);
  kOverlayWord10668.Store(base, block, 0);
  kOverlayByte2.Store(base, block, 0);
  kOverlayByte3.Store(base, block, 0);
  StoreU8(base, kOverlayRequestByte, 0);
  for (uint32_t k = 0; k < kOverlayRequestByteCount; ++k)
    StoreU8(base, kOverlayRequestBytes + k, 0);
  kFirstModeFlag.Store(base, block, 1);
  kOverlayByte1.Store(base, block, 1);
  kOverlayWord10688.Store(base, block, 0);
  kOverlayWord10692.Store(base, block, 0);
  kOverlayWord10696.Store(base, block, 0);
  ctx.r3.u64 = 1;
}
