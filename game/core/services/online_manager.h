// Fields of the online manager (`net_session::OnlineManager`, the network session's member at
// +2896, guest 0x82A673D0) and the online globals of the system services.
#pragma once

#include <cstdint>

#include "game/online/net_session_fields.h"
#include "rex/memory/field.h"

namespace services {

using net_session::OnlineManager;
using OnlineManagerRef = rex::GuestRef<OnlineManager>;

// Quillnet objects.
constexpr rex::Field<OnlineManager, uint32_t> kManagerLobby{4};  // lobby state object
constexpr rex::Field<OnlineManager, uint32_t> kManagerLogin{8};  // login object, 0 = none
// Rejoin step: 0 idle, 1 start, 2 game-list reply, 3 find and move, 4 move reply.
constexpr rex::Field<OnlineManager, uint32_t> kManagerRejoinStep{12};
// Status of the last request.
constexpr rex::Field<OnlineManager, uint8_t> kManagerBusy{16};
constexpr rex::Field<OnlineManager, uint8_t> kManagerDone{17};
constexpr rex::Field<OnlineManager, uint8_t> kManagerFailed{18};
constexpr rex::Field<OnlineManager, int32_t> kManagerLobbyError{20};
// `LobbyGameRecord`s: the current game and the one parsed from the play event.
constexpr uint32_t kManagerCurrentGame = 32;
constexpr uint32_t kManagerPlayGame = 1684;
constexpr rex::Field<OnlineManager, uint8_t> kManagerInGame{3336};
constexpr rex::Field<OnlineManager, uint8_t> kManagerListedInGame{3337};
constexpr rex::Field<OnlineManager, uint8_t> kManagerFlag3338{3338};
constexpr rex::Field<OnlineManager, uint8_t> kManagerLeaving{3339};
constexpr rex::Field<OnlineManager, uint8_t> kManagerLoggedIn{3340};
constexpr rex::Field<OnlineManager, uint8_t> kManagerDuplicateSlot{3341};
constexpr rex::Field<OnlineManager, uint8_t> kManagerLossPending{3342};
constexpr rex::Field<OnlineManager, uint8_t> kManagerJoinDone{3343};
constexpr rex::Field<OnlineManager, uint8_t> kManagerPlayEvent{3345};
constexpr rex::Field<OnlineManager, uint32_t> kManagerWord3348{3348};
constexpr rex::Field<OnlineManager, int32_t> kManagerJoinWait{3352};
constexpr rex::Field<OnlineManager, int32_t> kManagerGameId{3356};  // -1 = none
constexpr rex::Field<OnlineManager, int32_t> kManagerHostWait{3360};
constexpr rex::Field<OnlineManager, int32_t> kManagerListingWord{3364};
constexpr rex::Field<OnlineManager, int32_t> kManagerHostId{3656};  // -1 when the game is gone
constexpr rex::Field<OnlineManager, uint8_t> kManagerByte3660{3660};
constexpr rex::Field<OnlineManager, uint32_t> kManagerStatusText{3664};
constexpr rex::Field<OnlineManager, uint32_t> kManagerMovedItem{3668};
constexpr rex::Field<OnlineManager, int32_t> kManagerRejoinGameId{3672};
constexpr uint32_t kManagerLoginText = 4020;  // 128 bytes
constexpr uint32_t kManagerGameName = 4152;   // 32 bytes
constexpr uint32_t kManagerOwnName = 4248;
constexpr uint32_t kManagerOwnUserText = 4280;  // 132 bytes
// Callback pairs (guest function, argument).
// Room and persona changes.
constexpr rex::Field<OnlineManager, uint32_t> kManagerRoomCallback{4416};
constexpr rex::Field<OnlineManager, uint32_t> kManagerRoomContext{4420};
constexpr rex::Field<OnlineManager, uint32_t> kManagerVanishedCallback{4424};  // the game is gone
constexpr rex::Field<OnlineManager, uint32_t> kManagerVanishedContext{4428};
constexpr rex::Field<OnlineManager, uint32_t> kManagerUserSetMiss{4432};
constexpr rex::Field<OnlineManager, uint32_t> kManagerUserSetMissContext{4436};
constexpr rex::Field<OnlineManager, uint32_t> kManagerUserSetHit{4440};
constexpr rex::Field<OnlineManager, uint32_t> kManagerUserSetHitContext{4444};
constexpr uint32_t kManagerGames = 4456;      // Quillnet list of the games
constexpr uint32_t kManagerRoomUsers = 4472;  // Quillnet list of the room's users
// Quillnet list view of the persona query (also the name query's object).
constexpr rex::Field<OnlineManager, uint32_t> kManagerListView{4576};
constexpr rex::Field<OnlineManager, uint8_t> kManagerReleased{4601};
constexpr rex::Field<OnlineManager, uint32_t> kManagerRecordTable{4640};
// Downloaded data block in online heap 1, kept while +4668 is set.
constexpr rex::Field<OnlineManager, uint32_t> kManagerDownload{4660};
constexpr rex::Field<OnlineManager, uint32_t> kManagerConnection{4688};
constexpr rex::Field<OnlineManager, uint32_t> kManagerConnection2{4692};
// One-shot callback of the id reply ("madr") and its user word.
constexpr rex::Field<OnlineManager, uint32_t> kManagerIdCallback{5516};
constexpr rex::Field<OnlineManager, uint32_t> kManagerIdCallbackWord{5520};

// Class-table slots of the manager.
constexpr uint32_t kManagerStatusChangedSlot = 3;
constexpr uint32_t kManagerDuplicateLoginSlot = 12;
constexpr uint32_t kManagerInGameSlot = 63;

// Online globals.
constexpr uint32_t kSharedTagBuffer = 0x82D2A9E0;  // word: the 4096-byte message text buffer
constexpr uint32_t kSharedTagBufferSize = 4096;

}  // namespace services
