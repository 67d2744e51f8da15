// The send step: reliable messages resent for too long are given up, cancelled ones retired,
// and each player's pending messages sent (state messages) or queued (reliable ones), with every
// queued message resent until it is done. Also the answer step of the players' link probes.
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "game/core/services/network/peer_format.h"
#include "game/core/services/network/tick_arithmetic.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

using MessageRef = rex::GuestRef<PeerMessage>;

constexpr uint32_t kManagerRunning = 28;
constexpr uint32_t kLinkSendSlot = 3;  // (link, buffer, length, address, port) -> 0 = not sent
constexpr uint16_t kResendInterval = 10;
constexpr uint16_t kGiveUpSpan = 3600;
constexpr uint32_t kNotSent = 0xFFFFFFFF;

// Link probe entries: the outgoing type-1 message at +0 with values at +8 and +12, the newest
// received copy at +16 with values at +24 and +28.
constexpr uint32_t kProbeEntrySize = 48;
constexpr uint32_t kProbeCopy = 16;
constexpr uint8_t kProbeType = 1;

ReliableEntry& Entry(uint8_t* base, ManagerRef m, int q) {
  return *rex::GuestRef<ReliableEntry>(ReliableEntryAt(m, q)).get(base);
}

void ClearBits(uint8_t* base, uint32_t message, uint8_t bits) {
  rex::StoreU8(base, message, rex::LoadU8(base, message) & ~bits);
}

// Sends through the player's link; a refused send stops all sending to the player.
void SendToPlayer(PPCContext& ctx, uint8_t* base, PlayerRef p, uint32_t buffer, uint32_t length) {
  const bool sent =
      rex::ppc::CallVirtualSlot(ctx, base, kPlayerLink.Load(base, p), kLinkSendSlot, buffer, length,
                                kPlayerAddress.Load(base, p), kPlayerPort.Load(base, p))
          .boolean();
  if (!sent) kPlayerSendFailed.Store(base, p, 1);
}

// A queued message that will not be sent any more: its copy is no longer prepared.
bool Retirable(const uint8_t* base, const ReliableEntry& e) {
  return (rex::LoadU8(base, e.copy) & kMessagePending) == 0;
}

}  // namespace

// r3 = player: sends its pending messages and (re)sends the queued reliable messages for it.
PPC_FUNC_IMPL(__imp__sub_82370F60) {
  const PlayerRef p(ctx.r3.u32);
  if (kPlayerSendFailed.Load(base, p) != 0) return;
  const ManagerRef m = kPlayerManager.Load(base, p);
  const uint32_t id = kPlayerId.Load(base, p);
  const int32_t count = kPlayerTypeCount.Load(base, p);
  for (int32_t k = 0; k < count && k < kMessageTypes; ++k) {
    const uint32_t entry = p + kSendTable + 24 * static_cast<uint32_t>(k);
    const MessageTableEntry e = *rex::GuestRef<MessageTableEntry>(entry).get(base);
    const MessageRef b(e.buffer);
    const uint32_t n = e.length;
    const uint8_t flags = kMessageFlags.Load(base, b);
    if ((flags & kMessagePending) == 0 || (flags & kMessagePrepared) != 0) continue;
    if (HeaderLength(ctx, base, b) == kLongHeaderSize) {
      kMessageSender.Store(base, b, kLocalPlayerId.Load(base, m));
      kMessageReceiver.Store(base, b, id);
    }
    kMessageTag.Store(base, b, kSessionTag.Load(base, m));
    if (kMessageKind.Load(base, b) & kKindReliable) {
      Call(ctx, base, sub_82365768, m, id, b, n);
      ClearBits(base, b.address(), kMessagePending);
    } else {
      Call(ctx, base, sub_82370CF8, b, n);
      Call(ctx, base, sub_82364708, b, n);
      SendToPlayer(ctx, base, p, b.address(), n);
    }
  }
  const uint16_t now = static_cast<uint16_t>(kCurrentTick.Load(base, m));
  for (int q = 0; q < kReliableQueueLength; ++q) {
    ReliableEntry& e = Entry(base, m, q);
    if (e.done != 0 || e.receiver != id) continue;
    const uint32_t last = e.last_send_tick;
    if (last != kNotSent &&
        network_ticks::Age(now, static_cast<uint16_t>(last)) <= kResendInterval) {
      continue;
    }
    const uint32_t copy = e.copy;
    const uint32_t n = e.length;
    if ((rex::LoadU8(base, copy) & kMessagePrepared) == 0) Call(ctx, base, sub_82370CF8, copy, n);
    rex::StoreU8(base, copy, rex::LoadU8(base, copy) | kMessagePending);
    StoreChecksum(base, copy, n);
    SendToPlayer(ctx, base, p, copy, n);
    const uint32_t tick = kPlayerTick.Load(base, p);
    if (e.first_send_tick == kNotSent) e.first_send_tick = tick;
    e.last_send_tick = tick;
  }
}

// r3 = manager: gives up reliable messages resent for more than 3600 ticks.
PPC_FUNC_IMPL(__imp__sub_82372E30) {
  const ManagerRef m(ctx.r3.u32);
  for (int q = 0; q < kReliableQueueLength; ++q) {
    ReliableEntry& e = Entry(base, m, q);
    if (e.done != 0 || e.first_send_tick == kNotSent) continue;
    const uint16_t age = network_ticks::Age(static_cast<uint16_t>(e.last_send_tick),
                                            static_cast<uint16_t>(e.first_send_tick));
    if (age <= kGiveUpSpan || !Retirable(base, e)) continue;
    ClearBits(base, e.copy, kMessagePrepared);
    Call(ctx, base, sub_823714E0, m, static_cast<uint32_t>(e.copy), kLocalPlayerId.Load(base, m),
         static_cast<uint32_t>(e.receiver), 0u);
    Entry(base, m, q).done = 1;
  }
}

// r3 = manager: retires the reliable messages whose cancellation was asked for, telling the
// receiver's result handler that they were not delivered.
PPC_FUNC_IMPL(__imp__sub_82372F58) {
  const ManagerRef m(ctx.r3.u32);
  rex::ppc::GuestStackFrame frame(ctx, base, kLongHeaderSize);
  const uint32_t notice = frame.local();
  for (int q = 0; q < kReliableQueueLength; ++q) {
    const ReliableEntry& e = Entry(base, m, q);
    if (e.done != 0 || e.cancel == 0 || !Retirable(base, e)) continue;
    const uint32_t copy = e.copy;
    const uint32_t receiver = e.receiver;
    ClearBits(base, copy, kMessagePrepared);
    Call(ctx, base, sub_82364878, notice);
    Call(ctx, base, sub_82370830, notice, copy, kLocalPlayerId.Load(base, m), receiver);
    const uint32_t player = Call(ctx, base, sub_823656F8, m, receiver).u32();
    if (player != 0) Call(ctx, base, sub_82364A18, player, notice, 0u);
    Entry(base, m, q).done = 1;
  }
}

// r3 = link probe table, r4 = sequence word, r6 = enable byte, f1 = time: answers each newly
// arrived probe copy with the peer's value and the time, unless an answer is still pending.
PPC_FUNC_IMPL(__imp__sub_823732C8) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t sequence = ctx.r4.u32;
  const bool enabled = ctx.r6.u8 != 0;
  const float time = static_cast<float>(ctx.f1.f64);
  const uint32_t entries = rex::LoadU32(base, table);
  const ManagerRef m(rex::LoadU32(base, table + 4));
  int32_t players = 0;
  const int32_t count = kPlayerCount.Load(base, m);
  for (int32_t i = 0; i < count && i < kMaxPlayers; ++i) {
    if (rex::LoadU32(base, m + kPlayerSlots + 4 * static_cast<uint32_t>(i)) != 0) ++players;
  }
  for (int32_t i = 0; i < players; ++i) {
    const uint32_t r = entries + kProbeEntrySize * static_cast<uint32_t>(i);
    const uint32_t copy = r + kProbeCopy;
    if ((rex::LoadU8(base, copy) & kMessagePending) == 0 || !enabled) continue;
    if ((rex::LoadU8(base, r) & kMessagePending) == 0) {
      rex::StoreU32(base, r + 8, rex::LoadU32(base, copy + 8));
      rex::StoreF32(base, r + 12, time);
      Call(ctx, base, sub_82219930, r, kProbeType, sequence, 0u);
    }
    ClearBits(base, copy, kMessagePending);
  }
}

// r3 = manager, r4 = tick: the send step, while the manager runs.
PPC_FUNC_IMPL(__imp__sub_82373448) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t tick = ctx.r4.u32;
  if (kManagerState.Load(base, m) != kManagerRunning) return;
  kCurrentTick.Store(base, m, tick);
  Call(ctx, base, sub_82372E30, m);
  Call(ctx, base, sub_82372F58, m);
  Call(ctx, base, sub_82371478, m);
}
