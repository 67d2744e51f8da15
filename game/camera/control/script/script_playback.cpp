// Camera script playback: the per-frame step that moves the script clock and ends a finished
// script, the advance to the next entry, and the start of an entry (a cut to its key point or a
// blend of behaviour 23 between key points).
#include <cmath>

#include "game/camera/camera_script.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kFrameTimeStep = 0x828BA578;
constexpr uint32_t kCueOneFlag = 0x828BA585;
constexpr uint32_t kCueTwoFlag = 0x828BA586;
constexpr uint32_t kBlendWindowLow = 0x8200ED28;
constexpr uint32_t kBlendWindowHigh = 0x820443B8;
constexpr uint32_t kSplineBlendDuration = 0x820443C8;
constexpr uint32_t kWaitForKeyTime = 1;  // answer of the wait-flag test

using StateRef = GuestRef<CameraScriptState>;

uint32_t Entry(const uint8_t* base, StateRef state, int32_t i) {
  return kStateEntries.Load(base, state) + kScriptEntrySize * static_cast<uint32_t>(i);
}
float KeyTime(const uint8_t* base, uint32_t entry) {
  return kEntryKeyTime.Load(base, GuestRef<CameraScriptEntry>(entry));
}
uint32_t Kind(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  return ppc::Call(ctx, base, sub_822D46B0, entry).u32();
}
bool WaitsForKeyTime(PPCContext& ctx, uint8_t* base, uint32_t entry) {
  return ppc::Call(ctx, base, sub_822D4650, entry).u32() == kWaitForKeyTime;
}

// Binds a key point behaviour to a script entry and lets it read the entry.
void BindKeyPoint(PPCContext& ctx, uint8_t* base, MachineRef record, uint32_t state,
                  uint32_t entry) {
  const uint32_t behaviour = record + KeyPointBehaviour(state);
  StoreU32(base, behaviour + kKeyPointEntryWord, entry);
  ppc::Call(ctx, base, sub_822E35C0, behaviour);
}

bool InBlendWindow(const uint8_t* base, float d) {
  return LoadF32(base, kBlendWindowLow) <= d && d <= LoadF32(base, kBlendWindowHigh);
}
}  // namespace

// One frame of script playback. r3 = script player.
PPC_FUNC_IMPL(__imp__sub_82320C88) {
  const GuestRef<CameraScriptPlayer> player(ctx.r3.u32);
  if (!kLoadedScript.Load(base, player)) return;
  const StateRef state(kPlayerOwner.Load(base, player) + kScriptState);
  if (kEntryIndex.Load(base, state) >= kStateEntryCount.Load(base, state) - 2 &&
      kScriptTime.Load(base, state) >= kNextKeyTime.Load(base, state)) {
    ppc::Call(ctx, base, sub_82303028, player, 1u);
    return;
  }
  const float dt = kPlaybackRate.Load(base, player) * LoadF32(base, kFrameTimeStep);
  ppc::Call(ctx, base, sub_8231F958, state, static_cast<double>(dt));
}

// Script clock step. r3 = script state, f1 = frame time scaled by the playback rate.
PPC_FUNC_IMPL(__imp__sub_8231F958) {
  const StateRef state(ctx.r3.u32);
  const float dt = static_cast<float>(ctx.f1.f64);
  const MachineRef owner = kScriptOwner.Load(base, state);
  const int32_t m = kEntryIndex.Load(base, state);

  if (m >= 0 && Kind(ctx, base, Entry(base, state, m)) == kEntrySpline) {
    const uint32_t control = state + kControlEntries;
    const float param =
        ppc::Call(ctx, base, sub_822EF020, static_cast<double>(kSegmentParam.Load(base, state)),
                  static_cast<double>(dt), LoadU32(base, control), LoadU32(base, control + 4),
                  LoadU32(base, control + 8), LoadU32(base, control + 12))
            .f32();
    kSegmentParam.Store(base, state, param);
    const float t0 = KeyTime(base, Entry(base, state, m));
    if (m + 1 < kStateEntryCount.Load(base, state)) {
      const float t1 = KeyTime(base, Entry(base, state, m + 1));
      kScriptTime.Store(base, state, std::fmaf(t1 - t0, param, t0));
    } else {
      kScriptTime.Store(base, state, t0);
    }
  } else if (kExternalClock.Load(base, state) == 0) {
    kScriptTime.Store(base, state, kScriptTime.Load(base, state) + LoadF32(base, kFrameTimeStep));
  } else if (kClockSource.Load(base, state) == kClockSourceRaceWorld) {
    kScriptTime.Store(base, state, ppc::Call(ctx, base, sub_822D9F60, owner).f32());
  } else {
    kScriptTime.Store(base, state, kUpdateClock.Load(base, owner));
  }

  const int32_t current = kEntryIndex.Load(base, state);
  if (current >= 0 && Kind(ctx, base, Entry(base, state, current)) == kEntrySpline) {
    if (kSegmentParam.Load(base, state) >= LoadF32(base, image::kOneFloat)) {
      ppc::Call(ctx, base, sub_8231C578, state);
    }
  } else if (WaitsForKeyTime(ctx, base, Entry(base, state, m + 1)) &&
             kScriptTime.Load(base, state) >= kNextKeyTime.Load(base, state)) {
    ppc::Call(ctx, base, sub_8231C578, state);
  }
}

// Entry advance. r3 = script state. Returns what the entry start returns.
PPC_FUNC_IMPL(__imp__sub_8231C578) {
  const StateRef state(ctx.r3.u32);
  const MachineRef owner = kScriptOwner.Load(base, state);
  const int32_t m = kEntryIndex.Load(base, state);
  if (kPendingCut.Load(base, state) != 0 || Kind(ctx, base, Entry(base, state, m)) == kEntryPlain) {
    BindKeyPoint(ctx, base, owner, kKeyPointState, Entry(base, state, m + 1));
    ppc::Call(ctx, base, sub_822EFBC0, owner, kKeyPointState);
    kPendingCut.Store(base, state, 0);
  }
  kEntryIndex.Store(base, state, m + 1);
  if (kExternalClock.Load(base, state) != 0) {
    const uint32_t flags =
        kEntryFlags.Load(base, GuestRef<CameraScriptEntry>(Entry(base, state, m + 1)));
    const uint32_t cue = (flags >> kEntryCueShift) & kEntryCueMask;
    if (cue == 1) {
      StoreU8(base, kCueOneFlag, 1);
    } else if (cue == 2) {
      StoreU8(base, kCueTwoFlag, 1);
    }
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_82313EA8, state).u32();
}

// Entry start. r3 = script state. Returns 1 when the entry was started (or is plain), 0 when
// its successor does not wait for its key time or the two key times run backwards.
PPC_FUNC_IMPL(__imp__sub_82313EA8) {
  const StateRef state(ctx.r3.u32);
  const MachineRef owner = kScriptOwner.Load(base, state);
  const GuestRef<BlendBehaviour> blend(owner + kBlendBehaviour);
  const int32_t m = kEntryIndex.Load(base, state);
  const uint32_t entry = Entry(base, state, m);
  const uint32_t next = Entry(base, state, m + 1);
  const uint32_t kind = Kind(ctx, base, entry);
  if (kind == kEntryPlain) {
    ctx.r3.u64 = 1;
    return;
  }
  if (!WaitsForKeyTime(ctx, base, next)) {
    ctx.r3.u64 = 0;
    return;
  }
  const float d = KeyTime(base, next) - KeyTime(base, entry);
  if (d < LoadF32(base, image::kZeroFloat)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t clock_mode =
      kExternalClock.Load(base, state) == 0 ? kBlendUnclocked : kBlendOnUpdateClock;

  bool start_blend = false;
  if (kind == kEntrySpline) {
    const uint32_t control = state + kControlEntries;
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t fresh = frame.local();
    ppc::Call(ctx, base, sub_822EEEB8, state + kEntryView, m, fresh, fresh + 4, fresh + 8,
              fresh + 12);
    if (m >= 1 && Kind(ctx, base, Entry(base, state, m - 1)) == kEntrySpline) {
      // The spline goes on: carry the time already spent into the new segment.
      float param = kSegmentParam.Load(base, state);
      const float one = LoadF32(base, image::kOneFloat);
      if (param >= one) param = param - one;
      param = ppc::Call(ctx, base, sub_822EEF98, static_cast<double>(param), control, fresh).f32();
      kSegmentParam.Store(base, state, param);
      for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, control + i, LoadU32(base, fresh + i));
    } else {
      ppc::Call(ctx, base, sub_822EEEB8, state + kEntryView, m, control, control + 4, control + 8,
                control + 12);
    }
    for (uint32_t i = 0; i < 4; ++i) {
      BindKeyPoint(ctx, base, owner, kKeyPointState + i, LoadU32(base, control + 4 * i));
    }
    kBlendThirdState.Store(base, blend, kKeyPointState + 2);
    kBlendFourthState.Store(base, blend, kKeyPointState + 3);
    kBlendFromState.Store(base, blend, kKeyPointState);
    kBlendToState.Store(base, blend, kKeyPointState + 1);
    kTransitionKind.Store(base, blend, 2);
    kBlendClockMode.Store(base, blend, clock_mode);
    kBlendDuration.Store(base, blend,
                         InBlendWindow(base, d) ? LoadF32(base, kSplineBlendDuration) : d);
    start_blend = true;
  } else {
    uint32_t transition_kind = 4;
    if (kind == kEntryCut || kind == kEntryCutSecondForm) {
      BindKeyPoint(ctx, base, owner, kKeyPointState, entry);
      BindKeyPoint(ctx, base, owner, kKeyPointState + 1, next);
      ppc::Call(ctx, base, sub_822EFBC0, owner, kKeyPointState);
      kStateSwitched.Store(base, owner, 0);
      transition_kind = kind == kEntryCut ? 0 : 1;
    }
    if (InBlendWindow(base, d)) {
      ppc::Call(ctx, base, sub_822EF9D0, owner, kKeyPointState + 1);
    } else {
      kTransitionKind.Store(base, blend, transition_kind);
      kBlendClockMode.Store(base, blend, clock_mode);
      kBlendFromState.Store(base, blend, kKeyPointState);
      kBlendToState.Store(base, blend, kKeyPointState + 1);
      kBlendDuration.Store(base, blend, d);
      start_blend = true;
    }
  }

  if (start_blend) {
    kBlendByte468.Store(base, blend, 0);
    float start = LoadF32(base, image::kZeroFloat);
    if (clock_mode == kBlendOnUpdateClock) start = kUpdateClock.Load(base, owner);
    kBlendStartClock.Store(base, blend, start);
    kBlendClock.Store(base, blend, start);
    kActiveMask.Store(base, owner,
                      kActiveMask.Load(base, owner) & ~(uint64_t{1} << kKeyPointState));
    ppc::Call(ctx, base, sub_822EF9D0, owner, kTransitionState.Load(base, blend));
  }
  if (kEntryIndex.Load(base, state) < kStateEntryCount.Load(base, state) - 2) {
    kNextKeyTime.Store(base, state, kScriptTime.Load(base, state) + d);
  }
  ctx.r3.u64 = 1;
}
