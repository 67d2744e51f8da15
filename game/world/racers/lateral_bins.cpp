// The lateral bin of a position across the whole road at a graph position: its fraction across
// the side-by-side pieces from the slot-0 edge, scaled by the racer's road width into one of the
// lane map block's 256 bins, whose window values and code are answered.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/lane_map.h"
#include "game/world/racers/route_cursor.h"
#include "game/world/stream/graph_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;
using namespace race_world;

namespace {

constexpr uint32_t kNarrowHigh = 0x8200D574;
constexpr uint32_t kNarrowLow = 0x8200ED28;
constexpr uint32_t kBinOffset = 0x82010E28;

float RoadWidth(PPCContext& ctx, uint8_t* base, uint32_t handle) {
  return ppc::Call(ctx, base, sub_820C3030, handle).f32();
}

}  // namespace

// r3 = lane map block, r4 = handle, r5 = position, r6..r8 = three float outputs. Answers the
// bin's signed code, or 0 when the bins are disabled or the road has no width.
PPC_FUNC_IMPL(__imp__sub_820D74F8) {
  const GuestRef<LaneMapBlock> table(ctx.r3.u32);
  const uint32_t handle = ctx.r4.u32;
  const Point3 p = LoadPoint3(base, ctx.r5.u32);
  const uint32_t outs[3] = {ctx.r6.u32, ctx.r7.u32, ctx.r8.u32};
  const float zero = LoadF32(base, image::kZeroFloat);
  for (uint32_t out : outs) StoreF32(base, out, zero);
  const float scale = kLaneRoadWidth.Load(base, table);
  if (scale == zero) {
    ctx.r3.u64 = 0;
    return;
  }
  const float width = RoadWidth(ctx, base, handle);
  if (LoadF32(base, kNarrowLow) <= width && width <= LoadF32(base, kNarrowHigh)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t own = CurrentRouteHandle(base, kLaneRacer.Load(base, table).address());
  const bool same = LoadU32(base, own) == LoadU32(base, handle) &&
                    LoadU16(base, own + 4) == LoadU16(base, handle + 4);
  const float own_width = same ? width : RoadWidth(ctx, base, own);

  ppc::GuestStackFrame frame(ctx, base, 32);
  const HandleRef edge(frame.local(0));
  const uint32_t side = frame.local(16);
  ppc::Call(ctx, base, sub_820A8850, handle, 0u, edge, 1u);
  const Point3 e = LoadPoint3(
      base, PointAddress(base, kPairFirst.Load(base, PairAt(base, ChainOf(base, edge),
                                                            kHandleNode.Load(base, edge)))));
  ppc::Call(ctx, base, sub_820D6758, handle, side);
  const Point3 d = LoadPoint3(base, side);
  const float zz = d.z * d.z;
  const float s = zz + d.x * d.x;
  const float y = ppc::ReciprocalSqrt(s, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  const Point3 n{d.x * y, zero * y, d.z * y};
  const float ax = (p.x - e.x) * n.x;
  const float ay = (p.y - e.y) * n.y;
  const float axy = ax + ay;
  const float q = (axy + (p.z - e.z) * n.z) / width;
  const float g = own_width * (q - kLaneEdge0Distance.Load(base, table) / scale);
  const float f = g * LoadF32(base, kLateralBinsPerUnit) + LoadF32(base, kBinOffset);
  const int32_t i = ppc::TruncToS32(f);
  const uint32_t bin = i < 1 ? 0 : i >= 255 ? 255 : static_cast<uint32_t>(i);
  ppc::Call(ctx, base, sub_820A76B8, table, bin, outs[0], outs[1], outs[2]);
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(
      static_cast<int8_t>(LoadU8(base, table.address() + kLateralTags + bin))));
}
