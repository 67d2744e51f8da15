// The section windows follow their targets once a frame: a window whose target moved takes the
// request token and asks for a section forwards or backwards, shifts by one slot when the
// request completes, and picks the code-8 and code-7 slots that belong to the target.
#include <cstdlib>

#include "game/image_constants.h"
#include "game/world/data/section_streaming.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sections;

namespace {

constexpr uint32_t kWorldName = 0x82CDFFD8;
constexpr uint32_t kRequestToken = 0x82AB6ED8;
constexpr uint32_t kLocalPlayers = 0x82CE000C;
constexpr uint32_t kClosenessScale = 0x82695B5C;
constexpr uint32_t kWindowsHeldOff = 0x25BFF8;  // byte offsets in the race-world block
constexpr uint32_t kWindowsNotReady = 0x25BFF9;
constexpr uint32_t kWindowOffset = 0x227DA0;
constexpr int32_t kReach = 4;

int32_t Residue(PPCContext& ctx, uint8_t* base, int32_t x, int32_t n) {
  return ppc::Call(ctx, base, sub_82142530, 0u, x, n).s32();
}

uint32_t BlockRing(PPCContext& ctx, uint8_t* base, WindowRef w, int32_t slot, uint32_t list,
                   bool& found) {
  const uint32_t h = ppc::Call(ctx, base, sub_82326B20, w, slot, list).u32();
  found = h != 0;
  return found ? LoadU32(base, h + 4) : 0;
}

}  // namespace

// r3 = race-world block: both windows follow, and the block's flag says whether they are ready.
PPC_FUNC_IMPL(__imp__sub_82335640) {
  const uint32_t world = ctx.r3.u32;
  uint32_t t = ppc::Call(ctx, base, sub_82331190, world + kWindowOffset).u32();
  if (LoadU32(base, kLocalPlayers) == 2) {
    const uint32_t u =
        ppc::Call(ctx, base, sub_82331190, kViewSectionRecords + kViewSectionRecordSize).u32();
    if (u == 0) t = 0;
  }
  const bool ready = (t & 0xFF) != 0;
  StoreU8(base, world + kWindowsNotReady, ready ? 0 : 1);
  if (!ready) {
    ppc::Call(ctx, base, sub_82370CC0, world);
  } else if (LoadU8(base, world + kWindowsHeldOff) == 0) {
    ppc::Call(ctx, base, sub_82370C88, world);
  }
}

// r3 = window. r3 = 1, or 0 while a pending shift cannot happen and the target is far.
PPC_FUNC_IMPL(__imp__sub_82331190) {
  const WindowRef w(ctx.r3.u32);
  ctx.r3.u64 = 1;
  if (LoadU64(base, kWorldName) == 0) return;
  if (ppc::Call(ctx, base, sub_82330E10, w).u32() == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  int32_t p1 = ppc::Call(ctx, base, sub_82326F70, w).s32();
  if (p1 == -1) p1 = kList8Position.Load(base, w);
  const int32_t number = int32_t(kWindowNumber.Load(base, w));
  if (p1 == kList8Position.Load(base, w)) {
    if (int32_t(LoadU32(base, kRequestToken)) == number) StoreU32(base, kRequestToken, 0xFFFFFFFF);
  } else if (kRequestPending.Load(base, w) == 0) {
    if (int32_t(LoadU32(base, kRequestToken)) == -1) StoreU32(base, kRequestToken, number);
    if (int32_t(LoadU32(base, kRequestToken)) == number) {
      const int32_t p0 = kList8Position.Load(base, w);
      const bool forwards = (0 < p1 - p0 && p1 - p0 <= 4) || p0 - p1 >= 5;
      kForwards.Store(base, w, forwards ? 1 : 0);
      const uint32_t asked = ppc::Call(ctx, base, forwards ? sub_82330818 : sub_82330958, w).u32();
      if (asked != 0) kRequestPending.Store(base, w, 1);
    }
  }
  if (kRequestPending.Load(base, w) != 0) {
    int32_t p0 = kList8Position.Load(base, w);
    const int32_t length = kList8Length.Load(base, w);
    int32_t target = p1;
    if (target - p0 >= 5) p0 += length;
    if (target - p0 <= -5) target += length;
    const int32_t e = std::abs(target - p0);
    kTargetCloseness.Store(
        base, w,
        LoadF32(base, image::kOneFloat) - static_cast<float>(e) * LoadF32(base, kClosenessScale));
    if (ppc::Call(ctx, base, sub_82120BB0, w).u32() != 0) {
      const int32_t step = kForwards.Load(base, w) != 0 ? 1 : -1;
      for (auto f : {kList7Position, kList8Position, kShift7, kShift8}) {
        f.Store(base, w, f.Load(base, w) + step);
      }
      kList8Position.Store(
          base, w, Residue(ctx, base, kList8Position.Load(base, w), kList8Length.Load(base, w)));
      kList7Position.Store(
          base, w, Residue(ctx, base, kList7Position.Load(base, w), kList7Length.Load(base, w)));
      StoreU32(base, kRequestToken, 0xFFFFFFFF);
      kRequestPending.Store(base, w, 0);
    } else if (e >= kReach) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  const int32_t p0 = kList8Position.Load(base, w), length = kList8Length.Load(base, w);
  const bool near = p1 < p0 ? (p1 + length <= p0 + kReach || p1 >= p0 - kReach)
                            : (p1 <= p0 + kReach || p1 - length >= p0 - kReach);
  if (near) kTarget8.Store(base, w, p1);
  // The code-7 slot that holds the same ring section as the target's code-8 block; without a
  // ready block there is nothing to match.
  kChosen7.Store(base, w, -1);
  bool found = false;
  const uint32_t key = BlockRing(ctx, base, w, kTarget8.Load(base, w), 1, found);
  if (found) {
    const int32_t p7 = kList7Position.Load(base, w);
    for (int32_t i = p7 - kReach; i <= p7 + kReach; ++i) {
      const int32_t s = Residue(ctx, base, i, kList7Length.Load(base, w));
      bool ready = false;
      const uint32_t ring = BlockRing(ctx, base, w, s, 0, ready);
      if (ready && ring == key) {
        kChosen7.Store(base, w, s);
        break;
      }
    }
  }
  ctx.r3.u64 = 1;
}
