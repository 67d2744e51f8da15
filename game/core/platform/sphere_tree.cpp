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

using TreeRef = GuestRef<SphereTree>;
using NodeRef = GuestRef<SphereTreeNode>;
using LinkRef = GuestRef<ListLink>;
using NodeList = rex::SubRecord<SphereTreeNode, ListLink>;

LinkRef Next(uint8_t* base, LinkRef cell) { return LinkRef(cell.get(base)->next); }
LinkRef Prev(uint8_t* base, LinkRef cell) { return LinkRef(cell.get(base)->prev); }

// The member whose cell of list `list` is `cell`.
NodeRef MemberOf(LinkRef cell, NodeList list = kNodeLink) {
  return NodeRef(cell.address() - list.offset);
}

// Visits each member of the ring list at `head` (linked through their `kNodeLink` cell); the next
// cell is read before the visit, so the visit may unlink or move its own cell.
template <typename Visit>
void ForEachMember(uint8_t* base, LinkRef head, Visit visit) {
  for (LinkRef cell = Next(base, head); cell != head;) {
    const LinkRef next = Next(base, cell);
    visit(MemberOf(cell));
    cell = next;
  }
}

void Unlink(uint8_t* base, LinkRef cell) {
  const LinkRef next = Next(base, cell), prev = Prev(base, cell);
  prev.get(base)->next = next.address();
  next.get(base)->prev = prev.address();
}

void PushFront(uint8_t* base, LinkRef head, LinkRef cell) {
  const LinkRef first = Next(base, head);
  cell.get(base)->prev = head.address();
  cell.get(base)->next = first.address();
  first.get(base)->prev = cell.address();
  head.get(base)->next = cell.address();
}

void MakeEmpty(uint8_t* base, LinkRef head) {
  head.get(base)->next = head.address();
  head.get(base)->prev = head.address();
}

float Radius(uint8_t* base, NodeRef sphere) { return sphere.get(base)->radius; }
int32_t ChildCount(uint8_t* base, NodeRef node) { return node.get(base)->child_count; }
float LevelRadius(const uint8_t* base, TreeRef tree, uint32_t d) {
  return TreeLevelRadius(d).Load(base, tree);
}

float Distance(uint8_t* base, NodeRef a, NodeRef b) {
  const SphereTreeNode& p = *a.get(base);
  const SphereTreeNode& q = *b.get(base);
  const float dx = p.centre[0] - q.centre[0];
  const float dy = p.centre[1] - q.centre[1];
  const float dz = p.centre[2] - q.centre[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The squared slack of a child under a parent of radius `parent_radius`; a slack within the
// image's bounds counts as the zero constant. Returns whether it did.
bool SetSlack(uint8_t* base, NodeRef child, float parent_radius) {
  float s = parent_radius - Radius(base, child);
  const bool negligible = LoadF32(base, kSlackLower) <= s && s <= LoadF32(base, kSlackUpper);
  if (negligible) s = LoadF32(base, image::kZeroFloat);
  child.get(base)->slack = s * s;
  return negligible;
}

// Puts a node at the front of the dirty list unless it is there already.
void MarkDirty(uint8_t* base, TreeRef tree, NodeRef node) {
  if (node.get(base)->dirty_link.next == 0)
    PushFront(base, kTreeDirty.In(tree), kNodeDirtyLink.In(node));
}

// Whether the sphere (centre, radius) lies strictly inside `outer`.
bool StrictlyInside(PPCContext& ctx, uint8_t* base, const float centre[3], float radius,
                    NodeRef outer) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const NodeRef sphere(frame.local());
  SphereTreeNode& s = *sphere.get(base);
  for (int i = 0; i < 3; ++i) s.centre[i] = centre[i];
  s.radius = radius;
  return ppc::Call(ctx, base, sub_82354DC8, sphere, outer).u32() == 2;
}

// Copies the centre (three words) of `from` to `to`.
void CopyCentre(uint8_t* base, NodeRef to, NodeRef from) {
  for (int i = 0; i < 3; ++i) to.get(base)->centre[i].stored = from.get(base)->centre[i].stored;
}

}  // namespace

// Adds a flat member: r3 = tree, r4 = sphere, r5 = centre (3 floats), r7 = owner's word,
// f1 = radius. The newest member is met first.
PPC_FUNC_IMPL(__imp__sub_8234DD70) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef sphere(ctx.r4.u32);
  CopyCentre(base, sphere, NodeRef(ctx.r5.u32));
  SphereTreeNode& s = *sphere.get(base);
  s.owner_word = ctx.r7.u32;
  s.parent = 0;
  s.radius = static_cast<float>(ctx.f1.f64);
  s.child_count = 0;
  PushFront(base, kTreePending.In(tree), kNodeLink.In(sphere));
  kTreeMemberCount.Store(base, tree, kTreeMemberCount.Load(base, tree) + 1);
}

// Removes a member, flat or in the tree: r3 = tree, r4 = sphere.
PPC_FUNC_IMPL(__imp__sub_8234B730) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef sphere(ctx.r4.u32);
  if (sphere.get(base)->parent == 0) {
    Unlink(base, kNodeLink.In(sphere));
  } else {
    ppc::Call(ctx, base, sub_82347E28, tree, sphere);
  }
  SphereTreeNode& s = *sphere.get(base);
  s.parent = 0;
  s.link.prev = 0;
  s.link.next = 0;
  s.dirty_link.prev = 0;
  s.dirty_link.next = 0;
  kTreeMemberCount.Store(base, tree, kTreeMemberCount.Load(base, tree) - 1);
}

// Detaches a member from its parent: r3 = tree, r4 = member with a parent. A parent left
// without children is detached in turn and goes to the free list; a parent that keeps children
// is marked for refitting.
PPC_FUNC_IMPL(__imp__sub_82347E28) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef member(ctx.r4.u32);
  Unlink(base, kNodeLink.In(member));
  const NodeRef parent(member.get(base)->parent);
  parent.get(base)->child_count = parent.get(base)->child_count - 1;
  member.get(base)->parent = 0;
  if (ChildCount(base, parent) != 0) {
    MarkDirty(base, tree, parent);
    return;
  }
  if (parent.get(base)->parent != 0) {
    ppc::Call(ctx, base, sub_82347E28, tree, parent);
  } else {
    Unlink(base, kNodeLink.In(parent));
  }
  if (parent.get(base)->dirty_link.next != 0) Unlink(base, kNodeDirtyLink.In(parent));
  PushFront(base, kTreeFree.In(tree), kNodeLink.In(parent));
  kTreeFreeCount.Store(base, tree, kTreeFreeCount.Load(base, tree) + 1);
}

// Set-up: r3 = tree, r4 = level count, r5 = node count, r6 = node array, f1 = margin.
PPC_FUNC_IMPL(__imp__sub_8234B6E8) {
  const TreeRef tree(ctx.r3.u32);
  kTreeMargin.Store(base, tree, static_cast<float>(ctx.f1.f64));
  kTreeLevelCount.Store(base, tree, ctx.r4.u32);
  kTreeNodeCount.Store(base, tree, ctx.r5.u32);
  kTreeNodeArray.Store(base, tree, NodeRef(ctx.r6.u32));
  for (uint32_t d = 1; d <= 4; ++d) {
    StoreU32(base, TreeLevelRadius(d).at(tree), LoadU32(base, kDefaultLevelRadius[d - 1]));
  }
  ppc::Call(ctx, base, sub_82347CD0, tree);
}

// Empties the tree: every node goes to the free list. r3 = tree; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82347CD0) {
  const TreeRef tree(ctx.r3.u32);
  for (const auto& list : {kTreeRoots, kTreePending, kTreeDirty, kTreeFree})
    MakeEmpty(base, list.In(tree));
  const uint32_t count = kTreeNodeCount.Load(base, tree);
  kTreeFreeCount.Store(base, tree, count);
  const NodeRef nodes = kTreeNodeArray.Load(base, tree);
  for (uint32_t i = 0; i < count; ++i) {
    const NodeRef node(nodes + i * sizeof(SphereTreeNode));
    node.get(base)->child_count = 0;
    node.get(base)->parent = 0;
    MakeEmpty(base, kNodeChildren.In(node));
    PushFront(base, kTreeFree.In(tree), kNodeLink.In(node));
  }
  kTreeMemberCount.Store(base, tree, 0);
  ctx.r3.u64 = 1;
}

// Level radius i + 1: r3 = tree, r4 = i, f1 = radius.
PPC_FUNC_IMPL(__imp__sub_82347D78) {
  TreeLevelRadius(ctx.r4.u32 + 1).Store(base, TreeRef(ctx.r3.u32), static_cast<float>(ctx.f1.f64));
}

// Clears an object's tree fields (+16 to +39): parent, both links and child count.
PPC_FUNC_IMPL(__imp__sub_82347CB0) {
  SphereTreeNode& object = *NodeRef(ctx.r3.u32).get(base);
  object.parent = 0;
  object.link.next = 0;
  object.link.prev = 0;
  object.dirty_link.next = 0;
  object.dirty_link.prev = 0;
  object.child_count = 0;
}

// Marks an object as moved: detached from its parent, then pending. r3 = tree, r4 = object.
PPC_FUNC_IMPL(__imp__sub_8234BC38) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef object(ctx.r4.u32);
  if (object.get(base)->parent != 0) ppc::Call(ctx, base, sub_82347E28, tree, object);
  PushFront(base, kTreePending.In(tree), kNodeLink.In(object));
}

// The per-frame update: r3 = tree. Inserts pending objects, oldest first, while enough nodes
// are free, then refits the nodes on the dirty list.
PPC_FUNC_IMPL(__imp__sub_8234DDD0) {
  const TreeRef tree(ctx.r3.u32);
  const uint32_t k = kTreeLevelCount.Load(base, tree);
  const LinkRef pending = kTreePending.In(tree);
  for (LinkRef cell = Prev(base, pending); cell != pending;) {
    const LinkRef before = Prev(base, cell);
    const NodeRef object = MemberOf(cell);
    if (Radius(base, object) < LevelRadius(base, tree, k)) {
      if (kTreeFreeCount.Load(base, tree) < k) break;
      Unlink(base, cell);
      ppc::Call(ctx, base, sub_8234B7B8, tree, 0u, kTreeRoots.In(tree), object, 1u);
    }
    cell = before;
  }
  const LinkRef dirty = kTreeDirty.In(tree);
  while (Next(base, dirty) != dirty) {
    const LinkRef cell = Prev(base, dirty);
    ppc::Call(ctx, base, sub_8234BA38, tree, MemberOf(cell, kNodeDirtyLink));
    Unlink(base, cell);
    cell.get(base)->next = 0;
    cell.get(base)->prev = 0;
  }
}

// Inserts an object at level d: r3 = tree, r4 = parent node or 0, r5 = head of the list searched
// (the root list or the parent's child list), r6 = object, r7 = d. Joins the closest node that can
// hold the object within the level's radius (growing it), or makes a new one.
PPC_FUNC_IMPL(__imp__sub_8234B7B8) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef parent(ctx.r4.u32);
  const LinkRef head(ctx.r5.u32);
  const NodeRef object(ctx.r6.u32);
  const uint32_t d = ctx.r7.u32;
  const uint32_t k = kTreeLevelCount.Load(base, tree);
  const float below = LoadF32(base, kLevelMargin) * static_cast<float>(static_cast<int32_t>(k - d));
  const float base_radius = kTreeMargin.Load(base, tree) + (Radius(base, object) + below);
  float bound = LevelRadius(base, tree, d);
  NodeRef best;
  for (LinkRef cell = Next(base, head); cell != head; cell = Next(base, cell)) {
    const NodeRef node = MemberOf(cell);
    const float ext = Distance(base, object, node) + base_radius;
    if (!(ext < bound)) continue;
    if (parent) {
      const SphereTreeNode& n = *node.get(base);
      const float centre[3] = {n.centre[0], n.centre[1], n.centre[2]};
      if (!StrictlyInside(ctx, base, centre, ext, parent)) continue;
    }
    best = node;
    bound = ext;
  }
  bool grew = false;
  if (!best) {
    const LinkRef cell = Next(base, kTreeFree.In(tree));
    Unlink(base, cell);
    kTreeFreeCount.Store(base, tree, kTreeFreeCount.Load(base, tree) - 1);
    best = MemberOf(cell);
    CopyCentre(base, best, object);
    best.get(base)->radius = base_radius;
    best.get(base)->dirty_link.next = 0;
    best.get(base)->dirty_link.prev = 0;
    if (parent) {
      ppc::Call(ctx, base, sub_82347D88, parent, best);
      if (ChildCount(base, parent) >= 2) MarkDirty(base, tree, parent);
    } else {
      PushFront(base, kTreeRoots.In(tree), kNodeLink.In(best));
    }
  } else if (Radius(base, best) < bound) {
    best.get(base)->radius = bound;
    grew = true;
  }
  if (d == k) {
    ppc::Call(ctx, base, sub_82347D88, best, object);
    if (grew && ChildCount(base, best) >= 2) MarkDirty(base, tree, best);
  } else {
    ppc::Call(ctx, base, sub_8234B7B8, tree, best, kNodeChildren.In(best), object, d + 1);
  }
}

// Attaches a child: r3 = node, r4 = child. r3 = 1 when the child's slack was negligible.
PPC_FUNC_IMPL(__imp__sub_82347D88) {
  const NodeRef node(ctx.r3.u32);
  const NodeRef child(ctx.r4.u32);
  node.get(base)->child_count = node.get(base)->child_count + 1;
  child.get(base)->parent = node.address();
  PushFront(base, kNodeChildren.In(node), kNodeLink.In(child));
  ctx.r3.u64 = SetSlack(base, child, Radius(base, node)) ? 1 : 0;
}

// Refits a node to its children: r3 = tree, r4 = node. A refit may move and shrink the node,
// never grow it or push it out of its parent.
PPC_FUNC_IMPL(__imp__sub_8234BA38) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef node(ctx.r4.u32);
  const LinkRef children = kNodeChildren.In(node);
  const float zero = LoadF32(base, image::kZeroFloat);
  float sum[3] = {zero, zero, zero};
  for (LinkRef cell = Next(base, children); cell != children; cell = Next(base, cell)) {
    const SphereTreeNode& child = *MemberOf(cell).get(base);
    for (int i = 0; i < 3; ++i) sum[i] = sum[i] + child.centre[i];
  }
  const float factor = LoadF32(base, image::kOneFloat) / static_cast<float>(ChildCount(base, node));
  float centre[3];
  for (int i = 0; i < 3; ++i) centre[i] = sum[i] * factor;

  const float margin = kTreeMargin.Load(base, tree);
  const float current = Radius(base, node);
  float r = zero;
  for (LinkRef cell = Next(base, children); cell != children; cell = Next(base, cell)) {
    const SphereTreeNode& child = *MemberOf(cell).get(base);
    const float dx = centre[0] - child.centre[0];
    const float dy = centre[1] - child.centre[1];
    const float dz = centre[2] - child.centre[2];
    const float ext = std::sqrt(dx * dx + dy * dy + dz * dz) + (child.radius + margin);
    if (ext > r) {
      r = ext;
      if (ext > current) return;
    }
  }
  const NodeRef parent(node.get(base)->parent);
  if (parent) {
    if (!StrictlyInside(ctx, base, centre, r, parent)) return;
    MarkDirty(base, tree, parent);
  }
  SphereTreeNode& n = *node.get(base);
  for (int i = 0; i < 3; ++i) n.centre[i] = centre[i];
  n.radius = r;
  for (LinkRef cell = Next(base, children); cell != children; cell = Next(base, cell)) {
    SetSlack(base, MemberOf(cell), r);
  }
}

// Visits every object: r3 = tree, r4 = callback F, r5 = context. F(object, context).
PPC_FUNC_IMPL(__imp__sub_8234BCA0) {
  const TreeRef tree(ctx.r3.u32);
  const uint32_t callback = ctx.r4.u32, context = ctx.r5.u32;
  kTreeAllCallback.Store(base, tree, callback);
  kTreeContext.Store(base, tree, context);
  ForEachMember(base, kTreeRoots.In(tree), [&](NodeRef root) {
    if (ChildCount(base, root) == 0) {
      ppc::CallAddress(ctx, base, callback, root, context);
    } else {
      ForEachMember(base, kNodeChildren.In(root),
                    [&](NodeRef child) { ppc::Call(ctx, base, sub_82347F48, tree, child); });
    }
  });
  ForEachMember(base, kTreePending.In(tree),
                [&](NodeRef member) { ppc::CallAddress(ctx, base, callback, member, context); });
}

// Step of the all-object visit: r3 = tree, r4 = node.
PPC_FUNC_IMPL(__imp__sub_82347F48) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef node(ctx.r4.u32);
  if (ChildCount(base, node) == 0) {
    ppc::CallAddress(ctx, base, kTreeAllCallback.Load(base, tree), node,
                     kTreeContext.Load(base, tree));
    return;
  }
  ForEachMember(base, kNodeChildren.In(node),
                [&](NodeRef child) { ppc::Call(ctx, base, sub_82347F48, tree, child); });
}

// The first visible-object visit: r3 = tree, r4 = view volume, r5 = callback F, r6 = context.
// F(member, visibility, context) for every leaf and pending member the view does not exclude.
// View, callback and context are kept in the tree and read from there for every member, so a
// callback that changes them (a nested visit) changes them for the members that follow.
PPC_FUNC_IMPL(__imp__sub_8234BD58) {
  const TreeRef tree(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32, callback = ctx.r5.u32, context = ctx.r6.u32;
  kTreeVisitCallback.Store(base, tree, callback);
  kTreeContext.Store(base, tree, context);
  kTreeView.Store(base, tree, view);
  ForEachMember(base, kTreeRoots.In(tree),
                [&](NodeRef root) { ppc::Call(ctx, base, sub_82347FB0, tree, root, 1u); });
  ForEachMember(base, kTreePending.In(tree), [&](NodeRef member) {
    const uint32_t visibility =
        ppc::Call(ctx, base, sub_82359368, member, kTreeView.Load(base, tree)).u32();
    if (visibility != 0) {
      ppc::CallAddress(ctx, base, kTreeVisitCallback.Load(base, tree), member, visibility,
                       kTreeContext.Load(base, tree));
    }
  });
}

// Step of the first visible-object visit: r3 = tree, r4 = node, r5 = mode (1: test the node;
// 2: inside the view, passed down untested).
PPC_FUNC_IMPL(__imp__sub_82347FB0) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef node(ctx.r4.u32);
  uint32_t mode = ctx.r5.u32;
  if (mode == 1) {
    mode = ppc::Call(ctx, base, sub_82359368, node, kTreeView.Load(base, tree)).u32();
    if (mode == 0) return;
  }
  if (ChildCount(base, node) == 0) {
    ppc::CallAddress(ctx, base, kTreeVisitCallback.Load(base, tree), node, mode,
                     kTreeContext.Load(base, tree));
    return;
  }
  ForEachMember(base, kNodeChildren.In(node),
                [&](NodeRef child) { ppc::Call(ctx, base, sub_82347FB0, tree, child, mode); });
}

// Step of the second visible-object visit: r3 = tree, r4 = node, r5 = state (1: test the node).
// Leaves go to the callback at +96 with (node, state, the test's result record, context). r3 = 0
// when the node is not visible, else what the last callback or nested step left.
PPC_FUNC_IMPL(__imp__sub_82348050) {
  const TreeRef tree(ctx.r3.u32);
  const NodeRef node(ctx.r4.u32);
  uint32_t state = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t record = frame.local();
  if (state == 1) {
    state = ppc::Call(ctx, base, sub_82354E48, node, kTreeView.Load(base, tree), record).u32();
    if (state == 0) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  if (ChildCount(base, node) != 0) {
    ForEachMember(base, kNodeChildren.In(node),
                  [&](NodeRef child) { ppc::Call(ctx, base, sub_82348050, tree, child, state); });
    return;
  }
  ppc::CallAddress(ctx, base, kTreeVisit2Callback.Load(base, tree), node, state, record,
                   kTreeContext.Load(base, tree));
}

// The second visible-object visit: r3 = tree, r4 = view volume, r5 = callback F, r6 = context.
// Pending members the view does not exclude go to F(member, result record, context).
PPC_FUNC_IMPL(__imp__sub_8234BE10) {
  const TreeRef tree(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32, callback = ctx.r5.u32, context = ctx.r6.u32;
  kTreeView.Store(base, tree, view);
  kTreeVisit2Callback.Store(base, tree, callback);
  kTreeContext.Store(base, tree, context);
  ForEachMember(base, kTreeRoots.In(tree),
                [&](NodeRef root) { ppc::Call(ctx, base, sub_82348050, tree, root, 1u); });
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t record = frame.local();
  ForEachMember(base, kTreePending.In(tree), [&](NodeRef member) {
    if (ppc::Call(ctx, base, sub_82354E48, member, view, record).u32() != 0)
      ppc::CallAddress(ctx, base, callback, member, record, context);
  });
}
