// The movie runtime's heaps: allocation and release by size class, chunk carving, big blocks,
// the object heap's in-use tag and its walk over live objects, creation and destruction.
#include "game/pim/movie_heap.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallAddress;

namespace {

using Heap = GuestRef<MovieHeap>;
using Chunk = GuestRef<HeapChunk>;
using Big = GuestRef<BigBlock>;

uint32_t HostAllocate(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return CallAddress(ctx, base, LoadU32(base, kHostAllocate), size).u32();
}
void HostRelease(PPCContext& ctx, uint8_t* base, uint32_t block) {
  CallAddress(ctx, base, LoadU32(base, kHostRelease), block);
}
void HostReleaseSized(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t size) {
  CallAddress(ctx, base, LoadU32(base, kHostReleaseSized), block, size);
}

// The request rounded up to a multiple of 4, raised to the heap's minimum.
uint32_t EffectiveSize(const uint8_t* base, Heap heap, uint32_t size) {
  const uint32_t rounded = (size + 3) & ~3u;
  const uint32_t minimum = kHeapFlags.Load(base, heap) >> kMinimumSizeShift;
  return rounded < minimum ? minimum : rounded;
}

uint32_t ListHead(const uint8_t* base, Heap heap, uint32_t size) {
  return kFreeListArray.Load(base, heap) + size;
}

uint32_t PopFree(uint8_t* base, Heap heap, uint32_t size) {
  const uint32_t head = ListHead(base, heap, size);
  const uint32_t block = LoadU32(base, head);
  const uint32_t next = LoadU32(base, block + 4 * kNextLinkIndex.Load(base, heap));
  StoreU32(base, head, next);
  kPooledFreeCount.Store(base, heap, kPooledFreeCount.Load(base, heap) - 1);
  if ((kHeapFlags.Load(base, heap) & kBackLinkedBit) && next != 0) {
    StoreU32(base, next + 4 * kBackLinkIndex.Load(base, heap), 0);
  }
  return block;
}

void PushFree(uint8_t* base, Heap heap, uint32_t block, uint32_t size) {
  kPooledFreeCount.Store(base, heap, kPooledFreeCount.Load(base, heap) + 1);
  const uint32_t head = ListHead(base, heap, size);
  const uint32_t old = LoadU32(base, head);
  const uint8_t flags = kHeapFlags.Load(base, heap);
  StoreU32(base, block + 4 * kNextLinkIndex.Load(base, heap), old);
  StoreU32(base, head, block);
  if (flags & kStoresSizeBit) StoreU32(base, block + 4 * kSizeWordIndex.Load(base, heap), size);
  if (flags & kBackLinkedBit) {
    const uint32_t back = 4 * kBackLinkIndex.Load(base, heap);
    if (old != 0) StoreU32(base, old + back, block);
    StoreU32(base, block + back, 0);
  }
}

uint32_t Carve(uint8_t* base, Chunk chunk, uint32_t size) {
  const uint32_t usable = kUsableBytes.Load(base, chunk);
  const uint32_t remaining = kRemainingBytes.Load(base, chunk);
  kRemainingBytes.Store(base, chunk, remaining - size);
  return chunk + kChunkBlocks + (usable - remaining);
}

// The game's allocator refused a chunk or a big block: the request fails with 0 and counts as
// never made, and nothing is written through the missing block.
uint32_t Refused(uint8_t* base, Heap heap) {
  kLiveCount.Store(base, heap, kLiveCount.Load(base, heap) - 1);
  return 0;
}

uint32_t Allocate(PPCContext& ctx, uint8_t* base, Heap heap, uint32_t size) {
  const uint32_t s = EffectiveSize(base, heap, size);
  kLiveCount.Store(base, heap, kLiveCount.Load(base, heap) + 1);
  if (s > kHeapLimit.Load(base, heap)) {
    const Big node(HostAllocate(ctx, base, size + kBigBlockHeader));
    if (!node) return Refused(base, heap);
    const Big old = kFirstBigBlock.Load(base, heap);
    kPreviousBigBlock.Store(base, node, Big());
    kNextBigBlock.Store(base, node, old);
    if (old) kPreviousBigBlock.Store(base, old, node);
    kFirstBigBlock.Store(base, heap, node);
    return node + kBigBlockHeader;
  }
  if (LoadU32(base, ListHead(base, heap, s)) != 0) return PopFree(base, heap, s);
  for (Chunk chunk = kFirstChunk.Load(base, heap); chunk; chunk = kNextChunk.Load(base, chunk)) {
    if (kRemainingBytes.Load(base, chunk) >= s) return Carve(base, chunk, s);
  }
  const uint32_t growth = kGrowthChunkSize.Load(base, heap);
  const Chunk chunk(HostAllocate(ctx, base, growth));
  if (!chunk) return Refused(base, heap);
  kUsableBytes.Store(base, chunk, growth - kChunkReserve);
  kRemainingBytes.Store(base, chunk, growth - kChunkReserve);
  kNextChunk.Store(base, chunk, kFirstChunk.Load(base, heap));
  kFirstChunk.Store(base, heap, chunk);
  return Carve(base, chunk, s);
}

bool Release(PPCContext& ctx, uint8_t* base, Heap heap, uint32_t block, uint32_t size) {
  const uint32_t s = EffectiveSize(base, heap, size);
  kLiveCount.Store(base, heap, kLiveCount.Load(base, heap) - 1);
  if (s > kHeapLimit.Load(base, heap)) {
    const Big node(block - kBigBlockHeader);
    const Big next = kNextBigBlock.Load(base, node);
    const Big previous = kPreviousBigBlock.Load(base, node);
    if (next) kPreviousBigBlock.Store(base, next, previous);
    if (previous) {
      kNextBigBlock.Store(base, previous, next);
    } else {
      kFirstBigBlock.Store(base, heap, next);
    }
    HostReleaseSized(ctx, base, node.address(), size + kBigBlockHeader);
    return false;
  }
  PushFree(base, heap, block, s);
  return true;
}

// The word that holds the in-use tag: word 1 for tag offset 4, word 0 for offset 0.
uint32_t TagWord(const uint8_t* base, uint32_t block) {
  return block + (LoadU8(base, kObjectTagOffset) == 4 ? 4 : 0);
}

bool TagOffsetKnown(const uint8_t* base) {
  const uint8_t offset = LoadU8(base, kObjectTagOffset);
  return offset == 0 || offset == 4;
}

uint32_t CarvedEnd(const uint8_t* base, Chunk chunk) {
  return chunk + kChunkBlocks +
         (kUsableBytes.Load(base, chunk) - kRemainingBytes.Load(base, chunk));
}

// The first in-use block at or after `p` in `chunk` and the chunks after it, or 0.
uint32_t ScanLive(const uint8_t* base, Chunk chunk, uint32_t p) {
  while (chunk) {
    const uint32_t end = CarvedEnd(base, chunk);
    while (p < end) {
      const uint32_t tag = LoadU32(base, TagWord(base, p));
      if (tag & kInUseTag) return p;
      p += tag;
    }
    chunk = kNextChunk.Load(base, chunk);
    if (chunk) p = chunk + kChunkBlocks;
  }
  return 0;
}

uint32_t FirstBig(const uint8_t* base, Heap heap) {
  const Big node = kFirstBigBlock.Load(base, heap);
  return node ? node + kBigBlockHeader : 0;
}

uint32_t NextBig(const uint8_t* base, uint32_t block) {
  const Big next = kNextBigBlock.Load(base, Big(block - kBigBlockHeader));
  return next ? next + kBigBlockHeader : 0;
}

uint32_t FirstLive(const uint8_t* base, Heap heap) {
  const Chunk chunk = kFirstChunk.Load(base, heap);
  return chunk ? ScanLive(base, chunk, chunk + kChunkBlocks) : 0;
}

uint32_t NextLive(PPCContext& ctx, uint8_t* base, Heap heap, uint32_t block) {
  Chunk chunk = kFirstChunk.Load(base, heap);
  while (chunk && !(block >= chunk + kChunkBlocks && block < CarvedEnd(base, chunk))) {
    chunk = kNextChunk.Load(base, chunk);
  }
  if (!chunk) return NextBig(base, block);
  const uint32_t tag = LoadU32(base, TagWord(base, block));
  const uint32_t size = (tag & kInUseTag) ? Call(ctx, base, sub_824273F0, block).u32() : tag;
  const uint32_t next = ScanLive(base, chunk, block + size);
  return next != 0 ? next : FirstBig(base, heap);
}

}  // namespace

// Allocate: r3 = heap, r4 = size.
PPC_FUNC_IMPL(__imp__sub_8242BB48) {
  ctx.r3.u64 = Allocate(ctx, base, Heap(ctx.r3.u32), ctx.r4.u32);
}

// Release: r3 = heap, r4 = block, r5 = the size it was allocated with.
PPC_FUNC_IMPL(__imp__sub_8242BCD0) {
  ctx.r3.u64 = Release(ctx, base, Heap(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32) ? 1 : 0;
}

// Allocate tagged: the block's in-use bit is set (object heap).
PPC_FUNC_IMPL(__imp__sub_8242B338) {
  const uint32_t block = Allocate(ctx, base, Heap(ctx.r3.u32), ctx.r4.u32);
  if (TagOffsetKnown(base)) {
    const uint32_t word = TagWord(base, block);
    StoreU32(base, word, LoadU32(base, word) | kInUseTag);
  }
  ctx.r3.u64 = block;
}

// Release tagged: the in-use bit is cleared when the block went to a free list.
PPC_FUNC_IMPL(__imp__sub_8242B398) {
  const uint32_t block = ctx.r4.u32;
  if (Release(ctx, base, Heap(ctx.r3.u32), block, ctx.r5.u32) && TagOffsetKnown(base)) {
    const uint32_t word = TagWord(base, block);
    StoreU32(base, word, LoadU32(base, word) & ~kInUseTag);
  }
}

// Pop the first block of the free list for an effective size.
PPC_FUNC_IMPL(__imp__sub_8242BA10) { ctx.r3.u64 = PopFree(base, Heap(ctx.r3.u32), ctx.r4.u32); }

// Push a block on the free list for an effective size.
PPC_FUNC_IMPL(__imp__sub_8242BA68) { PushFree(base, Heap(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32); }

// Create: the heap record, first chunk size, growth chunk size, minimum block size, limit,
// next-link offset, size-store flag, size-word offset, back-link flag, back-link offset, last flag.
PPC_FUNC_IMPL(__imp__sub_8242B850) {
  ppc::ArgReader args(ctx, base);
  const Heap heap = args.ref<MovieHeap>();
  const uint32_t first_chunk = args.u32();
  const uint32_t growth = args.u32();
  const uint32_t minimum = args.u32();
  const uint32_t limit = args.u32();
  const uint32_t next_offset = args.u32();
  const bool stores_size = args.boolean();
  const uint32_t size_offset = args.u32();
  const bool back_linked = args.boolean();
  const uint32_t back_offset = args.u32();
  const bool last = args.boolean();

  kGrowthChunkSize.Store(base, heap, growth);
  kHeapLimit.Store(base, heap, limit);
  kFreeListArray.Store(base, heap, 0);
  kFirstChunk.Store(base, heap, Chunk());
  kFirstBigBlock.Store(base, heap, Big());
  kLiveCount.Store(base, heap, 0);
  kPooledFreeCount.Store(base, heap, 0);
  kNextLinkIndex.Store(base, heap, (next_offset >> 2) & 0x3F);
  kSizeWordIndex.Store(base, heap, (size_offset >> 2) & 0x3F);
  kBackLinkIndex.Store(base, heap, (back_offset >> 2) & 0x3F);
  kHeapFlags.Store(base, heap,
                   static_cast<uint8_t>(
                       ((minimum & 0xF) << kMinimumSizeShift) | (stores_size ? kStoresSizeBit : 0) |
                       (back_linked ? kBackLinkedBit : 0) | (last ? kLastFlagBit : 0)));

  const uint32_t lists = HostAllocate(ctx, base, limit + 4);
  if (lists != 0) {
    for (uint32_t i = 0; i < limit + 4; i += 4) StoreU32(base, lists + i, 0);
  }
  kFreeListArray.Store(base, heap, lists);

  // A refused first chunk leaves the heap without chunks; the first request asks for one.
  const Chunk chunk(HostAllocate(ctx, base, first_chunk));
  ctx.r3.u64 = heap.address();
  if (!chunk) return;
  kNextChunk.Store(base, chunk, Chunk());
  kUsableBytes.Store(base, chunk, first_chunk - kChunkReserve);
  kRemainingBytes.Store(base, chunk, first_chunk - kChunkReserve);
  kFirstChunk.Store(base, heap, chunk);
  ctx.r3.u64 = heap.address();
}

// ObjectHeapParameters from the ObjectSizeTable's kinds 1..46.
PPC_FUNC_IMPL(__imp__sub_8242B770) {
  StoreU8(base, kObjectTagOffset, 4);
  StoreU8(base, kObjectNextLinkOffset, 0);
  StoreU8(base, kObjectBackLinkOffset, 8);
  uint32_t largest = 0;
  uint32_t smallest = 1000000;
  for (uint32_t kind = kFirstSizedKind; kind <= kLastSizedKind; ++kind) {
    const uint32_t size = LoadU8(base, kObjectSizeTable + kind);
    if (size > largest) largest = size;
    if (size < smallest) smallest = size;
  }
  StoreU32(base, kObjectHeapLimit, largest);
  StoreU8(base, kObjectMinimumSize, static_cast<uint8_t>(smallest < 12 ? 12 : smallest));
}

// Destroy: the free-list array, every chunk and every big block go back to the game's allocator.
PPC_FUNC_IMPL(__imp__sub_8242B960) {
  const Heap heap(ctx.r3.u32);
  HostReleaseSized(ctx, base, kFreeListArray.Load(base, heap), kHeapLimit.Load(base, heap) + 4);
  for (Chunk chunk = kFirstChunk.Load(base, heap); chunk;) {
    const Chunk next = kNextChunk.Load(base, chunk);
    HostRelease(ctx, base, chunk.address());
    chunk = next;
  }
  for (Big node = kFirstBigBlock.Load(base, heap); node;) {
    const Big next = kNextBigBlock.Load(base, node);
    HostRelease(ctx, base, node.address());
    node = next;
  }
}

// Effective size of a request.
PPC_FUNC_IMPL(__imp__sub_8242BAE8) {
  ctx.r3.u64 = EffectiveSize(base, Heap(ctx.r3.u32), ctx.r4.u32);
}

// Bytes carved from all chunks.
PPC_FUNC_IMPL(__imp__sub_8242BB18) {
  const Heap heap(ctx.r3.u32);
  uint32_t carved = 0;
  for (Chunk chunk = kFirstChunk.Load(base, heap); chunk; chunk = kNextChunk.Load(base, chunk)) {
    carved += kUsableBytes.Load(base, chunk) - kRemainingBytes.Load(base, chunk);
  }
  ctx.r3.u64 = carved;
}

// First live block of the object heap's chunks (big blocks are not examined), or 0.
PPC_FUNC_IMPL(__imp__sub_8242B650) { ctx.r3.u64 = FirstLive(base, Heap(ctx.r3.u32)); }

// The live block after r4: the rest of the chunks, then the big blocks.
PPC_FUNC_IMPL(__imp__sub_8242B418) {
  ctx.r3.u64 = NextLive(ctx, base, Heap(ctx.r3.u32), ctx.r4.u32);
}

PPC_FUNC_IMPL(__imp__sub_8242B9E0) { ctx.r3.u64 = FirstBig(base, Heap(ctx.r3.u32)); }

PPC_FUNC_IMPL(__imp__sub_8242B9F8) { ctx.r3.u64 = NextBig(base, ctx.r4.u32); }

// Visits every live block and does nothing with it.
PPC_FUNC_IMPL(__imp__sub_8242B728) {
  const Heap heap(ctx.r3.u32);
  for (uint32_t block = FirstLive(base, heap); block != 0;) {
    block = NextLive(ctx, base, heap, block);
  }
}

// Forwarders to the game's allocator.
PPC_FUNC_IMPL(__imp__sub_8242B800) { ctx.r3.u64 = HostAllocate(ctx, base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8242B828) { ctx.r3.u64 = HostAllocate(ctx, base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_8242B810) { HostReleaseSized(ctx, base, ctx.r3.u32, ctx.r4.u32); }
