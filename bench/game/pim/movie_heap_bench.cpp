// The movie runtime's general heap (sizes 4 to 256 bytes pooled, a few big blocks) against the
// host allocator on one recorded sequence of sizes and release points, and repeated appends to
// an unshared movie string through the reshape core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "game/pim/movie_heap.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

extern "C" const rex::PPCImageInfo PPCImageConfig;
void skarvel_RegisterFunctions(rex::runtime::IModuleRegistrar* registrar);

namespace {

constexpr uint32_t kAllocateEntry = 0x821F5FF0;  // the front end's allocator entries
constexpr uint32_t kReleaseEntry = 0x821F6008;
constexpr uint32_t kReleaseSizedEntry = 0x821F6010;

rex::memory::Memory* g_memory = nullptr;

// The game's allocator as the front end gives it: a block from the system heap, and its release.
void HostAllocate(PPCContext& ctx, uint8_t*) {
  ctx.r3.u64 = g_memory->SystemHeapAlloc(ctx.r3.u32, 4);
}
void HostRelease(PPCContext& ctx, uint8_t*) { g_memory->SystemHeapFree(ctx.r3.u32); }

struct Runtime {
  Runtime() : memory(std::make_unique<rex::memory::Memory>()) {
    rex::memory::Memory::set_active(memory.get());
    g_memory = memory.get();
    dispatcher = std::make_unique<rex::runtime::FunctionDispatcher>(memory.get(), PPCImageConfig);
    skarvel_RegisterFunctions(dispatcher.get());
    dispatcher->Replace(kAllocateEntry, HostAllocate, "bench allocator");
    dispatcher->Replace(kReleaseEntry, HostRelease, "bench release");
    dispatcher->Replace(kReleaseSizedEntry, HostRelease, "bench release");
    base = memory->virtual_membase();
    rex::StoreU32(base, pim::kHostAllocate, kAllocateEntry);
    rex::StoreU32(base, pim::kHostRelease, kReleaseEntry);
    rex::StoreU32(base, pim::kHostReleaseSized, kReleaseSizedEntry);
    ctx.r1.u64 = memory->SystemHeapAlloc(64 * 1024) + 60 * 1024;
  }
  ~Runtime() {
    g_memory = nullptr;
    rex::memory::Memory::set_active(nullptr);
  }
  uint32_t CreateGeneralHeap() {
    const uint32_t heap = memory->SystemHeapAlloc(32, 4);
    rex::ppc::Call(ctx, base, sub_8242B850, heap, 0x10000u, 0x4000u, 4u, 256u, 0u, 0u, 0u, 0u, 0u,
                   1u);
    rex::StoreU32(base, pim::kGeneralHeapWord, heap);
    return heap;
  }
  std::unique_ptr<rex::memory::Memory> memory;
  std::unique_ptr<rex::runtime::FunctionDispatcher> dispatcher;
  uint8_t* base = nullptr;
  PPCContext ctx{};
};

struct Step {
  uint32_t size;
  int32_t release;  // index of an earlier allocation to release first, or -1
};

// Mostly small records of 4 to 256 bytes, one request in a hundred a big block; about half of
// the blocks released again in a scattered order.
const std::vector<Step>& Sequence() {
  static const std::vector<Step> steps = [] {
    std::mt19937 rng(11);
    std::vector<Step> s;
    std::vector<int32_t> live;
    for (int i = 0; i < 20000; ++i) {
      const uint32_t size = rng() % 100 == 0 ? 257 + rng() % 4000 : 4 + rng() % 253;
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

void BM_MovieGeneralHeap(benchmark::State& st) {
  Runtime rt;
  const auto& steps = Sequence();
  std::vector<uint32_t> blocks(steps.size());
  for (auto _ : st) {
    st.PauseTiming();
    const uint32_t heap = rt.CreateGeneralHeap();
    st.ResumeTiming();
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].release >= 0) {
        const int32_t r = steps[i].release;
        rex::ppc::Call(rt.ctx, rt.base, sub_8242BCD0, heap, blocks[r], steps[r].size);
      }
      blocks[i] = rex::ppc::Call(rt.ctx, rt.base, sub_8242BB48, heap, steps[i].size).u32();
    }
    st.PauseTiming();
    rex::ppc::Call(rt.ctx, rt.base, sub_8242B960, heap);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(steps.size()));
}
BENCHMARK(BM_MovieGeneralHeap)->Unit(benchmark::kMillisecond);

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

// 2000 appends of a 7-byte text to one unshared string.
void BM_AppendUnsharedString(benchmark::State& st) {
  Runtime rt;
  const uint32_t text = rt.memory->SystemHeapAlloc(8, 4);
  std::memcpy(rex::GuestToHost(rt.base, text), "abcdefg", 8);
  const uint32_t word = rt.memory->SystemHeapAlloc(4, 4);
  for (auto _ : st) {
    st.PauseTiming();
    const uint32_t heap = rt.CreateGeneralHeap();
    rex::ppc::Call(rt.ctx, rt.base, sub_82434768, word, text);
    st.ResumeTiming();
    for (int i = 0; i < 2000; ++i) rex::ppc::Call(rt.ctx, rt.base, sub_82434AA8, word, text);
    st.PauseTiming();
    rex::ppc::Call(rt.ctx, rt.base, sub_8242B960, heap);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * 2000);
}
BENCHMARK(BM_AppendUnsharedString)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
