// Judging the link graph ahead by node kinds: the look-ahead scan, the lateral search that
// scores the neighbours on both sides, and the choice between a neighbour and the node ahead.
#include "game/world/graph/link_graph.h"
#include "game/world/stream/graph_handles.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

namespace {

// Scan mask bits.
constexpr uint32_t kIgnoreKinds46 = 1;
constexpr uint32_t kIgnoreKinds13 = 2;
constexpr uint32_t kKinds46Stop = 4;
constexpr uint32_t kBlockedIsClean = 8;

// Scan results.
constexpr uint32_t kScanClean = 0;
constexpr uint32_t kScanStopped = 2;
constexpr uint32_t kScanBlocked = 3;

constexpr uint32_t kBestScore = 10;

uint32_t ScoreOf(uint32_t scan) { return scan == 0 ? 10 : scan == 1 ? 5 : 0; }

uint32_t Scan(PPCContext& ctx, uint8_t* base, HandleRef handle, uint32_t length, uint32_t mask) {
  return ppc::Call(ctx, base, sub_820C3980, handle, length, mask).u32();
}
void LateralSearch(PPCContext& ctx, uint8_t* base, HandleRef source, uint32_t length, HandleRef out,
                   uint8_t refuse_end, uint32_t mask) {
  ppc::Call(ctx, base, sub_820C3AE0, source, length, out, refuse_end, 0u, mask);
}

}  // namespace

// Scan: walks up to N nodes ahead on a copy of the handle and classifies what it meets:
// 0 clean, 1 a counted kind passed, 2 stopped, 3 blocked. r3 = handle, r4 = N (low 16 bits),
// r5 = mask.
PPC_FUNC_IMPL(__imp__sub_820C3980) {
  const HandleRef source(ctx.r3.u32);
  uint16_t remaining = static_cast<uint16_t>(ctx.r4.u32);
  const uint32_t mask = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 8);
  const HandleRef local(frame.local(0));
  StoreU64(base, local.address(), LoadU64(base, source.address()));
  uint32_t flagged = 0;
  if (remaining == 0) {
    ctx.r3.u64 = kScanClean;
    return;
  }
  for (;;) {
    if (!Moved(base, local)) {
      ctx.r3.u64 = (mask & kBlockedIsClean) ? kScanClean : kScanBlocked;
      return;
    }
    const uint8_t kind = NodeKind(base, local);
    const bool bit0 = (kind & 1) != 0, bit2 = (kind & 4) != 0;
    if (bit0 && bit2) {
      ctx.r3.u64 = kScanStopped;
      return;
    }
    if ((mask & kIgnoreKinds46) == 0 && bit2) {
      if (mask & kKinds46Stop) {
        ctx.r3.u64 = kScanStopped;
        return;
      }
      flagged = 1;
    }
    if ((mask & kIgnoreKinds13) == 0 && bit0) flagged = 1;
    Step(ctx, base, local, 1, 0);
    if (--remaining == 0) {
      ctx.r3.u64 = flagged;
      return;
    }
  }
}

// Lateral search: crosses one link per side per round, scores each neighbour by the scan and
// keeps the best (a later one only when strictly better); the destination's moved bit is clear
// when none scored. r3 = source, r4 = scan length, r5 = destination, r6 = refuse-end flag of the
// crossings, r8 = scan mask.
PPC_FUNC_IMPL(__imp__sub_820C3AE0) {
  const HandleRef source(ctx.r3.u32);
  const uint32_t length = ctx.r4.u32 & 0xFFFF;
  const HandleRef out(ctx.r5.u32);
  const uint8_t refuse_end = ctx.r6.u8;
  const uint32_t mask = ctx.r8.u32;

  CopyHandle(base, source, out);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const HandleRef sides[2] = {HandleRef(frame.local(0)), HandleRef(frame.local(8))};
  for (const HandleRef side : sides)
    StoreU64(base, side.address(), LoadU64(base, source.address()));
  bool done[2] = {false, false};
  uint32_t best = 0;
  auto try_side = [&](uint32_t slot) {
    if (!Cross(ctx, base, sides[slot], slot, refuse_end)) {
      done[slot] = true;
      return false;
    }
    const uint32_t score = ScoreOf(Scan(ctx, base, sides[slot], length, mask));
    if (score > best) {
      best = score;
      StoreU64(base, out.address(), LoadU64(base, sides[slot].address()));
    }
    return true;
  };
  for (uint32_t round = 0; round < kMaxGraphRounds && best != kBestScore; ++round) {
    if (done[0] && done[1]) break;
    // Side 1 waits for the next round when side 0's crossing is refused.
    if (!done[0] && !try_side(0)) continue;
    if (!done[1]) try_side(1);
  }
  if (best == 0) ClearMoved(base, out);
}

// Advance or reroute: a sideways neighbour whose own node scores, otherwise the node ahead.
// r3 = source, r4 = destination, left with its moved bit set.
PPC_FUNC_IMPL(__imp__sub_820C4908) {
  const HandleRef source(ctx.r3.u32);
  const HandleRef out(ctx.r4.u32);
  LateralSearch(ctx, base, source, 1, out, 1, kIgnoreKinds13);
  // A second failure of the search and the step would repeat itself unchanged: the destination
  // then stays at the source.
  for (uint32_t round = 0;; ++round) {
    if (Moved(base, out)) return;
    SetMoved(base, out);
    if (Step(ctx, base, out, 1, 1)) return;
    if (round == 1) {
      SetMoved(base, out);
      return;
    }
    LateralSearch(ctx, base, source, 1, out, 0, kIgnoreKinds13);
  }
}
