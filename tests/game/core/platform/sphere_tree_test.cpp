// The sphere tree: flat members, detaching with its cascade, insertion over the levels, the
// per-frame update with refits, and the visits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core/platform/containers.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using namespace containers;

// Record layouts as the game lays them out, written here independently of the headers.
// Sphere tree node (64 bytes).
constexpr uint32_t kSphereRadius = 12, kSphereParent = 16, kSphereLink = 20, kSphereDirtyLink = 28,
                   kSphereChildCount = 36, kSphereChildren = 40, kSphereSlack = 48,
                   kSphereOwnerWord = 52, kTreeNodeSize = 64;
// Sphere tree: list heads, then its words; level radius d (1 to 4) at +32 + 4d.
constexpr uint32_t kTreeRoots = 0, kTreePending = 8, kTreeDirty = 16, kTreeFree = 24,
                   kTreeMargin = 32, kTreeLevelRadius = 32, kTreeLevelCount = 52,
                   kTreeNodeCount = 56, kTreeFreeCount = 60, kTreeNodeArray = 68,
                   kTreeMemberCount = 64, kTreeView = 80, kTreeVisitCallback = 92,
                   kTreeVisit2Callback = 96, kTreeContext = 104;

constexpr uint32_t kCallback = 0x82500000;
constexpr uint32_t kCallback2 = 0x82500100;
constexpr uint32_t kSphereTest = 0x82359368;        // view-volume test
constexpr uint32_t kSphereTestRecord = 0x82354E48;  // view-volume test with a result record
constexpr uint32_t kSphereInside = 0x82354DC8;      // sphere against sphere

class SphereTreeTest : public GuestTest {
 protected:
  uint32_t tree = Alloc(128);
  uint32_t nodes = 0;

  SphereTreeTest() {
    PlaceF32(image::kZeroFloat, 0.0f);
    PlaceF32(image::kOneFloat, 1.0f);
    PlaceF32(kLevelMargin, 0.5f);
    PlaceF32(kSlackUpper, 0.001f);
    PlaceF32(kSlackLower, -0.001f);
    const float defaults[4] = {1000.0f, 100.0f, 10.0f, 5.0f};
    for (int i = 0; i < 4; ++i) PlaceF32(kDefaultLevelRadius[i], defaults[i]);
  }

  void SetUpTree(uint32_t levels, uint32_t node_count, float margin) {
    nodes = Alloc(node_count * kTreeNodeSize);
    ctx.r3.u64 = tree;
    ctx.r4.u64 = levels;
    ctx.r5.u64 = node_count;
    ctx.r6.u64 = nodes;
    ctx.f1.f64 = margin;
    sub_8234B6E8(ctx, base());
  }
  uint32_t Object(float x, float y, float z, float r) {
    const uint32_t o = Alloc(64);
    PlaceVec3(o, x, y, z);
    PlaceF32(o + kSphereRadius, r);
    ctx.r3.u64 = o;
    sub_82347CB0(ctx, base());
    return o;
  }
  void Moved(uint32_t o) {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = o;
    sub_8234BC38(ctx, base());
  }
  void Update() {
    ctx.r3.u64 = tree;
    sub_8234DDD0(ctx, base());
  }
  std::vector<uint32_t> Members(uint32_t head, uint32_t link = kSphereLink) {
    std::vector<uint32_t> out;
    for (uint32_t c = U32(head); c != head && out.size() < 100; c = U32(c)) out.push_back(c - link);
    return out;
  }
  uint32_t Count(uint32_t field) { return U32(tree + field); }
};

// Sphere tests in these tests: "inside" when the first sphere lies within the second.
void InsideTest(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  const float dx = rex::LoadF32(base, a) - rex::LoadF32(base, b);
  const float dy = rex::LoadF32(base, a + 4) - rex::LoadF32(base, b + 4);
  const float dz = rex::LoadF32(base, a + 8) - rex::LoadF32(base, b + 8);
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  ctx.r3.u64 = d + rex::LoadF32(base, a + 12) < rex::LoadF32(base, b + 12) ? 2 : 1;
}

TEST_F(SphereTreeTest, AFlatWalkReadsViewCallbackAndContextFromTheSetForEachMember) {
  SetUpTree(3, 4, 0.0f);
  const uint32_t a = Alloc(64), b = Alloc(64), centre = Alloc(16);
  PlaceVec3(centre, 1, 2, 3);
  for (uint32_t s : {a, b}) rex::ppc::Call(ctx, base(), sub_8234DD70, tree, s, centre, 0u, 0u, 2.0);
  const uint32_t view1 = 0x82600000, view2 = 0x82600100;
  GuestDouble test(kSphereTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  // The first callback changes the walk's fields, as a nested walk would.
  GuestDouble first(kCallback, [&](PPCContext&, uint8_t* m) {
    rex::StoreU32(m, tree + kTreeView, view2);
    rex::StoreU32(m, tree + kTreeVisitCallback, kCallback2);
    rex::StoreU32(m, tree + kTreeContext, 0x5678);
  });
  GuestDouble second(kCallback2);
  rex::ppc::Call(ctx, base(), sub_8234BD58, tree, view1, kCallback, 0x1234u);
  ASSERT_EQ(test.count(), 2u);
  EXPECT_EQ(test.calls()[0].u32(3), b);
  EXPECT_EQ(test.calls()[0].u32(4), view1);
  EXPECT_EQ(test.calls()[1].u32(3), a);
  EXPECT_EQ(test.calls()[1].u32(4), view2);
  ASSERT_EQ(first.count(), 1u);
  EXPECT_EQ(first.calls()[0].u32(3), b);
  EXPECT_EQ(first.calls()[0].u32(5), 0x1234u);
  ASSERT_EQ(second.count(), 1u);
  EXPECT_EQ(second.calls()[0].u32(3), a);
  EXPECT_EQ(second.calls()[0].u32(4), 1u);
  EXPECT_EQ(second.calls()[0].u32(5), 0x5678u);
}

// Attach: s = parent radius - child radius; from K2 up to K1 (both included) s is replaced by C.
TEST_F(SphereTreeTest, AttachReplacesASlackWithinTheBoundsByTheConstant) {
  PlaceF32(image::kZeroFloat, 0.375f);
  PlaceF32(kSlackUpper, 0.25f);
  PlaceF32(kSlackLower, -0.25f);
  const float above = 2.2500002f;  // 2.25 and one unit in the last place
  struct Case {
    float parent, child;
    uint32_t slack_bits;
    uint32_t negligible;
  } cases[] = {
      {2.25f, 2.0f, 0x3E100000, 1},                                // s = K1: 0.375^2 = 0.140625
      {2.0f, 2.25f, 0x3E100000, 1},                                // s = K2
      {2.1f, 2.0f, 0x3E100000, 1},  {above, 2.0f, 0x3D800010, 0},  // just above K1: 0.25000024^2
      {2.0f, above, 0x3D800010, 0},                                // just below K2
      {2.5f, 2.0f, 0x3E800000, 0},                                 // 0.5^2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent - c.child);
    const uint32_t p = Alloc(64), q = Alloc(64);
    PlaceF32(p + kSphereRadius, c.parent);
    PlaceU32(p + kSphereChildren, p + kSphereChildren);
    PlaceU32(p + kSphereChildren + 4, p + kSphereChildren);
    PlaceF32(q + kSphereRadius, c.child);
    EXPECT_EQ(rex::ppc::Call(ctx, base(), sub_82347D88, p, q).u32(), c.negligible);
    EXPECT_EQ(U32(q + kSphereSlack), c.slack_bits);
    EXPECT_EQ(U32(q + kSphereParent), p);
    EXPECT_EQ(U32(p + kSphereChildCount), 1u);
    EXPECT_EQ(Members(p + kSphereChildren), (std::vector<uint32_t>{q}));
  }
}

// Node radii margin + (r + K3 (k - d)), summed in that order: margin 0.3, r 1.1, K3 0.7 give
// 0x40333333 and 0x40066666 where (margin + r) + K3 (k - d) would give 0x40333334 and 0x40066667.
TEST_F(SphereTreeTest, InsertionSumsTheRadiusBeforeTheMargin) {
  PlaceF32(kLevelMargin, 0.7f);
  SetUpTree(3, 8, 0.3f);
  const uint32_t o = Object(1, 2, 3, 1.1f);
  Moved(o);
  Update();
  const uint32_t n3 = U32(o + kSphereParent);
  const uint32_t n2 = U32(n3 + kSphereParent);
  const uint32_t n1 = U32(n2 + kSphereParent);
  ASSERT_NE(n1, 0u);
  EXPECT_EQ(U32(n1 + kSphereRadius), 0x40333333u);
  EXPECT_EQ(U32(n2 + kSphereRadius), 0x40066666u);
  EXPECT_EQ(U32(n3 + kSphereRadius), 0x3FB33334u);
}

// Refit of a node with three children at x = 0.55, 0.2, 0.1 (list order) of radius 0.3, margin
// 0.1: centre = ((0.55 + 0.2) + 0.1) x (1 / 3) = 0x3E911112 (sum / 3 would give 0x3E911111); the
// radius is the largest |centre - x| + (0.3 + 0.1) = 0x3F2AAAAA (adding the margin last would
// give 0x3F2AAAAB), and every child's slack (r - 0.3)^2 = 0x3E09ABCB.
TEST_F(SphereTreeTest, RefitAveragesWithTheFactorAndAddsRadiusAndMarginFirst) {
  SetUpTree(3, 4, 0.1f);
  const uint32_t n = Alloc(64);
  PlaceF32(n + kSphereRadius, 10.0f);
  PlaceU32(n + kSphereChildren, n + kSphereChildren);
  PlaceU32(n + kSphereChildren + 4, n + kSphereChildren);
  std::vector<uint32_t> children;
  for (float x : {0.1f, 0.2f, 0.55f}) {
    children.push_back(Object(x, 0, 0, 0.3f));
    rex::ppc::Call(ctx, base(), sub_82347D88, n, children.back());
  }
  rex::ppc::Call(ctx, base(), sub_8234BA38, tree, n);
  EXPECT_EQ(U32(n), 0x3E911112u);
  EXPECT_EQ(F32(n + 4), 0.0f);
  EXPECT_EQ(U32(n + kSphereRadius), 0x3F2AAAAAu);
  for (uint32_t c : children) EXPECT_EQ(U32(c + kSphereSlack), 0x3E09ABCBu);
}

TEST_F(SphereTreeTest, SetUpPutsEveryNodeOnTheFreeList) {
  PlaceU32(tree + kTreeMemberCount, 9);
  SetUpTree(3, 4, 0.25f);
  EXPECT_EQ(F32(tree + kTreeMargin), 0.25f);
  EXPECT_EQ(Count(kTreeLevelCount), 3u);
  EXPECT_EQ(Count(kTreeNodeCount), 4u);
  EXPECT_EQ(Count(kTreeNodeArray), nodes);
  EXPECT_EQ(Count(kTreeMemberCount), 0u);
  EXPECT_EQ(Count(kTreeFreeCount), 4u);
  // Every node: no parent, no children, an empty child list.
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t n = nodes + kTreeNodeSize * i;
    EXPECT_EQ(U32(n + kSphereParent), 0u);
    EXPECT_EQ(U32(n + kSphereChildCount), 0u);
    EXPECT_EQ(U32(n + kSphereChildren), n + kSphereChildren);
    EXPECT_EQ(U32(n + kSphereChildren + 4), n + kSphereChildren);
  }
  EXPECT_EQ(Members(tree + kTreeFree).size(), 4u);
  EXPECT_EQ(Members(tree + kTreeRoots).size(), 0u);
  EXPECT_EQ(F32(tree + kTreeLevelRadius + 4), 1000.0f);
  EXPECT_EQ(F32(tree + kTreeLevelRadius + 16), 5.0f);
  ctx.r3.u64 = tree;
  ctx.r4.u64 = 2;
  ctx.f1.f64 = 7.5;
  sub_82347D78(ctx, base());
  EXPECT_EQ(F32(tree + kTreeLevelRadius + 12), 7.5f);
}

TEST_F(SphereTreeTest, FlatMembersAddRemoveAndWalk) {
  SetUpTree(3, 4, 0.0f);
  const uint32_t a = Alloc(64), b = Alloc(64), centre = Alloc(16);
  PlaceVec3(centre, 1, 2, 3);
  PlaceU32(a + kSphereChildCount, 9);
  for (uint32_t s : {a, b}) {
    ctx.r3.u64 = tree;
    ctx.r4.u64 = s;
    ctx.r5.u64 = centre;
    ctx.r7.u64 = 0x77;
    ctx.f1.f64 = 4.0;
    sub_8234DD70(ctx, base());
  }
  EXPECT_EQ(Members(tree + kTreePending), (std::vector<uint32_t>{b, a}))
      << "the newest is met first";
  EXPECT_EQ(F32(a + 8), 3.0f);
  EXPECT_EQ(F32(a + kSphereRadius), 4.0f);
  EXPECT_EQ(U32(a + kSphereOwnerWord), 0x77u);
  EXPECT_EQ(U32(a + kSphereChildCount), 0u);
  EXPECT_EQ(Count(kTreeMemberCount), 2u);

  // The walk: the callback removes the member it is given; the next one is still visited.
  const uint32_t view = 0x82600000;
  GuestDouble test(kSphereTest, [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == a ? 2 : 1; });
  GuestDouble callback(kCallback, [&](PPCContext& c, uint8_t* b) {
    const uint32_t member = c.r3.u32;
    c.r3.u64 = tree;
    c.r4.u64 = member;
    sub_8234B730(c, b);
  });
  ctx.r3.u64 = tree;
  ctx.r4.u64 = view;
  ctx.r5.u64 = kCallback;
  ctx.r6.u64 = 0x1234;
  sub_8234BD58(ctx, base());
  ASSERT_EQ(callback.count(), 2u);
  EXPECT_EQ(callback.calls()[0].u32(3), b);
  EXPECT_EQ(callback.calls()[0].u32(4), 1u);
  EXPECT_EQ(callback.calls()[1].u32(3), a);
  EXPECT_EQ(callback.calls()[1].u32(4), 2u);
  EXPECT_EQ(callback.calls()[1].u32(5), 0x1234u);
  EXPECT_EQ(test.calls()[0].u32(4), view);
  EXPECT_EQ(Members(tree + kTreePending).size(), 0u);
  EXPECT_EQ(Count(kTreeMemberCount), 0u);
  EXPECT_EQ(U32(a + kSphereLink), 0u);
  EXPECT_EQ(U32(tree + kTreeVisitCallback), kCallback);
  EXPECT_EQ(U32(tree + kTreeView), view);

  // Walking an empty set calls nothing.
  ctx.r3.u64 = tree;
  ctx.r4.u64 = view;
  ctx.r5.u64 = kCallback;
  sub_8234BD58(ctx, base());
  EXPECT_EQ(callback.count(), 2u);
}

TEST_F(SphereTreeTest, InsertingOneObjectMakesOneNodePerLevel) {
  SetUpTree(3, 8, 0.25f);
  const uint32_t o = Object(10, 20, 30, 1.0f);
  Moved(o);
  EXPECT_EQ(Members(tree + kTreePending), (std::vector<uint32_t>{o}));
  Update();
  EXPECT_EQ(Members(tree + kTreePending).size(), 0u);
  EXPECT_EQ(Count(kTreeFreeCount), 5u);
  const std::vector<uint32_t> roots = Members(tree + kTreeRoots);
  ASSERT_EQ(roots.size(), 1u);
  const uint32_t n1 = roots[0];
  const uint32_t n2 = Members(n1 + kSphereChildren).at(0);
  const uint32_t n3 = Members(n2 + kSphereChildren).at(0);
  EXPECT_EQ(Members(n3 + kSphereChildren), (std::vector<uint32_t>{o}));
  EXPECT_EQ(F32(n1 + kSphereRadius), 0.25f + (1.0f + 0.5f * 2));
  EXPECT_EQ(F32(n2 + kSphereRadius), 0.25f + (1.0f + 0.5f));
  EXPECT_EQ(F32(n3 + kSphereRadius), 0.25f + 1.0f);
  for (uint32_t n : {n1, n2, n3}) {
    EXPECT_EQ(F32(n), 10.0f);
    EXPECT_EQ(F32(n + 8), 30.0f);
    EXPECT_EQ(U32(n + kSphereChildCount), 1u);
  }
  EXPECT_EQ(U32(o + kSphereParent), n3);
  EXPECT_EQ(U32(n2 + kSphereParent), n1);
  EXPECT_EQ(F32(o + kSphereSlack), 0.25f * 0.25f);
  EXPECT_EQ(F32(n3 + kSphereSlack), 0.5f * 0.5f);
  EXPECT_EQ(Members(tree + kTreeDirty, kSphereDirtyLink).size(), 0u);
}

TEST_F(SphereTreeTest, ObjectsTooLargeOrWithoutNodesStayPending) {
  SetUpTree(3, 2, 0.0f);
  const uint32_t big = Object(0, 0, 0, 10.0f);  // equal to level radius 3
  const uint32_t small = Object(0, 0, 0, 1.0f);
  Moved(big);
  Moved(small);
  Update();
  EXPECT_EQ(Members(tree + kTreePending), (std::vector<uint32_t>{small, big}))
      << "two free nodes, three levels";
  EXPECT_EQ(Count(kTreeFreeCount), 2u);
  SetUpTree(3, 3, 0.0f);
  Moved(big);
  Moved(small);
  Update();
  EXPECT_EQ(Members(tree + kTreePending), (std::vector<uint32_t>{big}));

  // Both are visited: the leaf through the tree, the large one from the pending list.
  GuestDouble all(kCallback);
  ctx.r3.u64 = tree;
  ctx.r4.u64 = kCallback;
  ctx.r5.u64 = 0x55;
  sub_8234BCA0(ctx, base());
  ASSERT_EQ(all.count(), 2u);
  EXPECT_EQ(all.calls()[0].u32(3), small);
  EXPECT_EQ(all.calls()[0].u32(4), 0x55u);
  EXPECT_EQ(all.calls()[1].u32(3), big);
}

TEST_F(SphereTreeTest, ANearbyObjectJoinsAndGrowsTheNodes) {
  SetUpTree(3, 8, 0.0f);
  GuestDouble inside(kSphereInside, InsideTest);
  const uint32_t a = Object(0, 0, 0, 1.0f);
  const uint32_t b = Object(0.5f, 0, 0, 1.0f);
  Moved(a);
  Update();
  Moved(b);
  Update();
  EXPECT_EQ(Count(kTreeFreeCount), 5u) << "no new nodes";
  const uint32_t n1 = Members(tree + kTreeRoots).at(0);
  const uint32_t n2 = Members(n1 + kSphereChildren).at(0);
  const uint32_t n3 = Members(n2 + kSphereChildren).at(0);
  EXPECT_EQ(Members(n3 + kSphereChildren), (std::vector<uint32_t>{b, a}));
  // The node of the last level grew to 0.5 + 1, then the refit centred it on its two objects.
  EXPECT_EQ(F32(n3), 0.25f);
  EXPECT_EQ(F32(n3 + kSphereRadius), 1.25f);
  EXPECT_EQ(F32(a + kSphereSlack), 0.25f * 0.25f);
  EXPECT_EQ(Members(tree + kTreeDirty, kSphereDirtyLink).size(), 0u);
  EXPECT_EQ(U32(n3 + kSphereDirtyLink), 0u);
  EXPECT_GT(inside.count(), 0u);

  // A far object gets its own chain.
  const uint32_t c = Object(500, 0, 0, 1.0f);
  Moved(c);
  Update();
  EXPECT_EQ(Members(tree + kTreeRoots).size(), 1u) << "it fits under the level 1 root";
  EXPECT_EQ(Count(kTreeFreeCount), 3u);
}

TEST_F(SphereTreeTest, DetachingTheLastObjectReturnsTheChainAndKeepsParentsWithChildrenDirty) {
  SetUpTree(3, 8, 0.0f);
  GuestDouble inside(kSphereInside, InsideTest);
  const uint32_t a = Object(0, 0, 0, 1.0f);
  const uint32_t b = Object(0.5f, 0, 0, 1.0f);
  Moved(a);
  Moved(b);
  Update();
  const uint32_t n1 = Members(tree + kTreeRoots).at(0);
  const uint32_t n3 = U32(a + kSphereParent);
  Moved(a);  // detached: its parent keeps b and is marked for refitting
  EXPECT_EQ(Members(tree + kTreeDirty, kSphereDirtyLink), (std::vector<uint32_t>{n3}));
  EXPECT_EQ(U32(n3 + kSphereChildCount), 1u);
  EXPECT_EQ(Members(tree + kTreePending), (std::vector<uint32_t>{a}));
  // Removing b leaves n3 childless: the chain cascades to the free list, root first, parent on
  // top; n3 leaves the dirty list.
  ctx.r3.u64 = tree;
  ctx.r4.u64 = b;
  sub_8234B730(ctx, base());
  EXPECT_EQ(U32(b + kSphereParent), 0u);
  EXPECT_EQ(Members(tree + kTreeRoots).size(), 0u);
  EXPECT_EQ(Members(tree + kTreeDirty, kSphereDirtyLink).size(), 0u);
  const std::vector<uint32_t> free = Members(tree + kTreeFree);
  ASSERT_EQ(free.size(), 8u);
  EXPECT_EQ(free[0], n3);
  EXPECT_EQ(free[2], n1);
  EXPECT_EQ(Count(kTreeFreeCount), 8u);
  EXPECT_EQ(Count(kTreeMemberCount), static_cast<uint32_t>(-1)) << "remove lowers the member count";
}

TEST_F(SphereTreeTest, FirstVisibleVisitTestsOnlyWhileCrossing) {
  SetUpTree(2, 8, 0.0f);
  ctx.r3.u64 = tree;
  ctx.r4.u64 = 0;
  ctx.f1.f64 = 50.0;
  sub_82347D78(ctx, base());
  GuestDouble inside(kSphereInside, InsideTest);
  const uint32_t a = Object(0, 0, 0, 1.0f);
  const uint32_t b = Object(1, 0, 0, 1.0f);
  const uint32_t far = Object(900, 0, 0, 1.0f);
  const uint32_t huge = Object(0, 0, 0, 200.0f);
  for (uint32_t o : {a, b, far, huge}) Moved(o);
  Update();
  ASSERT_EQ(Members(tree + kTreeRoots).size(), 2u);
  const uint32_t far_root = U32(U32(far + kSphereParent) + kSphereParent);
  // The view contains the near root entirely, excludes the far root, and crosses the huge one.
  GuestDouble test(kSphereTest, [&](PPCContext& c, uint8_t*) {
    const uint32_t s = c.r3.u32;
    c.r3.u64 = s == far_root ? 0 : s == huge ? 1 : 2;
  });
  GuestDouble callback(kCallback);
  ctx.r3.u64 = tree;
  ctx.r4.u64 = 0x82600000;
  ctx.r5.u64 = kCallback;
  ctx.r6.u64 = 9;
  sub_8234BD58(ctx, base());
  EXPECT_EQ(test.count(), 3u)
      << "two roots and one pending member; leaves under an inside root are not tested";
  ASSERT_EQ(callback.count(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(callback.calls()[i].u32(4), 2u);
    EXPECT_EQ(callback.calls()[i].u32(5), 9u);
  }
  EXPECT_EQ(callback.calls()[2].u32(3), huge);
  EXPECT_EQ(callback.calls()[2].u32(4), 1u);
}

TEST_F(SphereTreeTest, SecondVisibleVisitHandsTheResultRecord) {
  SetUpTree(2, 8, 0.0f);
  GuestDouble inside(kSphereInside, InsideTest);
  const uint32_t a = Object(0, 0, 0, 1.0f);
  const uint32_t huge = Object(0, 0, 0, 200.0f);
  Moved(a);
  Moved(huge);
  Update();
  GuestDouble test(kSphereTestRecord, [&](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r5.u32 + 32, 0.5f);
    c.r3.u64 = 1;
  });
  GuestDouble callback(kCallback2);
  ctx.r3.u64 = tree;
  ctx.r4.u64 = 0x82600000;
  ctx.r5.u64 = kCallback2;
  ctx.r6.u64 = 7;
  sub_8234BE10(ctx, base());
  EXPECT_EQ(test.count(), 4u)
      << "root, its child, the leaf and the pending member are each tested while crossing";
  ASSERT_EQ(callback.count(), 2u);
  const GuestCall& leaf = callback.calls()[0];
  EXPECT_EQ(leaf.u32(3), a);
  EXPECT_EQ(leaf.u32(4), 1u);
  EXPECT_EQ(leaf.u32(6), 7u);
  EXPECT_EQ(test.calls()[2].u32(3), a);
  EXPECT_EQ(leaf.u32(5), test.calls()[2].u32(5)) << "the leaf's own test record";
  const GuestCall& pending = callback.calls()[1];
  EXPECT_EQ(pending.u32(3), huge);
  EXPECT_EQ(pending.u32(5), 7u);
  EXPECT_EQ(U32(tree + kTreeVisit2Callback), kCallback2);

  // A root the view excludes is skipped with everything below it.
  GuestDouble none(kSphereTestRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  ctx.r3.u64 = tree;
  ctx.r4.u64 = Members(tree + kTreeRoots).at(0);
  ctx.r5.u64 = 1;
  sub_82348050(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  EXPECT_EQ(none.count(), 1u);
  EXPECT_EQ(callback.count(), 2u);
}

}  // namespace
