// The game heap's entry points: locked entries, aligned, resized, zero-filled and several-block
// allocation, size queries, options, construction, setters and the `HeapAllocator` methods.
#include <algorithm>
#include <cstring>

#include "game/core/platform/game_heap.h"
#include "rex/kernel/critical_section.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace game_heap;

namespace {

// Default report function, default block printer and the game's shared empty print routine.
constexpr uint32_t kDefaultReport = 0x823FF2C8;
constexpr uint32_t kDefaultPrinter = 0x823FD618;
constexpr uint32_t kEmptyPrinter = 0x8212BB98;

// Runs `body` with the heap's lock held when the state has one; the lock address is read once.
// Taking and leaving the lock touch no guest register, so the body sees the entry's arguments
// and the entry returns the body's r3.
template <typename Body>
void Locked(PPCContext& ctx, uint8_t* base, Body body) {
  const uint32_t lock = rex::LoadU32(base, ctx.r3.u32 + kLockAddress);
  if (lock) EnterLock(base, lock);
  body();
  if (lock) LeaveLock(base, lock);
}

uint32_t RoundUpTo(uint32_t value, uint32_t unit) {
  return unit ? (value + unit - 1) / unit * unit : value;
}

// Keeps chunk p (at least nb bytes, t bytes now) for a block: a tail of 16 bytes or more is cut
// off and released.
uint32_t KeepChunk(Heap& h, uint32_t p, uint32_t t, uint32_t nb) {
  const uint32_t flags = h.Head(p) & 0x80000007;
  if (t - nb > 15) {
    h.Set(p + kHead, nb | flags);
    const uint32_t rest = p + nb;
    h.Set(rest + kHead, (t - nb) | kPrevInUse);
    h.Set(rest + (t - nb) + kHead, h.Head(rest + (t - nb)) | kPrevInUse);
    h.ReleaseCutChunk(rest);
  } else {
    h.Set(p + kHead, t | flags);
    h.SetInUseAfter(p);
  }
  return p + 8;
}

uint32_t AlignedAllocate(Heap& h, uint32_t request, uint32_t alignment, uint32_t offset,
                         uint32_t flags) {
  if (alignment <= 8 && offset == 0) return h.Allocate(request, flags);
  if (alignment < 16) alignment = 16;
  if (alignment & (alignment - 1)) alignment = 1u << (32 - __builtin_clz(alignment));
  offset = (offset + 7) & ~7u;
  if (request > kLargestRequest) return 0;
  const uint32_t nb = RequestToChunk(request);

  if (flags & kExactFitFirst) {
    const uint32_t lists[2] = {h.Unsorted(), h.Bin(BinIndex(nb))};
    for (uint32_t bin : lists) {
      for (uint32_t c = h.U32(bin + kBk); c != bin; c = h.U32(c + kBk)) {
        if (h.Size(c) == nb && (c + 8 + offset) % alignment == 0) {
          h.Unlink(c);
          h.SetInUseAfter(c);
          return c + 8;
        }
      }
    }
  }

  const uint64_t wide = uint64_t(nb) + alignment + offset + 16;
  if (wide > kLargestRequest) return 0;
  const uint32_t block = h.Allocate(static_cast<uint32_t>(wide), flags);
  if (!block) return 0;
  uint32_t p = block - 8;

  if ((block + offset) % alignment != 0) {
    uint32_t q = ((block + offset + alignment - 1) & ~(alignment - 1)) - offset - 8;
    if (q - p < 16) q += alignment;
    const uint32_t lead = q - p;
    const uint32_t remaining = h.Size(p) - lead;
    if (h.Head(p) & kOwnChunk) {
      h.Set(q + kPrevSize, h.U32(p + kPrevSize) + lead);
      h.Set(q + kHead, remaining | kOwnChunk);
      return q + 8;
    }
    h.Set(q + kHead, remaining | kPrevInUse);
    h.Set(q + remaining + kPrevSize, remaining);
    h.SetInUseAfter(q);
    h.Set(p + kHead, (h.Head(p) & 0x80000007) | lead);
    h.Set(q + kPrevSize, lead);
    h.ReleaseCutChunk(p);
    p = q;
  }

  const uint32_t size = h.Size(p);
  if (!(h.Head(p) & kOwnChunk) && size > nb + 16) {
    const uint32_t tail = p + nb;
    const uint32_t rest = size - nb;
    h.Set(tail + kHead, rest | kPrevInUse);
    h.Set(p + kHead, nb | (h.Head(p) & 0x80000007));
    const uint32_t next = tail + rest;
    if (h.InUse(next)) {
      h.ReleaseCutChunk(tail);
    } else {
      const bool was_top = next == h.Top();
      h.Unlink(next);
      const uint32_t merged = rest + h.Size(next);
      h.Set(tail + kHead, merged | kPrevInUse);
      h.SetFoot(tail, merged);
      if (was_top) {
        h.SetField(kTop, tail);
        h.SelfLink(tail);
        h.RecomputeSplit();
      } else {
        h.AppendUnsorted(tail);
      }
    }
  }
  return p + 8;
}

uint32_t Resize(Heap& h, uint32_t block, uint32_t request, uint32_t flags) {
  if (block == 0) return h.Allocate(request, flags);
  const uint32_t p = block - 8;
  if (h.Head(p) & kOwnChunk) return 0;
  if (request > kLargestRequest) return 0;
  const uint32_t nb = RequestToChunk(request);
  const uint32_t s = h.Size(p);
  if (s >= nb) return KeepChunk(h, p, s, nb);

  const uint32_t next = p + s;
  const uint32_t top = h.Top();
  if (next == top && uint64_t(s) + h.Size(top) >= uint64_t(nb) + 16) {
    const uint32_t rest = s + h.Size(top) - nb;
    h.Set(p + kHead, nb | (h.Head(p) & (kInFastList | kHidden | kPrevInUse)));
    const uint32_t t = p + nb;
    h.Set(t + kHead, rest | kPrevInUse);
    h.SetFoot(t, rest);
    h.SetField(kTop, t);
    h.SelfLink(t);
    h.RecomputeSplit();
    return block;
  }
  // The top is only grown into with room to spare: absorbing it whole would leave no top.
  if (next != top && !h.InUse(next) && uint64_t(s) + h.Size(next) >= nb) {
    const uint32_t t = s + h.Size(next);
    h.Unlink(next);
    return KeepChunk(h, p, t, nb);
  }
  const uint32_t fresh = h.Allocate(nb - 7, flags);
  if (!fresh) return 0;
  if (fresh - 8 == next) return KeepChunk(h, p, s + h.Size(next), nb);
  const uint32_t copy = s - 4;
  std::memcpy(rex::GuestToHost(h.base(), fresh), rex::GuestToHost(h.base(), block), copy);
  h.Release(block);
  return fresh;
}

uint32_t ZeroFilled(Heap& h, uint32_t count, uint32_t element, uint32_t flags) {
  const uint64_t product = uint64_t(count) * element;
  if (product > 0xFFFFFFFFull) return 0;
  const uint32_t block = h.Allocate(static_cast<uint32_t>(product), flags);
  if (block) std::memset(rex::GuestToHost(h.base(), block), 0, h.Size(block - 8) - 4);
  return block;
}

// n blocks carved from one chunk; k = 1: every block has sizes[0], else block i has sizes[i].
uint32_t SeveralBlocks(Heap& h, uint32_t n, uint32_t k, uint32_t sizes, uint32_t array,
                       uint32_t flags) {
  if (n == 0) return array ? array : h.Allocate(0, flags);
  auto block_chunk = [&](uint32_t i) -> uint64_t {
    const uint32_t request = h.U32(sizes + 4 * (k == 1 ? 0 : i));
    return request > kLargestRequest ? uint64_t(1) << 40 : RequestToChunk(request);
  };
  if (h.Field(kFastLimit) & 1) h.Consolidate();
  const uint64_t array_chunk =
      array ? 0 : (uint64_t(n) * 4 > kLargestRequest ? uint64_t(1) << 40 : RequestToChunk(n * 4));
  uint64_t total = array_chunk;
  for (uint32_t i = 0; i < n; ++i) total += block_chunk(i);
  if (total - 7 > kLargestRequest) return 0;
  const uint32_t limit = h.Field(kOwnChunkLimit);
  h.SetField(kOwnChunkLimit, 0);
  const uint32_t mem = h.Allocate(static_cast<uint32_t>(total - 7), flags);
  h.SetField(kOwnChunkLimit, limit);
  if (!mem) return 0;
  uint32_t p = mem - 8;
  uint32_t remaining = h.Size(p);
  if (!array) {
    const uint32_t a = p + remaining - static_cast<uint32_t>(array_chunk);
    h.Set(a + kHead, static_cast<uint32_t>(array_chunk) | kPrevInUse);
    array = a + 8;
    remaining -= static_cast<uint32_t>(array_chunk);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t size = (i == n - 1) ? remaining : static_cast<uint32_t>(block_chunk(i));
    // The first block keeps what its chunk said of the chunk before it.
    const uint32_t prev_bit = (i == 0) ? (h.Head(p) & kPrevInUse) : kPrevInUse;
    h.Set(p + kHead, size | prev_bit);
    h.Set(array + 4 * i, p + 8);
    p += size;
    remaining -= size;
  }
  return array;
}

uint32_t SetOption(Heap& h, uint32_t option, uint32_t value) {
  const uint32_t page = h.Field(kPageSize);
  switch (option) {
    case 0: {
      const uint32_t lock = h.Field(kLockAddress);
      if (value == 0) {
        if (lock) {
          const uint32_t held = h.Enter();
          h.SetField(kLockAddress, 0);
          h.Leave(held);
        }
      } else if (lock == 0) {
        PPCContext& ctx = h.ctx();
        ctx.r3.u64 = h.state() + kLock;
        __imp__RtlInitializeCriticalSection(ctx, h.base());
        h.Set(h.state() + kLock + kLockDepth, 0);
        h.SetField(kLockAddress, h.state() + kLock);
      }
      return 1;
    }
    case 1: {
      const uint32_t lock = h.Enter();
      if (value == 0) {
        h.SetField(kSplit, 0);
      } else if (!h.U8(h.state() + kSplitGivenUp)) {
        const uint32_t top = h.Top();
        h.SetField(kSplit, top + h.Size(top) / 2);
      }
      h.Leave(lock);
      return 1;
    }
    case 2:
      h.Set8(h.state() + kGrow, value != 0);
      return 1;
    case 3:
      h.SetField(kMinSegmentSize, value == 0 ? 16u << 20 : RoundUpTo(std::max(value, page), page));
      return 1;
    case 4: {
      uint32_t size = value == 0 ? 4u << 20 : RoundUpTo(std::max(value, page), page);
      if (value != 0) size = std::min(size, h.Field(kMinSegmentSize));
      h.SetField(kOption4Size, size);
      return 1;
    }
    case 5: {
      const uint32_t lock = h.Enter();
      h.Consolidate();
      const uint32_t bit = h.Field(kFastLimit) & 1;
      h.SetField(kFastLimit, value == 0 ? bit : RequestToChunk(std::min(value, 80u)) | bit);
      h.Leave(lock);
      return 1;
    }
    case 6:
      h.SetField(kTrimThreshold, value);
      return 1;
    case 7:
      h.SetField(kTopPad, value);
      return 1;
    case 8:
      h.SetField(kOption8Size, value);
      return 1;
    case 9:
      h.SetField(kOwnChunkLimit, value);
      return 1;
    case 10:
      h.Set8(h.state() + kPagesTopDown, value != 0);
      return 1;
    case 11:
      h.Set8(h.state() + kDumpHidden, value != 0);
      return 1;
    case 12:
      h.SetField(kOomCallLimit, value);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// Locked entries: enter the heap's lock (when it has one), run the body, leave.

// r3 = state, r4 = size, r5 = flags; r3 = block or 0.
PPC_FUNC_IMPL(__imp__sub_82401D50) {
  Locked(ctx, base, [&] { sub_82400510(ctx, base); });
}

// r3 = state, r4 = size, r5 = alignment, r6 = offset, r7 = flags; r3 = block or 0.
PPC_FUNC_IMPL(__imp__sub_82401DC8) {
  Locked(ctx, base, [&] { sub_82400E88(ctx, base); });
}

// r3 = state, r4 = block, r5 = size, r6 = flags; r3 = block or 0.
PPC_FUNC_IMPL(__imp__sub_82401E50) {
  Locked(ctx, base, [&] { sub_82401288(ctx, base); });
}

// r3 = state, r4 = count, r5 = element size, r6 = flags; r3 = block or 0.
PPC_FUNC_IMPL(__imp__sub_82401ED0) {
  Locked(ctx, base, [&] { sub_824015C0(ctx, base); });
}

// r3 = state: consolidates the fast lists.
PPC_FUNC_IMPL(__imp__sub_824018A0) {
  Locked(ctx, base, [&] { sub_823FFF60(ctx, base); });
}

// r3 = state, r4 = block: release.
PPC_FUNC_IMPL(__imp__sub_82400E20) {
  Locked(ctx, base, [&] { sub_823FFD60(ctx, base); });
}

// r3 = state, r4 = count, r5 = block size, r6 = address array or 0, r7 = flags; r3 = the array
// of block addresses or 0.
PPC_FUNC_IMPL(__imp__sub_82401F50) {
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t size_word = frame.local();
  rex::StoreU32(base, size_word, ctx.r5.u32);
  const uint32_t array = ctx.r6.u32, flags = ctx.r7.u32;
  Locked(ctx, base, [&] {
    ctx.r5.u64 = 1;
    ctx.r6.u64 = size_word;
    ctx.r7.u64 = array;
    ctx.r8.u64 = flags;
    sub_824016E0(ctx, base);
  });
}

// r3 = state, r4 = count, r5 = size array, r6 = address array or 0, r7 = flags.
PPC_FUNC_IMPL(__imp__sub_82401FD8) {
  const uint32_t count = ctx.r4.u32, sizes = ctx.r5.u32, array = ctx.r6.u32, flags = ctx.r7.u32;
  Locked(ctx, base, [&] {
    ctx.r4.u64 = count;
    ctx.r5.u64 = count;
    ctx.r6.u64 = sizes;
    ctx.r7.u64 = array;
    ctx.r8.u64 = flags;
    sub_824016E0(ctx, base);
  });
}

// Scoped lock: r3 = holder word, r4 = lock address or 0; stores it and enters a non-zero lock.
PPC_FUNC_IMPL(__imp__sub_82402360) {
  const uint32_t holder = ctx.r3.u32, lock = ctx.r4.u32;
  rex::StoreU32(base, holder, lock);
  if (lock) {
    ctx.r3.u64 = lock;
    __imp__RtlEnterCriticalSection(ctx, base);
    rex::StoreU32(base, lock + kLockDepth, rex::LoadU32(base, lock + kLockDepth) + 1);
  }
}

// Aligned allocation core. r3 = state, r4 = size, r5 = alignment, r6 = offset, r7 = flags.
PPC_FUNC_IMPL(__imp__sub_82400E88) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t size = ctx.r4.u32, alignment = ctx.r5.u32, offset = ctx.r6.u32, flags = ctx.r7.u32;
  ctx.r3.u64 = AlignedAllocate(h, size, alignment, offset, flags);
}

// Resize core. r3 = state, r4 = block, r5 = size, r6 = flags.
PPC_FUNC_IMPL(__imp__sub_82401288) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t block = ctx.r4.u32, size = ctx.r5.u32, flags = ctx.r6.u32;
  ctx.r3.u64 = Resize(h, block, size, flags);
}

// Zero-filled array core. r3 = state, r4 = count, r5 = element size, r6 = flags.
PPC_FUNC_IMPL(__imp__sub_824015C0) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t count = ctx.r4.u32, element = ctx.r5.u32, flags = ctx.r6.u32;
  ctx.r3.u64 = ZeroFilled(h, count, element, flags);
}

// Several blocks in one chunk. r3 = state, r4 = n, r5 = number of size words, r6 = sizes,
// r7 = address array or 0, r8 = flags.
PPC_FUNC_IMPL(__imp__sub_824016E0) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t n = ctx.r4.u32, k = ctx.r5.u32, sizes = ctx.r6.u32, array = ctx.r7.u32,
                 flags = ctx.r8.u32;
  ctx.r3.u64 = SeveralBlocks(h, n, k, sizes, array, flags);
}

// Usable size of a block. r3 = state, r4 = block.
PPC_FUNC_IMPL(__imp__sub_823FD800) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t block = ctx.r4.u32;
  uint32_t result = 0;
  if (block) {
    const uint32_t p = block - 8;
    if (h.Head(p) & kOwnChunk)
      result = h.Size(p) - 8;
    else if (h.InUse(p))
      result = h.Size(p) - 4;
  }
  ctx.r3.u64 = result;
}

// Chunk size of a block. r3 = state, r4 = block.
PPC_FUNC_IMPL(__imp__sub_823FD850) {
  Heap h(ctx, base, ctx.r3.u32);
  ctx.r3.u64 = h.Size(ctx.r4.u32 - 8);
}

// Empty routines.
PPC_FUNC_IMPL(__imp__sub_823FCF38) {}
PPC_FUNC_IMPL(__imp__sub_8240050C) {}

// 1 when the low byte of r3 is 0.
PPC_FUNC_IMPL(__imp__sub_823FCDB8) { ctx.r3.u64 = ctx.r3.u8 == 0 ? 1 : 0; }

// The page size of a fresh heap.
PPC_FUNC_IMPL(__imp__sub_823FCF60) { ctx.r3.u64 = 4096; }

// Request size to chunk size. r3 = request.
PPC_FUNC_IMPL(__imp__sub_823FCD70) { ctx.r3.u64 = RequestToChunk(ctx.r3.u32); }

// 1 for a small chunk size (below 512). r3 = size.
PPC_FUNC_IMPL(__imp__sub_823FCD88) { ctx.r3.u64 = ctx.r3.u32 < 512 ? 1 : 0; }

// Bin index of a chunk size from the large-bin table (56 + size/64 and up). r3 = size.
PPC_FUNC_IMPL(__imp__sub_823FCF68) { ctx.r3.u64 = LargeBinIndex(ctx.r3.u32); }

// The unsorted list head, also the no-top value. r3 = state.
PPC_FUNC_IMPL(__imp__sub_823FCDA0) { ctx.r3.u64 = ctx.r3.u32 + kBins; }

// Whether the fast lists hold chunks. r3 = state.
PPC_FUNC_IMPL(__imp__sub_823FCDA8) { ctx.r3.u64 = rex::LoadU32(base, ctx.r3.u32 + kFastLimit) & 1; }

// Formats a free chunk: self-linked, head size | 1, foot; recomputes a non-zero split point.
// r3 = state, r4 = chunk, r5 = size.
PPC_FUNC_IMPL(__imp__sub_823FD158) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t c = ctx.r4.u32, size = ctx.r5.u32;
  h.SelfLink(c);
  h.Set(c + kHead, size | kPrevInUse);
  h.SetFoot(c, size);
  h.RecomputeSplit();
}

// Two-ended test of a range. r3 = state, r4 = high, r5 = address, r6 = length.
PPC_FUNC_IMPL(__imp__sub_823FD198) {
  Heap h(ctx, base, ctx.r3.u32);
  ctx.r3.u64 = h.RangeAcceptable(ctx.r4.u8 != 0, ctx.r5.u32, ctx.r6.u32) ? 1 : 0;
}

// HeapLock: initialise (depth 0), enter (returns the new depth), leave (returns the new depth)
// and the depth. r3 = lock.
PPC_FUNC_IMPL(__imp__sub_823FCDC8) {
  const uint32_t lock = ctx.r3.u32;
  __imp__RtlInitializeCriticalSection(ctx, base);
  rex::StoreU32(base, lock + kLockDepth, 0);
}
PPC_FUNC_IMPL(__imp__sub_823FCE20) {
  const uint32_t lock = ctx.r3.u32;
  __imp__RtlEnterCriticalSection(ctx, base);
  const uint32_t depth = rex::LoadU32(base, lock + kLockDepth) + 1;
  rex::StoreU32(base, lock + kLockDepth, depth);
  ctx.r3.u64 = depth;
}
PPC_FUNC_IMPL(__imp__sub_823FCE58) {
  const uint32_t lock = ctx.r3.u32;
  const uint32_t depth = rex::LoadU32(base, lock + kLockDepth) - 1;
  rex::StoreU32(base, lock + kLockDepth, depth);
  __imp__RtlLeaveCriticalSection(ctx, base);
  ctx.r3.u64 = depth;
}
PPC_FUNC_IMPL(__imp__sub_823FCE90) { ctx.r3.u64 = rex::LoadU32(base, ctx.r3.u32 + kLockDepth); }

// Setters: out-of-memory handler, report function, block printer, report characters, mode.
PPC_FUNC_IMPL(__imp__sub_823FCF28) {
  rex::StoreU32(base, ctx.r3.u32 + kOomHandler, ctx.r4.u32);
  rex::StoreU32(base, ctx.r3.u32 + kOomContext, ctx.r5.u32);
}
PPC_FUNC_IMPL(__imp__sub_823FD5E0) {
  rex::StoreU32(base, ctx.r3.u32 + kReportFunction, ctx.r4.u32);
  rex::StoreU32(base, ctx.r3.u32 + kReportContext, ctx.r5.u32);
}
PPC_FUNC_IMPL(__imp__sub_823FCF40) {
  rex::StoreU32(base, ctx.r3.u32 + kBlockPrinter, ctx.r4.u32);
  rex::StoreU32(base, ctx.r3.u32 + kBlockPrinterContext, ctx.r5.u32);
}
PPC_FUNC_IMPL(__imp__sub_823FCF50) {
  rex::StoreU8(base, ctx.r3.u32 + kReportChar, ctx.r4.u8);
  rex::StoreU8(base, ctx.r3.u32 + kReportChar2, ctx.r5.u8);
}
PPC_FUNC_IMPL(__imp__sub_823FD7E0) {
  rex::StoreU32(base, ctx.r3.u32 + kModeWord, ctx.r4.u32);
  rex::StoreU32(base, ctx.r3.u32 + kModeCount, ctx.r5.u32 == 0 ? 1 : ctx.r5.u32);
  rex::StoreU32(base, ctx.r3.u32 + kModeThird, 0);
}

// Option setter. r3 = state, r4 = option 0..12, r5 = value; r3 = 1 for a known option, else 0.
PPC_FUNC_IMPL(__imp__sub_823FDB88) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t option = ctx.r4.u32, value = ctx.r5.u32;
  ctx.r3.u64 = SetOption(h, option, value);
}

// Heap construction: every field to its constructor value, then the first initialisation.
// r3 = state, r4 = base, r5 = size, r6 = releasable, r7 = byte, r8 = release function,
// r9 = its context; r3 = the state.
PPC_FUNC_IMPL(__imp__sub_82400230) {
  const uint32_t state = ctx.r3.u32;
  // Word stores: a state may straddle guest 0xE0000000, where the host mapping inserts a page.
  for (uint32_t off = 0; off < kStateSize; off += 4) rex::StoreU32(base, state + off, 0);
  rex::StoreU8(base, state + kGrow, 1);
  rex::StoreU8(base, state + kReportChar, 9);
  rex::StoreU8(base, state + kReportChar2, 10);
  rex::StoreU32(base, state + kOomCallLimit, 256);
  rex::StoreU32(base, state + kReportFunction, kDefaultReport);
  rex::StoreU32(base, state + kReportContext, state);
  rex::StoreU32(base, state + kBlockPrinter, kDefaultPrinter);
  rex::StoreU32(base, state + kBlockPrinterContext, state);
  rex::StoreU32(base, state + kPageSize, 4096);
  rex::StoreU32(base, state + kMinSegmentSize, 16u << 20);
  rex::StoreU32(base, state + kOption4Size, 4u << 20);
  const uint8_t marks[5] = {0xDD, 0xDE, 0xCD, 0xAB, 0xFE};
  for (uint32_t i = 0; i < 5; ++i) rex::StoreU8(base, state + kMarkBytes + i, marks[i]);
  sub_823FFB88(ctx, base);
  ctx.r3.u64 = state;
}

// Heap initialisation. Arguments as the construction; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_823FFB88) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t block = ctx.r4.u32, size = ctx.r5.u32;
  const uint8_t releasable = ctx.r6.u8, byte = ctx.r7.u8;
  const uint32_t fn = ctx.r8.u32, fn_ctx = ctx.r9.u32;
  h.Initialise(block, size, releasable, byte, fn, fn_ctx);
  ctx.r3.u64 = 1;
}

// Largest chunk the heap could hand out without growing. r3 = state, r4 = consolidate first.
PPC_FUNC_IMPL(__imp__sub_82400110) {
  Heap h(ctx, base, ctx.r3.u32);
  const bool consolidate = ctx.r4.u8 != 0;
  if (h.Top() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (consolidate) h.Consolidate();
  uint32_t best = h.Size(h.Top());
  for (uint32_t i = 127; i >= 1; --i) {
    const uint32_t bin = h.Bin(i);
    const uint32_t fd = h.U32(bin + kFd);
    if (h.U32(fd + kBk) != fd) {
      // Bins keep their largest chunk at the back.
      best = std::max(best, h.Size(h.U32(bin + kBk)));
      break;
    }
  }
  const uint32_t unsorted = h.Unsorted();
  for (uint32_t c = h.U32(unsorted + kBk); c != unsorted; c = h.U32(c + kBk))
    best = std::max(best, h.Size(c));
  if (!consolidate && best < h.Field(kFastLimit)) {
    for (uint32_t size = 88; size >= 16; size -= 8) {
      const uint32_t c = h.U32(h.FastList(size));
      if (c) {
        best = std::max(best, h.Size(c));
        break;
      }
    }
  }
  ctx.r3.u64 = best;
}

// Closes a chunk with two fence chunks. r3 = chunk, r4 = head bits of the first fence.
PPC_FUNC_IMPL(__imp__sub_823FD2A0) {
  const uint32_t c = ctx.r3.u32, bits = ctx.r4.u32;
  const uint32_t head = rex::LoadU32(base, c + kHead);
  const uint32_t size = ((head & kSizeMask) - 9) & ~7u;
  rex::StoreU32(base, c + kHead, (head & 0x80000007) | size);
  rex::StoreU32(base, c + size, size);
  rex::StoreU32(base, c + size + 4, bits | 8);
  rex::StoreU32(base, c + size + 8, 8);
  rex::StoreU32(base, c + size + 12, 9);
}

// HeapAllocator methods (r3 = the allocator object; its state at +8).

// Aligned allocation: r4 = size, r5 = alignment.
PPC_FUNC_IMPL(__imp__sub_823478D8) {
  ctx.r3.u64 = ctx.r3.u32 + kAllocatorState;
  ctx.r6.u64 = 0;
  ctx.r7.u64 = 0;
  sub_82401DC8(ctx, base);
}

// Zero-filled array: r4 = count, r5 = element size.
PPC_FUNC_IMPL(__imp__sub_823478F0) {
  ctx.r3.u64 = ctx.r3.u32 + kAllocatorState;
  ctx.r6.u64 = 0;
  sub_82401ED0(ctx, base);
}

// Destroys the allocator's heap.
PPC_FUNC_IMPL(__imp__sub_82347860) {
  ctx.r3.u64 = ctx.r3.u32 + kAllocatorState;
  sub_824003C0(ctx, base);
}

// Resets the allocator to its fixed region without growth; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82347868) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t state = object + kAllocatorState;
  ctx.r3.u64 = state;
  sub_824003C0(ctx, base);
  ctx.r3.u64 = state;
  ctx.r4.u64 = rex::LoadU32(base, object + kAllocatorRegionBase);
  ctx.r5.u64 = rex::LoadU32(base, object + kAllocatorRegionSize);
  ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
  sub_823FFB88(ctx, base);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 2;
  ctx.r5.u64 = 0;
  sub_823FDB88(ctx, base);
  ctx.r3.u64 = 1;
}

// Initialiser: r4 = block, r5 = size; the block becomes the heap's only segment, no growth.
PPC_FUNC_IMPL(__imp__sub_82347808) {
  const uint32_t object = ctx.r3.u32, block = ctx.r4.u32, size = ctx.r5.u32;
  rex::StoreU32(base, object + kAllocatorRegionBase, block);
  rex::StoreU32(base, object + kAllocatorRegionSize, size);
  ctx.r3.u64 = object + kAllocatorState;
  ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
  sub_823FFB88(ctx, base);
  ctx.r3.u64 = object + kAllocatorState;
  ctx.r4.u64 = 2;
  ctx.r5.u64 = 0;
  sub_823FDB88(ctx, base);
}

// Release: r4 = block.
PPC_FUNC_IMPL(__imp__sub_823478E8) {
  ctx.r3.u64 = ctx.r3.u32 + kAllocatorState;
  sub_82400E20(ctx, base);
}

// Out-of-memory report: the block report with the game's empty print routine.
PPC_FUNC_IMPL(__imp__sub_82347900) {
  ctx.r3.u64 = ctx.r3.u32 + kAllocatorState;
  ctx.r4.u64 = kEmptyPrinter;
  ctx.r5.u64 = ctx.r6.u64 = ctx.r7.u64 = 0;
  sub_824020E8(ctx, base);
}
