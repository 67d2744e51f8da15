// Consistency checks of the game heap: each counts what is wrong instead of stopping. Walks over
// damaged lists and chunks are bounded so that a corrupted heap is reported, never looped over.
#include <cstring>
#include <initializer_list>

#include "game/core/platform/game_heap.h"
#include "skarvel_pch.h"

using namespace game_heap;

namespace {

constexpr uint32_t kMaxListEntries = 2000000;

class Checker {
 public:
  explicit Checker(Heap& h) : h_(h) {}

  uint32_t Chunk(uint32_t c) {
    const uint32_t depth = h_.Field(kCheckDepth);
    if (depth > 1) return 0;
    h_.SetField(kCheckDepth, depth + 1);
    uint32_t bad = 0;
    const uint32_t head = h_.Head(c);
    const uint32_t size = head & kSizeMask;
    if (size >= 0x40000000) ++bad;
    const uint32_t seg = h_.FindSegment(c);
    if (head & kOwnChunk) {
      if (seg) ++bad;
    } else if (!seg) {
      ++bad;
    } else {
      if (c < h_.U32(seg + kSegFirstChunk)) ++bad;
      if (uint64_t(c) + size > uint64_t(seg) + h_.U32(seg + kSegSize)) ++bad;
    }
    if (c == h_.Top()) {
      if (h_.U32(c + kFd) != c || h_.U32(c + kBk) != c) ++bad;
      if (size < kMinChunk) ++bad;
      if (!(head & kPrevInUse)) ++bad;
    }
    h_.SetField(kCheckDepth, h_.Field(kCheckDepth) - 1);
    return bad;
  }

  uint32_t Free(uint32_t c) {
    uint32_t bad = Chunk(c);
    const uint32_t head = h_.Head(c);
    const uint32_t size = head & kSizeMask;
    if (head & kOwnChunk) ++bad;
    const uint32_t next = c + size;
    if (h_.Head(next) & kPrevInUse) ++bad;
    if (size >= kMinChunk) {
      if (size % 8) ++bad;
      if (c % 8) ++bad;
      if (h_.U32(next) != size) ++bad;
      if (!(head & kPrevInUse)) ++bad;
      const bool top = c == h_.Top();
      if (!top && !h_.InUse(next)) ++bad;
      const uint32_t fd = h_.U32(c + kFd), bk = h_.U32(c + kBk);
      if (h_.U32(bk + kFd) != c || h_.U32(fd + kBk) != c) ++bad;
      if (fd == c || bk == c) {
        if (fd != bk) ++bad;
        if (!top) ++bad;
      }
    } else if (size != 0) {
      ++bad;
    }
    return bad;
  }

  uint32_t Used(uint32_t c) {
    uint32_t bad = Chunk(c);
    const uint32_t head = h_.Head(c);
    const uint32_t next = c + (head & kSizeMask);
    if (!(h_.Head(next) & kPrevInUse)) ++bad;
    if (!(head & kPrevInUse)) {
      const uint32_t prev_size = h_.U32(c + kPrevSize);
      if (h_.Size(c - prev_size) != prev_size) ++bad;
    }
    if (next == h_.Top()) {
      if (!(h_.Head(next) & kPrevInUse)) ++bad;
      if (h_.Size(next) < kMinChunk) ++bad;
    }
    return bad;
  }

  uint32_t Allocated(uint32_t c, uint32_t requested) {
    uint32_t bad = Used(c);
    const uint32_t size = h_.Size(c);
    if (size < kMinChunk) ++bad;
    if (size < 8) ++bad;
    if (size % 8) ++bad;
    if (c % 8) ++bad;
    if (uint64_t(size) >= uint64_t(requested) + 16) ++bad;
    return bad;
  }

  uint32_t Own(uint32_t c) {
    uint32_t bad = Chunk(c);
    if (!(h_.Head(c) & kOwnChunk)) ++bad;
    const uint32_t list = h_.state() + kOwnChunkList;
    bool found = false;
    uint32_t steps = 0;
    for (uint32_t p = h_.U32(list + kFd); p != list && steps < kMaxListEntries;
         p = h_.U32(p + kFd), ++steps) {
      if (p == c) {
        found = true;
        break;
      }
    }
    if (!found) ++bad;
    return bad;
  }

  uint32_t State(int32_t level) {
    if (level < 1) return 0;
    uint32_t bad = 0;
    const uint32_t s = h_.state();
    if (h_.Top() != h_.NoTop()) bad += Chunk(h_.Top());
    if (level < 2) return bad;

    if (h_.Field(kFastLimit) >= 90) ++bad;
    if (h_.Field(kTopPad) >= 100000) ++bad;
    if (h_.Field(kInitialTop) == 0) ++bad;
    const uint32_t page = h_.Field(kPageSize);
    if (page == 0 || (page & (page - 1))) ++bad;
    for (uint32_t size = 16; size <= 88; size += 8) {
      uint32_t entries = 0;
      for (uint32_t c = h_.U32(h_.FastList(size)); c; c = h_.U32(c + kBk)) {
        if (++entries > kMaxListEntries) {
          ++bad;
          break;
        }
        if (!h_.FindSegment(c)) {
          ++bad;
          break;  // its link cannot be trusted either
        }
        if ((h_.Head(c) & (kInFastList | kHidden)) != (kInFastList | kHidden)) ++bad;
        if (h_.Size(c) != size) ++bad;
      }
    }
    for (uint32_t i = 1; i < 128; ++i) {
      const uint32_t bin = h_.Bin(i);
      uint32_t entries = 0, previous = 0;
      for (uint32_t c = h_.U32(bin + kFd); c != bin; c = h_.U32(c + kFd)) {
        if (++entries > kMaxListEntries || !h_.FindSegment(c)) {
          ++bad;
          break;
        }
        bad += Free(c);
        const uint32_t size = h_.Size(c);
        if (i > 1 && BinIndex(size) != i) ++bad;
        if (i >= 64 && size < previous) ++bad;
        previous = size;
      }
      if (entries && !h_.BinMarked(i) && i > 1) ++bad;
    }
    if (level < 3) return bad;

    const uint32_t sentinel = s + kSegmentList;
    uint32_t segments = 0;
    for (uint32_t seg = h_.U32(sentinel + kSegNext); seg != sentinel;
         seg = h_.U32(seg + kSegNext)) {
      if (++segments > kMaxListEntries) {
        ++bad;
        break;
      }
      const uint32_t fence = seg + h_.U32(seg + kSegSize) - 16;
      for (uint32_t c = h_.U32(seg + kSegFirstChunk); c < fence;) {
        const uint32_t size = h_.Size(c);
        if (size < kMinChunk || uint64_t(c) + size > fence) {
          ++bad;  // the chunk sequence is broken: the rest of the segment cannot be walked
          break;
        }
        bad += h_.InUse(c) ? Used(c) : Free(c);
        c += size;
      }
    }
    if (h_.Field(kOwnChunkCount) > h_.Field(kOwnChunkLimit)) ++bad;
    return bad;
  }

  // Where a free chunk sits: 3 top, 1 its fast list, 2 its bin or the unsorted list, 0 nowhere.
  uint32_t Where(uint32_t c) {
    if (c == h_.Top()) return 3;
    const uint32_t size = h_.Size(c);
    if (size >= 16 && size <= 88) {
      uint32_t steps = 0;
      for (uint32_t p = h_.U32(h_.FastList(size)); p && steps < kMaxListEntries;
           p = h_.U32(p + kBk), ++steps) {
        if (p == c) return 1;
      }
    }
    for (uint32_t bin : {h_.Bin(BinIndex(size)), h_.Unsorted()}) {
      uint32_t steps = 0;
      for (uint32_t p = h_.U32(bin + kFd); p != bin && steps < kMaxListEntries;
           p = h_.U32(p + kFd), ++steps) {
        if (p == c) return 2;
      }
    }
    return 0;
  }

  uint32_t Containing(uint32_t address) {
    const uint32_t seg = h_.FindSegment(address);
    if (!seg) return 0;
    const uint32_t first = h_.U32(seg + kSegFirstChunk);
    if (address < first || h_.U32(address) == 0) return 0;
    const uint32_t end = seg + h_.U32(seg + kSegSize);
    for (uint32_t c = first; c < end;) {
      const uint32_t size = h_.Size(c);
      if (size == 0) return 0;
      if (address < c + size) return c;
      c += size;
    }
    return 0;
  }

  uint32_t LiveBlock(uint32_t address, bool exact) {
    const uint32_t c = Containing(address);
    if (!c) return 0;
    if (!h_.InUse(c) || (h_.Head(c) & kInFastList)) return 0;
    if (exact && address != c + 8) return 0;
    return 1;
  }

 private:
  Heap& h_;
};

// Runs a check with the heap's lock held; the result goes to r3.
template <typename Check>
void LockedCheck(PPCContext& ctx, uint8_t* base, Check check) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t lock = h.Enter();
  Checker checker(h);
  const uint32_t result = check(checker);
  h.Leave(lock);
  ctx.r3.u64 = result;
}

}  // namespace

// Chunk check. r3 = state, r4 = chunk; r3 = inconsistencies found.
PPC_FUNC_IMPL(__imp__sub_823FE218) {
  const uint32_t c = ctx.r4.u32;
  LockedCheck(ctx, base, [&](Checker& k) { return k.Chunk(c); });
}

// Free-chunk check. r3 = state, r4 = chunk.
PPC_FUNC_IMPL(__imp__sub_823FE4D0) {
  const uint32_t c = ctx.r4.u32;
  LockedCheck(ctx, base, [&](Checker& k) { return k.Free(c); });
}

// In-use chunk check. r3 = state, r4 = chunk.
PPC_FUNC_IMPL(__imp__sub_823FE708) {
  const uint32_t c = ctx.r4.u32;
  LockedCheck(ctx, base, [&](Checker& k) { return k.Used(c); });
}

// Check of a chunk just allocated. r3 = state, r4 = chunk, r5 = requested chunk size.
PPC_FUNC_IMPL(__imp__sub_823FE858) {
  const uint32_t c = ctx.r4.u32, requested = ctx.r5.u32;
  LockedCheck(ctx, base, [&](Checker& k) { return k.Allocated(c, requested); });
}

// As above, and the chunk's own head bit 0 must be set.
PPC_FUNC_IMPL(__imp__sub_823FE960) {
  const uint32_t c = ctx.r4.u32, requested = ctx.r5.u32;
  LockedCheck(ctx, base, [&](Checker& k) {
    return k.Allocated(c, requested) + ((rex::LoadU32(base, c + kHead) & kPrevInUse) ? 0u : 1u);
  });
}

// Check of a chunk obtained on its own. r3 = state, r4 = chunk.
PPC_FUNC_IMPL(__imp__sub_823FEA50) {
  const uint32_t c = ctx.r4.u32;
  LockedCheck(ctx, base, [&](Checker& k) { return k.Own(c); });
}

// State check. r3 = state, r4 = level.
PPC_FUNC_IMPL(__imp__sub_823FEB38) {
  const int32_t level = ctx.r4.s32;
  LockedCheck(ctx, base, [&](Checker& k) { return k.State(level); });
}

// Validation: r3 = state, r4 = level; r3 = 1 when the heap is consistent (or a validation of
// it runs already).
PPC_FUNC_IMPL(__imp__sub_823FF748) {
  const uint32_t state = ctx.r3.u32;
  const int32_t level = ctx.r4.s32;
  if (rex::LoadU8(base, state + kValidating)) {
    ctx.r3.u64 = 1;
    return;
  }
  rex::StoreU8(base, state + kValidating, 1);
  LockedCheck(ctx, base, [&](Checker& k) { return k.State(level); });
  const uint32_t bad = ctx.r3.u32;
  rex::StoreU8(base, state + kValidating, 0);
  ctx.r3.u64 = bad == 0 ? 1 : 0;
}

// Where a free chunk sits. r3 = state, r4 = chunk.
PPC_FUNC_IMPL(__imp__sub_823FDF68) {
  const uint32_t c = ctx.r4.u32;
  LockedCheck(ctx, base, [&](Checker& k) { return k.Where(c); });
}

// The chunk that contains an address, or 0. r3 = state, r4 = address.
PPC_FUNC_IMPL(__imp__sub_823FDE70) {
  Heap h(ctx, base, ctx.r3.u32);
  Checker k(h);
  ctx.r3.u64 = k.Containing(ctx.r4.u32);
}

// 1 when the address lies in a chunk in use (exact: is its block address). r3 = state,
// r4 = address, r5 = exact.
PPC_FUNC_IMPL(__imp__sub_823FF5C8) {
  const uint32_t address = ctx.r4.u32;
  const bool exact = ctx.r5.u8 != 0;
  LockedCheck(ctx, base, [&](Checker& k) { return k.LiveBlock(address, exact); });
}

// 1 when every byte of a range equals a value. r3 = address, r4 = length, r5 = byte.
PPC_FUNC_IMPL(__imp__sub_823FCE98) {
  const uint32_t address = ctx.r3.u32, length = ctx.r4.u32;
  const uint8_t value = ctx.r5.u8;
  const uint8_t* p = rex::GuestToHost(base, address);
  uint32_t i = 0;
  for (; i < length; ++i) {
    if (p[i] != value) break;
  }
  ctx.r3.u64 = i == length ? 1 : 0;
}
