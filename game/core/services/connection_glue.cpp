// Glue between the online code and the Quillnet library: the own user name, the log-in take-over
// of the lobby's connection data, player ids by name, the id reply with its one-shot callback,
// forwards to the connection manager, pair lists written as tag fields, and the console's user
// context and property services.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kServ = 0x73657276;  // "serv"
constexpr uint32_t kConn = 0x636F6E6E;  // "conn"
constexpr uint32_t kSelf = 0x73656C66;  // "self"
constexpr uint32_t kSkil = 0x736B696C;  // "skil"
constexpr uint32_t kSess = 0x73657373;  // "sess"

constexpr uint32_t kLoginKey = 0x820469A0;
constexpr uint32_t kIdKey = 0x820469A8;
constexpr uint32_t kPairFirstFormat = 0x820469B0;
constexpr uint32_t kPairSecondFormat = 0x820469C0;
constexpr uint32_t kPairCountKey = 0x820469D0;
constexpr uint32_t kLoginTextSize = 128;
constexpr uint32_t kIdTextSize = 32;
constexpr uint32_t kUserSetRoom = 10;
constexpr uint32_t kSelfBlockSkip = 8;
constexpr uint32_t kSelfBlockSize = 480;

constexpr uint32_t kPlayers = 564;  // eight 140-byte entries
constexpr uint32_t kPlayerCount = 8;
constexpr uint32_t kPlayerSize = 140;
constexpr uint32_t kPlayerName = 4;
constexpr uint32_t kPlayerIdText = 28;

constexpr uint32_t kPeerBlockNames = 80;  // peer k's name at +80 + 176k
constexpr uint32_t kPeerSize = 176;

constexpr uint32_t kTagCapacity = 4096;
constexpr uint32_t kKeySize = 64;

uint32_t Player(OnlineManagerRef q, uint32_t i) { return q + kPlayers + kPlayerSize * i; }

// Writes a pair list (count word, pairs of words) into a tag text.
void WritePairs(PPCContext& ctx, uint8_t* base, uint32_t tag, uint32_t count, uint32_t pairs) {
  rex::ppc::Call(ctx, base, sub_82403A90, tag, kTagCapacity, kPairCountKey, count);
  rex::ppc::GuestStackFrame frame(ctx, base, kKeySize);
  const uint32_t key = frame.local();
  for (uint32_t i = 0; i < count; ++i) {
    rex::ppc::Call(ctx, base, sub_8259D1B0, key, kPairFirstFormat, i);
    rex::ppc::Call(ctx, base, sub_82403A90, tag, kTagCapacity, key,
                   rex::LoadU32(base, pairs + 8 * i));
    rex::ppc::Call(ctx, base, sub_8259D1B0, key, kPairSecondFormat, i);
    rex::ppc::Call(ctx, base, sub_82403A90, tag, kTagCapacity, key,
                   rex::LoadU32(base, pairs + 8 * i + 4));
  }
}

}  // namespace

// Address of the interface r3's own user name.
PPC_FUNC_IMPL(__imp__sub_82361330) { ctx.r3.u64 = ctx.r3.u32 + kManagerOwnName; }

// Lobby event r4: for a "serv" reason, r3 = the connection status "conn".
PPC_FUNC_IMPL(__imp__sub_82361338) {
  const uint32_t event = ctx.r4.u32;
  if (rex::LoadU32(base, event + 12) != kServ) return;
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_8240A8F0, kConn, 0u, 0u).u32();
}

// Log-in take-over on the interface r3: the lobby's login text, the user set, and the own user's
// block handed to the connection manager. r3 = the last forward's result.
PPC_FUNC_IMPL(__imp__sub_82361368) {
  const OnlineManagerRef q(ctx.r3.u32);
  kManagerLoggedIn.Store(base, q, 1);
  {
    rex::ppc::GuestStackFrame frame(ctx, base, 24 + 8);
    const uint32_t data = frame.local();
    const uint32_t empty = frame.local(24);
    rex::StoreU8(base, empty, 0);
    rex::ppc::Call(ctx, base, sub_82408DC0, kManagerLogin.Load(base, q), data);
    const uint32_t value =
        rex::ppc::Call(ctx, base, sub_82403840, rex::LoadU32(base, data + 16), kLoginKey).u32();
    rex::ppc::Call(ctx, base, sub_82404528, value, q + kManagerLoginText, kLoginTextSize, empty);
  }
  kManagerRejoinStep.Store(base, q, 1);  // the request in flight
  if (kManagerRecordTable.Load(base, q) == 0) {
    const uint32_t set =
        rex::ppc::Call(ctx, base, sub_82410620, kManagerLobby.Load(base, q), kUserSetRoom).u32();
    kManagerRecordTable.Store(base, q, set);
  }
  const uint32_t set = kManagerRecordTable.Load(base, q);
  const bool keep = rex::ppc::Call(ctx, base, sub_82410A70, set).u32() != 0 &&
                    rex::ppc::Call(ctx, base, sub_82410998, set, 0u).u32() != 0;
  if (!keep) rex::ppc::Call(ctx, base, sub_824106C8, set);
  const uint32_t self =
      rex::ppc::Call(ctx, base, sub_8240E778, kManagerLobby.Load(base, q), kSelf).u32();
  rex::ppc::Call(ctx, base, sub_82587D00, kManagerConnection.Load(base, q), self + kSelfBlockSkip,
                 kSelfBlockSize);
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_825885E8, kManagerConnection2.Load(base, q),
                              self + kSelfBlockSkip)
                   .u32();
}

// Player id by name: r3 = interface, r4 = name, r5 = 8-byte target. r3 = 1 when found.
PPC_FUNC_IMPL(__imp__sub_82361470) {
  const OnlineManagerRef q(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t target = ctx.r5.u32;
  for (uint32_t i = 0; i < kPlayerCount; ++i) {
    const uint32_t entry = Player(q, i);
    if (rex::LoadU32(base, entry) == 0) continue;
    if (rex::ppc::Call(ctx, base, sub_824065F0, entry + kPlayerName, name).u32() != 0) continue;
    rex::ppc::Call(ctx, base, sub_824085B0, target, 8u, entry + kPlayerIdText);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

// Id reply: r4 = reply record, r5 = interface. The reply's id goes to the one-shot callback.
PPC_FUNC_IMPL(__imp__sub_823614F0) {
  const uint32_t reply = ctx.r4.u32;
  const OnlineManagerRef q(ctx.r5.u32);
  uint64_t id = 0;
  {
    rex::ppc::GuestStackFrame frame(ctx, base, kIdTextSize + 16);
    const uint32_t text = frame.local();
    const uint32_t value_out = frame.local(kIdTextSize);
    const uint32_t empty = frame.local(kIdTextSize + 8);
    rex::StoreU8(base, empty, 0);
    rex::StoreU64(base, value_out, 0);
    const uint32_t value =
        rex::ppc::Call(ctx, base, sub_82403840, rex::LoadU32(base, reply + 16), kIdKey).u32();
    rex::ppc::Call(ctx, base, sub_82404528, value, text, kIdTextSize, empty);
    rex::ppc::Call(ctx, base, sub_824085B0, value_out, 8u, text);
    id = rex::LoadU64(base, value_out);
  }
  kManagerDone.Store(base, q, 1);
  const uint32_t callback = kManagerIdCallback.Load(base, q);
  if (callback != 0) {
    rex::ppc::CallAddress(ctx, base, callback, id, kManagerIdCallbackWord.Load(base, q));
    kManagerIdCallback.Store(base, q, 0);
    kManagerIdCallbackWord.Store(base, q, 0);
  }
}

// Player value to the connection manager: r3 = interface, r4 = player identifier, r5 = value.
// Nothing happens for an identifier no entry carries.
PPC_FUNC_IMPL(__imp__sub_82361580) {
  const OnlineManagerRef q(ctx.r3.u32);
  const uint32_t player = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  uint32_t name = 0;
  for (uint32_t i = 0; i < kPlayerCount && name == 0; ++i) {
    if (rex::LoadU32(base, Player(q, i)) == player) name = Player(q, i) + kPlayerName;
  }
  if (name == 0) return;
  const uint32_t z = kManagerConnection.Load(base, q);
  const uint32_t peers = rex::ppc::Call(ctx, base, sub_82587570, z).u32();
  if (peers == 0) return;
  const int32_t count = static_cast<int32_t>(rex::LoadU32(base, peers));
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t peer_name = peers + kPeerBlockNames + kPeerSize * static_cast<uint32_t>(k);
    if (rex::ppc::Call(ctx, base, sub_824065F0, name, peer_name).u32() == 0) {
      rex::ppc::Call(ctx, base, sub_82587790, z, kSkil, k, value, 0u);
      return;
    }
  }
}

// Connection manager forwards.
PPC_FUNC_IMPL(__imp__sub_82361648) {
  const OnlineManagerRef q(ctx.r3.u32);
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_82587468, kManagerConnection.Load(base, q)).u32();
}
PPC_FUNC_IMPL(__imp__sub_82361650) {
  const OnlineManagerRef q(ctx.r3.u32);
  const uint32_t result = rex::ppc::Call(ctx, base, sub_82587578, kManagerConnection.Load(base, q),
                                         kSess, ctx.r4.u32, ctx.r5.u32)
                              .u32();
  ctx.r3.u64 = result == 0 ? 1 : 0;
}

// Pair writers: r4 = tag text, r5 = pair list.
PPC_FUNC_IMPL(__imp__sub_823616D0) {
  const uint32_t list = ctx.r5.u32;
  WritePairs(ctx, base, ctx.r4.u32, rex::LoadU32(base, list + 148), list + 68);
}
PPC_FUNC_IMPL(__imp__sub_82361788) {
  const uint32_t list = ctx.r5.u32;
  WritePairs(ctx, base, ctx.r4.u32, rex::LoadU32(base, list + 84), list + 4);
}

// User contexts: every pair of the list r5 to the console's user service.
PPC_FUNC_IMPL(__imp__sub_82361840) {
  const uint32_t list = ctx.r5.u32;
  const uint32_t count = rex::LoadU32(base, list + 168);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t pair = list + 88 + 8 * i;
    rex::ppc::Call(ctx, base, sub_825AEA88, rex::LoadU32(base, list + 172),
                   rex::LoadU32(base, pair), rex::LoadU32(base, pair + 4));
  }
}

// User property: r4 = user index, r5 = property id, r6 = value address, r7 = size (low byte).
PPC_FUNC_IMPL(__imp__sub_82361450) {
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_825AEAE0, ctx.r4.u32, ctx.r5.u32,
                              static_cast<uint32_t>(ctx.r7.u8), ctx.r6.u32)
                   .u32();
}
