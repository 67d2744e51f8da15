// `FrontEndManager` (guest 0x82A528B0, main_game::kFrontEndManager): the front-end subsystem
// (45) owns the record; this header gives the core code one name for the fields it reaches.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace front_end_manager {

struct FrontEndManager;
struct SessionEventRecord;  // the session's event record (an item record)

constexpr rex::GuestRef<FrontEndManager> kManager{0x82A528B0};

// The word +1736 (guest 0x82A52F78): the address of the session's event record, or 0. Other
// names: the session host holder, the `GameOptions` word +552.
constexpr rex::Field<FrontEndManager, rex::GuestRef<SessionEventRecord>> kEventRecord{1736};

constexpr rex::Field<SessionEventRecord, uint64_t> kEventRecordId{24};
constexpr rex::Field<SessionEventRecord, uint32_t> kEventHostKind{0x20};

}  // namespace front_end_manager
