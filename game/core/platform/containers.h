// Small containers of the core services over caller memory: the byte buffer cursor, the linear
// arena, node pools with their pooled lists, and the sphere tree. Records in guest memory,
// big-endian; every routine takes guest addresses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace containers {

// Image constants shared by these routines: the zero and the unit of their float arithmetic.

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

// `LinearArena` (28 bytes; the render code's `BufferCursor` is the same record): a bump
// allocator over a memory range. Bytes +0 and +4 belong to the owner.
constexpr uint32_t kArenaAttached = 0;    // u8: 1 when an outside buffer is attached
constexpr uint32_t kArenaOwnedBlock = 4;  // block owned by the record, from the allocator table
constexpr uint32_t kArenaStart = 8;
constexpr uint32_t kArenaEnd = 12;
constexpr uint32_t kArenaPosition = 16;
constexpr uint32_t kArenaAlignment = 20;  // a power of two
constexpr uint32_t kArenaLast = 24;       // block handed out last, 0 after a refused request
constexpr uint32_t kArenaSize = 28;

// `NodePool` (20 bytes): equal nodes carved from caller memory.
constexpr uint32_t kPoolFirstNode = 0;
constexpr uint32_t kPoolNodeSize = 4;  // header included (the element size for an empty pool)
constexpr uint32_t kPoolNodeCount = 8;
constexpr uint32_t kPoolAlignment = 12;
constexpr uint32_t kPoolFreeHead = 16;
constexpr uint32_t kPoolSize = 20;

// Pool node: an 8-byte header and the element. On a list +0 is the next (older) node and +4 the
// previous (newer) one.
constexpr uint32_t kNodeNext = 0;
constexpr uint32_t kNodePrev = 4;
constexpr uint32_t kNodePayload = 8;

// `PooledList` (8 bytes; also called a node list): the pool its nodes come from and its newest
// node.
constexpr uint32_t kListPool = 0;
constexpr uint32_t kListFirst = 4;

// `SphereTree` (the culling sphere set of the race world and the cameras). Lists are circular and
// doubly linked through two-word cells (next, previous); an empty list's head points at itself.
constexpr uint32_t kTreeRoots = 0;         // nodes without parent
constexpr uint32_t kTreePending = 8;       // flat members: objects waiting, or too large
constexpr uint32_t kTreeDirty = 16;        // nodes to refit, linked through their second cell
constexpr uint32_t kTreeFree = 24;         // nodes not in use
constexpr uint32_t kTreeMargin = 32;       // float
constexpr uint32_t kTreeLevelRadius = 32;  // float: level d (1..4) at +32 + 4d
constexpr uint32_t kTreeLevelCount = 52;
constexpr uint32_t kTreeNodeCount = 56;
constexpr uint32_t kTreeFreeCount = 60;
constexpr uint32_t kTreeMemberCount = 64;  // s32: flat members added and not removed
constexpr uint32_t kTreeNodeArray = 68;
constexpr uint32_t kTreeView = 80;  // view volume of the visit in progress
constexpr uint32_t kTreeAllCallback = 88;
constexpr uint32_t kTreeVisitCallback = 92;
constexpr uint32_t kTreeVisit2Callback = 96;
constexpr uint32_t kTreeContext = 104;

// `SphereTreeNode` (the culling sphere; 64 bytes for the tree's own nodes): the header that every
// node and every object begins with.
constexpr uint32_t kSphereCentre = 0;  // 3 floats
constexpr uint32_t kSphereRadius = 12;
constexpr uint32_t kSphereParent = 16;
constexpr uint32_t kSphereLink = 20;       // cell in a child, root, pending or free list
constexpr uint32_t kSphereDirtyLink = 28;  // cell in the dirty list; next 0 while not in it
constexpr uint32_t kSphereChildCount = 36;
constexpr uint32_t kSphereChildren = 40;  // head of the child list
constexpr uint32_t kSphereSlack = 48;     // (parent radius - own radius) squared
constexpr uint32_t kSphereOwnerWord = 52;
constexpr uint32_t kTreeNodeSize = 64;

// Image constants of the sphere tree.
constexpr uint32_t kLevelMargin = 0x8200FDBC;  // extra margin per level below
constexpr uint32_t kSlackUpper = 0x82045978;
constexpr uint32_t kSlackLower = 0x8200ED28;
constexpr uint32_t kDefaultLevelRadius[4] = {0x8200F988, 0x82010DDC, 0x8200F9AC, 0x8200F990};

}  // namespace containers
