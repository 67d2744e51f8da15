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

// Counters of the connection watchdog: the unplugged score and the calls so far.
constexpr rex::Field<OnlineManager, int32_t> kManagerUnpluggedScore{24};
constexpr rex::Field<OnlineManager, int32_t> kManagerCableCalls{28};
// Callback pair kept for the session layer.
constexpr rex::Field<OnlineManager, uint32_t> kManagerUserCallback{4448};
constexpr rex::Field<OnlineManager, uint32_t> kManagerUserCallbackWord{4452};
constexpr uint32_t kManagerCopiedText = 4484;  // text handed out by its getter
// Callback called when the connection is lost.
constexpr rex::Field<OnlineManager, uint32_t> kManagerLostCallback{4500};
constexpr rex::Field<OnlineManager, uint32_t> kManagerOneShot{4508};  // function, 0 = none
constexpr rex::Field<OnlineManager, uint32_t> kManagerOneShotArgument{4512};
// One-time completion callback with its context word.
constexpr rex::Field<OnlineManager, uint32_t> kManagerOnceCallback{4516};
constexpr rex::Field<OnlineManager, uint32_t> kManagerOnceContext{4520};
constexpr rex::Field<OnlineManager, uint32_t> kManagerNewsNumber{4524};
constexpr rex::Field<OnlineManager, uint32_t> kManagerNewsCompletion{4528};  // 0 = none
constexpr rex::Field<OnlineManager, uint32_t> kManagerNewsUserWord{4532};
// Callback told when the watched list changes.
constexpr rex::Field<OnlineManager, uint32_t> kManagerListCallback{4544};
constexpr rex::Field<OnlineManager, int32_t> kManagerSearchCount{4540};  // "gsea" reply
// User-set object (`kManagerRecordTable`): a poll pending, an operation pending, and the name
// the operation was started with (36 bytes).
constexpr rex::Field<OnlineManager, uint8_t> kManagerUserSetPolling{4602};
constexpr rex::Field<OnlineManager, uint8_t> kManagerUserSetPending{4603};
constexpr uint32_t kManagerUserSetName = 4604;
constexpr uint32_t kManagerUserSetNameSize = 36;
// 1 while the cable is believed plugged in; cleared when the connection watchdog gives up.
constexpr rex::Field<OnlineManager, uint8_t> kManagerCableOk{4673};
// One-shot request for a players-changed notification.
constexpr rex::Field<OnlineManager, uint8_t> kManagerListChanged{4674};
constexpr rex::Field<OnlineManager, int32_t> kManagerUserRoomNumber{4676};
constexpr rex::Field<OnlineManager, uint8_t> kManagerByte4680{4680};
constexpr rex::Field<OnlineManager, uint8_t> kManagerByte4681{4681};

// Class-table slot taking the 16-byte event record of a dropped connection.
constexpr uint32_t kManagerDisconnectedSlot = 116;

// The constant default text a request points its status text at.
constexpr uint32_t kDefaultStatusText = 0x82010E58;

}  // namespace services
