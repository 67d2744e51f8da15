// `FrontEndManager` (guest 0x82A528B0, main_game::kFrontEndManager): the front-end subsystem
// (45) owns the record; this header gives the core code one name for the fields it reaches.
#pragma once

#include <cstdint>

#include "game/core/utilities/progress_records.h"
#include "rex/memory/field.h"

namespace front_end_manager {

struct FrontEndManager;
using SessionEventRecord = progress::CatalogueEvent;  // the session's (current) event
struct FrontEndData;       // the front end's data record (main_game::kFrontEndData)
struct FrontEndAllocator;  // the front-end allocator object, with the front-end heap

constexpr rex::GuestRef<FrontEndManager> kManager{0x82A528B0};

// The word +1736 (guest 0x82A52F78): the address of the session's event record, or 0. Other
// names: the session host holder, the `GameOptions` word +552.
constexpr rex::Field<FrontEndManager, rex::GuestRef<SessionEventRecord>> kEventRecord{1736};

// While set, a race-event handler's front-end state test answers 0.
constexpr rex::Field<FrontEndManager, uint8_t> kManagerByte1827{1827};

constexpr auto kEventRecordId = progress::kEventId;
constexpr auto kEventHostKind = progress::kEventType;

// `FrontEndData` members and fields.
constexpr rex::SubRecord<FrontEndData, FrontEndAllocator> kFrontEndHeap{6128};
constexpr uint32_t kServiceTable = 7432;  // `FrontEndServiceTable`: service i's address or 0
constexpr uint32_t kServiceCount = 28;
// State of the front-end runtime: 1 start requested, 2 waiting for the memory block, 3 heap
// created, 4 heap ready, 28 running, 56 stopped.
constexpr rex::Field<FrontEndData, uint32_t> kRuntimeState{22336};
// Front end active (main_game::kFrontEndBusyByte is this byte by absolute address).
constexpr rex::Field<FrontEndData, uint8_t> kFrontEndActive{22397};

}  // namespace front_end_manager
