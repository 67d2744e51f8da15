// `NetSession`: the network session object, one global record at guest 0x82A66880. The
// session subsystem (51) owns the record; this header gives the core code one name for each
// embedded record and field it reaches, so every user shares them.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace net_session {

struct NetSession;       // the network session
struct OnlineManager;    // the online manager (Quillnet interface); also called the lobby part
struct LockerRequest;    // the clip-store (Locker) request; also called the online requests
struct NetworkManager;   // the session's player list and peer messages; also `SessionLobby`
struct ServiceInstance;  // the instance record of a front-end service of the session
struct ProtocolModule;   // a Quillnet protocol module (an HTTP download)
struct NATDataManager;   // the session lobby's NAT data manager (`NetworkManager` +1988)
struct NatSlot;          // one of its six per-player slots (56 bytes)

using SessionRef = rex::GuestRef<NetSession>;
template <typename T>
using SessionField = rex::Field<NetSession, T>;

constexpr SessionRef kNetSession{0x82A66880};

// Embedded records.
constexpr rex::SubRecord<NetSession, OnlineManager> kOnlineManagerPart{2896};
constexpr rex::SubRecord<NetSession, LockerRequest> kLockerRequestPart{91400};
constexpr rex::SubRecord<NetSession, NetworkManager> kSessionLobby{0x18};
constexpr rex::SubRecord<NetSession, ServiceInstance> kSessionInstance20{0x33E18};
constexpr rex::SubRecord<NetSession, ServiceInstance> kSessionInstance19{0x34260};
constexpr rex::GuestRef<OnlineManager> kOnlineManager = kOnlineManagerPart.In(kNetSession);
constexpr rex::GuestRef<LockerRequest> kLockerRequest = kLockerRequestPart.In(kNetSession);
static_assert(kOnlineManager.address() == 0x82A673D0 && kLockerRequest.address() == 0x82A7CD88);

// Fields.
constexpr SessionField<int32_t> kSessionPlayerCount{0x38};
constexpr SessionField<float> kSessionFloat3CAC8{0x3CAC8};
constexpr SessionField<uint8_t> kSessionNoControllers{0x3CAF1};  // controllers left alone
constexpr SessionField<uint8_t> kSessionEndsSeries{0x3CAF7};     // ends an event series
constexpr SessionField<uint8_t> kSessionSuspendOnLoss{0x3CB01};
constexpr SessionField<uint8_t> kSessionByte3CB02{0x3CB02};

// Stage results of the players: six slots of 16 bytes.
constexpr uint32_t kSessionResultTable = 95948;

// `OnlineManager` fields: the one text download, run through a protocol module.
constexpr rex::Field<OnlineManager, rex::GuestRef<ProtocolModule>> kDownloadModule{4648};
constexpr rex::Field<OnlineManager, int32_t> kDownloadReceived{4652};
constexpr rex::Field<OnlineManager, int32_t> kDownloadSize{4656};  // 0 or below: from the reply
constexpr rex::Field<OnlineManager, int16_t> kDownloadCountdown{4664};

// `NATDataManager` and `NatSlot` fields. The manager's class-table slot 0 answers the `NatSlot`
// of a player id, or 0.
constexpr uint32_t kNatSlotOfPlayer = 0;
constexpr rex::Field<NATDataManager, rex::GuestRef<NetworkManager>> kNatOwner{4};
constexpr rex::Field<NatSlot, uint8_t> kNatSlotAcknowledged{33};
constexpr rex::Field<NatSlot, uint8_t> kNatSlotResend{34};

}  // namespace net_session
