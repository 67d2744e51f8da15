// The machine's frame: the start-of-frame copy of the view, the update of the current state (or of
// the running transition) and of the overlay states, the view's own update, the clocks, and the
// restore of the view when a behaviour put the frame on hold. Also the machine's reset and the
// state-stream transfer of a 52-byte view record.
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kGame = main_game::kMainGameObject;
constexpr uint32_t kFrameTimer = kGame + main_game::kFrameTimeRecord;
constexpr uint32_t kClockStep = kGame + 0x73F98;     // float added to the game clock
constexpr uint32_t kSimulationOn = kGame + 0x73F8F;  // byte
constexpr uint32_t kClocksRun = main_game::kModeFlagRecord;
constexpr uint32_t kWorldData = main_game::kRaceWorldBlock;
constexpr uint32_t kWorldPaused = 0x82D12F79;
constexpr uint32_t kFrameValue = 0x8200D098;
constexpr uint32_t kFixedFieldOfView = 0x82010C4C;
constexpr uint32_t kStateStream = 0x82CDFF8C;
constexpr uint32_t kStreamCategoryView = 2;

constexpr uint32_t kOverlayStates[3] = {32, 34, 33};  // updated in this order
constexpr MachineField<uint32_t> kScriptPlayerWord{kScriptPlayer};
constexpr MachineField<uint32_t> kWord936{936};
constexpr MachineField<uint8_t> kByte968{968};
constexpr MachineField<uint8_t> kModeControllerRunningByte{kModeController + 16};

bool IsActive(const uint8_t* base, MachineRef machine, uint32_t state) {
  return (kActiveMask.Load(base, machine) >> state) & 1;
}
void UpdateState(PPCContext& ctx, uint8_t* base, MachineRef machine, uint32_t state, double dt) {
  const uint32_t behaviour = LoadU32(base, machine + kBehaviourTable + 4 * state);
  ppc::CallVirtualSlot(ctx, base, behaviour, kStateUpdateSlot, machine + kView, dt);
}
double FrameworkStep(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_8210B3C8, kFrameTimer).f64();
}

// The view fields a held frame keeps: field of view, parameter B, orientation and position, the
// three words after them and the flag.
void CopyViewFields(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU32(base, to + 16, LoadU32(base, from + 16));
  StoreU32(base, to + 20, LoadU32(base, from + 20));
  for (uint32_t i = 32; i < 64; i += 4) StoreU32(base, to + i, LoadU32(base, from + i));
  for (uint32_t i = 64; i < 76; i += 4) StoreU32(base, to + i, LoadU32(base, from + i));
  StoreU8(base, to + 76, LoadU8(base, from + 76));
}
}  // namespace

// Per-frame update of a machine (r3), f1 = the frame's time step.
PPC_FUNC_IMPL(__imp__sub_822EF4A8) {
  const MachineRef machine(ctx.r3.u32);
  const double dt = ctx.f1.f64;
  if (kUpdateEnabled.Load(base, machine) == 0 || kUpdateSuspended.Load(base, machine) != 0) return;
  if (ppc::Call(ctx, base, sub_821040D8, kGame).u32() != 0) {
    ppc::Call(ctx, base, sub_82335640, kWorldData);
    if (LoadU8(base, kWorldPaused) != 0) return;
  }
  CopyViewFields(base, machine + kPreviousView, machine + kView);
  kByte11916.Store(base, machine, kByte11915.Load(base, machine));
  StoreU32(base, machine + kValue11888.offset, LoadU32(base, kFrameValue));
  kByte11917.Store(base, machine, 0);

  const uint32_t listener = kCurrentComponent.Load(base, machine);
  if (listener != 0) {
    ppc::Call(ctx, base, sub_82362AA0, listener, 4u, kComponentOwner.Load(base, machine), 0u, 0u);
  }

  if (IsActive(base, machine, kBlendState)) {
    UpdateState(ctx, base, machine, kBlendState, dt);
  } else {
    const uint32_t current = kCurrentState.Load(base, machine);
    if (current < 64 && IsActive(base, machine, current)) {
      UpdateState(ctx, base, machine, current, current <= 1 ? FrameworkStep(ctx, base) : dt);
    }
  }
  for (uint32_t overlay : kOverlayStates) {
    if (IsActive(base, machine, overlay)) {
      UpdateState(ctx, base, machine, overlay, FrameworkStep(ctx, base));
    }
  }

  if (kByte11912.Load(base, machine) != 0) {
    StoreU32(base, machine + kView + kViewFieldOfView.offset, LoadU32(base, kFixedFieldOfView));
  }
  ppc::CallVirtualSlot(ctx, base, machine + kView, kViewSelfUpdateSlot, dt);

  if (LoadU8(base, kClocksRun) != 0) {
    kUpdateClock.Store(base, machine, kUpdateClock.Load(base, machine) + static_cast<float>(dt));
    kGameClock.Store(base, machine, kGameClock.Load(base, machine) + LoadF32(base, kClockStep));
  }
  kByte11914.Store(base, machine,
                   LoadU8(base, kSimulationOn) != 0 && kWord936.Load(base, machine) != 0 ? 1 : 0);
  if (kUpdateSuspended.Load(base, machine) != 0) {
    CopyViewFields(base, machine + kView, machine + kPreviousView);
  }
}

// Reset of a machine (r3): every member object of its list is told, then the running flags, the
// vantage list and the script words are cleared.
PPC_FUNC_IMPL(__imp__sub_822EF878) {
  const MachineRef machine(ctx.r3.u32);
  const uint32_t table = kComponentTable.Load(base, machine);
  for (uint32_t entry = table; LoadU64(base, entry) != 0; entry += kComponentEntrySize) {
    const uint32_t member = machine + LoadU32(base, entry + kComponentEntryOffset);
    ppc::Call(ctx, base, sub_82362A28, member, 1u, kComponentOwner.Load(base, machine), 0u, 0u);
  }
  kModuleARunning.Store(base, machine, 0);
  kModeControllerRunningByte.Store(base, machine, 0);
  StoreU32(base, kVantageList, 0);
  kWord936.Store(base, machine, 0);
  kScriptPlayerWord.Store(base, machine, 0);
  kByte968.Store(base, machine, 0);
}

// Moves a 52-byte view record (r3) through the state stream: three vectors and a word.
PPC_FUNC_IMPL(__imp__sub_822EF370) {
  const uint32_t record = ctx.r3.u32;
  constexpr uint32_t kParts[4][2] = {{0, 16}, {16, 16}, {32, 16}, {48, 4}};
  for (const auto& part : kParts) {
    ppc::Call(ctx, base, sub_820BF2D8, kStateStream, record + part[0], part[1],
              kStreamCategoryView);
  }
}
