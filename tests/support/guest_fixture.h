// A guest fixture for tests of translated code: fresh guest memory for each test, the function
// table registered with a dispatcher, a context whose r1 points into a guest stack, helpers to
// place big-endian values, and scoped test doubles for guest functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "rex/ppc/context.h"
#include "rex/runtime/function_dispatcher.h"
#include "rex/runtime/image_info.h"

namespace morvane::test {

// What a test double saw of one call.
struct GuestCall {
  uint64_t r[11];  // r0..r10 (r3..r10 are the arguments)
  double f[14];    // f0..f13
  uint64_t lr;
  uint32_t r1;
  uint64_t arg(int n) const { return r[n]; }  // register number, 3 for the first argument
  uint32_t u32(int n) const { return static_cast<uint32_t>(r[n]); }
};

// Junk that a test fixture leaves where nothing defined is: in the guest stack, the registers a
// call does not define, and the image's constant area. A missing store, a read of a stale
// register or a constant that was never placed then shows instead of reading as zero.
inline constexpr uint64_t kJunkGpr = 0xBAADF00DBAADF00Dull;
inline constexpr double kJunkFpr = -7.77e22;
inline constexpr uint8_t kJunkStackByte = 0xDB;
// Every word of the image's constant area (0x82000000 up to the code) is this inexact float,
// about 1.2345 (not 0, 0.5 or 1): a test places the constants its function reads.
inline constexpr uint32_t kJunkImageWord = 0x3F9E0419;
inline constexpr uint32_t kImageConstantsBase = 0x82000000;
inline constexpr uint32_t kImageConstantsEnd = 0x82090000;

// Fills the volatile registers (r0, r3-r12, f0-f13) with junk, leaving the others.
void FillVolatileRegisters(PPCContext& ctx);

// For a double's action: sets a result and marks it written, so it survives even when it equals
// what the register held on entry (a callee that answers its own argument, or 0 for 0).
void SetResult(PPCContext& ctx, uint64_t r3);
void SetFloatResult(PPCContext& ctx, double f1);

class GuestTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kStackSize = 256 * 1024;

  GuestTest();
  ~GuestTest() override;

  uint8_t* base() const { return memory_->virtual_membase(); }
  rex::memory::Memory& memory() { return *memory_; }
  rex::runtime::FunctionDispatcher& dispatcher() { return *dispatcher_; }
  PPCContext ctx{};

  // A zeroed guest block (16-byte aligned) that lives until the test ends.
  uint32_t Alloc(uint32_t size, uint32_t alignment = 16);

  void PlaceU8(uint32_t a, uint8_t v) { rex::StoreU8(base(), a, v); }
  void PlaceU16(uint32_t a, uint16_t v) { rex::StoreU16(base(), a, v); }
  void PlaceU32(uint32_t a, uint32_t v) { rex::StoreU32(base(), a, v); }
  void PlaceF32(uint32_t a, float v) { rex::StoreF32(base(), a, v); }
  void PlaceF64(uint32_t a, double v) { rex::StoreF64(base(), a, v); }
  void PlaceVec3(uint32_t a, float x, float y, float z) {
    PlaceF32(a, x);
    PlaceF32(a + 4, y);
    PlaceF32(a + 8, z);
  }
  void PlaceBytes(uint32_t a, const void* data, size_t size);
  uint8_t U8(uint32_t a) const { return rex::LoadU8(base(), a); }
  uint16_t U16(uint32_t a) const { return rex::LoadU16(base(), a); }
  uint32_t U32(uint32_t a) const { return rex::LoadU32(base(), a); }
  float F32(uint32_t a) const { return rex::LoadF32(base(), a); }
  double F64(uint32_t a) const { return rex::LoadF64(base(), a); }

  // The stack pointer the context starts with.
  uint32_t stack_top() const { return stack_top_; }

 private:
  std::unique_ptr<rex::memory::Memory> memory_;
  std::unique_ptr<rex::runtime::FunctionDispatcher> dispatcher_;
  uint32_t stack_top_ = 0;
};

// Replaces the guest function at an address for as long as it lives; every guest call of the
// address, direct or indirect, reaches the double, which records the call and then runs an
// optional action (to set results or write memory). Like a real callee it leaves junk behind:
// every volatile register the action did not change (or mark with SetResult), and the stack
// below r1.
class GuestDouble {
 public:
  using Action = std::function<void(PPCContext& ctx, uint8_t* base)>;

  GuestDouble(uint32_t guest_address, Action action = nullptr);
  ~GuestDouble();
  GuestDouble(const GuestDouble&) = delete;
  GuestDouble& operator=(const GuestDouble&) = delete;

  const std::vector<GuestCall>& calls() const { return calls_; }
  size_t count() const { return calls_.size(); }
  uint32_t address() const { return address_; }

  void Invoke(PPCContext& ctx, uint8_t* base);

 private:
  uint32_t address_;
  Action action_;
  std::vector<GuestCall> calls_;
  int slot_;
};

// Records, in order, which doubles were called: give each double an action that appends its
// name (`order.Recorder("name")`).
struct CallOrder {
  std::vector<std::string> names;
  GuestDouble::Action Recorder(std::string name, GuestDouble::Action then = nullptr) {
    return [this, name, then](PPCContext& c, uint8_t* b) {
      names.push_back(name);
      if (then) then(c, b);
    };
  }
};

}  // namespace morvane::test
