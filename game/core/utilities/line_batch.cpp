// The immediate line batch: segments are appended two vertices at a time and drawn as one line
// list when the batch is full (and by the overlay pass at its end).
#include "game/core/utilities/line_batch.h"

#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace utilities {

uint32_t PackColourLanes(const float (&lanes)[4]) {
  uint32_t word = 0;
  for (float lane : lanes) {
    const uint32_t low = std::bit_cast<uint32_t>(lane) & 0xFFFF;
    word = (word << 8) | (low > 255 ? 255 : low);
  }
  return word;
}

uint32_t PackColour(const uint8_t* base, uint32_t colour, uint32_t bias) {
  const uint32_t c = colour & ~15u;
  float lanes[4];
  for (uint32_t lane = 0; lane < 4; ++lane) {
    lanes[lane] = LoadF32(base, c + 4 * lane) + LoadF32(base, bias + 4 * lane);
  }
  return PackColourLanes(lanes);
}

void FlushLineBatch(PPCContext& ctx, uint8_t* base) {
  int32_t count = static_cast<int32_t>(LoadU32(base, kLineBatchCount));
  if (count % 2 > 0) {
    --count;
    StoreU32(base, kLineBatchCount, static_cast<uint32_t>(count));
  }
  if (count <= 0) return;
  ppc::Call(ctx, base, sub_82169BE8);
  ppc::Call(ctx, base, sub_82169D20, 0u);
  ppc::Call(ctx, base, sub_8214F4A0, kLineBatchVertices, count);
  ppc::Call(ctx, base, sub_8214F2E0);
  StoreU32(base, kLineBatchCount, 0);
}

}  // namespace utilities

using namespace utilities;

// Append one segment: (tag, two points, colour vector). The tag is not read.
PPC_FUNC_IMPL(__imp__sub_821020C8) {
  const uint32_t points = ctx.r4.u32;
  const uint32_t colour = ctx.r5.u32;
  int32_t n = static_cast<int32_t>(LoadU32(base, kLineBatchCount));
  const int32_t capacity = static_cast<int32_t>(LoadU32(base, kLineBatchCapacity));
  if (n > capacity - 1) {
    FlushLineBatch(ctx, base);
    n = 0;
  }
  const uint32_t packed = PackColour(base, colour, kLineColourBias);
  for (uint32_t end = 0; end < 2; ++end) {
    const uint32_t v = kLineBatchVertices + kVertexSize * (static_cast<uint32_t>(n) + end);
    const uint32_t p = points + 16 * end;
    StoreU32(base, v + 0, LoadU32(base, p + 0));
    StoreU32(base, v + 4, LoadU32(base, p + 4));
    StoreU32(base, v + 8, LoadU32(base, p + 8));
    StoreU32(base, v + kVertexColour, packed);
  }
  StoreU32(base, kLineBatchCount, static_cast<uint32_t>(n + 2));
}
