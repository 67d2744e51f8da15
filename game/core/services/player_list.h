// The online player list (`OnlinePlayerList`, the network session's member at +24, guest
// 0x82A66898), its player records (`OnlinePlayer`) with their two tables of data-block
// bindings, the link-state records of the bindings and the list's connection record.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace services {

struct OnlinePlayerList;
struct OnlinePlayer;
struct PeerLinkState;     // 6 bytes: flags, three bytes, a 16-bit word
struct PeerPairState;     // 36 bytes: two link states and four floats
struct ConnectionRecord;  // at +1988 of the list
struct PeerRecord;        // the peer whose socket the system requests use

constexpr uint32_t kPlayerSlots = 6;

constexpr rex::Field<OnlinePlayerList, uint8_t> kListFlag{6};
constexpr uint32_t kListActive = 8;  // 6 `OnlinePlayer` addresses
constexpr rex::Field<OnlinePlayerList, uint32_t> kListActiveCount{32};
constexpr uint32_t kListFree = 36;  // 6 records kept for reuse
constexpr rex::Field<OnlinePlayerList, uint32_t> kListFreeCount{60};
constexpr uint32_t kListSecond = 64;  // 6 player addresses
constexpr rex::Field<OnlinePlayerList, uint32_t> kListSecondCount{88};
constexpr uint32_t kListSecondMarks = 92;  // 6 bytes
constexpr rex::Field<OnlinePlayerList, int32_t> kListLocalId{104};
constexpr rex::Field<OnlinePlayerList, int32_t> kListSecondId{112};
constexpr uint32_t kListConnection = 1988;

// Connection record.
constexpr uint32_t kConnectionSlots = 44;  // 6 × 56 bytes
constexpr uint32_t kConnectionSlotSize = 56;
constexpr uint32_t kConnectionSlotState = 0;
constexpr uint32_t kConnectionSlotWord = 4;
constexpr uint32_t kConnectionSlotState2 = 8;
constexpr uint32_t kConnectionSlotId = 12;     // -1 = free
constexpr uint32_t kConnectionSlotBytes = 32;  // three bytes
constexpr uint32_t kConnectionSlotWord40 = 40;
constexpr rex::Field<ConnectionRecord, uint8_t> kConnectionPlayerFlag{436};
constexpr rex::Field<ConnectionRecord, uint8_t> kConnectionFlag{437};
constexpr rex::Field<ConnectionRecord, int32_t> kConnectionPlayerId{440};
constexpr rex::Field<ConnectionRecord, uint32_t> kConnectionSession{444};
constexpr rex::Field<ConnectionRecord, int32_t> kConnectionWord452{452};

// Player record.
constexpr uint32_t kPlayerLeaveSlot = 1;  // class-table slot called when leaving the list
constexpr rex::Field<OnlinePlayer, uint32_t> kPlayerWord4{4};
constexpr rex::Field<OnlinePlayer, int32_t> kPlayerId{8};  // -1 while free
constexpr rex::Field<OnlinePlayer, uint32_t> kPlayerOwner{12};
constexpr uint32_t kPlayerName = 20;  // 16-byte 8-bit text
constexpr uint32_t kPlayerNameSize = 16;
constexpr rex::Field<OnlinePlayer, int32_t> kPlayerWord36{36};
constexpr rex::Field<OnlinePlayer, int32_t> kPlayerWord40{40};
constexpr uint32_t kPlayerBindings = 44;         // 24 × 24 bytes: id, length, link state
constexpr uint32_t kPlayerSecondBindings = 620;  // 24 × 24 bytes: id, length, link, 3 words
constexpr uint32_t kBindingSize = 24;
constexpr uint32_t kBindingCapacity = 24;
constexpr rex::Field<OnlinePlayer, uint32_t> kPlayerBindingCount{1196};
constexpr rex::Field<OnlinePlayer, uint8_t> kPlayerByte1201{1201};

constexpr uint32_t kDefaultPlayerName = 0x82046A74;  // text in the game data

}  // namespace services
