// Small containers of the core services over caller memory: the byte buffer cursor, the linear
// arena, node pools with their pooled lists, the index shuffle array and the sphere tree. Records
// in guest memory, big-endian; every routine takes guest addresses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace containers {

// `ByteBufferCursor` (24 bytes; the state stream calls it its write buffer): transfers either fit
// whole or are refused and remembered in the overflow flag.
struct ByteBufferCursor {
  be<uint32_t> overflow;  // 1 after a refused transfer
  be<uint32_t> base;
  be<uint32_t> position;
  be<uint32_t> mark;  // highest position reached
  be<uint32_t> capacity;
  be<uint32_t> alignment;  // 0 = no padding
};
static_assert(sizeof(ByteBufferCursor) == 24);
static_assert(offsetof(ByteBufferCursor, position) == 8 &&
              offsetof(ByteBufferCursor, alignment) == 20);

// `LinearArena` (28 bytes; the render code's `BufferCursor` and the audio layer's `AudioArena`
// are the same record): a bump allocator over a memory range. The owner's bytes +0 and +4 say
// whether an outside buffer is attached and which block the record owns.
struct LinearArena {
  be<uint8_t> attached;  // 1 when an outside buffer is attached
  uint8_t unused1[3];
  be<uint32_t> owned_block;  // block owned by the record, from the allocator table; 0 for none
  be<uint32_t> start;
  be<uint32_t> end;  // first address after the range
  be<uint32_t> position;
  be<uint32_t> alignment;  // a power of two
  be<uint32_t> last;       // block handed out last, 0 after a refused request
};
static_assert(sizeof(LinearArena) == 28);
static_assert(offsetof(LinearArena, owned_block) == 4 && offsetof(LinearArena, start) == 8 &&
              offsetof(LinearArena, position) == 16 && offsetof(LinearArena, alignment) == 20 &&
              offsetof(LinearArena, last) == 24);

// `NodePool` (20 bytes): equal nodes carved from caller memory.
struct NodePool {
  be<uint32_t> first_node;  // 0 for a pool without nodes
  be<uint32_t> node_size;   // header included (the element size for an empty pool)
  be<uint32_t> node_count;
  be<uint32_t> alignment;
  be<uint32_t> free_head;  // 0 when no node is free
};
static_assert(sizeof(NodePool) == 20);
static_assert(offsetof(NodePool, node_size) == 4 && offsetof(NodePool, free_head) == 16);

// `PoolNode`: the 8-byte header of a pool node; the element follows at +8. On a list `next` is
// the older node and `prev` the newer one (0 at either end); free nodes are chained the same way.
struct PoolNode {
  be<uint32_t> next;
  be<uint32_t> prev;
};
static_assert(sizeof(PoolNode) == 8);
constexpr uint32_t kPoolNodeElement = sizeof(PoolNode);

// `PooledList` (8 bytes; also called a node list): the pool its nodes come from and its newest
// node.
struct PooledList {
  be<uint32_t> pool;
  be<uint32_t> first;  // 0 when empty
};
static_assert(sizeof(PooledList) == 8 && offsetof(PooledList, first) == 4);

// `RandomWordPair`: the two state words of the simulation's generator.
struct RandomWordPair {
  be<uint32_t> s0;
  be<uint32_t> s1;
};
static_assert(sizeof(RandomWordPair) == 8);

// One step of the generator: s0' = (s0 << 16) + (s0's upper half as a signed 16-bit number) + s1,
// s1' = s0' + s1 (modulo 2^32); answers s0'. The audio layer's generator at 0x82D13320 steps the
// same way.
inline uint32_t StepRandom(RandomWordPair& pair) {
  const uint32_t s0 = pair.s0;
  const uint32_t s1 = pair.s1;
  const uint32_t x =
      (s0 << 16) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(s0 >> 16)));
  const uint32_t n0 = x + s1;
  pair.s0 = n0;
  pair.s1 = n0 + s1;
  return n0;
}

// `IndexShuffleArray` (12 bytes): 16-bit indices that are filled and shuffled into one cycle.
struct IndexShuffleArray {
  be<uint32_t> elements;  // array of 16-bit values
  be<int16_t> count;
  uint8_t unused6[2];
  be<uint32_t> generator;  // the `RandomWordPair` the shuffle draws from
};
static_assert(sizeof(IndexShuffleArray) == 12 && offsetof(IndexShuffleArray, count) == 4 &&
              offsetof(IndexShuffleArray, generator) == 8);

// A cell of a circular doubly linked list of the sphere tree; an empty list's head points at
// itself.
struct ListLink {
  be<uint32_t> next;
  be<uint32_t> prev;
};
static_assert(sizeof(ListLink) == 8);

// `SphereTreeNode` (also called `CullingSphere`; 64 bytes for the tree's own nodes): the header
// that every node and every object begins with. Objects are leaves and use only the header.
struct SphereTreeNode {
  be<float> centre[3];
  be<float> radius;
  be<uint32_t> parent;  // 0 for a root or an object outside the tree
  ListLink link;        // in a child, root, pending or free list
  ListLink dirty_link;  // in the dirty list; both words 0 while not in it
  be<int32_t> child_count;
  ListLink children;        // head of the child list (nodes only)
  be<float> slack;          // (parent radius - own radius) squared
  be<uint32_t> owner_word;  // a flat member's word from its owner
  uint8_t unused[8];
};
static_assert(sizeof(SphereTreeNode) == 64);
static_assert(offsetof(SphereTreeNode, radius) == 12 && offsetof(SphereTreeNode, parent) == 16 &&
              offsetof(SphereTreeNode, link) == 20 && offsetof(SphereTreeNode, dirty_link) == 28 &&
              offsetof(SphereTreeNode, child_count) == 36 &&
              offsetof(SphereTreeNode, children) == 40 && offsetof(SphereTreeNode, slack) == 48 &&
              offsetof(SphereTreeNode, owner_word) == 52);

// The lists a node is linked into, as records of their own (their cells' guest addresses).
constexpr rex::SubRecord<SphereTreeNode, ListLink> kNodeLink{offsetof(SphereTreeNode, link)};
constexpr rex::SubRecord<SphereTreeNode, ListLink> kNodeDirtyLink{
    offsetof(SphereTreeNode, dirty_link)};
constexpr rex::SubRecord<SphereTreeNode, ListLink> kNodeChildren{
    offsetof(SphereTreeNode, children)};

// `SphereTree` (also called `CullingSphereSet`; one each in the race world and the cameras), known
// by its fields.
// The node array is `SphereTreeNode`s back to back.
struct SphereTree;
template <typename T>
using TreeField = rex::Field<SphereTree, T>;
// The list heads: nodes without parent; flat members (objects waiting, or too large); nodes to
// refit, linked through their dirty link; nodes not in use.
constexpr rex::SubRecord<SphereTree, ListLink> kTreeRoots{0};
constexpr rex::SubRecord<SphereTree, ListLink> kTreePending{8};
constexpr rex::SubRecord<SphereTree, ListLink> kTreeDirty{16};
constexpr rex::SubRecord<SphereTree, ListLink> kTreeFree{24};
constexpr TreeField<float> kTreeMargin{32};
// Level radius d (1..4): the largest radius a node of level d may grow to.
constexpr TreeField<float> TreeLevelRadius(uint32_t d) { return {32 + 4 * d}; }
constexpr TreeField<uint32_t> kTreeLevelCount{52};
constexpr TreeField<uint32_t> kTreeNodeCount{56};
constexpr TreeField<uint32_t> kTreeFreeCount{60};
constexpr TreeField<int32_t> kTreeMemberCount{64};  // flat members added and not removed
constexpr TreeField<rex::GuestRef<SphereTreeNode>> kTreeNodeArray{68};
constexpr TreeField<uint32_t> kTreeView{80};  // view volume of the visit in progress
constexpr TreeField<uint32_t> kTreeAllCallback{88};
constexpr TreeField<uint32_t> kTreeVisitCallback{92};
constexpr TreeField<uint32_t> kTreeVisit2Callback{96};
constexpr TreeField<uint32_t> kTreeContext{104};

// Image constants of the sphere tree.
constexpr uint32_t kLevelMargin = 0x8200FDBC;  // extra margin per level below
constexpr uint32_t kSlackUpper = 0x82045978;
constexpr uint32_t kSlackLower = 0x8200ED28;
constexpr uint32_t kDefaultLevelRadius[4] = {0x8200F988, 0x82010DDC, 0x8200F9AC, 0x8200F990};

}  // namespace containers
