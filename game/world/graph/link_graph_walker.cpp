// The link graph walker: one step across a link, the loops built on it, node kind tests, the
// handle setter, point fetches, the node index wrap and the running distance along a chain.
#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;

namespace {

// Links that run in a circle would keep the loops below stepping forever: none takes more steps
// than this.
constexpr uint32_t kMaxLinkSteps = 65536;

bool IsValid(const uint8_t* base, HandleRef handle) {
  return (kHandleFlags.Load(base, handle) & kHandleValid) != 0;
}
void SetValid(uint8_t* base, HandleRef handle) {
  kHandleFlags.Store(base, handle, kHandleFlags.Load(base, handle) | kHandleValid);
}
void ClearValid(uint8_t* base, HandleRef handle) {
  kHandleFlags.Store(base, handle, kHandleFlags.Load(base, handle) & ~kHandleValid);
}
uint8_t KindOf(const uint8_t* base, HandleRef handle) {
  const ChainRef chain = ChainOf(base, handle);
  return kNodeKind.Load(base, NodeAt(base, chain, kHandleNode.Load(base, handle)));
}
// Copies the point of the handle's node named by the pair field (first or second index).
void CopyNodePoint(uint8_t* base, HandleRef handle, const Field<NodePointPair, uint16_t>& which,
                   uint32_t out) {
  const ChainRef chain = ChainOf(base, handle);
  const uint32_t point =
      PointAddress(base, which.Load(base, PairAt(base, chain, kHandleNode.Load(base, handle))));
  StoreU64(base, out, LoadU64(base, point));
  StoreU64(base, out + 8, LoadU64(base, point + 8));
}

}  // namespace

// Walker: steps handle H across its node's link in direction d into O (which may be H). With
// the stop flag set, a step onto an end node fails. A failed step writes H back with its valid
// bit cleared. r3 = H, r4 = d, r5 = O, r6 = stop flag.
PPC_FUNC_IMPL(__imp__sub_820A8720) {
  const HandleRef from(ctx.r3.u32);
  const uint32_t direction = ctx.r4.u32;
  const HandleRef out(ctx.r5.u32);
  const bool stop_at_end = ctx.r6.u8 != 0;

  const uint64_t fallback = LoadU64(base, from.address());
  const uint8_t flags = kHandleFlags.Load(base, from);
  const uint32_t node = NodeAt(base, ChainOf(base, from), kHandleNode.Load(base, from)).address();
  const uint8_t link = LoadU8(base, node + kNodeLinkOffset + direction);
  if (link != kNoLink) {
    const uint32_t entry = kLinkEntries + kLinkEntryStride * link;
    const uint16_t target = LoadU16(base, node + kNodeLinkTargetOffset + 2 * direction);
    kHandleChainSlot.Store(base, out, entry);
    kHandleNode.Store(base, out, target);
    kHandleFlags.Store(base, out, flags | kHandleValid);
    if (!stop_at_end) return;
    const uint8_t kind = kNodeKind.Load(base, NodeAt(base, ChainAtSlot(base, entry), target));
    if ((kind & kEndKindBits) != kEndKindBits) return;
  }
  StoreU64(base, out.address(), fallback);
  ClearValid(base, out);
}

// Walks from H in direction d as far as the walker goes; O ends valid at the last position
// reached. r3 = H, r4 = d, r5 = O, r6 = stop flag.
PPC_FUNC_IMPL(__imp__sub_820A8850) {
  const HandleRef from(ctx.r3.u32);
  const uint32_t direction = ctx.r4.u32;
  const HandleRef out(ctx.r5.u32);
  const uint8_t stop = ctx.r6.u8;
  StoreU64(base, out.address(), LoadU64(base, from.address()));
  for (uint32_t steps = 0; IsValid(base, out) && steps < kMaxLinkSteps; ++steps) {
    ppc::Call(ctx, base, sub_820A8720, out, direction, out, stop);
  }
  SetValid(base, out);
}

// Moves H across links in direction d until its node is not an end node; a missing link stops
// at the last end node with the valid bit clear. r3 = H, r4 = d, r5 = O.
PPC_FUNC_IMPL(__imp__sub_820A88D0) {
  const HandleRef from(ctx.r3.u32);
  const uint32_t direction = ctx.r4.u32;
  const HandleRef out(ctx.r5.u32);
  StoreU64(base, out.address(), LoadU64(base, from.address()));
  for (uint32_t steps = 0; ppc::Call(ctx, base, sub_820A5DF0, out).u32() == 0; ++steps) {
    if (steps == kMaxLinkSteps) {
      ClearValid(base, out);
      return;
    }
    ppc::Call(ctx, base, sub_820A8720, out, direction, out, 0u);
    if (!IsValid(base, out)) return;
  }
}

// Searches along the links from O, direction 0 first and then direction 1, for a position on
// the target's chain slot. r4 = address of the target's chain slot word, r5 = O (in and out),
// r6 = stop flag.
PPC_FUNC_IMPL(__imp__sub_820A8968) {
  const uint32_t target_slot = LoadU32(base, ctx.r4.u32);
  const HandleRef out(ctx.r5.u32);
  const uint8_t stop = ctx.r6.u8;

  ppc::GuestStackFrame frame(ctx, base, 16);
  const HandleRef local(frame.local(0));
  // Follows direction d from *O until a position on the target slot; false when a step fails
  // (or the links run in a circle without reaching it).
  auto search = [&](uint32_t direction) {
    StoreU64(base, local.address(), LoadU64(base, out.address()));
    for (uint32_t steps = 0; IsValid(base, local) && steps <= kMaxLinkSteps; ++steps) {
      if (kHandleChainSlot.Load(base, local) == target_slot) return true;
      ppc::Call(ctx, base, sub_820A8720, local, direction, local, stop);
    }
    return false;
  };
  if (!search(0) && !search(1)) ClearValid(base, local);
  StoreU64(base, out.address(), LoadU64(base, local.address()));
}

// 1 when every handle of the list is valid (or the list is empty). r3 = list.
PPC_FUNC_IMPL(__imp__sub_820A8808) {
  const GuestRef<LinkHandleList> list(ctx.r3.u32);
  const uint8_t count = kListCount.Load(base, list);
  for (uint32_t i = 0; i < count; ++i) {
    if (!IsValid(base, HandleRef(list + kListEntryStride * i))) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ctx.r3.u64 = 1;
}

// Node index wrap: 1 when the signed index v lies in the chain or was wrapped into it (closed
// chains), 0 when it lies outside an open chain. r3 = handle, r4 = address of v.
PPC_FUNC_IMPL(__imp__sub_820A8A60) {
  const HandleRef handle(ctx.r3.u32);
  const uint32_t index_address = ctx.r4.u32;
  const ChainRef chain = ChainOf(base, handle);
  const int32_t count = kChainNodeCount.Load(base, chain);
  const int32_t v = static_cast<int32_t>(LoadU32(base, index_address));
  if (v >= 0 && v < count) {
    ctx.r3.u64 = 1;
    return;
  }
  if (kChainClosed.Load(base, chain) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  // One wrap: brings every index from -count upward into range. Below -count the remainder
  // stays negative, as the guest's does.
  const int32_t shifted = static_cast<int32_t>(static_cast<uint32_t>(v) + count);
  const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(shifted) -
                                               static_cast<uint32_t>(ppc::DivS32(shifted, count)) *
                                                   static_cast<uint32_t>(count));
  StoreU32(base, index_address, static_cast<uint32_t>(wrapped));
  ctx.r3.u64 = 1;
}

// 0 when the handle's node is an end node (kind 5 or 7), else 1. r3 = handle.
PPC_FUNC_IMPL(__imp__sub_820A5DF0) {
  const uint8_t kind = KindOf(base, HandleRef(ctx.r3.u32)) & kNodeKindMask;
  ctx.r3.u64 = (kind == 5 || kind == 7) ? 0 : 1;
}

// 1 when the handle's node is of kind 1 or 3, else 0. r3 = handle.
PPC_FUNC_IMPL(__imp__sub_820A5E38) {
  const uint8_t kind = KindOf(base, HandleRef(ctx.r3.u32)) & kNodeKindMask;
  ctx.r3.u64 = (kind == 1 || kind == 3) ? 1 : 0;
}

// Clears the handle's valid bit. r3 = handle.
PPC_FUNC_IMPL(__imp__sub_820A5E80) { ClearValid(base, HandleRef(ctx.r3.u32)); }

// Sets a handle to a chain slot and node index, with the flags of another handle and the valid
// bit set; byte +7 is left. r3 = handle, r4 = chain slot, r5 = node index, r6 = flags source.
PPC_FUNC_IMPL(__imp__sub_820A5E90) {
  const HandleRef handle(ctx.r3.u32);
  const uint32_t slot = ctx.r4.u32;
  const uint16_t node = static_cast<uint16_t>(ctx.r5.u32);
  const HandleRef flags_from(ctx.r6.u32);
  const uint8_t flags = kHandleFlags.Load(base, flags_from);
  kHandleChainSlot.Store(base, handle, slot);
  kHandleNode.Store(base, handle, node);
  kHandleFlags.Store(base, handle, flags | kHandleValid);
}

// Copies the node's A-side point. r3 = handle, r4 = 16-byte output.
PPC_FUNC_IMPL(__imp__sub_820A86D8) {
  CopyNodePoint(base, HandleRef(ctx.r3.u32), kPairFirst, ctx.r4.u32);
}

// Copies the node's B-side point. r3 = handle, r4 = 16-byte output.
PPC_FUNC_IMPL(__imp__sub_820A8688) {
  CopyNodePoint(base, HandleRef(ctx.r3.u32), kPairSecond, ctx.r4.u32);
}

// Running distance along a chain at a fractional node position x, interpolated between the
// distances at whole positions; the last entry holds from the node count on.
// r3 = chain slot, f1 = x.
PPC_FUNC_IMPL(__imp__sub_820A85F8) {
  const ChainRef chain = ChainAtSlot(base, ctx.r3.u32);
  const float x = static_cast<float>(ctx.f1.f64);
  const uint32_t j = static_cast<uint16_t>(ppc::TruncToS32(x));
  const uint32_t count = kChainNodeCount.Load(base, chain);
  const uint32_t m = j < count ? j : count;
  const uint32_t distances = kChainDistances.Load(base, chain);
  const float v0 = m == 0 ? LoadF32(base, image::kZeroFloat)
                          : LoadF32(base, distances + kChainDistanceStride * (m - 1));
  if (m >= count) {
    ctx.f1.f64 = v0;
    return;
  }
  const float next = LoadF32(base, distances + kChainDistanceStride * m);
  const float span = next - v0;
  const float along = x - static_cast<float>(m);
  const float scaled = span * along;
  ctx.f1.f64 = static_cast<float>(v0 + scaled);
}
