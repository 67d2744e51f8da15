// Get and set on member tables of 8 and 64 members with names of menu-like length, once with
// every name's hash cached and once with the hash computed on each access (the first access of a
// name), against std::unordered_map<std::string, uint32_t> as an anchor.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/pim/builtins/builtin_records.h"
#include "rex/memory/memory.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

extern "C" const rex::PPCImageInfo PPCImageConfig;
void skarvel_RegisterFunctions(rex::runtime::IModuleRegistrar* registrar);

namespace {

rex::memory::Memory* g_memory = nullptr;

// The general heap as a plain guest allocator: blocks from the system heap, none given back
// while a benchmark runs.
void HeapAllocate(PPCContext& ctx, uint8_t*) {
  ctx.r3.u64 = g_memory->SystemHeapAlloc(ctx.r4.u32 == 0 ? 4 : ctx.r4.u32, 8);
}
void HeapRelease(PPCContext&, uint8_t*) {}

struct Runtime {
  Runtime() : memory(std::make_unique<rex::memory::Memory>()) {
    rex::memory::Memory::set_active(memory.get());
    g_memory = memory.get();
    dispatcher = std::make_unique<rex::runtime::FunctionDispatcher>(memory.get(), PPCImageConfig);
    skarvel_RegisterFunctions(dispatcher.get());
    dispatcher->Replace(0x8242BB48, HeapAllocate, "bench heap");
    dispatcher->Replace(0x8242BCD0, HeapRelease, "bench heap");
    base = memory->virtual_membase();
    ctx.r1.u64 = memory->SystemHeapAlloc(64 * 1024) + 60 * 1024;
    // Values counted through the runtime's own take and drop of references.
    value_class = memory->SystemHeapAlloc(64, 4);
    rex::StoreU32(base, value_class, 0x8242E2C8);
    rex::StoreU32(base, value_class + 4, 0x8242E2F8);
    for (uint32_t i = 0; i < pim::kBuiltinNameSlotCount; ++i) {
      rex::StoreU32(base, pim::kBuiltinNameSlots + 4 * i, pim::kEmptyMovieString.address());
    }
  }
  ~Runtime() {
    g_memory = nullptr;
    rex::memory::Memory::set_active(nullptr);
  }
  // A value that the benchmark holds one reference on, so that no drop reaches 0.
  uint32_t Value() {
    const uint32_t v = memory->SystemHeapAlloc(16, 4);
    rex::StoreU32(base, v, value_class);
    rex::StoreU32(base, v + 4, pim::kConstructedBit | pim::WithRefCount(7, 1));
    return v;
  }
  // A string slot holding a MovieString of the text.
  uint32_t Key(const std::string& text) {
    const uint32_t t = memory->SystemHeapAlloc(static_cast<uint32_t>(text.size() + 1), 4);
    std::memcpy(rex::GuestToHost(base, t), text.c_str(), text.size() + 1);
    const uint32_t slot = memory->SystemHeapAlloc(4, 4);
    rex::ppc::Call(ctx, base, sub_82434768, slot, t);
    return slot;
  }
  std::unique_ptr<rex::memory::Memory> memory;
  std::unique_ptr<rex::runtime::FunctionDispatcher> dispatcher;
  uint8_t* base = nullptr;
  uint32_t value_class = 0;
  PPCContext ctx{};
};

// Names like those of menu movies' members.
std::vector<std::string> Names(int64_t n) {
  static const char* kStems[] = {"btnOptions", "labelTitle", "selectedIndex", "itemCount",
                                 "onRelease",  "scrollPos",  "highlight",     "trackName"};
  std::vector<std::string> names;
  for (int64_t i = 0; i < n; ++i) names.push_back(std::string(kStems[i % 8]) + std::to_string(i));
  return names;
}

struct Fixture {
  explicit Fixture(int64_t n) {
    table = rt.memory->SystemHeapAlloc(pim::kMovieHashTableSize, 4);
    rex::ppc::Call(rt.ctx, rt.base, sub_82455AA0, table, 8);
    for (const std::string& name : Names(n)) {
      keys.push_back(rt.Key(name));
      values.push_back(rt.Value());
      rex::ppc::Call(rt.ctx, rt.base, sub_82456ED8, table, keys.back(), values.back());
    }
  }
  void ForgetHash(uint32_t key) { rex::StoreU16(rt.base, rex::LoadU32(rt.base, key) + 6, 0); }
  Runtime rt;
  uint32_t table = 0;
  std::vector<uint32_t> keys, values;
};

void BM_MemberTableGet(benchmark::State& st) {
  Fixture f(st.range(0));
  const bool hashing = st.range(1) != 0;
  size_t i = 0;
  for (auto _ : st) {
    const uint32_t key = f.keys[i];
    if (hashing) f.ForgetHash(key);
    benchmark::DoNotOptimize(rex::ppc::Call(f.rt.ctx, f.rt.base, sub_82456D90, f.table, key).r3);
    if (++i == f.keys.size()) i = 0;
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_MemberTableGet)->ArgsProduct({{8, 64}, {0, 1}})->ArgNames({"members", "hashing"});

void BM_MemberTableSet(benchmark::State& st) {
  Fixture f(st.range(0));
  const bool hashing = st.range(1) != 0;
  size_t i = 0;
  for (auto _ : st) {
    const uint32_t key = f.keys[i];
    if (hashing) f.ForgetHash(key);
    // Rebinding to the other member's value: one reference taken and one dropped.
    rex::ppc::Call(f.rt.ctx, f.rt.base, sub_82456ED8, f.table, key,
                   f.values[(i + 1) % f.values.size()]);
    if (++i == f.keys.size()) i = 0;
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_MemberTableSet)->ArgsProduct({{8, 64}, {0, 1}})->ArgNames({"members", "hashing"});

void BM_UnorderedMapGet(benchmark::State& st) {
  std::unordered_map<std::string, uint32_t> map;
  const std::vector<std::string> names = Names(st.range(0));
  for (size_t k = 0; k < names.size(); ++k) map[names[k]] = static_cast<uint32_t>(k);
  size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(map.find(names[i])->second);
    if (++i == names.size()) i = 0;
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_UnorderedMapGet)->Arg(8)->Arg(64)->ArgName("members");

void BM_UnorderedMapSet(benchmark::State& st) {
  std::unordered_map<std::string, uint32_t> map;
  const std::vector<std::string> names = Names(st.range(0));
  for (size_t k = 0; k < names.size(); ++k) map[names[k]] = static_cast<uint32_t>(k);
  size_t i = 0;
  for (auto _ : st) {
    map[names[i]] = static_cast<uint32_t>(i + 1);
    benchmark::ClobberMemory();
    if (++i == names.size()) i = 0;
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_UnorderedMapSet)->Arg(8)->Arg(64)->ArgName("members");

}  // namespace

BENCHMARK_MAIN();
