// The movie runtime's heaps: size-class allocators that carve small blocks out of large chunks
// from the game's allocator, keep one free list per multiple of 4 and hand larger requests to the
// game's allocator directly, on a doubly linked list of big blocks.
#pragma once

#include <cstdint>

#include "game/pim/runtime_globals.h"
#include "rex/memory/field.h"

namespace pim {

struct MovieHeap;  // 32 bytes, from the game's allocator
struct HeapChunk;  // +0 next, +4 usable, +8 remaining, blocks from +12
struct BigBlock;   // +0 next, +4 previous, the caller's block from +8

constexpr uint32_t kMovieHeapSize = 32;
constexpr rex::Field<MovieHeap, uint32_t> kFreeListArray{0};  // one head per multiple of 4
constexpr rex::Field<MovieHeap, rex::GuestRef<HeapChunk>> kFirstChunk{4};  // newest first
constexpr rex::Field<MovieHeap, uint32_t> kGrowthChunkSize{8};
constexpr rex::Field<MovieHeap, uint32_t> kHeapLimit{12};
constexpr rex::Field<MovieHeap, uint8_t> kNextLinkIndex{16};  // word indices in a free block
constexpr rex::Field<MovieHeap, uint8_t> kSizeWordIndex{17};
constexpr rex::Field<MovieHeap, uint8_t> kBackLinkIndex{18};
constexpr rex::Field<MovieHeap, uint8_t> kHeapFlags{19};  // low byte of the flags word
constexpr rex::Field<MovieHeap, rex::GuestRef<BigBlock>> kFirstBigBlock{20};
constexpr rex::Field<MovieHeap, uint32_t> kLiveCount{24};
constexpr rex::Field<MovieHeap, uint32_t> kPooledFreeCount{28};

// Bits of the flags word's low byte.
constexpr uint8_t kMinimumSizeShift = 4;  // bits 4-7: the minimum block size in bytes
constexpr uint8_t kStoresSizeBit = 1 << 3;
constexpr uint8_t kBackLinkedBit = 1 << 2;
constexpr uint8_t kLastFlagBit = 1 << 1;

constexpr rex::Field<HeapChunk, rex::GuestRef<HeapChunk>> kNextChunk{0};
constexpr rex::Field<HeapChunk, uint32_t> kUsableBytes{4};
constexpr rex::Field<HeapChunk, uint32_t> kRemainingBytes{8};
constexpr uint32_t kChunkBlocks = 12;
constexpr uint32_t kChunkReserve = 15;  // a chunk offers its size less 15 bytes

constexpr rex::Field<BigBlock, rex::GuestRef<BigBlock>> kNextBigBlock{0};
constexpr rex::Field<BigBlock, rex::GuestRef<BigBlock>> kPreviousBigBlock{4};
constexpr uint32_t kBigBlockHeader = 8;

// In the object heap, bit 31 of the word at the tag offset marks a block in use.
constexpr uint32_t kInUseTag = 0x80000000u;

// Byte table of fixed object sizes by kind (kinds 1..46).
constexpr uint32_t kObjectSizeTable = 0x82054208;
constexpr uint32_t kFirstSizedKind = 1;
constexpr uint32_t kLastSizedKind = 46;

}  // namespace pim
