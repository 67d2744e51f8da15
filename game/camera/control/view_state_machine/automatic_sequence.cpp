// One step of the automatic camera sequence of moduleA: fourteen sequence states that pick a
// first shot, place graph-point shots and free cameras, react to the tracked car and hand the
// picture between camera states.
#include "game/camera/camera_rig.h"
#include "game/camera/camera_target.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kCarFlag = 604;
constexpr uint32_t kRaceObjectFlags = 6536;
constexpr uint8_t kRaceObjectFlag = 0x20;
constexpr uint32_t kRoutePointCount = 0x82CDFF78;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kStateImageWanted = 0x82AB6FB0;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kMinimumClock = 0x8269560C;
constexpr uint32_t kNearBound = 0x82695610;
constexpr uint32_t kFarBound = 0x82695614;
constexpr uint32_t kFirstShotTime = 0x820063D4;
constexpr uint32_t kRigHoldTime = 0x8200F9B0;
constexpr uint32_t kRigLift = 0x8200F9B8;
constexpr uint32_t kReAimBlend = 0x8200FA08;
constexpr uint32_t kLookBlend = 0x82044654;
constexpr uint32_t kBetterScore = 0x82044924;
constexpr uint32_t kRaceObjectTime = 0x8204481C;  // also the blend time to state 8
constexpr uint32_t kBehaviour7 = 4768;
constexpr uint32_t kBehaviour7Target = 5168;
constexpr uint32_t kBehaviour19 = 6944;

struct Step {
  PPCContext& ctx;
  uint8_t* base;
  MachineRef record;
  uint32_t module;
  bool car_flag;
  uint32_t race_object;

  float K(uint32_t a) const { return LoadF32(base, a); }
  bool Active(uint32_t state) const { return (kActiveMask.Load(base, record) >> state) & 1; }
  void Set(uint32_t state) {
    kSequenceStateArg.Store(base, record, 0);
    kSequenceStateEntered.Store(base, record, 1);
    kSequenceState.Store(base, record, state);
  }
  bool TakeEntered() {
    const bool entered = kSequenceStateEntered.Load(base, record) != 0;
    kSequenceStateEntered.Store(base, record, 0);
    return entered;
  }
  bool CurrentDone() const {
    const uint32_t behaviour =
        LoadU32(base, record + kBehaviourTable + 4 * kCurrentState.Load(base, record));
    return LoadU8(base, behaviour + 9) != 0;
  }
  bool RaceObjectFlag() const {
    return race_object != 0 && (LoadU8(base, race_object + kRaceObjectFlags) & kRaceObjectFlag);
  }
  uint32_t Rig17() const { return record + kRigBehaviour17; }
  void Install(uint32_t rig) {
    for (uint32_t behaviour : {record + kRigBehaviour22, record + kRigBehaviour17}) {
      for (uint32_t i = 0; i < kRigSize; i += 4) {
        StoreU32(base, behaviour + kRig + i, LoadU32(base, rig + i));
      }
      for (uint32_t i = 0; i < 12; i += 4) {
        StoreF32(base, behaviour + kInstallValues + i, K(image::kZeroFloat));
      }
    }
  }
  // Hands the picture from the rig of state 22 to state 17, switching outright when 22 is not
  // running or blending by hand otherwise (form A with the new-shot blend, form B re-aiming).
  void HandOverTo17(bool form_a) {
    const GuestRef<BlendBehaviour> blend(record + kBlendBehaviour);
    const MachineRef s(LoadU32(base, blend + 4));
    if (!((kActiveMask.Load(base, s) >> kRigBehaviourState22) & 1)) {
      ppc::Call(ctx, base, sub_822EFBC0, s, 17u);
      return;
    }
    if (form_a) {
      kBlendDuration.Store(base, blend, K(image::kOneFloat));
      kTransitionKind.Store(base, blend, 0);
      kBlendClockMode.Store(base, blend, 1);
      kBlendByte468.Store(base, blend, 0);
    } else {
      kTransitionKind.Store(base, blend, 1);
      kBlendClockMode.Store(base, blend, 1);
      kBlendByte468.Store(base, blend, 0);
      kBlendDuration.Store(base, blend, K(kReAimBlend));
    }
    kBlendFromState.Store(base, blend, kRigBehaviourState22);
    kBlendToState.Store(base, blend, 17);
    const float start = kGameClock.Load(base, s);
    kBlendStartClock.Store(base, blend, start);
    kBlendClock.Store(base, blend, start);
    kActiveMask.Store(base, s, kActiveMask.Load(base, s) & ~(uint64_t{1} << kRigBehaviourState22));
    ppc::Call(ctx, base, sub_822EF9D0, s, kTransitionState.Load(base, blend));
  }
  static constexpr uint32_t kRigBehaviourState22 = 22;

  float SquaredDistance7() const {
    const uint32_t b7 = record + kBehaviour7;
    const float dz = K(b7 + 224 + 8) - K(b7 + 112 + 8);
    const float dx = K(b7 + 224) - K(b7 + 112);
    const float dy = K(b7 + 224 + 4) - K(b7 + 112 + 4);
    return dz * dz + dx * dx + dy * dy;
  }

  void State9() {
    if (!(kSequenceTimer.Load(base, record) > K(image::kZeroFloat))) {
      const uint32_t rig = Rig17() + kRig;
      const float s0 = ppc::Call(ctx, base, sub_82302040, module, rig).f32();
      ppc::GuestStackFrame frame(ctx, base, kRigSize);
      const uint32_t buffer = frame.local();
      for (uint32_t i = 0; i < kRigSize; i += 4) StoreU32(base, buffer + i, LoadU32(base, rig + i));
      const uint32_t link = kTargetLink.Load(base, GuestRef<CameraRig>(rig));
      const uint32_t r = ppc::Call(ctx, base, sub_82322278, module, buffer, 0u, link, 1u).u32();
      if (r != 0) {
        const float s1 = ppc::Call(ctx, base, sub_82302040, module, buffer).f32();
        const uint8_t q = ppc::Call(ctx, base, sub_82303A98, rig + kRigEye,
                                    kViewIndex.Load(base, record), static_cast<double>(s1))
                              .u8();
        if ((s1 > s0 * K(kBetterScore) || q != 0) && r == 1 &&
            kRigKind.Load(base, GuestRef<RigBehaviour>(Rig17())) == 0) {
          for (uint32_t i = 0; i < kRigSize; i += 4) {
            StoreU32(base, Rig17() + kPendingRig + i, LoadU32(base, buffer + i));
          }
          kRigFreshFlag.Store(base, GuestRef<RigBehaviour>(Rig17()), 1);
          kSequenceTimer.Store(base, record, K(image::kZeroFloat));
        }
      }
    }
    if (kSightFlag.Load(base, GuestRef<RigBehaviour>(Rig17())) == 0 &&
        ppc::Call(ctx, base, sub_823026D8, module, record + kView + kViewPosition).u8() != 0) {
      return;
    }
    if (!Active(kBlendState)) Set(10);
  }

  void State10() {
    kSequenceState.Store(base, record, 11);
    const GuestRef<RigBehaviour> rig17(Rig17());
    kRigKind.Store(base, rig17, 3);
    kRigWord248.Store(base, rig17, 1);
    kSequenceTimer.Store(base, record, K(image::kOneFloat));
    if (static_cast<int32_t>(LoadU32(base, kRoutePointCount)) < 1) return;
    const PerViewRef per_view(LoadU32(base, module));
    const uint32_t entry = ppc::Call(ctx, base, sub_82301EA8, per_view).u32();
    // Without a current entry there is no link to test: the set-up stops here.
    if (entry == 0) return;
    const TargetRef target(LoadU32(base, LoadU32(base, entry + 80) + 8));
    const uint32_t handle = CurrentLinkHandle(base, kTargetRouteProgress.Load(base, target));
    if (ppc::Call(ctx, base, sub_820A5DF0, handle).u32() != 0) return;

    ppc::GuestStackFrame frame(ctx, base, kRigSize);
    const uint32_t buffer = frame.local();
    for (uint32_t i = 0; i < kRigSize; i += 4) {
      StoreU32(base, buffer + i, LoadU32(base, Rig17() + kRig + i));
    }
    const float lift = K(kRigLift) - kRigEyeOffsetY.Load(base, GuestRef<CameraRig>(buffer));
    StoreF32(base, buffer + kRigEye + 4, LoadF32(base, buffer + kRigEye + 4) + lift);
    Install(buffer);
    ppc::Call(ctx, base, sub_822EFAB0, record);
    kActiveMask.Store(base, record, kActiveMask.Load(base, record) | (uint64_t{1} << 22));
    HandOverTo17(true);
    kSequenceTimer.Store(base, record, K(kRigHoldTime));
  }

  void State11() {
    ppc::GuestStackFrame frame(ctx, base, kRigSize);
    const uint32_t buffer = frame.local();
    for (uint32_t i = 0; i < kRigSize; i += 4) {
      StoreU32(base, buffer + i, LoadU32(base, Rig17() + kRig + i));
    }
    const uint32_t link = kTargetLink.Load(base, GuestRef<CameraRig>(Rig17() + kRig));
    if (ppc::Call(ctx, base, sub_82322278, module, buffer, 0u, link, 1u).u32() == 0) return;
    kSequenceTimer.Store(base, record, K(image::kOneFloat));
    Install(buffer);
    HandOverTo17(false);
    Set(9);
  }

  void Dispatch() {
    uint32_t state = kSequenceState.Load(base, record);
    if (state == 1 || state == 3 || state == 13) {
      Set(state + 1);
      state = state + 1;
    }
    switch (state) {
      case 2:
        if (TakeEntered()) ppc::Call(ctx, base, sub_82322D50, module);
        if (Active(kBlendState)) return;
        if (car_flag && kSequenceClock.Load(base, record) < K(kFirstShotTime)) {
          ppc::Call(ctx, base, sub_822EE398, module);
          Set(7);
        } else if (CurrentDone()) {
          ppc::Call(ctx, base, sub_822EE398, module);
          Set(3);
        } else if (kSequenceClock.Load(base, record) > K(image::kOneFloat)) {
          Set(4);
        }
        return;
      case 4: {
        if (TakeEntered()) ppc::Call(ctx, base, sub_82320150, module);
        if (car_flag) {
          Set(8);
        } else if (CurrentDone()) {
          Set(5);
        } else if (kSequenceClock.Load(base, record) > K(kMinimumClock) && Active(7)) {
          const float d2 = SquaredDistance7();
          if (d2 < K(kNearBound) || d2 > K(kFarBound)) Set(5);
        }
        return;
      }
      case 5:
        if (TakeEntered()) ppc::Call(ctx, base, sub_82320150, module);
        return;
      case 6:
        if (car_flag) Set(8);
        if (TakeEntered()) {
          const uint32_t copy = kModuleAViewIndex.Load(base, record);
          StoreU32(
              base, record + kBehaviour7Target,
              static_cast<int32_t>(copy) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))
                  ? kLocalPlayerRecords + kLocalPlayerRecordSize * copy
                  : 0);
          ppc::Call(ctx, base, sub_822F7448, record + kBlendBehaviour,
                    kCurrentState.Load(base, record), 8u, 0u, 1u, 1u,
                    static_cast<double>(K(kRaceObjectTime)));
        }
        if (!Active(kBlendState) && !RaceObjectFlag()) Set(4);
        return;
      case 7:
        if (TakeEntered()) ppc::Call(ctx, base, sub_823021E0, module);
        return;
      case 8:
        if (TakeEntered()) ppc::Call(ctx, base, sub_823023F8, module);
        return;
      case 9:
        if (car_flag) {
          Set(8);
          return;
        }
        State9();
        return;
      case 10:
        kSequenceStateArg.Store(base, record, 0);
        kSequenceStateEntered.Store(base, record, 1);
        if (car_flag) {
          kSequenceState.Store(base, record, 8);
        } else {
          State10();
        }
        return;
      case 11:
        if (car_flag) {
          Set(8);
          return;
        }
        if (kSequenceTimer.Load(base, record) > K(image::kZeroFloat)) return;
        State11();
        return;
      case 12: {
        if (car_flag) Set(8);
        if (TakeEntered() && !Active(19)) {
          ppc::Call(ctx, base, sub_822F7448, record + kBlendBehaviour,
                    kCurrentState.Load(base, record), 19u, 0u, 1u, 1u,
                    static_cast<double>(K(kLookBlend)));
          ppc::Call(ctx, base, sub_82308620, record + kBehaviour19,
                    static_cast<double>(LoadF32(base, kSequenceStateArg.Load(base, record))));
        }
        return;
      }
      case 14:
        if (LoadU8(base, kStateImageLocked) == 0 && LoadU8(base, kStateImageWanted) != 0) {
          ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, 20u);
        }
        return;
      default:
        return;
    }
  }
};
}  // namespace

// Sequence step. r3 = moduleA, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_82322F98) {
  const uint32_t module = ctx.r3.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const MachineRef record = kModuleOwner.Load(base, GuestRef<ViewModule>(module));
  const uint32_t view_index = kViewIndex.Load(base, record);
  const bool has_car =
      static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount));
  // Without a car for the viewport the car flag reads clear.
  const bool car_flag =
      has_car &&
      LoadU8(base, kLocalPlayerRecords + kLocalPlayerRecordSize * view_index + kCarFlag) != 0;
  const race_world::PlayerRef player(race_world::kPlayerRecords +
                                     race_world::kPlayerRecordSize *
                                         kModuleAViewIndex.Load(base, record));
  Step step{ctx,    base,     record,
            module, car_flag, race_world::kSimulationObject.Load(base, player).address()};

  const uint32_t state = kSequenceState.Load(base, record);
  if (!step.Active(kBlendState) && step.RaceObjectFlag() && state != 6 && state != 12 &&
      step.K(kRaceObjectTime) < kSequenceClock.Load(base, record) && !car_flag) {
    step.Set(6);
  }
  step.Dispatch();
  kSequenceTimer.Store(base, record, kSequenceTimer.Load(base, record) - dt);
  kSequenceClock.Store(base, record, kSequenceClock.Load(base, record) + dt);
}
