// A racer meeting a placement (kind 3): the acceptance test with its body-count check and the
// side and angle of the meeting, the follow-up that spawns an owned body, the kind-5 variant and
// the network's body-count check; the contact shares of two bodies and their incident choice.
#include <cmath>

#include "game/simulation/contact_query.h"
#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/simulation/world_step/vector_math.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kLowerCosine = 0x8200D098;
constexpr uint32_t kLowerCosineValue = 0x8200ED30;
constexpr uint32_t kSpeedScale = 0x8203BE20;
constexpr uint32_t kAngleScale = 0x8203BE2C;
constexpr uint32_t kDegenerate = 0x8203BE64;
constexpr uint32_t kFacingLimit = 0x820117A4;
constexpr uint32_t kSideLimit = 0x8203F22C;
constexpr uint32_t kSlowRacer = 0x825F8D54;  // tuning variable
constexpr uint32_t kGroupStart = 0x8200F9B0;
constexpr uint32_t kRatioLow = 0x8200F9A4;
constexpr uint32_t kRatioHigh = 0x8203C41C;
constexpr uint32_t kRatioMid = 0x82018440;
constexpr uint32_t kIncidentStrength = 0x820117C0;
constexpr uint32_t kStrengthScale = 0x8203CF54;
constexpr uint32_t kIncidentScale = 0x825F9160;
// Globals.
constexpr uint32_t kGroupFlags = 0x82AFE018 + 220;
constexpr uint32_t kBodyIdentifiers = 0x82AF8C00;
// The identifier that marks a body in the body identifier table.
constexpr uint64_t kMarkedBodyIdentifier = 0x4D41524B45440001ull;

float RecipLength(const uint8_t* base, V3 v, int steps) {
  return ppc::ReciprocalSqrt(Dot(v, v), steps, LoadF64(base, kOneDouble),
                             LoadF64(base, kHalfDouble));
}
double ClampedAngle(PPCContext& ctx, uint8_t* base, float c) {
  double x = ppc::SelectOnSign(static_cast<double>(c - LoadF32(base, kOne)),
                               LoadF64(base, kOneDouble), static_cast<double>(c));
  x = ppc::SelectOnSign(x - LoadF32(base, kLowerCosine), x, LoadF64(base, kLowerCosineValue));
  return ppc::Call(ctx, base, sub_8259C108, x).f64();
}

bool BodyCountPasses(PPCContext& ctx, uint8_t* base, WorldRef world, uint32_t reference,
                     uint32_t word) {
  if (kKind6LiveCount.Load(base, world) < 2) return true;
  return ppc::Call(ctx, base, sub_822924A8, world, reference, word).boolean();
}

uint8_t OpenGroup(PPCContext& ctx, uint8_t* base, int8_t owner) {
  ctx.r3.u64 = kRaceGroupState.address();
  ctx.r4.u64 = static_cast<uint64_t>(static_cast<int64_t>(owner));
  ctx.r6.u64 = 0;
  ctx.f1.f64 = LoadF32(base, kGroupStart);
  sub_82237D60(ctx, base);
  return ctx.r3.u8;
}

}  // namespace

// Whether a racer's meeting with a placement is accepted. r3 = RaceWorldState, r4 = the pair,
// r5 = the racer's body, r6 = the placement. Answers 1 when accepted.
PPC_FUNC_IMPL(__imp__sub_822926D8) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const EntityRef racer(ctx.r5.u32);
  const uint32_t placement = ctx.r6.u32;
  auto reject = [&] { ctx.r3.u64 = 0; };
  if (kKind.Load(base, racer) == 3) return reject();
  // With no kind-1 body created there is no reference transform: the far-body choice gets none.
  const uint32_t reference =
      kCreatedCount1.Load(base, world) > 0 ? LoadU32(base, kKind1Bodies.At(world, 0) + 516) : 0;
  if (!BodyCountPasses(ctx, base, world, reference, 0)) return reject();
  if (kHeld.Load(base, racer) != 0) return reject();
  const uint32_t events = kParticipant.Load(base, racer) + race_world::kPlayerEventRecord;
  if (ppc::Call(ctx, base, sub_820BA8F8, events, static_cast<double>(LoadF32(base, kOne))).u8() !=
          0 &&
      kKind.Load(base, racer) == 2) {
    return reject();
  }
  if (ppc::Call(ctx, base, sub_82120AC0, placement).u8() != 0) return reject();
  if (LoadU8(base, placement + 492) & 0x04) return reject();
  if (kSpeed.Load(base, racer) * LoadF32(base, kSpeedScale) < LoadF32(base, kSlowRacer) &&
      LoadU8(base, kModeByte) == 0) {
    return reject();
  }

  // Which side of the placement the meeting point lies on.
  const uint32_t s = kEntryTransform.Load(base, kPairEntryB.Load(base, pair)).address();
  const V3 side = Load3(base, s), forward = Load3(base, s + 32), position = Load3(base, s + 48);
  const V3 q = Load3(base, pair.address());
  const V3 d = {q.x - position.x, q.y - position.y, q.z - position.z};
  V3 n = Cross(forward, side);
  if (Dot(n, n) < LoadF32(base, kDegenerate)) n = Cross(forward, position);
  const V3 m = Cross(n, forward);
  const float k = RecipLength(base, m, 2);
  const V3 u = {m.x * k, m.y * k, m.z * k};
  StoreU8(base, racer + 6900, Dot(u, d) < LoadF32(base, kZero) ? 1 : 0);

  const V3 g = Load3(base, placement + 144);
  const V3 z = Load3(base, kMatrix.Load(base, racer).address() + 32);
  const float c1 = Dot(z, g) * RecipLength(base, z, 1) * RecipLength(base, g, 1);
  const double angle1 = ClampedAngle(ctx, base, c1);
  const float c2 = Dot(g, d) * RecipLength(base, g, 1) * RecipLength(base, d, 1);
  const double angle2 = ClampedAngle(ctx, base, c2);
  const float scale = LoadF32(base, kAngleScale);
  if (angle1 * scale < LoadF32(base, kFacingLimit)) {
    kPairByte45.Store(base, pair, angle2 * scale > LoadF32(base, kSideLimit) ? 2 : 1);
    ctx.r3.u64 = 1;
    return;
  }
  reject();
}

// The follow-up of an accepted meeting: an owned body spawned, the hit counted and exchanged.
// r3 = RaceWorldState, r4 = the pair, r5 = the caller's contact query.
PPC_FUNC_IMPL(__imp__sub_8229C0F0) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const uint32_t query = ctx.r5.u32;
  if (kPairHit.Load(base, pair) == 0) return;
  const IdEntryRef b = kPairEntryB.Load(base, pair);
  const EntityRef racer = kEntryObject.Load(base, kPairEntryA.Load(base, pair));
  const uint32_t placement = kEntryObject.Load(base, b).address();
  const uint32_t point =
      LoadU8(base, kOnline) != 0 ? kEntryTransform.Load(base, b).address() + 48 : pair.address();
  const race_world::PlayerRef record(kParticipant.Load(base, racer));
  ppc::Call(ctx, base, sub_82299A20, world, b, int32_t{race_world::kRacerSlot.Load(base, record)},
            point, 1);
  const uint32_t counted =
      ppc::Call(ctx, base, sub_820BA3C0, record + race_world::kPlayerEventRecord, placement).u32();
  ppc::Call(ctx, base, sub_82295E60, world, racer, counted, pair, query, 0);
  StoreU32(base, racer + 14648, LoadU32(base, kRaceClock));
}

// An owned body (kind 5) meeting a placement. r3 = RaceWorldState, r4 = the pair.
PPC_FUNC_IMPL(__imp__sub_8229DEB0) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  if (kPairHit.Load(base, pair) == 0) return;
  const IdEntryRef a = kPairEntryA.Load(base, pair), b = kPairEntryB.Load(base, pair);
  const EntityRef owned = kEntryObject.Load(base, a);
  const bool x = ppc::Call(ctx, base, sub_82231AE0, a, b).u8() != 0;
  const bool y = ppc::Call(ctx, base, sub_82231AE0, b, a).u8() != 0;
  const int8_t owner = kOwnerSlot.Load(base, owned);
  uint8_t group = 15;
  if (x || y) group = OpenGroup(ctx, base, owner);
  if (x) ppc::Call(ctx, base, sub_822920D0, world, owned, uint32_t{group});
  if (y && ppc::Call(ctx, base, sub_8228FE98, world, b, int32_t{owner}, uint32_t{group}, 0, 1, 1, 0)
               .boolean()) {
    ppc::Call(ctx, base, sub_8229C3D8, world, pair, 0);
  }
  if (group != 15 && LoadU8(base, kGroupFlags + group) == 0) {
    ppc::Call(ctx, base, sub_82237F68, kRaceGroupState, uint32_t{group});
  }
}

// The network's body-count check. r3 = RaceWorldState, r4 = a reference transform, r5 = a word
// passed on. Answers 1 when it passes.
PPC_FUNC_IMPL(__imp__sub_82292690) {
  ctx.r3.u64 = BodyCountPasses(ctx, base, WorldRef(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32) ? 1 : 0;
}

// The contact shares of two bodies. r3 = RaceWorldState, r4 = the pair, r5 = the work block,
// r6 = A, r7 = B, r8 = a point.
PPC_FUNC_IMPL(__imp__sub_8229C1C0) {
  const WorldRef world(ctx.r3.u32);
  const PairRef pair(ctx.r4.u32);
  const uint32_t work = ctx.r5.u32;
  const IdEntryRef a(ctx.r6.u32), b(ctx.r7.u32);
  const uint32_t point = ctx.r8.u32;
  auto body_kind = [&](IdEntryRef e) {
    const int8_t k = kEntryKind.Load(base, e);
    return k == 0 || k == 1 || k == 2 || k == 4 || k == 5;
  };
  if (!body_kind(a) || !body_kind(b)) return;
  const EntityRef body_a = kEntryObject.Load(base, a), body_b = kEntryObject.Load(base, b);
  const float v = kPairValue.Load(base, pair);
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t copy = frame.local(0), reversed = frame.local(16), normal = frame.local(32),
                 out = frame.local(48);
  for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, copy + k, LoadU32(base, point + k));
  const float s =
      ppc::Call(ctx, base, sub_82234C70, body_a, body_b, copy, static_cast<double>(v)).f32();
  const float pv = v * LoadF32(base, kHalf), ps = s * LoadF32(base, kHalf);
  for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, reversed + k, LoadU32(base, copy + k));
  for (uint32_t k = 0; k < 12; k += 4) {
    StoreF32(base, reversed + k, -LoadF32(base, work + kQueryNormal + k));
    StoreU32(base, normal + k, LoadU32(base, work + kQueryNormal + k));
  }
  StoreU32(base, normal + 12, LoadU32(base, work + kQueryNormal + 12));
  auto share = [&](IdEntryRef x, IdEntryRef y, EntityRef body, uint32_t direction) {
    const float scale = LoadF32(base, body + 4496);
    ctx.r3.u64 = world.address();
    ctx.r4.u64 = x.address();
    ctx.r5.u64 = y.address();
    ctx.r6.u64 = work + kQueryPosition;
    ctx.r7.u64 = direction;
    ctx.r10.u64 = out;
    ctx.f1.f64 = scale * ps;
    ctx.f2.f64 = scale * pv;
    sub_82291F08(ctx, base);
  };
  share(a, b, body_a, reversed);
  share(b, a, body_b, normal);
  if (kHeld.Load(base, body_a) != 0 && kHeld.Load(base, body_b) != 0) {
    ppc::Call(ctx, base, sub_8229B3B8, kRaceGroupState, pair);
  }
}

// The incident choice of two bodies in contact. r3 = the group record (not read), r4 = the pair.
PPC_FUNC_IMPL(__imp__sub_8229B3B8) {
  const PairRef pair(ctx.r4.u32);
  const IdEntryRef a = kPairEntryA.Load(base, pair), b = kPairEntryB.Load(base, pair);
  const int8_t ka = kEntryKind.Load(base, a), kb = kEntryKind.Load(base, b);
  auto racer = [](int8_t k) { return k == 0 || k == 1 || k == 2; };
  if (racer(ka) && racer(kb)) return;
  const EntityRef body_a = kEntryObject.Load(base, a), body_b = kEntryObject.Load(base, b);
  const uint32_t state_a = LoadU32(base, body_a + 2664), state_b = LoadU32(base, body_b + 2664);
  const uint8_t qa = (LoadU8(base, state_a + 12893) & 0x10) ? 1 : 0;
  const uint8_t qb = (LoadU8(base, state_b + 12893) & 0x10) ? 1 : 0;
  if (qa && qb) return;
  const bool fa = (LoadU8(base, state_a + 12894) & 0xF0) != 0;
  const bool fb = (LoadU8(base, state_b + 12894) & 0xF0) != 0;
  auto marked = [&](IdEntryRef e, EntityRef body) {
    return kEntryKind.Load(base, e) == 4 &&
           LoadU64(base, kBodyIdentifiers + 8 * uint32_t{LoadU8(base, body + 19642)}) ==
               kMarkedBodyIdentifier;
  };
  const bool ma = marked(a, body_a), mb = marked(b, body_b);
  const float v = kPairValue.Load(base, pair);
  const float ratio = v / (kMass.Load(base, body_a) + kMass.Load(base, body_b));
  const double one = LoadF32(base, kOne);
  auto response = [&](EntityRef body) { ppc::Call(ctx, base, sub_822461B8, body, 0); };
  auto incident = [&](EntityRef body, uint32_t r6, double f1) {
    ctx.r3.u64 = body.address();
    ctx.r4.u64 = pair.address();
    ctx.r6.u64 = r6;
    ctx.r7.u64 = 1;
    ctx.f1.f64 = f1;
    ctx.f2.f64 = one;
    sub_8228EC50(ctx, base);
  };
  auto impulse_then_incident = [&](EntityRef thrown, EntityRef other) {
    ppc::GuestStackFrame frame(ctx, base, 32);
    for (uint32_t k = 0; k < 32; k += 4)
      StoreU32(base, frame.local(k), LoadU32(base, thrown + 464 + k));
    ctx.r4.u64 = thrown.address();
    ctx.r6.u64 = frame.local();
    ctx.r7.u64 = 0;
    ctx.f1.f64 = LoadF32(base, kZero);
    sub_82295C50(ctx, base);
    incident(other, 0, LoadF32(base, kIncidentStrength));
  };
  auto collision = [&](EntityRef first, EntityRef second, bool f, uint8_t q) {
    ctx.r4.u64 = first.address();
    ctx.r5.u64 = second.address();
    ctx.r7.u64 = f ? 1 : 0;
    ctx.r9.u64 = q;
    ctx.f1.f64 = ratio;
    sub_82299818(ctx, base);
  };
  auto two_body = [&] {
    ppc::Call(ctx, base, sub_8228F5E0, 0u, body_a, body_b, pair, static_cast<double>(v));
  };

  if (ma && mb) {
    if (!(ratio > LoadF32(base, kRatioLow))) return;
    if (fa) return impulse_then_incident(body_a, body_b);
    if (fb) return impulse_then_incident(body_b, body_a);
    response(body_a);
    response(body_b);
    return;
  }
  if (ma) return collision(body_a, body_b, fa, qa);
  if (mb) return collision(body_b, body_a, fb, qb);
  if (LoadU8(base, kModeByte) == 0) return;
  if ((fa || fb) && !(ratio > LoadF32(base, kRatioLow))) return;
  const float w = v * LoadF32(base, kStrengthScale);
  const double x = ppc::SelectOnSign(static_cast<double>(w - LoadF32(base, kOne)),
                                     LoadF64(base, kOneDouble), static_cast<double>(w));
  const double f = static_cast<float>(
      std::fma(x, static_cast<double>(LoadF32(base, kIncidentScale)), LoadF32(base, kHalf)));
  if (fa && fb) return two_body();
  if (fa) {
    response(body_b);
    return incident(body_a, 1, f);
  }
  if (fb) {
    response(body_a);
    return incident(body_b, 1, f);
  }
  if (ratio > LoadF32(base, kRatioHigh)) return two_body();
  if (ratio > LoadF32(base, kRatioMid)) {
    response(body_a);
    response(body_b);
  }
}
