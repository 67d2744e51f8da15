// Requests of the rankings client kept by the Quillnet interface: thin queries, list requests
// with a prepared and selected query, and the release of the client.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using rex::ppc::Call;

namespace {

constexpr uint32_t kStatusSlot = 3;
constexpr uint32_t kClient = 4576;
constexpr uint32_t kGenericCompletion = 0x8236E188;
constexpr uint32_t kBusyStatus = 2;

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
         (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

uint32_t Status(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::CallVirtualSlot(ctx, base, m.address(), kStatusSlot).u32();
}

// Calls a client query with the client in place of the interface and the caller's further
// arguments as they are.
rex::ppc::CallResult Forward(PPCContext& ctx, uint8_t* base, PPCFunc* function) {
  const uint32_t client = rex::LoadU32(base, ctx.r3.u32 + kClient);
  return Call(ctx, base, function, client, ctx.r4.u64, ctx.r5.u64, ctx.r6.u64, ctx.r7.u64,
              ctx.r8.u64, ctx.r9.u64, ctx.r10.u64);
}

// Prepares and selects the query (a, b, c); when selected, starts the request and sends it with
// the four words. 1 when the selection or the send is refused, else the status.
uint32_t ListRequest(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t a, uint32_t b,
                     uint32_t c, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  const uint32_t client = rex::LoadU32(base, m + kClient);
  Call(ctx, base, sub_82407C70, client, 1);
  if (Call(ctx, base, sub_82407B20, client, a, b, c).u32() != 0) return 1;
  kManagerBusy.Store(base, m, 1);
  kManagerDone.Store(base, m, 0);
  kManagerFailed.Store(base, m, 0);
  kManagerLossPending.Store(base, m, 0);
  kManagerLobbyError.Store(base, m, 0);
  kManagerStatusText.Store(base, m, kDefaultStatusText);
  if (Call(ctx, base, sub_82407CF8, client, 0u, w0, w1, w2, w3, kGenericCompletion, m).u32() != 0) {
    return 1;
  }
  return Status(ctx, base, m);
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_823676A8) {
  const int32_t v = Forward(ctx, base, sub_824080A8).s32();
  ctx.r3.s64 = v < 0 ? 0 : v;
}

// r3 = interface, r4 = index: the category entry's value, or -1.
PPC_FUNC_IMPL(__imp__sub_823691B0) {
  const int32_t v = Forward(ctx, base, sub_82407870).s32();
  ctx.r3.s64 = v < 0 ? -1 : v;
}

PPC_FUNC_IMPL(__imp__sub_82369210) {
  const int32_t v = Forward(ctx, base, sub_82408058).s32();
  ctx.r3.s64 = v < 0 ? -1 : v;
}

// Progress ratio of the client's transfer, as the client answers it.
PPC_FUNC_IMPL(__imp__sub_823693C0) { ctx.r3.u64 = Forward(ctx, base, sub_82408278).u64(); }

PPC_FUNC_IMPL(__imp__sub_823693C8) {
  const uint32_t client = rex::LoadU32(base, ctx.r3.u32 + kClient);
  ctx.r3.u64 = Call(ctx, base, sub_82408468, client, 0, -91).u64();
}

// r3 = interface, r4..r8 = a, b, c, d, e.
PPC_FUNC_IMPL(__imp__sub_8236EA38) {
  const OnlineManagerRef m(ctx.r3.u32);
  ctx.r3.u64 =
      ListRequest(ctx, base, m, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32, 0, 0);
}

// r3 = interface, r4..r7 = a, b, c, d.
PPC_FUNC_IMPL(__imp__sub_8236EB08) {
  const OnlineManagerRef m(ctx.r3.u32);
  ctx.r3.u64 = ListRequest(ctx, base, m, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32,
                           static_cast<uint32_t>(-93), ctx.r7.u32, 0, 0);
}

// r3 = interface, r4..r10 = a..f, ninth argument g.
PPC_FUNC_IMPL(__imp__sub_8236EBD0) {
  rex::ppc::ArgReader args(ctx, base);
  const OnlineManagerRef m(args.u32());
  uint32_t v[7];
  for (uint32_t& x : v) x = args.u32();
  ctx.r3.u64 = ListRequest(ctx, base, m, v[0], v[1], v[2], v[3], v[6], v[4], v[5]);
}

// r3 = interface, r4..r6 = a, b, c: sent with a one-entry list holding an empty text.
PPC_FUNC_IMPL(__imp__sub_8236ECA8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32, c = ctx.r6.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t list = frame.local(0);
  const uint32_t text = frame.local(8);
  rex::StoreU8(base, text, 0);
  rex::StoreU32(base, list, text);
  ctx.r3.u64 = ListRequest(ctx, base, m, a, b, c, 0, 1, list, 1);
}

// r3 = interface: settles a request of the client, destroys it. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_823690B0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t client = rex::LoadU32(base, m + kClient);
  if (client != 0) {
    if (Status(ctx, base, m) != kBusyStatus) {
      if (Call(ctx, base, sub_82407698, client, FourCC("cate")).u32() == 0) {
        kManagerDone.Store(base, m, 1);
      } else if (Call(ctx, base, sub_82407698, client, FourCC("list")).u32() == 0) {
        kManagerDone.Store(base, m, 1);
      }
    }
    Call(ctx, base, sub_824084F8, client);
    rex::StoreU32(base, m + kClient, 0);
    kManagerByte3660.Store(base, m, 0);
  }
  ctx.r3.u64 = Status(ctx, base, m);
}
