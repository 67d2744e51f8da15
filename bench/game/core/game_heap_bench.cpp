// Allocation and release through the game heap's locked entries against the host allocator, on
// one recorded sequence of sizes and release points (the game allocates every frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "game/core/platform/game_heap.h"
#include "rex/memory/memory.h"
#include "skarvel_pch.h"

namespace {

struct Step {
  uint32_t size;    // bytes to allocate
  int32_t release;  // index of an earlier allocation to release first, or -1
};

// A frame-like mix: mostly small records, some medium buffers, a few large ones; about half of
// the blocks are released again in a scattered order.
const std::vector<Step>& Sequence() {
  static const std::vector<Step> steps = [] {
    std::mt19937 rng(7);
    std::vector<Step> s;
    std::vector<int32_t> live;
    for (int i = 0; i < 20000; ++i) {
      const uint32_t r = rng() % 100;
      const uint32_t size = r < 60   ? 8 + rng() % 56
                            : r < 90 ? 64 + rng() % 960
                            : r < 99 ? 1024 + rng() % 15360
                                     : 65536;
      int32_t release = -1;
      if (!live.empty() && rng() % 2) {
        const size_t k = rng() % live.size();
        release = live[k];
        live[k] = live.back();
        live.pop_back();
      }
      s.push_back({size, release});
      live.push_back(i);
    }
    return s;
  }();
  return steps;
}

void BM_GameHeap(benchmark::State& st) {
  rex::memory::Memory memory;
  rex::memory::Memory::set_active(&memory);
  uint8_t* base = memory.virtual_membase();
  PPCContext ctx{};
  ctx.r1.u64 = memory.SystemHeapAlloc(64 * 1024) + 60 * 1024;
  const uint32_t object = memory.SystemHeapAlloc(game_heap::kStateSize + 8);
  const uint32_t region_size = 256u << 20;
  const uint32_t region = memory.SystemHeapAlloc(region_size, 4096);
  const auto& steps = Sequence();
  std::vector<uint32_t> blocks(steps.size());
  for (auto _ : st) {
    st.PauseTiming();
    ctx.r3.u64 = object + 8;
    ctx.r4.u64 = ctx.r5.u64 = ctx.r6.u64 = ctx.r7.u64 = ctx.r8.u64 = ctx.r9.u64 = 0;
    sub_82400230(ctx, base);
    ctx.r3.u64 = object;
    ctx.r4.u64 = region;
    ctx.r5.u64 = region_size;
    sub_82347808(ctx, base);
    st.ResumeTiming();
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].release >= 0) {
        ctx.r3.u64 = object;
        ctx.r4.u64 = blocks[steps[i].release];
        sub_823478E8(ctx, base);
      }
      ctx.r3.u64 = object + 8;
      ctx.r4.u64 = steps[i].size;
      ctx.r5.u64 = 0;
      sub_82401D50(ctx, base);
      blocks[i] = ctx.r3.u32;
      if (!blocks[i]) st.SkipWithError("game heap ran out of memory");
    }
    st.PauseTiming();
    ctx.r3.u64 = object;
    sub_82347860(ctx, base);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(steps.size()));
  rex::memory::Memory::set_active(nullptr);
}
BENCHMARK(BM_GameHeap)->Unit(benchmark::kMillisecond);

void BM_HostMalloc(benchmark::State& st) {
  const auto& steps = Sequence();
  std::vector<void*> blocks(steps.size());
  for (auto _ : st) {
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].release >= 0) {
        std::free(blocks[steps[i].release]);
        blocks[steps[i].release] = nullptr;
      }
      blocks[i] = std::malloc(steps[i].size);
      benchmark::DoNotOptimize(blocks[i]);
    }
    st.PauseTiming();
    for (void*& b : blocks) {
      std::free(b);
      b = nullptr;
    }
    st.ResumeTiming();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(steps.size()));
}
BENCHMARK(BM_HostMalloc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
