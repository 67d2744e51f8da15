// Tests on a pair of player objects: whether the object of the other group stands high enough
// above the grouped one and the direction points along its reference axis.
#include <cmath>

#include "game/simulation/sim_entity.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kHeightScale = 0x820117C0;
constexpr uint32_t kAlongLimit = 0x8203C564;

// Player object fields.
constexpr uint32_t kPairFlags = 6336;  // bit 0x20 fails every pair test
constexpr uint8_t kPairRefused = 0x20;
constexpr uint32_t kPairGroup = 4376;
constexpr uint32_t kBoxHigh = 468;
constexpr uint32_t kBoxLow = 484;
constexpr uint32_t kAxisRecord = 2664;  // record with the axis at +2656
constexpr uint32_t kAxis = 2656;

}  // namespace

// r4 = P1, r5 = P2, r6 = direction. Answers 1 when the pair qualifies, else 0.
PPC_FUNC_IMPL(__imp__sub_8223C6B0) {
  const EntityRef p1(ctx.r4.u32), p2(ctx.r5.u32);
  const V3 dir = Load3(base, ctx.r6.u32);
  const uint8_t g1 = LoadU8(base, p1 + kPairGroup), g2 = LoadU8(base, p2 + kPairGroup);
  if ((LoadU8(base, p1 + kPairFlags) & kPairRefused) ||
      (LoadU8(base, p2 + kPairFlags) & kPairRefused) || g1 == g2) {
    ctx.r3.u64 = 0;
    return;
  }
  const bool first = g1 == 0;
  const EntityRef r = first ? p1 : p2, o = first ? p2 : p1;
  const V3 d = first ? dir : V3{-dir.x, -dir.y, -dir.z};
  const float h = LoadF32(base, kMatrix.Load(base, o).address() + kMatrixPositionRow + 4) -
                  LoadF32(base, kMatrix.Load(base, r).address() + kMatrixPositionRow + 4);
  const float u =
      (LoadF32(base, r + kBoxHigh) - LoadF32(base, r + kBoxLow)) * LoadF32(base, kHeightScale);
  if (h < u) {
    ctx.r3.u64 = 0;
    return;
  }
  const V3 axis = Load3(base, LoadU32(base, r + kAxisRecord) + kAxis);
  float t = d.y * axis.y;
  t = std::fmaf(d.x, axis.x, t);
  t = std::fmaf(d.z, axis.z, t);
  ctx.r3.u64 = LoadF32(base, kAlongLimit) < t ? 1 : 0;
}
