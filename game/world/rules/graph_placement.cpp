// Link-graph checks and placement: whether slot links keep leading into a target piece along a
// run of nodes, whether a point lies beyond a side edge of a handle's quad, and a player's
// placement transform built from its link-graph position.
#include <cstring>

#include "game/world/graph/link_graph.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;

namespace {

constexpr uint32_t kHandleSize = 8;
// A slot chain visits at most this many nodes; a chain that loops without reaching the target
// piece or an end node counts as not reaching it.
constexpr uint32_t kMaxChainSteps = 1024;

// Whether the slot chain from `from` reaches the target piece before an end node.
bool SlotReaches(PPCContext& ctx, uint8_t* base, uint32_t from, uint32_t slot, uint32_t work,
                 uint32_t target_piece) {
  ppc::Call(ctx, base, sub_820A8720, from, slot, work, 1u);
  for (uint32_t steps = 0; steps < kMaxChainSteps; ++steps) {
    const HandleRef w(work);
    if ((kHandleFlags.Load(base, w) & kHandleValid) == 0) return false;
    const uint8_t kind =
        kNodeKind.Load(base, NodeAt(base, ChainOf(base, w), kHandleNode.Load(base, w)));
    if ((kind & kEndKindBits) == kEndKindBits) return false;
    if (kHandleChainSlot.Load(base, w) == target_piece) return true;
    ppc::Call(ctx, base, sub_820A8720, work, slot, work, 0u);
  }
  return false;
}

// Placement constants.
constexpr uint32_t kClassFractionA = 0x8202C4F0, kClassFractionB = 0x82002C04;
constexpr uint32_t kClassFractionOther = 0x820063D4;
constexpr uint32_t kHeightLift = 0x8202C4F0;
constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kOneF64 = 0x8200ED18, kHalfF64 = 0x8200ED20;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
// Player record fields.
constexpr uint32_t kHandleSet = 15124, kHandleIndex = 15165, kProgress = 15168;
constexpr uint32_t kForward = 15184, kPreviousTransform = 15264;
constexpr uint32_t kSimPositionBlock = 14736;

Point3 Lerp(Point3 a, Point3 b, float k) {
  return {a.x + k * (b.x - a.x), a.y + k * (b.y - a.y), a.z + k * (b.z - a.z)};
}
Point3 Unit(const uint8_t* base, Point3 v) {
  const float s = (v.x * v.x + v.y * v.y) + v.z * v.z;
  const float r = ppc::ReciprocalSqrt(s, 2, LoadF64(base, kOneF64), LoadF64(base, kHalfF64));
  return {v.x * r, v.y * r, v.z * r};
}
void StoreRow(uint8_t* base, uint32_t a, Point3 v, uint32_t fourth) {
  StorePoint3(base, a, v);
  StoreU32(base, a + 12, fourth);
}

}  // namespace

// r4 = start handle, r5 = target handle, r6 = node count: r3 := 1 when along that many nodes the
// slot links (slot 0 from the current node, else slot 1 from the start) reach the target piece.
PPC_FUNC_IMPL(__imp__sub_820C4D78) {
  const uint32_t start = ctx.r4.u32;
  const uint32_t target_piece = LoadU32(base, ctx.r5.u32);
  uint16_t n = static_cast<uint16_t>(ctx.r6.u32);
  ctx.r3.u64 = 1;
  if (n == 0) return;
  ppc::GuestStackFrame frame(ctx, base, 2 * kHandleSize);
  const uint32_t current = frame.local(0), work = frame.local(kHandleSize);
  std::memmove(base + current, base + start, kHandleSize);
  for (;;) {
    if (!SlotReaches(ctx, base, current, 0, work, target_piece) &&
        !SlotReaches(ctx, base, start, 1, work, target_piece)) {
      ctx.r3.u64 = 0;
      return;
    }
    ppc::Call(ctx, base, sub_820C3210, current, 1, current, 0u);
    if ((kHandleFlags.Load(base, HandleRef(current)) & kHandleValid) == 0) break;
    if (--n == 0) break;
  }
  ctx.r3.u64 = 1;
}

// r4 = point, r5 = handle, r6 = output: r3 := 2 when the point lies beyond a side edge of the
// handle's quad, else the quad test's bits with the point copied to the output.
PPC_FUNC_IMPL(__imp__sub_820C5090) {
  const uint32_t point = ctx.r4.u32, handle = ctx.r5.u32, out = ctx.r6.u32;
  ppc::GuestStackFrame frame(ctx, base, kHandleSize);
  std::memmove(base + frame.local(), base + handle, kHandleSize);
  const uint32_t r = ppc::Call(ctx, base, sub_820A9700, frame.local(), point).u32();
  if ((r & 3) != 0) {
    ctx.r3.u64 = 2;
    return;
  }
  std::memmove(base + out, base + point, 16);
  ctx.r3.u64 = r;
}

// r3 = player record: the placement transform from its link-graph position, applied to its
// simulation object.
PPC_FUNC_IMPL(__imp__sub_820D3CF8) {
  const uint32_t p = ctx.r3.u32;
  const HandleRef h(p + kHandleSet + kHandleSize * LoadU8(base, p + kHandleIndex));
  const ChainRef chain = ChainOf(base, h);
  const uint32_t n = kHandleNode.Load(base, h);
  const uint32_t klass = kNodeKind.Load(base, NodeAt(base, chain, n)) >> 6;
  const float k = LoadF32(base, klass == 1   ? kClassFractionA
                                : klass == 2 ? kClassFractionB
                                             : kClassFractionOther);
  auto point = [&](uint32_t node, bool second) {
    const auto pair = PairAt(base, chain, node);
    return LoadPoint3(base,
                      PointAddress(base, (second ? kPairSecond : kPairFirst).Load(base, pair)));
  };
  const Point3 b = Lerp(point(n, false), point(n, true), k);
  const Point3 a = Lerp(point(n + 1, false), point(n + 1, true), k);

  ppc::GuestStackFrame frame(ctx, base, 16 + 64);
  const uint32_t direction = frame.local(0), m = frame.local(16);
  ppc::Call(ctx, base, sub_820C3418, h, direction);
  const Point3 f = Unit(base, LoadPoint3(base, direction));
  const uint32_t fourth = LoadU32(base, direction + 12);
  StoreRow(base, p + kForward, f, fourth);
  const float c0 = LoadF32(base, kZero), one = LoadF32(base, kOne);
  const Point3 r = Unit(base, {one * f.z - c0 * f.y, c0 * f.x - c0 * f.z, c0 * f.y - one * f.x});
  const Point3 u{r.z * f.y - r.y * f.z, f.z * r.x - f.x * r.z, r.y * f.x - r.x * f.y};
  Point3 at = Lerp(b, a, LoadF32(base, p + kProgress));
  at.y = at.y + LoadF32(base, kHeightLift);
  StoreRow(base, m, r, 0);
  StoreRow(base, m + 16, u, 0);
  StoreRow(base, m + 32, f, fourth);
  StoreRow(base, m + 48, at, LoadU32(base, kOne));

  const int8_t index = static_cast<int8_t>(LoadU8(base, p + 15480));
  const uint32_t x =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, static_cast<int32_t>(index)).u32();
  std::memmove(base + p + kPreviousTransform, base + LoadU32(base, x + 516), 64);
  ppc::Call(ctx, base, sub_82234D58, x, m);
  if (LoadU32(base, p + 15328) == 0) ppc::Call(ctx, base, sub_82336580, x + kSimPositionBlock, p);
}
