// Incidents of a body: the incident at a point with its lock, stamp and parameters, and the
// ways to one: ahead of the body for race events, at its own position with an impulse (also
// from the network), between two colliding bodies, at a contact point, and at random.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kSpeedScale = 0x8203BE20;
constexpr uint32_t kSlowSpeed = 0x82009594;
constexpr uint32_t kIncidentTimer = 0x8203C3B8;
constexpr uint32_t kPlacementTimer = 0x8200D098;
constexpr uint32_t kCollisionTimer = 0x8202C4F0;
constexpr uint32_t kFirstImpulseLimit = 0x8203C3F8;
constexpr uint32_t kSecondImpulseLimit = 0x82011060;
constexpr uint32_t kCollisionLimit = 0x8200F9B8;
constexpr uint32_t kHitLimit = 0x8202C4D4;
constexpr uint32_t kStrengthScale = 0x8203CF54;
constexpr uint32_t kLevelMargin = 0x8203BEE0;
constexpr uint32_t kChanceBase = 0x8203C40C;
constexpr uint32_t kChanceScale = 0x8203F224;
constexpr uint32_t kDrawScale = 0x8203BE64;
constexpr uint32_t kRandomStrength = 0x8203BEE8;
constexpr uint32_t kIncidentScale = 0x825F9160;  // tuning variable
constexpr uint32_t kImpulseDirection = 0x8268E620;
// Globals.
constexpr uint32_t kGameModeIncidentSlot = 32;
constexpr uint32_t kIncidentEndSlot = 14;
constexpr uint32_t kNetSession = 0x82A66880;
constexpr uint32_t kSoundPlayer = 0x82682420;
constexpr uint32_t kRandomPairOffset = 304;  // in the group record
constexpr uint8_t kRandomSurface = 39;

// `SimulationBodyState` fields.
constexpr uint32_t kDamageState = 2664;
constexpr uint32_t kIncidentPoint = 12864;
constexpr uint32_t kIncidentStamp = 12876;
constexpr uint32_t kIncidentState = 12892;
constexpr uint32_t kIncidentFlags = 12893;
// Body fields.
constexpr EntityField<float> kIncidentTimerField{4508};
constexpr EntityField<float> kIncidentStrength{4512};
constexpr EntityField<float> kIncidentProduct{4516};
constexpr EntityField<float> kPlacementTimerField{4520};
constexpr EntityField<uint8_t> kCouplingEngaged{19640};

uint32_t ControlRecord(const uint8_t* base, EntityRef body) {
  return LoadU32(base, LoadU32(base, body + 2660) + 128);
}

void Incident(PPCContext& ctx, uint8_t* base, uint32_t body, uint32_t point, uint32_t r6,
              uint32_t r7, double f1, double f2) {
  ctx.r3.u64 = body;
  ctx.r4.u64 = point;
  ctx.r6.u64 = r6;
  ctx.r7.u64 = r7;
  ctx.f1.f64 = f1;
  ctx.f2.f64 = f2;
  sub_8228EC50(ctx, base);
}

void Response(PPCContext& ctx, uint8_t* base, uint32_t body) {
  ppc::Call(ctx, base, sub_822461B8, body, 0);
}

}  // namespace

// Puts a body into its incident state at a point. r3 = the body, r4 = the point, r6 = choice of
// the placement timer, r7 = allows the pre-incident step, f1 and f2 = the incident floats.
PPC_FUNC_IMPL(__imp__sub_8228EC50) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t point = ctx.r4.u32;
  const uint8_t timer_choice = ctx.r6.u8;
  const bool pre_step = ctx.r7.u8 != 0;
  const double f1 = ctx.f1.f64, f2 = ctx.f2.f64;
  const uint32_t state = LoadU32(base, body + kDamageState);

  if (pre_step &&
      kSpeed.Load(base, body) * LoadF32(base, kSpeedScale) < LoadF32(base, kSlowSpeed)) {
    ctx.r3.u64 = body.address();
    ctx.f1.f64 = f1;
    ctx.f2.f64 = f2;
    sub_8228C1D0(ctx, base);
  }
  if (LoadU8(base, state + kIncidentFlags) & 0x10) {
    const uint32_t entry = LoadU32(base, body + kIdEntry);
    if (entry == 0 || LoadU8(base, entry + 12) >= 3) return;
  }
  for (uint32_t k = 0; k < 12; k += 4) {
    StoreU32(base, state + kIncidentPoint + k, LoadU32(base, point + k));
  }
  StoreU32(base, state + kIncidentStamp, LoadU32(base, kRaceClock));
  StoreU8(base, state + kIncidentFlags, LoadU8(base, state + kIncidentFlags) | 0x18);
  Response(ctx, base, body.address());
  StoreU8(base, state + kIncidentFlags, LoadU8(base, state + kIncidentFlags) & ~0x06);
  if (LoadU8(base, state + kIncidentState) != 2) {
    StoreU8(base, state + kIncidentState, 2);
    StoreU8(base, state + kIncidentFlags, LoadU8(base, state + kIncidentFlags) | 0x01);
  }
  StoreU32(base, kIncidentTimerField.at(body), LoadU32(base, kIncidentTimer));
  StoreU32(base, kPlacementTimerField.at(body),
           LoadU32(base, timer_choice == 0 ? kPlacementTimer : kCollisionTimer));
  ppc::Call(ctx, base, sub_8228C4E8, state + 2048);
  kIncidentStrength.Store(base, body, static_cast<float>(f1));
  const float p = static_cast<float>(f1 * f2);
  kIncidentProduct.Store(
      base, body,
      static_cast<float>(ppc::SelectOnSign(static_cast<double>(p - LoadF32(base, kOne)),
                                           LoadF64(base, kOneDouble), static_cast<double>(p))));
  const uint32_t handler = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
  ppc::CallVirtualSlot(ctx, base, handler, kGameModeIncidentSlot, body);
  ppc::CallVirtualSlot(ctx, base, body.address(), kIncidentEndSlot);
}

// An incident ahead of the body. r3 = the body, r5 and r6 = passed on as r6 and r7, f1 and f2
// passed on.
PPC_FUNC_IMPL(__imp__sub_82290CE8) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t r5 = ctx.r5.u8, r6 = ctx.r6.u8;
  const double f1 = ctx.f1.f64, f2 = ctx.f2.f64;
  const uint32_t control = ControlRecord(base, body);
  const uint32_t t = kMatrix.Load(base, body).address();
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t point = frame.local();
  if (LoadU8(base, control + 8679) == 0) {
    const float d = LoadF32(base, body + 472) * LoadF32(base, kHalf);
    for (uint32_t k = 0; k < 12; k += 4) {
      StoreF32(base, point + k, LoadF32(base, t + 48 + k) + LoadF32(base, t + 32 + k) * d);
    }
  } else {
    const uint32_t offset = LoadU32(base, control + 8640);
    const float lx = LoadF32(base, offset), ly = LoadF32(base, offset + 4),
                lz = LoadF32(base, offset + 8);
    for (uint32_t k = 0; k < 12; k += 4) {
      StoreF32(base, point + k,
               LoadF32(base, t + 48 + k) + lx * LoadF32(base, t + k) +
                   ly * LoadF32(base, t + 16 + k) + lz * LoadF32(base, t + 32 + k));
    }
  }
  StoreU32(base, point + 12, LoadU32(base, t + 60));
  Incident(ctx, base, body.address(), point, r5, r6, f1, f2);
}

// An incident with an impulse at the body's position. r4 = the body, r6 = a copy of its
// +464..+495 block, r7 = non-zero when the network sent it, f1 = the impact strength.
PPC_FUNC_IMPL(__imp__sub_82295C50) {
  const EntityRef body(ctx.r4.u32);
  const uint32_t block = ctx.r6.u32;
  const bool from_network = ctx.r7.u8 != 0;
  const float strength = static_cast<float>(ctx.f1.f64);
  const double one = LoadF32(base, kOne);
  Incident(ctx, base, body.address(), kMatrix.Load(base, body).address() + 48, 0, 1, one, one);
  if (LoadU8(base, kModeByte) == 0) return;

  ctx.r3.u64 = kRaceWorldState.address();
  ctx.r4.u64 = body.address();
  ctx.r6.u64 = 1;
  ctx.r7.u64 = 0;
  ctx.f1.f64 = one;
  sub_82292358(ctx, base);
  if (!from_network) {
    ppc::Call(ctx, base, sub_820A5F88, kNetSession, 13, uint32_t{LoadU8(base, body + 19641)},
              static_cast<double>(LoadF32(base, kPlacementTimer)));
  }
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t direction = frame.local();
  for (uint32_t k = 0; k < 16; k += 4) {
    StoreU32(base, direction + k, LoadU32(base, kImpulseDirection + k));
  }
  const double impulse = LoadF32(base, kHalf);
  auto throw_body = [&](uint32_t target, uint32_t flags) {
    ctx.r3.u64 = target;
    ctx.r4.u64 = flags;
    ctx.r6.u64 = direction;
    ctx.r7.u64 = 1;
    ctx.f1.f64 = impulse;
    sub_82261D70(ctx, base);
  };
  const float v = LoadF32(base, block + 8);
  if (LoadU8(base, kOnline) != 0) {
    throw_body(body.address(), 16);
  } else if (v * LoadF32(base, kFirstImpulseLimit) < strength) {
    throw_body(body.address(), 1);
    if (kCouplingEngaged.Load(base, body) != 0) throw_body(kCoupledBody.Load(base, body), 2);
  } else if (v * LoadF32(base, kSecondImpulseLimit) < strength) {
    throw_body(body.address(), 16);
  } else {
    throw_body(body.address(), 2);
  }
  if (kCouplingEngaged.Load(base, body) != 0) ppc::Call(ctx, base, sub_82260870, body);
}

// The collision response between two bodies. r4 = A, r5 = B, r7 and r9 = flags, f1 = the
// impact strength.
PPC_FUNC_IMPL(__imp__sub_82299818) {
  const EntityRef a(ctx.r4.u32), b(ctx.r5.u32);
  const bool hit = ctx.r7.u8 != 0, b_only = ctx.r9.u8 != 0;
  const double strength = ctx.f1.f64;
  if (!hit) {
    if (strength > LoadF32(base, kCollisionLimit)) {
      Response(ctx, base, a.address());
      Response(ctx, base, b.address());
    }
    return;
  }
  if (!(strength > LoadF32(base, kHitLimit))) return;
  if (b_only) {
    Response(ctx, base, b.address());
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 32);
  for (uint32_t k = 0; k < 32; k += 4) {
    StoreU32(base, frame.local(k), LoadU32(base, a + 464 + k));
  }
  ctx.r4.u64 = a.address();
  ctx.r6.u64 = frame.local();
  ctx.r7.u64 = 0;
  ctx.f1.f64 = LoadF32(base, kZero);
  sub_82295C50(ctx, base);
  if (kKind.Load(base, b) == 1) ppc::Call(ctx, base, sub_822C9A28, kSoundPlayer, 17, 0);
}

// The incident of the lighter of two bodies at a contact point. r4 = A, r5 = B, r6 = the point,
// f1 = the impact strength.
PPC_FUNC_IMPL(__imp__sub_8228F5E0) {
  const EntityRef a(ctx.r4.u32), b(ctx.r5.u32);
  const uint32_t point = ctx.r6.u32;
  const float w = LoadF32(base, kStrengthScale) * static_cast<float>(ctx.f1.f64);
  const double x = ppc::SelectOnSign(static_cast<double>(w - LoadF32(base, kOne)),
                                     LoadF64(base, kOneDouble), static_cast<double>(w));
  const float f = static_cast<float>(
      std::fma(x, static_cast<double>(LoadF32(base, kIncidentScale)), LoadF32(base, kHalf)));
  const bool b_takes = kMass.Load(base, a) > kMass.Load(base, b);
  Incident(ctx, base, (b_takes ? b : a).address(), point, 1, 1, f, LoadF32(base, kOne));
  Response(ctx, base, (b_takes ? a : b).address());
}

// The random incident trigger. r3 = the record with the generator, r4 = the body.
PPC_FUNC_IMPL(__imp__sub_8228F6A0) {
  const uint32_t random_pair = ctx.r3.u32 + kRandomPairOffset;
  const EntityRef body(ctx.r4.u32);
  const uint32_t state = LoadU32(base, body + kDamageState);
  if (LoadU8(base, state + kIncidentFlags) & 0x10) return;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t position = frame.local();
  for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, position + k, LoadU32(base, body + 352 + k));
  const bool low =
      LoadF32(base, body + 4388) - LoadF32(base, body + 356) > LoadF32(base, kLevelMargin);
  if (!low && LoadU8(base, body + 401) != kRandomSurface) return;
  const float chance =
      (LoadF32(base, body + 404) - LoadF32(base, kChanceBase)) * LoadF32(base, kChanceScale);
  const uint32_t draw =
      world_random::StepRandom(base, rex::GuestRef<world_random::RandomState>(random_pair));
  const float u = static_cast<float>(draw) * LoadF32(base, kDrawScale);
  if (chance > u) {
    Incident(ctx, base, body.address(), position, 1, 1, LoadF32(base, kRandomStrength),
             LoadF32(base, kOne));
  }
}
