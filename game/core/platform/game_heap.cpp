// The game heap's core: allocation, release, fast-list consolidation, the top chunk, segments
// obtained from the C runtime and their release. None of these take the heap's lock; the locked
// entry points do.
#include "game/core/platform/game_heap.h"

#include <algorithm>

#include "rex/kernel/critical_section.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace game_heap;

namespace game_heap {

// Small sizes go to the back of their bin; large bins stay sorted, smallest at the front, a
// chunk not larger than the first going in front of it and otherwise behind the last chunk that
// is not larger.
void Heap::FileChunk(uint32_t c) const {
  const uint32_t size = Size(c);
  const uint32_t i = BinIndex(size);
  const uint32_t bin = Bin(i);
  uint32_t before, after;  // the new chunk goes between `before` and `after`
  if (size < 512) {
    after = bin;
    before = U32(bin + kBk);
  } else {
    const uint32_t first = U32(bin + kFd);
    if (first == bin || size <= Size(first)) {
      before = bin;
      after = first;
    } else {
      before = first;
      for (uint32_t p = U32(first + kFd); p != bin && Size(p) <= size; p = U32(p + kFd)) before = p;
      after = U32(before + kFd);
    }
  }
  Set(c + kFd, after);
  Set(c + kBk, before);
  Set(before + kFd, c);
  Set(after + kBk, c);
  MarkBin(i);
}

uint32_t Heap::FindSegment(uint32_t address) const {
  const uint32_t sentinel = s_ + kSegmentList;
  for (uint32_t seg = U32(sentinel + kSegNext); seg != sentinel; seg = U32(seg + kSegNext)) {
    if (seg <= address && uint64_t(address) < uint64_t(seg) + U32(seg + kSegSize)) return seg;
  }
  return 0;
}

bool Heap::IsFirstFence(uint32_t address) const {
  const uint32_t seg = FindSegment(address);
  return seg && address == seg + U32(seg + kSegSize) - 16;
}

uint32_t Heap::Enter() {
  const uint32_t lock = Field(kLockAddress);
  if (lock) EnterLock(base_, lock);
  return lock;
}

void Heap::Leave(uint32_t lock) {
  if (lock) LeaveLock(base_, lock);
}

uint32_t Heap::CallCRuntimeAllocate(uint32_t size) {
  ctx_.r3.u64 = size;
  sub_8259EF10(ctx_, base_);
  return ctx_.r3.u32;
}

void Heap::CallCRuntimeFree(uint32_t address) {
  ctx_.r3.u64 = address;
  sub_8259EFD8(ctx_, base_);
}

// Unlinked chunk c of at least nb bytes: hands out its front, and makes a remainder of 16 bytes
// or more the only unsorted chunk (and, for a small request, the last remainder).
uint32_t Heap::SplitAndReturn(uint32_t c, uint32_t nb, bool small_remainder_is_last) {
  const uint32_t size = Size(c);
  const uint32_t rest = size - nb;
  if (rest < kMinChunk) {
    SetInUseAfter(c);
    return c + 8;
  }
  Set(c + kHead, nb | kPrevInUse);
  const uint32_t r = c + nb;
  Set(r + kHead, rest | kPrevInUse);
  SetFoot(r, rest);
  const uint32_t bin = Unsorted();
  Set(bin + kFd, r);
  Set(bin + kBk, r);
  Set(r + kFd, bin);
  Set(r + kBk, bin);
  if (small_remainder_is_last) SetField(kLastRemainder, r);
  return c + 8;
}

uint32_t Heap::Allocate(uint32_t request, uint32_t flags) {
  if (request > kLargestRequest) return 0;
  const uint32_t nb = RequestToChunk(request);
  const bool small = nb < 512;
  uint32_t handler_calls = 0;

restart:
  const bool high = flags & kHighRequest;
  // 1. Fast lists: last in, first out, no two-ended rule.
  if (nb <= Field(kFastLimit)) {
    const uint32_t list = FastList(nb);
    const uint32_t c = U32(list);
    if (c) {
      Set(list, U32(c + kBk));
      Set(c + kHead, Head(c) & ~(kInFastList | kHidden));
      return c + 8;
    }
  }
  // 2. The exact small bin, or consolidation before a large request.
  if (small) {
    const uint32_t bin = Bin(nb / 8);
    const uint32_t c = U32(bin + kFd);
    if (c != bin && Acceptable(c, nb, high)) {
      Unlink(c);
      SetInUseAfter(c);
      return c + 8;
    }
  } else if (Field(kFastLimit) & 1) {
    Consolidate();
  }

  for (;;) {
    // 3. Unsorted pass.
    const uint32_t unsorted = Unsorted();
    for (uint32_t c = U32(unsorted + kFd); c != unsorted; c = U32(unsorted + kFd)) {
      const uint32_t size = Size(c);
      if (small && c == Field(kLastRemainder) && U32(unsorted + kBk) == c && size > nb + 16 &&
          Acceptable(c, size, high)) {
        Set(c + kHead, nb | kPrevInUse);
        const uint32_t r = c + nb;
        Set(r + kHead, (size - nb) | kPrevInUse);
        SetFoot(r, size - nb);
        Set(unsorted + kFd, r);
        Set(unsorted + kBk, r);
        Set(r + kFd, unsorted);
        Set(r + kBk, unsorted);
        SetField(kLastRemainder, r);
        return c + 8;
      }
      Unlink(c);
      if (size == nb && Acceptable(c, size, high)) {
        SetInUseAfter(c);
        return c + 8;
      }
      FileChunk(c);
    }

    // 4. The smallest fitting chunk of a large request's own bin.
    if (!small) {
      const uint32_t bin = Bin(BinIndex(nb));
      for (uint32_t c = U32(bin + kFd); c != bin; c = U32(c + kFd)) {
        if (Size(c) >= nb && Acceptable(c, Size(c), high)) {
          Unlink(c);
          return SplitAndReturn(c, nb, false);
        }
      }
    }

    // 5. Bin-map search over the larger bins.
    for (uint32_t i = BinIndex(nb) + 1; i < 128;) {
      const uint32_t word = Field(kBinMap + 4 * (i / 32)) >> (i % 32);
      if (word == 0) {
        i = (i / 32 + 1) * 32;  // nothing marked in the rest of this group
        continue;
      }
      i += static_cast<uint32_t>(__builtin_ctz(word));  // the next marked bin

      const uint32_t bin = Bin(i);
      uint32_t c = U32(bin + kFd);
      if (c == bin) {
        ClearBinMark(i);
      } else {
        for (; c != bin; c = U32(c + kFd)) {
          if (Acceptable(c, Size(c), high)) {
            Unlink(c);
            return SplitAndReturn(c, nb, small);
          }
        }
      }
      ++i;
    }

    // 6. The top chunk.
    const uint32_t top = Top();
    const uint32_t t = Size(top);
    if (t >= nb + 16) {
      uint32_t block;
      if (high && Field(kSplit) != 0) {
        const uint32_t b = top + t - nb;
        Set(b + kHead, nb);
        Set(b + nb + kPrevSize, nb);
        Set(b + nb + kHead, Head(b + nb) | kPrevInUse);
        Set(top + kHead, (t - nb) | kPrevInUse);
        SetFoot(top, t - nb);
        block = b + 8;
      } else {
        Set(top + kHead, nb | kPrevInUse);
        const uint32_t r = top + nb;
        Set(r + kHead, (t - nb) | kPrevInUse);
        SetFoot(r, t - nb);
        SetField(kTop, r);
        block = top + 8;
      }
      SelfLink(Top());
      RecomputeSplit();
      return block;
    }

    // 7. Fast-list chunks may merge into something large enough.
    if (Field(kFastLimit) & 1) {
      Consolidate();
      continue;
    }
    break;
  }

  // 8. The other side of the split point.
  if (Field(kSplit) != 0 && !(flags & kOtherSideTried)) {
    flags = high ? ((flags & ~3u) | kOtherSideTried) : (flags | kOtherSideTried | kHighRequest);
    handler_calls = 0;
    goto restart;
  }

  // 9. Growth from the C runtime.
  if (U8(s_ + kGrow)) {
    ctx_.r3.u64 = s_;
    ctx_.r4.u64 = nb;
    sub_823FF990(ctx_, base_);
    const uint32_t c = ctx_.r3.u32;
    if (c) {
      SetInUseAfter(c);
      return c + 8;
    }
  }

  // 10. The out-of-memory handler, called with the lock fully released.
  const uint32_t handler = Field(kOomHandler);
  if (handler && handler_calls + 1 < Field(kOomCallLimit)) {
    ++handler_calls;
    const uint32_t lock = Field(kLockAddress);
    uint32_t depth = 0;
    if (lock) {
      while (U32(lock + kLockDepth) != 0) {
        LeaveLock(base_, lock);
        ++depth;
      }
    }
    ctx_.r3.u64 = s_;
    ctx_.r4.u64 = request;
    ctx_.r5.u64 = request + 64;
    ctx_.r6.u64 = Field(kOomContext);
    rex::ppc::CallIndirect(ctx_, base_, handler);
    const bool retry = ctx_.r3.u8 != 0;
    for (uint32_t i = 0; i < depth; ++i) EnterLock(base_, lock);
    if (retry) goto restart;
  }
  return 0;
}

// Coalesces a free chunk p of size s with its free neighbours, then makes it the top or files it
// at the back of the unsorted list.
uint32_t Heap::CoalesceAndPlace(uint32_t p, uint32_t s, uint32_t* merged_size) {
  const uint32_t top = Top();
  bool touches_top = (p == top);
  const uint32_t next = p + s;
  if (!(Head(p) & kPrevInUse)) {
    const uint32_t prev = p - U32(p + kPrevSize);
    touches_top = touches_top || prev == top;
    s += Size(prev);
    p = prev;
    Unlink(p);
  }
  const uint32_t next_size = Size(next);
  if (!(Head(next + next_size) & kPrevInUse)) {
    touches_top = touches_top || next == top;
    Unlink(next);
    s += next_size;
  } else {
    Set(next + kHead, Head(next) & ~kPrevInUse);
  }
  Set(p + kHead, s | kPrevInUse);
  SetFoot(p, s);
  if (touches_top) {
    SetField(kTop, p);
    SelfLink(p);
    RecomputeSplit();
  } else {
    AppendUnsorted(p);
  }
  if (merged_size) *merged_size = s;
  return p;
}

void Heap::Release(uint32_t block) {
  if (block == 0) return;
  const uint32_t p = block - 8;
  const uint32_t head = Head(p);
  const uint32_t s = head & kSizeMask;
  const uint32_t split = Field(kSplit);
  if (s <= Field(kFastLimit) && (split == 0 || p < split)) {
    SetField(kFastLimit, Field(kFastLimit) | 1);
    Set(p + kHead, head | kInFastList | kHidden);
    const uint32_t list = FastList(s);
    Set(p + kBk, U32(list));
    Set(list, p);
    return;
  }
  if (head & kOwnChunk) return;
  uint32_t merged_size = 0;
  const uint32_t merged = CoalesceAndPlace(p, s, &merged_size);
  if (merged_size >= 65536 &&
      rex::ppc::Call(ctx_, base_, sub_823FDF00, s_, merged + merged_size).u32() != 0 &&
      merged_size >= Field(kTrimThreshold))
    rex::ppc::Call(ctx_, base_, sub_823FFA18, s_, Field(kTopPad));
}

void Heap::Consolidate() {
  const uint32_t limit = Field(kFastLimit);
  if (limit == 0) {
    rex::ppc::Call(ctx_, base_, sub_823FFB88, s_, 0u, 0u, 0u, 0u, 0u, 0u);
    return;
  }
  const uint32_t largest = std::min<uint32_t>(limit & ~7u, 88);
  for (uint32_t size = 16; size <= largest; size += 8) {
    const uint32_t list = FastList(size);
    uint32_t c = U32(list);
    Set(list, 0);
    while (c) {
      const uint32_t after = U32(c + kBk);
      Set(c + kHead, Head(c) & ~(kInFastList | kHidden));
      CoalesceAndPlace(c, Size(c), nullptr);
      c = after;
    }
  }
  SetField(kFastLimit, Field(kFastLimit) & ~1u);
}

void Heap::MakeTop(uint32_t c, bool file_old) {
  const uint32_t old = Top();
  if (file_old && old != NoTop()) AppendUnsorted(old);
  SetField(kTop, c);
  SelfLink(c);
  if (!U8(s_ + kSplitGivenUp)) RecomputeSplit();
}

void Heap::ChooseTop() {
  const uint32_t sentinel = s_ + kSegmentList;
  uint32_t best = 0, best_size = 0;
  for (uint32_t seg = U32(sentinel + kSegNext);
       seg != sentinel && !(best && best_size == 0xFFFFFFFF); seg = U32(seg + kSegNext)) {
    const uint32_t fence = seg + U32(seg + kSegSize) - 16;
    for (uint32_t c = U32(seg + kSegFirstChunk); c < fence;) {
      const uint32_t size = Size(c);
      if (size == 0) break;  // a damaged chunk: stop walking this segment
      const uint32_t next = c + size;
      if (!(Head(next) & kPrevInUse)) {
        if (size > 8192 || next == fence) {
          best = c;
          best_size = 0xFFFFFFFF;  // taken at once
          break;
        }
        if (size > best_size) {
          best = c;
          best_size = size;
        }
      }
      c = next;
    }
  }
  if (!best) {
    SetField(kTop, NoTop());
    return;
  }
  Unlink(best);
  SelfLink(best);
  SetField(kTop, best);
}

void Heap::LinkSegmentAfter(uint32_t segment, uint32_t after) const {
  const uint32_t next = U32(after + kSegNext);
  Set(segment + kSegPrev, after);
  Set(segment + kSegNext, next);
  Set(after + kSegNext, segment);
  Set(next + kSegPrev, segment);
}

void Heap::UnlinkSegment(uint32_t segment) const {
  const uint32_t next = U32(segment + kSegNext);
  const uint32_t prev = U32(segment + kSegPrev);
  Set(prev + kSegNext, next);
  Set(next + kSegPrev, prev);
}

namespace {
uint64_t RoundUp(uint64_t value, uint32_t unit) {
  return unit == 0 ? value : (value + unit - 1) / unit * unit;
}
// A segment must hold its record, a chunk of 16 bytes and the two fences.
constexpr uint64_t kSmallestSegment = 64;

// Writes a segment's record (links excepted) at its address.
void FormatSegmentRecord(uint8_t* base, uint32_t seg, uint32_t size, uint8_t releasable,
                         uint8_t owned, uint8_t byte, uint32_t fn, uint32_t fn_ctx) {
  rex::StoreU32(base, seg + kSegFirstChunk, (seg + 39) & ~7u);
  rex::StoreU32(base, seg + kSegSize, size);
  rex::StoreU32(base, seg + kSegSizeGiven, size);
  rex::StoreU8(base, seg + kSegByte12, 0);
  rex::StoreU8(base, seg + kSegReleasable, releasable);
  rex::StoreU8(base, seg + kSegOwned, owned);
  rex::StoreU8(base, seg + kSegByte15, byte);
  rex::StoreU32(base, seg + kSegReleaseFunction, fn);
  rex::StoreU32(base, seg + kSegReleaseContext, fn_ctx);
}

// Lays out a fresh segment's memory as one free chunk from its first chunk up to the two fences
// at its end; returns the chunk.
uint32_t LayOutSegment(uint8_t* base, uint32_t seg, uint32_t size) {
  const uint32_t c = (seg + 39) & ~7u;
  const uint32_t n = ((seg + size - c) & kSizeMask) - 16;
  rex::StoreU32(base, c + kPrevSize, 0);
  rex::StoreU32(base, c + kHead, n | kPrevInUse);
  rex::StoreU32(base, c + n, n);          // foot, in the first fence's previous-size word
  rex::StoreU32(base, c + n + kHead, 8);  // first fence: the chunk before it is free
  rex::StoreU32(base, c + n + 8, 8);      // second fence
  rex::StoreU32(base, c + n + 12, 9);
  return c;
}
}  // namespace

uint32_t Heap::NewSegment(uint32_t request) {
  const uint32_t page = Field(kPageSize);
  const uint64_t wanted = RoundUp(request, page);
  const uint64_t smallest = std::max(wanted, kSmallestSegment);
  // A request of 0 gets the minimum segment like any other; sizes that do not fit a 32-bit
  // address space are refused.
  uint64_t size = std::max(wanted, RoundUp(Field(kMinSegmentSize), page));
  if (size > 0xFFFFFFFFull) size = wanted;
  if (wanted > 0xFFFFFFFFull || size < kSmallestSegment) return 0;
  uint32_t seg = 0;
  for (;;) {
    seg = CallCRuntimeAllocate(static_cast<uint32_t>(size));
    if (seg) break;
    size = (3 * size) / 4;  // exact three quarters, also of sizes from 0x55555556 up
    if (size < smallest) return 0;
  }
  const uint32_t sentinel = s_ + kSegmentList;
  const uint8_t others = U32(sentinel + kSegNext) != sentinel ? 1 : 0;
  const uint32_t size32 = static_cast<uint32_t>(size);
  rex::ppc::Call(ctx_, base_, sub_823FD2E8, s_, seg, size32, others, uint8_t{1}, others, 0u, 0u);
  LinkSegmentAfter(seg, sentinel);
  if (others && Field(kSplit) != 0) {
    SetField(kSplit, 0);
    Set8(s_ + kSplitGivenUp, 1);
  }
  return rex::ppc::Call(ctx_, base_, sub_823FD278, s_, seg, size32).u32();
}

uint32_t Heap::Grow(uint32_t nb) {
  if (Field(kOomHandler) != 0) return 0;
  if (uint64_t(nb) + 48 > 0xFFFFFFFFull) return 0;
  const uint32_t c = rex::ppc::Call(ctx_, base_, sub_823FD8E8, s_, nb + 48).u32();
  if (!c) return 0;
  rex::ppc::Call(ctx_, base_, sub_823FD0D8, s_, c, 1u);
  const uint32_t size = Size(c);
  if (size >= nb + 16) {
    Set(c + kHead, nb | kPrevInUse);
    const uint32_t r = c + nb;
    Set(r + kPrevSize, nb);
    Set(r + kHead, size - nb);
    SetFoot(r, size - nb);
    rex::ppc::Call(ctx_, base_, sub_823FD0D8, s_, r, 0u);
    return c;
  }
  if (size >= nb) {
    // The whole chunk serves the request; the heap looks for another top among its free chunks.
    // The chunk is marked in use first, so that the search cannot choose it.
    SetInUseAfter(c);
    SetField(kTop, NoTop());
    rex::ppc::Call(ctx_, base_, sub_823FCFD0, s_);
    return c;
  }
  return 0;
}

uint32_t Heap::ReleaseSegment(uint32_t segment, bool forced) {
  if (!U8(segment + kSegReleasable) && !(forced && U8(segment + kSegOwned))) return 0;
  const uint32_t fn = U32(segment + kSegReleaseFunction);
  if (fn) {
    ctx_.r3.u64 = s_;
    ctx_.r4.u64 = segment;
    ctx_.r5.u64 = U32(segment + kSegSize);
    ctx_.r6.u64 = U32(segment + kSegReleaseContext);
    rex::ppc::CallIndirect(ctx_, base_, fn);
  } else {
    CallCRuntimeFree(segment);
  }
  return 1;
}

uint32_t Heap::Trim() {
  const uint32_t lock = Enter();
  const uint32_t sentinel = s_ + kSegmentList;
  uint32_t released = 0;
  for (uint32_t seg = U32(sentinel + kSegNext); seg != sentinel;) {
    const uint32_t next_seg = U32(seg + kSegNext);
    const uint32_t prev_seg = U32(seg + kSegPrev);
    const uint32_t c = U32(seg + kSegFirstChunk);
    const uint32_t fence = seg + U32(seg + kSegSize) - 16;
    if (U8(seg + kSegReleasable) && c + Size(c) == fence && !(Head(fence) & kPrevInUse)) {
      const bool was_top = (c == Top());
      const uint32_t fd = U32(c + kFd), bk = U32(c + kBk);
      Unlink(c);
      UnlinkSegment(seg);
      const uint32_t size = U32(seg + kSegSize);
      if (rex::ppc::Call(ctx_, base_, sub_823FDA70, s_, seg, 0u).u32() != 0) {
        released += size;
        if (was_top) {
          SetField(kTop, NoTop());
          rex::ppc::Call(ctx_, base_, sub_823FCFD0, s_);
        }
      } else {
        Set(seg + kSegPrev, prev_seg);
        Set(seg + kSegNext, next_seg);
        Set(prev_seg + kSegNext, seg);
        Set(next_seg + kSegPrev, seg);
        if (!was_top) {
          Set(bk + kFd, c);
          Set(fd + kBk, c);
        }
      }
    }
    seg = next_seg;
  }
  Leave(lock);
  return released;
}

uint32_t Heap::AddRegion(uint32_t block, uint32_t size, uint8_t releasable, uint8_t byte,
                         uint32_t fn, uint32_t fn_ctx) {
  const uint32_t lock = Enter();
  uint32_t result = 0;
  if (block != 0) {
    if (size >= 64) {
      const uint32_t g = Field(kPageSize);
      if (g && size % g) size &= ~(g - 1);
      if (size >= 64) {
        rex::ppc::Call(ctx_, base_, sub_823FD2E8, s_, block, size, releasable, releasable, byte, fn,
                       fn_ctx);
        LinkSegmentAfter(block, s_ + kSegmentList);
        const uint32_t c = rex::ppc::Call(ctx_, base_, sub_823FD278, s_, block, size).u32();
        MakeTop(c, Top() != NoTop());
        result = 1;
      }
    }
  } else if (size != 0) {
    const uint64_t rounded = RoundUp(size, Field(kPageSize));
    const uint32_t c =
        rounded > 0xFFFFFFFFull
            ? 0
            : rex::ppc::Call(ctx_, base_, sub_823FD8E8, s_, static_cast<uint32_t>(rounded)).u32();
    if (c) {
      MakeTop(c, true);
      result = 1;
    }
  }
  Leave(lock);
  return result;
}

void Heap::Initialise(uint32_t block, uint32_t size, uint8_t releasable, uint8_t byte, uint32_t fn,
                      uint32_t fn_ctx) {
  if (!U8(s_ + kInitialised)) {
    Set8(s_ + kInitialised, 1);
    if (Field(kLockAddress) == 0) {
      ctx_.r3.u64 = s_ + kLock;
      __imp__RtlInitializeCriticalSection(ctx_, base_);
      Set(s_ + kLock + kLockDepth, 0);
      SetField(kLockAddress, s_ + kLock);
    }
    const uint32_t lock = Enter();
    SetField(kFastLimit, 72);
    for (uint32_t i = 0; i < 10; ++i) Set(s_ + kFastLists + 4 * i, 0);
    Set(s_ + kBins, 0);
    Set(s_ + kBins + 4, 0);
    for (uint32_t i = 1; i < 128; ++i) SelfLink(Bin(i));
    for (uint32_t i = 0; i < 4; ++i) Set(s_ + kBinMap + 4 * i, 0);
    SetField(kTop, NoTop());
    SetField(kLastRemainder, 0);
    const uint32_t sentinel = s_ + kSegmentList;
    for (uint32_t off = 0; off < kSegmentRecordSize; off += 4) Set(sentinel + off, 0);
    Set(sentinel + kSegNext, sentinel);
    Set(sentinel + kSegPrev, sentinel);
    SetField(kSplit, 0);
    Set8(s_ + kSplitGivenUp, 0);
    SetField(kOwnChunkCount, 0);
    SetField(kWord1164, 0);
    SetField(kOwnChunkLimit, 65536);
    SetField(kOption8Size, 131072);
    Set8(s_ + kPagesTopDown, 0);
    const uint32_t own = s_ + kOwnChunkList;
    Set(own + kPrevSize, 0);
    Set(own + kHead, 0);
    SelfLink(own);
    SetField(kTrimThreshold, 131072);
    SetField(kTopPad, 65536);
    SetField(kInitialTop, NoTop());
    SetField(kPageSize, 4096);
    Leave(lock);
  }
  if (block != 0 || size != 0) AddRegion(block, size, releasable, byte, fn, fn_ctx);
}

void Heap::Destroy() {
  const uint32_t lock = Enter();
  if (U8(s_ + kInitialised)) {
    Set8(s_ + kInitialised, 0);
    if (Field(kFastLimit) & 1) Consolidate();
    const uint32_t sentinel = s_ + kSegmentList;
    for (uint32_t seg = U32(sentinel + kSegPrev); seg != sentinel; seg = U32(sentinel + kSegPrev)) {
      UnlinkSegment(seg);
      ReleaseSegment(seg, true);
    }
    SetField(kTop, NoTop());
    SetField(kSplit, 0);
    Set8(s_ + kSplitGivenUp, 0);
  }
  if (Field(kLockAddress) != 0) {
    SetField(kLockAddress, 0);
    Leave(lock);
    sub_823FDB80(ctx_, base_);
  } else {
    Leave(lock);
  }
}

void Heap::ReleaseCutChunk(uint32_t c) {
  const uint32_t mode = Field(kModeWord);
  SetField(kModeWord, 0);
  Release(c + 8);
  SetField(kModeWord, mode);
}

}  // namespace game_heap

// Heap allocation core. r3 = state, r4 = request size, r5 = flags; r3 = block or 0.
PPC_FUNC_IMPL(__imp__sub_82400510) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t request = ctx.r4.u32, flags = ctx.r5.u32;
  ctx.r3.u64 = h.Allocate(request, flags);
}

// Heap release core. r3 = state, r4 = block (0 is ignored).
PPC_FUNC_IMPL(__imp__sub_823FFD60) {
  Heap h(ctx, base, ctx.r3.u32);
  h.Release(ctx.r4.u32);
}

// Moves every fast-list chunk into the bins. r3 = state.
PPC_FUNC_IMPL(__imp__sub_823FFF60) {
  Heap h(ctx, base, ctx.r3.u32);
  h.Consolidate();
}

// Makes a chunk the top. r3 = state, r4 = chunk, r5 = file the old top in the unsorted list.
PPC_FUNC_IMPL(__imp__sub_823FD0D8) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t c = ctx.r4.u32;
  const bool file_old = ctx.r5.u32 != 0;
  h.MakeTop(c, file_old);
}

// Chooses a new top among the free chunks. r3 = state.
PPC_FUNC_IMPL(__imp__sub_823FCFD0) {
  Heap h(ctx, base, ctx.r3.u32);
  h.ChooseTop();
}

// Recomputes a non-zero split point from the top. r3 = state.
PPC_FUNC_IMPL(__imp__sub_823FD0A8) {
  Heap h(ctx, base, ctx.r3.u32);
  h.RecomputeSplit();
}

// A new segment from the C runtime. r3 = state, r4 = size; r3 = its free chunk or 0.
PPC_FUNC_IMPL(__imp__sub_823FD8E8) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t size = ctx.r4.u32;
  ctx.r3.u64 = h.NewSegment(size);
}

// Writes a segment's record: first chunk, size twice, the bytes +12..+15 and the release
// function and context; the links are left to the segment list. r3 = state, r4 = segment,
// r5 = size, r6 = releasable (+13), r7 = owned (+14), r8 = byte (+15), r9 = release function,
// r10 = its context.
PPC_FUNC_IMPL(__imp__sub_823FD2E8) {
  FormatSegmentRecord(base, ctx.r4.u32, ctx.r5.u32, ctx.r6.u8, ctx.r7.u8, ctx.r8.u8, ctx.r9.u32,
                      ctx.r10.u32);
}

// Lays out a fresh segment of the given size as one free chunk and the two fences.
// r3 = state, r4 = segment, r5 = size; r3 = the free chunk.
PPC_FUNC_IMPL(__imp__sub_823FD278) { ctx.r3.u64 = LayOutSegment(base, ctx.r4.u32, ctx.r5.u32); }

// Grows the heap by a segment for a chunk of nb bytes. r3 = state, r4 = nb; r3 = chunk or 0.
PPC_FUNC_IMPL(__imp__sub_823FF990) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t nb = ctx.r4.u32;
  ctx.r3.u64 = h.Grow(nb);
}

// Releases wholly free releasable segments. r3 = state, r4 = pad (ignored); r3 = bytes released.
PPC_FUNC_IMPL(__imp__sub_823FFA18) {
  Heap h(ctx, base, ctx.r3.u32);
  ctx.r3.u64 = h.Trim();
}

// Releases a segment's memory. r3 = state, r4 = segment, r5 = forced; r3 = 1 when released.
PPC_FUNC_IMPL(__imp__sub_823FDA70) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t seg = ctx.r4.u32;
  const bool forced = ctx.r5.u8 != 0;
  ctx.r3.u64 = h.ReleaseSegment(seg, forced);
}

// 1 when the address is the first fence chunk of its segment. r3 = state, r4 = address.
PPC_FUNC_IMPL(__imp__sub_823FDF00) {
  Heap h(ctx, base, ctx.r3.u32);
  ctx.r3.u64 = h.IsFirstFence(ctx.r4.u32) ? 1 : 0;
}

// Links a segment after another. r3 = state, r4 = segment, r5 = the segment it follows.
PPC_FUNC_IMPL(__imp__sub_823FD860) {
  Heap h(ctx, base, ctx.r3.u32);
  h.LinkSegmentAfter(ctx.r4.u32, ctx.r5.u32);
}

// Unlinks a segment from the segment list. r3 = state, r4 = segment.
PPC_FUNC_IMPL(__imp__sub_823FD880) {
  Heap h(ctx, base, ctx.r3.u32);
  h.UnlinkSegment(ctx.r4.u32);
}

// The segment that holds an address, or 0. r3 = state, r4 = address.
PPC_FUNC_IMPL(__imp__sub_823FD8A0) {
  Heap h(ctx, base, ctx.r3.u32);
  ctx.r3.u64 = h.FindSegment(ctx.r4.u32);
}

// Adds a region or a segment from the C runtime. r3 = state, r4 = block or 0, r5 = size,
// r6 = releasable, r7 = byte, r8 = release function, r9 = its context; r3 = 1 when added.
PPC_FUNC_IMPL(__imp__sub_823FF7A8) {
  Heap h(ctx, base, ctx.r3.u32);
  const uint32_t block = ctx.r4.u32, size = ctx.r5.u32;
  const uint8_t releasable = ctx.r6.u8, byte = ctx.r7.u8;
  const uint32_t fn = ctx.r8.u32, fn_ctx = ctx.r9.u32;
  ctx.r3.u64 = h.AddRegion(block, size, releasable, byte, fn, fn_ctx);
}

// Destroys a heap state. r3 = state; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_824003C0) {
  Heap h(ctx, base, ctx.r3.u32);
  h.Destroy();
  ctx.r3.u64 = 1;
}

// Forwards to the heap destruction. r3 = state.
PPC_FUNC_IMPL(__imp__sub_82401918) { sub_824003C0(ctx, base); }

// Returns at once: what the destruction calls where a heap's lock is discarded.
PPC_FUNC_IMPL(__imp__sub_823FDB80) {}
