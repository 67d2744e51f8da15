// The face of a body's box nearest to a point in the body's frame, and the edge of that face
// through the point along which contact trails run.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/world/effects/world_render_state.h"
#include "rex/memory/be.h"

namespace world_render {

struct BoxPoint {
  float x, y, z;
};

struct FaceEdge {
  uint32_t face;
  BoxPoint a, b;
};

// Among the six faces (directions in the render state) whose direction the point lies along,
// the one whose plane is nearest, starting from `best`; face 0 when none passes. Returns the
// face and its edge through the point. m and big are the box's minimum and maximum.
inline FaceEdge NearestFaceEdge(const uint8_t* base, RenderStateRef state, const BoxPoint& p,
                                const BoxPoint& m, const BoxPoint& big, float best,
                                float threshold) {
  const float extents[6] = {std::fabs(big.x), std::fabs(m.x), std::fabs(m.y),
                            std::fabs(big.y), std::fabs(m.z), std::fabs(big.z)};
  uint32_t face = 0;
  for (uint32_t k = 0; k < 6; ++k) {
    const uint32_t v = state + kBoxFaceDirections + 16 * k;
    const float d = (rex::LoadF32(base, v + 4) * p.y + rex::LoadF32(base, v + 8) * p.z) +
                    rex::LoadF32(base, v) * p.x;
    const float distance = std::fabs(d - extents[k]);
    if (d > threshold && distance < best) {
      best = distance;
      face = k;
    }
  }
  switch (face) {
    default:
    case 0:
      return {face, {big.x, p.y, big.z}, {big.x, p.y, m.z}};
    case 1:
      return {face, {m.x, p.y, big.z}, {m.x, p.y, m.z}};
    case 2:
      return {face, {p.x, m.y, big.z}, {p.x, m.y, m.z}};
    case 3:
      return {face, {p.x, big.y, big.z}, {p.x, big.y, m.z}};
    case 4:
      return {face, {big.x, p.y, m.z}, {m.x, p.y, m.z}};
    case 5:
      return {face, {big.x, p.y, big.z}, {m.x, p.y, big.z}};
  }
}

}  // namespace world_render
