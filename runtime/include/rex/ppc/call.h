// Calls as translated code makes them: direct calls with typed arguments, calls from a named
// return address, indirect calls through the indirection table, virtual calls by slot or by
// byte offset, guest stack frames for locals whose address a callee needs, and the matching
// argument reader for hooks and stand-ins.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/context.h"
#include "rex/runtime/function_dispatcher.h"

namespace rex::ppc {

// An indirect call of a computed guest target (function pointer, class table entry).
inline void CallIndirect(PPCContext& ctx, uint8_t* base, uint32_t target) {
  const runtime::IndirectTableInfo& table = runtime::g_indirect_table;
  uint32_t offset = target - table.code_base;
  if ((offset & ~7u) < table.span) [[likely]] {
    PPCFunc* host;
    std::memcpy(&host, base + table.table_address + uint64_t(offset / 4) * 8, sizeof(host));
    if (host) [[likely]] {
      host(ctx, base);
      return;
    }
  }
  ctx.pending_indirect_target = target;
  runtime::ResolveIndirectFunction(target)(ctx, base);
}

// The function in slot `slot` of the class table of `object` (word +0 of the object).
inline uint32_t VirtualSlot(const uint8_t* base, uint32_t object, uint32_t slot) {
  return LoadU32(base, LoadU32(base, object) + 4 * slot);
}

// A guest stack frame for the duration of a scope: reserves room below r1 for the outgoing
// argument area (arguments past the eighth, one 8-byte slot each from r1 + 0x50) and for
// locals, and gives r1 back on every path. Like guest code it keeps the back chain (the word at
// the new r1 holds the old r1) and the frame owner's return address (ctx.lr on construction) at
// old r1 - 8, so a walk over guest frames finds both. The top `save_area` bytes below the old
// r1 (at least 8) are the owner's save area and are never part of the locals.
class GuestStackFrame {
 public:
  static constexpr uint32_t kHeaderSize = 0x50;
  static constexpr uint32_t kReturnAddressOffset = 8;  // below the old r1

  GuestStackFrame(PPCContext& ctx, uint8_t* base, uint32_t locals_size, uint32_t outgoing_args = 0,
                  uint32_t save_area = kReturnAddressOffset)
      : ctx_(ctx), saved_r1_(ctx.r1.u64) {
    const uint32_t old_sp = static_cast<uint32_t>(saved_r1_);
    if (save_area < kReturnAddressOffset) save_area = kReturnAddressOffset;
    locals_offset_ = (kHeaderSize + 8 * outgoing_args + 15) & ~15u;
    const uint32_t size = (locals_offset_ + locals_size + save_area + 15) & ~15u;
    const uint32_t sp = (old_sp - size) & ~15u;
    StoreU32(base, old_sp - kReturnAddressOffset, static_cast<uint32_t>(ctx.lr));
    StoreU32(base, sp, old_sp);
    ctx.r1.u64 = sp;
  }
  ~GuestStackFrame() { ctx_.r1.u64 = saved_r1_; }
  GuestStackFrame(const GuestStackFrame&) = delete;
  GuestStackFrame& operator=(const GuestStackFrame&) = delete;

  // Guest address of the locals area (16-byte aligned), plus an offset.
  uint32_t local(uint32_t offset = 0) const {
    return static_cast<uint32_t>(ctx_.r1.u32) + locals_offset_ + offset;
  }
  // Guest address of the 8-byte slot of argument `n` (9 for the ninth); its word is at +4.
  uint32_t outgoing_arg(uint32_t n) const {
    return static_cast<uint32_t>(ctx_.r1.u32) + kHeaderSize + 8 * (n - 9);
  }
  // Guest address `offset` bytes below the old r1, in the owner's save area (8: the return
  // address).
  uint32_t save_slot(uint32_t offset) const { return static_cast<uint32_t>(saved_r1_) - offset; }

 private:
  PPCContext& ctx_;
  uint64_t saved_r1_;
  uint32_t locals_offset_;
};

// Reads argument `n` (9 for the ninth) inside a callee: the word in the caller's outgoing area.
inline uint32_t StackArgU32(const PPCContext& ctx, const uint8_t* base, uint32_t n) {
  return LoadU32(base, ctx.r1.u32 + GuestStackFrame::kHeaderSize + 8 * (n - 9) + 4);
}

// What a call answered: r3 and f1 as the callee left them.
struct CallResult {
  uint64_t r3;
  double f1;

  uint32_t u32() const { return static_cast<uint32_t>(r3); }
  int32_t s32() const { return static_cast<int32_t>(r3); }
  uint64_t u64() const { return r3; }
  uint8_t u8() const { return static_cast<uint8_t>(r3); }
  // A boolean result is the low byte of r3.
  bool boolean() const { return static_cast<uint8_t>(r3) != 0; }
  template <typename Record>
  GuestRef<Record> ref() const {
    return GuestRef<Record>(static_cast<uint32_t>(r3));
  }
  double f64() const { return f1; }
  float f32() const { return static_cast<float>(f1); }
};

namespace detail {

template <typename T>
constexpr bool kIsFloatArg = std::is_floating_point_v<T>;
template <typename T>
constexpr bool kIsIntArg = std::is_integral_v<T> || std::is_enum_v<T> || kIsGuestRef<T>;

template <typename T>
constexpr uint64_t IntArgBits(T value) {
  if constexpr (kIsGuestRef<T>) {
    return value.address();
  } else if constexpr (std::is_enum_v<T>) {
    return IntArgBits(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? 1 : 0;
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<uint64_t>(static_cast<int64_t>(value));  // sign-extended, as guest code
  } else {
    return static_cast<uint64_t>(value);
  }
}

template <typename... Args>
constexpr uint32_t CountFloatArgs() {
  return (0u + ... + (kIsFloatArg<Args> ? 1u : 0u));
}

// Places the arguments by position, as the guest's calling convention does: argument k (from 0)
// is in r(3 + k) when it is an integer and k < 8, in the outgoing area's slot k - 8 (r1 + 0x50 +
// 8(k - 8)) when it is an integer and k >= 8; floats take f1, f2, ... in order and leave their
// position's integer register or slot unwritten.
template <typename... Args>
void PlaceArgs(PPCContext& ctx, uint8_t* base, Args... args) {
  static_assert((... && (kIsIntArg<Args> || kIsFloatArg<Args>)),
                "guest arguments are integers, enums, guest references or floats");
  static_assert(CountFloatArgs<Args...>() <= 13, "at most 13 float arguments");
  uint32_t position = 0;
  uint32_t next_float = 0;
  [[maybe_unused]] auto place = [&](auto value) {
    using T = decltype(value);
    const uint32_t k = position++;
    if constexpr (kIsFloatArg<T>) {
      ctx.fpr(1 + next_float++).f64 = static_cast<double>(value);
    } else if (k < 8) {
      ctx.gpr(3 + k).u64 = IntArgBits(value);
    } else {
      StoreU64(base, ctx.r1.u32 + GuestStackFrame::kHeaderSize + 8 * (k - 8), IntArgBits(value));
    }
  };
  (place(args), ...);
}

template <typename... Args>
CallResult CallWith(PPCContext& ctx, uint8_t* base, PPCFunc* f, Args... args) {
  constexpr uint32_t count = sizeof...(Args);
  if constexpr (count > 8) {
    // Arguments past the eighth need an outgoing area: a frame of its own for this call.
    GuestStackFrame frame(ctx, base, 0, count - 8);
    PlaceArgs(ctx, base, args...);
    f(ctx, base);
  } else {
    PlaceArgs(ctx, base, args...);
    f(ctx, base);
  }
  return CallResult{ctx.r3.u64, ctx.f1.f64};
}

}  // namespace detail

// Calls the guest function `f` (`sub_G`) with typed arguments, placed by position: integers,
// enums and guest references in r3..r10 (signed values sign-extended, unsigned ones
// zero-extended) and past the eighth position in the outgoing area; floats and doubles in
// f1..f13, each still taking its position (so (a, x, b) with a float x puts b in r5). Answers
// r3 and f1. Write the
// registers by hand instead where a register must be left as it is or a result comes back in
// another register.
template <typename... Args>
CallResult Call(PPCContext& ctx, uint8_t* base, PPCFunc* f, Args... args) {
  return detail::CallWith(ctx, base, f, args...);
}

// The same call made from the guest return address `return_address`: the link register holds
// it during the call (as a hook acting at one call site expects) and is given back afterwards.
template <typename... Args>
CallResult CallFrom(PPCContext& ctx, uint8_t* base, uint32_t return_address, PPCFunc* f,
                    Args... args) {
  const uint64_t saved_lr = ctx.lr;
  ctx.lr = return_address;
  CallResult result = detail::CallWith(ctx, base, f, args...);
  ctx.lr = saved_lr;
  return result;
}

// Whether the current call was made from the guest return address `return_address`: the test a
// hook makes to act at one call site only.
inline bool CalledFrom(const PPCContext& ctx, uint32_t return_address) {
  return static_cast<uint32_t>(ctx.lr) == return_address;
}

// An indirect call of the guest address `target` with typed arguments.
template <typename... Args>
CallResult CallAddress(PPCContext& ctx, uint8_t* base, uint32_t target, Args... args) {
  detail::PlaceArgs(ctx, base, args...);
  static_assert(sizeof...(Args) <= 8, "stack arguments: use Call, or a GuestStackFrame");
  CallIndirect(ctx, base, target);
  return CallResult{ctx.r3.u64, ctx.f1.f64};
}

// Calls slot `slot` of the object's class table with r3 = object and the further arguments
// placed as Call places them (r4 onwards, f1 onwards).
template <typename... Args>
CallResult CallVirtualSlot(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot,
                           Args... args) {
  return CallAddress(ctx, base, VirtualSlot(base, object, slot), object, args...);
}

// Calls the class-table entry at byte offset `byte_offset` (a multiple of 4), likewise.
template <typename... Args>
CallResult CallVirtualOffset(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t byte_offset,
                             Args... args) {
  return CallAddress(ctx, base, LoadU32(base, LoadU32(base, object) + byte_offset), object,
                     args...);
}

// Reads a function's arguments in order, by position as Call placed them: integers and
// addresses from r3..r10 and then the caller's outgoing area, floats from f1..f13 (each float
// also passes over its position). For hooks and stand-ins.
class ArgReader {
 public:
  ArgReader(const PPCContext& ctx, const uint8_t* base) : ctx_(ctx), base_(base) {}

  uint64_t u64() {
    const uint32_t k = position_++;
    if (k < 8) return ctx_.gpr(3 + k).u64;
    return LoadU64(base_, ctx_.r1.u32 + GuestStackFrame::kHeaderSize + 8 * (k - 8));
  }
  uint32_t u32() { return static_cast<uint32_t>(u64()); }
  int32_t s32() { return static_cast<int32_t>(u64()); }
  uint8_t u8() { return static_cast<uint8_t>(u64()); }
  bool boolean() { return u8() != 0; }
  template <typename Record>
  GuestRef<Record> ref() {
    return GuestRef<Record>(u32());
  }
  double f64() {
    ++position_;
    return ctx_.fpr(1 + next_float_++).f64;
  }
  float f32() { return static_cast<float>(f64()); }

 private:
  const PPCContext& ctx_;
  const uint8_t* base_;
  uint32_t position_ = 0;
  uint32_t next_float_ = 0;
};

}  // namespace rex::ppc
