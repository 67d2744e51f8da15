// The staged game-mode class: its step routine that walks the mode through its start-up in
// numbered steps (front-end hand-over, world and session set-up, one file loaded into region 23,
// post effects, a bounded wait for the front end), its per-frame update, its set-up, start and
// stop, and a forwarder of the camera code.
#include "game/core/framework/file_reader.h"
#include "game/core/framework/game_mode.h"
#include "game/core/framework/region_pool.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using namespace main_game;
using rex::ppc::Call;
using rex::ppc::CallVirtualOffset;

namespace {

// Fields of the staged class.
constexpr rex::Field<GameMode, uint32_t> kModeRegion{16};
constexpr rex::Field<GameMode, uint8_t> kModeByte20{20};
constexpr uint32_t kModeComponent = 24;  // embedded component
constexpr rex::Field<GameMode, float> kWaitStamp{44};
constexpr rex::Field<GameMode, uint32_t> kStep{48};
constexpr rex::Field<GameMode, uint64_t> kFinishKey{56};
constexpr rex::Field<GameMode, uint32_t> kFinishState{64};
constexpr rex::Field<GameMode, float> kPeriodicStamp{68};
constexpr rex::Field<GameMode, uint8_t> kModeByte72{72};
constexpr rex::Field<GameMode, uint8_t> kFileDone{73};
constexpr rex::Field<GameMode, uint8_t> kDrawLoading{74};
constexpr uint32_t kStepStop = 57;

constexpr uint32_t kFrontEndOptions = 0x82A52D50;
constexpr uint32_t kFrontEndMovieRecord = 0x82A532C8;
constexpr uint32_t kServiceTable = 0x82A555C8;
constexpr uint32_t kCarryOver = 0x82A7E00C;
constexpr uint32_t kComponentHolder = 0x82A59E98;
constexpr uint32_t kWorldObjectA = 0x825E5600;
constexpr uint32_t kWorldObjectB = 0x8281E280;
constexpr uint32_t kWorldObjectC = 0x82CDED00;
constexpr uint32_t kBloomRecord = 0x82A49A30;
constexpr uint32_t kAudioOutput = 0x825FB780;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kNeverStamped = 0x8200D098;
constexpr uint32_t kModeFilePath = 0x82014628;
constexpr uint64_t kModeComponentKey = 0x961E69AEA9654D29ull;
constexpr uint64_t kReplayComponentKey = 0x96160895DF216CB8ull;

void DrawLoading(PPCContext& ctx, uint8_t* base, uint32_t level_constant) {
  Call(ctx, base, sub_82181AB8, kRenderObject, LoadF32(base, level_constant));
}

float GameTime(const uint8_t* base) { return LoadF32(base, kGameTimeWord); }

uint32_t Finish(PPCContext& ctx, uint8_t* base, ModeRef mode) {
  if (Call(ctx, base, sub_822224B8, kCarryOver).boolean()) {
    Call(ctx, base, sub_822224C0, kCarryOver);
  } else {
    Call(ctx, base, sub_820A38E8, kComponentHolder, kFinishKey.Load(base, mode),
         kFinishState.Load(base, mode), 0u);
  }
  Call(ctx, base, sub_821042B0, mode);
  kTimerModeAlt.Store(base, kGame, 0);
  for (uint32_t offset : {0x73F77u, 0x73F8Fu, 0x73F90u, 0x73F91u, 0x73F92u}) {
    StoreU8(base, kMainGameObject + offset, 0);
  }
  if (kDrawLoading.Load(base, mode) != 0) {
    DrawLoading(ctx, base, 0x82000B34);
    kDrawLoading.Store(base, mode, 0);
  }
  Call(ctx, base, sub_8210E8E0, mode);
  kStep.Store(base, mode, kStepDone);
  Call(ctx, base, sub_82173A08, kRenderObject);
  return 1;
}

}  // namespace

// Step routine: r3 = mode. 1 once the start-up is complete.
PPC_FUNC_IMPL(__imp__sub_82114AD0) {
  const ModeRef mode(ctx.r3.u32);
  if (kDrawLoading.Load(base, mode) != 0) DrawLoading(ctx, base, kNeverStamped);
  for (;;) {
    switch (kStep.Load(base, mode)) {
      case 1:
      case kStepRunAgain: {
        if (static_cast<int32_t>(LoadU32(base, kLayoutCountdownWord)) > 0) {
          ctx.r3.u64 = 0;
          return;
        }
        if (LoadU32(base, kActiveLayoutWord) != 0) StoreU32(base, kActiveLayoutWord, 0);
        Call(ctx, base, sub_821F8280, kFrontEndOptions, 8u);
        Call(ctx, base, sub_821F82A0, kFrontEndOptions, 16u);
        StoreU8(base, kMainGameObject + 0x2D330, 0);
        StoreU8(base, kMainGameObject + 0x2D354, 0);
        StoreU8(base, kMainGameObject + 0xA5D, 1);
        StoreU8(base, kMainGameObject + 0xA5E, 1);
        StoreU32(base, 0x82679900, mode + kModeComponent);
        CallVirtualOffset(ctx, base, mode + kModeComponent, 0x10, LoadU32(base, 0x8268DBDC));
        Call(ctx, base, sub_822A0118, kAudioOutput);
        if (!Call(ctx, base, sub_821042B0, mode).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStep.Store(base, mode, 2);
        break;
      }
      case 2:
        if (!Call(ctx, base, sub_821F5650, kFrontEndData).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        Call(ctx, base, sub_821FBF68, kServiceTable, 20u);
        Call(ctx, base, sub_821AA558, net_session::kNetSession + 0x33E18);
        Call(ctx, base, sub_821FBF68, kServiceTable, 3u);
        Call(ctx, base, sub_821A9A68, kFrontEndManager + 0x220);
        if (kDrawLoading.Load(base, mode) == 0) {
          Call(ctx, base, sub_82201110, kFrontEndManager);
          if (Call(ctx, base, sub_821FD810, kFrontEndManager).boolean()) {
            StoreU32(base, kWaitStamp.at(mode), LoadU32(base, kGameTimeWord));
          }
        }
        kStep.Store(base, mode, 3);
        break;
      case 3:
        if (!Call(ctx, base, sub_82200878, kFrontEndManager).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStep.Store(base, mode, 4);
        break;
      case 4:
        if (!Call(ctx, base, sub_82200F80, kFrontEndManager, 22u, 20u).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStep.Store(base, mode, 5);
        break;
      case 5:
        if (!Call(ctx, base, sub_820CD4B8, kWorldObjectB).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStep.Store(base, mode, 6);
        break;
      case 6:
        if (!Call(ctx, base, sub_8232FDC0, kWorldObjectC).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStep.Store(base, mode, 10);  // through 7, 8 and 9
        break;
      case 10: {
        const uint32_t region =
            Call(ctx, base, sub_8210CF48, kRegionPool, kRegionModeFile, 0u).u32();
        kModeRegion.Store(base, mode, region);
        if (region == 0) {
          ctx.r3.u64 = 0;
          return;
        }
        kFileDone.Store(base, mode, 0);
        const uint32_t size = Call(ctx, base, sub_8210D3F0, kRegionPool, kRegionModeFile).u32();
        Call(ctx, base, sub_8210E1F0, kMainGameObject + kFileReader, kModeFilePath,
             kFileDone.at(mode), region, size, 0u);
        if (kDrawLoading.Load(base, mode) != 0) DrawLoading(ctx, base, 0x820063D4);
        kStep.Store(base, mode, 11);
        break;
      }
      case 11:
        if (kFileDone.Load(base, mode) == 0) {
          ctx.r3.u64 = 0;
          return;
        }
        kStep.Store(base, mode, 12);
        break;
      case 12:
        if (!Call(ctx, base, sub_821F8CD8, kFrontEndMovieRecord).boolean()) {
          ctx.r3.u64 = 0;
          return;
        }
        kStep.Store(base, mode, 13);
        break;
      case 13:
      case 14:
        Call(ctx, base, sub_820DAF58, kWorldObjectA);
        Call(ctx, base, sub_821439E8, kBloomRecord, 0u);
        kStep.Store(base, mode, 15);
        break;
      case 15: {
        const float elapsed = GameTime(base) - kWaitStamp.Load(base, mode);
        if (Call(ctx, base, sub_821FD810, kFrontEndManager).boolean() &&
            elapsed < LoadF32(base, 0x82012F00)) {
          ctx.r3.u64 = 0;
          return;
        }
        ctx.r3.u64 = Finish(ctx, base, mode);
        return;
      }
      default:
        ctx.r3.u64 = Finish(ctx, base, mode);
        return;
    }
  }
}

// Per-frame update: r3 = mode.
PPC_FUNC_IMPL(__imp__sub_82115028) {
  const ModeRef mode(ctx.r3.u32);
  if (kStateEnable.Load(base, kGame) != 0 && LoadU8(base, kComponentsWork) != 0) {
    const float step = Call(ctx, base, sub_8210B3C8, kGameTimer).f32();
    Call(ctx, base, sub_821FE9C8, kFrontEndMovieRecord, step);
    Call(ctx, base, sub_82104550, mode);
    const uint32_t holder = LoadU32(base, 0x82A59E9C);
    if (holder != 0 && LoadU64(base, holder + 8) == kReplayComponentKey &&
        LoadU8(base, 0x825E686B) != 0) {
      Call(ctx, base, sub_820F72C8, kWorldObjectA);
    }
  }
  const float stamp = kPeriodicStamp.Load(base, mode);
  if (stamp == LoadF32(base, kNeverStamped) ||
      LoadF32(base, kRaceClock) - stamp > LoadF32(base, 0x8200F990)) {
    Call(ctx, base, sub_8210E8E0, mode);
    kPeriodicStamp.Store(base, mode, LoadF32(base, kRaceClock));
  }
}

// Set-up: r3 = mode. Arms step 1 with the loading screen drawn.
PPC_FUNC_IMPL(__imp__sub_8210E690) {
  const ModeRef mode(ctx.r3.u32);
  Call(ctx, base, sub_822AD430, mode + kModeComponent, kAudioObject);
  Call(ctx, base, sub_821F8C60, kFrontEndMovieRecord);
  Call(ctx, base, sub_821F7430, kFrontEndOptions);
  kStep.Store(base, mode, 1);
  Call(ctx, base, sub_82203878, kComponentHolder, 0u);
  Call(ctx, base, sub_820DAE98, kWorldObjectA);
  Call(ctx, base, sub_8212BB98, kBloomRecord);
  kDrawLoading.Store(base, mode, 1);
  kModeByte20.Store(base, mode, 1);
  kGameModeStopped.Store(base, mode, 1);
  StoreU32(base, kPeriodicStamp.at(mode), LoadU32(base, kNeverStamped));
  kFinishKey.Store(base, mode, kModeComponentKey);
  kFinishState.Store(base, mode, 0);
  kModeByte72.Store(base, mode, 0);
  kGameModeSubObject.Store(base, mode, 0);
  kGameModeRecord.Store(base, mode, 0);
}

// Start: r3 = mode. Gives region 23 and the front end's resources back and arms step 56.
PPC_FUNC_IMPL(__imp__sub_8210E768) {
  const ModeRef mode(ctx.r3.u32);
  Call(ctx, base, sub_820B5FB0, kWorldObjectB);
  Call(ctx, base, sub_823259C8, kWorldObjectC);
  Call(ctx, base, sub_820DB018, kWorldObjectA);
  Call(ctx, base, sub_8210D230, kRegionPool, kRegionModeFile, 0u);
  kModeRegion.Store(base, mode, 0);
  kFileDone.Store(base, mode, 0);
  kGameModeStopped.Store(base, mode, 1);
  if (const uint32_t p = kGameModeSubObject.Load(base, mode)) {
    CallVirtualOffset(ctx, base, p, kComponentStart);
  }
  Call(ctx, base, sub_822ACFF8, kAudioObject);
  StoreU32(base, kLayoutCountdownWord, 2);
  for (uint32_t index : {22u, 30u}) {
    if (Call(ctx, base, sub_821F6818, kFrontEndManager, index).boolean()) {
      Call(ctx, base, sub_821F6828, kFrontEndManager, index, 20u);
    }
  }
  Call(ctx, base, sub_821F69A0, kFrontEndManager);
  Call(ctx, base, sub_821F59F8, kFrontEndData);
  while (!Call(ctx, base, sub_821FEAC0, kFrontEndMovieRecord).boolean()) {
  }
  kStep.Store(base, mode, kStepRunAgain);
}

// Stop: r3 = mode.
PPC_FUNC_IMPL(__imp__sub_8210E8A0) {
  const ModeRef mode(ctx.r3.u32);
  Call(ctx, base, sub_8212BB98, kWorldObjectA);
  kStep.Store(base, mode, kStepStop);
}

// Camera forwarder: r3 passes through, r4 = 0.
PPC_FUNC_IMPL(__imp__sub_8210EA18) {
  ctx.r4.u64 = 0;
  sub_822E6A78(ctx, base);
}
