// Start of the front-end runtime: the front-end heap on a per-code memory block of the
// framework, then the movie runtime.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

constexpr uint32_t kRequested = 1, kWaitingForBlock = 2, kHeapCreated = 3, kHeapReady = 4,
                   kRunning = 28, kStopped = 56;

// One start step on the memory block of `code`; true when the runtime runs or there was nothing
// to do, false to be called again. `record_created` keeps the created heap as its own state.
bool StartStep(PPCContext& ctx, uint8_t* base, rex::GuestRef<FrontEndData> data, uint32_t code,
               bool record_created) {
  uint32_t s = kRuntimeState.Load(base, data);
  if (s < kRequested || s > kStopped) return true;
  if (s != kRunning) {
    if (s >= kHeapReady && s < kStopped) return true;
    const auto heap = kFrontEndHeap.In(data);
    if (s == kRequested || s == kStopped) {
      s = kWaitingForBlock;
      kRuntimeState.Store(base, data, s);
    }
    if (s == kWaitingForBlock) {
      const uint32_t block =
          Call(ctx, base, sub_8210CF48, main_game::kFrameworkServices, code, 0u).u32();
      if (block == 0) return false;
      const uint32_t size =
          Call(ctx, base, sub_8210D3F0, main_game::kFrameworkServices, code).u32();
      Call(ctx, base, sub_82347808, heap, block, size);
      if (record_created) kRuntimeState.Store(base, data, kHeapCreated);
    }
    if (Call(ctx, base, sub_82347868, heap).u32() == 0) return false;
    kRuntimeState.Store(base, data, kHeapReady);
  }
  Call(ctx, base, sub_82426BD0, 0x10000u, 0x4000u, 0x10000u, 0x4000u);
  Call(ctx, base, sub_821F52C0);
  kRuntimeState.Store(base, data, kRunning);
  kFrontEndActive.Store(base, data, 0);
  for (uint32_t i = 0; i < kServiceCount; ++i) rex::StoreU32(base, data + kServiceTable + 4 * i, 0);
  return true;
}

}  // namespace

// Start step on code 26's block: r3 = `FrontEndData`; r3 = 1 when the runtime runs or there was
// nothing to do, 0 to be called again. A call while running sets the runtime up again.
PPC_FUNC_IMPL(__imp__sub_821F5820) {
  const rex::GuestRef<FrontEndData> data(ctx.r3.u32);
  ctx.r3.u64 = StartStep(ctx, base, data, 26, true) ? 1 : 0;
}
