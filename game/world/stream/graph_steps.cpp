// Moves on the link graph: the step inside one graph, the locate walk that steps and crosses
// links until a position lies within the handle's node, and the move by a node count that
// detours through neighbouring graphs and crosses back.
#include "game/world/graph/link_graph.h"
#include "game/world/stream/graph_handles.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

namespace {

// Bits of the side mask of a position against a handle's node.
constexpr uint32_t kSideCrossSlot0 = 0x1;
constexpr uint32_t kSideCrossSlot1 = 0x2;
constexpr uint32_t kSideStepForward = 0x4;
constexpr uint32_t kSideStepBack = 0x8;

// Net sideways count of a crossing: slot 0 counts -1, slot 1 +1.
int32_t SidewaysOf(uint32_t slot) { return slot == 0 ? -1 : 1; }

}  // namespace

// Step: moves a handle by a signed node count inside its graph, wrapping on closed graphs. A
// step off an open graph, or onto an end node when refused, leaves the destination equal to the
// source with the moved bit clear. r3 = source, r4 = count (low 16 bits, signed),
// r5 = destination (may be the source), r6 = refuse-end flag.
PPC_FUNC_IMPL(__imp__sub_820C3210) {
  const HandleRef source(ctx.r3.u32);
  const int32_t count = static_cast<int16_t>(ctx.r4.u32);
  const HandleRef out(ctx.r5.u32);
  const uint8_t refuse_end = ctx.r6.u8;

  ppc::GuestStackFrame frame(ctx, base, 16);
  const HandleRef copy(frame.local(0));
  const uint32_t candidate = frame.local(8);
  StoreU64(base, copy.address(), LoadU64(base, source.address()));
  const int32_t index = static_cast<int32_t>(kHandleNode.Load(base, copy)) + count;
  StoreU32(base, candidate, static_cast<uint32_t>(index));

  const uint32_t slot = kHandleChainSlot.Load(base, copy);
  // A closed graph without nodes has no index to wrap to.
  const bool in_graph = kChainNodeCount.Load(base, ChainAtSlot(base, slot)) != 0 &&
                        ppc::Call(ctx, base, sub_820A8A60, copy, candidate).u32() != 0;
  if (in_graph) {
    ppc::Call(ctx, base, sub_820A5E90, out, slot, LoadU32(base, candidate) & 0xFFFFu, copy);
    if (refuse_end == 0 || ppc::Call(ctx, base, sub_820A5DF0, out).u32() != 0) return;
  }
  StoreU32(base, out.address(), LoadU32(base, copy.address()));
  StoreU32(base, out.address() + 4, LoadU32(base, copy.address() + 4));
  ppc::Call(ctx, base, sub_820A5E80, out);
}

// Locate: steps and crosses links from the source until the position lies within the
// destination's node. The result word is 0 when located, else the last side mask, and the moved
// bit is then clear. r3 = source, r4 = position, r5 = destination, r6 = refuse-end flag of the
// crossings, r7 = refuse-end flag of the steps, r8 = result word.
PPC_FUNC_IMPL(__imp__sub_820C35E0) {
  const HandleRef source(ctx.r3.u32);
  const uint32_t position = ctx.r4.u32;
  const HandleRef out(ctx.r5.u32);
  const uint8_t cross_refuse_end = ctx.r6.u8;
  const uint8_t step_refuse_end = ctx.r7.u8;
  const uint32_t result = ctx.r8.u32;

  CopyHandle(base, source, out);
  StoreU32(base, result, 0);
  bool stepping = true;
  bool step_refused = false;
  bool cross_refused = false;
  uint32_t mask = 0;
  for (uint32_t round = 0; round < kMaxGraphRounds; ++round) {
    mask = ppc::Call(ctx, base, sub_820A9700, out, position).u32();
    if (mask == 0) return;
    if (stepping) {
      const int32_t delta = (mask & kSideStepForward) ? 1 : (mask & kSideStepBack) ? -1 : 0;
      if (delta == 0) {
        if (cross_refused) break;
        stepping = false;
        continue;
      }
      if (Step(ctx, base, out, delta, step_refuse_end)) {
        cross_refused = false;
        continue;
      }
      if (cross_refused) break;
      SetMoved(base, out);
      step_refused = true;
      stepping = false;
    } else {
      if ((mask & (kSideCrossSlot0 | kSideCrossSlot1)) == 0) {
        if (step_refused) break;
        stepping = true;
        continue;
      }
      const uint32_t slot = (mask & kSideCrossSlot0) ? 0 : 1;
      if (Cross(ctx, base, out, slot, cross_refuse_end)) {
        step_refused = false;
        continue;
      }
      if (step_refused) break;
      SetMoved(base, out);
      cross_refused = true;
      stepping = true;
    }
  }
  StoreU32(base, result, mask);
  ClearMoved(base, out);
}

// Move by a node count: steps towards the count, detouring through a neighbouring graph where
// the graph ends, then crosses back as far sideways as it started. The moved bit is clear only
// when both crossings of one detour were refused. r3 = source, r4 = signed count,
// r5 = destination, r6 = refuse-end flag of the crossings, r7 = refuse-end flag of the steps.
PPC_FUNC_IMPL(__imp__sub_820C37C8) {
  const HandleRef source(ctx.r3.u32);
  int32_t count = static_cast<int32_t>(ctx.r4.u32);
  const HandleRef out(ctx.r5.u32);
  const uint8_t cross_refuse_end = ctx.r6.u8;
  const uint8_t step_refuse_end = ctx.r7.u8;

  CopyHandle(base, source, out);
  if (count == 0) return;
  int32_t sideways = 0;
  uint32_t tries = 0;
  bool stepping = true;
  while (count != 0 && tries <= 1) {
    if (stepping) {
      const int32_t direction = count > 0 ? 1 : -1;
      if (Step(ctx, base, out, direction, step_refuse_end)) {
        tries = 0;
        count -= direction;
      } else {
        SetMoved(base, out);
        stepping = false;
      }
      continue;
    }
    ++tries;
    // Crossings lead back towards the starting graph first.
    const uint32_t first = sideways >= 1 ? 0 : 1;
    if (Cross(ctx, base, out, first, cross_refuse_end)) {
      sideways += SidewaysOf(first);
      stepping = true;
      continue;
    }
    SetMoved(base, out);
    const uint32_t second = 1 - first;
    if (!Cross(ctx, base, out, second, cross_refuse_end)) break;
    sideways += SidewaysOf(second);
    stepping = true;
  }
  while (sideways != 0) {
    const uint32_t slot = sideways > 0 ? 0 : 1;
    if (!Cross(ctx, base, out, slot, cross_refuse_end)) {
      SetMoved(base, out);
      return;
    }
    sideways += SidewaysOf(slot);
  }
}
