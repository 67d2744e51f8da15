// Fills and copies of the console system library's own C runtime, over the same guest-memory
// helpers as memset and memcpy.
#include "guest_text.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

// Memory fill: r3 = destination, r4 = byte value, r5 = length; returns the destination.
PPC_FUNC_IMPL(__imp__sub_825AE488) {
  const uint32_t dest = ctx.r3.u32;
  sdk::crt::FillBytes(base, dest, ctx.r4.u8, ctx.r5.u32, {"memory fill", 0x825AE488});
  ctx.r3.u64 = dest;
}

// Byte fill: r3 = destination, r4 = byte value, r5 = count; returns the destination.
PPC_FUNC_IMPL(__imp__sub_825AFA00) {
  const uint32_t dest = ctx.r3.u32;
  sdk::crt::FillBytes(base, dest, ctx.r4.u8, ctx.r5.u32, {"byte fill", 0x825AFA00});
  ctx.r3.u64 = dest;
}

// Memory copy: r3 = destination, r4 = source, r5 = count; returns the destination. Overlapping
// ranges end as a move leaves them.
PPC_FUNC_IMPL(__imp__sub_825AE948) {
  const uint32_t dest = ctx.r3.u32;
  sdk::crt::MoveBytes(base, dest, ctx.r4.u32, ctx.r5.u32, {"memory copy", 0x825AE948});
  ctx.r3.u64 = dest;
}
