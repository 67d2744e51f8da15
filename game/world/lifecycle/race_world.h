// `RaceWorld`: the race world's top-level static record at guest 0x82AB6F80 (also called the
// race-world block or the world data). Fields by offset, added by the routines that use them.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace race_world {

struct RaceWorld;
using RaceWorldRef = rex::GuestRef<RaceWorld>;
template <typename T>
using RaceWorldField = rex::Field<RaceWorld, T>;
constexpr RaceWorldRef kRaceWorld{0x82AB6F80};

// The keyed file table: up to six reference-counted files loaded by 64-bit id.
constexpr RaceWorldField<int32_t> kKeyedFileCount{0x25BF60};
constexpr uint32_t kKeyedFiles = 0x25BF68;  // `KeyedFileSlot`s
constexpr uint32_t kKeyedFileSlots = 6;

constexpr uint32_t kStateImageStore = 0x474C0;              // `StateImageStore`
constexpr uint32_t kRacerPointers = 0x229074;               // u32 per racer index
constexpr RaceWorldField<uint8_t> kPlaybackFlag{0x25BFFB};  // 1 after a snapshot was restored

}  // namespace race_world
