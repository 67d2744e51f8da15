// SDK memory routines: the audio library's work blocks from the pool, the movie player's
// requests from its heap with a size header, everything else to the SDK's default routines, and
// the pool shared by two threads under the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "rex/ppc/call.h"
#include "rex/system/xthread.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using rex::ppc::Call;

constexpr uint32_t kPoolRegion = 0x826798E8, kPoolHead = 0x826798EC;
constexpr uint32_t kBlock = 8320, kPoolBlocks = 226;
constexpr uint32_t kRegionStart = 0x82A538A4;
constexpr uint32_t kMovieHeap = 0x82A5338C;
constexpr uint32_t kDefaultBlock = 0x8F000000;
constexpr uint32_t kAudio = 0x820007;  // object type 7, allocator 130
constexpr uint32_t kMovie = 0x8C0000;  // allocator 140
constexpr uint32_t kSmallHeader = 0x2000;

class SdkMemoryTest : public KernelTest {
 protected:
  SdkMemoryTest() {
    PlaceU8(0x82A5321E, 0);
    // The pool as the audio start-up builds it: block k links to k + 1, the last to the first.
    pool = Alloc(kPoolBlocks * kBlock);
    for (uint32_t k = 0; k < kPoolBlocks; ++k)
      PlaceU32(pool + k * kBlock, pool + ((k + 1) % kPoolBlocks) * kBlock);
    PlaceU32(kPoolRegion, pool);
    PlaceU32(kPoolHead, pool);
    Alloc(0x1000);  // keeps the movie region away from the pool's end
    region = Alloc(kRegionLength);
    PlaceU32(kRegionStart, region);
    std::vector<uint8_t> junk(kRegionLength, 0xCD);
    PlaceBytes(region, junk.data(), junk.size());
  }

  uint32_t Allocate(uint32_t n, uint32_t a) { return Call(ctx, base(), sub_821F8968, n, a).u32(); }
  uint32_t Size(uint32_t p, uint32_t a) { return Call(ctx, base(), sub_821F8B50, p, a).u32(); }
  void Release(uint32_t p, uint32_t a) { Call(ctx, base(), sub_821FE818, p, a); }

  static constexpr uint32_t kRegionLength = 0x10000;
  uint32_t pool = 0, region = 0;
  GuestDouble region_length{0x8210D3F0, [](PPCContext& c, uint8_t*) {
                              c.r3.u64 =
                                  c.r3.u32 == 0x825EACE8 && c.r4.u32 == 44 ? kRegionLength : 0;
                            }};
  GuestDouble default_allocate{0x825AF920,
                               [](PPCContext& c, uint8_t*) { c.r3.u64 = kDefaultBlock; }};
  GuestDouble default_release{0x825AF9B8};
  GuestDouble default_size{0x825AF9D8, [](PPCContext& c, uint8_t*) { c.r3.u64 = 777; }};
  uint32_t heap_offset = 0x100;
  GuestDouble heap_allocate{0x823478D8, [this](PPCContext& c, uint8_t*) {
                              c.r3.u64 = region == 0 ? 0 : region + heap_offset;
                              heap_offset += 0x400;
                            }};
  GuestDouble heap_release{0x823478E8};
};

TEST_F(SdkMemoryTest, AllocationsGoWhereTheirSizeAndAttributesSay) {
  enum Route { kPool, kHeap, kDefault };
  struct Case {
    const char* what;
    uint32_t n, a;
    Route route;
    uint32_t header;
  };
  const Case cases[] = {
      {"an audio work block", kBlock, kAudio, kPool, 0},
      {"one byte less", kBlock - 1, kAudio, kDefault, 0},
      {"one byte more", kBlock + 1, kAudio, kDefault, 0},
      {"another object type", kBlock, 0x820008, kDefault, 0},
      {"another allocator", kBlock, 0x830007, kDefault, 0},
      {"type 7 with bits the pool ignores", kBlock, 0xFF82C007, kPool, 0},
      {"a movie-player request", 100, kMovie, kHeap, 16},
      {"a movie-player request with the small header", 100, kMovie | kSmallHeader, kHeap, 4},
      {"a movie-player request of 1136 bytes", 1136, kMovie, kDefault, 0},
      {"anything else", 100, 0x010000, kDefault, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t head = U32(kPoolHead);
    const size_t defaults = default_allocate.count(), heaps = heap_allocate.count();
    const uint32_t p = Allocate(c.n, c.a);
    switch (c.route) {
      case kPool:
        EXPECT_EQ(p, head);
        EXPECT_EQ(U32(kPoolHead), head + kBlock);
        break;
      case kHeap: {
        ASSERT_EQ(heap_allocate.count(), heaps + 1);
        const auto& call = heap_allocate.calls().back();
        EXPECT_EQ(call.u32(3), kMovieHeap);
        EXPECT_EQ(call.u32(4), c.n + c.header);
        EXPECT_EQ(call.u32(5), c.header);
        EXPECT_EQ(p, region + heap_offset - 0x400 + c.header);
        EXPECT_EQ(U32(p - c.header), c.n);
        for (uint32_t i = 4; i < c.header + c.n; ++i) ASSERT_EQ(U8(p - c.header + i), 0) << i;
        EXPECT_EQ(U8(p + c.n), 0xCD);  // nothing past the request is touched
        EXPECT_EQ(Size(p, c.a), c.n);
        break;
      }
      case kDefault:
        ASSERT_EQ(default_allocate.count(), defaults + 1);
        EXPECT_EQ(default_allocate.calls().back().u32(3), c.n);
        EXPECT_EQ(default_allocate.calls().back().u32(4), c.a);
        EXPECT_EQ(p, kDefaultBlock);
        EXPECT_EQ(U32(kPoolHead), head);
        break;
    }
  }
}

TEST_F(SdkMemoryTest, PoolBlocksComeBackLastInFirstOut) {
  const uint32_t x = Allocate(kBlock, kAudio);
  const uint32_t y = Allocate(kBlock, kAudio);
  EXPECT_EQ(y, x + kBlock);
  Release(x, kAudio);
  Release(y, kAudio);
  EXPECT_EQ(Allocate(kBlock, kAudio), y);
  EXPECT_EQ(Allocate(kBlock, kAudio), x);
  EXPECT_EQ(default_release.count(), 0u);
}

TEST_F(SdkMemoryTest, ReleasesAndSizesAreRoutedByAddress) {
  struct Case {
    const char* what;
    uint32_t p, a;
    bool to_pool, to_heap;
    uint32_t heap_block;
  };
  const Case cases[] = {
      {"the last pool block", pool + (kPoolBlocks - 1) * kBlock, kAudio, true, false, 0},
      {"one past the pool's end", pool + kPoolBlocks * kBlock, kAudio, false, false, 0},
      {"a pool address with other attributes", pool, 0x820008, false, false, 0},
      {"the movie region's start", region + 16, kMovie, false, true, region},
      {"the movie region with any allocator", region + 0x200, 0x010000 | kSmallHeader, false, true,
       region + 0x1FC},
      {"one past the movie region", region + kRegionLength, kMovie, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kPoolHead, pool);
    const size_t releases = default_release.count(), heap = heap_release.count();
    Release(c.p, c.a);
    if (c.to_pool) {
      EXPECT_EQ(U32(kPoolHead), c.p);
      EXPECT_EQ(U32(c.p), pool);
    } else {
      EXPECT_EQ(U32(kPoolHead), pool);
    }
    EXPECT_EQ(heap_release.count() - heap, c.to_heap ? 1u : 0u);
    if (c.to_heap) {
      EXPECT_EQ(heap_release.calls().back().u32(3), kMovieHeap);
      EXPECT_EQ(heap_release.calls().back().u32(4), c.heap_block);
    }
    const bool to_default = !c.to_pool && !c.to_heap;
    EXPECT_EQ(default_release.count() - releases, to_default ? 1u : 0u);
    if (to_default) {
      EXPECT_EQ(default_release.calls().back().u32(3), c.p);
      EXPECT_EQ(default_release.calls().back().u32(4), c.a);
    }
  }
}

TEST_F(SdkMemoryTest, WithoutAMovieRegionEverythingButThePoolGoesToTheDefaults) {
  PlaceU32(kRegionStart, 0);
  Release(region + 16, kMovie);
  Release(16, kMovie);
  EXPECT_EQ(Size(region + 16, kMovie), 777u);
  EXPECT_EQ(default_release.count(), 2u);
  EXPECT_EQ(default_size.calls()[0].u32(3), region + 16);
  EXPECT_EQ(default_size.calls()[0].u32(4), kMovie);
  EXPECT_EQ(heap_release.count(), 0u);
  Release(pool, kAudio);
  EXPECT_EQ(U32(kPoolHead), pool);
  EXPECT_EQ(default_release.count(), 2u);
}

TEST_F(SdkMemoryTest, AHeapWithoutRoomFallsBackToTheDefaultRoutine) {
  region = 0;  // the double answers 0
  EXPECT_EQ(Allocate(100, kMovie), kDefaultBlock);
  EXPECT_EQ(default_allocate.calls().back().u32(3), 100u);
}

TEST_F(SdkMemoryTest, TwoThreadsShareThePoolUnderTheLock) {
  constexpr int kRounds = 10000;
  std::vector<std::atomic<int>> held(kPoolBlocks);
  std::atomic<int> faults{0};
  auto worker = [&](PPCContext& c, uint8_t* b) {
    for (int i = 0; i < kRounds; ++i) {
      uint32_t got[3];
      for (uint32_t& p : got) {
        p = Call(c, b, sub_821F8968, kBlock, kAudio).u32();
        const uint32_t k = (p - pool) / kBlock;
        if (p < pool || k >= kPoolBlocks || held[k].fetch_add(1) != 0) ++faults;
      }
      for (uint32_t p : got) {
        held[(p - pool) / kBlock].fetch_sub(1);
        Call(c, b, sub_821FE818, p, kAudio);
      }
    }
  };
  GuestDouble first(0x82500000, worker);
  GuestDouble second(0x82500010, worker);
  rex::system::XThread* a = rex::system::XThread::Create(&kernel(), 0, 0x82500000, 0);
  rex::system::XThread* b = rex::system::XThread::Create(&kernel(), 0, 0x82500010, 0);
  a->Resume();
  b->Resume();
  EXPECT_EQ(a->Wait(60000), rex::system::X_STATUS_WAIT_0);
  EXPECT_EQ(b->Wait(60000), rex::system::X_STATUS_WAIT_0);
  a->Release();
  b->Release();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(U8(0x82A5321E), 1);
  // Every block is on the free list exactly once.
  std::vector<int> seen(kPoolBlocks, 0);
  uint32_t p = U32(kPoolHead);
  for (uint32_t n = 0; n < kPoolBlocks; ++n) {
    ++seen[(p - pool) / kBlock];
    p = U32(p);
  }
  for (int s : seen) EXPECT_EQ(s, 1);
}

}  // namespace
