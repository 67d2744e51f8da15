// `ProfileSave`: the save block of the player's progress (guest 0x82823328), owned by the
// progress subsystem (7), and the word that holds the address of the current progress block.
// This header gives the core code one name for each.
#pragma once

#include <cstdint>

namespace profile_save {

constexpr uint32_t kProfileSave = 0x82823328;  // also called shared record A
// Address of the current progress block; the start-up step stores kProfileSave here. Also
// called the profile holder.
constexpr uint32_t kCurrentProgressBlock = 0x82824E40;

}  // namespace profile_save
