// Peer message sequencing: which messages pass the duplicate filter, the filter itself, the
// matching of acknowledgements with queued reliable messages, and the start and release of the
// network manager and the reset of one peer connection.
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "game/core/services/network/tick_arithmetic.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

using MessageRef = rex::GuestRef<PeerMessage>;

constexpr uint32_t kManagerStarted = 2;
constexpr uint32_t kManagerRunning = 28;
constexpr uint32_t kManagerReleased = 56;
constexpr uint8_t kNoSessionTag = 255;
constexpr uint32_t kLinkDoneFunction = 0x8236C158;  // clears a sent buffer's pending bit
constexpr uint32_t kLinkDoneField = 60;             // of the session's link object
constexpr uint32_t kDefaultAddressText = 0x82046A74;

}  // namespace

// r3 = message header: 1 when it passes the duplicate filter (replies and long-header types).
PPC_FUNC_IMPL(__imp__sub_8236C008) {
  const MessageRef message(ctx.r3.u32);
  if (kMessageKind.Load(base, message) & (kKindAck | kKindReject)) {
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = Call(ctx, base, sub_823647D0, kMessageType.Load(base, message)).boolean() ? 1 : 0;
}

// r3 = manager, r4 = message header, r5 = sender id: 1 for a repeat or an older message of the
// sender and type (drop), 0 for a new one, whose stamp is recorded.
PPC_FUNC_IMPL(__imp__sub_8236C278) {
  const ManagerRef m(ctx.r3.u32);
  const MessageRef message(ctx.r4.u32);
  const uint32_t sender = ctx.r5.u32;
  const uint16_t h = kMessageSequence.Load(base, message);
  Call(ctx, base, sub_82365A40, m, sender, h);
  if ((kMessageKind.Load(base, message) & kKindReliable) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t type = kMessageType.Load(base, message);
  int marked = -1;
  for (int d = 0; d < kDuplicateEntries; ++d) {
    const DuplicateEntry& e = *rex::GuestRef<DuplicateEntry>(DuplicateEntryAt(m, d)).get(base);
    if (e.sender != sender || e.type != type) continue;
    const uint16_t u = static_cast<uint16_t>(static_cast<uint32_t>(e.sequence));
    if (u == h || !network_ticks::Newer(h, u)) {
      ctx.r3.u64 = 1;
      return;
    }
    marked = d;
  }
  if (marked < 0) {
    const uint32_t reuse = kNextDuplicate.Load(base, m);
    marked = reuse < kDuplicateEntries ? static_cast<int>(reuse) : 0;
    kNextDuplicate.Store(base, m, marked + 1 == kDuplicateEntries ? 0 : marked + 1);
  }
  DuplicateEntry& e = *rex::GuestRef<DuplicateEntry>(DuplicateEntryAt(m, marked)).get(base);
  e.sender = sender;
  e.sequence = h;
  e.type = type;
  ctx.r3.u64 = 0;
}

// r3 = manager, r4 = message header: 1 for an acknowledgement, which marks the first waiting
// queue entry it answers (when the session tag matches); 0 otherwise.
PPC_FUNC_IMPL(__imp__sub_8236C450) {
  const ManagerRef m(ctx.r3.u32);
  const MessageRef message(ctx.r4.u32);
  if ((kMessageKind.Load(base, message) & kKindAck) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (kMessageTag.Load(base, message) == kSessionTag.Load(base, m)) {
    const uint16_t sequence = kMessageSequence.Load(base, message);
    const uint8_t type = kMessageType.Load(base, message);
    const uint32_t peer = kMessageReceiver.Load(base, message);
    for (int q = 0; q < kReliableQueueLength; ++q) {
      ReliableEntry& e = *rex::GuestRef<ReliableEntry>(ReliableEntryAt(m, q)).get(base);
      if (e.done == 0 && e.sequence == sequence && e.type == type && e.receiver == peer) {
        e.done = 1;
        break;
      }
    }
  }
  ctx.r3.u64 = 1;
}

// r3 = manager, r4 = session link object, r5..r10 = parameters a..f, ninth argument g: starts
// the manager, or restarts it with new parameters. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8236C170) {
  rex::ppc::ArgReader args(ctx, base);
  const ManagerRef m(args.u32());
  const uint32_t link = args.u32();
  const uint32_t a = args.u32();
  args.u32();  // b
  const uint32_t c = args.u32();
  const uint32_t d = args.u32();
  const uint32_t e = args.u32();
  const uint32_t f = args.u32();
  const uint32_t g = args.u32();
  const uint32_t state = kManagerState.Load(base, m);
  if (state == kManagerInitialised || state == kManagerReleased) {
    Call(ctx, base, sub_82365460, m);
    kCommLink.Store(base, m, link);
    kAddressChangeFunction.Store(base, m, c);
    kManagerEnabled.Store(base, m, 1);
    kSessionTag.Store(base, m, kNoSessionTag);
    rex::StoreU32(base, link + kLinkDoneField, kLinkDoneFunction);
    kManagerState.Store(base, m, kManagerStarted);
  } else if (state != kManagerStarted) {
    kListSettled.Store(base, m, 1);
    ctx.r3.u64 = 1;
    return;
  }
  const auto nat = kNatData.In(m);
  kNatOwner.Store(base, nat, m);
  rex::StoreU32(base, nat + 8, a);
  rex::StoreU32(base, nat + 12, d);
  rex::StoreU32(base, nat + 16, e);
  rex::StoreU32(base, nat + 20, f);
  rex::StoreU32(base, nat + 24, g);
  kNatLobbySession.Store(base, nat, 0);
  kNatConnectionManager.Store(base, nat, 0);
  kManagerState.Store(base, m, kManagerRunning);
  kListSettled.Store(base, m, 1);
  ctx.r3.u64 = 1;
}

// r3 = manager: releases the peers and the lobby session object. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8236C228) {
  const ManagerRef m(ctx.r3.u32);
  Call(ctx, base, sub_82365460, m);
  kCommLink.Store(base, m, 0);
  const auto nat = kNatData.In(m);
  const uint32_t session = kNatLobbySession.Load(base, nat);
  if (session != 0) {
    Call(ctx, base, sub_8240D320, session);
    kNatLobbySession.Store(base, nat, 0);
  }
  kManagerState.Store(base, m, kManagerReleased);
  ctx.r3.u64 = 1;
}

// r3 = player: no peer, no address, empty message tables.
PPC_FUNC_IMPL(__imp__sub_8236C0F0) {
  const PlayerRef p(ctx.r3.u32);
  kPlayerLink.Store(base, p, 0);
  kPlayerId.Store(base, p, kNoPlayer);
  Call(ctx, base, sub_8259D2A0, p + kPlayerAddressText, kDefaultAddressText, 16u);
  kPlayerAddress.Store(base, p, 0xFFFFFFFF);
  kPlayerPort.Store(base, p, 0xFFFFFFFF);
  Call(ctx, base, sub_82364D78, p);
}
