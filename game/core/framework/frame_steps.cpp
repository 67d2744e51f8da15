// Frame-step routines of the frame body: the race step inside the fixed-step loop, the step of
// frame state 8, the check of the bound controllers and the read-out of a frame timer's clock.
#include "game/core/framework/controller_manager.h"
#include "game/core/framework/game_mode.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using namespace main_game;
using rex::ppc::Call;
using rex::ppc::CallVirtualOffset;

namespace {

constexpr GameField<uint8_t> kTimedStepRunning{0x54EC};
constexpr GameField<float> kRaceTimeStep{0x73F98};
constexpr uint32_t kModeTimedStep = 0xC;  // class-table byte offsets of the current mode
constexpr uint32_t kModeFrameStep = 0x8;
constexpr uint32_t kClockHeld1 = 0x25BFF8;  // race-world bytes: leave the race clock alone
constexpr uint32_t kClockHeld2 = 0x25BFF9;
constexpr uint32_t kNoCameraByte1 = 0x476E6;
constexpr uint32_t kNoCameraByte2 = 0x476F0;
constexpr uint32_t kNoCameraWord = 0x476F4;
constexpr uint32_t kSnapshots = 0x474C0;
constexpr uint32_t kFrameCounterWord = 0x82A667E0;
constexpr uint32_t kDisplayCounter = 0x82D2AE48;

bool ClockHeld(const uint8_t* base) {
  return LoadU8(base, kRaceWorldBlock + kClockHeld1) != 0 ||
         LoadU8(base, kRaceWorldBlock + kClockHeld2) != 0;
}

}  // namespace

// Race step: r3 = `MainGameObject`.
PPC_FUNC_IMPL(__imp__sub_8210ECF0) {
  const GuestRef<MainGameObject> g(ctx.r3.u32);
  const uint32_t session = net_session::kNetSession.address();
  const uint32_t world = kRaceWorldBlock;
  kTimedStepRunning.Store(base, g, 0);
  const bool components = LoadU8(base, kComponentsWork) != 0;
  if (components) {
    Call(ctx, base, sub_82231138, session);
    if (kStateEnable.Load(base, g) != 0) {
      if (!ClockHeld(base)) Call(ctx, base, sub_82370C88, world);
      kTimedStepRunning.Store(base, g, 1);
      // The world step takes r3 = the world and r5 = 1.
      ctx.r3.u64 = world;
      ctx.r5.u64 = 1;
      sub_82346810(ctx, base);
      const float step = Call(ctx, base, sub_8210B3C8, world).f32();
      CallVirtualOffset(ctx, base, kCurrentGameMode.Load(base, g).address(), kModeTimedStep, step);
      kTimedStepRunning.Store(base, g, 0);
    }
    CallVirtualOffset(ctx, base, kCurrentGameMode.Load(base, g).address(), kModeFrameStep);
  }
  kRaceTimeStep.Store(base, g, Call(ctx, base, sub_8210B3C8, world).f32());
  if (kPausedPlayer.Load(base, g) == -1 && LoadU8(base, world + kNoCameraByte2) == 0 &&
      LoadU32(base, world + kNoCameraWord) == 0 && LoadU8(base, world + kNoCameraByte1) == 0 &&
      !Call(ctx, base, sub_8232DD18, world).boolean() && LoadU8(base, kPrimaryUpdate) != 0) {
    Call(ctx, base, sub_822EF4A8, g + kViewStateMachine0, kRaceTimeStep.Load(base, g));
    Call(ctx, base, sub_822EF4A8, g + kViewStateMachine1, kRaceTimeStep.Load(base, g));
  }
  if (!components) return;
  if (kStateEnable.Load(base, g) == 0 && !ClockHeld(base)) Call(ctx, base, sub_82370CC0, world);
  Call(ctx, base, sub_8222FD48, session);
  if (kStateEnable.Load(base, g) != 0) Call(ctx, base, sub_82346C68, world + kSnapshots);
}

// Step of frame state 8: r3 = `MainGameObject`. 1 when the state's check reported something.
PPC_FUNC_IMPL(__imp__sub_8210EF60) {
  const GuestRef<MainGameObject> g(ctx.r3.u32);
  const uint32_t session = net_session::kNetSession.address();
  Call(ctx, base, sub_82363C10);
  StoreU32(base, kFrameCounterWord, LoadU32(base, kFrameCounterWord) + 1);
  Call(ctx, base, sub_8236BE50, g + kFrameTimeRecord);
  Call(ctx, base, sub_8236BE50, kRaceWorldBlock);
  Call(ctx, base, sub_82231138, session);
  const bool reported = Call(ctx, base, sub_82103F10, g).boolean();
  Call(ctx, base, sub_82362AA0, kOnlineFlowObject);
  Call(ctx, base, sub_8222FD48, session);
  ctx.r3.u64 = reported ? 1 : 0;
}

// Controller check: r3 = manager, r4 = address of a byte or 0. 1 (byte 0xFF) when no bound
// slot's controller is disconnected; else 0 with the slot in the byte.
PPC_FUNC_IMPL(__imp__sub_8210EFE8) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  for (uint32_t s = 0; s < 2; ++s) {
    if (kSlotBound(s).Load(base, m) == 0) continue;
    const uint32_t c = static_cast<uint32_t>(kSlotController(s).Load(base, m));
    const PadRef pad = kRecordPad.Load(base, Record(m, c));
    if (Call(ctx, base, sub_823608F8, pad).s32() == -1) {
      if (out != 0) StoreU8(base, out, static_cast<uint8_t>(s));
      ctx.r3.u64 = 0;
      return;
    }
  }
  if (out != 0) StoreU8(base, out, 0xFF);
  ctx.r3.u64 = 1;
}

// Clock read-out: r3 = `FrameTimer`, then twelve output addresses (r4..r10 and the 9th to 13th
// arguments).
PPC_FUNC_IMPL(__imp__sub_8210DC70) {
  ppc::ArgReader args(ctx, base);
  const uint32_t t = args.u32();
  uint32_t out[12];
  for (uint32_t& o : out) o = args.u32();
  const uint32_t counter = LoadU32(base, kDisplayCounter);
  StoreU32(base, out[0], counter - LoadU32(base, t + 4));
  for (uint32_t i = 0; i < 4; ++i) StoreU32(base, out[1 + i], LoadU32(base, t + 8 + 4 * i));
  StoreU32(base, out[5], counter - LoadU32(base, t + 24));
  StoreU32(base, out[6], LoadU32(base, t + 28));
  StoreF32(base, out[7], Call(ctx, base, sub_8210B3C8, t).f32());
  StoreU32(base, out[8], LoadU32(base, t + 36));
  StoreU32(base, out[9], LoadU32(base, t + 40));
  StoreU32(base, out[10], Call(ctx, base, sub_82363BC0, t).u32());
  StoreU8(base, out[11], LoadU8(base, t + 44));
}
