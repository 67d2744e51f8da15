// `PlayerActionData`: the front-end record of the online player screens (player list, player
// actions and the named requests sent to the online service), whose address is the data slot of
// front-end service 19. Only the fields the menu natives reach are named here. (Also called
// OnlineRequestRecord.)
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace front_end_records {

struct PlayerActionData;
// The friend count.
constexpr rex::Field<PlayerActionData, uint32_t> kFriendCount{21032};
// Request state: 0 while a request is with the online manager, 1 once it completed.
constexpr rex::Field<PlayerActionData, uint32_t> kRequestState{31100};
// The count of the last request (also called the action count).
constexpr rex::Field<PlayerActionData, uint32_t> kActionCount{31112};
// Answer latch of the notice popup.
constexpr rex::Field<PlayerActionData, uint8_t> kAnswerLatch{31116};
// The text of the last request, zero-padded to 16 bytes (no NUL when all 16 are used); also
// called the action name.
constexpr uint32_t kActionName = 31117;
constexpr uint32_t kActionNameSize = 16;
// Notice flag: the notice popup is shown while it is set.
constexpr rex::Field<PlayerActionData, uint8_t> kNoticeFlag{31133};

}  // namespace front_end_records
