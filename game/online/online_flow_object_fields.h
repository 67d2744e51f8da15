// `OnlineFlowObject` (guest 0x82A59E98, main_game::kOnlineFlowObject): the online front-end
// subsystem (50) owns the record; this header gives the core code one name for the members it
// reaches.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace online_flow {

// The member +8376: the storage-task state record (the state with key 0x961F6FC6E7B8F9FF).
// Also called the online flow record.
struct StorageTaskState;
constexpr rex::GuestRef<StorageTaskState> kStorageTaskState{0x82A5BF50};
// Its word +24, the task kind (also called the online flow mode; guest 0x82A5BF68).
constexpr rex::Field<StorageTaskState, uint32_t> kStorageTaskKind{24};

// The identity taken in place of a user's when the online flow has no user record: one fixed
// value for every such use, which no real user's identity equals.
constexpr uint64_t kFallbackIdentity = 0xFFFFFFFFFFFFFFFEull;

}  // namespace online_flow
