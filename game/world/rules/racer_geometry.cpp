// Racer geometry rules: contact partners recorded from the race world's contact pairs, the
// vector a ground position picks by region, the direction and time to a tracker's target, and
// the closest approach of another racer passing a player. Multiply-adds are fused.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;

// Contact pairs of the race world.
constexpr uint32_t kContactRecord = 0x82B16E10;
constexpr uint32_t kContactPairs = 0x82B505E0;
constexpr uint32_t kPairA = 36, kPairB = 40, kPairActive = 44;
constexpr uint32_t kParticipantSim = 8, kParticipantKind = 12;
constexpr int8_t kRecordingKind = 2;
constexpr uint32_t kSimOwner = 6912;
constexpr uint32_t kContactList = 18304;

bool AcceptedKind(int8_t k) { return k == 0 || k == 1 || k == 2 || k == 4 || k == 5; }

// Region vectors.
constexpr uint32_t kRegionVectors = 0x8200E770;  // three 12-byte entries
constexpr uint32_t kRegionA = 0x82010D64, kRegionB = 0x82010D68, kRegionC = 0x82010D6C;
constexpr uint32_t kRegionD = 0x82010D70, kRegionE = 0x82010D74, kRegionF = 0x82010D78;
constexpr uint32_t kRegionG = 0x82010D7C, kRegionH = 0x82010D80, kRegionJ = 0x82010D84;
constexpr uint32_t kRegionL = 0x8200EC20;

// Closest approach.
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kHeightTolerance = 0x8200F990;
constexpr uint32_t kMinSquared = 0x8200D594;
constexpr uint32_t kRangeBase = 0x8200F9A8, kNearDistance = 0x825E21E8;
constexpr uint32_t kConeLimit = 0x820063D4;
constexpr uint32_t kOneF64 = 0x8200ED18, kHalfF64 = 0x8200ED20;
constexpr uint32_t kNeverTime = 0x8200D098;
constexpr uint32_t kClosestDistances = 528;
constexpr uint32_t kOtherSlots = 15;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

}  // namespace

// The frame's contact pairs: each kind-2 participant's player lists its partner.
PPC_FUNC_IMPL(__imp__sub_820C7440) {
  const int32_t n = ppc::Call(ctx, base, sub_822327A8, kContactRecord).s32();
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t c = LoadU32(base, kContactPairs + 4 * static_cast<uint32_t>(i));
    if (LoadU8(base, c + kPairActive) == 0) continue;
    const uint32_t a = LoadU32(base, c + kPairA), b = LoadU32(base, c + kPairB);
    const int8_t ka = static_cast<int8_t>(LoadU8(base, a + kParticipantKind));
    const int8_t kb = static_cast<int8_t>(LoadU8(base, b + kParticipantKind));
    if (!AcceptedKind(ka) || !AcceptedKind(kb)) continue;
    const uint32_t sa = LoadU32(base, a + kParticipantSim), sb = LoadU32(base, b + kParticipantSim);
    if (ka == kRecordingKind)
      ppc::Call(ctx, base, sub_820ADCA8, LoadU32(base, sa + kSimOwner) + kContactList, sb);
    if (kb == kRecordingKind)
      ppc::Call(ctx, base, sub_820ADCA8, LoadU32(base, sb + kSimOwner) + kContactList, sa);
  }
}

// r3 = position (x +0, z +8), r4 = result: the blend of two region vectors by x and z.
PPC_FUNC_IMPL(__imp__sub_820CD988) {
  const float x = F(base, ctx.r3.u32), z = F(base, ctx.r3.u32 + 8);
  const uint32_t result = ctx.r4.u32;
  uint32_t first;
  float t;
  if (!(x > F(base, kZero))) {
    first = 1;
    t = z > F(base, kRegionB) ? F(base, kOne) : (x - F(base, kRegionA)) * F(base, kRegionL);
  } else {
    first = 0;
    if (!(z > F(base, kRegionJ)))
      t = (x - F(base, kRegionD)) * F(base, kRegionC);
    else if (x > F(base, kRegionH))
      t = F(base, kOne);
    else if (!(x > F(base, kRegionG)))
      t = F(base, kZero);
    else
      t = (z - F(base, kRegionF)) * F(base, kRegionE);
  }
  ppc::Call(ctx, base, sub_820B6628, result, kRegionVectors + 12 * first,
            kRegionVectors + 12 * (first + 1), t);
}

// r3 = graph tracker, r4 = output vector: the unit direction to the tracker's target; f1 := the
// distance to it, divided by the player's speed when that is above one.
PPC_FUNC_IMPL(__imp__sub_820C4FA8) {
  const uint32_t tracker = ctx.r3.u32, out = ctx.r4.u32;
  if (LoadU8(base, tracker + 400) == 0) {
    ctx.r3.u64 = tracker + 16;
    sub_820AB640(ctx, base);
    return;
  }
  const uint32_t p = LoadU32(base, tracker + 4);
  const float dx = F(base, tracker + 384) - F(base, p + 64);
  const float dy = F(base, tracker + 388) - F(base, p + 68);
  const float dz = F(base, tracker + 392) - F(base, p + 72);
  const float len = std::sqrt(std::fmaf(dz, dz, std::fmaf(dx, dx, dy * dy)));
  const float scale = F(base, kOne) / len;
  StoreF32(base, out, dx * scale);
  StoreF32(base, out + 4, dy * scale);
  StoreF32(base, out + 8, dz * scale);
  const float speed = F(base, LoadU32(base, p + 18240) + 188);
  ctx.f1.f64 = speed > F(base, kOne) ? len / speed : len;
}

// r3 = the player's tracking record, r4 = the other racer's body block, r5 = its end offsets,
// r6 = its slot: r3 := 1 when it passes close, keeping the smallest distance per slot.
PPC_FUNC_IMPL(__imp__sub_820D0E88) {
  const uint32_t t = ctx.r3.u32, q = ctx.r4.u32, e = ctx.r5.u32;
  const int32_t s = ctx.r6.s32;
  const uint32_t p = LoadU32(base, t);
  auto answer = [&](uint32_t v) { ctx.r3.u64 = v; };
  const float px = F(base, p + 64), pz = F(base, p + 72);
  const float dx = F(base, q + 48) - px;
  const float dy = F(base, q + 52) - F(base, p + 68);
  const float dz = F(base, q + 56) - pz;
  if (!(std::fabs(dy) <= F(base, kHeightTolerance))) return answer(0);
  const float h2 = std::fmaf(dz, dz, dx * dx);
  if (!(h2 >= F(base, kMinSquared))) return answer(0);
  const float m = std::sqrt(h2);
  const float near = F(base, kNearDistance);
  if (!(m <= F(base, kRangeBase) + near)) return answer(0);
  const float im = F(base, kOne) / m;
  const float zero = F(base, kZero);
  const uint32_t entry =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                static_cast<int32_t>(race_world::kRacerSlot.Load(base, race_world::PlayerRef(p))))
          .u32();
  const float fx = F(base, entry + 192), fz = F(base, entry + 200);
  const float f2 = std::fmaf(fz, fz, fx * fx);
  if (!(f2 >= F(base, kMinSquared))) return answer(0);
  const float n = ppc::ReciprocalSqrt(f2, 2, LoadF64(base, kOneF64), LoadF64(base, kHalfF64));
  const float ca = (fz * n) * (dz * im);
  const float cb = std::fmaf(zero * n, zero * im, ca);
  const float c = std::fmaf(fx * n, dx * im, cb);
  if (!(c >= F(base, kConeLimit))) return answer(0);

  float distance = m;
  if (!(m < near)) {
    const uint32_t shape = LoadU32(base, p + 144);
    const float pdx = F(base, p + 48), pdz = F(base, p + 56);
    const float pa = F(base, shape + 7480), pb = F(base, shape + 7496);
    const float qx = F(base, q + 48), qz = F(base, q + 56);
    const float qdx = F(base, q + 32), qdz = F(base, q + 40);
    const float qa = F(base, e + 8), qb = F(base, e + 24);
    const float f1x = std::fmaf(pb, pdx, px), f1z = std::fmaf(pb, pdz, pz);
    const float f2x = std::fmaf(pa, pdx, px), f2z = std::fmaf(pa, pdz, pz);
    const float g1x = std::fmaf(qb, qdx, qx), g1z = std::fmaf(qb, qdz, qz);
    const float g2x = std::fmaf(qa, qdx, qx), g2z = std::fmaf(qa, qdz, qz);
    auto gap = [](float ax, float az, float bx, float bz) {
      const float ddx = ax - bx, ddz = az - bz;
      return std::sqrt(std::fmaf(ddz, ddz, ddx * ddx));
    };
    const float gaps[] = {gap(f1x, f1z, g1x, g1z), gap(f1x, f1z, g2x, g2z), gap(f2x, f2z, g1x, g1z),
                          gap(f2x, f2z, g2x, g2z)};
    bool found = false;
    for (float g : gaps) {
      if (g < near) {
        distance = g;
        found = true;
        break;
      }
    }
    if (!found) return answer(0);
  }
  // The closest distances are kept for the fifteen other slots.
  if (s >= 0 && s < static_cast<int32_t>(kOtherSlots)) {
    const uint32_t slot = t + kClosestDistances + 4 * static_cast<uint32_t>(s);
    if (LoadU32(base, slot) == LoadU32(base, kNeverTime) || F(base, slot) > distance)
      StoreF32(base, slot, distance);
  }
  answer(1);
}

namespace {

constexpr uint32_t kZoneLights = 0x8200E794;  // 12-byte entries
constexpr uint32_t kBandGuard = 0x8281E560;
constexpr uint32_t kBandA = 0x8281E55C, kBandB = 0x8281E558;
constexpr uint32_t kBandASource = 0x82010D94, kBandBSource = 0x82010D90;

// A lazily initialised static of the band rule: bit `bit` of the guard word marks it set.
float BandStatic(uint8_t* base, uint32_t bit, uint32_t at, uint32_t source) {
  const uint32_t guard = LoadU32(base, kBandGuard);
  if ((guard & bit) == 0) {
    StoreU32(base, kBandGuard, guard | bit);
    StoreU32(base, at, LoadU32(base, source));
  }
  return LoadF32(base, at);
}

}  // namespace

// r3 = position (x +0, z +8), r4 = light record: the zone light of region code 1, blended from
// two consecutive table entries by x and z.
PPC_FUNC_IMPL(__imp__sub_820CDA90) {
  const float x = F(base, ctx.r3.u32), z = F(base, ctx.r3.u32 + 8);
  const uint32_t result = ctx.r4.u32;
  uint32_t lo, hi;
  float t;
  if (x < F(base, 0x82010DD0)) {
    lo = 2, hi = 3;
    t = x < F(base, 0x82010DCC) ? (z - F(base, 0x82010DC8)) * F(base, 0x82010DC4)
                                : (z - F(base, 0x82010DC0)) * F(base, 0x82010DBC);
  } else if (x < F(base, 0x82010DB8)) {
    lo = 1, hi = 2;
    if (z <= F(base, 0x82010DB4))
      t = (x - F(base, 0x82010DA4)) * F(base, 0x82010DA0);
    else if (x < F(base, 0x82010DB0))
      t = F(base, kZero);
    else
      t = (z - F(base, 0x82010DAC)) * F(base, 0x82010DA8);
  } else {
    lo = 0, hi = 1;
    if (z <= F(base, 0x8200D6A4)) {
      t = (x - F(base, 0x82010D88)) * F(base, 0x8200FDBC);
    } else if (x < F(base, 0x82010D9C)) {
      t = F(base, kZero);
    } else if (!(x <= F(base, 0x82010D98))) {
      t = F(base, kOne);
    } else {
      const float a = BandStatic(base, 1, kBandA, kBandASource);
      const float b = BandStatic(base, 2, kBandB, kBandBSource);
      const float num = std::fmaf(z - F(base, 0x82010D8C), b, (x - F(base, 0x8200FA80)) * a);
      t = num / std::fmaf(b, b, a * a);
    }
  }
  ppc::Call(ctx, base, sub_820B6628, result, kZoneLights + 12 * hi, kZoneLights + 12 * lo, t);
}
