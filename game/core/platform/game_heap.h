// The game heap: boundary-tagged chunks with fast lists, an unsorted list, 127 bins with a bin
// map, a top chunk and a list of segments, one lock per heap. Records live in guest memory and
// are big-endian; every routine here takes the guest address of a `HeapState`.
#pragma once

#include <cstdint>
#include <cstring>

#include "rex/kernel/critical_section.h"
#include "rex/memory/be.h"
#include "rex/ppc/context.h"

namespace game_heap {

// `HeapAllocator`: +0 base and +4 size of its fixed region, +8 its `HeapState`.
constexpr uint32_t kAllocatorRegionBase = 0;
constexpr uint32_t kAllocatorRegionSize = 4;
constexpr uint32_t kAllocatorState = 8;

// `HeapState` fields.
constexpr uint32_t kInitialised = 0;  // u8
constexpr uint32_t kFastLimit = 4;    // largest fast chunk size; bit 0: fast lists hold chunks
constexpr uint32_t kFastLists = 8;    // list for chunk size s at state + s/2 (sizes 16..88)
constexpr uint32_t kBins = 48;        // bin i is a fake chunk at state + 40 + 8i; bin 1 = unsorted
constexpr uint32_t kBinMap = 1072;    // 4 words
constexpr uint32_t kTop = 1088;
constexpr uint32_t kLastRemainder = 1092;
constexpr uint32_t kSegmentList = 1096;   // sentinel shaped as a `HeapSegment`
constexpr uint32_t kSplit = 1128;         // split point of the two-ended mode; 0 = off
constexpr uint32_t kSplitGivenUp = 1132;  // u8
constexpr uint32_t kGrow = 1133;          // u8: grow from the C runtime
constexpr uint32_t kCheckDepth = 1136;
constexpr uint32_t kReportChar = 1140;   // u8 (tab)
constexpr uint32_t kReportChar2 = 1141;  // u8 (line feed)
constexpr uint32_t kModeWord = 1144;
constexpr uint32_t kModeCount = 1148;
constexpr uint32_t kModeThird = 1152;
constexpr uint32_t kValidating = 1156;  // u8
constexpr uint32_t kOwnChunkCount = 1160;
constexpr uint32_t kWord1164 = 1164;
constexpr uint32_t kOwnChunkLimit = 1168;
constexpr uint32_t kOption8Size = 1172;
constexpr uint32_t kPagesTopDown = 1176;  // u8
constexpr uint32_t kOwnChunkList =
    1180;  // list head of chunks obtained on their own (fd +1188, bk +1192)
constexpr uint32_t kOomHandler = 1196;
constexpr uint32_t kOomContext = 1200;
constexpr uint32_t kOomCallLimit = 1204;
constexpr uint32_t kReportFunction = 1208;
constexpr uint32_t kReportContext = 1212;
constexpr uint32_t kBlockPrinter = 1216;
constexpr uint32_t kBlockPrinterContext = 1220;
constexpr uint32_t kTrimThreshold = 1224;
constexpr uint32_t kTopPad = 1228;
constexpr uint32_t kInitialTop = 1232;
constexpr uint32_t kPageSize = 1236;
constexpr uint32_t kMinSegmentSize = 1240;
constexpr uint32_t kOption4Size = 1244;
constexpr uint32_t kDumpHidden = 1248;  // u8
constexpr uint32_t kLockAddress = 1252;
constexpr uint32_t kLock = 1256;       // `HeapLock`
constexpr uint32_t kMarkBytes = 1288;  // 5 bytes
constexpr uint32_t kStateSize = 1296;

// `HeapLock`: a console critical section (28 bytes) and the nesting depth.
constexpr uint32_t kLockDepth = 28;

// Takes a heap's lock record: enters its critical section, then raises the depth. The record's
// words from +16 to +31 are reached through one host address unless they straddle guest
// 0xE0000000, where the host mapping inserts a page.
inline bool LockWordsStraddle(uint32_t lock) {
  return lock + rex::kernel::kCriticalSectionLockCount - (0xE0000000u - 15u) < 15u;
}
inline void EnterLock(uint8_t* base, uint32_t lock) {
  if (LockWordsStraddle(lock)) {
    rex::kernel::EnterCriticalSection(base, lock);
    rex::StoreU32(base, lock + kLockDepth, rex::LoadU32(base, lock + kLockDepth) + 1);
    return;
  }
  uint8_t* p = rex::GuestToHost(base, lock + rex::kernel::kCriticalSectionLockCount);
  rex::kernel::EnterCriticalSection({p, p + 4, p + 8});
  rex::kernel::detail::AddBigEndian(p + 12, 1);
}
// Gives it back: lowers the depth, then leaves the critical section.
inline void LeaveLock(uint8_t* base, uint32_t lock) {
  if (LockWordsStraddle(lock)) {
    rex::StoreU32(base, lock + kLockDepth, rex::LoadU32(base, lock + kLockDepth) - 1);
    rex::kernel::LeaveCriticalSection(base, lock);
    return;
  }
  uint8_t* p = rex::GuestToHost(base, lock + rex::kernel::kCriticalSectionLockCount);
  rex::kernel::detail::AddBigEndian(p + 12, 0xFFFFFFFFu);
  rex::kernel::LeaveCriticalSection({p, p + 4, p + 8});
}

// `HeapChunk`; the block handed out is chunk + 8.
constexpr uint32_t kPrevSize = 0;
constexpr uint32_t kHead = 4;
constexpr uint32_t kFd = 8;
constexpr uint32_t kBk = 12;
constexpr uint32_t kSizeMask = 0x7FFFFFF8;
constexpr uint32_t kPrevInUse = 0x1;
constexpr uint32_t kOwnChunk = 0x2;  // obtained on its own, outside the segments
constexpr uint32_t kHidden = 0x4;
constexpr uint32_t kInFastList = 0x80000000;
constexpr uint32_t kMinChunk = 16;

// `HeapSegment` (32 bytes at the start of its memory).
constexpr uint32_t kSegFirstChunk = 0;
constexpr uint32_t kSegSize = 4;
constexpr uint32_t kSegSizeGiven = 8;
constexpr uint32_t kSegByte12 = 12;
constexpr uint32_t kSegReleasable = 13;
constexpr uint32_t kSegOwned = 14;
constexpr uint32_t kSegByte15 = 15;
constexpr uint32_t kSegReleaseFunction = 16;
constexpr uint32_t kSegReleaseContext = 20;
constexpr uint32_t kSegNext = 24;
constexpr uint32_t kSegPrev = 28;
constexpr uint32_t kSegmentRecordSize = 32;

// Allocation flags.
constexpr uint32_t kHighRequest = 0x1;
constexpr uint32_t kExactFitFirst = 0x4;
constexpr uint32_t kOtherSideTried = 0x40000000;
constexpr uint32_t kHeapOwnRecord = 0x80000000;

// `HeapSnapshot` and `HeapBlockInfo` (one record layout for the walk cursor and its entries).
constexpr uint32_t kSnapshotMagic = 0x534E4150;  // "SNAP"
constexpr uint32_t kSnapMagic = 0;
constexpr uint32_t kSnapSize = 4;
constexpr uint32_t kSnapFilter = 8;
constexpr uint32_t kSnapCallerBuffer = 12;  // u8
constexpr uint32_t kSnapHeapOwned = 13;     // u8: released by the heap routine that made it
constexpr uint32_t kSnapLive = 14;          // u8: walk over the live heap
constexpr uint32_t kSnapSegment = 16;
constexpr uint32_t kSnapChunk = 20;
constexpr uint32_t kSnapWord24 = 24;
constexpr uint32_t kSnapCount = 28;
constexpr uint32_t kSnapNext = 32;
constexpr uint32_t kSnapEntries = 36;
constexpr uint32_t kSnapHeaderSize = 56;
constexpr uint32_t kInfoSize = 20;
constexpr uint32_t kInfoAddress = 0;
constexpr uint32_t kInfoSizeWord = 4;
constexpr uint32_t kInfoBlock = 8;
constexpr uint32_t kInfoUsable = 12;
constexpr uint32_t kInfoKind = 16;  // u8: 2 in use, 4 free, 8 segment
constexpr uint32_t kInfoOwnChunk = 17;

// Kind filter bits of walks and snapshots.
constexpr uint32_t kWalkInUse = 0x2;
constexpr uint32_t kWalkFree = 0x4;
constexpr uint32_t kWalkSegments = 0x8;
constexpr uint32_t kWalkHidden = 0x10;

// Request size to chunk size: n + 11 rounded down to 8, at least 16.
inline uint32_t RequestToChunk(uint32_t n) {
  const uint32_t s = (n + 11) & ~7u;
  return (n + 11 <= 16) ? 16 : s;
}
// Requests this large cannot be served (their chunk size would not fit the size field).
constexpr uint32_t kLargestRequest = 0x7FFFFFF8 - 64;

// Bin index of a large chunk size (512 and up) from the large-bin table; the table applies to
// any size it is given.
inline uint32_t LargeBinIndex(uint32_t s) {
  if ((s >> 6) <= 32) return 56 + (s >> 6);
  if ((s >> 9) <= 20) return 91 + (s >> 9);
  if ((s >> 12) <= 10) return 110 + (s >> 12);
  if ((s >> 15) <= 4) return 119 + (s >> 15);
  if ((s >> 18) <= 2) return 124 + (s >> 18);
  return 126;
}

// Bin index of a chunk size: one bin per size below 512, then the large-bin table.
inline uint32_t BinIndex(uint32_t s) { return s < 512 ? s >> 3 : LargeBinIndex(s); }

// Host-side view of one heap state: the operations of the heap on guest memory. External calls
// (the C runtime's allocation, release functions, the out-of-memory handler, the lock) go through
// the guest context.
class Heap {
 public:
  Heap(PPCContext& ctx, uint8_t* base, uint32_t state)
      : ctx_(ctx),
        base_(base),
        s_(state),
        st_(state < 0xE0000000u && uint64_t(state) + kStateSize > 0xE0000000u
                ? nullptr
                : rex::GuestToHost(base, state)) {}

  uint32_t state() const { return s_; }
  uint8_t* base() const { return base_; }
  PPCContext& ctx() const { return ctx_; }
  uint32_t U32(uint32_t a) const { return rex::LoadU32(base_, a); }
  void Set(uint32_t a, uint32_t v) const { rex::StoreU32(base_, a, v); }
  uint8_t U8(uint32_t a) const { return rex::LoadU8(base_, a); }
  void Set8(uint32_t a, uint8_t v) const { rex::StoreU8(base_, a, v); }
  // State words are reached through the state's host address, found once (a state that
  // straddles the 0xE0000000 seam of the host mapping goes through the general loads).
  uint32_t Field(uint32_t off) const {
    if (!st_) return U32(s_ + off);
    uint32_t v;
    std::memcpy(&v, st_ + off, 4);
    return rex::byte_swap(v);
  }
  void SetField(uint32_t off, uint32_t v) const {
    if (!st_) return Set(s_ + off, v);
    v = rex::byte_swap(v);
    std::memcpy(st_ + off, &v, 4);
  }

  // Chunks.
  uint32_t Head(uint32_t c) const { return U32(c + kHead); }
  uint32_t Size(uint32_t c) const { return Head(c) & kSizeMask; }
  uint32_t Next(uint32_t c) const { return c + Size(c); }
  bool InUse(uint32_t c) const { return (Head(Next(c)) & kPrevInUse) != 0; }
  void SetFoot(uint32_t c, uint32_t size) const { Set(c + size, size); }
  void SetInUseAfter(uint32_t c) const { Set(Next(c) + kHead, Head(Next(c)) | kPrevInUse); }
  void SelfLink(uint32_t c) const {
    Set(c + kFd, c);
    Set(c + kBk, c);
  }
  void Unlink(uint32_t c) const;
  uint32_t Bin(uint32_t i) const { return s_ + 40 + 8 * i; }
  uint32_t Unsorted() const { return Bin(1); }
  uint32_t NoTop() const { return s_ + kBins; }
  uint32_t Top() const { return Field(kTop); }
  void AppendUnsorted(uint32_t c) const;
  void MarkBin(uint32_t i) const;
  void ClearBinMark(uint32_t i) const;
  bool BinMarked(uint32_t i) const;
  void FileChunk(uint32_t c) const;  // into its bin (small: back; large: sorted)
  bool Acceptable(uint32_t c, uint32_t size, bool high) const;
  bool RangeAcceptable(bool high, uint32_t address, uint32_t length) const;
  void RecomputeSplit() const;
  uint32_t FastList(uint32_t size) const { return s_ + size / 2; }
  bool IsFirstFence(uint32_t address) const;
  uint32_t FindSegment(uint32_t address) const;

  // Core operations (no lock of their own).
  uint32_t Allocate(uint32_t request, uint32_t flags);
  void Release(uint32_t block);
  void Consolidate();
  void MakeTop(uint32_t c, bool file_old);
  void ChooseTop();
  uint32_t NewSegment(uint32_t size);
  uint32_t Grow(uint32_t nb);
  uint32_t Trim();
  uint32_t ReleaseSegment(uint32_t segment, bool forced);
  void LinkSegmentAfter(uint32_t segment, uint32_t after) const;
  void UnlinkSegment(uint32_t segment) const;
  uint32_t AddRegion(uint32_t block, uint32_t size, uint8_t releasable, uint8_t byte, uint32_t fn,
                     uint32_t fn_ctx);
  void Initialise(uint32_t block, uint32_t size, uint8_t releasable, uint8_t byte, uint32_t fn,
                  uint32_t fn_ctx);
  void Destroy();
  // Frees a chunk that a split cut off, with the mode word cleared around the release.
  void ReleaseCutChunk(uint32_t c);

  // The lock (no-ops when the state has none).
  uint32_t Enter();  // returns the lock address read at entry
  void Leave(uint32_t lock);

 private:
  uint32_t SplitAndReturn(uint32_t c, uint32_t nb, bool small_remainder_is_last);
  uint32_t CoalesceAndPlace(uint32_t p, uint32_t s, uint32_t* merged_size);
  uint32_t CallCRuntimeAllocate(uint32_t size);
  void CallCRuntimeFree(uint32_t address);

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t s_;
  uint8_t* st_;  // host address of the state
};

// Small list and split-point helpers, inline: every allocation and release runs them.
inline void Heap::Unlink(uint32_t c) const {
  const uint32_t fd = U32(c + kFd);
  const uint32_t bk = U32(c + kBk);
  Set(fd + kBk, bk);
  Set(bk + kFd, fd);
}

inline void Heap::AppendUnsorted(uint32_t c) const {
  const uint32_t bin = Unsorted();
  const uint32_t last = U32(bin + kBk);
  Set(c + kFd, bin);
  Set(c + kBk, last);
  Set(last + kFd, c);
  Set(bin + kBk, c);
}

inline void Heap::MarkBin(uint32_t i) const {
  const uint32_t word = kBinMap + 4 * (i / 32);
  SetField(word, Field(word) | (1u << (i % 32)));
}

inline void Heap::ClearBinMark(uint32_t i) const {
  const uint32_t word = kBinMap + 4 * (i / 32);
  SetField(word, Field(word) & ~(1u << (i % 32)));
}

inline bool Heap::BinMarked(uint32_t i) const {
  return (Field(kBinMap + 4 * (i / 32)) >> (i % 32)) & 1;
}

inline bool Heap::Acceptable(uint32_t c, uint32_t size, bool high) const {
  const uint32_t split = Field(kSplit);
  if (split == 0) return true;
  return high ? uint64_t(c) + size >= split : c < split;
}

inline bool Heap::RangeAcceptable(bool high, uint32_t address, uint32_t length) const {
  const uint32_t split = Field(kSplit);
  if (split == 0) return true;
  return high ? uint64_t(address) + length >= split : address < split;
}

inline void Heap::RecomputeSplit() const {
  if (Field(kSplit) == 0) return;
  const uint32_t top = Top();
  SetField(kSplit, top + Size(top) / 2);
}

// Guest entry points of the C runtime's heap that the game heap draws its segments from.
constexpr uint32_t kCRuntimeMalloc = 0x8259EF10;
constexpr uint32_t kCRuntimeFree = 0x8259EFD8;

}  // namespace game_heap
