// Placement of a route point on the link graph: from a start handle it leaves end nodes ahead
// through their links, follows further links the node choice accepts, then puts the point at a
// distance across the chosen node from its first point and walks the point's handle there.
#include <cstdint>
#include <tuple>

#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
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

constexpr uint32_t kPointHandle = 16;
constexpr uint32_t kExtraDistance = 0x8276F99C;
constexpr uint32_t kNearFlag = 499, kExtraFlag = 513;
constexpr uint32_t kEndWithin = 2;

}  // namespace

// r3 = route object, r4 = start handle H, r5 = handle B (its node index is a backward count),
// r6 = mode (1: links of direction 0, else direction 1), r7 = route point record.
PPC_FUNC_IMPL(__imp__sub_820D9890) {
  const uint32_t object = ctx.r3.u32;
  const HandleRef h(ctx.r4.u32), b(ctx.r5.u32);
  const uint32_t direction = ctx.r6.u32 == 1 ? 0 : 1;
  const uint32_t record = ctx.r7.u32;
  const HandleRef record_handle(record + kPointHandle);
  const PlayerRef racer(LoadU32(base, object + 4));

  ppc::GuestStackFrame frame(ctx, base, 64);
  const HandleRef c(frame.local(0)), n(frame.local(8)), k(frame.local(16)), t(frame.local(24));
  const uint32_t target = frame.local(32), result = frame.local(48);
  const auto scan = [&](HandleRef handle) {
    return ppc::Call(ctx, base, sub_820C3980, handle, 8u, 2u).u32();
  };
  const auto walk = [&](HandleRef from, uint8_t refuse_end) {
    ppc::Call(ctx, base, sub_820A8720, from, direction, n, refuse_end);
    return Moved(base, n);
  };
  const auto take = [&](HandleRef handle) {
    ppc::Call(ctx, base, sub_820AAB50, handle, record);
    CopyHandle(base, handle, record_handle);
  };
  // Leaves end nodes through links refusing end nodes, while the road ahead still ends.
  const auto leave = [&](bool test_n) {
    for (uint32_t round = 0; round < kMaxGraphRounds; ++round) {
      if (!walk(c, 1)) return;
      CopyHandle(base, n, c);
      take(c);
      if (scan(test_n ? n : c) == 0) return;
    }
  };

  CopyHandle(base, h, c);
  ppc::Call(ctx, base, sub_820D8568, h, static_cast<int16_t>(-kHandleNode.Load(base, b)), k, 0u);
  const uint16_t node_k = kHandleNode.Load(base, k);
  const uint32_t m = node_k > 20 ? 20 : node_k;

  if (scan(c) == kEndWithin) {
    walk(c, 0);
    if (scan(n) != 0) leave(true);
    if (scan(c) != 0) {
      CopyHandle(base, h, c);
      leave(false);
    }
  }

  CopyHandle(base, c, k);
  walk(k, 0);
  uint32_t s = scan(n);
  for (uint32_t round = 0; round < kMaxGraphRounds && s != kEndWithin; ++round) {
    const auto node = NodeAt(base, ChainOf(base, n), kHandleNode.Load(base, n));
    if (LoadU8(base, node.address() + kNodeLinkOffset) == kNoLink ||
        LoadU8(base, node.address() + kNodeLinkOffset + 1) == kNoLink) {
      break;
    }
    walk(k, 0);
    if (s == 1) {
      CopyHandle(base, n, k);
    } else {
      if (ppc::Call(ctx, base, sub_820C4D78, object, b, n, m).u8() == 0) break;
      CopyHandle(base, n, c);
      take(c);
      CopyHandle(base, n, k);
    }
    walk(k, 0);
    s = scan(n);
  }

  const float k0 = LoadF32(base, image::kZeroFloat);
  float distance = kHandleChainSlot.Load(base, c) == kHandleChainSlot.Load(base, k)
                       ? kSampleWeightRow1.Load(base, racer)
                       : k0;
  if (LoadU8(base, object + kNearFlag) != 0)
    distance = distance + kSampleWeightRow1.Load(base, racer);
  if (LoadU8(base, object + kExtraFlag) != 0) distance = distance + LoadF32(base, kExtraDistance);

  auto [first, second] = SectionPoints(base, c, kHandleNode.Load(base, c));
  if (first == second) {
    ppc::Call(ctx, base, sub_820C3210, c, -1, t, 0u);
    if (!Moved(base, t)) ppc::Call(ctx, base, sub_820C3210, c, 1, t, 0u);
    CopyHandle(base, t, c);
    std::tie(first, second) = SectionPoints(base, c, kHandleNode.Load(base, c));
  }
  const Point3 p0 = LoadPoint3(base, PointAddress(base, first));
  const Point3 p1 = LoadPoint3(base, PointAddress(base, second));
  const Point3 v = Sub(p1, p0);
  const float yz = v.y * v.y + v.z * v.z;
  const float r =
      ppc::ReciprocalSqrt(yz + v.x * v.x, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  StorePoint3(
      base, target,
      {p0.x + (v.x * r) * distance, p0.y + (v.y * r) * distance, p0.z + (v.z * r) * distance});
  CopyHandle(base, record_handle, k);
  ppc::Call(ctx, base, sub_820C35E0, k, target, k, 0u, 0u, result);
  for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, record + i, LoadU32(base, target + i));
  CopyHandle(base, k, record_handle);
}
