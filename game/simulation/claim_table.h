// `ClaimTable` (guest 0x82AFE018, 1064 bytes, ending where the state-image store begins): the
// fifteen claim slots of the race simulation (who holds each, its level, age and owner word, the
// order in which free slots are handed out), the two record-wide timers, and the group, timer and
// incident fields that the world step and the per-frame routines keep in the same record. Also
// called `RaceGroupState` (kRaceGroupState in race_world_state.h), `SimGlobalsRecord`, and the
// fifteen-slot event table. Big-endian guest memory; other subsystems add their fields here.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace simulation {

struct ClaimTable;
using ClaimTableRef = rex::GuestRef<ClaimTable>;

constexpr ClaimTableRef kClaimTable{0x82AFE018};
constexpr uint32_t kClaimTableSize = 1064;

constexpr uint32_t kClaimSlots = 15;
// Slot number meaning "no slot": claimers pass and store it when they hold none.
constexpr uint8_t kNoClaimSlot = 15;

// Per-slot arrays (slot i at base + i for bytes, base + 4i for words).
constexpr uint32_t kClaimState = 0;    // u8: 0 after every claim, clear and preparation
constexpr uint32_t kClaimOwner = 24;   // u8: owner id (the owning player's slot number)
constexpr uint32_t kClaimLevel = 40;   // f32: the level given at claim
constexpr uint32_t kClaimAge = 100;    // f32: the takeover choice picks the largest
constexpr uint32_t kClaimWord = 160;   // u32: owner word (a guest address or 0)
constexpr uint32_t kClaimHold = 220;   // u8: while non-zero the slot cannot be released
constexpr uint32_t kClaimOrder = 235;  // u8 × 15: claimed slots first, then free slots in order

constexpr rex::Field<ClaimTable, float> kClaimStartA{16};
constexpr rex::Field<ClaimTable, float> kClaimStartB{20};
constexpr rex::Field<ClaimTable, uint8_t> kClaimCount{250};
constexpr rex::Field<ClaimTable, int32_t> kClaimMarker{252};  // -1 after clear and preparation
// Two record-wide timers, +1044 and +1048.
constexpr uint32_t kClaimTimers = 1044;
constexpr uint32_t kClaimTimerCount = 2;

}  // namespace simulation
