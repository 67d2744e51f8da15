// Ordering of the sweep's endpoint items (8 bytes: float key, s16 participant index, u16 end):
// the in-place quicksort by key and the comparison function handed to the runtime's sort.
#include <cstring>

#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kItemSize = 8;
constexpr uint32_t kItemIndex = 4;
constexpr uint32_t kItemEnd = 6;

float Key(const uint8_t* base, uint32_t items, int32_t i) {
  return LoadF32(base, items + kItemSize * static_cast<uint32_t>(i));
}

void Swap(uint8_t* base, uint32_t items, int32_t i, int32_t j) {
  uint8_t* a = GuestToHost(base, items + kItemSize * static_cast<uint32_t>(i));
  uint8_t* b = GuestToHost(base, items + kItemSize * static_cast<uint32_t>(j));
  uint8_t t[kItemSize];
  std::memcpy(t, a, kItemSize);
  std::memcpy(a, b, kItemSize);
  std::memcpy(b, t, kItemSize);
}

// First item (after moving the middle one there) as pivot; the lower part by recursion, the
// upper part by iteration.
void Sort(uint8_t* base, uint32_t items, int32_t lo, int32_t hi) {
  while (lo < hi) {
    const int32_t mid = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
    Swap(base, items, lo, mid);
    int32_t last = lo;
    for (int32_t i = lo + 1; i <= hi; ++i) {
      if (Key(base, items, i) < Key(base, items, lo)) Swap(base, items, ++last, i);
    }
    Swap(base, items, lo, last);
    if (last >= 1) Sort(base, items, lo, last - 1);
    lo = last + 1;
  }
}

}  // namespace

// r3 = items, r4 = lo, r5 = hi (inclusive): sorts by ascending key.
PPC_FUNC_IMPL(__imp__sub_8223A450) { Sort(base, ctx.r3.u32, ctx.r4.s32, ctx.r5.s32); }

// r3 = item a, r4 = item b: -1 when a sorts first, else +1 (never 0). At equal (or unordered)
// keys a low end comes first, then the lower participant index.
PPC_FUNC_IMPL(__imp__sub_8223A3B8) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  const float ka = LoadF32(base, a), kb = LoadF32(base, b);
  int32_t order;
  if (ka < kb) {
    order = -1;
  } else if (ka > kb) {
    order = 1;
  } else {
    const uint16_t u = LoadU16(base, a + kItemEnd), w = LoadU16(base, b + kItemEnd);
    if (u == 0 && w != 0) {
      order = -1;
    } else if (u != 0 && w == 0) {
      order = 1;
    } else {
      const int16_t ia = static_cast<int16_t>(LoadU16(base, a + kItemIndex));
      const int16_t ib = static_cast<int16_t>(LoadU16(base, b + kItemIndex));
      order = ia < ib ? -1 : 1;
    }
  }
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(order));
}
