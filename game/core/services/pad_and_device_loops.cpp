// The per-frame pad poll and the worker thread routine of a file device.
#include <cstdint>

#include "game/core/services/file_request.h"
#include "game/core/services/pad_state.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {
constexpr uint32_t kPadUpdateOffset = 4;  // class-table byte offset of a pad record
constexpr uint32_t kNoTimeLimit = 0xFFFFFFFF;
}  // namespace

// Polls the controllers into the pad table r3 and lets every bound pad record update itself, in
// port order.
PPC_FUNC_IMPL(__imp__sub_8236AAD8) {
  const uint32_t table = ctx.r3.u32;
  rex::ppc::Call(ctx, base, sub_82360D70, table);
  for (uint32_t p = 0; p < kPortCount; ++p) {
    const uint32_t record = rex::LoadU32(base, table + kPortPads + 4 * p);
    if (record != 0) rex::ppc::CallVirtualOffset(ctx, base, record, kPadUpdateOffset);
  }
}

// Worker thread of the file device r3: serves one step of the next pending request at a time and
// sleeps on the request event while none is pending. Never returns.
PPC_FUNC_IMPL(__imp__sub_8236A580) {
  const rex::GuestRef<FileWorker> device(ctx.r3.u32);
  for (;;) {
    const uint32_t slot = rex::ppc::Call(ctx, base, sub_82360468, device.address()).u32();
    if (slot != 0) {
      rex::ppc::Call(ctx, base, sub_823602F8, slot);
    } else {
      rex::ppc::Call(ctx, base, sub_825AFD00, kWorkerWakeEvent.Load(base, device), kNoTimeLimit);
    }
  }
}
