// Stepped search along a piece: from the end of a slot chain, candidates at a start offset and
// then at every stride are offered to the node choice, until it chooses a node beside one.
#include <cstdint>

#include "game/world/graph/link_graph.h"
#include "game/world/stream/graph_handles.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

// r3 = caller's object, r4 = start handle, r5 = output handle, r6 = result word, r7 = slot
// selector, r8 = start offset, r9 = stride, r10 = link entry. Answers 1 when a node was chosen
// (the result word then counts the stride candidates passed over), else 0.
PPC_FUNC_IMPL(__imp__sub_820E6A58) {
  const uint32_t object = ctx.r3.u32;
  const HandleRef start(ctx.r4.u32);
  const uint32_t out = ctx.r5.u32;
  const uint32_t result = ctx.r6.u32;
  const uint32_t slot = ctx.r7.u8 != 0 ? 1 : 0;
  const int16_t offset = static_cast<int16_t>(ctx.r8.u32);
  const int16_t stride = static_cast<int16_t>(ctx.r9.u32);
  const uint32_t entry = ctx.r10.u32;

  ppc::GuestStackFrame frame(ctx, base, 16);
  const HandleRef candidate(frame.local(0));
  CopyHandle(base, start, candidate);
  ppc::Call(ctx, base, sub_820A8850, candidate, slot, candidate, 0u);
  ppc::Call(ctx, base, sub_820D8568, candidate, offset, candidate, 0u);
  const auto choose = [&](HandleRef reference) {
    return ppc::Call(ctx, base, sub_820BD210, object, reference, candidate, out, entry).u8() != 0;
  };
  if (choose(start)) {
    StoreU32(base, result, 0);
    ctx.r3.u64 = 1;
    return;
  }
  const ChainRef chain = ChainOf(base, candidate);
  const bool loop = kChainClosed.Load(base, chain) != 0;
  const int32_t count = kChainNodeCount.Load(base, chain);
  // A loop on which nothing is chosen would be walked for ever: one pass over it is enough.
  const int32_t limit = loop ? count : INT32_MAX;
  for (int32_t misses = 0; misses < limit; ++misses) {
    if (!loop) {
      const int32_t index = kHandleNode.Load(base, candidate);
      if ((stride > 0 && index >= count - 1) || stride == 0 || (stride < 0 && index == 0)) break;
    }
    ppc::Call(ctx, base, sub_820D8568, candidate, stride, candidate, 0u);
    if (choose(candidate)) {
      StoreU32(base, result, static_cast<uint32_t>(misses));
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}
