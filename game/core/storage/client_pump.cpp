// The storage client's pump, once per frame: it watches for the removal of the device the game
// uses, takes at most one posted result and hands it to the handler of the running operation.
#include "game/core/storage/handler_steps.h"
#include "game/core/storage/worker_support.h"
#include "rex/kernel/notifications.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage_service;

namespace {

constexpr uint32_t kTakeResultSlot = 20;
constexpr uint32_t kDevicesChanged = 11;
constexpr uint32_t kWatchAnswer = 0x100;

}  // namespace

// Pump of the client behind a facade: (facade, elapsed milliseconds).
PPC_FUNC_IMPL(__imp__sub_820905C0) {
  ctx.r3.u64 =
      ppc::Call(ctx, base, sub_820948B8, ClientOf(base, ctx.r3.u32).address(), ctx.r4.u32).u32();
}

// Pump: (client, elapsed milliseconds) -> the operation state after the handler (0x100 for a
// storage check under the device watch).
PPC_FUNC_IMPL(__imp__sub_820948B8) {
  const ClientRef client(ctx.r3.u32);
  const uint32_t elapsed = ctx.r4.u32;
  if (kClientWatchFlag.Load(base, client)) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t id_out = frame.local(), param_out = frame.local(4);
    StoreU32(base, id_out, 0);
    const bool taken = ppc::Call(ctx, base, __imp__XNotifyGetNext,
                                 kDeviceListener.Load(base, Context(base)), 0u, id_out, param_out)
                           .u32() != 0;
    const uint32_t watched = LoadU32(base, client + kClientWatchedDevice);
    if (taken && LoadU32(base, id_out) == kDevicesChanged && watched != 0 &&
        ppc::Call(ctx, base, sub_825AF1B0, watched, 0u).u32() != 0) {
      DeviceLost(ctx, base, client);
    }
  }
  if (kOperationState.Load(base, client) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t result =
      ppc::CallVirtualSlot(ctx, base, ServiceOf(base, client), kTakeResultSlot, elapsed).u32();
  const uint32_t state = kOperationState.Load(base, client);
  if (result != 0 && state - 1 <= 127) {
    PPCFunc* handler = nullptr;
    switch (state) {
      case 1:
        handler = sub_82092DD0;
        break;
      case 2:
        handler = sub_82092A38;
        break;
      case 4:
      case 8:
        handler = sub_82092F08;
        break;
      case 16:
        handler = sub_820932C0;
        break;
      case 32:
        handler = sub_82093AF8;
        break;
      case 64:
        handler = sub_82093ED8;
        break;
      case 128:
        handler = sub_82094388;
        break;
      default:
        break;
    }
    if (handler) ppc::Call(ctx, base, handler, client.address(), result);
  }
  const uint32_t after = kOperationState.Load(base, client);
  ctx.r3.u64 = (kWatchMode.Load(base, client) == 1 && after == 1) ? kWatchAnswer : after;
}
