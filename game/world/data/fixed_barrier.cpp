// Fixed barrier walls: at the sites listed for the current track, when the player's progress lies
// inside a site's range, a wall of triangles is laid along the link graph from the site's
// progress index into the player's second barrier list.
#include "game/world/graph/link_graph.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;

namespace {

constexpr uint32_t kList2 = 2736, kList2Count = 9464, kTriangleSize = 64, kList2Room = 42;
constexpr uint32_t kPositionSource = 0x82CDEFD0, kViewSectionSize = 704;
constexpr uint32_t kViewSections = 0x82CDED20;
constexpr uint32_t kStateRecordCount = 0x82CC80C0;
constexpr uint32_t kStateRecords = 0x82B552D0, kStateRecordSize = 37344;
constexpr uint32_t kViewCount = 2;
constexpr uint32_t kSites = 0x82695A08, kSiteSize = 40, kSiteCount = 2;
constexpr uint32_t kTrackKey = 0x82CDFFD8;
constexpr uint32_t kBelow = 0x8200F9A0, kAbove = 0x82045184;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;

int32_t ProgressValue(PPCContext& ctx, uint8_t* base, uint32_t player) {
  if (static_cast<int32_t>(player) >= static_cast<int32_t>(LoadU32(base, kStateRecordCount))) {
    return -1;
  }
  const uint32_t q = kStateRecords + kStateRecordSize * player;
  const int32_t entry = static_cast<int8_t>(LoadU8(base, q + 625));
  const int32_t group = static_cast<int8_t>(LoadU8(base, q + 626));
  // Only the two views' section records exist.
  if (entry < 0 || group < 0 || group >= int32_t(kViewCount)) return -1;
  const uint32_t p = ppc::Call(ctx, base, sub_82326B20,
                               kViewSections + kViewSectionSize * uint32_t(group), entry, 1u)
                         .u32();
  return p == 0 ? -1 : static_cast<int32_t>(LoadU32(base, p + 4));
}

void Point(uint8_t* base, uint32_t to, uint32_t from, float dy) {
  for (uint32_t b = 0; b < 16; b += 4) StoreU32(base, to + b, LoadU32(base, from + b));
  StoreF32(base, to + 4, LoadF32(base, from + 4) + dy);
}

void Triangle(uint8_t* base, uint32_t record, const uint32_t (&v)[3]) {
  const uint32_t index = LoadU32(base, record + kList2Count);
  const uint32_t t = record + kList2 + kTriangleSize * index;
  for (uint32_t k = 0; k < 3; ++k) {
    for (uint32_t b = 0; b < 16; b += 4) StoreU32(base, t + 16 * k + b, LoadU32(base, v[k] + b));
  }
  const Point3 v0 = LoadPoint3(base, t), v1 = LoadPoint3(base, t + 16),
               v2 = LoadPoint3(base, t + 32);
  const Point3 n = Cross(Sub(v2, v0), Sub(v1, v0));
  const float s = n.x * n.x + n.y * n.y + n.z * n.z;
  const float r = ppc::ReciprocalSqrt(s, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  StorePoint3(base, t + 48, {n.x * r, n.y * r, n.z * r});
  StoreU32(base, record + kList2Count, index + 1);
}

}  // namespace

// r3 = progress barrier record, r4 = player: the fixed barrier of a site whose range holds the
// player's progress laid into triangle list 2.
PPC_FUNC_IMPL(__imp__sub_82335700) {
  const uint32_t record = ctx.r3.u32, player = ctx.r4.u32;
  if (LoadU32(base, kPositionSource + kViewSectionSize * player) != 0) return;
  StoreU32(base, record + kList2Count, 0);
  const int32_t v = ProgressValue(ctx, base, player);
  const uint64_t track = LoadU64(base, kTrackKey);
  int32_t target = 0, facing = 0;
  bool found = false;
  for (uint32_t e = 0; e < kSiteCount && !found; ++e) {
    const uint32_t site = kSites + kSiteSize * e;
    if (LoadU64(base, site) != track) continue;
    for (uint32_t r = 0; r < 2 && !found; ++r) {
      const uint32_t range = site + 8 + 16 * r;
      const int32_t low = static_cast<int32_t>(LoadU32(base, range));
      const int32_t high = static_cast<int32_t>(LoadU32(base, range + 4));
      if (low < v && v < high) {
        target = static_cast<int32_t>(LoadU32(base, range + 8));
        facing = static_cast<int32_t>(LoadU32(base, range + 12));
        found = true;
      }
    }
  }
  if (!found) return;

  ppc::GuestStackFrame frame(ctx, base, 16 + 16 * 4);
  const uint32_t h = frame.local(0), h2 = frame.local(8);
  const uint32_t a_low = frame.local(16), b_low = frame.local(32), a_high = frame.local(48),
                 b_high = frame.local(64);
  StoreU64(base, h, LoadU64(base, record));
  const HandleRef handle(h);
  const uint16_t id0 =
      LoadU16(base, NodeAt(base, ChainOf(base, handle), kHandleNode.Load(base, handle)).address());
  ppc::Call(ctx, base, sub_820A8850, h, 0u, h, 0u);
  ppc::Call(ctx, base, sub_820D8568, h, int32_t(int16_t(uint16_t(target - int32_t(id0)))), h, 0u);
  const float below = LoadF32(base, kBelow), above = LoadF32(base, kAbove);
  // List 2 holds 42 triangles, two per node.
  while (LoadU32(base, record + kList2Count) + 2 <= kList2Room) {
    const auto pair = PairAt(base, ChainOf(base, handle), kHandleNode.Load(base, handle));
    const uint32_t a = PointAddress(base, kPairFirst.Load(base, pair));
    const uint32_t b = PointAddress(base, kPairSecond.Load(base, pair));
    Point(base, a_low, a, -below);
    Point(base, b_low, b, -below);
    Point(base, a_high, a, above);
    Point(base, b_high, b, above);
    if (facing == 0) {
      Triangle(base, record, {a_low, b_low, a_high});
      Triangle(base, record, {a_high, b_low, b_high});
    } else {
      Triangle(base, record, {a_low, a_high, b_low});
      Triangle(base, record, {b_low, a_high, b_high});
    }
    ppc::Call(ctx, base, sub_820A8720, h, 1u, h2, 0u);
    if ((kHandleFlags.Load(base, HandleRef(h2)) & kHandleValid) == 0) return;
    StoreU64(base, h, LoadU64(base, h2));
  }
}
