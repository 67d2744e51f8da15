// The memory routines the console SDK libraries call in place of their own allocator: the audio
// library's work blocks from a pool, the movie player's requests from its own heap, everything
// else to the SDK's default routines, all under one re-entrant lock.
#include <cstdint>
#include <cstring>
#include <mutex>

#include "rex/kernel/critical_section.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::ppc::Call;

namespace {

// `AudioBlockPool`.
constexpr uint32_t kPoolRegion = 0x826798E8;
constexpr uint32_t kPoolHead = 0x826798EC;
constexpr uint32_t kPoolBlockSize = 8320;
constexpr uint32_t kPoolSize = 226 * kPoolBlockSize;
// `SdkMemoryLock`.
constexpr uint32_t kLock = 0x82A52D34;
constexpr uint32_t kLockReady = 0x82A5321E;
// `MoviePlayerHeap`.
constexpr uint32_t kMovieHeap = 0x82A5338C;
constexpr uint32_t kMovieRegionStart = 0x82A538A4;
constexpr uint32_t kMemorySlots = 0x825EACE8;
constexpr uint32_t kMovieRegionCode = 44;
constexpr uint32_t kMovieDefaultSize = 1136;  // movie-player requests of this size use the default

constexpr uint32_t kTypeMask = 0x1FFF, kAllocatorMask = 0xFF0000;
constexpr uint32_t kPoolType = 7, kAudioAllocator = 0x820000, kMovieAllocator = 0x8C0000;
constexpr uint32_t kSmallHeaderBit = 0x2000;

// The flag byte is tested and the section initialised under a host mutex, so that two threads
// making their first calls at once initialise it once.
std::mutex g_lock_setup;

class SdkLock {
 public:
  SdkLock(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base) {
    {
      std::lock_guard<std::mutex> guard(g_lock_setup);
      if (rex::LoadU8(base, kLockReady) == 0) {
        Call(ctx, base, __imp__RtlInitializeCriticalSection, kLock);
        rex::StoreU8(base, kLockReady, 1);
      }
    }
    Call(ctx, base, __imp__RtlEnterCriticalSection, kLock);
  }
  ~SdkLock() { Call(ctx_, base_, __imp__RtlLeaveCriticalSection, kLock); }
  SdkLock(const SdkLock&) = delete;
  SdkLock& operator=(const SdkLock&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
};

bool PoolAttributes(uint32_t a) {
  return (a & kTypeMask) == kPoolType && (a & kAllocatorMask) == kAudioAllocator;
}

uint32_t HeaderSize(uint32_t a) { return (a & kSmallHeaderBit) ? 4 : 16; }

bool InMovieRegion(PPCContext& ctx, uint8_t* base, uint32_t p) {
  const uint32_t length = Call(ctx, base, sub_8210D3F0, kMemorySlots, kMovieRegionCode).u32();
  const uint32_t start = rex::LoadU32(base, kMovieRegionStart);
  return start != 0 && p >= start && uint64_t{p} < uint64_t{start} + length;
}

uint32_t Allocate(PPCContext& ctx, uint8_t* base, uint32_t n, uint32_t a) {
  if (n == kPoolBlockSize && PoolAttributes(a)) {
    // Without a built pool there is no block to take; the request goes to the default routine.
    const uint32_t block = rex::LoadU32(base, kPoolHead);
    if (block != 0 && rex::LoadU32(base, kPoolRegion) != 0) {
      rex::StoreU32(base, kPoolHead, rex::LoadU32(base, block));
      return block;
    }
  }
  const uint32_t h = HeaderSize(a);
  if ((a & kAllocatorMask) == kMovieAllocator && n != kMovieDefaultSize) {
    const uint32_t block = Call(ctx, base, sub_823478D8, kMovieHeap, n + h, h).u32();
    // A heap without room hands the request to the default routine rather than a header-offset
    // null address; releases find that block outside the movie region.
    if (block != 0) {
      std::memset(rex::GuestToHost(base, block), 0, uint64_t{n} + h);
      rex::StoreU32(base, block, n);
      return block + h;
    }
  }
  return Call(ctx, base, sub_825AF920, n, a).u32();
}

}  // namespace

// Allocate: r3 = byte count, r4 = attribute word; r3 = the memory.
PPC_FUNC_IMPL(__imp__sub_821F8968) {
  const uint32_t n = ctx.r3.u32, a = ctx.r4.u32;
  uint32_t result;
  {
    SdkLock lock(ctx, base);
    result = Allocate(ctx, base, n, a);
  }
  ctx.r3.u64 = result;
}

// Size query: r3 = address from the allocate routine, r4 = its attribute word; r3 = the byte
// count that was asked for.
PPC_FUNC_IMPL(__imp__sub_821F8B50) {
  const uint32_t p = ctx.r3.u32, a = ctx.r4.u32;
  uint32_t result;
  {
    SdkLock lock(ctx, base);
    result = InMovieRegion(ctx, base, p) ? rex::LoadU32(base, p - HeaderSize(a))
                                         : Call(ctx, base, sub_825AF9D8, p, a).u32();
  }
  ctx.r3.u64 = result;
}

// Release: r3 = address from the allocate routine, r4 = its attribute word.
PPC_FUNC_IMPL(__imp__sub_821FE818) {
  const uint32_t p = ctx.r3.u32, a = ctx.r4.u32;
  SdkLock lock(ctx, base);
  const uint32_t pool = rex::LoadU32(base, kPoolRegion);
  if (pool != 0 && p >= pool && uint64_t{p} < uint64_t{pool} + kPoolSize && PoolAttributes(a)) {
    rex::StoreU32(base, p, rex::LoadU32(base, kPoolHead));
    rex::StoreU32(base, kPoolHead, p);
    return;
  }
  if (InMovieRegion(ctx, base, p)) {
    Call(ctx, base, sub_821F8B50, p, a);
    Call(ctx, base, sub_823478E8, kMovieHeap, p - HeaderSize(a));
  } else {
    Call(ctx, base, sub_825AF9B8, p, a);
  }
}
