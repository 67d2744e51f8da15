// A write pass and a read pass of 1650 transfers of mixed field sizes (4 to 256 bytes) through
// the state stream, as the snapshot ring makes every frame, against one copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

extern "C" const rex::PPCImageInfo PPCImageConfig;
void skarvel_RegisterFunctions(rex::runtime::IModuleRegistrar* registrar);

namespace {

constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kTransfers = 1650;
constexpr uint32_t kStateCategory = 2;

struct Runtime {
  Runtime() : memory(std::make_unique<rex::memory::Memory>()) {
    rex::memory::Memory::set_active(memory.get());
    dispatcher = std::make_unique<rex::runtime::FunctionDispatcher>(memory.get(), PPCImageConfig);
    skarvel_RegisterFunctions(dispatcher.get());
    base = memory->virtual_membase();
    ctx.r1.u64 = memory->SystemHeapAlloc(64 * 1024) + 60 * 1024;

    // Field sizes weighted towards words, as most fields are, with some vectors and blocks.
    std::mt19937 random(1650);
    const uint32_t choices[] = {4, 4, 4, 4, 8, 12, 16, 16, 64, 256};
    for (uint32_t i = 0; i < kTransfers; ++i) {
      sizes.push_back(choices[random() % std::size(choices)]);
      total += sizes.back();
    }
    fields = memory->SystemHeapAlloc(total, 16);
    buffer = memory->SystemHeapAlloc(total, 16);
    for (uint32_t i = 0; i < total; ++i) rex::StoreU8(base, fields + i, static_cast<uint8_t>(i));
  }
  ~Runtime() { rex::memory::Memory::set_active(nullptr); }

  void Pass(uint32_t mode) {
    rex::ppc::Call(ctx, base, sub_820BF278, kStream, buffer, total, mode, kStateCategory);
    uint32_t field = fields;
    for (uint32_t size : sizes) {
      rex::ppc::Call(ctx, base, sub_820BF2D8, kStream, field, size, kStateCategory);
      field += size;
    }
    rex::ppc::Call(ctx, base, sub_820BF2B8, kStream);
  }

  std::unique_ptr<rex::memory::Memory> memory;
  std::unique_ptr<rex::runtime::FunctionDispatcher> dispatcher;
  uint8_t* base = nullptr;
  PPCContext ctx{};
  std::vector<uint32_t> sizes;
  uint32_t total = 0, fields = 0, buffer = 0;
};

Runtime& Shared() {
  static Runtime runtime;
  return runtime;
}

void BM_WritePass(benchmark::State& state) {
  Runtime& r = Shared();
  for (auto _ : state) r.Pass(1);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * r.total);
}
BENCHMARK(BM_WritePass);

void BM_ReadPass(benchmark::State& state) {
  Runtime& r = Shared();
  r.Pass(1);
  for (auto _ : state) r.Pass(0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * r.total);
}
BENCHMARK(BM_ReadPass);

void BM_OneCopy(benchmark::State& state) {
  Runtime& r = Shared();
  for (auto _ : state) {
    std::memcpy(r.base + r.buffer, r.base + r.fields, r.total);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * r.total);
}
BENCHMARK(BM_OneCopy);

}  // namespace

BENCHMARK_MAIN();
