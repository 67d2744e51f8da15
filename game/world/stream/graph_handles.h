// Small helpers over link-graph handles shared by the graph steps, scans, measures and trackers.
#pragma once

#include <cstdint>
#include <utility>

#include "game/world/graph/link_graph.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace graph_handles {

using link_graph::HandleRef;

inline bool Moved(const uint8_t* base, HandleRef handle) {
  return (link_graph::kHandleFlags.Load(base, handle) & link_graph::kHandleValid) != 0;
}
inline void SetMoved(uint8_t* base, HandleRef handle) {
  link_graph::kHandleFlags.Store(
      base, handle, link_graph::kHandleFlags.Load(base, handle) | link_graph::kHandleValid);
}
inline void ClearMoved(uint8_t* base, HandleRef handle) {
  link_graph::kHandleFlags.Store(
      base, handle, link_graph::kHandleFlags.Load(base, handle) & ~link_graph::kHandleValid);
}
// Copies words +0 and +4 of a handle.
inline void CopyHandle(uint8_t* base, HandleRef from, HandleRef to) {
  rex::StoreU32(base, to.address(), rex::LoadU32(base, from.address()));
  rex::StoreU32(base, to.address() + 4, rex::LoadU32(base, from.address() + 4));
}
// The kind (low 3 bits) of the node under a handle.
inline uint8_t NodeKind(const uint8_t* base, HandleRef handle) {
  const auto chain = link_graph::ChainOf(base, handle);
  return link_graph::kNodeKind.Load(
             base, link_graph::NodeAt(base, chain, link_graph::kHandleNode.Load(base, handle))) &
         link_graph::kNodeKindMask;
}
inline bool IsEndKind(uint8_t kind) {
  return (kind & link_graph::kEndKindBits) == link_graph::kEndKindBits;
}

// Steps a handle in place inside its graph; true when it moved.
inline bool Step(PPCContext& ctx, uint8_t* base, HandleRef handle, int32_t count,
                 uint8_t refuse_end) {
  rex::ppc::Call(ctx, base, sub_820C3210, handle, count, handle, refuse_end);
  return Moved(base, handle);
}
// Crosses a handle in place through a link slot; true when it moved.
inline bool Cross(PPCContext& ctx, uint8_t* base, HandleRef handle, uint32_t slot,
                  uint8_t refuse_end) {
  rex::ppc::Call(ctx, base, sub_820A8720, handle, slot, handle, refuse_end);
  return Moved(base, handle);
}

// The first and second point of section i of the handle's graph.
inline std::pair<uint32_t, uint32_t> SectionPoints(const uint8_t* base, HandleRef handle,
                                                   uint32_t i) {
  const auto pair = link_graph::PairAt(base, link_graph::ChainOf(base, handle), i);
  return {link_graph::kPairFirst.Load(base, pair), link_graph::kPairSecond.Load(base, pair)};
}

// A vector scaled to unit length by the reciprocal square root of its squared length, with two
// refinements and the image's constants.
constexpr uint32_t kRsqrtOne = 0x8200ED18;   // double
constexpr uint32_t kRsqrtHalf = 0x8200ED20;  // double
inline link_graph::Point3 Normalised(const uint8_t* base, const link_graph::Point3& v) {
  const float xx = v.x * v.x, yy = v.y * v.y, zz = v.z * v.z;
  const float s = xx + yy + zz;
  const float k =
      rex::ppc::ReciprocalSqrt(s, 2, rex::LoadF64(base, kRsqrtOne), rex::LoadF64(base, kRsqrtHalf));
  return {v.x * k, v.y * k, v.z * k};
}

// Links that lead around in a circle would keep a walk over them going forever: none of these
// walks takes more rounds than this.
constexpr uint32_t kMaxGraphRounds = 65536;

}  // namespace graph_handles
