// `NetSession`: the network session object, one global record at guest 0x82A66880. The
// session subsystem (51) owns the record; this header gives the core code one name for each
// address and field it reaches, so every user shares them. Fields are offsets from the session.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace net_session {

constexpr uint32_t kNetSession = 0x82A66880;

// Embedded objects, by absolute address.
constexpr uint32_t kOnlineManager =
    kNetSession + 2896;  // `OnlineManager` (0x82A673D0); also called the lobby part
constexpr uint32_t kLockerRequest =
    kNetSession + 91400;  // `LockerRequest` (0x82A7CD88); also called the online requests

// Fields.
constexpr uint32_t kSessionLobby = 0x18;  // the lobby part
constexpr rex::UntypedField<int32_t> kSessionPlayerCount{0x38};
constexpr uint32_t kSessionInstance20 = 0x33E18;
constexpr uint32_t kSessionInstance19 = 0x34260;
constexpr rex::UntypedField<float> kSessionFloat3CAC8{0x3CAC8};
constexpr rex::UntypedField<uint8_t> kSessionNoControllers{
    0x3CAF1};  // controllers left alone outside the world
constexpr rex::UntypedField<uint8_t> kSessionSuspendOnLoss{0x3CB01};
constexpr rex::UntypedField<uint8_t> kSessionByte3CB02{0x3CB02};

}  // namespace net_session
