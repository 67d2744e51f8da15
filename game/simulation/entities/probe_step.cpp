// One step of the three-probe average: the probe query runs against an object and a hit adds its
// three result vectors, its contact byte and one to the count of the accumulator.
#include "game/simulation/world_step/vector_math.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

// Probe query: its three result vectors and the contact byte of a hit.
constexpr uint32_t kProbeResults[] = {176, 192, 208};
constexpr uint32_t kProbeContact = 337;
// Accumulator: the sums of the three vectors, the hit count and the merged contact byte.
constexpr uint32_t kSums[] = {0, 16, 32};
constexpr uint32_t kHitCount = 64;
constexpr uint32_t kMergedContact = 68;
// The order the sums are taken in: the second vector, the first, the third.
constexpr uint32_t kSumOrder[] = {1, 0, 2};

}  // namespace

// r3 = probe query, r4 = object, r5 = accumulator; r3 = the query's answer.
PPC_FUNC_IMPL(__imp__sub_8227DB58) {
  const uint32_t query = ctx.r3.u32;
  const uint32_t sums = ctx.r5.u32;
  const uint64_t hit = ppc::Call(ctx, base, sub_8226E8C8, query, ctx.r4.u32).u64();
  if (hit != 0) {
    StoreU8(base, sums + kMergedContact,
            LoadU8(base, sums + kMergedContact) | LoadU8(base, query + kProbeContact));
    for (uint32_t k : kSumOrder) {
      const V3 s = Load3(base, sums + kSums[k]), r = Load3(base, query + kProbeResults[k]);
      Store3(base, sums + kSums[k], {s.x + r.x, s.y + r.y, s.z + r.z});
    }
    StoreU32(base, sums + kHitCount, LoadU32(base, sums + kHitCount) + 1);
  }
  ctx.r3.u64 = hit;
}
