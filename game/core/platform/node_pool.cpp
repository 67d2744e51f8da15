// Node pools and pooled lists: equal nodes carved from caller memory at set-up, moved between the
// pool's free list and users' lists, never returned to the heap.
#include <cstring>

#include "game/core/platform/containers.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace containers;

namespace {
uint32_t NodeSize(uint32_t element_size, uint32_t alignment) {
  return (element_size + alignment + 7) & (0u - alignment);
}
}  // namespace

// Bytes a pool needs: r3 = node count, r4 = element size, r5 = alignment (0: none).
PPC_FUNC_IMPL(__imp__sub_82347AB8) {
  const uint32_t n = ctx.r3.u32, s = ctx.r4.u32, a = ctx.r5.u32;
  const uint32_t node_size = a != 0 ? NodeSize(s, a) : s + 8;
  ctx.r3.u64 = static_cast<uint32_t>(a + n * node_size);
}

// Set-up: r3 = pool, r4 = node count, r5 = element size, r6 = alignment (0 = 1), r7 = template
// or 0, r8 = memory. Chains the nodes in address order on the free list; every element is aligned.
PPC_FUNC_IMPL(__imp__sub_823479C0) {
  const uint32_t pool = ctx.r3.u32;
  const uint32_t count = ctx.r4.u32;
  const uint32_t element_size = ctx.r5.u32;
  const uint32_t alignment = ctx.r6.u32 != 0 ? ctx.r6.u32 : 1;
  const uint32_t templ = ctx.r7.u32;
  const uint32_t memory = ctx.r8.u32;
  StoreU32(base, pool + kPoolAlignment, alignment);
  if (count == 0) {
    StoreU32(base, pool + kPoolFirstNode, 0);
    StoreU32(base, pool + kPoolNodeSize, element_size);
    StoreU32(base, pool + kPoolNodeCount, 0);
    StoreU32(base, pool + kPoolFreeHead, 0);
    return;
  }
  const uint32_t stride = NodeSize(element_size, alignment);
  const uint32_t first = ((memory + alignment + 7) & (0u - alignment)) - 8;
  StoreU32(base, pool + kPoolFirstNode, first);
  StoreU32(base, pool + kPoolFreeHead, first);
  StoreU32(base, first + kNodePrev, 0);
  uint32_t previous = first;
  for (uint32_t i = 1; i < count; ++i) {
    const uint32_t node = first + i * stride;
    StoreU32(base, previous + kNodeNext, node);
    StoreU32(base, node + kNodePrev, previous);
    previous = node;
  }
  StoreU32(base, previous + kNodeNext, 0);
  if (templ != 0 && element_size != 0) {
    for (uint32_t node = first; node != 0; node = LoadU32(base, node + kNodeNext)) {
      std::memmove(GuestToHost(base, node + kNodePayload), GuestToHost(base, templ), element_size);
    }
  }
  StoreU32(base, pool + kPoolNodeSize, stride);
  StoreU32(base, pool + kPoolNodeCount, count);
}

// List set-up: r3 = list, r4 = pool. The list starts empty.
PPC_FUNC_IMPL(__imp__sub_82347B70) {
  StoreU32(base, ctx.r3.u32 + kListPool, ctx.r4.u32);
  StoreU32(base, ctx.r3.u32 + kListFirst, 0);
}

// Allocation into a list: r3 = list. Takes the pool's first free node and links it at the front
// of the list; r3 = the node, or 0 when the pool has none free.
PPC_FUNC_IMPL(__imp__sub_82347B80) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t pool = LoadU32(base, list + kListPool);
  const uint32_t node = LoadU32(base, pool + kPoolFreeHead);
  if (node == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t next_free = LoadU32(base, node + kNodeNext);
  StoreU32(base, pool + kPoolFreeHead, next_free);
  if (next_free != 0) StoreU32(base, next_free + kNodePrev, 0);
  const uint32_t first = LoadU32(base, list + kListFirst);
  StoreU32(base, node + kNodeNext, first);
  if (first != 0) StoreU32(base, first + kNodePrev, node);
  StoreU32(base, node + kNodePrev, 0);
  StoreU32(base, list + kListFirst, node);
  ctx.r3.u64 = node;
}

// Release of one node: r3 = list, r4 = a node of that list. It goes to the front of the pool's
// free list.
PPC_FUNC_IMPL(__imp__sub_82347BE0) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t node = ctx.r4.u32;
  const uint32_t older = LoadU32(base, node + kNodeNext);
  const uint32_t newer = LoadU32(base, node + kNodePrev);
  if (older != 0) StoreU32(base, older + kNodePrev, newer);
  if (newer != 0) {
    StoreU32(base, newer + kNodeNext, older);
    StoreU32(base, node + kNodePrev, 0);
  } else {
    StoreU32(base, list + kListFirst, older);
  }
  const uint32_t pool = LoadU32(base, list + kListPool);
  const uint32_t head = LoadU32(base, pool + kPoolFreeHead);
  StoreU32(base, node + kNodeNext, head);
  if (head != 0) StoreU32(base, head + kNodePrev, node);
  StoreU32(base, pool + kPoolFreeHead, node);
}

// Release of a whole list: r3 = list. Its nodes go, in their order, to the front of the free list.
PPC_FUNC_IMPL(__imp__sub_82347C58) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t first = LoadU32(base, list + kListFirst);
  if (first == 0) return;
  uint32_t last = first;
  while (LoadU32(base, last + kNodeNext) != 0) last = LoadU32(base, last + kNodeNext);
  const uint32_t pool = LoadU32(base, list + kListPool);
  const uint32_t head = LoadU32(base, pool + kPoolFreeHead);
  StoreU32(base, last + kNodeNext, head);
  if (head != 0) StoreU32(base, head + kNodePrev, last);
  StoreU32(base, pool + kPoolFreeHead, first);
  StoreU32(base, list + kListFirst, 0);
}

// Puts the free list of a pool (r3) into ascending address order. Free nodes are marked with a
// previous link of 1, which no used node holds.
PPC_FUNC_IMPL(__imp__sub_82347AE0) {
  const uint32_t pool = ctx.r3.u32;
  const uint32_t first = LoadU32(base, pool + kPoolFirstNode);
  const uint32_t head = LoadU32(base, pool + kPoolFreeHead);
  if (first == 0 || head == 0) return;
  uint32_t free_count = 0;
  for (uint32_t node = head; node != 0; node = LoadU32(base, node + kNodeNext)) {
    StoreU32(base, node + kNodePrev, 1);
    ++free_count;
  }
  const uint32_t stride = LoadU32(base, pool + kPoolNodeSize);
  uint32_t last = 0;
  uint32_t found = 0;
  for (uint32_t node = first; found < free_count; node += stride) {
    if (LoadU32(base, node + kNodePrev) != 1) continue;
    if (last == 0) {
      StoreU32(base, pool + kPoolFreeHead, node);
    } else {
      StoreU32(base, last + kNodeNext, node);
    }
    StoreU32(base, node + kNodePrev, last);
    last = node;
    ++found;
  }
  StoreU32(base, last + kNodeNext, 0);
}
