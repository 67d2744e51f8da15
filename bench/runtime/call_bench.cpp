// What a guest call costs: a direct call through the default entry (with its replacement
// check), an indirect call through the indirection table, against a plain C++ call doing the
// same work.
#include <benchmark/benchmark.h>

#include <memory>

#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

extern "C" const rex::PPCImageInfo PPCImageConfig;
void skarvel_RegisterFunctions(rex::runtime::IModuleRegistrar* registrar);

namespace {

__attribute__((noinline)) void PlainIncrement(PPCContext& ctx, uint8_t*) {
  ctx.r3.u64 = ctx.r3.u64 + 1;
}

struct Guest {
  Guest() : memory(std::make_unique<rex::memory::Memory>()) {
    dispatcher = std::make_unique<rex::runtime::FunctionDispatcher>(memory.get(), PPCImageConfig);
    skarvel_RegisterFunctions(dispatcher.get());
  }
  std::unique_ptr<rex::memory::Memory> memory;
  std::unique_ptr<rex::runtime::FunctionDispatcher> dispatcher;
  PPCContext ctx{};
};

void BM_PlainCall(benchmark::State& state) {
  Guest g;
  for (auto _ : state) {
    PlainIncrement(g.ctx, g.memory->virtual_membase());
    benchmark::DoNotOptimize(g.ctx.r3.u64);
  }
}
BENCHMARK(BM_PlainCall);

void BM_DirectGuestCall(benchmark::State& state) {
  Guest g;
  for (auto _ : state) {
    sub_82100000(g.ctx, g.memory->virtual_membase());
    benchmark::DoNotOptimize(g.ctx.r3.u64);
  }
}
BENCHMARK(BM_DirectGuestCall);

void BM_IndirectGuestCall(benchmark::State& state) {
  Guest g;
  uint32_t target = 0x82100000;
  benchmark::DoNotOptimize(target);
  for (auto _ : state) {
    rex::ppc::CallIndirect(g.ctx, g.memory->virtual_membase(), target);
    benchmark::DoNotOptimize(g.ctx.r3.u64);
  }
}
BENCHMARK(BM_IndirectGuestCall);

}  // namespace

BENCHMARK_MAIN();
