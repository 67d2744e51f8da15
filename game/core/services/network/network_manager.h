// `NetworkManager` (at `NetSession` +24; also called `SessionLobby` and `OnlinePlayerList`): the
// session's player list, the pool of remote-player records, the reliable-message queue, the
// duplicate table and the reply buffers; `NetworkPlayer` (also called `OnlinePlayer`), one remote
// player's address and message-type tables; the header fields of a `PeerMessage`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/online/net_session_fields.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace net_session {

struct NetworkPlayer;  // one remote player (the first 1202 bytes of a session player object)
struct PeerMessage;    // a message between the players, sent byte for byte as it lies in memory

using ManagerRef = rex::GuestRef<NetworkManager>;
using PlayerRef = rex::GuestRef<NetworkPlayer>;

inline constexpr ManagerRef kNetworkManager = kSessionLobby.In(kNetSession);
static_assert(kNetworkManager.address() == 0x82A66898);

inline constexpr int kMaxPlayers = 6;
inline constexpr int kReliableQueueLength = 50;
inline constexpr int kDuplicateEntries = 10;
inline constexpr int kReplyBuffers = 10;
inline constexpr uint32_t kNoPlayer = 0xFFFFFFFF;

// State word values.
inline constexpr uint32_t kManagerInitialised = 1;
inline constexpr uint32_t kManagerShutDown = 57;

template <typename T>
using ManagerField = rex::Field<NetworkManager, T>;
constexpr ManagerField<uint32_t> kManagerState{0};
constexpr ManagerField<uint8_t> kManagerEnabled{4};
constexpr ManagerField<uint8_t> kManagerReady{5};
constexpr ManagerField<uint8_t> kListSettled{6};
constexpr uint32_t kPlayerSlots = 8;  // u32 x 6: `NetworkPlayer` address, 0 for the local player
constexpr ManagerField<int32_t> kPlayerCount{32};
constexpr uint32_t kFreePool = 36;  // u32 x 6
constexpr ManagerField<int32_t> kFreeCount{60};
constexpr uint32_t kRemovedList = 64;  // u32 x 6: the slots before the latest rebuild
constexpr ManagerField<int32_t> kRemovedCount{88};
constexpr uint32_t kKeepFlags = 92;  // u8 x 6: the removed player was listed again
constexpr ManagerField<int32_t> kPoolSize{100};
constexpr ManagerField<uint32_t> kLocalPlayerId{104};
constexpr ManagerField<uint32_t> kCommLink{108};
constexpr ManagerField<uint32_t> kSampledPlayerId{112};
constexpr ManagerField<uint32_t> kCopySlotSize{116};
constexpr ManagerField<uint32_t> kCurrentTick{120};
constexpr ManagerField<uint8_t> kSessionTag{124};
constexpr ManagerField<uint32_t> kAddressChangeFunction{128};
constexpr ManagerField<uint32_t> kCopyBuffer{132};
constexpr ManagerField<uint32_t> kManagerValue{136};
constexpr uint32_t kReliableQueue = 140;  // `ReliableEntry` x 50
constexpr ManagerField<uint32_t> kNextQueueIndex{1540};
constexpr uint32_t kDuplicateTable = 1544;  // `DuplicateEntry` x 10
constexpr ManagerField<uint32_t> kNextDuplicate{1664};
constexpr uint32_t kAckBuffers = 1668;     // 16-byte long-header messages x 10
constexpr uint32_t kRejectBuffers = 1828;  // 16-byte long-header messages x 10
constexpr rex::SubRecord<NetworkManager, NATDataManager> kNatData{1988};
constexpr ManagerField<uint32_t> kOwnAddress{2444};

// A reliable message waiting for its acknowledgement, with its own copy slot.
struct ReliableEntry {
  rex::be<uint32_t> receiver;
  rex::be<uint32_t> length;
  rex::be<uint32_t> first_send_tick;
  rex::be<uint32_t> last_send_tick;
  rex::be<uint32_t> copy;
  rex::be<uint16_t> sequence;
  uint8_t type;
  uint8_t done;  // 1 = free for reuse
  uint8_t cancel;
  uint8_t unused[3];
};
static_assert(sizeof(ReliableEntry) == 28);
static_assert(offsetof(ReliableEntry, sequence) == 20 && offsetof(ReliableEntry, cancel) == 24);

// The latest sequence seen from a sender for a type; sender 0xFFFFFFFF = free.
struct DuplicateEntry {
  rex::be<uint32_t> sender;
  rex::be<uint32_t> sequence;  // 16 bits in the low half
  rex::be<uint32_t> type;
};
static_assert(sizeof(DuplicateEntry) == 12);

inline constexpr uint32_t ReliableEntryAt(ManagerRef m, int q) {
  return m + kReliableQueue + 28 * q;
}
inline constexpr uint32_t DuplicateEntryAt(ManagerRef m, int d) {
  return m + kDuplicateTable + 12 * d;
}

// `NATDataManager`: six `NatSlot`s of 56 bytes from +44. Its words +8 to +24 are the
// parameters of the network manager's start.
constexpr uint32_t kNatSlots = 44;
constexpr uint32_t kNatSlotSize = 56;
template <typename T>
using NatField = rex::Field<NATDataManager, T>;
constexpr NatField<uint32_t> kNatWatched{8};  // class-table slot 39: the watched value
constexpr NatField<uint32_t> kNatSlotResultFunction{12};
constexpr NatField<uint32_t> kNatConnectionResultFunction{16};
constexpr NatField<uint32_t> kNatResetGate{20};
constexpr NatField<uint32_t> kNatResetGateArgument{24};
constexpr NatField<uint8_t> kNatActive{436};
constexpr NatField<uint8_t> kNatStopped{437};  // the update does nothing
constexpr NatField<int32_t> kNatCurrentSlot{440};
constexpr NatField<uint32_t> kNatLobbySession{444};
constexpr NatField<uint32_t> kNatConnectionManager{448};
constexpr NatField<uint32_t> kNatWatchedValue{452};
// `NatSlot`: one remote player's reachability check with its own type-5 message.
template <typename T>
using NatSlotField = rex::Field<NatSlot, T>;
constexpr NatSlotField<uint32_t> kNatSlotWord0{0};  // 4 when opened
constexpr NatSlotField<uint32_t> kNatSlotWord4{4};  // 0xFFFFFFFF when opened
// 0 opened without a player, 1 opened for a player, 2 reached, 3 failed, 4 player left.
constexpr NatSlotField<uint32_t> kNatSlotResult{8};
constexpr NatSlotField<uint32_t> kNatSlotPlayerId{12};  // negative = free
constexpr uint32_t kNatSlotMessage = 16;                // 16-byte `PeerMessage`
constexpr NatSlotField<uint8_t> kNatSlotArrived{32};
// 0 opened, 2 waiting, 3 reached, 4 failed, 0xFFFFFFFF released.
constexpr NatSlotField<uint32_t> kNatSlotState{40};
constexpr NatSlotField<uint32_t> kNatSlotValue44{44};
constexpr NatSlotField<uint32_t> kNatSlotValue48{48};
constexpr NatSlotField<float> kNatSlotSendTime{52};

// `NetworkPlayer`. Class-table slot 1 is called when the record returns to the free pool, slot 2
// answers the address of the player's name text.
inline constexpr uint32_t kPlayerReleased = 1;
inline constexpr uint32_t kPlayerName = 2;
inline constexpr int kMessageTypes = 24;
template <typename T>
using PlayerField = rex::Field<NetworkPlayer, T>;
constexpr PlayerField<uint32_t> kPlayerLink{4};
constexpr PlayerField<uint32_t> kPlayerId{8};
constexpr PlayerField<ManagerRef> kPlayerManager{12};
constexpr PlayerField<uint32_t> kPlayerTick{16};
constexpr uint32_t kPlayerAddressText = 20;  // char[16], zero-padded, not always terminated
constexpr PlayerField<uint32_t> kPlayerAddress{36};
constexpr PlayerField<uint32_t> kPlayerPort{40};
constexpr uint32_t kSendTable = 44;      // 24-byte entries: type, length, buffer
constexpr uint32_t kReceiveTable = 620;  // 24-byte entries: type, length, buffer, handlers
constexpr PlayerField<int32_t> kPlayerTypeCount{1196};
constexpr PlayerField<uint8_t> kPlayerByte1200{1200};
constexpr PlayerField<uint8_t> kPlayerSendFailed{1201};

struct MessageTableEntry {
  rex::be<uint32_t> type;    // 0xFFFFFFFF free
  rex::be<uint32_t> length;  // 0xFFFFFFFF free
  rex::be<uint32_t> buffer;  // 0 free
  rex::be<uint32_t> handler;
  rex::be<uint32_t> result_handler;  // receive table only
  rex::be<uint32_t> context;
};
static_assert(sizeof(MessageTableEntry) == 24);

// Global list of message types that use the long header, and the payload hook.
inline constexpr uint32_t kLongHeaderTypes = 0x82697AA0;      // u8 x count
inline constexpr uint32_t kLongHeaderTypeCount = 0x82D2AE54;  // s32
inline constexpr uint32_t kPayloadHook = 0x82D2AE50;          // guest function

// `PeerMessage` header. Byte +0: bits 2..7 checksum, bit 1 prepared, bit 0 pending.
template <typename T>
using MessageField = rex::Field<PeerMessage, T>;
inline constexpr uint8_t kMessagePending = 0x01;
inline constexpr uint8_t kMessagePrepared = 0x02;
inline constexpr uint8_t kKindReliable = 0x01;
inline constexpr uint8_t kKindAck = 0x02;
inline constexpr uint8_t kKindReject = 0x04;
constexpr MessageField<uint8_t> kMessageFlags{0};
constexpr MessageField<uint8_t> kMessageTag{1};
constexpr MessageField<uint8_t> kMessageKind{2};
constexpr MessageField<uint8_t> kMessageType{3};
constexpr MessageField<uint16_t> kMessageSequence{4};
constexpr MessageField<uint32_t> kMessageSender{8};
constexpr MessageField<uint32_t> kMessageReceiver{12};
inline constexpr uint32_t kShortHeaderSize = 6;
inline constexpr uint32_t kLongHeaderSize = 16;

}  // namespace net_session
