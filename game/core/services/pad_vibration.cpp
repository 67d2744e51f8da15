// Pad vibration: the two motor speeds a pad record last sent, set from and read back as levels
// (0 off, 1 full). A refused request leaves the stored speed as the controller last accepted.
#include <cstdint>

#include "game/core/services/pad_state.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using PadRef = rex::GuestRef<PadState>;
using MotorField = rex::Field<PadState, uint16_t>;

constexpr uint32_t kLevelToSpeed = 0x820466C4;  // float
constexpr uint32_t kSpeedToLevel = 0x82697AAC;  // float

void SetMotor(PPCContext& ctx, uint8_t* base, const MotorField& motor) {
  const PadRef pad(ctx.r3.u32);
  const float level = static_cast<float>(ctx.f1.f64);
  if (kPadConnected.Load(base, pad) == 0) return;
  const uint16_t previous = motor.Load(base, pad);
  const float product = level * rex::LoadF32(base, kLevelToSpeed);
  motor.Store(base, pad, static_cast<uint16_t>(rex::ppc::TruncToS64(product)));
  const uint32_t result =
      rex::ppc::Call(ctx, base, sub_825AFEA0, kPadPort.Load(base, pad), kPadPairA.at(pad)).u32();
  if (result != 0) motor.Store(base, pad, previous);
}

void GetMotor(PPCContext& ctx, uint8_t* base, const MotorField& motor) {
  const PadRef pad(ctx.r3.u32);
  const float level = static_cast<float>(motor.Load(base, pad)) * rex::LoadF32(base, kSpeedToLevel);
  ctx.f1.f64 = level;
}

}  // namespace

// Left motor of the record r3 to the level f1.
PPC_FUNC_IMPL(__imp__sub_82360950) { SetMotor(ctx, base, kPadPairA); }
// Right motor of the record r3 to the level f1.
PPC_FUNC_IMPL(__imp__sub_823609C8) { SetMotor(ctx, base, kPadPairB); }
// Level of the left motor of the record r3 (f1).
PPC_FUNC_IMPL(__imp__sub_82360900) { GetMotor(ctx, base, kPadPairA); }
// Level of the right motor of the record r3 (f1).
PPC_FUNC_IMPL(__imp__sub_82360928) { GetMotor(ctx, base, kPadPairB); }
