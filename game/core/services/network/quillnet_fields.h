// Further fields of the Quillnet interface (`net_session::OnlineManager`, also called
// `QuillnetInterface`) that its request completions and the lobby's event callbacks use, beside
// those in game/core/services/online_manager.h; and the lobby's reply record.
#pragma once

#include <cstdint>

#include "game/core/services/online_manager.h"
#include "rex/memory/field.h"

namespace services {

struct LobbyReply;  // the lobby's reply or event record

constexpr rex::Field<LobbyReply, uint32_t> kReplyEvent{8};  // four-character event code
constexpr rex::Field<LobbyReply, uint32_t> kReplyCode{12};  // four-character result, 0 = success
constexpr rex::Field<LobbyReply, uint32_t> kReplyText{16};  // address of the reply's tag text

constexpr rex::Field<OnlineManager, uint32_t> kManagerOneShot{4508};  // function, 0 = none
constexpr rex::Field<OnlineManager, uint32_t> kManagerOneShotArgument{4512};
constexpr rex::Field<OnlineManager, uint32_t> kManagerNewsNumber{4524};
constexpr rex::Field<OnlineManager, uint32_t> kManagerNewsCompletion{4528};  // 0 = none
constexpr rex::Field<OnlineManager, uint32_t> kManagerNewsUserWord{4532};
constexpr rex::Field<OnlineManager, int32_t> kManagerSearchCount{4540};  // "gsea" reply
constexpr rex::Field<OnlineManager, int32_t> kManagerUserRoomNumber{4676};
constexpr rex::Field<OnlineManager, uint8_t> kManagerByte4680{4680};
constexpr rex::Field<OnlineManager, uint8_t> kManagerByte4681{4681};

// Class-table slot taking the 16-byte event record of a dropped connection.
constexpr uint32_t kManagerDisconnectedSlot = 116;

// The constant default text a request points its status text at.
constexpr uint32_t kDefaultStatusText = 0x82010E58;

}  // namespace services
