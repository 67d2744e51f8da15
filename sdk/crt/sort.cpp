// The C runtime's qsort over guest memory: the comparison routine is guest code, called with the
// guest addresses of two elements and answering a signed 32-bit number (negative: the first
// sorts before the second). Not stable. A run of at most eight elements is sorted by selection:
// the first unsorted element is taken as the greatest, a later one replaces it only when the
// comparison (later, greatest) answers above 0, and the greatest is swapped with the last
// unsorted element. Longer runs are split around a median-of-three pivot, the shorter side first,
// so the host stack stays small; every index stays inside the array even when the comparison
// contradicts itself, and the comparison may sort other arrays meanwhile.
#include <algorithm>
#include <cstring>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kSelectionLimit = 8;
constexpr uint32_t kSeam = 0xE0000000;

class GuestArray {
 public:
  GuestArray(PPCContext& ctx, uint8_t* base, uint32_t first, uint32_t width, uint32_t compare)
      : ctx_(ctx), base_(base), first_(first), width_(width), compare_(compare) {}

  uint32_t address(uint32_t i) const { return first_ + i * width_; }

  int32_t Compare(uint32_t i, uint32_t j) {
    return rex::ppc::CallAddress(ctx_, base_, compare_, address(i), address(j)).s32();
  }

  void Swap(uint32_t i, uint32_t j) {
    if (i == j) return;
    uint32_t a = address(i), b = address(j);
    uint8_t chunk[256];
    for (uint32_t left = width_; left != 0;) {
      const uint32_t n = std::min<uint32_t>(left, sizeof(chunk));
      Copy(chunk, a, n, /*into_guest=*/false);
      MoveGuest(a, b, n);
      Copy(chunk, b, n, /*into_guest=*/true);
      a += n;
      b += n;
      left -= n;
    }
  }

 private:
  // Whether [a, a + n) is one run of host memory (it does not wrap or cross the 0xE0000000 seam).
  static bool Contiguous(uint32_t a, uint32_t n) {
    const uint64_t end = uint64_t(a) + n;
    return end <= 0x100000000ull && !(a < kSeam && end > kSeam);
  }

  void Copy(uint8_t* host, uint32_t guest, uint32_t n, bool into_guest) {
    if (Contiguous(guest, n)) {
      uint8_t* p = rex::GuestToHost(base_, guest);
      into_guest ? std::memcpy(p, host, n) : std::memcpy(host, p, n);
      return;
    }
    for (uint32_t k = 0; k < n; ++k) {
      uint8_t* p = rex::GuestToHost(base_, guest + k);
      into_guest ? (void)(*p = host[k]) : (void)(host[k] = *p);
    }
  }

  void MoveGuest(uint32_t to, uint32_t from, uint32_t n) {
    uint8_t chunk[256];
    Copy(chunk, from, n, false);
    Copy(chunk, to, n, true);
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t first_;
  uint32_t width_;
  uint32_t compare_;
};

// Selection from the back, as the runtime sorts short runs: [lo, hi] inclusive.
void SelectionSort(GuestArray& array, uint32_t lo, uint32_t hi) {
  while (hi > lo) {
    uint32_t greatest = lo;
    for (uint32_t k = lo + 1; k <= hi; ++k) {
      if (array.Compare(k, greatest) > 0) greatest = k;
    }
    array.Swap(greatest, hi);
    --hi;
  }
}

// Splits [lo, hi] (more than kSelectionLimit elements) around a pivot and answers the pivot's
// final index: elements before it compared not above the pivot, elements after it not below.
uint32_t Partition(GuestArray& array, uint32_t lo, uint32_t hi) {
  // Median of the first, middle and last element becomes the pivot, parked at lo.
  const uint32_t mid = lo + (hi - lo) / 2;
  if (array.Compare(mid, lo) < 0) array.Swap(mid, lo);
  if (array.Compare(hi, mid) < 0) {
    array.Swap(hi, mid);
    if (array.Compare(mid, lo) < 0) array.Swap(mid, lo);
  }
  array.Swap(lo, mid);

  // Both scans stop at elements equal to the pivot, so runs of equal keys split evenly.
  uint32_t i = lo + 1, j = hi;
  for (;;) {
    while (i <= j && array.Compare(i, lo) < 0) ++i;
    while (i <= j && array.Compare(j, lo) > 0) --j;
    if (i >= j) break;
    array.Swap(i, j);
    ++i;
    --j;
  }
  // j >= lo here, and every element in (lo, j] is not above the pivot.
  array.Swap(lo, j);
  return j;
}

}  // namespace

// qsort: r3 = first element, r4 = element count, r5 = element width in bytes, r6 = guest address
// of the comparison routine. Sorts in place; no result. A count below 2 or a width of 0 changes
// nothing and calls nothing.
PPC_FUNC_IMPL(__imp__sub_8259CD88) {
  const uint32_t first = ctx.r3.u32, count = ctx.r4.u32, width = ctx.r5.u32, compare = ctx.r6.u32;
  if (count < 2 || width == 0) return;
  GuestArray array(ctx, base, first, width, compare);

  // Pending runs [lo, hi]; the longer side of each split waits here while the shorter one is
  // sorted, so at most log2(count) runs wait at once.
  struct Run {
    uint32_t lo, hi;
  };
  Run pending[64];
  uint32_t depth = 0;
  Run run{0, count - 1};
  for (;;) {
    if (run.hi - run.lo < kSelectionLimit) {
      SelectionSort(array, run.lo, run.hi);
      if (depth == 0) break;
      run = pending[--depth];
      continue;
    }
    const uint32_t p = Partition(array, run.lo, run.hi);
    const Run left{run.lo, p == run.lo ? run.lo : p - 1};
    const Run right{p == run.hi ? run.hi : p + 1, run.hi};
    const bool left_empty = p == run.lo, right_empty = p == run.hi;
    if (left_empty) {
      run = right;
    } else if (right_empty) {
      run = left;
    } else if (left.hi - left.lo < right.hi - right.lo) {
      pending[depth++] = right;
      run = left;
    } else {
      pending[depth++] = left;
      run = right;
    }
  }
}
