// Start-up steps of a game mode after its start: the region layout for the mode, the front end's
// readiness, start-up and flow, the audio switch, and the set-up of the players' controllers,
// the views and the HUD.
#include "game/core/framework/game_mode.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using namespace main_game;
using rex::ppc::Call;
using rex::ppc::CallVirtualOffset;

namespace {

constexpr uint32_t kFrontEndLayoutWord = 0x82A52E94;  // `FrontEndManager` +0x5E4
constexpr uint32_t kHudWord = 0x82A51BA8;
constexpr uint32_t kAudioRequestSwitch = 2;
constexpr uint64_t kNextModeName = 0x402FB75BD33F4194ull;

// Players' controller records from their slots, stamps, views, the HUD word and the next mode.
void SetUp(PPCContext& ctx, uint8_t* base, ModeRef mode) {
  const GuestRef<MainGameObject> g = kGame;
  for (const auto& part : {kPlayerInputRecord0, kPlayerInputRecord1}) {
    const GuestRef<PlayerInputRecord> record = part.In(g);
    kInputController.Store(base, record, PlayerControllerRecord(base, g, record));
  }
  const uint32_t now = LoadU32(base, kGameTimeWord);
  for (const auto& part : {kPlayerInputRecord0, kPlayerInputRecord1}) {
    StoreU32(base, kInputTime.at(part.In(g)), now);
    kInputByte20.Store(base, part.In(g), 1);
  }
  if (kUploadIdFromRecord.Load(base, g) != 0 && Call(ctx, base, sub_82104148, g).boolean()) {
    Call(ctx, base, sub_82173A08, kRenderObject);
  } else {
    Call(ctx, base, sub_8215C4C8, kRenderObject);
  }
  StoreU32(
      base, kHudWord,
      CallVirtualOffset(ctx, base, kGameModeSubObject.Load(base, mode), kComponentHudWord).u32());
  Call(ctx, base, sub_82188018, kHudManagerRecord, 2u);
  kNextGameModeName.Store(base, g, kNextModeName);
  kNextGameModeWord.Store(base, g, 0);
  kOverlayWanted.Store(base, g, 1);
}

}  // namespace

// Step routine: r3 = mode. 1 when no further step is due this time, 0 while a step waits.
PPC_FUNC_IMPL(__imp__sub_82113BA8) {
  const ModeRef mode(ctx.r3.u32);
  for (;;) {
    const uint32_t step = kStartupStep.Load(base, mode);
    switch (step) {
      case 1:
      case 2:
      case 56:
        StoreU8(base, net_session::kNetSession + 0x3CB01, 0);
        kStartupStep.Store(base, mode, 3);
        break;
      case 3: {
        if (static_cast<int32_t>(LoadU32(base, kLayoutCountdownWord)) > 0) {
          ctx.r3.u64 = 0;
          return;
        }
        const int32_t layout = LoadU32(base, kFrontEndLayoutWord) == 3 ? 3 : 2;
        if (static_cast<int32_t>(LoadU32(base, kActiveLayoutWord)) != layout) {
          StoreU32(base, kActiveLayoutWord, static_cast<uint32_t>(layout));
        }
        kStartupStep.Store(base, mode, 4);
        break;
      }
      case 4:
        if (!Call(ctx, base, sub_821F5820, kFrontEndData).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        Call(ctx, base, sub_82201110, kFrontEndManager);
        kStartupStep.Store(base, mode, 5);
        break;
      case 5:
        if (!Call(ctx, base, sub_82200BE0, kFrontEndManager).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStartupStep.Store(base, mode, 6);
        break;
      case 6:
        if (!Call(ctx, base, sub_82200F80, kFrontEndManager, 27u, 27u).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStartupStep.Store(base, mode, 7);
        break;
      case 7:
        kStartupStep.Store(base, mode, 8);
        break;
      case 8:
      case 28: {
        ppc::GuestStackFrame frame(ctx, base, 16);
        const uint32_t request = frame.local();
        StoreU32(base, request, kAudioRequestSwitch);
        CallVirtualOffset(ctx, base, kAudioObject, 0, request);
        if (!Call(ctx, base, sub_821042B0, mode).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStartupStep.Store(base, mode, 9);
        break;
      }
      case 9:
      case 36:
        SetUp(ctx, base, mode);
        kStartupStep.Store(base, mode, kStepDone);
        ctx.r3.u64 = 1;
        return;
      default:  // 0, the numbers between the steps and above 56
        ctx.r3.u64 = 1;
        return;
    }
  }
}
