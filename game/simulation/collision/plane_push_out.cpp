// Push-out of a linked object's sixteen reference points from the two planes of another object:
// the deepest point behind each plane sets a correction that is added to the linked object's
// accumulator in world directions.
#include "game/simulation/sim_entity.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Image constant.
constexpr uint32_t kZero = 0x82000B30;

// Object fields.
constexpr uint32_t kPlane1 = 19680;  // normal x, y, z, then offset
constexpr uint32_t kPlane2 = 19696;
constexpr uint32_t kCorrection = 304;
// The linked object's reference points: object +2660 → +128 → +7768 → 16 points of 16 bytes.
constexpr uint32_t kPointsLink1 = 128;
constexpr uint32_t kPointsLink2 = 7768;
constexpr uint32_t kPointCount = 16;

V3 Map(const uint8_t* base, uint32_t m, V3 p) {
  V3 r;
  float* out[3] = {&r.x, &r.y, &r.z};
  for (uint32_t j = 0; j < 3; ++j) {
    *out[j] = p.x * LoadF32(base, m + 4 * j) + p.y * LoadF32(base, m + 16 + 4 * j) +
              p.z * LoadF32(base, m + 32 + 4 * j) + LoadF32(base, m + 48 + 4 * j);
  }
  return r;
}

}  // namespace

// r3 = RaceWorldState (unused), r4 = object A with the planes, r5 = linked object B.
PPC_FUNC_IMPL(__imp__sub_8223D0E0) {
  const EntityRef a(ctx.r4.u32), b(ctx.r5.u32);
  const float z = LoadF32(base, kZero);
  const uint32_t to_planes = a + kWorldToEntity;
  const uint32_t tb = kMatrix.Load(base, b).address();
  const V3 n1 = Load3(base, a + kPlane1), n2 = Load3(base, a + kPlane2);
  const float o1 = LoadF32(base, a + kPlane1 + 12), o2 = LoadF32(base, a + kPlane2 + 12);
  const uint32_t record = LoadU32(base, kModelRecordRef.Load(base, b) + kPointsLink1);
  const uint32_t points = LoadU32(base, record + kPointsLink2);
  float m1 = z, m2 = z;
  for (uint32_t i = 0; i < kPointCount; ++i) {
    const V3 l = Map(base, to_planes, Map(base, tb, Load3(base, points + 16 * i)));
    const float d1 = Dot(n1, l) - o1, d2 = Dot(n2, l) - o2;
    if (d1 <= m1) m1 = d1;
    if (d2 <= m2) m2 = d2;
  }
  V3 c{z, z, z};
  if (m1 < z) c = Scale(-m1, n1);
  if (m2 < z) c = {c.x - m2 * n2.x, c.y - m2 * n2.y, c.z - m2 * n2.z};
  const uint32_t ta = kMatrix.Load(base, a).address();
  const V3 r0 = Load3(base, ta), r1 = Load3(base, ta + 16), r2 = Load3(base, ta + 32);
  const V3 v{c.x * r0.x + c.y * r1.x + c.z * r2.x, c.x * r0.y + c.y * r1.y + c.z * r2.y,
             c.x * r0.z + c.y * r1.z + c.z * r2.z};
  const V3 acc = Load3(base, b + kCorrection);
  Store3(base, b + kCorrection, {acc.x + v.x, acc.y + v.y, acc.z + v.z});
}
