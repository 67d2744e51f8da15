// Catch-up of a networked object: it is placed at the state last received for it, run forward
// over the measured lag in whole steps, and then either put back and blended to that target over
// the next steps or left there when the blend would move it too far per step.
#include "game/simulation/sim_entity.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kLagLimit = 0x8201105C;
constexpr uint32_t kLagReplacement = 0x8203F368;  // double
constexpr uint32_t kStepRounding = 0x820063D4;

// `NetworkStateRecord` fields (the record named by the object's +14656).
constexpr uint32_t kNetworkState = 14656;
constexpr uint32_t kReceivedTransform = 15488;
constexpr uint32_t kBlendStep = 15616;
constexpr uint32_t kBlendState = 15648;
constexpr uint32_t kBlendMode = 15712;
constexpr uint32_t kLag = 15720;
constexpr uint32_t kBlendSteps = 5;

}  // namespace

// r3 = the object, r5 = a 64-byte buffer for the target transform, f1 = the step length.
// Answers 1 when the object was put back and a blend runs, 0 when it snapped to the target.
PPC_FUNC_IMPL(__imp__sub_8229D0D8) {
  const EntityRef object(ctx.r3.u32);
  const uint32_t target = ctx.r5.u32;
  const double step = ctx.f1.f64;
  const uint32_t record = LoadU32(base, object + kNetworkState);
  const uint32_t body = kMatrix.Load(base, object).address();
  ppc::GuestStackFrame frame(ctx, base, 80);
  const uint32_t saved = frame.local(0);
  const uint32_t flag = frame.local(64);
  for (uint32_t k = 0; k < 64; k += 4) StoreU32(base, saved + k, LoadU32(base, body + k));

  ppc::Call(ctx, base, sub_8223A6C0, object, record + kReceivedTransform);
  if (ppc::Call(ctx, base, sub_8223A798, object).boolean()) {
    const float lag = LoadF32(base, record + kLag);
    if (lag - LoadF32(base, kLagLimit) >= 0) {
      StoreF32(base, record + kLag, static_cast<float>(LoadF64(base, kLagReplacement)));
    }
    ppc::Call(ctx, base, sub_8229CB20, object, static_cast<double>(LoadF32(base, record + kLag)),
              step);
  }
  const uint32_t now = kMatrix.Load(base, object).address();
  for (uint32_t k = 0; k < 64; k += 4) StoreU32(base, target + k, LoadU32(base, now + k));

  StoreU32(base, record + kBlendMode, kBlendSteps);
  ppc::Call(ctx, base, sub_8221D2C8, kBlendSteps, saved, now, record + kBlendState,
            record + kBlendStep);
  StoreU8(base, flag, 0);
  ppc::Call(ctx, base, sub_8221E158, record + kBlendStep, flag);
  const uint8_t blending = LoadU8(base, flag);
  if (blending == 1) {
    ppc::Call(ctx, base, sub_8223A6C0, object, saved);
  } else {
    StoreU32(base, record + kBlendMode, 0);
  }
  ctx.r3.u64 = blending;
}

// Runs an object forward over a time span in whole steps. r3 = the object, f1 = the span,
// f2 = the step length.
PPC_FUNC_IMPL(__imp__sub_8229CB20) {
  const uint32_t object = ctx.r3.u32;
  const double span = ctx.f1.f64;
  const double step = ctx.f2.f64;
  const int32_t steps = ppc::TruncToS32(
      static_cast<float>(static_cast<float>(span / step) + LoadF32(base, kStepRounding)));
  for (int32_t i = 0; i < steps; ++i) ppc::Call(ctx, base, sub_8229C730, object, step);
}
