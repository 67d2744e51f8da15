// Positions along the link graph compared: the order of two handles, their distance along a
// chain, the wrapped difference of node indexes, and a position's place in a course range.
#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/route_sections.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;

namespace {

// The span whose half is the window of the course-position order test.
constexpr uint32_t kOrderSpan = 0x82CDFF88;

// B leads A by f: ahead when it leads by less than the window or trails by more than it.
bool AheadWithin(int32_t f, int32_t window) { return f >= 0 ? f < window : f < -window; }

// Running distance at node i of a chain: the base constant at node 0, else entry i - 1.
float DistanceAt(const uint8_t* base, ChainRef chain, uint32_t i) {
  if (i == 0) return LoadF32(base, image::kZeroFloat);
  return LoadF32(base, kChainDistances.Load(base, chain) + kChainDistanceStride * (i - 1));
}

}  // namespace

// 1 when handle B is level with or ahead of handle A: by node index on one chain (any other
// chain counts as ahead), or by course position within half the order span.
// r3 = handle A, r4 = handle B.
PPC_FUNC_IMPL(__imp__sub_820AAF40) {
  const HandleRef a(ctx.r3.u32), b(ctx.r4.u32);
  bool ahead;
  if ((kHandleFlags.Load(base, a) & kHandleByCourse) == 0) {
    if (kHandleChainSlot.Load(base, a) != kHandleChainSlot.Load(base, b)) {
      ahead = true;
    } else {
      const ChainRef chain = ChainOf(base, a);
      const int32_t window = kChainClosed.Load(base, chain) != 0
                                 ? static_cast<int32_t>(kChainNodeCount.Load(base, chain))
                                 : 0x7FFFFFFF;
      const int32_t f = static_cast<int32_t>(kHandleNode.Load(base, b)) -
                        static_cast<int32_t>(kHandleNode.Load(base, a));
      ahead = AheadWithin(f, window);
    }
  } else {
    auto position = [&](HandleRef h) {
      return static_cast<int32_t>(kNodeCoursePosition.Load(
          base, NodeAt(base, ChainOf(base, h), kHandleNode.Load(base, h))));
    };
    const int32_t window = static_cast<int32_t>(LoadU32(base, kOrderSpan)) / 2;
    ahead = AheadWithin(position(b) - position(a), window);
  }
  ctx.r3.u64 = ahead ? 1 : 0;
}

// Distance along A's chain from A to B (B's node taken in A's chain), once round a closed
// chain when B lies before A. r3 = handle A, r4 = handle B.
PPC_FUNC_IMPL(__imp__sub_820AB040) {
  const HandleRef a(ctx.r3.u32), b(ctx.r4.u32);
  const ChainRef chain = ChainOf(base, a);
  const uint16_t ia = kHandleNode.Load(base, a), ib = kHandleNode.Load(base, b);
  const float da = DistanceAt(base, chain, ia), db = DistanceAt(base, chain, ib);
  if (ia <= ib) {
    ctx.f1.f64 = db - da;
    return;
  }
  const uint32_t count = kChainNodeCount.Load(base, chain);
  const float length =
      LoadF32(base, kChainDistances.Load(base, chain) + kChainDistanceStride * (count - 1));
  const float rest = length - da;
  ctx.f1.f64 = db + rest;
}

// A's node index less B's, within half the node count either way on a closed chain.
// r3 = handle A, r4 = handle B.
PPC_FUNC_IMPL(__imp__sub_820AB0D0) {
  const HandleRef a(ctx.r3.u32), b(ctx.r4.u32);
  const ChainRef chain = ChainOf(base, a);
  const int32_t ia = kHandleNode.Load(base, a), ib = kHandleNode.Load(base, b);
  int32_t diff = ia - ib;
  if (kChainClosed.Load(base, chain) != 0) {
    const int32_t count = kChainNodeCount.Load(base, chain);
    const int32_t half = count >> 1;
    if (ia < ib && ib - ia > half) {
      diff += count;
    } else if (ia >= ib && ia - ib >= half) {
      diff -= count;
    }
  }
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(diff));
}

// The length of the owner's course range in slot k and a position's offset from its start,
// both wrapping at the route length; -1 for both when k is 0.
// r3 = owner, r4 = k, r5 = position, r6 = offset word, r7 = length word.
PPC_FUNC_IMPL(__imp__sub_820AB130) {
  const uint32_t owner = ctx.r3.u32;
  const uint32_t k = ctx.r4.u32;
  const int32_t position = ctx.r5.s32;
  const uint32_t offset_word = ctx.r6.u32, length_word = ctx.r7.u32;
  if (k == 0) {
    StoreU32(base, offset_word, 0xFFFFFFFF);
    StoreU32(base, length_word, 0xFFFFFFFF);
    return;
  }
  using namespace race_world;
  const uint16_t id = LoadU16(base, owner + 32 + 2 * k);
  const SectionTableRef table(LoadU32(base, kRouteSectionTableWord));
  const GuestRef<CourseRange> range(kCourseRanges.Load(base, table).address() +
                                    kCourseRangeStride * id);
  const int32_t start = kRangeStart.Load(base, range), end = kRangeEnd.Load(base, range);
  const int32_t route = static_cast<int32_t>(kRouteLength.Load(base, table));
  // 32-bit arithmetic that wraps as the guest's does.
  auto sub = [](int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y));
  };
  auto add = [](int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
  };
  int32_t length, offset = sub(position, start);
  if (end < start) {
    length = add(end, sub(route, start));
    if (offset < 0) offset = add(offset, route);
  } else {
    length = end - start;
  }
  StoreU32(base, length_word, static_cast<uint32_t>(length));
  StoreU32(base, offset_word, static_cast<uint32_t>(offset));
}
