// `ProfileSave`: the save block of the player's progress (guest 0x82823328), owned by the
// progress subsystem (7), and the global word that holds the address of the current progress
// block. Known here by fragments; this header gives the core code one name for each. Other
// names of the block: `ProgressSave`, shared record A.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace profile_save {

struct ProfileSave;    // the save block
struct ProfileHolder;  // one word: the address of the current progress block

constexpr rex::GuestRef<ProfileSave> kProfileSave{0x82823328};
// The word right after the save block; the start-up step stores kProfileSave here.
constexpr rex::GuestRef<ProfileHolder> kProfileHolder{0x82824E40};
constexpr rex::Field<ProfileHolder, rex::GuestRef<ProfileSave>> kCurrentProgressBlock{0};

}  // namespace profile_save
