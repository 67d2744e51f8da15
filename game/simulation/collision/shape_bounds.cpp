// Bounding box and sphere of a body's convex shape (8 or 16 vertices) in the shape's own frame.
#include <cmath>

#include "game/simulation/collision/point_bounds.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

// Image constant: the blend factor of the centre between the corners.
constexpr uint32_t kCentreBlend = 0x820063D4;

// Shape and body record fields.
constexpr uint32_t kShapeVertices = 8;
constexpr uint32_t kShapeVertexCount = 24;
constexpr uint32_t kBodyCentre = 240;
constexpr uint32_t kBodyRadius = 252;
constexpr uint32_t kBodyMax = 256;
constexpr uint32_t kBodyMin = 272;

}  // namespace

// r3 = body record: box, centre m + (M - m)·k and the radius to the maximum corner.
PPC_FUNC_IMPL(__imp__sub_82235D50) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t shape = LoadU32(base, record);
  const int32_t n = LoadU8(base, shape + kShapeVertexCount) == 16 ? 16 : 8;
  const PointBounds b = BoundsOf(base, LoadU32(base, shape + kShapeVertices), n);
  const float k = LoadF32(base, kCentreBlend);
  float c[3];
  for (uint32_t i = 0; i < 3; ++i) c[i] = b.lo[i] + (b.hi[i] - b.lo[i]) * k;
  const float dx = b.hi[0] - c[0], dy = b.hi[1] - c[1], dz = b.hi[2] - c[2];
  const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
  for (uint32_t i = 0; i < 3; ++i) {
    StoreF32(base, record + kBodyCentre + 4 * i, c[i]);
    StoreF32(base, record + kBodyMax + 4 * i, b.hi[i]);
    StoreF32(base, record + kBodyMin + 4 * i, b.lo[i]);
  }
  StoreU32(base, record + kBodyMax + 12, 0);
  StoreU32(base, record + kBodyMin + 12, 0);
  StoreF32(base, record + kBodyRadius, r);
}
