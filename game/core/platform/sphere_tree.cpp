// The sphere tree (culling sphere set): objects with bounding spheres kept under a few levels of
// bounding-sphere nodes, so that all objects, or those a view volume may show, are visited
// without testing each. Pending (flat) members are visited from their own list.
#include <cmath>

#include "game/core/platform/containers.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace containers;

namespace {

// List cells: next at +0, previous at +4.
uint32_t Next(const uint8_t* base, uint32_t cell) { return LoadU32(base, cell); }
uint32_t Prev(const uint8_t* base, uint32_t cell) { return LoadU32(base, cell + 4); }

// Visits each cell of the ring list at `head`; the next cell is read before the visit, so the
// visit may unlink or move its own cell.
template <typename Visit>
void ForEachCell(const uint8_t* base, uint32_t head, Visit visit) {
  for (uint32_t cell = Next(base, head); cell != head;) {
    const uint32_t next = Next(base, cell);
    visit(cell);
    cell = next;
  }
}

void Unlink(uint8_t* base, uint32_t cell) {
  const uint32_t next = Next(base, cell), prev = Prev(base, cell);
  StoreU32(base, prev, next);
  StoreU32(base, next + 4, prev);
}

void PushFront(uint8_t* base, uint32_t head, uint32_t cell) {
  const uint32_t first = Next(base, head);
  StoreU32(base, cell + 4, head);
  StoreU32(base, cell, first);
  StoreU32(base, first + 4, cell);
  StoreU32(base, head, cell);
}

void MakeEmpty(uint8_t* base, uint32_t head) {
  StoreU32(base, head, head);
  StoreU32(base, head + 4, head);
}

float Radius(const uint8_t* base, uint32_t sphere) { return LoadF32(base, sphere + kSphereRadius); }
float LevelRadius(const uint8_t* base, uint32_t tree, uint32_t d) {
  return LoadF32(base, tree + kTreeLevelRadius + 4 * d);
}
int32_t ChildCount(const uint8_t* base, uint32_t node) {
  return static_cast<int32_t>(LoadU32(base, node + kSphereChildCount));
}

float Distance(const uint8_t* base, uint32_t a, uint32_t b) {
  const float dx = LoadF32(base, a) - LoadF32(base, b);
  const float dy = LoadF32(base, a + 4) - LoadF32(base, b + 4);
  const float dz = LoadF32(base, a + 8) - LoadF32(base, b + 8);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The squared slack of a child under a parent of radius `parent_radius`; a slack within the
// image's bounds counts as the zero constant. Returns whether it did.
bool SetSlack(uint8_t* base, uint32_t child, float parent_radius) {
  float s = parent_radius - Radius(base, child);
  const bool negligible = LoadF32(base, kSlackLower) <= s && s <= LoadF32(base, kSlackUpper);
  if (negligible) s = LoadF32(base, image::kZeroFloat);
  StoreF32(base, child + kSphereSlack, s * s);
  return negligible;
}

// Puts a node at the front of the dirty list unless it is there already.
void MarkDirty(uint8_t* base, uint32_t tree, uint32_t node) {
  if (LoadU32(base, node + kSphereDirtyLink) == 0)
    PushFront(base, tree + kTreeDirty, node + kSphereDirtyLink);
}

// Whether the sphere (centre, radius) lies strictly inside `outer`.
bool StrictlyInside(PPCContext& ctx, uint8_t* base, const float centre[3], float radius,
                    uint32_t outer) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t sphere = frame.local();
  for (int i = 0; i < 3; ++i) StoreF32(base, sphere + 4 * i, centre[i]);
  StoreF32(base, sphere + kSphereRadius, radius);
  ctx.r3.u64 = sphere;
  ctx.r4.u64 = outer;
  sub_82354DC8(ctx, base);
  return ctx.r3.u32 == 2;
}

}  // namespace

// Adds a flat member: r3 = tree, r4 = sphere, r5 = centre (3 floats), r7 = owner's word,
// f1 = radius. The newest member is met first.
PPC_FUNC_IMPL(__imp__sub_8234DD70) {
  const uint32_t tree = ctx.r3.u32, sphere = ctx.r4.u32, centre = ctx.r5.u32;
  for (uint32_t i = 0; i < 12; i += 4) StoreU32(base, sphere + i, LoadU32(base, centre + i));
  StoreU32(base, sphere + kSphereOwnerWord, ctx.r7.u32);
  StoreU32(base, sphere + kSphereParent, 0);
  StoreF32(base, sphere + kSphereRadius, static_cast<float>(ctx.f1.f64));
  StoreU32(base, sphere + kSphereChildCount, 0);
  PushFront(base, tree + kTreePending, sphere + kSphereLink);
  StoreU32(base, tree + kTreeMemberCount, LoadU32(base, tree + kTreeMemberCount) + 1);
}

// Removes a member, flat or in the tree: r3 = tree, r4 = sphere.
PPC_FUNC_IMPL(__imp__sub_8234B730) {
  const uint32_t tree = ctx.r3.u32, sphere = ctx.r4.u32;
  if (LoadU32(base, sphere + kSphereParent) == 0) {
    Unlink(base, sphere + kSphereLink);
  } else {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = sphere;
    sub_82347E28(ctx, base);
  }
  for (uint32_t field :
       {kSphereParent, kSphereLink + 4, kSphereLink, kSphereDirtyLink + 4, kSphereDirtyLink}) {
    StoreU32(base, sphere + field, 0);
  }
  StoreU32(base, tree + kTreeMemberCount, LoadU32(base, tree + kTreeMemberCount) - 1);
}

// Detaches a member from its parent: r3 = tree, r4 = member with a parent. A parent left
// without children is detached in turn and goes to the free list; a parent that keeps children
// is marked for refitting.
PPC_FUNC_IMPL(__imp__sub_82347E28) {
  const uint32_t tree = ctx.r3.u32, member = ctx.r4.u32;
  Unlink(base, member + kSphereLink);
  const uint32_t parent = LoadU32(base, member + kSphereParent);
  StoreU32(base, parent + kSphereChildCount, LoadU32(base, parent + kSphereChildCount) - 1);
  StoreU32(base, member + kSphereParent, 0);
  if (ChildCount(base, parent) != 0) {
    MarkDirty(base, tree, parent);
    return;
  }
  if (LoadU32(base, parent + kSphereParent) != 0) {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = parent;
    sub_82347E28(ctx, base);
  } else {
    Unlink(base, parent + kSphereLink);
  }
  if (LoadU32(base, parent + kSphereDirtyLink) != 0) Unlink(base, parent + kSphereDirtyLink);
  PushFront(base, tree + kTreeFree, parent + kSphereLink);
  StoreU32(base, tree + kTreeFreeCount, LoadU32(base, tree + kTreeFreeCount) + 1);
}

// Set-up: r3 = tree, r4 = level count, r5 = node count, r6 = node array, f1 = margin.
PPC_FUNC_IMPL(__imp__sub_8234B6E8) {
  const uint32_t tree = ctx.r3.u32;
  StoreF32(base, tree + kTreeMargin, static_cast<float>(ctx.f1.f64));
  StoreU32(base, tree + kTreeLevelCount, ctx.r4.u32);
  StoreU32(base, tree + kTreeNodeCount, ctx.r5.u32);
  StoreU32(base, tree + kTreeNodeArray, ctx.r6.u32);
  for (uint32_t d = 1; d <= 4; ++d) {
    StoreU32(base, tree + kTreeLevelRadius + 4 * d, LoadU32(base, kDefaultLevelRadius[d - 1]));
  }
  ctx.r3.u64 = tree;
  sub_82347CD0(ctx, base);
}

// Empties the tree: every node goes to the free list. r3 = tree; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82347CD0) {
  const uint32_t tree = ctx.r3.u32;
  for (uint32_t list : {kTreeRoots, kTreePending, kTreeDirty, kTreeFree})
    MakeEmpty(base, tree + list);
  const uint32_t count = LoadU32(base, tree + kTreeNodeCount);
  StoreU32(base, tree + kTreeFreeCount, count);
  const uint32_t nodes = LoadU32(base, tree + kTreeNodeArray);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t node = nodes + i * kTreeNodeSize;
    StoreU32(base, node + kSphereChildCount, 0);
    StoreU32(base, node + kSphereParent, 0);
    MakeEmpty(base, node + kSphereChildren);
    PushFront(base, tree + kTreeFree, node + kSphereLink);
  }
  StoreU32(base, tree + kTreeMemberCount, 0);
  ctx.r3.u64 = 1;
}

// Level radius i + 1: r3 = tree, r4 = i, f1 = radius.
PPC_FUNC_IMPL(__imp__sub_82347D78) {
  StoreF32(base, ctx.r3.u32 + kTreeLevelRadius + 4 + 4 * ctx.r4.u32,
           static_cast<float>(ctx.f1.f64));
}

// Clears an object's tree fields (+16 to +39): r3 = object.
PPC_FUNC_IMPL(__imp__sub_82347CB0) {
  for (uint32_t offset = kSphereParent; offset < kSphereChildren; offset += 4)
    StoreU32(base, ctx.r3.u32 + offset, 0);
}

// Marks an object as moved: detached from its parent, then pending. r3 = tree, r4 = object.
PPC_FUNC_IMPL(__imp__sub_8234BC38) {
  const uint32_t tree = ctx.r3.u32, object = ctx.r4.u32;
  if (LoadU32(base, object + kSphereParent) != 0) {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = object;
    sub_82347E28(ctx, base);
  }
  PushFront(base, tree + kTreePending, object + kSphereLink);
}

// The per-frame update: r3 = tree. Inserts pending objects, oldest first, while enough nodes
// are free, then refits the nodes on the dirty list.
PPC_FUNC_IMPL(__imp__sub_8234DDD0) {
  const uint32_t tree = ctx.r3.u32;
  const uint32_t k = LoadU32(base, tree + kTreeLevelCount);
  const uint32_t pending = tree + kTreePending;
  for (uint32_t cell = Prev(base, pending); cell != pending;) {
    const uint32_t before = Prev(base, cell);
    const uint32_t object = cell - kSphereLink;
    if (Radius(base, object) < LevelRadius(base, tree, k)) {
      if (LoadU32(base, tree + kTreeFreeCount) < k) break;
      Unlink(base, cell);
      ctx.r3.u64 = tree;
      ctx.r4.u64 = 0;
      ctx.r5.u64 = tree + kTreeRoots;
      ctx.r6.u64 = object;
      ctx.r7.u64 = 1;
      sub_8234B7B8(ctx, base);
    }
    cell = before;
  }
  const uint32_t dirty = tree + kTreeDirty;
  while (Next(base, dirty) != dirty) {
    const uint32_t cell = Prev(base, dirty);
    const uint32_t node = cell - kSphereDirtyLink;
    ctx.r3.u64 = tree;
    ctx.r4.u64 = node;
    sub_8234BA38(ctx, base);
    Unlink(base, cell);
    StoreU32(base, cell, 0);
    StoreU32(base, cell + 4, 0);
  }
}

// Inserts an object at level d: r3 = tree, r4 = parent node or 0, r5 = head of the list searched
// (the root list or the parent's child list), r6 = object, r7 = d. Joins the closest node that can
// hold the object within the level's radius (growing it), or makes a new one.
PPC_FUNC_IMPL(__imp__sub_8234B7B8) {
  const uint32_t tree = ctx.r3.u32, parent = ctx.r4.u32, head = ctx.r5.u32, object = ctx.r6.u32;
  const uint32_t d = ctx.r7.u32;
  const uint32_t k = LoadU32(base, tree + kTreeLevelCount);
  const float below = LoadF32(base, kLevelMargin) * static_cast<float>(static_cast<int32_t>(k - d));
  const float base_radius = LoadF32(base, tree + kTreeMargin) + (Radius(base, object) + below);
  float bound = LevelRadius(base, tree, d);
  uint32_t best = 0;
  for (uint32_t cell = Next(base, head); cell != head; cell = Next(base, cell)) {
    const uint32_t node = cell - kSphereLink;
    const float ext = Distance(base, object, node) + base_radius;
    if (!(ext < bound)) continue;
    if (parent != 0) {
      const float centre[3] = {LoadF32(base, node), LoadF32(base, node + 4),
                               LoadF32(base, node + 8)};
      if (!StrictlyInside(ctx, base, centre, ext, parent)) continue;
    }
    best = node;
    bound = ext;
  }
  bool grew = false;
  if (best == 0) {
    const uint32_t cell = Next(base, tree + kTreeFree);
    Unlink(base, cell);
    StoreU32(base, tree + kTreeFreeCount, LoadU32(base, tree + kTreeFreeCount) - 1);
    best = cell - kSphereLink;
    for (uint32_t i = 0; i < 12; i += 4) StoreU32(base, best + i, LoadU32(base, object + i));
    StoreF32(base, best + kSphereRadius, base_radius);
    StoreU32(base, best + kSphereDirtyLink, 0);
    StoreU32(base, best + kSphereDirtyLink + 4, 0);
    if (parent != 0) {
      ctx.r3.u64 = parent;
      ctx.r4.u64 = best;
      sub_82347D88(ctx, base);
      if (ChildCount(base, parent) >= 2) MarkDirty(base, tree, parent);
    } else {
      PushFront(base, tree + kTreeRoots, best + kSphereLink);
    }
  } else if (Radius(base, best) < bound) {
    StoreF32(base, best + kSphereRadius, bound);
    grew = true;
  }
  if (d == k) {
    ctx.r3.u64 = best;
    ctx.r4.u64 = object;
    sub_82347D88(ctx, base);
    if (grew && ChildCount(base, best) >= 2) MarkDirty(base, tree, best);
  } else {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = best;
    ctx.r5.u64 = best + kSphereChildren;
    ctx.r6.u64 = object;
    ctx.r7.u64 = d + 1;
    sub_8234B7B8(ctx, base);
  }
}

// Attaches a child: r3 = node, r4 = child. r3 = 1 when the child's slack was negligible.
PPC_FUNC_IMPL(__imp__sub_82347D88) {
  const uint32_t node = ctx.r3.u32, child = ctx.r4.u32;
  StoreU32(base, node + kSphereChildCount, LoadU32(base, node + kSphereChildCount) + 1);
  StoreU32(base, child + kSphereParent, node);
  PushFront(base, node + kSphereChildren, child + kSphereLink);
  ctx.r3.u64 = SetSlack(base, child, Radius(base, node)) ? 1 : 0;
}

// Refits a node to its children: r3 = tree, r4 = node. A refit may move and shrink the node,
// never grow it or push it out of its parent.
PPC_FUNC_IMPL(__imp__sub_8234BA38) {
  const uint32_t tree = ctx.r3.u32, node = ctx.r4.u32;
  const uint32_t children = node + kSphereChildren;
  const float zero = LoadF32(base, image::kZeroFloat);
  float sum[3] = {zero, zero, zero};
  for (uint32_t cell = Next(base, children); cell != children; cell = Next(base, cell)) {
    for (int i = 0; i < 3; ++i) sum[i] = sum[i] + LoadF32(base, cell - kSphereLink + 4 * i);
  }
  const float factor = LoadF32(base, image::kOneFloat) / static_cast<float>(ChildCount(base, node));
  float centre[3];
  for (int i = 0; i < 3; ++i) centre[i] = sum[i] * factor;

  const float margin = LoadF32(base, tree + kTreeMargin);
  const float current = Radius(base, node);
  float r = zero;
  for (uint32_t cell = Next(base, children); cell != children; cell = Next(base, cell)) {
    const uint32_t child = cell - kSphereLink;
    const float dx = centre[0] - LoadF32(base, child);
    const float dy = centre[1] - LoadF32(base, child + 4);
    const float dz = centre[2] - LoadF32(base, child + 8);
    const float ext = std::sqrt(dx * dx + dy * dy + dz * dz) + (Radius(base, child) + margin);
    if (ext > r) {
      r = ext;
      if (ext > current) return;
    }
  }
  const uint32_t parent = LoadU32(base, node + kSphereParent);
  if (parent != 0) {
    if (!StrictlyInside(ctx, base, centre, r, parent)) return;
    MarkDirty(base, tree, parent);
  }
  for (int i = 0; i < 3; ++i) StoreF32(base, node + 4 * i, centre[i]);
  StoreF32(base, node + kSphereRadius, r);
  for (uint32_t cell = Next(base, children); cell != children; cell = Next(base, cell)) {
    SetSlack(base, cell - kSphereLink, r);
  }
}

// Visits every object: r3 = tree, r4 = callback F, r5 = context. F(object, context).
PPC_FUNC_IMPL(__imp__sub_8234BCA0) {
  const uint32_t tree = ctx.r3.u32, callback = ctx.r4.u32, context = ctx.r5.u32;
  StoreU32(base, tree + kTreeAllCallback, callback);
  StoreU32(base, tree + kTreeContext, context);
  const uint32_t roots = tree + kTreeRoots;
  ForEachCell(base, roots, [&](uint32_t cell) {
    const uint32_t root = cell - kSphereLink;
    if (ChildCount(base, root) == 0) {
      ppc::CallAddress(ctx, base, callback, root, context);
    } else {
      ForEachCell(base, root + kSphereChildren, [&](uint32_t child) {
        ctx.r3.u64 = tree;
        ctx.r4.u64 = child - kSphereLink;
        sub_82347F48(ctx, base);
      });
    }
  });
  const uint32_t pending = tree + kTreePending;
  ForEachCell(base, pending, [&](uint32_t cell) {
    ppc::CallAddress(ctx, base, callback, cell - kSphereLink, context);
  });
}

// Step of the all-object visit: r3 = tree, r4 = node.
PPC_FUNC_IMPL(__imp__sub_82347F48) {
  const uint32_t tree = ctx.r3.u32, node = ctx.r4.u32;
  if (ChildCount(base, node) == 0) {
    ppc::CallAddress(ctx, base, LoadU32(base, tree + kTreeAllCallback), node,
                     LoadU32(base, tree + kTreeContext));
    return;
  }
  const uint32_t children = node + kSphereChildren;
  ForEachCell(base, children, [&](uint32_t cell) {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = cell - kSphereLink;
    sub_82347F48(ctx, base);
  });
}

// The first visible-object visit: r3 = tree, r4 = view volume, r5 = callback F, r6 = context.
// F(member, visibility, context) for every leaf and pending member the view does not exclude.
// View, callback and context are kept in the tree and read from there for every member, so a
// callback that changes them (a nested visit) changes them for the members that follow.
PPC_FUNC_IMPL(__imp__sub_8234BD58) {
  const uint32_t tree = ctx.r3.u32, view = ctx.r4.u32, callback = ctx.r5.u32, context = ctx.r6.u32;
  StoreU32(base, tree + kTreeVisitCallback, callback);
  StoreU32(base, tree + kTreeContext, context);
  StoreU32(base, tree + kTreeView, view);
  const uint32_t roots = tree + kTreeRoots;
  ForEachCell(base, roots, [&](uint32_t cell) {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = cell - kSphereLink;
    ctx.r5.u64 = 1;
    sub_82347FB0(ctx, base);
  });
  const uint32_t pending = tree + kTreePending;
  ForEachCell(base, pending, [&](uint32_t cell) {
    const uint32_t member = cell - kSphereLink;
    const uint32_t visibility =
        ppc::Call(ctx, base, sub_82359368, member, LoadU32(base, tree + kTreeView)).u32();
    if (visibility != 0) {
      ppc::CallAddress(ctx, base, LoadU32(base, tree + kTreeVisitCallback), member, visibility,
                       LoadU32(base, tree + kTreeContext));
    }
  });
}

// Step of the first visible-object visit: r3 = tree, r4 = node, r5 = mode (1: test the node;
// 2: inside the view, passed down untested).
PPC_FUNC_IMPL(__imp__sub_82347FB0) {
  const uint32_t tree = ctx.r3.u32, node = ctx.r4.u32;
  uint32_t mode = ctx.r5.u32;
  if (mode == 1) {
    ctx.r3.u64 = node;
    ctx.r4.u64 = LoadU32(base, tree + kTreeView);
    sub_82359368(ctx, base);
    mode = ctx.r3.u32;
    if (mode == 0) return;
  }
  if (ChildCount(base, node) == 0) {
    ppc::CallAddress(ctx, base, LoadU32(base, tree + kTreeVisitCallback), node, mode,
                     LoadU32(base, tree + kTreeContext));
    return;
  }
  const uint32_t children = node + kSphereChildren;
  ForEachCell(base, children, [&](uint32_t cell) {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = cell - kSphereLink;
    ctx.r5.u64 = mode;
    sub_82347FB0(ctx, base);
  });
}

// Step of the second visible-object visit: r3 = tree, r4 = node, r5 = state (1: test the node).
// Leaves go to the callback at +96 with (node, state, the test's result record, context). r3 = 0
// when the node is not visible, else what the last callback or nested step left.
PPC_FUNC_IMPL(__imp__sub_82348050) {
  const uint32_t tree = ctx.r3.u32, node = ctx.r4.u32;
  uint32_t state = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t record = frame.local();
  if (state == 1) {
    ctx.r3.u64 = node;
    ctx.r4.u64 = LoadU32(base, tree + kTreeView);
    ctx.r5.u64 = record;
    sub_82354E48(ctx, base);
    state = ctx.r3.u32;
    if (state == 0) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  if (ChildCount(base, node) != 0) {
    const uint32_t children = node + kSphereChildren;
    ForEachCell(base, children, [&](uint32_t cell) {
      ctx.r3.u64 = tree;
      ctx.r4.u64 = cell - kSphereLink;
      ctx.r5.u64 = state;
      sub_82348050(ctx, base);
    });
    return;
  }
  ppc::CallAddress(ctx, base, LoadU32(base, tree + kTreeVisit2Callback), node, state, record,
                   LoadU32(base, tree + kTreeContext));
}

// The second visible-object visit: r3 = tree, r4 = view volume, r5 = callback F, r6 = context.
// Pending members the view does not exclude go to F(member, result record, context).
PPC_FUNC_IMPL(__imp__sub_8234BE10) {
  const uint32_t tree = ctx.r3.u32, view = ctx.r4.u32, callback = ctx.r5.u32, context = ctx.r6.u32;
  StoreU32(base, tree + kTreeView, view);
  StoreU32(base, tree + kTreeVisit2Callback, callback);
  StoreU32(base, tree + kTreeContext, context);
  const uint32_t roots = tree + kTreeRoots;
  ForEachCell(base, roots, [&](uint32_t cell) {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = cell - kSphereLink;
    ctx.r5.u64 = 1;
    sub_82348050(ctx, base);
  });
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t record = frame.local();
  const uint32_t pending = tree + kTreePending;
  ForEachCell(base, pending, [&](uint32_t cell) {
    const uint32_t member = cell - kSphereLink;
    ctx.r3.u64 = member;
    ctx.r4.u64 = view;
    ctx.r5.u64 = record;
    sub_82354E48(ctx, base);
    if (ctx.r3.u32 != 0) ppc::CallAddress(ctx, base, callback, member, record, context);
  });
}
