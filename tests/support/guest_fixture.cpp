#include "support/guest_fixture.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "rex/cvar.h"

// Provided by the guest library the test links.
extern "C" const rex::PPCImageInfo PPCImageConfig;
void skarvel_RegisterFunctions(rex::runtime::IModuleRegistrar* registrar);

namespace morvane::test {

namespace {

constexpr int kMaxDoubles = 64;
std::array<GuestDouble*, kMaxDoubles> g_doubles{};

template <int I>
void Trampoline(PPCContext& ctx, uint8_t* base) {
  g_doubles[I]->Invoke(ctx, base);
}

template <int... I>
constexpr std::array<PPCFunc*, kMaxDoubles> MakeTrampolines(std::integer_sequence<int, I...>) {
  return {&Trampoline<I>...};
}
constexpr auto kTrampolines = MakeTrampolines(std::make_integer_sequence<int, kMaxDoubles>{});

}  // namespace

GuestTest::GuestTest() {
  memory_ = std::make_unique<rex::memory::Memory>();
  rex::memory::Memory::set_active(memory_.get());
  dispatcher_ = std::make_unique<rex::runtime::FunctionDispatcher>(memory_.get(), PPCImageConfig);
  skarvel_RegisterFunctions(dispatcher_.get());
  uint32_t stack = memory_->SystemHeapAlloc(kStackSize);
  stack_top_ = stack + kStackSize - 0x100;
  ctx.r1.u64 = stack_top_;
}

GuestTest::~GuestTest() {
  dispatcher_.reset();
  memory_.reset();
  rex::cvar::ResetForTesting();
}

uint32_t GuestTest::Alloc(uint32_t size, uint32_t alignment) {
  uint32_t a = memory_->SystemHeapAlloc(size, alignment);
  if (!a) throw std::runtime_error("guest heap exhausted");
  return a;
}

void GuestTest::PlaceBytes(uint32_t a, const void* data, size_t size) {
  std::memcpy(rex::GuestToHost(base(), a), data, size);
}

GuestDouble::GuestDouble(uint32_t guest_address, Action action)
    : address_(guest_address), action_(std::move(action)), slot_(-1) {
  for (int i = 0; i < kMaxDoubles; ++i) {
    if (!g_doubles[i]) {
      slot_ = i;
      break;
    }
  }
  if (slot_ < 0) throw std::runtime_error("too many guest doubles at once");
  auto* dispatcher = rex::runtime::FunctionDispatcher::active();
  if (!dispatcher) throw std::runtime_error("a guest double needs a running dispatcher");
  g_doubles[slot_] = this;
  dispatcher->Replace(guest_address, kTrampolines[slot_], "test double");
}

GuestDouble::~GuestDouble() {
  if (auto* dispatcher = rex::runtime::FunctionDispatcher::active()) dispatcher->Restore(address_);
  g_doubles[slot_] = nullptr;
}

void GuestDouble::Invoke(PPCContext& ctx, uint8_t* base) {
  GuestCall call{};
  for (int i = 0; i <= 10; ++i) call.r[i] = ctx.gpr(i).u64;
  for (int i = 0; i <= 13; ++i) call.f[i] = ctx.fpr(i).f64;
  call.lr = ctx.lr;
  call.r1 = ctx.r1.u32;
  calls_.push_back(call);
  if (action_) action_(ctx, base);
}

}  // namespace morvane::test
