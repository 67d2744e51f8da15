// A viewport's world view (`ViewSectionRecord`, one per view at 0x82CDED20): the search for the
// entry near the current one that accepts a point, and the gate that tells whether an entry is
// open.
#include "game/world/data/section_streaming.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sections;

namespace {

// `ViewSectionRecord` fields read here besides those its owner names: the entry list is its
// list of code-8 blocks (count, current, handles); special entry k's flag is the byte
// +128 + 8k and its entry the word +424 + 4k.
constexpr uint32_t kSpecialFlags = 128;
constexpr uint32_t kSpecialFlagStride = 8;
constexpr uint32_t kSpecialEntries = 424;
constexpr uint32_t kSpecialCount = 17;
// Each entry's area block, read by the entry test.
constexpr uint32_t kEntryArea = 128;

constexpr int32_t kWindowBefore = 4;
constexpr int32_t kWindowSize = 9;

uint32_t EntryAt(const uint8_t* base, WindowRef view, int32_t index) {
  return LoadU32(base, view + kList8Handles + 4 * static_cast<uint32_t>(index));
}

}  // namespace

// Nearby entry search: the first entry of the nine around the current one whose area accepts
// the point, or -1. r3 = view, r4 = point.
PPC_FUNC_IMPL(__imp__sub_820C0170) {
  const WindowRef view(ctx.r3.u32);
  const uint32_t point = ctx.r4.u32;
  ctx.r3.u64 = static_cast<uint64_t>(-1);
  if (kFilled.Load(base, view) == 0) return;
  const int32_t count = kList8Length.Load(base, view);
  // A view without entries has nothing to search.
  if (count < 1) return;
  int32_t start =
      static_cast<int32_t>(static_cast<uint32_t>(kTarget8.Load(base, view)) - kWindowBefore);
  if (start < 0) start = static_cast<int32_t>(static_cast<uint32_t>(start) + count);
  const int32_t end = static_cast<int32_t>(static_cast<uint32_t>(start) + kWindowSize);
  if (start >= end) return;
  for (int32_t k = start; k < end; ++k) {
    int32_t index = k - count * ppc::DivS32(k, count);
    // A window that starts below the first entry wraps every candidate into the list.
    if (index < 0) index += count;
    if (ppc::Call(ctx, base, sub_823272F0, EntryAt(base, view, index) + kEntryArea, point).u32() !=
        0) {
      ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(index));
      return;
    }
  }
  ctx.r3.u64 = static_cast<uint64_t>(-1);
}

// Entry gate: 1 when the entry is open (not a special entry, or one whose flag is set).
// r3 = view, r4 = entry index (-1 for none).
PPC_FUNC_IMPL(__imp__sub_820C0220) {
  const WindowRef view(ctx.r3.u32);
  const int32_t index = ctx.r4.s32;
  if (kFilled.Load(base, view) == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  if (index == -1) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t entry = EntryAt(base, view, index);
  for (uint32_t k = 0; k < kSpecialCount; ++k) {
    if (LoadU32(base, view + kSpecialEntries + 4 * k) == entry) {
      ctx.r3.u64 = LoadU8(base, view + kSpecialFlags + kSpecialFlagStride * k) != 0 ? 1 : 0;
      return;
    }
  }
  ctx.r3.u64 = 1;
}
