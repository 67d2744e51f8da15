// The random preset start of state 15: one of ten stored presets drawn at random, its angle and
// distance adapted so that its horizontal reach follows the target's ground speed, written into
// the state 15 block and switched to; a placement the state refuses is retried with another
// draw, up to 21 times.
#include <cmath>

#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "game/core/platform/containers.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kPresets = 44;  // ten of six words
constexpr uint32_t kPresetSize = 24;
constexpr uint32_t kPresetCount = 10;
constexpr uint32_t kPresetRandom = 288;
constexpr uint32_t kPresetTarget = 304;
constexpr uint32_t kAttempts = 21;
constexpr uint32_t kPresetState = 15;

// The state 15 block (+5968 of the machine).
constexpr uint32_t kBlockOwner = 4;
constexpr uint32_t kBlockFrame = 32;
constexpr uint32_t kBlockAngle = 192;
constexpr uint32_t kBlockDistance = 196;
constexpr uint32_t kBlockWord200 = 200;
constexpr uint32_t kBlockWord208 = 208;
constexpr uint32_t kBlockFlag = 252;
constexpr uint32_t kBlockByte253 = 253;
constexpr uint32_t kBlockByte254 = 254;
constexpr uint32_t kBlockRefused = 257;
constexpr uint32_t kBlockByte260 = 260;

constexpr uint32_t kObjectVelocityX = 176;
constexpr uint32_t kObjectVelocityZ = 184;
constexpr uint32_t kReachPerSpeed = 0x8204171C;  // c1
constexpr uint32_t kReachBase = 0x8200F9B4;      // c2
constexpr uint32_t kAngleToRadians = 0x820443A0;
constexpr uint32_t kRadiansToAngle = 0x820443A4;
}  // namespace

// r3 = the preset record, r4 = the machine. Answers 1 once a placement is accepted, else 0.
PPC_FUNC_IMPL(__imp__sub_82300B90) {
  const uint32_t presets = ctx.r3.u32;
  const MachineRef machine(ctx.r4.u32);
  const uint32_t block = machine + kBehaviourOffsets[kPresetState];
  const uint32_t target =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, LoadU32(base, presets + kPresetTarget))
          .u32();
  const float vx = LoadF32(base, target + kObjectVelocityX);
  const float vz = LoadF32(base, target + kObjectVelocityZ);
  const float reach =
      std::sqrt(vx * vx + vz * vz) * LoadF32(base, kReachPerSpeed) + LoadF32(base, kReachBase);
  const float to_radians = LoadF32(base, kAngleToRadians);
  auto& random = *GuestRef<containers::RandomWordPair>(presets + kPresetRandom).get(base);

  for (uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
    const uint32_t preset =
        presets + kPresets + kPresetSize * (containers::StepRandom(random) % kPresetCount);
    const float a = LoadF32(base, preset) * to_radians;
    const float sn = ppc::Call(ctx, base, sub_8259C328, static_cast<double>(a)).f32();
    const float q = (LoadF32(base, preset + 4) * sn) / reach;
    const float angle = ppc::Call(ctx, base, sub_8259C110, static_cast<double>(q)).f32() *
                        LoadF32(base, kRadiansToAngle);
    const float cs =
        ppc::Call(ctx, base, sub_8259C400, static_cast<double>(angle * to_radians)).f32();
    const float distance = reach / cs;

    if (ppc::Call(ctx, base, sub_820A5F20, machine, kPresetState).u32() != 0) {
      ppc::CallVirtualSlot(ctx, base, block, kStateLeaveSlot, 0u);
      kActiveMask.Store(base, machine,
                        kActiveMask.Load(base, machine) & ~(uint64_t{1} << kPresetState));
    }
    StoreU8(base, block + kBlockFlag, LoadU8(base, preset + 20));
    StoreF32(base, block + kBlockAngle, angle);
    StoreF32(base, block + kBlockDistance, distance);
    StoreU8(base, block + kBlockByte253, 1);
    StoreU32(base, block + kBlockWord200, LoadU32(base, preset + 8));
    StoreU8(base, block + kBlockByte254, 1);
    StoreU32(base, block + kBlockWord208, LoadU32(base, preset + 12));
    StoreU8(base, block + kBlockByte260, 0);
    for (uint32_t i = 0; i < 4; ++i) {
      Copy16(base, block + kBlockFrame + 16 * i, kDefaultFrameRows[i]);
    }
    kStateSwitched.Store(base, MachineRef(LoadU32(base, block + kBlockOwner)), 1);
    ppc::Call(ctx, base, sub_822EFBC0, machine, kPresetState);
    if (LoadU8(base, block + kBlockRefused) == 0) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}
