// Contact test of a filled contact query: the bounding-sphere rejection and the pre-test (each
// switched on by a byte of the game data), then the narrow phase.
#include <utility>

#include "game/simulation/contact_query.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

constexpr uint32_t kSphereSwitch = 0x825E8B09;
constexpr uint32_t kPreTestSwitch = 0x825E8B0A;

// The world centre of a side's bounding sphere.
V3 SphereCentre(const uint8_t* base, uint32_t side) {
  const V3 local = Load3(base, side + kSideSphereCentre);
  const V3 position = Load3(base, side + kSidePosition);
  const V3 row0 = Load3(base, side + kSideTransform),
           row1 = Load3(base, side + kSideTransform + 16);
  const V3 row2 = Load3(base, side + kSideTransform + 32);
  V3 c = position;
  for (const auto& [k, row] : {std::pair{local.x, row0}, {local.y, row1}, {local.z, row2}}) {
    c = {c.x + k * row.x, c.y + k * row.y, c.z + k * row.z};
  }
  return c;
}

}  // namespace

// r3 = the query; r3 = the contact byte (0 none).
PPC_FUNC_IMPL(__imp__sub_8227EDB0) {
  const uint32_t query = ctx.r3.u32;
  const uint32_t side_b = query + kQuerySideB;
  if (LoadU8(base, kSphereSwitch) != 0) {
    const V3 a = SphereCentre(base, query), b = SphereCentre(base, side_b);
    const float s =
        LoadF32(base, query + kSideSphereRadius) + LoadF32(base, side_b + kSideSphereRadius);
    const V3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    if (s * s < SquaredLength(d)) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  if (LoadU8(base, kPreTestSwitch) != 0) {
    const bool touching =
        ppc::Call(ctx, base, sub_822535E8, query + kSidePreTest, query + kSideTransform,
                  side_b + kSidePreTest, side_b + kSideTransform, side_b + kSideInverse)
            .boolean();
    if (!touching) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ppc::Call(ctx, base, sub_8226E970, query);
}
