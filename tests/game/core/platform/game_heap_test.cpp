// The game heap: allocation and release, segments, options, checks, walks and dumps.
#include "game/core/platform/game_heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using namespace game_heap;

constexpr uint32_t kHandler = 0x82500000;  // an out-of-memory handler in these tests
constexpr uint32_t kPrinter = 0x82500100;  // a print function in these tests
constexpr uint32_t kItemFn = 0x82500200;   // a walk's item function in these tests

class HeapTest : public GuestTest {
 protected:
  HeapTest() { state = Construct(); }

  // A heap growing from the C runtime in segments of at least 256 KiB.
  uint32_t Construct() {
    const uint32_t s = Alloc(kStateSize);
    ctx.r3.u64 = s;
    ctx.r4.u64 = ctx.r5.u64 = ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
    sub_82400230(ctx, base());
    Option(s, 3, 256 * 1024);
    return s;
  }
  // An allocator object over a fixed region (no growth).
  uint32_t FixedAllocator(uint32_t size) {
    const uint32_t object = Alloc(kStateSize + 8);
    const uint32_t region = Alloc(size, 4096);
    ctx.r3.u64 = object + 8;
    ctx.r4.u64 = ctx.r5.u64 = ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
    sub_82400230(ctx, base());  // constructor values (the static initialisers do this)
    ctx.r3.u64 = object;
    ctx.r4.u64 = region;
    ctx.r5.u64 = size;
    sub_82347808(ctx, base());
    return object;
  }
  uint32_t Option(uint32_t s, uint32_t option, uint32_t value) {
    ctx.r3.u64 = s;
    ctx.r4.u64 = option;
    ctx.r5.u64 = value;
    sub_823FDB88(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Allocate(uint32_t size, uint32_t flags = 0, uint32_t s = 0) {
    ctx.r3.u64 = s ? s : state;
    ctx.r4.u64 = size;
    ctx.r5.u64 = flags;
    sub_82401D50(ctx, base());
    return ctx.r3.u32;
  }
  void Free(uint32_t block, uint32_t s = 0) {
    ctx.r3.u64 = s ? s : state;
    ctx.r4.u64 = block;
    sub_82400E20(ctx, base());
  }
  uint32_t Check(int level = 3, uint32_t s = 0) {
    ctx.r3.u64 = s ? s : state;
    ctx.r4.u64 = static_cast<uint32_t>(level);
    sub_823FEB38(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Head(uint32_t chunk) const { return U32(chunk + 4); }
  uint32_t ChunkSize(uint32_t block) const { return Head(block - 8) & kSizeMask; }
  uint32_t Top(uint32_t s = 0) const { return U32((s ? s : state) + kTop); }
  uint32_t Segments(uint32_t s = 0) const {
    const uint32_t sentinel = (s ? s : state) + kSegmentList;
    uint32_t n = 0;
    for (uint32_t seg = U32(sentinel + kSegNext); seg != sentinel; seg = U32(seg + kSegNext)) ++n;
    return n;
  }
  void Fill(uint32_t block, uint32_t size, uint8_t value) {
    std::memset(rex::GuestToHost(base(), block), value, size);
  }
  bool Holds(uint32_t block, uint32_t size, uint8_t value) const {
    const uint8_t* p = rex::GuestToHost(base(), block);
    for (uint32_t i = 0; i < size; ++i) {
      if (p[i] != value) return false;
    }
    return true;
  }

  uint32_t state = 0;
};

TEST_F(HeapTest, RequestSizesAndBins) {
  struct Case {
    uint32_t request, chunk;
  } cases[] = {{0, 16},  {5, 16},  {12, 16}, {13, 24},  {20, 24},
               {21, 32}, {64, 72}, {69, 80}, {509, 520}};
  for (const Case& c : cases) {
    ctx.r3.u64 = c.request;
    sub_823FCD70(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.chunk) << c.request;
  }
  struct BinCase {
    uint32_t size, bin;
  } bins[] = {{16, 2},       {504, 63},     {512, 64},        {2048, 88},
              {2112, 95},    {10240, 111},  {40960, 120},     {131072, 123},
              {262144, 125}, {786432, 126}, {0x7FFFFFF8, 126}};
  for (const BinCase& b : bins) EXPECT_EQ(BinIndex(b.size), b.bin) << b.size;
  EXPECT_EQ(state + 8, state + 16 / 2) << "fast list of size 16";
}

// The guest's large-bin routine applies its table to every size, small ones included.
TEST_F(HeapTest, LargeBinRoutineFollowsItsTableForEverySize) {
  struct Case {
    uint32_t size, bin;
  } cases[] = {{0, 56},       {16, 56},      {504, 63},     {512, 64},
               {2048, 88},    {2111, 88},    {2112, 95},    {10751, 111},
               {10752, 112},  {45055, 120},  {45056, 120},  {163839, 123},
               {163840, 124}, {786431, 126}, {786432, 126}, {0x7FFFFFF8, 126}};
  for (const Case& c : cases) {
    ctx.r3.u64 = c.size;
    sub_823FCF68(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.bin) << c.size;
  }
}

TEST_F(HeapTest, ZeroByteRequestGivesTheSmallestChunk) {
  const uint32_t b = Allocate(0);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(b % 8, 0u);
  EXPECT_EQ(ChunkSize(b), 16u);
  ctx.r3.u64 = state;
  ctx.r4.u64 = b;
  sub_823FD800(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 12u);
  EXPECT_EQ(Check(), 0u);
}

TEST_F(HeapTest, ImpossibleRequestsFailWithoutTouchingTheHeap) {
  EXPECT_EQ(Allocate(0xFFFFFFFF), 0u);
  EXPECT_EQ(Allocate(0x7FFFFFF0), 0u);
  EXPECT_EQ(Segments(), 0u);
}

TEST_F(HeapTest, ReleasePathsFastListsCoalescingAndTheTop) {
  const uint32_t a = Allocate(100);
  const uint32_t fast = Allocate(64);  // 72-byte chunk: fast list
  const uint32_t guard1 = Allocate(100);
  const uint32_t slow = Allocate(69);  // 80-byte chunk: bins at once
  const uint32_t guard2 = Allocate(100);
  const uint32_t last = Allocate(200);  // right before the top
  const uint32_t top_before = Top();
  ASSERT_EQ(last - 8 + ChunkSize(last), top_before);

  Free(fast);
  EXPECT_EQ(U32(state + 72 / 2), fast - 8) << "pushed on the 72-byte fast list";
  EXPECT_EQ(Head(fast - 8) & (kInFastList | kHidden), kInFastList | kHidden);
  EXPECT_EQ(U32(state + kFastLimit) & 1, 1u);
  EXPECT_EQ(Head(guard1 - 8) & kPrevInUse, kPrevInUse) << "neighbours untouched";

  Free(slow);
  EXPECT_EQ(Head(guard2 - 8) & kPrevInUse, 0u) << "the next chunk learns it is free";
  EXPECT_EQ(U32(guard2 - 8), 80u) << "foot";
  EXPECT_EQ(U32(state + kBins + 8 + 4), slow - 8) << "at the back of the unsorted list";

  Free(last);
  EXPECT_EQ(Top(), last - 8) << "merged into the top";
  EXPECT_EQ(Check(), 0u);
  (void)a;
}

TEST_F(HeapTest, FreedSpaceIsReused) {
  const uint32_t a = Allocate(1000);
  Allocate(16);
  Free(a);
  EXPECT_EQ(Allocate(1000), a);
  const uint32_t f = Allocate(40);
  Allocate(16);
  Free(f);
  EXPECT_EQ(Allocate(40), f) << "fast list, last in first out";
}

// A long randomised run: blocks never overlap, keep their contents, the checks stay clean,
// and a second round of the same sizes fits in the memory the first round obtained.
TEST_F(HeapTest, RandomisedAllocationAndReleaseKeepsEveryBlockIntact) {
  std::mt19937 rng(20240611);
  auto pick_size = [&]() -> uint32_t {
    const uint32_t r = rng() % 100;
    if (r < 50) return rng() % 65;
    if (r < 80) return 65 + rng() % 448;
    if (r < 97) return 513 + rng() % 8000;
    return 8192 + rng() % 150000;
  };
  std::vector<uint32_t> sizes(6000);
  for (uint32_t& s : sizes) s = pick_size();
  std::vector<uint32_t> order(sizes.size());
  for (uint32_t& o : order) o = rng();

  uint32_t segments_after_first_round = 0;
  for (int round = 0; round < 2; ++round) {
    std::map<uint32_t, std::pair<uint32_t, uint8_t>> live;  // block -> size, fill byte
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (!live.empty() && order[i] % 3 == 0) {
        auto it = live.begin();
        std::advance(it, order[i] % live.size());
        ASSERT_TRUE(Holds(it->first, it->second.first, it->second.second)) << "block " << it->first;
        Free(it->first);
        live.erase(it);
      }
      const uint32_t size = sizes[i];
      const uint32_t b = Allocate(size);
      ASSERT_NE(b, 0u);
      ASSERT_EQ(b % 8, 0u);
      ASSERT_GE(ChunkSize(b) - 4, size);
      auto next = live.lower_bound(b);
      if (next != live.end()) {
        ASSERT_LE(uint64_t(b) + size, next->first) << "overlaps the next block";
      }
      if (next != live.begin()) {
        auto prev = std::prev(next);
        ASSERT_LE(uint64_t(prev->first) + prev->second.first, b) << "overlaps the previous block";
      }
      const uint8_t fill = static_cast<uint8_t>(i * 37 + 1);
      Fill(b, size, fill);
      live[b] = {size, fill};
      if (i % 500 == 0) {
        ASSERT_EQ(Check(3), 0u) << "after " << i;
      }
    }
    ASSERT_EQ(Check(3), 0u);
    for (auto& [b, v] : live) {
      ASSERT_TRUE(Holds(b, v.first, v.second));
      Free(b);
    }
    ASSERT_EQ(Check(3), 0u);
    if (round == 0) segments_after_first_round = Segments();
  }
  EXPECT_LE(Segments(), segments_after_first_round)
      << "the second round reused the first round's memory";
}

TEST_F(HeapTest, TwoEndedModeServesHighRequestsFromTheEnd) {
  const uint32_t object = FixedAllocator(1 << 20);
  const uint32_t s = object + 8;
  EXPECT_EQ(Option(s, 1, 1), 1u);
  const uint32_t top = Top(s);
  const uint32_t t = Head(top) & kSizeMask;
  EXPECT_EQ(U32(s + kSplit), top + t / 2);

  const uint32_t high = Allocate(100, kHighRequest, s);
  EXPECT_EQ(high - 8, top + t - 104) << "carved from the top's end";
  EXPECT_EQ(Top(s), top);
  EXPECT_EQ(U32(s + kSplit), top + (t - 104) / 2);

  const uint32_t low = Allocate(100, 0, s);
  EXPECT_EQ(low - 8, top) << "carved from the top's start";
  EXPECT_EQ(U32(s + kSplit), Top(s) + (Head(Top(s)) & kSizeMask) / 2);
  EXPECT_EQ(Check(3, s), 0u);

  Free(high, s);
  Free(low, s);
  EXPECT_EQ(Check(3, s), 0u);
}

TEST_F(HeapTest, HighRequestFallsBackToTheLowSide) {
  const uint32_t object = FixedAllocator(64 * 1024);
  const uint32_t s = object + 8;
  Option(s, 1, 1);
  // Free memory only below the split point and a top too small for the request.
  const uint32_t low = Allocate(1000, 0, s);
  Allocate(16, 0, s);  // keeps it apart from the top
  const uint32_t t = Head(Top(s)) & kSizeMask;
  ASSERT_NE(Allocate(t - 200, kHighRequest, s), 0u);
  Free(low, s);
  ASSERT_LT(low, U32(s + kSplit));
  EXPECT_EQ(Allocate(500, kHighRequest, s), low) << "served from below the split point";
  EXPECT_EQ(Check(3, s), 0u);
}

TEST_F(HeapTest, OutOfMemoryHandlerIsCalledWithTheLockReleasedUpToItsLimit) {
  struct Case {
    uint32_t limit, calls;
  } cases[] = {{256, 255}, {3, 2}, {1, 0}};
  for (const Case& c : cases) {
    const uint32_t object = FixedAllocator(8192);
    const uint32_t s = object + 8;
    uint32_t depth_seen = 99;
    GuestDouble handler(kHandler, [&](PPCContext& x, uint8_t*) {
      depth_seen = U32(s + kLock + kLockDepth);
      x.r3.u64 = 1;  // always asks for a retry
    });
    ctx.r3.u64 = s;
    ctx.r4.u64 = kHandler;
    ctx.r5.u64 = 0x1234;
    sub_823FCF28(ctx, base());
    Option(s, 12, c.limit);
    EXPECT_EQ(Allocate(100000, 0, s), 0u);
    ASSERT_EQ(handler.count(), c.calls) << "limit " << c.limit;
    if (c.calls) {
      EXPECT_EQ(depth_seen, 0u);
      EXPECT_EQ(handler.calls()[0].u32(3), s);
      EXPECT_EQ(handler.calls()[0].u32(4), 100000u);
      EXPECT_EQ(handler.calls()[0].u32(5), 100064u);
      EXPECT_EQ(handler.calls()[0].u32(6), 0x1234u);
    }
    EXPECT_EQ(U32(s + kLock + kLockDepth), 0u) << "the lock is left as it was found";
  }
}

TEST_F(HeapTest, GrowthGivesSegmentsLargeEnoughForBigRequests) {
  Option(state, 3, 0);  // smallest segment 16 MiB
  const uint32_t b = Allocate(24 * 1024 * 1024);
  ASSERT_NE(b, 0u);
  EXPECT_GE(ChunkSize(b), 24u * 1024 * 1024);
  const uint32_t small = Allocate(8);
  ASSERT_NE(small, 0u);
  EXPECT_EQ(Check(3), 0u);
}

TEST_F(HeapTest, SegmentsFromCallerBlocks) {
  const uint32_t s = Alloc(kStateSize);
  ctx.r3.u64 = s;
  ctx.r4.u64 = ctx.r5.u64 = ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
  sub_82400230(ctx, base());
  const uint32_t tiny = Alloc(64);
  ctx.r3.u64 = s;
  ctx.r4.u64 = tiny;
  ctx.r5.u64 = 64;
  ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
  ctx.r5.u64 = 64;
  // A page size of 64 keeps the 64-byte block whole.
  rex::StoreU32(base(), s + kPageSize, 64);
  sub_823FF7A8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(U32(tiny), tiny + 32);
  EXPECT_EQ(Head(tiny + 32), 16u | 1u);
  EXPECT_EQ(Head(tiny + 48), 8u) << "first fence: the chunk before it is free";
  EXPECT_EQ(U32(tiny + 56), 8u);
  EXPECT_EQ(Head(tiny + 56), 9u);
  EXPECT_EQ(Top(s), tiny + 32);

  rex::StoreU32(base(), s + kPageSize, 4096);
  const uint32_t block = Alloc(10000);
  ctx.r3.u64 = s;
  ctx.r4.u64 = block;
  ctx.r5.u64 = 10000;
  sub_823FF7A8(ctx, base());
  EXPECT_EQ(U32(block + kSegSize), 8192u) << "cut to the page size";

  ctx.r3.u64 = s;
  ctx.r4.u64 = Alloc(32);
  ctx.r5.u64 = 32;
  sub_823FF7A8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u) << "under 64 bytes";
}

TEST_F(HeapTest, DestroyReleasesOwnedSegmentsAndIsRepeatable) {
  Allocate(1000);
  ASSERT_EQ(Segments(), 1u);
  for (int i = 0; i < 2; ++i) {
    ctx.r3.u64 = state;
    sub_824003C0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 1u);
    EXPECT_EQ(U8(state + kInitialised), 0u);
    EXPECT_EQ(Segments(), 0u);
    EXPECT_EQ(U32(state + kLockAddress), 0u);
    EXPECT_EQ(Top(), state + 48);
  }
}

// The C runtime's malloc as a double: answers a fresh block for sizes up to `largest`, 0 above.
struct RuntimeMalloc {
  RuntimeMalloc(std::function<uint32_t(uint32_t)> give, uint32_t largest)
      : double_(kCRuntimeMalloc, [give, largest, this](PPCContext& x, uint8_t*) {
          sizes.push_back(x.r3.u32);
          x.r3.u64 = x.r3.u32 <= largest ? give(x.r3.u32) : 0;
        }) {}
  std::vector<uint32_t> sizes;
  GuestDouble double_;
};

TEST_F(HeapTest, NewSegmentSizesAndThreeQuarterRetries) {
  struct Case {
    uint32_t min_segment, request, largest_given;
    std::vector<uint32_t> asked;  // sizes asked of the C runtime, in order
    uint32_t segment_size;        // 0: no segment
  } cases[] = {
      // A request of 0 gets the minimum segment.
      {0x40000, 0, 0xFFFFFFFF, {0x40000}, 0x40000},
      // Refused sizes are cut to three quarters until one is given.
      {0x100000, 0x10000, 0x80000, {0x100000, 0xC0000, 0x90000, 0x6C000}, 0x6C000},
      // ... but never below the request rounded up to the page size.
      {0x100000, 0xBF001, 0, {0x100000, 0xC0000}, 0},
      {0x100000, 0x100000, 0, {0x100000}, 0},
      // Three quarters of 2 GiB is 1.5 GiB (a 32-bit product would wrap to 512 MiB).
      {0x80000000, 0x40000000, 0, {0x80000000, 0x60000000, 0x48000000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const uint32_t s = Construct();
    PlaceU32(s + kMinSegmentSize, c.min_segment);
    RuntimeMalloc malloc_double([this](uint32_t n) { return Alloc(n); }, c.largest_given);
    ctx.r3.u64 = s;
    ctx.r4.u64 = c.request;
    sub_823FD8E8(ctx, base());
    const uint32_t chunk = ctx.r3.u32;
    EXPECT_EQ(malloc_double.sizes, c.asked);
    if (c.segment_size == 0) {
      EXPECT_EQ(chunk, 0u);
      EXPECT_EQ(Segments(s), 0u);
      continue;
    }
    ASSERT_EQ(Segments(s), 1u);
    const uint32_t seg = U32(s + kSegmentList + kSegNext);
    EXPECT_EQ(chunk, seg + 32);
    EXPECT_EQ(U32(seg + kSegSize), c.segment_size);
    EXPECT_EQ(U32(seg + kSegSizeGiven), c.segment_size);
    EXPECT_EQ(Head(chunk), (c.segment_size - 48) | 1);
    EXPECT_EQ(Head(seg + c.segment_size - 8), 9u);
  }
}

TEST_F(HeapTest, SegmentFormattersWriteTheRecordAndTheFreshChunk) {
  const uint32_t seg = Alloc(4096 + 16, 4096);
  Fill(seg, 4096 + 16, 0xEE);
  // Record: the links at +24/+28 are left alone.
  ctx.r3.u64 = state;
  ctx.r4.u64 = seg;
  ctx.r5.u64 = 4096;
  ctx.r6.u64 = 1;
  ctx.r7.u64 = 0;
  ctx.r8.u64 = 0x5A;
  ctx.r9.u64 = kHandler;
  ctx.r10.u64 = 0x1234;
  sub_823FD2E8(ctx, base());
  EXPECT_EQ(U32(seg + 0), seg + 32);
  EXPECT_EQ(U32(seg + 4), 4096u);
  EXPECT_EQ(U32(seg + 8), 4096u);
  EXPECT_EQ(U8(seg + 12), 0u);
  EXPECT_EQ(U8(seg + 13), 1u);
  EXPECT_EQ(U8(seg + 14), 0u);
  EXPECT_EQ(U8(seg + 15), 0x5Au);
  EXPECT_EQ(U32(seg + 16), kHandler);
  EXPECT_EQ(U32(seg + 20), 0x1234u);
  EXPECT_EQ(U32(seg + 24), 0xEEEEEEEEu);
  EXPECT_EQ(U32(seg + 28), 0xEEEEEEEEu);

  // Fresh chunk: from the first 8-aligned address after the record up to the fences.
  struct Case {
    uint32_t offset, size, chunk_offset, chunk_size;
  } cases[] = {{0, 4096, 32, 4048}, {4, 4092, 40, 4040}, {0, 64, 32, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Fill(seg, 4096 + 16, 0xEE);
    ctx.r3.u64 = state;
    ctx.r4.u64 = seg + c.offset;
    ctx.r5.u64 = c.size;
    sub_823FD278(ctx, base());
    const uint32_t chunk = seg + c.chunk_offset;
    const uint32_t end = seg + c.offset + c.size;
    EXPECT_EQ(ctx.r3.u32, chunk);
    EXPECT_EQ(U32(chunk), 0u) << "previous size";
    EXPECT_EQ(Head(chunk), c.chunk_size | 1);
    EXPECT_EQ(U32(end - 16), c.chunk_size) << "foot";
    EXPECT_EQ(U32(end - 12), 8u) << "first fence: the chunk before it is free";
    EXPECT_EQ(U32(end - 8), 8u);
    EXPECT_EQ(U32(end - 4), 9u);
    EXPECT_EQ(U32(end), 0xEEEEEEEEu) << "nothing written past the segment";
  }
}

// Regions and grown segments are formatted through the two formatters, so that a stand-in for
// either sees every segment the heap sets up.
TEST_F(HeapTest, SegmentsAreSetUpThroughTheFormatters) {
  GuestDouble record(0x823FD2E8, [](PPCContext& x, uint8_t* b) { __imp__sub_823FD2E8(x, b); });
  GuestDouble layout(0x823FD278, [](PPCContext& x, uint8_t* b) { __imp__sub_823FD278(x, b); });
  const uint32_t block = Alloc(8192, 4096);
  ctx.r3.u64 = state;
  ctx.r4.u64 = block;
  ctx.r5.u64 = 8192;
  ctx.r6.u64 = 1;
  ctx.r7.u64 = 7;
  ctx.r8.u64 = kHandler;
  ctx.r9.u64 = 99;
  sub_823FF7A8(ctx, base());
  ASSERT_EQ(record.count(), 1u);
  const auto& r = record.calls()[0];
  EXPECT_EQ(r.u32(3), state);
  EXPECT_EQ(r.u32(4), block);
  EXPECT_EQ(r.u32(5), 8192u);
  EXPECT_EQ(r.u32(6), 1u) << "releasable";
  EXPECT_EQ(r.u32(7), 1u) << "owned as releasable";
  EXPECT_EQ(r.u32(8), 7u);
  EXPECT_EQ(r.u32(9), kHandler);
  EXPECT_EQ(r.u32(10), 99u);
  ASSERT_EQ(layout.count(), 1u);
  EXPECT_EQ(layout.calls()[0].u32(4), block);
  EXPECT_EQ(layout.calls()[0].u32(5), 8192u);
  EXPECT_EQ(Top(), block + 32);

  // Growth: a second segment is releasable and owned.
  ASSERT_NE(Allocate(100000), 0u);
  ASSERT_EQ(record.count(), 2u);
  EXPECT_EQ(record.calls()[1].u32(6), 1u);
  EXPECT_EQ(record.calls()[1].u32(7), 1u);
  EXPECT_EQ(record.calls()[1].u32(8), 1u);
  EXPECT_EQ(record.calls()[1].u32(9), 0u);
  EXPECT_EQ(record.calls()[1].u32(10), 0u);
  EXPECT_EQ(layout.count(), 2u);
  EXPECT_EQ(Check(3), 0u);
}

TEST_F(HeapTest, ReleasingALargeChunkAtAFenceTrimsWithTheTopPad) {
  const uint32_t s = FixedAllocator(1 << 20) + 8;
  PlaceU32(s + kTopPad, 0x3000);
  GuestDouble trim(0x823FFA18);
  const uint32_t a = Allocate(200000, 0, s);
  const uint32_t guard = Allocate(100, 0, s);
  Free(a, s);
  EXPECT_EQ(trim.count(), 0u) << "a large chunk that does not end at the fence";
  PlaceU32(s + kTrimThreshold, 0x7FFFFFFF);
  Free(guard, s);
  EXPECT_EQ(trim.count(), 0u) << "below the trim threshold";
  PlaceU32(s + kTrimThreshold, 131072);
  Free(Allocate(200000, 0, s), s);
  ASSERT_EQ(trim.count(), 1u);
  EXPECT_EQ(trim.calls()[0].u32(3), s);
  EXPECT_EQ(trim.calls()[0].u32(4), 0x3000u) << "the top pad";
}

TEST_F(HeapTest, TrimGivesWhollyFreeReleasableSegmentsBack) {
  const uint32_t keep = Allocate(100);  // the first segment stays in use
  const uint32_t first = U32(state + kSegmentList + kSegNext);
  GuestDouble runtime_free(kCRuntimeFree);
  const uint32_t big = Allocate(400000);
  ASSERT_EQ(Segments(), 2u);
  const uint32_t second = U32(state + kSegmentList + kSegNext);
  ASSERT_NE(second, first);
  EXPECT_EQ(U32(second + kSegSize), 401408u);
  Free(big);  // the whole second segment is one free chunk, releasable: trimmed at once
  ASSERT_EQ(runtime_free.count(), 1u);
  EXPECT_EQ(runtime_free.calls()[0].u32(3), second);
  EXPECT_EQ(Segments(), 1u);
  EXPECT_EQ(U32(state + kSegmentList + kSegNext), first);
  EXPECT_EQ(U32(state + kSegmentList + kSegPrev), first);
  // The released chunk was the top: a new top is chosen in the first segment.
  EXPECT_GT(Top(), first);
  EXPECT_LT(Top(), first + U32(first + kSegSize));
  EXPECT_EQ(Check(3), 0u);

  // Called directly, trim answers the bytes released; the first segment is not releasable.
  const uint32_t again = Allocate(400000);
  ASSERT_EQ(Segments(), 2u);
  ASSERT_EQ(U32(U32(state + kSegmentList + kSegNext) + kSegSize), 401408u);
  PlaceU32(state + kTrimThreshold, 0x7FFFFFFF);
  Free(again);
  ASSERT_EQ(Segments(), 2u);
  Free(keep);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 0;
  sub_823FFA18(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 401408u) << "98 pages for a 400000-byte request";
  EXPECT_EQ(Segments(), 1u);
  EXPECT_EQ(U32(state + kSegmentList + kSegNext), first);
  EXPECT_EQ(Check(3), 0u);
}

TEST_F(HeapTest, TrimLinksARefusedSegmentBack) {
  Allocate(100);
  const uint32_t big = Allocate(400000);
  const uint32_t second = U32(state + kSegmentList + kSegNext);
  PlaceU32(state + kTrimThreshold, 0x7FFFFFFF);
  Free(big);
  const uint32_t chunk = U32(second + kSegFirstChunk);
  GuestDouble refuse(0x823FDA70, [](PPCContext& x, uint8_t*) { x.r3.u64 = 0; });
  ctx.r3.u64 = state;
  ctx.r4.u64 = 0;
  sub_823FFA18(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  ASSERT_EQ(refuse.count(), 1u);
  EXPECT_EQ(refuse.calls()[0].u32(4), second);
  EXPECT_EQ(refuse.calls()[0].u32(5), 0u) << "not forced";
  EXPECT_EQ(Segments(), 2u);
  EXPECT_EQ(U32(state + kSegmentList + kSegNext), second);
  EXPECT_EQ(Top(), chunk) << "the chunk stays the top";
  EXPECT_EQ(Check(3), 0u);
}

TEST_F(HeapTest, SegmentReleaseFollowsItsFlags) {
  const uint32_t seg = Alloc(64);
  struct Case {
    uint8_t releasable, owned, forced, released;
  } cases[] = {{0, 1, 0, 0}, {0, 1, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 0}};
  GuestDouble release_fn(kHandler);
  for (const Case& c : cases) {
    PlaceU8(seg + kSegReleasable, c.releasable);
    PlaceU8(seg + kSegOwned, c.owned);
    PlaceU32(seg + kSegSize, 64);
    PlaceU32(seg + kSegReleaseFunction, kHandler);
    PlaceU32(seg + kSegReleaseContext, 77);
    ctx.r3.u64 = state;
    ctx.r4.u64 = seg;
    ctx.r5.u64 = c.forced;
    sub_823FDA70(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.released);
  }
  ASSERT_EQ(release_fn.count(), 2u);
  EXPECT_EQ(release_fn.calls()[0].u32(4), seg);
  EXPECT_EQ(release_fn.calls()[0].u32(5), 64u);
  EXPECT_EQ(release_fn.calls()[0].u32(6), 77u);
}

TEST_F(HeapTest, AlignedAllocation) {
  auto aligned = [&](uint32_t size, uint32_t alignment, uint32_t offset) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = size;
    ctx.r5.u64 = alignment;
    ctx.r6.u64 = offset;
    ctx.r7.u64 = 0;
    sub_82401DC8(ctx, base());
    return ctx.r3.u32;
  };
  Allocate(8);
  const uint32_t b = aligned(100, 64, 4);
  ASSERT_NE(b, 0u);
  EXPECT_EQ((b + 8) % 64, 0u) << "offset 4 rounds up to 8";
  EXPECT_GE(ChunkSize(b) - 4, 100u);
  EXPECT_EQ(Check(3), 0u) << "the lead before it is free memory again";
  const uint32_t c = aligned(50, 24, 0);
  EXPECT_EQ(c % 32, 0u);
  EXPECT_EQ(Check(3), 0u);
  const uint32_t d = aligned(50, 8, 0);
  EXPECT_EQ(d % 8, 0u);
  Free(b);
  Free(c);
  Free(d);
  EXPECT_EQ(Check(3), 0u);
}

TEST_F(HeapTest, Resize) {
  auto resize = [&](uint32_t block, uint32_t size) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = block;
    ctx.r5.u64 = size;
    ctx.r6.u64 = 0;
    sub_82401E50(ctx, base());
    return ctx.r3.u32;
  };
  const uint32_t a = resize(0, 200);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(resize(a, 100), a) << "smaller keeps the address";
  EXPECT_EQ(resize(a, 5000), a) << "followed by the top: grows in place";
  Fill(a, 5000, 0x5A);
  const uint32_t blocker = Allocate(10);
  const uint32_t moved = resize(a, 20000);
  ASSERT_NE(moved, 0u);
  EXPECT_NE(moved, a);
  EXPECT_TRUE(Holds(moved, 5000, 0x5A));
  EXPECT_EQ(resize(moved, 0), moved) << "size 0 shrinks, it does not release";
  EXPECT_EQ(ChunkSize(moved), 16u);
  EXPECT_EQ(Check(3), 0u);
  (void)blocker;
}

TEST_F(HeapTest, ZeroFilledArray) {
  const uint32_t dirty = Allocate(36);
  Fill(dirty, 36, 0xEE);
  Free(dirty);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 3;
  ctx.r5.u64 = 10;
  ctx.r6.u64 = 0;
  sub_82401ED0(ctx, base());
  const uint32_t b = ctx.r3.u32;
  ASSERT_NE(b, 0u);
  EXPECT_EQ(ChunkSize(b), 40u);
  EXPECT_TRUE(Holds(b, 36, 0));
  ctx.r3.u64 = state;
  ctx.r4.u64 = 0x10000;
  ctx.r5.u64 = 0x10001;
  ctx.r6.u64 = 0;
  sub_82401ED0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u) << "the product does not fit 32 bits";
}

TEST_F(HeapTest, SeveralBlocksInOneChunk) {
  const uint32_t sizes = Alloc(16);
  PlaceU32(sizes, 10);
  PlaceU32(sizes + 4, 100);
  PlaceU32(sizes + 8, 30);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 3;
  ctx.r5.u64 = sizes;
  ctx.r6.u64 = 0;
  ctx.r7.u64 = 0;
  sub_82401FD8(ctx, base());
  const uint32_t array = ctx.r3.u32;
  ASSERT_NE(array, 0u);
  const uint32_t b0 = U32(array), b1 = U32(array + 4), b2 = U32(array + 8);
  EXPECT_EQ(b1, b0 + 16);
  EXPECT_EQ(b2, b1 + 104);
  EXPECT_LE(b2 + 30, array) << "the array sits at the chunk's end";
  for (uint32_t b : {b0, b1, b2}) Free(b);
  Free(array);
  EXPECT_EQ(Check(3), 0u);

  ctx.r3.u64 = state;
  ctx.r4.u64 = 4;
  ctx.r5.u64 = 24;
  ctx.r6.u64 = 0;
  ctx.r7.u64 = 0;
  sub_82401F50(ctx, base());
  const uint32_t same = ctx.r3.u32;
  ASSERT_NE(same, 0u);
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(U32(same + 4 * i), U32(same) + 32 * i);
}

TEST_F(HeapTest, Options) {
  Option(state, 5, 100);
  EXPECT_EQ(U32(state + kFastLimit) & ~1u, 88u);
  Option(state, 5, 0);
  EXPECT_EQ(U32(state + kFastLimit), 0u);
  const uint32_t a = Allocate(20);
  Allocate(20);
  Free(a);
  EXPECT_EQ(U32(state + 24 / 2), 0u) << "no fast lists";
  EXPECT_EQ(Head(a - 8) & kInFastList, 0u);
  EXPECT_EQ(Option(state, 13, 1), 0u);
  Option(state, 3, 1000);
  EXPECT_EQ(U32(state + kMinSegmentSize), 4096u);
  Option(state, 4, 0);
  EXPECT_EQ(U32(state + kOption4Size), 4u << 20);
  Option(state, 0, 0);
  EXPECT_EQ(U32(state + kLockAddress), 0u);
  EXPECT_NE(Allocate(10), 0u) << "an unlocked heap still works";
  Option(state, 0, 1);
  EXPECT_EQ(U32(state + kLockAddress), state + kLock);
}

TEST_F(HeapTest, AllocatorResetStaysInItsRegion) {
  const uint32_t object = FixedAllocator(64 * 1024);
  const uint32_t s = object + 8;
  Allocate(1000, 0, s);
  ctx.r3.u64 = object;
  sub_82347868(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(U8(s + kGrow), 0u);
  EXPECT_NE(Allocate(60000, 0, s), 0u);
  EXPECT_EQ(Allocate(60000, 0, s), 0u) << "no growth beyond the region";
  EXPECT_EQ(Segments(s), 1u);
}

TEST_F(HeapTest, LargestFreeChunk) {
  const uint32_t object = FixedAllocator(64 * 1024);
  const uint32_t s = object + 8;
  auto largest = [&](uint8_t consolidate) {
    ctx.r3.u64 = s;
    ctx.r4.u64 = consolidate;
    sub_82400110(ctx, base());
    return ctx.r3.u32;
  };
  EXPECT_EQ(largest(0), Head(Top(s)) & kSizeMask);
  const uint32_t big = Allocate(40000, 0, s);
  Allocate(16, 0, s);
  Free(big, s);
  EXPECT_EQ(largest(0), 40008u) << "the freed block beats the smaller top";
  const uint32_t zero = Alloc(kStateSize);
  ctx.r3.u64 = zero;
  ctx.r4.u64 = 0;
  sub_82400110(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u) << "no top at all";
}

TEST_F(HeapTest, ClosingAChunkWithFences) {
  const uint32_t c = Alloc(80);
  PlaceU32(c + 4, 64 | 1 | 0x80000000);
  ctx.r3.u64 = c;
  ctx.r4.u64 = 1;
  sub_823FD2A0(ctx, base());
  EXPECT_EQ(U32(c + 4), 48u | 1u | 0x80000000u);
  EXPECT_EQ(U32(c + 48), 48u);
  EXPECT_EQ(U32(c + 52), 9u);
  EXPECT_EQ(U32(c + 56), 8u);
  EXPECT_EQ(U32(c + 60), 9u);
}

// Damage is counted by the checks, never crashes them.
TEST_F(HeapTest, ChecksCountDamageInsteadOfStopping) {
  Allocate(100);
  const uint32_t mid = Allocate(200);
  Allocate(100);
  Free(mid);
  const uint32_t chunk = mid - 8;
  auto free_check = [&] {
    ctx.r3.u64 = state;
    ctx.r4.u64 = chunk;
    sub_823FE4D0(ctx, base());
    return ctx.r3.u32;
  };
  EXPECT_EQ(free_check(), 0u);
  EXPECT_EQ(Check(0), 0u) << "level 0 looks at nothing";
  ctx.r3.u64 = state;
  ctx.r4.u64 = 3;
  sub_823FF748(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);

  PlaceU32(chunk + 208, 999);  // the foot
  EXPECT_GE(free_check(), 1u);
  EXPECT_GE(Check(3), 1u);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 3;
  sub_823FF748(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);

  PlaceU32(chunk + 4, 0);  // a head of size 0
  EXPECT_GE(Check(3), 1u);
  PlaceU32(chunk + 4, 0x7FFFFFF8 | 1);  // a size far past the segment
  EXPECT_GE(Check(3), 1u);
}

TEST_F(HeapTest, DoubleReleaseIsReportedByTheChecks) {
  for (uint32_t size : {200u, 40u}) {
    HeapTest::state = Construct();
    Allocate(100);
    const uint32_t b = Allocate(size);
    Allocate(100);
    Free(b);
    ASSERT_EQ(Check(3), 0u);
    Free(b);
    EXPECT_GE(Check(3), 1u) << "size " << size;
  }
}

TEST_F(HeapTest, WhereAChunkSitsAndLiveBlocks) {
  const uint32_t a = Allocate(300);
  const uint32_t f = Allocate(20);
  Allocate(8);
  Free(a);
  Free(f);
  auto where = [&](uint32_t c) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = c;
    sub_823FDF68(ctx, base());
    return ctx.r3.u32;
  };
  EXPECT_EQ(where(Top()), 3u);
  EXPECT_EQ(where(f - 8), 1u);
  EXPECT_EQ(where(a - 8), 2u);
  const uint32_t used = Allocate(50);
  Fill(used, 50, 0xFF);  // an address whose word is 0 is not looked up
  auto live = [&](uint32_t address, uint8_t exact) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = address;
    ctx.r5.u64 = exact;
    sub_823FF5C8(ctx, base());
    return ctx.r3.u32;
  };
  EXPECT_EQ(live(used + 10, 0), 1u);
  EXPECT_EQ(live(used + 10, 1), 0u);
  EXPECT_EQ(live(used, 1), 1u);
  EXPECT_EQ(live(0x10, 0), 0u);
}

// A small request whose only unsorted chunk is the last remainder is cut from that chunk's front;
// the rest stays the only unsorted chunk and becomes the new last remainder.
TEST_F(HeapTest, SmallRequestsSplitTheLastRemainderInPlace) {
  const uint32_t object = FixedAllocator(64 * 1024);
  const uint32_t s = object + 8;
  const uint32_t first = U32(U32(s + kSegmentList + kSegNext) + kSegFirstChunk);
  const uint32_t unsorted = s + kBins;
  const uint32_t a = Allocate(1000, 0, s);  // chunk of 1008 at first
  Allocate(16, 0, s);                       // 24 bytes: keeps it off the top
  Free(a, s);
  // The bin search cuts 24 bytes from the freed chunk; its rest (984 bytes) is the last remainder.
  const uint32_t x = Allocate(20, 0, s);
  ASSERT_EQ(x, first + 8);
  ASSERT_EQ(U32(s + kLastRemainder), first + 24);
  ASSERT_EQ(Head(first + 24), 984u | 1u);

  const uint32_t y = Allocate(20, 0, s);
  EXPECT_EQ(y, first + 32) << "cut from the last remainder's front";
  EXPECT_EQ(Head(first + 24), 24u | 1u);
  const uint32_t rest = first + 48;
  EXPECT_EQ(Head(rest), 960u | 1u);
  EXPECT_EQ(U32(rest + 960), 960u) << "foot";
  EXPECT_EQ(U32(s + kLastRemainder), rest);
  EXPECT_EQ(U32(unsorted + kFd), rest);
  EXPECT_EQ(U32(unsorted + kBk), rest);
  EXPECT_EQ(U32(rest + kFd), unsorted);
  EXPECT_EQ(U32(rest + kBk), unsorted);
  EXPECT_EQ(Check(3, s), 0u);
}

// With another chunk behind it in the unsorted list the last remainder is filed like any chunk,
// and the request is served by the bin search from the smallest fitting bin.
TEST_F(HeapTest, LastRemainderIsFiledWhenItIsNotTheOnlyUnsortedChunk) {
  const uint32_t object = FixedAllocator(64 * 1024);
  const uint32_t s = object + 8;
  const uint32_t first = U32(U32(s + kSegmentList + kSegNext) + kSegFirstChunk);
  const uint32_t a = Allocate(1000, 0, s);  // 1008 at first
  Allocate(16, 0, s);                       // 24 at first + 1008
  const uint32_t b = Allocate(200, 0, s);   // 208 at first + 1032
  Allocate(16, 0, s);                       // 24 at first + 1240
  Free(a, s);
  ASSERT_EQ(Allocate(20, 0, s), first + 8);
  const uint32_t remainder = first + 24;
  ASSERT_EQ(U32(s + kLastRemainder), remainder);
  Free(b, s);  // behind the remainder in the unsorted list

  const uint32_t y = Allocate(20, 0, s);
  EXPECT_EQ(y, b) << "the 208-byte chunk's small bin comes before the remainder's large bin";
  EXPECT_EQ(Head(b - 8), 24u | 1u);
  EXPECT_EQ(U32(s + kLastRemainder), b + 16) << "the rest of the chunk the search split";
  EXPECT_EQ(Head(b + 16), 184u | 1u);
  const uint32_t bin71 = s + 40 + 8 * 71;  // 984 / 64 = 15: bin 56 + 15
  EXPECT_EQ(U32(bin71 + kFd), remainder) << "the old remainder was filed in its large bin";
  EXPECT_EQ(U32(s + kBinMap + 8) & (1u << (71 - 64)), 1u << (71 - 64));
  EXPECT_EQ(Check(3, s), 0u);
}

TEST_F(HeapTest, TwoEndedRangeTest) {
  const uint32_t split = 0x40100000;
  struct Case {
    uint32_t split;
    uint8_t high;
    uint32_t address, length, accepted;
  } cases[] = {
      {0, 0, 0x40200000, 16, 1},      // mode off: everything is acceptable
      {0, 1, 0x40000000, 16, 1},      //
      {split, 0, split - 8, 16, 1},   // low: starts below the split point
      {split, 0, split, 16, 0},       // low: starts at it
      {split, 1, split - 16, 16, 1},  // high: ends at the split point
      {split, 1, split - 24, 16, 0},  // high: ends below it
      {split, 1, split + 64, 16, 1},  //
      {split, 0, 0x40000000, 0x200000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.high) << " " << std::hex << c.address);
    PlaceU32(state + kSplit, c.split);
    ctx.r3.u64 = state;
    ctx.r4.u64 = c.high;
    ctx.r5.u64 = c.address;
    ctx.r6.u64 = c.length;
    sub_823FD198(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.accepted);
  }
}

// Formatting a free chunk and recomputing the split point both move a non-zero split point to
// the middle of the top, and leave a zero one alone.
TEST_F(HeapTest, FreeChunkFormatAndSplitRecomputation) {
  const uint32_t top = Alloc(0x2010, 16);
  PlaceU32(top + kHead, 0x2000 | 1);
  PlaceU32(state + kTop, top);
  const uint32_t chunk = Alloc(0x100, 16);
  for (uint32_t split : {0u, 0x12345678u}) {
    SCOPED_TRACE(split);
    const uint32_t middle = split ? top + 0x1000 : 0;
    PlaceU32(state + kSplit, split);
    PlaceU32(chunk + kHead, 0x80000004u | 0x40);  // stale flags and size
    ctx.r3.u64 = state;
    ctx.r4.u64 = chunk;
    ctx.r5.u64 = 0x48;
    sub_823FD158(ctx, base());
    EXPECT_EQ(U32(chunk + kFd), chunk);
    EXPECT_EQ(U32(chunk + kBk), chunk);
    EXPECT_EQ(U32(chunk + kHead), 0x48u | 1u);
    EXPECT_EQ(U32(chunk + 0x48), 0x48u) << "foot";
    EXPECT_EQ(U32(state + kSplit), middle) << "from the top, not from the formatted chunk";

    PlaceU32(state + kSplit, split);
    ctx.r3.u64 = state;
    sub_823FD0A8(ctx, base());
    EXPECT_EQ(U32(state + kSplit), middle);
  }
}

TEST_F(HeapTest, SegmentLinksKeepTheListWalkableBothWays) {
  const uint32_t sentinel = state + kSegmentList;
  auto forward = [&] {
    std::vector<uint32_t> order;
    for (uint32_t seg = U32(sentinel + kSegNext); seg != sentinel && order.size() < 8;
         seg = U32(seg + kSegNext))
      order.push_back(seg);
    return order;
  };
  auto backward = [&] {
    std::vector<uint32_t> order;
    for (uint32_t seg = U32(sentinel + kSegPrev); seg != sentinel && order.size() < 8;
         seg = U32(seg + kSegPrev))
      order.insert(order.begin(), seg);
    return order;
  };
  auto link = [&](uint32_t seg, uint32_t after) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = seg;
    ctx.r5.u64 = after;
    sub_823FD860(ctx, base());
  };
  auto unlink = [&](uint32_t seg) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = seg;
    sub_823FD880(ctx, base());
  };
  const uint32_t a = Alloc(32), b = Alloc(32), c = Alloc(32);
  link(a, sentinel);
  EXPECT_EQ(forward(), (std::vector<uint32_t>{a}));
  link(b, sentinel);  // newest first
  link(c, b);         // between b and a
  EXPECT_EQ(forward(), (std::vector<uint32_t>{b, c, a}));
  EXPECT_EQ(backward(), forward());
  unlink(c);  // from the middle
  EXPECT_EQ(forward(), (std::vector<uint32_t>{b, a}));
  EXPECT_EQ(backward(), forward());
  unlink(a);  // the oldest
  EXPECT_EQ(forward(), (std::vector<uint32_t>{b}));
  EXPECT_EQ(U32(sentinel + kSegPrev), b);
  unlink(b);
  EXPECT_EQ(U32(sentinel + kSegNext), sentinel);
  EXPECT_EQ(U32(sentinel + kSegPrev), sentinel);
}

// The lock record: a console critical section (+16 lock count, +20 recursion count, +24 owning
// thread) and the heap's depth word at +28. Nested holds count up on one thread; the heap's own
// entries nest inside them; a thread that does not own it cannot leave it.
TEST_F(HeapTest, LockNestsOnOneThreadAndIgnoresLeavesByOthers) {
  const uint32_t lock = state + kLock;
  auto fields = [&] {
    return std::vector<uint32_t>{U32(lock + 16), U32(lock + 20), U32(lock + 24) != 0,
                                 U32(lock + 28)};
  };
  EXPECT_EQ(fields(), (std::vector<uint32_t>{0xFFFFFFFF, 0, 0, 0}));
  const uint32_t holder = Alloc(8);
  for (int i = 0; i < 2; ++i) {
    ctx.r3.u64 = holder;
    ctx.r4.u64 = lock;
    sub_82402360(ctx, base());
  }
  EXPECT_EQ(U32(holder), lock);
  EXPECT_EQ(fields(), (std::vector<uint32_t>{1, 2, 1, 2}));
  const uint32_t owner = U32(lock + 24);
  Free(Allocate(100));  // entries nest inside the holds
  EXPECT_EQ(fields(), (std::vector<uint32_t>{1, 2, 1, 2}));

  std::thread other([&] {
    PPCContext x{};
    x.r3.u64 = lock;
    __imp__RtlLeaveCriticalSection(x, base());
  });
  other.join();
  EXPECT_EQ(fields(), (std::vector<uint32_t>{1, 2, 1, 2})) << "a leave by another thread";
  EXPECT_EQ(U32(lock + 24), owner);

  const uint32_t depths[] = {1, 0};
  for (uint32_t depth : depths) {
    ctx.r3.u64 = lock;
    sub_823FCE58(ctx, base());
    EXPECT_EQ(ctx.r3.u32, depth);
  }
  EXPECT_EQ(fields(), (std::vector<uint32_t>{0xFFFFFFFF, 0, 0, 0}));
}

// Two threads share one locked heap: every block stays whole and the heap stays consistent.
TEST_F(HeapTest, TwoThreadsShareALockedHeap) {
  const uint32_t s = FixedAllocator(16 << 20) + 8;
  const uint32_t stacks[2] = {Alloc(64 * 1024), Alloc(64 * 1024)};
  std::atomic<int> faults{0};
  auto work = [&](int t) {
    PPCContext x{};
    x.r1.u64 = stacks[t] + 60 * 1024;
    std::mt19937 rng(100 + t);
    std::vector<std::pair<uint32_t, uint32_t>> live;  // block, size
    const uint8_t fill = static_cast<uint8_t>(0x30 + t);
    for (int i = 0; i < 20000; ++i) {
      if (!live.empty() && rng() % 2) {
        const size_t k = rng() % live.size();
        const auto [b, size] = live[k];
        const uint8_t* p = rex::GuestToHost(base(), b);
        for (uint32_t j = 0; j < size; ++j) {
          if (p[j] != fill) {
            ++faults;
            break;
          }
        }
        x.r3.u64 = s;
        x.r4.u64 = b;
        sub_82400E20(x, base());
        live[k] = live.back();
        live.pop_back();
      }
      const uint32_t size = 1 + rng() % (rng() % 8 ? 80 : 2000);
      x.r3.u64 = s;
      x.r4.u64 = size;
      x.r5.u64 = 0;
      sub_82401D50(x, base());
      const uint32_t b = x.r3.u32;
      if (!b) {
        ++faults;
        continue;
      }
      std::memset(rex::GuestToHost(base(), b), fill, size);
      live.emplace_back(b, size);
    }
  };
  std::thread first(work, 0), second(work, 1);
  first.join();
  second.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(U32(s + kLock + 28), 0u);
  EXPECT_EQ(U32(s + kLock + 24), 0u) << "nobody owns the lock";
  EXPECT_EQ(Check(3, s), 0u);
}

// A heap state whose lock record straddles guest 0xE0000000, where the host mapping inserts a
// page: the lock's words on either side of the seam are read and written where they live.
TEST_F(HeapTest, StateAcrossTheHostSeamWorks) {
  const uint32_t s = 0xE0000000u - kLock - 20;  // lock +16 below the seam, +20 from it
  std::memset(rex::GuestToHost(base(), s), 0xEE, 0xE0000000u - s);
  std::memset(rex::GuestToHost(base(), 0xE0000000u), 0xEE, kStateSize - (0xE0000000u - s));
  const uint32_t region = Alloc(64 * 1024, 4096);
  ctx.r3.u64 = s;
  ctx.r4.u64 = region;
  ctx.r5.u64 = 64 * 1024;
  ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
  sub_82400230(ctx, base());
  const uint32_t lock = s + kLock;
  EXPECT_EQ(U32(s + kLockAddress), lock);
  EXPECT_EQ(U32(lock + 16), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lock + 20), 0u);
  EXPECT_EQ(U32(lock + 24), 0u);

  const uint32_t holder = Alloc(8);
  ctx.r3.u64 = holder;
  ctx.r4.u64 = lock;
  sub_82402360(ctx, base());
  EXPECT_EQ(U32(lock + 16), 0u);
  EXPECT_EQ(U32(lock + 20), 1u);
  EXPECT_NE(U32(lock + 24), 0u);
  EXPECT_EQ(U32(lock + 28), 1u);

  const uint32_t a = Allocate(100, 0, s);
  EXPECT_EQ(a, region + 40);
  Free(a, s);
  EXPECT_EQ(U32(lock + 20), 1u);
  ctx.r3.u64 = lock;
  sub_823FCE58(ctx, base());
  EXPECT_EQ(U32(lock + 16), 0xFFFFFFFFu);
  EXPECT_EQ(U32(lock + 20), 0u);
  EXPECT_EQ(U32(lock + 24), 0u);
  EXPECT_EQ(U32(lock + 28), 0u);
  EXPECT_EQ(Check(3, s), 0u);
}

// A new segment whose chunk holds the request with less than 16 bytes to spare is handed out
// whole; the heap then has no free chunk left to make its top.
TEST_F(HeapTest, GrowthHandsOutAWholeChunkThatHasNoRoomForATop) {
  PlaceU32(state + kMinSegmentSize, 4096);
  // 8128 bytes need a chunk of 8136; the segment asked is 8136 + 48 = 8184, one page pair of
  // 8192 bytes, whose chunk is 8192 - 48 = 8144: 8 bytes to spare.
  const uint32_t b = Allocate(8128);
  ASSERT_NE(b, 0u);
  const uint32_t seg = U32(state + kSegmentList + kSegNext);
  EXPECT_EQ(b, seg + 40);
  EXPECT_EQ(ChunkSize(b), 8144u);
  EXPECT_EQ(Head(seg + 8192 - 16), 9u) << "the first fence sees the chunk in use";
  EXPECT_EQ(Top(), state + kBins) << "no free chunk is left for a top";
  EXPECT_EQ(Check(3), 0u);
  const uint32_t next = Allocate(100);
  EXPECT_TRUE(next >= b + 8144 || next + 100 <= b - 8) << "a later block does not overlap it";
  Free(next);
  Free(b);
  EXPECT_EQ(Check(3), 0u);
}

// Step 7 of the allocation: a small request that neither the lists nor the top can serve
// consolidates the fast lists and looks again.
TEST_F(HeapTest, FastChunksAreMergedWhenNothingElseServesASmallRequest) {
  const uint32_t s = FixedAllocator(8192) + 8;
  const uint32_t first = U32(U32(s + kSegmentList + kSegNext) + kSegFirstChunk);
  uint32_t fast[3];
  for (uint32_t& f : fast) f = Allocate(64, 0, s);  // three adjacent 72-byte chunks
  Allocate(16, 0, s);
  const uint32_t t = Head(Top(s)) & kSizeMask;
  ASSERT_NE(Allocate(t - 16 - 11, 0, s), 0u);  // the top keeps 16 bytes
  for (uint32_t f : fast) Free(f, s);
  ASSERT_EQ(U32(s + kFastLimit) & 1, 1u);
  const uint32_t b = Allocate(200, 0, s);  // a 208-byte chunk
  EXPECT_EQ(b, first + 8) << "the three merged chunks (216 bytes) serve it whole";
  EXPECT_EQ(ChunkSize(b), 216u);
  EXPECT_EQ(U32(s + kFastLimit), 72u) << "the fast lists are empty";
  EXPECT_EQ(Check(3, s), 0u);
}

// Consolidating through the locked entry moves fast-list chunks into the bins; a state whose
// fast-limit word is 0 is initialised instead.
TEST_F(HeapTest, ConsolidationEntry) {
  const uint32_t a = Allocate(40);
  const uint32_t b = Allocate(40);
  Allocate(16);
  Free(a);
  Free(b);
  ctx.r3.u64 = state;
  sub_824018A0(ctx, base());
  EXPECT_EQ(U32(state + kFastLimit), 72u);
  EXPECT_EQ(U32(state + 48 / 2), 0u);
  EXPECT_EQ(Head(a - 8), 96u | 1u) << "the two 48-byte chunks merged, hidden bits cleared";
  EXPECT_EQ(U32(state + kBins + 8), a - 8) << "in the unsorted list";
  EXPECT_EQ(Check(3), 0u);

  GuestDouble init(0x823FFB88);
  const uint32_t bare = Alloc(kStateSize);
  ctx.r3.u64 = bare;
  sub_823FFF60(ctx, base());
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init.calls()[0].u32(3), bare);
  for (int r = 4; r <= 9; ++r) EXPECT_EQ(init.calls()[0].u32(r), 0u) << "r" << r;
}

// Choosing a new top: the first free chunk over 8192 bytes or the last one before its segment's
// fences is taken at once; otherwise the largest, the earlier of two equal ones.
TEST_F(HeapTest, ChoosingANewTop) {
  struct Chunk {
    uint32_t size;
    bool free;
  };
  struct Case {
    std::vector<Chunk> chunks;  // from the segment's first chunk up to the fences
    int chosen;                 // index, -1: none
  } cases[] = {
      {{{1000, true}, {24, false}, {3000, true}, {24, false}, {3000, true}, {0, false}}, 2},
      {{{1000, true}, {24, false}, {9000, true}, {24, false}, {3000, true}, {0, false}}, 2},
      {{{1000, true}, {24, false}, {3000, true}, {24, false}, {2000, true}, {24, false}, {0, true}},
       6},
      {{{1000, false}, {24, false}, {0, false}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const uint32_t s = Construct();
    const uint32_t seg = Alloc(32768, 4096);
    ctx.r3.u64 = s;
    ctx.r4.u64 = seg;
    ctx.r5.u64 = 32768;
    ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
    sub_823FF7A8(ctx, base());
    const uint32_t fence = seg + 32768 - 16;
    // Lay the chunks out by hand; the last one takes the rest; free chunks go to the unsorted
    // list in order.
    const uint32_t unsorted = s + kBins;
    PlaceU32(unsorted + kFd, unsorted);
    PlaceU32(unsorted + kBk, unsorted);
    std::vector<uint32_t> at;
    uint32_t p = seg + 32;
    bool prev_in_use = true;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      const uint32_t size = i + 1 == c.chunks.size() ? fence - p : c.chunks[i].size;
      at.push_back(p);
      PlaceU32(p + kHead, size | (prev_in_use ? 1u : 0u));
      if (c.chunks[i].free) {
        PlaceU32(p + size, size);
        const uint32_t last = U32(unsorted + kBk);
        PlaceU32(p + kFd, unsorted);
        PlaceU32(p + kBk, last);
        PlaceU32(last + kFd, p);
        PlaceU32(unsorted + kBk, p);
      }
      prev_in_use = !c.chunks[i].free;
      p += size;
    }
    PlaceU32(fence + kHead, 8 | (prev_in_use ? 1u : 0u));
    PlaceU32(s + kTop, s + kBins);
    ctx.r3.u64 = s;
    sub_823FCFD0(ctx, base());
    if (c.chosen < 0) {
      EXPECT_EQ(Top(s), s + kBins);
      continue;
    }
    const uint32_t chosen = at[c.chosen];
    EXPECT_EQ(Top(s), chosen);
    EXPECT_EQ(U32(chosen + kFd), chosen);
    EXPECT_EQ(U32(chosen + kBk), chosen);
    for (uint32_t q = U32(unsorted + kFd); q != unsorted; q = U32(q + kFd))
      EXPECT_NE(q, chosen) << "unlinked from its list";
    EXPECT_EQ(Check(3, s), 0u);
  }
}

// The heap's second segment switches the two-ended mode off for good.
TEST_F(HeapTest, SecondSegmentGivesUpTheTwoEndedMode) {
  Allocate(100);
  Option(state, 1, 1);
  ASSERT_NE(U32(state + kSplit), 0u);
  Allocate(400000);
  ASSERT_EQ(Segments(), 2u);
  EXPECT_EQ(U32(state + kSplit), 0u);
  EXPECT_EQ(U8(state + kSplitGivenUp), 1u);
  Option(state, 1, 1);
  EXPECT_EQ(U32(state + kSplit), 0u) << "cannot be switched on again";
}

// Adding a segment without a block asks the C runtime for one of the size, rounded up to the
// page size (and at least the minimum segment).
TEST_F(HeapTest, AddingASegmentWithoutABlock) {
  struct Case {
    uint32_t size, largest_given;
    std::vector<uint32_t> asked;
    uint32_t added;
  } cases[] = {
      {0, 0xFFFFFFFF, {}, 0},
      {300000, 0xFFFFFFFF, {0x4A000}, 1},  // 300000 rounds up to 73 pages
      {1000, 0xFFFFFFFF, {0x40000}, 1},    // the minimum segment of these tests: 256 KiB
      {300000, 0, {0x4A000}, 0},           // three quarters would fall below the request
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const uint32_t s = Construct();
    RuntimeMalloc malloc_double([this](uint32_t n) { return Alloc(n); }, c.largest_given);
    ctx.r3.u64 = s;
    ctx.r4.u64 = 0;
    ctx.r5.u64 = c.size;
    ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
    sub_823FF7A8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.added);
    EXPECT_EQ(malloc_double.sizes, c.asked);
    EXPECT_EQ(Segments(s), c.added);
    if (c.added) {
      const uint32_t seg = U32(s + kSegmentList + kSegNext);
      EXPECT_EQ(Top(s), seg + 32);
      EXPECT_EQ(U8(seg + kSegOwned), 1u);
    }
  }
}

TEST_F(HeapTest, FindingTheSegmentOfAnAddress) {
  const uint32_t a = Alloc(8192, 4096), b = Alloc(8192, 4096);
  for (uint32_t seg : {a, b}) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = seg;
    ctx.r5.u64 = 8192;
    ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
    sub_823FF7A8(ctx, base());
  }
  struct Case {
    uint32_t address, segment;
  } cases[] = {{a, a}, {a + 8191, a}, {b, b}, {b + 100, b}, {b + 8192, 0}, {a - 1, 0}, {0, 0}};
  for (const Case& c : cases) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = c.address;
    sub_823FD8A0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.segment) << std::hex << c.address;
  }
}

// A refused release of a wholly free segment that is not the top links its chunk back into the
// list it was taken from.
TEST_F(HeapTest, TrimLinksARefusedChunkBackIntoItsList) {
  Allocate(100);
  PlaceU32(state + kTrimThreshold, 0x7FFFFFFF);
  const uint32_t big = Allocate(400000);
  const uint32_t second = U32(state + kSegmentList + kSegNext);
  ASSERT_NE(Allocate(600000), 0u);  // a third segment takes the top
  ASSERT_EQ(Segments(), 3u);
  Free(big);
  const uint32_t chunk = U32(second + kSegFirstChunk);
  ASSERT_NE(Top(), chunk);
  const uint32_t fd = U32(chunk + kFd), bk = U32(chunk + kBk);
  GuestDouble refuse(0x823FDA70, [](PPCContext& x, uint8_t*) { morvane::test::SetResult(x, 0); });
  ctx.r3.u64 = state;
  ctx.r4.u64 = 0;
  sub_823FFA18(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  ASSERT_EQ(refuse.count(), 1u);
  EXPECT_EQ(refuse.calls()[0].u32(4), second);
  EXPECT_EQ(Segments(), 3u);
  EXPECT_EQ(U32(chunk + kFd), fd);
  EXPECT_EQ(U32(chunk + kBk), bk);
  EXPECT_EQ(U32(fd + kBk), chunk);
  EXPECT_EQ(U32(bk + kFd), chunk);
  EXPECT_EQ(Check(3), 0u);
}

class AlignedTest : public HeapTest {
 protected:
  AlignedTest() { Fresh(); }
  // A new heap over a fixed 64 KiB region; its first chunk is at region + 32.
  void Fresh() {
    object = FixedAllocator(64 * 1024);
    s = object + 8;
    region = U32(s + kSegmentList + kSegNext);
  }
  uint32_t Aligned(uint32_t size, uint32_t alignment, uint32_t offset, uint32_t flags) {
    ctx.r3.u64 = s;
    ctx.r4.u64 = size;
    ctx.r5.u64 = alignment;
    ctx.r6.u64 = offset;
    ctx.r7.u64 = flags;
    sub_82401DC8(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Resize(uint32_t block, uint32_t size) {
    ctx.r3.u64 = s;
    ctx.r4.u64 = block;
    ctx.r5.u64 = size;
    ctx.r6.u64 = 0;
    sub_82401E50(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t object = 0, s = 0, region = 0;
};

// With flag bit 2 a free chunk of exactly the needed size whose block is aligned is taken first,
// from the unsorted list or from its bin, each walked from the back.
TEST_F(AlignedTest, ExactFitFirst) {
  for (bool filed : {false, true}) {
    SCOPED_TRACE(filed);
    Fresh();
    Allocate(16, 0, s);                      // 24 at region + 32
    const uint32_t a = Allocate(100, 0, s);  // 104 at + 56: block + 64, 64-aligned
    Allocate(21, 0, s);                      // 32
    const uint32_t b = Allocate(100, 0, s);  // 104 at + 192: block + 200
    Allocate(16, 0, s);                      //
    ASSERT_EQ(a, region + 64);
    ASSERT_EQ(b, region + 200);
    Free(a, s);
    Free(b, s);                               // behind a
    if (filed) Free(Allocate(500, 0, s), s);  // files both in the bin of 104
    EXPECT_EQ(Aligned(100, 64, 0, kExactFitFirst), a);
    EXPECT_EQ(Head(b + 104 - 8) & kPrevInUse, 0u) << "b stays free";
    EXPECT_EQ(Check(3, s), 0u);
  }
  // Without the flag the same request is carved and aligned anew.
  Allocate(16, 0, s);
  const uint32_t a = Allocate(100, 0, s);
  Allocate(16, 0, s);
  Free(a, s);
  const uint32_t c = Aligned(100, 64, 0, 0);
  EXPECT_NE(c, a);
  EXPECT_EQ(c % 64, 0u);
  EXPECT_EQ(Check(3, s), 0u);
}

// The tail beyond the aligned block is released when the chunk after it is in use, and merged
// with the free chunk after it otherwise.
TEST_F(AlignedTest, TailIsReleasedOrMerged) {
  {
    Allocate(16, 0, s);                      // 24 at region + 32
    const uint32_t x = Allocate(184, 0, s);  // 192 at + 56, block + 64
    Allocate(16, 0, s);                      // 24 at + 248
    Free(x, s);
    EXPECT_EQ(Aligned(100, 64, 0, 0), region + 64) << "the freed 192-byte chunk fits exactly";
    EXPECT_EQ(ChunkSize(region + 64), 104u);
    const uint32_t tail = region + 160;
    EXPECT_EQ(Head(tail), 88u | 1u);
    EXPECT_EQ(U32(region + 248), 88u) << "foot in the next chunk";
    EXPECT_EQ(Head(region + 248) & kPrevInUse, 0u);
    EXPECT_EQ(U32(s + kBins + kFd), tail) << "released to the unsorted list";
    EXPECT_EQ(Check(3, s), 0u);
  }
  {
    Fresh();
    Allocate(16, 0, s);                       // 24 at region + 32
    const uint32_t x = Allocate(1000, 0, s);  // 1008 at + 56
    Allocate(16, 0, s);                       // 24 at + 1064
    Free(x, s);
    // 100 bytes at 64 ask for 184: a 192-byte chunk cut from the front of the freed one, whose
    // rest (816 bytes) stays free behind it.
    const uint32_t b = Aligned(100, 64, 0, 0);
    EXPECT_EQ(b, region + 64);
    EXPECT_EQ(ChunkSize(b), 104u);
    const uint32_t tail = region + 160;
    EXPECT_EQ(Head(tail), 904u | 1u) << "88 bytes of tail and the 816 behind them";
    EXPECT_EQ(U32(region + 1064), 904u);
    const uint32_t unsorted = s + kBins;
    EXPECT_EQ(U32(unsorted + kFd), tail);
    EXPECT_EQ(U32(unsorted + kBk), tail);
    EXPECT_EQ(Check(3, s), 0u);
  }
}

// Resizing into a free chunk that follows: the joined chunk is kept, and a rest of 16 bytes or
// more is cut off and released.
TEST_F(AlignedTest, ResizeJoinsAFreeNextChunk) {
  struct Case {
    uint32_t request, chunk, cut;  // cut: size of the released rest, 0 for none
  } cases[] = {{250, 256, 56}, {300, 312, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Fresh();
    const uint32_t a = Allocate(100, 0, s);  // 104
    const uint32_t b = Allocate(200, 0, s);  // 208 right after it
    const uint32_t g = Allocate(16, 0, s);
    Fill(a, 100, 0x6B);
    Free(b, s);
    EXPECT_EQ(Resize(a, c.request), a);
    EXPECT_EQ(ChunkSize(a), c.chunk);
    EXPECT_TRUE(Holds(a, 100, 0x6B));
    EXPECT_EQ(Head(g - 8) & kPrevInUse, kPrevInUse);
    if (c.cut) {
      const uint32_t rest = a - 8 + c.chunk;
      EXPECT_EQ(Head(rest) & kSizeMask, c.cut);
      EXPECT_EQ(U32(s + c.cut / 2), rest) << "a small rest goes to its fast list";
    }
    EXPECT_EQ(U32(s + kBins + kFd), s + kBins) << "nothing left in the unsorted list";
    EXPECT_EQ(Check(3, s), 0u);
  }
}

// The chunk checks on the heap's first chunk (in use, 104 bytes, followed by the top), and on
// chunks made wrong one way at a time.
TEST_F(HeapTest, ChunkChecksCountEachFault) {
  const uint32_t b = Allocate(100);
  const uint32_t c = b - 8;
  ASSERT_EQ(c, U32(U32(state + kSegmentList + kSegNext) + kSegFirstChunk));
  auto check = [&](uint32_t routine, uint32_t chunk, uint32_t requested = 0) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = chunk;
    ctx.r5.u64 = requested;
    switch (routine) {
      case 0x823FE218:
        sub_823FE218(ctx, base());
        break;
      case 0x823FE708:
        sub_823FE708(ctx, base());
        break;
      case 0x823FE858:
        sub_823FE858(ctx, base());
        break;
      case 0x823FE960:
        sub_823FE960(ctx, base());
        break;
      case 0x823FEA50:
        sub_823FEA50(ctx, base());
        break;
    }
    return ctx.r3.u32;
  };
  const uint32_t head = Head(c);
  EXPECT_EQ(check(0x823FE218, c), 0u);
  EXPECT_EQ(check(0x823FE708, c), 0u);
  EXPECT_EQ(check(0x823FE858, c, 104), 0u);
  EXPECT_EQ(check(0x823FE858, c, 88), 1u) << "16 bytes more than requested";
  EXPECT_EQ(check(0x823FE960, c, 104), 0u);
  EXPECT_EQ(check(0x823FEA50, c), 2u) << "no head bit 1, not on the list of such chunks";

  PlaceU32(c + 4, head & ~kPrevInUse);
  EXPECT_EQ(check(0x823FE708, c), 1u) << "the previous-size word (0) does not match a chunk";
  EXPECT_EQ(check(0x823FE960, c, 104), 2u) << "and the chunk's own bit 0 is clear";
  PlaceU32(c + 4, head | kOwnChunk);
  EXPECT_EQ(check(0x823FE218, c), 1u) << "a chunk on its own inside a segment";
  PlaceU32(c + 4, head);
  PlaceU32(Top() + 4, Head(Top()) & ~kPrevInUse);
  EXPECT_EQ(check(0x823FE708, c), 2u) << "the next chunk, the top, says it is free";
  PlaceU32(Top() + 4, Head(Top()) | kPrevInUse);

  const uint32_t stray = Alloc(64);
  PlaceU32(stray + 4, 48 | 1);
  EXPECT_EQ(check(0x823FE218, stray), 1u) << "in no segment";
  PlaceU32(state + kCheckDepth, 2);
  EXPECT_EQ(check(0x823FE218, stray), 0u) << "nested too deep: not run";
  EXPECT_EQ(U32(state + kCheckDepth), 2u);
  PlaceU32(state + kCheckDepth, 0);
  EXPECT_EQ(Check(3), 0u);
}

TEST_F(HeapTest, ContainingChunkRangeTestAndValidationGuard) {
  const uint32_t a = Allocate(100);
  const uint32_t b = Allocate(200);
  Fill(b, 200, 0xFF);
  auto containing = [&](uint32_t address) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = address;
    sub_823FDE70(ctx, base());
    return ctx.r3.u32;
  };
  EXPECT_EQ(containing(b + 52), b - 8);
  EXPECT_EQ(containing(b - 4), b - 8) << "the head word belongs to the chunk";
  PlaceU32(a + 4, 0);
  EXPECT_EQ(containing(a + 4), 0u) << "a zero word is not looked up";
  EXPECT_EQ(containing(Alloc(16)), 0u) << "in no segment";

  const uint32_t bytes = Alloc(16);
  Fill(bytes, 7, 0xAB);
  struct Case {
    uint32_t address, length;
    uint8_t value;
    uint32_t equal;
  } cases[] = {{bytes, 7, 0xAB, 1},
               {bytes, 8, 0xAB, 0},
               {bytes + 1, 6, 0xAB, 1},
               {bytes, 7, 0xAC, 0},
               {bytes, 0, 0x00, 1}};
  for (const Case& k : cases) {
    ctx.r3.u64 = k.address;
    ctx.r4.u64 = k.length;
    ctx.r5.u64 = k.value;
    sub_823FCE98(ctx, base());
    EXPECT_EQ(ctx.r3.u32, k.equal) << k.address - bytes << " " << k.length;
  }

  PlaceU32(b - 8 + 4, 0);  // a broken heap
  PlaceU8(state + kValidating, 1);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 3;
  sub_823FF748(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u) << "a validation already running answers 1 at once";
  EXPECT_EQ(U8(state + kValidating), 1u);
}

class SnapshotTest : public HeapTest {
 protected:
  uint32_t Snapshot(uint32_t flags, uint8_t detailed, uint32_t buffer = 0, uint32_t size = 0) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = flags;
    ctx.r5.u64 = detailed;
    ctx.r6.u64 = buffer;
    ctx.r7.u64 = size;
    sub_82401968(ctx, base());
    return ctx.r3.u32;
  }
};

TEST_F(SnapshotTest, DetailedSnapshots) {
  Free(Allocate(100));  // one segment
  const uint32_t seg_snap = Snapshot(kWalkSegments, 1);
  ASSERT_NE(seg_snap, 0u);
  EXPECT_EQ(U32(seg_snap), kSnapshotMagic);
  EXPECT_EQ(U32(seg_snap + 4), 156u);
  EXPECT_EQ(U32(seg_snap + 28), 1u);
  EXPECT_EQ(U8(seg_snap + 36 + 16), 8u);
  EXPECT_EQ(Head(seg_snap - 8) & kHidden, kHidden);

  const uint32_t none = Snapshot(kWalkInUse, 1);
  EXPECT_EQ(U32(none + 4), 136u) << "only the (hidden) snapshot record is in use";
  EXPECT_EQ(U32(none + 28), 4u);
  for (uint32_t off = 36; off < 116; off += 4) EXPECT_EQ(U32(none + off), 0u);

  const uint32_t a = Allocate(40);
  const uint32_t with_hidden = Snapshot(kWalkInUse | kWalkHidden, 1);
  EXPECT_EQ(U32(with_hidden + 28), 4u) << "a, and the three snapshot records";
  const uint32_t plain = Snapshot(kWalkInUse, 1);
  ASSERT_EQ(U32(plain + 28), 1u);
  EXPECT_EQ(U32(plain + 36), a - 8);
  EXPECT_EQ(U32(plain + 44), a);
  EXPECT_EQ(U32(plain + 48), 44u);
  EXPECT_EQ(U8(plain + 52), 2u);
}

TEST_F(SnapshotTest, SummaryInASmallBufferComesFromTheHeap) {
  Allocate(10);
  const uint32_t buffer = Alloc(64);
  EXPECT_EQ(Snapshot(kWalkInUse, 0, buffer, 56), buffer);
  EXPECT_EQ(U8(buffer + 14), 1u);
  const uint32_t own = Snapshot(kWalkInUse, 0, buffer, 55);
  EXPECT_NE(own, buffer);
  EXPECT_EQ(U8(own + 12), 0u);
}

TEST_F(SnapshotTest, WalkStopsAtAZeroByteResult) {
  for (int i = 0; i < 5; ++i) Allocate(30);
  int calls = 0;
  GuestDouble item(kItemFn, [&](PPCContext& x, uint8_t*) {
    ++calls;
    x.r3.u64 = calls == 3 ? 0x100 : 1;  // low byte 0 on the third item
  });
  ctx.r3.u64 = state;
  ctx.r4.u64 = kItemFn;
  ctx.r5.u64 = 9;
  ctx.r6.u64 = kWalkInUse;
  ctx.r7.u64 = 1;
  ctx.r8.u64 = ctx.r9.u64 = 0;
  sub_82402270(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0x100u);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(item.calls()[0].u32(4), 9u);
  EXPECT_EQ(Check(3), 0u) << "the walk's record went back to the heap";

  ctx.r3.u64 = state;
  ctx.r4.u64 = 0;
  sub_82402270(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
}

// Block records for a chunk in use, a free chunk and a chunk obtained on its own; bytes +18 and
// +19 are not written.
TEST_F(SnapshotTest, BlockRecordsOfEachKindOfChunk) {
  struct Case {
    uint32_t prev_size, head, next_head;
    uint32_t address_back, size, block_offset, usable;
    uint8_t kind, own;
  } cases[] = {
      {0, 48 | 1, 9, 0, 48, 8, 44, 2, 0},    // in use: the next head has bit 0
      {0, 48 | 1, 8, 0, 48, 16, 32, 4, 0},   // free
      {32, 48 | 2, 8, 32, 96, 8, 40, 2, 1},  // on its own: previous size + 16 added
  };
  const uint32_t area = Alloc(256);
  const uint32_t c = area + 64, entry = Alloc(32);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.head);
    Fill(entry, 32, 0xEE);
    PlaceU32(c, k.prev_size);
    PlaceU32(c + 4, k.head);
    PlaceU32(c + 48 + 4, k.next_head);
    ctx.r3.u64 = state;
    ctx.r4.u64 = c;
    ctx.r5.u64 = entry;
    sub_823FE110(ctx, base());
    EXPECT_EQ(U32(entry + 0), c - k.address_back);
    EXPECT_EQ(U32(entry + 4), k.size);
    EXPECT_EQ(U32(entry + 8), c + k.block_offset);
    EXPECT_EQ(U32(entry + 12), k.usable);
    EXPECT_EQ(U8(entry + 16), k.kind);
    EXPECT_EQ(U8(entry + 17), k.own);
    EXPECT_EQ(U8(entry + 18), 0xEEu);
    EXPECT_EQ(U8(entry + 19), 0xEEu);
  }
}

TEST_F(SnapshotTest, KindFilter) {
  struct Case {
    uint32_t head, next_head, filter, passes;
  } cases[] = {
      {48 | 1, 9, 0x2, 1},  // in use
      {48 | 1, 9, 0x4, 0},
      {48 | 1, 9, 0x6, 1},
      {48 | 1, 9, 0x0, 0},
      {48 | 1, 8, 0x2, 0},  // free
      {48 | 1, 8, 0x4, 1},
      {48 | 5, 9, 0x2, 0},  // hidden: only with 0x10
      {48 | 5, 9, 0x6, 0},
      {48 | 5, 9, 0x12, 1},
      {0x80000000 | 48 | 5, 9, 0x12, 0},  // in a fast list: counts as not in use
      {0x80000000 | 48 | 5, 9, 0x14, 1},
      {0x80000000 | 48 | 1, 9, 0x4, 1},
  };
  const uint32_t c = Alloc(128);
  for (const Case& k : cases) {
    PlaceU32(c + 4, k.head);
    PlaceU32(c + 48 + 4, k.next_head);
    ctx.r3.u64 = c;
    ctx.r4.u64 = k.filter;
    sub_823FD1E8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, k.passes) << std::hex << k.head << " " << k.next_head << " " << k.filter;
  }
}

// The snapshot helpers of the heap's own routines: made on request, checked by magic, released
// only when the heap allocated them, otherwise restarted.
TEST_F(SnapshotTest, SnapshotHandling) {
  Allocate(100);
  const uint32_t fast_64 = state + 64 / 2;  // a summary record is a 64-byte chunk
  auto for_routine = [&](uint32_t record) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = record;
    ctx.r5.u64 = kWalkInUse;  // flags
    ctx.r6.u64 = 0;           // summary
    ctx.r7.u64 = ctx.r8.u64 = 0;
    sub_82402060(ctx, base());
    return ctx.r3.u32;
  };
  const uint32_t made = for_routine(0);
  ASSERT_NE(made, 0u);
  EXPECT_EQ(U32(made), kSnapshotMagic);
  EXPECT_EQ(U32(made + 8), kWalkInUse);
  EXPECT_EQ(U8(made + 13), 1u) << "released by the routine that asked";
  EXPECT_EQ(for_routine(made), made);
  const uint32_t junk = Alloc(64);
  EXPECT_EQ(for_routine(junk), 0u) << "no magic";

  auto finish = [&](uint32_t record) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = record;
    sub_82401920(ctx, base());
  };
  // Kept records restart their walk; records in a caller's buffer are never released.
  const uint32_t kept = Snapshot(kWalkInUse, 0);
  PlaceU32(kept + 32, 3);
  finish(kept);
  EXPECT_EQ(U32(kept + 32), 0u);
  EXPECT_EQ(U32(fast_64), 0u);
  const uint32_t buffer = Allocate(56);
  ASSERT_EQ(Snapshot(kWalkInUse, 0, buffer, 56), buffer);
  PlaceU8(buffer + 13, 1);
  finish(buffer);
  EXPECT_EQ(U32(fast_64), 0u);
  finish(made);
  EXPECT_EQ(U32(fast_64), made - 8) << "released to the heap";

  // The plain release: heap-allocated records only.
  ctx.r3.u64 = state;
  ctx.r4.u64 = buffer;
  sub_824004E8(ctx, base());
  EXPECT_EQ(U32(fast_64), made - 8);
  ctx.r3.u64 = state;
  ctx.r4.u64 = kept;
  sub_824004E8(ctx, base());
  EXPECT_EQ(U32(fast_64), kept - 8);
}

TEST_F(SnapshotTest, ReportFunctionGetsTheTextAndItsContext) {
  GuestDouble report(kPrinter);
  PlaceU32(state + kReportFunction, kPrinter);
  PlaceU32(state + kReportContext, 0x1234);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 0x40001000;
  sub_823FD5F0(ctx, base());
  ASSERT_EQ(report.count(), 1u);
  EXPECT_EQ(report.calls()[0].u32(3), 0x40001000u);
  EXPECT_EQ(report.calls()[0].u32(4), 0x1234u);
  PlaceU32(state + kReportFunction, 0);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 0x40001000;
  sub_823FD5F0(ctx, base());
  EXPECT_EQ(report.count(), 1u) << "no report function: nothing is called";
}

// The hexadecimal line into the 16-bit text: the same characters as 16-bit units; with a width
// of 4 or less only the terminating zeros are written.
TEST_F(SnapshotTest, HexLineInWideTextAndNarrowWidths) {
  const uint32_t data = Alloc(16), narrow = Alloc(64), wide = Alloc(128);
  const uint8_t bytes[] = {0x7E, 0x27, 0xFF, 0x20};
  PlaceBytes(data, bytes, 4);
  auto line = [&](uint32_t count, uint32_t width) {
    Fill(narrow, 64, 0xEE);
    Fill(wide, 128, 0xEE);
    ctx.r3.u64 = state;
    ctx.r4.u64 = data;
    ctx.r5.u64 = count;
    ctx.r6.u64 = narrow;
    ctx.r7.u64 = wide;
    ctx.r8.u64 = width;
    sub_823FD358(ctx, base());
  };
  line(4, 14);  // (14 - 2) / 4 = 3 bytes shown
  const std::string expected = "7e 27 ff\t~..";
  ASSERT_EQ(expected.size() + 1, 13u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), narrow))),
            expected + " ");
  for (uint32_t i = 0; i < 13; ++i) {
    const uint16_t unit = i < expected.size() ? uint8_t(expected[i]) : 0x20;
    EXPECT_EQ(U16(wide + 2 * i), unit) << i;
  }
  EXPECT_EQ(U16(wide + 26), 0u);
  EXPECT_EQ(U16(wide + 28), 0xEEEEu) << "nothing past the terminator";

  line(4, 4);
  EXPECT_EQ(U8(narrow), 0u);
  EXPECT_EQ(U8(narrow + 1), 0xEEu);
  EXPECT_EQ(U16(wide), 0u);
  EXPECT_EQ(U16(wide + 2), 0xEEEEu);
}

TEST_F(SnapshotTest, HexLineAndDescriptions) {
  const uint32_t data = Alloc(16), text = Alloc(64);
  const uint8_t bytes[] = {0x41, 0x22, 0x0A};
  PlaceBytes(data, bytes, 3);
  ctx.r3.u64 = state;
  ctx.r4.u64 = data;
  ctx.r5.u64 = 3;
  ctx.r6.u64 = text;
  ctx.r7.u64 = 0;
  ctx.r8.u64 = 20;
  sub_823FD358(ctx, base());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), text))),
            "41 22 0a\tA..       ");

  const uint32_t b = Allocate(24);
  ctx.r3.u64 = state;
  ctx.r4.u64 = b;
  ctx.r5.u64 = text;
  ctx.r6.u64 = 20;
  sub_823FF2F0(ctx, base());
  const std::string only_address(reinterpret_cast<const char*>(rex::GuestToHost(base(), text)));
  EXPECT_EQ(ctx.r3.u32, only_address.size());
  char expected[16];
  snprintf(expected, sizeof expected, "%08X\t", b);
  EXPECT_EQ(only_address, expected);
}

TEST_F(SnapshotTest, DumpCallsThePrintFunctionOncePerBlockInUse) {
  for (int i = 0; i < 3; ++i) Allocate(50 + i);
  Free(Allocate(30));  // a fast-list chunk: not listed
  std::vector<std::string> lines;
  GuestDouble printer(kPrinter, [&](PPCContext& x, uint8_t* b) {
    lines.emplace_back(reinterpret_cast<const char*>(rex::GuestToHost(b, x.r3.u32)));
  });
  ctx.r3.u64 = state;
  ctx.r4.u64 = kPrinter;
  ctx.r5.u64 = 5;
  ctx.r6.u64 = ctx.r7.u64 = 0;
  sub_824020E8(ctx, base());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(printer.calls()[0].u32(4), 5u);
  EXPECT_EQ(Check(3), 0u);

  // The allocator's report passes the game's empty print routine and the state as context.
  GuestDouble empty(0x8212BB98);
  const uint32_t object = state - 8;
  ctx.r3.u64 = object;
  sub_82347900(ctx, base());
  EXPECT_EQ(empty.count(), 3u);
  EXPECT_EQ(empty.calls()[0].u32(4), state);
}

}  // namespace
