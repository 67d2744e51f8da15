// Thin routes to the console's services and the networking layer: the system notification
// listener's creation, a user context request, sending on and closing a peer's socket, and two
// controls of the connection manager.
#include <cstdint>

#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

// Notification listener.
constexpr uint32_t kListenerId = 4;
constexpr uint32_t kListenerParameter = 8;
constexpr uint32_t kListenerStop = 12;
constexpr uint32_t kListenerHandle = 16;

constexpr uint32_t kPeerSocket = 216;  // -1 when closed
constexpr uint32_t kNoSocket = 0xFFFFFFFF;

constexpr uint32_t kSelectorFlags = 0x73666C67;  // 'sflg'
constexpr uint32_t kSelectorSlot = 0x736C6F74;   // 'slot'

}  // namespace

// Creates the notification listener r3 for the area mask r4. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82361A30) {
  const uint32_t listener = ctx.r3.u32;
  const uint64_t areas = ctx.r4.u64;
  rex::StoreU32(base, listener + kListenerId, 0);
  rex::StoreU32(base, listener + kListenerParameter, 0);
  rex::StoreU8(base, listener + kListenerStop, 0);
  const uint32_t handle = rex::ppc::Call(ctx, base, sub_825AF9F8, areas).u32();
  rex::StoreU32(base, listener + kListenerHandle, handle);
  ctx.r3.u64 = 1;
}

// Sets a user context through the console's system message request: r4 = user index, r5 =
// context id, r6 = value. r3 = the request's result.
PPC_FUNC_IMPL(__imp__sub_82361460) {
  rex::ppc::Call(ctx, base, sub_825AEA88, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

// Sends r5 bytes from r4 on the socket of the peer record r3. r3 = the socket call's result.
PPC_FUNC_IMPL(__imp__sub_82361218) {
  const uint32_t peer = ctx.r3.u32;
  rex::ppc::Call(ctx, base, sub_82420B80, rex::LoadU32(base, peer + kPeerSocket), ctx.r4.u32,
                 ctx.r5.u32, 0u);
}

// Closes the socket of the peer record r3; the record holds no socket afterwards. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_823612D0) {
  const uint32_t peer = ctx.r3.u32;
  const int32_t result =
      rex::ppc::Call(ctx, base, sub_824209B0, rex::LoadU32(base, peer + kPeerSocket)).s32();
  if (result < 0) rex::ppc::Call(ctx, base, sub_82420BB8);  // fetched, not used
  rex::StoreU32(base, peer + kPeerSocket, kNoSocket);
  ctx.r3.u64 = 0;
}

// Connection-manager control 'sflg' with the value r4 for the manager r3.
PPC_FUNC_IMPL(__imp__sub_82361690) {
  const OnlineManagerRef manager(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82587790, kManagerConnection.Load(base, manager), kSelectorFlags,
                 ctx.r4.u32, 0u, 0u);
}

// Connection-manager control 'slot' with r4 and r5 for the manager r3.
PPC_FUNC_IMPL(__imp__sub_823616B0) {
  const OnlineManagerRef manager(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82587790, kManagerConnection.Load(base, manager), kSelectorSlot,
                 ctx.r4.u32, ctx.r5.u32, 0u);
}
