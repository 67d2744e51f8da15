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
// Registers the running double's action marked as written: bit i for r(i), bit 32 + i for f(i).
thread_local uint64_t g_marked_written = 0;

// How much of the stack below r1 a double fills with junk after a call.
constexpr uint32_t kJunkBelowStack = 1024;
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
  std::memset(rex::GuestToHost(base(), stack), kJunkStackByte, kStackSize);
  for (uint32_t a = kImageConstantsBase; a < kImageConstantsEnd; a += 4) {
    rex::StoreU32(base(), a, kJunkImageWord);
  }
  for (int i = 0; i < 32; ++i) ctx.gpr(i).u64 = kJunkGpr;
  for (int i = 0; i < 32; ++i) ctx.fpr(i).f64 = kJunkFpr;
  ctx.r1.u64 = stack_top_;
  ctx.r13.u64 = 0;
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
  // An empty range may come with no data at all (an empty vector's data()).
  if (size == 0) return;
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
  const PPCContext before = ctx;
  const uint64_t outer_marks = g_marked_written;
  g_marked_written = 0;
  if (action_) action_(ctx, base);
  const uint64_t marks = g_marked_written;
  g_marked_written = outer_marks;
  // A callee may use the stack below r1 and leaves undefined what it does not return.
  const uint32_t sp = ctx.r1.u32;
  if (sp >= kJunkBelowStack) {
    std::memset(rex::GuestToHost(base, sp - kJunkBelowStack), kJunkStackByte, kJunkBelowStack);
  }
  for (int i : {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    if (!(marks >> i & 1) && ctx.gpr(i).u64 == before.gpr(i).u64) ctx.gpr(i).u64 = kJunkGpr;
  }
  for (int i = 0; i <= 13; ++i) {
    if (!(marks >> (32 + i) & 1) &&
        std::memcmp(&ctx.fpr(i), &before.fpr(i), sizeof(PPCRegister)) == 0) {
      ctx.fpr(i).f64 = kJunkFpr;
    }
  }
}

void SetResult(PPCContext& ctx, uint64_t r3) {
  ctx.r3.u64 = r3;
  g_marked_written |= uint64_t{1} << 3;
}

void SetFloatResult(PPCContext& ctx, double f1) {
  ctx.f1.f64 = f1;
  g_marked_written |= uint64_t{1} << 33;
}

void FillVolatileRegisters(PPCContext& ctx) {
  for (int i : {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) ctx.gpr(i).u64 = kJunkGpr;
  for (int i = 0; i <= 13; ++i) ctx.fpr(i).f64 = kJunkFpr;
}

}  // namespace morvane::test
