// `FrontEndManager` (guest 0x82A528B0, main_game::kFrontEndManager): the front-end subsystem
// (45) owns the record; this header gives the core code one name for the fields it reaches.
#pragma once

#include <cstdint>

namespace front_end_manager {

// The word +1736: the address of the session's event record (an item record whose 64-bit id
// is at +24), or 0. Other names: the session host holder, the `GameOptions` word +552.
constexpr uint32_t kEventRecordHolder = 0x82A52F78;

}  // namespace front_end_manager
