// The per-step coupling of a chained body with the next body of its chain: the enable flag that
// follows the region, the hold-down of a rising body, the paired flags, and while engaged the
// pull of the two coupling points together, the vertical spring, the constraint and the axis
// locks, with the break tests.
#include <cmath>

#include "game/simulation/sim_entity.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kLeastSpeed = 0x8200F9B8;
constexpr uint32_t kSpringDamping = 0x8200FE38;
constexpr uint32_t kRefreshValue = 0x8202C4D4;
constexpr uint32_t kSpeedScale = 0x8203BE20;
constexpr uint32_t kLeastLength = 0x8203BE64;
constexpr uint32_t kRestHeight = 0x8203C3F8;
constexpr uint32_t kTwistLimit = 0x8203C51C;
constexpr uint32_t kSlowLimit = 0x8203C544;
constexpr uint32_t kLockLimit2 = 0x8203C7A8;
constexpr uint32_t kLockLimit1 = 0x8203C7AC;
constexpr uint32_t kSpringStiffness = 0x8203F360;
constexpr uint32_t kHeightLimit = 0x82000B34;
// Tuning words.
constexpr uint32_t kHoldStart = 0x825F8DF0;
constexpr uint32_t kHoldFull = 0x825F8DF4;
constexpr uint32_t kHoldForce = 0x825F8DF8;
constexpr uint32_t kBreakDistance = 0x825F9280;

// Object fields.
constexpr EntityField<uint8_t> kPaired{597};
constexpr EntityField<int8_t> kRegion{625};
constexpr EntityField<uint8_t> kCouplingEngaged{19640};
constexpr EntityField<uint8_t> kCouplingEnabled{19644};
constexpr EntityField<float> kCouplingTimer{19668};
constexpr EntityField<uint8_t> kDamageRefresh{19672};
constexpr uint32_t kDescriptor = 6496;
constexpr uint32_t kFrontPoint = 8660;  // descriptor: the point coupled to the next body
constexpr uint32_t kBackPoint = 8664;   // descriptor: the point the previous body couples to
constexpr uint32_t kHasFrontPoint = 8684;
constexpr uint32_t kHasBackPoint = 8685;

}  // namespace

// r3 = the chained body, f1 = the step length.
PPC_FUNC_IMPL(__imp__sub_8229A788) {
  const EntityRef object(ctx.r3.u32);
  const double dt_arg = ctx.f1.f64;
  const float dt = static_cast<float>(dt_arg);
  if (kHeld.Load(base, object) == 0) return;
  const float zero = LoadF32(base, kZero);

  if (kCouplingEnabled.Load(base, object) != 0 && kRegion.Load(base, object) == -1) {
    kCouplingEnabled.Store(base, object, 0);
    ppc::Call(ctx, base, sub_82260800, object);
  } else if (kCouplingEnabled.Load(base, object) == 0 && kRegion.Load(base, object) != -1) {
    kCouplingEnabled.Store(base, object, 1);
    kPaired.Store(base, object, 0);
    ppc::Call(ctx, base, sub_82260758, object);
  }
  ppc::Call(ctx, base, sub_82260800, object);

  ppc::GuestStackFrame frame(ctx, base, 160);
  const uint32_t body = kMatrix.Load(base, object).address();
  const float rise = kVelocity.y(base, object);
  if (LoadU8(base, kModeByte) == 0 && rise > LoadF32(base, kHoldStart)) {
    const float start = LoadF32(base, kHoldStart);
    const float u = (rise - start) / (LoadF32(base, kHoldFull) - start);
    const uint32_t at = frame.local(0), force = frame.local(16);
    for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, at + k, LoadU32(base, body + 48 + k));
    Store3(base, force, {zero, -(u * LoadF32(base, kHoldForce)), zero});
    ppc::Call(ctx, base, sub_8226AD58, object, at, force, 13);
  }
  if (kCouplingEnabled.Load(base, object) == 0) return;

  const EntityRef partner(kCoupledBody.Load(base, object));
  if (partner) {
    const uint8_t both = kRegion.Load(base, object) != -1 && kRegion.Load(base, partner) != -1;
    kPaired.Store(base, object, both);
    kPaired.Store(base, partner, both);
  } else if (kRegion.Load(base, object) == -1) {
    kPaired.Store(base, object, 0);
  }
  kCouplingTimer.Store(base, object, kCouplingTimer.Load(base, object) - dt);

  const uint32_t descriptor = LoadU32(base, object + kDescriptor);
  if (partner && kCouplingEngaged.Load(base, object) == 1 &&
      LoadU8(base, descriptor + kHasFrontPoint) == 1 &&
      LoadU8(base, LoadU32(base, partner + kDescriptor) + kHasBackPoint) == 1) {
    const uint32_t a = frame.local(32), b = frame.local(48);
    const uint32_t p1 = frame.local(64), p2 = frame.local(80), p3 = frame.local(96),
                   p4 = frame.local(112);
    for (uint32_t k = 0; k < 12; k += 4) {
      StoreU32(base, a + k, LoadU32(base, LoadU32(base, descriptor + kFrontPoint) + k));
      StoreU32(base, b + k,
               LoadU32(base, LoadU32(base, LoadU32(base, partner + kDescriptor) + kBackPoint) + k));
    }
    ppc::Call(ctx, base, sub_820A5B58, partner, b, p2);
    ppc::Call(ctx, base, sub_820A5B58, object, a, p1);
    ppc::Call(ctx, base, sub_820A5CE0, p3, object, p1);
    ppc::Call(ctx, base, sub_820A5CE0, p4, partner, p2);

    const uint32_t partner_body = kMatrix.Load(base, partner).address();
    const float c2 = Dot(Load3(base, body + 32), Load3(base, partner_body + 32));
    const float c1 = Dot(Load3(base, body + 16), Load3(base, partner_body + 16));
    const V3 q1 = Load3(base, p1), q2 = Load3(base, p2);
    const V3 d = {q1.x - q2.x, q1.y - q2.y, q1.z - q2.z};
    const float half = LoadF32(base, kHalf);
    const V3 correction =
        Dot(d, d) < LoadF32(base, kLeastLength) ? d : V3{half * d.x, zero, half * d.z};
    const float h = q1.y - (q2.y + half);
    const float g = (LoadF32(base, p3 + 4) / dt) * LoadF32(base, kSpringDamping) +
                    (h - LoadF32(base, kRestHeight)) * LoadF32(base, kSpringStiffness);

    if (c2 < LoadF32(base, kTwistLimit)) ppc::Call(ctx, base, sub_82260870, object);
    if (LoadF32(base, kSpeedScale) * kSpeed.Load(base, object) < LoadF32(base, kSlowLimit)) {
      ppc::Call(ctx, base, sub_82260870, object);
    }
    const float drift = Dot(correction, correction);
    if (drift > LoadF32(base, kBreakDistance) || std::fabs(h) > LoadF32(base, kHeightLimit)) {
      ppc::Call(ctx, base, sub_82260870, object);
    }

    if (kCouplingEngaged.Load(base, object) != 0) {
      const V3 pc = Load3(base, partner + 304), oc = Load3(base, object + 304);
      Store3(base, partner + 304, {pc.x + correction.x, pc.y + correction.y, pc.z + correction.z});
      Store3(base, object + 304, {oc.x - correction.x, oc.y - correction.y, oc.z - correction.z});
      const uint32_t vertical = frame.local(128);
      Store3(base, vertical, {zero, g, zero});
      ppc::Call(ctx, base, sub_8226AD58, object, p1, vertical, 19);
      if (drift >= LoadF32(base, kLeastLength)) {
        const float k =
            ppc::ReciprocalSqrt(drift, 1, LoadF64(base, kOneDouble), LoadF64(base, kHalfDouble));
        const uint32_t unit = frame.local(128), relative = frame.local(144);
        Store3(base, unit, {-correction.x * k, -correction.y * k, -correction.z * k});
        const V3 v3 = Load3(base, p3), v4 = Load3(base, p4);
        Store3(base, relative, {v4.x - v3.x, v4.y - v3.y, v4.z - v3.z});
        ctx.r3.u64 = object.address();
        ctx.r4.u64 = partner.address();
        ctx.r5.u64 = p1;
        ctx.r6.u64 = p2;
        ctx.r7.u64 = relative;
        ctx.r8.u64 = unit;
        ctx.f1.f64 = zero;
        sub_82235530(ctx, base);
      }
      const float least = LoadF32(base, kLeastSpeed);
      if (kSpeed.Load(base, object) < least && kSpeed.Load(base, partner) > least) {
        const uint32_t moving = frame.local(128);
        Store3(base, moving,
               {least * LoadF32(base, object + 192), least * LoadF32(base, object + 196),
                least * LoadF32(base, object + 200)});
        ppc::Call(ctx, base, sub_820FC020, object, moving);
      }
    }
    if (c2 < LoadF32(base, kLockLimit2)) ppc::Call(ctx, base, sub_82242E30, object, partner);
    if (c1 < LoadF32(base, kLockLimit1)) {
      ppc::Call(ctx, base, sub_822430E0, object, partner);
      ppc::Call(ctx, base, sub_82242F88, object, partner);
    }
  }

  if (kDamageRefresh.Load(base, object) != 0 && kTouched.Load(base, object) != 0) {
    ppc::Call(ctx, base, sub_82279B78, object);
    ppc::Call(ctx, base, sub_82246408, object, static_cast<double>(LoadF32(base, kRefreshValue)));
    kDamageRefresh.Store(base, object, 0);
  }
  ppc::Call(ctx, base, sub_822981E0, object, dt_arg);
}
