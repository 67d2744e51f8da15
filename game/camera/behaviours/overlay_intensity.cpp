// The intensity of overlay state 34: a level in the calling behaviour builds up while the race
// record's condition holds and dies away otherwise; with the caller's scale and an oscillating
// phase it becomes the overlay's intensity, and the overlay is started when it is not running.
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct OverlayCaller;
constexpr rex::Field<OverlayCaller, MachineRef> kCallerOwner{4};
constexpr rex::Field<OverlayCaller, float> kPhase{12};
constexpr rex::Field<OverlayCaller, float> kLevel{16};

constexpr uint32_t kThresholdValue = 188;  // float of the race record
constexpr uint32_t kFactorValue = 6484;    // float of the race record
constexpr uint32_t kLimitRecord = 6912;    // address word of the race record
constexpr uint32_t kConditionObject = 13280;
constexpr uint32_t kLimitedValue = 13360;
constexpr uint32_t kLimit = 13500;

constexpr uint32_t kOverlayConstants = 0x82694E9C;  // C0 .. C4
constexpr uint32_t kThresholdScale = 0x82044398;
constexpr uint32_t kFallRate = 0x82009594;
constexpr uint32_t kLevelFloor = 0x8200F9C0;    // double
constexpr uint32_t kIntensityCap = 0x8200ED18;  // double
constexpr uint32_t kPhaseScale = 0x8200FBD4;
constexpr uint32_t kAngleUnit = 0x820443A0;
constexpr uint32_t kPhaseRate = 0x8204481C;
constexpr uint32_t kFactorSwitch = 0x82AB2058;
constexpr uint32_t kFrameValue = main_game::kMainGameObject + 0x73F98;
constexpr uint32_t kRaceTimer = main_game::kRaceWorldBlock;

constexpr uint32_t kOverlayState = 34;
constexpr uint32_t kOverlayMode = 11;
constexpr uint32_t kOverlayClock = 1;
struct OverlayBehaviour;  // the behaviour of state 34
constexpr rex::Field<OverlayBehaviour, float> kOverlayIntensity{28};
}  // namespace

// r3 = the calling behaviour, r4 = race record, f1 = the caller's scale.
PPC_FUNC_IMPL(__imp__sub_822FCF58) {
  const GuestRef<OverlayCaller> p(ctx.r3.u32);
  const uint32_t record = ctx.r4.u32;
  const float scale = static_cast<float>(ctx.f1.f64);
  auto c = [&](uint32_t i) { return LoadF32(base, kOverlayConstants + 4 * i); };
  const float factor =
      LoadU8(base, kFactorSwitch) != 0 ? c(4) : LoadF32(base, record + kFactorValue);
  const float f = c(0) * factor;
  const uint32_t limits = LoadU32(base, record + kLimitRecord);
  const bool condition = ppc::Call(ctx, base, sub_820ACC20, limits + kConditionObject).boolean();

  const bool within = c(2) + LoadF32(base, limits + kLimitedValue) < LoadF32(base, limits + kLimit);
  if (condition && within &&
      f < LoadF32(base, record + kThresholdValue) * LoadF32(base, kThresholdScale)) {
    const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceTimer).f32();
    const float level = kLevel.Load(base, p) + dt;
    kLevel.Store(base, p, level - c(3) < 0 ? level : c(3));
  } else if (!condition || within) {
    const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceTimer).f32();
    const float level = kLevel.Load(base, p) - dt * LoadF32(base, kFallRate);
    kLevel.Store(base, p, level >= 0 ? level : static_cast<float>(LoadF64(base, kLevelFloor)));
  }

  const float one = LoadF32(base, kCameraOne);
  float a = scale * (kLevel.Load(base, p) / c(3));
  if (!(a - one < 0)) a = static_cast<float>(LoadF64(base, kIntensityCap));
  const double angle = static_cast<float>(kPhase.Load(base, p) * LoadF32(base, kPhaseScale) *
                                          LoadF32(base, kAngleUnit));
  const float sn = ppc::Call(ctx, base, sub_8259C328, angle).f32();
  const float intensity =
      a * a * (c(1) + ((one + sn) * LoadF32(base, kQuaternionHalf)) * (one - c(1)));

  const MachineRef machine = kCallerOwner.Load(base, p);
  if (intensity > LoadF32(base, kCameraZero)) {
    const uint32_t overlay = LoadU32(base, machine + kBehaviourTable + 4 * kOverlayState);
    kOverlayIntensity.Store(base, GuestRef<OverlayBehaviour>(overlay), intensity);
    if (((kActiveMask.Load(base, machine) >> kOverlayState) & 1) == 0) {
      ppc::Call(ctx, base, sub_822F50B0, overlay, kOverlayMode, kOverlayClock);
    }
  }
  kPhase.Store(base, p,
               kPhase.Load(base, p) + LoadF32(base, kFrameValue) * LoadF32(base, kPhaseRate));
}
