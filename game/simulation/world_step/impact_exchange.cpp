// The impact exchange of a hit: the hitter loses speed along the contact normal, the struck
// object is set moving, the pair gets its contact value and the struck object's damage record
// takes the impact; and one impact applied to an entry's damage record with the growth of its
// damage ratio.
#include <cmath>

#include "game/simulation/contact_query.h"
#include "game/simulation/race_world_state.h"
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
constexpr uint32_t kAlignmentLimit = 0x8200ED80;
constexpr uint32_t kAlignmentFloor = 0x820184F0;  // double
constexpr uint32_t kPushScale = 0x8203BF24;
constexpr uint32_t kValueScale = 0x820117C8;
constexpr uint32_t kLeastLength = 0x8203BE64;
constexpr uint32_t kDefaultGrowth = 0x8200F9C0;  // double
// Loss factor, push factor and loss cap of a hit, by mode.
struct HitFactors {
  uint32_t loss, push, cap;
};
constexpr HitFactors kPlainHit{0x8200ED80, 0x8203EFB4, 0x8203F250};
constexpr HitFactors kTaggingHit{0x8202C4F0, 0x82000B34, 0x8203F24C};

// `DamageStateRecord` fields.
constexpr uint32_t kDamageState = 2664;
constexpr uint32_t kDamageModel = 2048;
constexpr uint32_t kRatioRecord = 2628;
constexpr uint32_t kConstraintAxis = 2656;
constexpr uint32_t kDamageAmount = 12880;
constexpr uint32_t kDamageCapacity = 12884;

// The damage ratio of a record (amount over capacity), clamped to one; a negative ratio
// becomes `negative`.
double Ratio(const uint8_t* base, uint32_t record, double negative) {
  if (record == 0) return LoadF32(base, kZero);
  const float r = LoadF32(base, record + kDamageAmount) / LoadF32(base, record + kDamageCapacity);
  const double clamped = ppc::SelectOnSign(static_cast<double>(r - LoadF32(base, kOne)),
                                           LoadF64(base, kOneDouble), static_cast<double>(r));
  return ppc::SelectOnSign(clamped, clamped, negative);
}

}  // namespace

// A hit of oA on oB. r3 = RaceWorldState, r4 = oA, r5 = oB, r6 = the pair, r7 = the contact
// query, r8 = the mode (non-zero for a tagging hit). Answers what the damage step answers.
PPC_FUNC_IMPL(__imp__sub_82295E60) {
  const WorldRef world(ctx.r3.u32);
  const EntityRef hitter(ctx.r4.u32);
  const EntityRef struck(ctx.r5.u32);
  const PairRef pair(ctx.r6.u32);
  const uint32_t query = ctx.r7.u32;
  const HitFactors& factors = ctx.r8.u8 != 0 ? kTaggingHit : kPlainHit;
  const float loss = LoadF32(base, factors.loss);
  const float push = LoadF32(base, factors.push);
  const float cap = LoadF32(base, factors.cap);
  ppc::GuestStackFrame frame(ctx, base, 128);
  const uint32_t first = frame.local(0), second = frame.local(4);

  ppc::Call(ctx, base, sub_8225B908, world, pair, query, first, second);

  // The normal loses its part along the struck object's constraint axis.
  const uint32_t normal_at = pair + kPairResultB;
  const V3 n0 = Load3(base, normal_at);
  const V3 u = Load3(base, LoadU32(base, struck + kDamageState) + kConstraintAxis);
  const float along = Dot(n0, u);
  const V3 m = {n0.x - along * u.x, n0.y - along * u.y, n0.z - along * u.z};
  const float m2 = Dot(m, m);
  if (m2 >= LoadF32(base, kLeastLength)) {
    const float k =
        ppc::ReciprocalSqrt(m2, 2, LoadF64(base, kOneDouble), LoadF64(base, kHalfDouble));
    Store3(base, normal_at, {m.x * k, m.y * k, m.z * k});
  }

  const uint32_t at_a = frame.local(16), at_b = frame.local(32);
  ppc::Call(ctx, base, sub_820A5CE0, at_a, hitter, pair);
  ppc::Call(ctx, base, sub_820A5CE0, at_b, struck, pair);
  const V3 n = Load3(base, normal_at);
  const V3 pa = Load3(base, at_a), pb = Load3(base, at_b);
  const float j = std::fabs(Dot(n, {pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}));

  const float taken = loss * j;
  const float s = static_cast<float>(ppc::SelectOnSign(
      static_cast<double>(taken - cap), static_cast<double>(cap), static_cast<double>(taken)));
  const V3 va = Load3(base, kVelocity.at(hitter));
  const V3 va2 = {va.x - n.x * s, va.y - n.y * s, va.z - n.z * s};
  const uint32_t new_a = frame.local(48), new_b = frame.local(64);
  Store3(base, new_a, va2);
  ppc::Call(ctx, base, sub_820FC020, hitter, new_a);

  const V3 forward = Load3(base, kMatrix.Load(base, hitter).address() + 32);
  float f = Dot(n, forward);
  if (std::fabs(f) < LoadF32(base, kHalf)) f = f * LoadF32(base, kHalf);
  const double g = ppc::SelectOnSign(static_cast<double>(LoadF32(base, kAlignmentLimit) - f),
                                     LoadF64(base, kAlignmentFloor), static_cast<double>(f));
  const float k = static_cast<float>(g * LoadF32(base, kPushScale));
  const float kb = k * push;
  Store3(base, new_b, {va2.x + n.x * kb, va2.y + n.y * kb, va2.z + n.z * kb});
  ppc::Call(ctx, base, sub_820FC020, struck, new_b);

  kPairValue.Store(
      base, pair,
      j * (kMass.Load(base, hitter) + kMass.Load(base, struck)) * LoadF32(base, kValueScale));

  // The contact point through A's transform.
  const uint32_t transform = kEntryTransform.Load(base, kPairEntryA.Load(base, pair)).address();
  const V3 p = Load3(base, pair + kPairResultA);
  const V3 r0 = Load3(base, transform), r1 = Load3(base, transform + 16),
           r2 = Load3(base, transform + 32), t = Load3(base, transform + 48);
  const uint32_t world_point = frame.local(80);
  Store3(base, world_point,
         {p.x * r0.x + p.y * r1.x + p.z * r2.x + t.x, p.x * r0.y + p.y * r1.y + p.z * r2.y + t.y,
          p.x * r0.z + p.y * r1.z + p.z * r2.z + t.z});
  ppc::Call(ctx, base, sub_82234C70, hitter, struck, world_point,
            static_cast<double>(kPairValue.Load(base, pair)));

  const uint32_t normal_copy = frame.local(96);
  for (uint32_t k4 = 0; k4 < 16; k4 += 4) {
    StoreU32(base, normal_copy + k4, LoadU32(base, query + kQueryNormal + k4));
  }
  const double impact = static_cast<float>(LoadF32(base, kPushScale) * kPairValue.Load(base, pair));
  ctx.r3.u64 = world.address();
  ctx.r4.u64 = LoadU32(base, struck + kIdEntry);
  ctx.r5.u64 = LoadU32(base, hitter + kIdEntry);
  ctx.r6.u64 = query + kQueryPosition;
  ctx.r7.u64 = normal_copy;
  ctx.r10.u64 = first;
  ctx.f1.f64 = impact;
  ctx.f2.f64 = impact;
  sub_82291F08(ctx, base);
}

// One impact on entry X's damage record. r3 = RaceWorldState, r4 = X (struck), r5 = Y (hitter),
// r6 = the contact position, r7 = the contact normal, r10 = an out float, f1 and f2 = the two
// impact values. Answers f1 = the growth of X's damage ratio.
PPC_FUNC_IMPL(__imp__sub_82291F08) {
  const uint32_t world = ctx.r3.u32;
  const IdEntryRef x(ctx.r4.u32);
  const IdEntryRef y(ctx.r5.u32);
  const uint32_t position = ctx.r6.u32;
  const uint32_t normal = ctx.r7.u32;
  const uint32_t out = ctx.r10.u32;
  const double value1 = ctx.f1.f64;
  const double value2 = ctx.f2.f64;
  const EntityRef object = kEntryObject.Load(base, x);
  const uint32_t state = LoadU32(base, object + kDamageState);
  const int8_t kind = kEntryKind.Load(base, x);

  if (kHeld.Load(base, object) == 0 && kind != 5) {
    StoreU32(base, out, LoadU32(base, kZero));
    ctx.f1.f64 = LoadF32(base, kZero);
    ctx.r3.u64 = world;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t record = frame.local();
  for (uint32_t k = 0; k < 16; k += 4) {
    StoreU32(base, record + k, LoadU32(base, position + k));
    StoreU32(base, record + 16 + k, LoadU32(base, normal + k));
  }
  StoreF32(base, record + 32, static_cast<float>(value1));
  StoreF32(base, record + 36, static_cast<float>(value2));
  StoreU32(base, record + 40, 0);
  StoreU8(base, record + 44, 0);

  const uint32_t ratio_record = LoadU32(base, state + kRatioRecord);
  const double before = Ratio(base, ratio_record, LoadF32(base, kZero));
  const float q = ppc::Call(ctx, base, sub_82290E58, state + kDamageModel, record).f32();
  const double after = Ratio(base, ratio_record, LoadF64(base, kDefaultGrowth));
  StoreF32(base, out, static_cast<float>(q * value1));
  const double growth = after - before > 0 ? after - before : LoadF64(base, kDefaultGrowth);

  uint64_t result = ratio_record;
  if (kind == 4) {
    const EntityRef other = kEntryObject.Load(base, y);
    const int8_t other_kind = kEntryKind.Load(base, y);
    const uint32_t racer = other_kind >= 0 && other_kind <= 2 ? other.address() : 0;
    result = ppc::Call(ctx, base, sub_8225AE00, world, object, state, racer,
                       uint32_t{LoadU8(base, kModeByte)})
                 .r3;
  }
  ctx.r3.u64 = result;
  ctx.f1.f64 = growth;
}
