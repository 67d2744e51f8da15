// The current UTC date, the raw performance count, the main thread's slot with a real handle of
// it, and the setters of two start-up state globals.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

// The console's system-time record: year, month, day of week, day, hour, minute, second and
// millisecond, 16 bits each.
constexpr uint32_t kSystemTimeSize = 16;
constexpr uint32_t kSystemTimeFields[6] = {0, 2, 6, 8, 10, 12};

constexpr uint32_t kThreadSlots = 0x82D2A978;  // 8 × {handle, id}
constexpr uint32_t kThreadSlotCount = 8;
constexpr uint32_t kThreadSlotSize = 8;
constexpr uint32_t kCurrentThreadHandle = 0xFFFFFFFE;

constexpr uint32_t kStartupFlag = 0x82697954;   // u8
constexpr uint32_t kStartupValue = 0x82D2AE2C;  // u32

}  // namespace

// r3 = `DateRecord` to fill with the current UTC date and time.
PPC_FUNC_IMPL(__imp__sub_82360F70) {
  const uint32_t record = ctx.r3.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kSystemTimeSize);
  const uint32_t now = frame.local();
  rex::ppc::Call(ctx, base, sub_825AFF50, now);
  for (uint32_t k = 0; k < 6; ++k) {
    rex::StoreU16(base, record + 2 * k, rex::LoadU16(base, now + kSystemTimeFields[k]));
  }
}

// Stores the 64-bit performance count at r3.
PPC_FUNC_IMPL(__imp__sub_823610A0) { rex::ppc::Call(ctx, base, sub_825B01B8, ctx.r3.u32); }

// Registers the calling thread as the main thread: its id and a real handle in slot 0. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_82360FD0) {
  for (uint32_t i = 0; i < kThreadSlotCount; ++i) {
    rex::StoreU32(base, kThreadSlots + kThreadSlotSize * i, 0);
  }
  const uint32_t id = rex::ppc::Call(ctx, base, sub_825AF9E8).u32();
  rex::StoreU32(base, kThreadSlots + 4, id);
  rex::ppc::Call(ctx, base, sub_825B0170, 0u, kCurrentThreadHandle, 0u, kThreadSlots, 0u, 0u, 0u);
  ctx.r3.u64 = 0;
}

// Closes the main thread's handle.
PPC_FUNC_IMPL(__imp__sub_82361048) {
  rex::ppc::Call(ctx, base, sub_825AED30, rex::LoadU32(base, kThreadSlots));
}

// Start-up state: value 0, flag 1.
PPC_FUNC_IMPL(__imp__sub_82361058) {
  rex::StoreU32(base, kStartupValue, 0);
  rex::StoreU8(base, kStartupFlag, 1);
}

// Start-up state: r4 as the value, the low byte of r3 as the flag. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82361078) {
  rex::StoreU32(base, kStartupValue, ctx.r4.u32);
  rex::StoreU8(base, kStartupFlag, ctx.r3.u8);
  ctx.r3.u64 = 1;
}

// Start-up state value r3.
PPC_FUNC_IMPL(__imp__sub_82361090) { rex::StoreU32(base, kStartupValue, ctx.r3.u32); }
