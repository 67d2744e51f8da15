// `ProfileSave`: the save block of the player's progress (guest 0x82823328), owned by the
// progress subsystem (7), and the global word that holds the address of the current progress
// block. Known here by fragments; this header gives the core code one name for each. Other
// names of the block: `ProgressSave`, shared record A.
#pragma once

#include <cstdint>

#include "game/core/utilities/progress_records.h"
#include "rex/memory/field.h"

namespace profile_save {

using ProfileSave = progress::ProgressSave;          // the save block
using ProfileHolder = progress::ProgressSaveHolder;  // the address of the current progress block

constexpr rex::GuestRef<ProfileSave> kProfileSave{0x82823328};
// The word right after the save block; the start-up step stores kProfileSave here.
constexpr rex::GuestRef<ProfileHolder> kProfileHolder = progress::kProgressSaveHolder;
constexpr auto kCurrentProgressBlock = progress::kCurrentProgressSave;

}  // namespace profile_save
