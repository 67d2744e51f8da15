// Handle moves and geometry on the link graph for racers and their route objects: the clamped
// step that pins a failed step to the graph's first or last node, the walk to a point that first
// leaves an end node, the step to a node number along a link chain, the best-fit search with
// its fallback walks, the side vector, the lateral position across linked graphs, the lateral
// fraction of a route point and the pass over the nodes ahead of a racer's route handle.
#include <cstdint>

#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/racers/route_cursor.h"
#include "game/world/stream/graph_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

namespace {

constexpr uint32_t kZero = 0x82000B30;  // float

// Pins a handle whose step failed to the first node of its graph when the wanted index is
// negative, else to the last, and marks it valid.
void PinFailedStep(uint8_t* base, HandleRef handle, int32_t wanted) {
  const uint16_t count = kChainNodeCount.Load(base, ChainOf(base, handle));
  kHandleNode.Store(base, handle, wanted < 0 ? uint16_t{0} : static_cast<uint16_t>(count - 1));
  SetMoved(base, handle);
}

// Squared distance in the order the search sums it: (dy² + dz²) + dx².
float SquaredDistance(const Point3& a, const Point3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  const float yz = dy * dy + dz * dz;
  return yz + dx * dx;
}

// The point of a handle's node (its centre) as the geometry routine gives it.
Point3 HandlePoint(PPCContext& ctx, uint8_t* base, HandleRef handle, uint32_t scratch) {
  ppc::Call(ctx, base, sub_820AAB50, handle, scratch);
  return LoadPoint3(base, scratch);
}

}  // namespace

// Clamped step by a signed node count: a step that fails (off an open graph, or onto a refused
// end node) still leaves a valid output, pinned to node 0 for a negative target index and to the
// last node otherwise. r3 = input, r4 = count (signed 16 bits), r5 = output (may be the input),
// r6 = end-node flag.
PPC_FUNC_IMPL(__imp__sub_820D8568) {
  const HandleRef in(ctx.r3.u32);
  const int16_t count = static_cast<int16_t>(ctx.r4.u32);
  const HandleRef out(ctx.r5.u32);
  const uint8_t refuse_end = ctx.r6.u8;
  const int32_t wanted = static_cast<int32_t>(kHandleNode.Load(base, in)) + count;
  ppc::Call(ctx, base, sub_820C3210, in, count, out, refuse_end);
  if (Moved(base, out)) return;
  // On failure the output is a copy of the input, so its graph is the input's.
  PinFailedStep(base, out, wanted);
}

// Walk to a point from a handle that first leaves an end node, in direction 0 or else in
// direction 1. r3 unused, r4 = start (not modified), r5 = point, r6 = output.
PPC_FUNC_IMPL(__imp__sub_820D7790) {
  const HandleRef start(ctx.r4.u32);
  const uint32_t point = ctx.r5.u32;
  const HandleRef out(ctx.r6.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const HandleRef local(frame.local(0));
  const uint32_t result = frame.local(8);
  CopyHandle(base, start, local);
  if (IsEndKind(NodeKind(base, local))) {
    ppc::Call(ctx, base, sub_820A88D0, local, 0, local);
    if (!Moved(base, local)) {
      CopyHandle(base, start, local);
      ppc::Call(ctx, base, sub_820A88D0, local, 1, local);
    }
  }
  ppc::Call(ctx, base, sub_820C35E0, local, point, out, 1, 1, result);
}

// Step to a node number along a link chain: from the cursor's first or current handle to the end
// of its chain of links in the given direction, then by the difference between the target number
// and the node number under the cursor's first handle. r3 unused, r4 = route cursor, r5 = target
// number (signed 16 bits), r6 = direction byte, r7 = use-first-handle byte, r8 = output.
PPC_FUNC_IMPL(__imp__sub_820D7868) {
  const uint32_t cursor = ctx.r4.u32;
  const int32_t target = static_cast<int16_t>(ctx.r5.u32);
  const uint32_t direction = ctx.r6.u8 != 0 ? 1 : 0;
  const bool use_first = ctx.r7.u8 != 0;
  const HandleRef out(ctx.r8.u32);
  const HandleRef chosen(use_first
                             ? cursor
                             : cursor + race_world::kRouteHandleStride *
                                            LoadU8(base, cursor + race_world::kRouteCurrentHandle));
  ppc::GuestStackFrame frame(ctx, base, 16);
  const HandleRef local(frame.local(0));
  CopyHandle(base, chosen, local);
  ppc::Call(ctx, base, sub_820A8850, local, direction, local, 0);
  const HandleRef first(cursor);
  const int32_t first_number = static_cast<int16_t>(kNodeCoursePosition.Load(
      base, NodeAt(base, ChainOf(base, first), kHandleNode.Load(base, first))));
  const int16_t offset = static_cast<int16_t>(target - first_number);
  ppc::Call(ctx, base, sub_820C3210, local, offset, out, 0);
}

// Best-fit search: the guided walk from the start handle; when it fails and both flag bytes are
// clear, up to ten further walks from the start of the handle's link chain at offsets 0, 0, -20,
// +20, ... -80, +80 nodes. The first walk that succeeds wins; otherwise the output keeps the
// candidate whose point came nearest (strictly nearer than the start handle's), or the start.
// r3 = start, r4 = point, r5 = output, r6/r7 = the walk's flag bytes, r8 = result word.
PPC_FUNC_IMPL(__imp__sub_820D85F0) {
  const HandleRef start(ctx.r3.u32);
  const uint32_t point = ctx.r4.u32;
  const HandleRef out(ctx.r5.u32);
  const uint8_t flag_a = ctx.r6.u8;
  const uint8_t flag_b = ctx.r7.u8;
  const uint32_t result = ctx.r8.u32;

  ppc::GuestStackFrame frame(ctx, base, 64);
  const HandleRef chain_start(frame.local(0));
  const HandleRef candidate(frame.local(8));
  const uint32_t walk_result = frame.local(16);
  const uint32_t scratch = frame.local(32);

  const Point3 target = LoadPoint3(base, point);
  float best = SquaredDistance(HandlePoint(ctx, base, start, scratch), target);
  ppc::Call(ctx, base, sub_820C35E0, start, point, out, flag_a, flag_b, result);
  if (flag_a != 0 || flag_b != 0 || Moved(base, out)) return;

  CopyHandle(base, start, out);
  ppc::Call(ctx, base, sub_820A8850, start, 0, chain_start, 0);
  for (int32_t pass = 0; pass < 5; ++pass) {
    const int32_t offsets[2] = {-20 * pass, -20 * pass + 40 * pass};
    for (const int32_t offset : offsets) {
      const int32_t wanted = static_cast<int32_t>(kHandleNode.Load(base, chain_start)) + offset;
      ppc::Call(ctx, base, sub_820C3210, chain_start, offset, candidate, 0);
      if (!Moved(base, candidate)) PinFailedStep(base, candidate, wanted);
      ppc::Call(ctx, base, sub_820C35E0, candidate, point, candidate, 0, 0, walk_result);
      if (Moved(base, candidate)) {
        CopyHandle(base, candidate, out);
        StoreU32(base, result, LoadU32(base, walk_result));
        return;
      }
      const float d = SquaredDistance(HandlePoint(ctx, base, candidate, scratch), target);
      if (d < best) {
        best = d;
        CopyHandle(base, candidate, out);
        StoreU32(base, result, LoadU32(base, walk_result));
      }
    }
  }
}

// Side vector of a handle: the graph's forward vector there crossed with the side axis. The
// output's fourth word is left as the local vector had it. r3 = handle, r4 = output.
PPC_FUNC_IMPL(__imp__sub_820D6758) {
  const HandleRef handle(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t local = frame.local(0);
  ppc::Call(ctx, base, sub_820C3418, handle, out);
  StorePoint3(base, local, Cross(LoadPoint3(base, out), LoadPoint3(base, kEdgeAxis)));
  for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, out + i, LoadU32(base, local + i));
}

// Lateral position of a point across the chain of linked graphs at a handle, as a fraction of
// the chain's total width, measured from the first point of the chain's direction-0 end along
// the horizontal unit side vector. r3 = handle, r4 = position; f1 = the fraction.
PPC_FUNC_IMPL(__imp__sub_820D8218) {
  const HandleRef handle(ctx.r3.u32);
  const uint32_t position = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t side = frame.local(0);
  const HandleRef edge(frame.local(16));
  const float width = ppc::Call(ctx, base, sub_820C3120, handle).f32();
  ppc::Call(ctx, base, sub_820D6758, handle, side);
  const Point3 s = LoadPoint3(base, side);
  const float xx = s.x * s.x, zz = s.z * s.z;
  const float r =
      ppc::ReciprocalSqrt(xx + zz, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  const Point3 n{s.x * r, r * LoadF32(base, kZero), s.z * r};
  ppc::Call(ctx, base, sub_820A8850, handle, 0, edge, 0);
  const auto pair = PairAt(base, ChainOf(base, edge), kHandleNode.Load(base, edge));
  const Point3 q = LoadPoint3(base, PointAddress(base, kPairFirst.Load(base, pair)));
  const Point3 p = LoadPoint3(base, position);
  const float along_y = (p.y - q.y) * n.y;
  const float along_z = (p.z - q.z) * n.z;
  const float yz = along_y + along_z;
  const float along_x = (p.x - q.x) * n.x;
  const float sum = yz + along_x;
  ctx.f1.f64 = static_cast<float>(sum / width);
}

// Lateral fraction of a route point: the fraction of the racer body's position at the route
// object's handle, limited by the image's bounds, sets the point from its handle. r3 = route
// object, r4 = route point record.
PPC_FUNC_IMPL(__imp__sub_820D9DA8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  StoreU32(base, object + 548, 16);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t local = frame.local(0);
  const uint32_t racer = LoadU32(base, object + 4);
  const uint32_t body = LoadU32(base, racer + race_world::kSimulationObject.offset);
  const uint32_t frame_record = LoadU32(base, body + 516);
  for (uint32_t i = 0; i < 16; i += 4)
    StoreU32(base, local + i, LoadU32(base, frame_record + 48 + i));
  double f = ppc::Call(ctx, base, sub_820C2E90, object + 468, local, LoadF32(base, kZero)).f32();
  if (static_cast<float>(f - LoadF32(base, 0x82004638)) < 0.0f) f = LoadF64(base, 0x82010E48);
  if (!(static_cast<float>(f - LoadF32(base, 0x8200D778)) < 0.0f)) f = LoadF64(base, 0x82010E40);
  ppc::Call(ctx, base, sub_820AB1E0, object, record, f);
}

// Pass over the nodes 0, 2, ... 14 ahead of the racer's current route handle: the end-node
// routine on end nodes and the link-chain routine in both directions, with distances growing
// with the node count; the pass stops at the first node off the graph. r3 = the object.
PPC_FUNC_IMPL(__imp__sub_820D73A8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t racer = LoadU32(base, object + 80);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const HandleRef local(frame.local(0));
  for (int32_t k = 0; k < 16; k += 2) {
    float a = LoadF32(base, kZero), b = a;
    if (k != 0) {
      a = static_cast<float>(k) * LoadF32(base, 0x8202C4B8);
      b = static_cast<float>(k) * LoadF32(base, 0x8200F9A4);
    }
    CopyHandle(base, HandleRef(race_world::CurrentRouteHandle(base, racer)), local);
    ppc::Call(ctx, base, sub_820C3210, local, k, local, 0);
    if (!Moved(base, local)) return;
    if (IsEndKind(NodeKind(base, local))) ppc::Call(ctx, base, sub_820C1A50, object, local, a, b);
    ppc::Call(ctx, base, sub_820C1DD0, object, local, 0, a, b);
    ppc::Call(ctx, base, sub_820C1DD0, object, local, 1, a, b);
  }
}
