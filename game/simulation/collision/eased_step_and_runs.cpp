// The eased step between two edges and the run of a key-sorted item array that covers an
// interval, starting one item before it.
#include <algorithm>
#include <cmath>

#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// Image constants.
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kCurveA = 0x82009594;
constexpr uint32_t kCurveB = 0x8202C4D4;

constexpr uint32_t kItemSize = 8;

}  // namespace

// f1 = lower edge, f2 = upper edge, f3 = value: the image's zero below the range, its one from
// the upper edge on, else t·-(t·(t·A - B)) with t the value's place in the range.
PPC_FUNC_IMPL(__imp__sub_82231860) {
  const float a = static_cast<float>(ctx.f1.f64), b = static_cast<float>(ctx.f2.f64);
  const float x = static_cast<float>(ctx.f3.f64);
  if (x < a) {
    ctx.f1.f64 = LoadF32(base, kZero);
    return;
  }
  if (x >= b) {
    ctx.f1.f64 = LoadF32(base, kOne);
    return;
  }
  const float t = (x - a) / (b - a);
  const float v = std::fmaf(t, LoadF32(base, kCurveA), -LoadF32(base, kCurveB));
  const float w = -(v * t);
  ctx.f1.f64 = t * w;
}

// r4 = items, r5 = count, f1 = low, f2 = high, r6 = run length out: answers the first item of the
// run (the last one whose key is at most the low end) and stores how many items up to the high
// end follow from there.
PPC_FUNC_IMPL(__imp__sub_82232998) {
  const uint32_t items = ctx.r4.u32;
  const int32_t n = ctx.r5.s32;
  const float lo = static_cast<float>(ctx.f1.f64), hi = static_cast<float>(ctx.f2.f64);
  auto key = [&](int32_t i) { return LoadF32(base, items + kItemSize * static_cast<uint32_t>(i)); };
  int32_t s = 1;
  if (n >= 2) {
    s = n;
    for (int32_t i = 1; i < n; ++i) {
      if (key(i) > lo) {
        s = i - 1;
        break;
      }
    }
  }
  // An empty array still starts the run at item 1; its end is never before its start, so the
  // length is never negative.
  int32_t e = std::max(n, s);
  for (int32_t k = s; k < n; ++k) {
    if (key(k) > hi) {
      e = k;
      break;
    }
  }
  StoreU32(base, ctx.r6.u32, static_cast<uint32_t>(e - s));
  ctx.r3.u64 = items + kItemSize * static_cast<uint32_t>(s);
}
