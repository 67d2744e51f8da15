// Node pools and pooled lists: equal nodes carved from caller memory at set-up, moved between the
// pool's free list and users' lists, never returned to the heap.
#include <cstring>

#include "game/core/platform/containers.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace containers;

namespace {

using PoolRef = GuestRef<NodePool>;
using NodeRef = GuestRef<PoolNode>;
using ListRef = GuestRef<PooledList>;

uint32_t NodeSize(uint32_t element_size, uint32_t alignment) {
  return (element_size + alignment + 7) & (0u - alignment);
}

PoolNode& Node(uint8_t* base, uint32_t node) { return *NodeRef(node).get(base); }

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
  NodePool& pool = *PoolRef(ctx.r3.u32).get(base);
  const uint32_t count = ctx.r4.u32;
  const uint32_t element_size = ctx.r5.u32;
  const uint32_t alignment = ctx.r6.u32 != 0 ? ctx.r6.u32 : 1;
  const uint32_t templ = ctx.r7.u32;
  const uint32_t memory = ctx.r8.u32;
  pool.alignment = alignment;
  if (count == 0) {
    pool.first_node = 0;
    pool.node_size = element_size;
    pool.node_count = 0;
    pool.free_head = 0;
    return;
  }
  const uint32_t stride = NodeSize(element_size, alignment);
  const uint32_t first = ((memory + alignment + 7) & (0u - alignment)) - kPoolNodeElement;
  pool.first_node = first;
  pool.free_head = first;
  Node(base, first).prev = 0;
  uint32_t previous = first;
  for (uint32_t i = 1; i < count; ++i) {
    const uint32_t node = first + i * stride;
    Node(base, previous).next = node;
    Node(base, node).prev = previous;
    previous = node;
  }
  Node(base, previous).next = 0;
  if (templ != 0 && element_size != 0) {
    for (uint32_t node = first; node != 0; node = Node(base, node).next) {
      std::memmove(GuestToHost(base, node + kPoolNodeElement), GuestToHost(base, templ),
                   element_size);
    }
  }
  pool.node_size = stride;
  pool.node_count = count;
}

// List set-up: r3 = list, r4 = pool. The list starts empty.
PPC_FUNC_IMPL(__imp__sub_82347B70) {
  PooledList& list = *ListRef(ctx.r3.u32).get(base);
  list.pool = ctx.r4.u32;
  list.first = 0;
}

// Allocation into a list: r3 = list. Takes the pool's first free node and links it at the front
// of the list; r3 = the node, or 0 when the pool has none free.
PPC_FUNC_IMPL(__imp__sub_82347B80) {
  PooledList& list = *ListRef(ctx.r3.u32).get(base);
  NodePool& pool = *PoolRef(list.pool).get(base);
  const uint32_t node = pool.free_head;
  if (node == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t next_free = Node(base, node).next;
  pool.free_head = next_free;
  if (next_free != 0) Node(base, next_free).prev = 0;
  const uint32_t first = list.first;
  Node(base, node).next = first;
  if (first != 0) Node(base, first).prev = node;
  Node(base, node).prev = 0;
  list.first = node;
  ctx.r3.u64 = node;
}

// Release of one node: r3 = list, r4 = a node of that list. It goes to the front of the pool's
// free list.
PPC_FUNC_IMPL(__imp__sub_82347BE0) {
  PooledList& list = *ListRef(ctx.r3.u32).get(base);
  const uint32_t node = ctx.r4.u32;
  const uint32_t older = Node(base, node).next;
  const uint32_t newer = Node(base, node).prev;
  if (older != 0) Node(base, older).prev = newer;
  if (newer != 0) {
    Node(base, newer).next = older;
    Node(base, node).prev = 0;
  } else {
    list.first = older;
  }
  NodePool& pool = *PoolRef(list.pool).get(base);
  const uint32_t head = pool.free_head;
  Node(base, node).next = head;
  if (head != 0) Node(base, head).prev = node;
  pool.free_head = node;
}

// Release of a whole list: r3 = list. Its nodes go, in their order, to the front of the free list.
PPC_FUNC_IMPL(__imp__sub_82347C58) {
  PooledList& list = *ListRef(ctx.r3.u32).get(base);
  const uint32_t first = list.first;
  if (first == 0) return;
  uint32_t last = first;
  while (Node(base, last).next != 0) last = Node(base, last).next;
  NodePool& pool = *PoolRef(list.pool).get(base);
  const uint32_t head = pool.free_head;
  Node(base, last).next = head;
  if (head != 0) Node(base, head).prev = last;
  pool.free_head = first;
  list.first = 0;
}

// Puts the free list of a pool (r3) into ascending address order. Free nodes are marked with a
// previous link of 1, which no used node holds.
PPC_FUNC_IMPL(__imp__sub_82347AE0) {
  NodePool& pool = *PoolRef(ctx.r3.u32).get(base);
  const uint32_t first = pool.first_node;
  const uint32_t head = pool.free_head;
  if (first == 0 || head == 0) return;
  uint32_t free_count = 0;
  for (uint32_t node = head; node != 0; node = Node(base, node).next) {
    Node(base, node).prev = 1;
    ++free_count;
  }
  const uint32_t stride = pool.node_size;
  uint32_t last = 0;
  uint32_t found = 0;
  for (uint32_t node = first; found < free_count; node += stride) {
    if (Node(base, node).prev != 1) continue;
    if (last == 0) {
      pool.free_head = node;
    } else {
      Node(base, last).next = node;
    }
    Node(base, node).prev = last;
    last = node;
    ++found;
  }
  Node(base, last).next = 0;
}
