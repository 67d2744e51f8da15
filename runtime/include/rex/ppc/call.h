// Calls as translated code makes them: indirect calls through the indirection table, virtual
// calls by slot or by byte offset, and guest stack frames for locals whose address a callee needs.
#pragma once

#include <cstdint>
#include <cstring>

#include "rex/memory/be.h"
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

// Calls slot `slot` of the object's class table with r3 = object.
inline void CallVirtualSlot(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t slot) {
  uint32_t target = VirtualSlot(base, object, slot);
  ctx.r3.u64 = object;
  CallIndirect(ctx, base, target);
}

// Calls the class-table entry at byte offset `byte_offset` (a multiple of 4) with r3 = object.
inline void CallVirtualOffset(PPCContext& ctx, uint8_t* base, uint32_t object,
                              uint32_t byte_offset) {
  uint32_t target = LoadU32(base, LoadU32(base, object) + byte_offset);
  ctx.r3.u64 = object;
  CallIndirect(ctx, base, target);
}

// A guest stack frame for the duration of a scope: reserves room below r1 for the outgoing
// argument area (arguments past the eighth, one 8-byte slot each from r1 + 0x50) and for
// locals, stores the back chain, and gives r1 back on every path.
class GuestStackFrame {
 public:
  static constexpr uint32_t kHeaderSize = 0x50;

  GuestStackFrame(PPCContext& ctx, uint8_t* base, uint32_t locals_size, uint32_t outgoing_args = 0)
      : ctx_(ctx), saved_r1_(ctx.r1.u64) {
    uint32_t old_sp = static_cast<uint32_t>(saved_r1_);
    locals_offset_ = (kHeaderSize + 8 * outgoing_args + 15) & ~15u;
    uint32_t size = (locals_offset_ + locals_size + 15) & ~15u;
    uint32_t sp = (old_sp - size) & ~15u;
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

 private:
  PPCContext& ctx_;
  uint64_t saved_r1_;
  uint32_t locals_offset_;
};

// Reads argument `n` (9 for the ninth) inside a callee: the word in the caller's outgoing area.
inline uint32_t StackArgU32(const PPCContext& ctx, const uint8_t* base, uint32_t n) {
  return LoadU32(base, ctx.r1.u32 + GuestStackFrame::kHeaderSize + 8 * (n - 9) + 4);
}

}  // namespace rex::ppc
