// Lobby messages to the Quillnet interface: chat delivery with its room filter, the queue of
// arbitrary messages (numbers in a text), kick detection, the room watch over the current
// game's players, and the leave request.
#include <algorithm>
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using rex::ppc::Call;

namespace {

using ReplyRef = rex::GuestRef<LobbyReply>;

constexpr uint32_t kSenderKey = 0x82037B84;
constexpr uint32_t kBodyKey = 0x82046AA4;
constexpr uint32_t kKickKey = 0x82046A9C;
constexpr uint32_t kNewsKey1 = 0x82046A90;
constexpr uint32_t kNewsKey2 = 0x82046A84;
constexpr uint32_t kDelimiters = 0x8203AEEC;
constexpr uint32_t kLeaveNameKey = 0x8201AD70;
constexpr uint32_t kLeaveKey = 0x8202A4D8;
constexpr uint32_t kLeaveValue = 0x820299C4;
constexpr uint32_t kSenderSize = 64;

// Arbitrary-message queue: eight entries of a number, a count and up to 128 bytes.
constexpr uint32_t kQueue = 0x82D2A9E8;
constexpr uint32_t kQueueEntrySize = 136;
constexpr uint32_t kQueueCount = 0x82D2AE28;
constexpr int32_t kQueueLength = 8;
constexpr int32_t kQueueBytes = 128;

// Message attribute bits.
constexpr uint32_t kArbitrary = 0x08000000;
constexpr uint32_t kNotQueued = 0x00200000;
constexpr uint32_t kKickMessage = 0x20000000;
constexpr uint32_t kDeliverAnyway = 0x40000000;
constexpr uint32_t kRoomMessage = 0x80;

// Interface fields reached here.
constexpr uint32_t kGameName = 36;
constexpr uint32_t kGamePlayerCount = 556;
constexpr uint32_t kGamePlayers = 564;  // 140-byte entries: id word, name text
constexpr uint32_t kGamePlayerSize = 140;
constexpr uint32_t kSeenPlayers = 3368;  // 8 x 36-byte names
constexpr uint32_t kSeenNameSize = 36;
constexpr uint32_t kNotify = 4416;  // (1, user word, what, -1)
constexpr uint32_t kNotifyWord = 4420;
constexpr uint32_t kKickNotify = 4424;  // (reason, user word)
constexpr uint32_t kKickNotifyWord = 4428;
constexpr uint32_t kChat = 4552;  // (sender, body, context)
constexpr uint32_t kChatContext = 4556;
constexpr uint32_t kKicked = 4672;
constexpr uint32_t kLeaveSlot = 114;

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
         (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

void ReadText(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t key, uint32_t into,
              uint32_t size) {
  const uint32_t value = Call(ctx, base, sub_82403840, text, key).u32();
  Call(ctx, base, sub_82404528, value, into, size, kDefaultStatusText);
}

// Queues the numbers of an arbitrary message: a first number, a count and that many bytes.
// A count beyond the entry's 128 bytes, or more than the text holds, keeps what fits.
void QueueNumbers(PPCContext& ctx, uint8_t* base, uint32_t body) {
  const int32_t queued = static_cast<int32_t>(rex::LoadU32(base, kQueueCount));
  const uint32_t entry = kQueue + kQueueEntrySize * static_cast<uint32_t>(queued);
  rex::ppc::GuestStackFrame frame(ctx, base, kSharedTagBufferSize);
  const uint32_t copy = frame.local();
  Call(ctx, base, sub_8259D2A0, copy, body, kSharedTagBufferSize);
  rex::StoreU8(base, copy + kSharedTagBufferSize - 1, 0);
  auto next = [&](uint32_t from, int32_t* number) {
    const uint32_t token = Call(ctx, base, sub_8259DBE0, from, kDelimiters).u32();
    if (token == 0) return false;
    *number = Call(ctx, base, sub_8259DBD0, token).s32();
    return true;
  };
  int32_t first = 0;
  int32_t count = 0;
  if (next(copy, &first)) next(0, &count);
  count = std::clamp(count, 0, kQueueBytes);
  int32_t stored = 0;
  for (int32_t value = 0; stored < count && next(0, &value); ++stored) {
    rex::StoreU8(base, entry + 8 + static_cast<uint32_t>(stored), static_cast<uint8_t>(value));
  }
  rex::StoreU32(base, entry, static_cast<uint32_t>(first));
  rex::StoreU32(base, entry + 4, static_cast<uint32_t>(stored));
  rex::StoreU32(base, kQueueCount, static_cast<uint32_t>(queued + 1));
}

}  // namespace

// Kind-1 lobby callback: r4 = message, r5 = interface. Queues arbitrary messages, notes a kick
// message and delivers chat that belongs to where the player is.
PPC_FUNC_IMPL(__imp__sub_823667E0) {
  const ReplyRef message(ctx.r4.u32);
  const OnlineManagerRef m(ctx.r5.u32);
  const uint32_t attributes = rex::LoadU32(base, message + 12);
  const uint32_t text = kReplyText.Load(base, message);
  const uint32_t body = rex::LoadU32(base, kSharedTagBuffer);
  rex::ppc::GuestStackFrame frame(ctx, base, kSenderSize);
  const uint32_t sender = frame.local();
  ReadText(ctx, base, text, kSenderKey, sender, kSenderSize);
  ReadText(ctx, base, text, kBodyKey, body, kSharedTagBufferSize);
  if ((attributes & kArbitrary) && !(attributes & kNotQueued) &&
      static_cast<int32_t>(rex::LoadU32(base, kQueueCount)) < kQueueLength) {
    QueueNumbers(ctx, base, body);
    return;
  }
  if (attributes & kKickMessage) {
    rex::StoreU8(base, m + kKicked, 1);
    return;
  }
  if (!(attributes & kDeliverAnyway) && (attributes & kArbitrary)) return;
  const bool in_room = kManagerListedInGame.Load(base, m) != 0;
  if (((attributes & kRoomMessage) != 0) != in_room) return;
  const uint32_t chat = rex::LoadU32(base, m + kChat);
  if (chat != 0) {
    rex::ppc::CallAddress(ctx, base, chat, sender, body, rex::LoadU32(base, m + kChatContext));
  }
}

// Kind-0 lobby callback: r4 = message. Reads the values of "kick" and "news" commands; no state
// changes.
PPC_FUNC_IMPL(__imp__sub_82366720) {
  const ReplyRef message(ctx.r4.u32);
  const uint32_t command = kReplyEvent.Load(base, message);
  const uint32_t text = kReplyText.Load(base, message);
  rex::ppc::GuestStackFrame frame(ctx, base, 80);
  if (command == FourCC("kick")) {
    ReadText(ctx, base, text, kKickKey, frame.local(0), 3);
  } else if (command == FourCC("news")) {
    ReadText(ctx, base, text, kNewsKey1, frame.local(0), 64);
    ReadText(ctx, base, text, kNewsKey2, frame.local(64), 8);
  }
}

// r3 = interface: 1 when the own player is no longer in the current game's players, which then
// counts as left (a kick when a kick message came); else 0.
PPC_FUNC_IMPL(__imp__sub_82366CF8) {
  const OnlineManagerRef m(ctx.r3.u32);
  if (kManagerListedInGame.Load(base, m) == 0 || kManagerFlag3338.Load(base, m) == 0 ||
      kManagerLeaving.Load(base, m) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t count = static_cast<int32_t>(rex::LoadU32(base, m + kGamePlayerCount));
  for (int32_t j = 0; j < count; ++j) {
    const uint32_t name = m + kGamePlayers + kGamePlayerSize * static_cast<uint32_t>(j) + 4;
    if (Call(ctx, base, sub_824065F0, name, m + kManagerOwnName).u32() == 0) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  const uint8_t kicked = rex::LoadU8(base, m + kKicked);
  kManagerListedInGame.Store(base, m, 0);
  kManagerFlag3338.Store(base, m, 0);
  kManagerInGame.Store(base, m, 0);
  kManagerLeaving.Store(base, m, 0);
  kManagerGameId.Store(base, m, -1);
  rex::StoreU8(base, m + kManagerGameName, 0);
  rex::ppc::CallAddress(ctx, base, rex::LoadU32(base, m + kKickNotify), kicked ? 3u : 0u,
                        rex::LoadU32(base, m + kKickNotifyWord));
  rex::StoreU8(base, m + kKicked, 0);
  ctx.r3.u64 = 1;
}

// r3 = interface: notifies when the current game's players changed (3: count or list, 2: a
// name). r3 = 1 when it notified.
PPC_FUNC_IMPL(__imp__sub_82366AC0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t count = static_cast<int32_t>(rex::LoadU32(base, m + kGamePlayerCount));
  if (count == 0) {
    kManagerListingWord.Store(base, m, 0);
    ctx.r3.u64 = 0;
    return;
  }
  const uint8_t pending = kManagerListChanged.Load(base, m);
  kManagerListChanged.Store(base, m, 0);
  bool changed = false;
  for (uint32_t j = 0; j < 8; ++j) {
    const uint32_t player = m + kGamePlayers + kGamePlayerSize * j;
    if (rex::LoadU32(base, player) == 0) continue;
    const uint32_t seen = m + kSeenPlayers + kSeenNameSize * j;
    if (Call(ctx, base, sub_8259CCE0, player + 4, seen).s32() == 0) continue;
    Call(ctx, base, sub_8259D2A0, seen, player + 4, kSeenNameSize);
    changed = true;
  }
  uint32_t what = 0;
  if (kManagerListingWord.Load(base, m) != count || pending != 0) {
    kManagerListingWord.Store(base, m, count);
    what = 3;
  } else if (changed) {
    what = 2;
  }
  if (what == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::CallAddress(ctx, base, rex::LoadU32(base, m + kNotify), 1u,
                        rex::LoadU32(base, m + kNotifyWord), what, -1);
  ctx.r3.u64 = 1;
}

// r3 = interface: asks to leave the current game. r3 = 2.
PPC_FUNC_IMPL(__imp__sub_82366BF8) {
  const OnlineManagerRef m(ctx.r3.u32);
  kManagerLeaving.Store(base, m, 1);
  const uint32_t tags = rex::LoadU32(base, kSharedTagBuffer);
  rex::StoreU8(base, tags, 0);
  Call(ctx, base, sub_82405FE0, tags, kSharedTagBufferSize, kLeaveNameKey, m + kGameName);
  Call(ctx, base, sub_82405FE0, tags, kSharedTagBufferSize, kLeaveKey, kLeaveValue);
  rex::ppc::CallVirtualSlot(ctx, base, m.address(), kLeaveSlot, tags);
  ctx.r3.u64 = 2;
}
