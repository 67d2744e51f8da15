// Small rules shared by the progress routines of the race rules.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"

namespace progress_rules {

// Player record fields of the progress rules.
constexpr uint32_t kRelatedRecord = 13460;  // a player record whose state word picks a flag
constexpr uint32_t kBonusBSource = 13466;   // byte; +13467 when the related state word is 2

// Whether the owner's bonus B source byte is set: the second byte when the related record's
// state word is 2, else the first.
inline bool BonusBSourceSet(const uint8_t* base, race_world::PlayerRef own) {
  const race_world::PlayerRef related(rex::LoadU32(base, own.address() + kRelatedRecord));
  const bool second = race_world::kParticipantKind.Load(base, related) == 2;
  return rex::LoadU8(base, own.address() + kBonusBSource + (second ? 1 : 0)) != 0;
}

}  // namespace progress_rules
