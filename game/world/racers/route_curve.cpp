// Route curve through six graph positions: each a point across its node at a fraction, then
// cubic blends of four consecutive points with two basis matrices of the game data; near the end
// of an open graph some blends repeat others.
#include <cmath>
#include <cstdint>

#include "game/world/graph/link_graph.h"
#include "game/world/stream/graph_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

namespace {

constexpr uint32_t kBasis1 = 0x825E2510, kBasis2 = 0x825E2550;
constexpr uint32_t kUpperBound = 0x82000B34;                        // float
constexpr uint32_t kAtUpper = 0x8200ED18, kBelowZero = 0x8200F9C0;  // doubles
constexpr uint32_t kBlockSelect = 336, kParameterRecord = 340, kParameter = 16032;

struct Weights {
  float w[4];
};
Weights WeightsOf(const uint8_t* base, uint32_t basis, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  Weights out{};
  for (uint32_t j = 0; j < 4; ++j) {
    const float a = t3 * LoadF32(base, basis + 4 * j);
    const float b = t2 * LoadF32(base, basis + 16 + 4 * j);
    const float c = t * LoadF32(base, basis + 32 + 4 * j);
    out.w[j] = ((a + b) + c) + LoadF32(base, basis + 48 + 4 * j);
  }
  return out;
}

// The blend of points first .. first + 3 of a block into `out` (when wanted).
void Blend(uint8_t* base, uint32_t block, uint32_t first, const Weights& w, uint32_t out) {
  if (out == 0) return;
  Vec3f sum{0, 0, 0};
  for (uint32_t j = 0; j < 4; ++j) {
    const Vec3f p = LoadVec3(base, block + 16 * (first + j));
    const Vec3f term{w.w[j] * p.x, w.w[j] * p.y, w.w[j] * p.z};
    sum = j == 0 ? term : Vec3f{sum.x + term.x, sum.y + term.y, sum.z + term.z};
  }
  StoreVec3(base, out, sum);
}

void Copy16(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

}  // namespace

// Point across a node at a fraction. r3 = object, r4 = handle, r6 = output, f1 = fraction.
PPC_FUNC_IMPL(__imp__sub_820DA018) {
  const uint32_t object = ctx.r3.u32;
  const HandleRef handle(ctx.r4.u32);
  const uint32_t out = ctx.r6.u32;
  const float f = static_cast<float>(ctx.f1.f64);
  const auto [first_index, second_index] =
      SectionPoints(base, handle, kHandleNode.Load(base, handle));
  if (first_index == second_index) {
    Copy16(base, out, PointAddress(base, first_index));
  } else {
    const Point3 first = LoadPoint3(base, PointAddress(base, first_index));
    const Point3 second = LoadPoint3(base, PointAddress(base, second_index));
    const Point3 v = link_graph::Sub(second, first);
    const float len = std::sqrt((v.y * v.y + v.z * v.z) + v.x * v.x);
    const float xx = v.x * v.x, yy = v.y * v.y, zz = v.z * v.z;
    const float r =
        ppc::ReciprocalSqrt((xx + yy) + zz, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
    const float along = f * len;
    StorePoint3(
        base, out,
        {first.x + (v.x * r) * along, first.y + (v.y * r) * along, first.z + (v.z * r) * along});
  }
  ppc::Call(ctx, base, sub_820C5090, object, out, handle, out);
}

// Curve through six positions. r3 = object, r4 = six handles, r5 = six fractions, r6 = A,
// r7 = Bv, r8 = Cv, r9 = P (each 0 when not wanted).
PPC_FUNC_IMPL(__imp__sub_820DA1F0) {
  const uint32_t object = ctx.r3.u32, handles = ctx.r4.u32, fractions = ctx.r5.u32;
  const uint32_t a = ctx.r6.u32, bv = ctx.r7.u32, cv = ctx.r8.u32, p = ctx.r9.u32;
  const uint32_t block = LoadU8(base, object + kBlockSelect) != 0 ? object + 96 : object;
  for (uint32_t k = 0; k < 6; ++k) {
    ppc::Call(ctx, base, sub_820DA018, object, handles + 8 * k, 0u, block + 16 * k,
              LoadF32(base, fractions + 4 * k));
  }
  const float x = LoadF32(base, LoadU32(base, object + kParameterRecord) + kParameter);
  double t = x < LoadF32(base, kUpperBound) ? x : LoadF64(base, kAtUpper);
  if (t < 0.0) t = LoadF64(base, kBelowZero);
  const float tf = static_cast<float>(t);
  Blend(base, block, 1, WeightsOf(base, kBasis1, tf), p);
  const Weights w2 = WeightsOf(base, kBasis2, tf);
  Blend(base, block, 0, w2, a);
  Blend(base, block, 1, w2, bv);
  Blend(base, block, 2, w2, cv);

  const ChainRef chain = ChainOf(base, HandleRef(handles));
  if (kChainClosed.Load(base, chain) != 0) return;
  const int32_t c = kChainNodeCount.Load(base, chain);
  const int32_t i = kHandleNode.Load(base, HandleRef(handles + 8));
  if (i == c - 3) {
    if (cv != 0) {
      if (bv != 0) {
        Copy16(base, cv, bv);
      } else if (a != 0) {
        Copy16(base, cv, a);
      }
    }
  } else if (i == c - 2 || i == c - 1) {
    if (cv != 0 && a != 0) Copy16(base, cv, a);
    if (bv != 0 && a != 0) Copy16(base, bv, a);
  }
}
