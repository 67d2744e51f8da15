// The guest register context every translated function works on, and the macros that define
// translated bodies, hooks and their declarations.
#pragma once

#include <cstddef>
#include <cstdint>

union PPCRegister {
  int8_t s8;
  uint8_t u8;
  int16_t s16;
  uint16_t u16;
  int32_t s32;
  uint32_t u32;
  int64_t s64;
  uint64_t u64;
  float f32;
  double f64;
};
static_assert(sizeof(PPCRegister) == 8);

// One condition-register field: less than, greater than, equal, summary overflow.
struct PPCCRRegister {
  uint8_t lt;
  uint8_t gt;
  uint8_t eq;
  uint8_t so;

  template <typename T>
  void compare(T left, T right, const struct PPCXERRegister& xer);
  void compare_float(double left, double right) {
    lt = left < right;
    gt = left > right;
    eq = left == right;
    so = left != left || right != right;  // unordered
  }
  uint32_t bits() const {
    return (uint32_t(lt) << 3) | (uint32_t(gt) << 2) | (uint32_t(eq) << 1) | so;
  }
};

struct PPCXERRegister {
  uint8_t so;
  uint8_t ov;
  uint8_t ca;
};

template <typename T>
inline void PPCCRRegister::compare(T left, T right, const PPCXERRegister& xer) {
  lt = left < right;
  gt = left > right;
  eq = left == right;
  so = xer.so;
}

// 128-bit vector register, element 0 first as the guest sees it (big-endian element order is
// the translated code's concern).
union alignas(16) PPCVRegister {
  float f32[4];
  uint32_t u32[4];
  int32_t s32[4];
  uint16_t u16[8];
  int16_t s16[8];
  uint8_t u8[16];
  uint64_t u64[2];
};
static_assert(sizeof(PPCVRegister) == 16);

struct PPCFPSCRRegister {
  uint32_t csr;  // host MXCSR-style control bits as last loaded
  // Guest control word (rounding mode in the low two bits, non-IEEE mode in bit 2).
  uint32_t guest;
};

struct PPCContext {
  PPCRegister r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18,
      r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
  PPCRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18,
      f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  PPCVRegister v[128];
  uint64_t lr;
  PPCRegister ctr;
  PPCXERRegister xer;
  PPCCRRegister cr0, cr1, cr2, cr3, cr4, cr5, cr6, cr7;
  PPCFPSCRRegister fpscr;
  uint32_t msr;
  // Guest address of an indirect call that the indirection table could not answer; set before
  // the runtime's lookup is asked for the host function.
  uint32_t pending_indirect_target;

  PPCRegister& gpr(int i) { return (&r0)[i]; }
  const PPCRegister& gpr(int i) const { return (&r0)[i]; }
  PPCRegister& fpr(int i) { return (&f0)[i]; }
  const PPCRegister& fpr(int i) const { return (&f0)[i]; }
  PPCCRRegister& cr(int i) { return (&cr0)[i]; }
};
static_assert(offsetof(PPCContext, r31) == offsetof(PPCContext, r0) + 31 * sizeof(PPCRegister));
static_assert(offsetof(PPCContext, f31) == offsetof(PPCContext, f0) + 31 * sizeof(PPCRegister));
static_assert(offsetof(PPCContext, cr7) == offsetof(PPCContext, cr0) + 7 * sizeof(PPCCRRegister));

// Every translated function, hook and host function reached from guest code.
using PPCFunc = void(PPCContext& ctx, uint8_t* base);

// A translated body: PPC_FUNC_IMPL(__imp__sub_8226AD58) { ... }
#define PPC_FUNC_IMPL(name) extern "C" void name(PPCContext& ctx, uint8_t* base)

// A host function with the guest signature, callable by name (stand-ins, host entries).
#define PPC_FUNC(name) extern "C" void name(PPCContext& ctx, uint8_t* base)

// Declarations as the generated header writes them.
#define PPC_EXTERN_FUNC(name) extern "C" void name(PPCContext& ctx, uint8_t* base)
#define PPC_EXTERN_OVERRIDE(name) extern "C" PPCFunc* __override__##name

// A hook: a host function that takes the place of the guest function's default entry. Its
// body may call __imp__sub_G. A replacement made through the function dispatcher still wins
// over the hook, so test doubles and run-time patches reach every caller.
#define PPC_HOOK(name)                                            \
  static void name##__hook(PPCContext& ctx, uint8_t* base);       \
  extern "C" void name(PPCContext& ctx, uint8_t* base) {          \
    if (PPCFunc* replacement = __override__##name) [[unlikely]] { \
      replacement(ctx, base);                                     \
      return;                                                     \
    }                                                             \
    name##__hook(ctx, base);                                      \
  }                                                               \
  static void name##__hook(PPCContext& ctx, uint8_t* base)
