// Matrix offsets of a part group: each of the group's three matrices is turned by the rotation
// and moved by the offset computed for it.
#include "game/simulation/world_step/vector_math.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

constexpr uint32_t kSectionBlock = 580;  // the section's word naming its transform block
constexpr uint32_t kGroupMatrices = 6752;
constexpr uint32_t kGroupSize = 192;

V3 Combine(V3 n, V3 a0, V3 a1, V3 a2) {
  return {n.x * a0.x + n.y * a1.x + n.z * a2.x, n.x * a0.y + n.y * a1.y + n.z * a2.y,
          n.x * a0.z + n.y * a1.z + n.z * a2.z};
}

}  // namespace

// r3 = the section, r4 = the group.
PPC_FUNC_IMPL(__imp__sub_8227B780) {
  const uint32_t section = ctx.r3.u32;
  const uint32_t group = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 80);
  const uint32_t rotation = frame.local(0), offset = frame.local(64);
  for (uint32_t m = 0; m < 3; ++m) {
    ppc::Call(ctx, base, sub_82266680, section, rotation, offset, group, m);
    const uint32_t matrix =
        LoadU32(base, section + kSectionBlock) + kGroupMatrices + kGroupSize * group + 64 * m;
    const V3 a0 = Load3(base, rotation), a1 = Load3(base, rotation + 16);
    const V3 a2 = Load3(base, rotation + 32);
    for (uint32_t row = 0; row < 3; ++row) {
      Store3(base, matrix + 16 * row, Combine(Load3(base, matrix + 16 * row), a0, a1, a2));
    }
    const V3 t = Load3(base, matrix + 48), b = Load3(base, offset);
    Store3(base, matrix + 48, {t.x + b.x, t.y + b.y, t.z + b.z});
  }
}
