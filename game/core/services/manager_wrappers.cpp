// Online manager wrappers over the list view and the record table, callback setters, small
// accessors, the release of the manager's connection words and the shut-down of a peer record.
#include <cstdint>

#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kEntryCountSlot = 78;
constexpr uint32_t kEntryReady = 0x01000000;
constexpr uint32_t kEntryRecordSize = 16;

constexpr rex::Field<OnlineManager, uint32_t> kManagerChatCallback{4552};
constexpr rex::Field<OnlineManager, uint32_t> kManagerChatContext{4556};

// Peer record.
constexpr uint32_t kPeerConnection = 112;
constexpr uint32_t kPeerSocket = 216;
constexpr uint32_t kPeerByte64 = 64;

uint32_t View(const uint8_t* base, OnlineManagerRef m) { return kManagerListView.Load(base, m); }
int32_t EntryCount(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::CallVirtualSlot(ctx, base, m.address(), kEntryCountSlot).s32();
}
uint64_t NotBelowMinusOne(int32_t v) { return static_cast<uint32_t>(v < 0 ? -1 : v); }

}  // namespace

// The list view's entry count (-1 for any refusal).
PPC_FUNC_IMPL(__imp__sub_82369180) {
  const OnlineManagerRef m(ctx.r3.u32);
  ctx.r3.u64 = NotBelowMinusOne(rex::ppc::Call(ctx, base, sub_824077B8, View(base, m)).s32());
}

// One entry query of the list view: r4 = index, r5 onwards passed on (-1 for any refusal).
PPC_FUNC_IMPL(__imp__sub_823691E0) {
  const OnlineManagerRef m(ctx.r3.u32);
  ctx.r3.u64 = NotBelowMinusOne(rex::ppc::Call(ctx, base, sub_82407998, View(base, m), ctx.r4.u32,
                                               ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32,
                                               ctx.r9.u32, ctx.r10.u32)
                                    .s32());
}

// Per-entry values: r4 = index, r5 to r7 passed on. r3 = 2 when produced, else 1.
PPC_FUNC_IMPL(__imp__sub_82369240) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t index = ctx.r4.s32;
  const uint32_t a = ctx.r5.u32, b = ctx.r6.u32, c = ctx.r7.u32;
  if (index < 0 || index >= EntryCount(ctx, base, m)) {
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 =
      rex::ppc::Call(ctx, base, sub_824082C8, View(base, m), a, index, b, c).u32() != 0 ? 2 : 1;
}

// The first entry whose state has the ready bit, or -1.
PPC_FUNC_IMPL(__imp__sub_82369320) {
  const OnlineManagerRef m(ctx.r3.u32);
  rex::ppc::GuestStackFrame frame(ctx, base, kEntryRecordSize);
  const uint32_t record = frame.local();
  for (int32_t j = 0; j < EntryCount(ctx, base, m); ++j) {
    if (rex::ppc::Call(ctx, base, sub_824081B8, View(base, m), j, record).u32() != 0) break;
    if ((rex::LoadU32(base, record) & kEntryReady) != 0) {
      ctx.r3.u64 = static_cast<uint32_t>(j);
      return;
    }
  }
  ctx.r3.u64 = 0xFFFFFFFFu;
}

// Record lookup in the record table: r4 to r6 passed on. r3 = the status-changed answer after a
// hit, else 1.
PPC_FUNC_IMPL(__imp__sub_823694B0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t found = rex::ppc::Call(ctx, base, sub_824109D0, kManagerRecordTable.Load(base, m),
                                        0u, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32)
                             .u32();
  if (found == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  rex::ppc::CallVirtualSlot(ctx, base, m.address(), kManagerStatusChangedSlot);
}

// Chat-message callback pair: r4 = function, r5 = argument. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82368578) {
  const OnlineManagerRef m(ctx.r3.u32);
  kManagerChatCallback.Store(base, m, ctx.r4.u32);
  kManagerChatContext.Store(base, m, ctx.r5.u32);
  ctx.r3.u64 = 1;
}

// User-set hit callback pair: r4 = function, r5 = argument.
PPC_FUNC_IMPL(__imp__sub_82369910) {
  const OnlineManagerRef m(ctx.r3.u32);
  kManagerUserSetHit.Store(base, m, ctx.r4.u32);
  kManagerUserSetHitContext.Store(base, m, ctx.r5.u32);
}

// Stores r4 and r5 at +224 and +228 of the object r3. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8236A0B0) {
  rex::StoreU32(base, ctx.r3.u32 + 224, ctx.r4.u32);
  rex::StoreU32(base, ctx.r3.u32 + 228, ctx.r5.u32);
  ctx.r3.u64 = 0;
}

// Stores r4 at +4 of the object r3. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8236A108) {
  rex::StoreU32(base, ctx.r3.u32 + 4, ctx.r4.u32);
  ctx.r3.u64 = 1;
}

// Stores 0 at the address r5. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8236A0D8) {
  rex::StoreU32(base, ctx.r5.u32, 0);
  ctx.r3.u64 = 0;
}

// The downloaded buffer of the manager r3.
PPC_FUNC_IMPL(__imp__sub_823695D0) {
  ctx.r3.u64 = kManagerDownload.Load(base, OnlineManagerRef(ctx.r3.u32));
}

// The word at +400 of the object r3.
PPC_FUNC_IMPL(__imp__sub_82369DE8) { ctx.r3.u64 = rex::LoadU32(base, ctx.r3.u32 + 400); }

// Does nothing.
PPC_FUNC_IMPL(__imp__sub_82368148) {}

// Clears the connection words of the manager r3 and releases it.
PPC_FUNC_IMPL(__imp__sub_8236AE58) {
  const OnlineManagerRef m(ctx.r3.u32);
  kManagerConnection.Store(base, m, 0);
  kManagerConnection2.Store(base, m, 0);
  rex::ppc::Call(ctx, base, sub_82366690, m);
}

// Shut-down of the peer record r3: its socket and its connection object.
PPC_FUNC_IMPL(__imp__sub_8236AD40) {
  const uint32_t peer = ctx.r3.u32;
  if (rex::LoadU32(base, peer + kPeerSocket) != 0xFFFFFFFFu) {
    rex::ppc::Call(ctx, base, sub_823612D0, peer);
  }
  const uint32_t connection = rex::LoadU32(base, peer + kPeerConnection);
  if (connection != 0) {
    rex::ppc::Call(ctx, base, sub_8240A848, connection);
    rex::ppc::Call(ctx, base, sub_8240AFD8, connection, 0u);
  }
  rex::StoreU32(base, peer + kPeerConnection, 0);
  rex::StoreU8(base, peer + kPeerByte64, 0);
}
