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

namespace race_world {

// The world step timer (+0 step length, +12 count word, +24 counter snapshot).
constexpr RaceWorldField<uint32_t> kStepTimerCount{12};
constexpr RaceWorldField<uint32_t> kStepTimerSnapshot{24};
constexpr RaceWorldField<uint8_t> kPlaybackCopy{49};  // the playback request of the last load
constexpr uint32_t kPathEntries = 1076;               // `PathTableEntry` array (76 bytes each)
constexpr uint32_t kWorldModule = 0x4FF0;             // `WorldModuleRecord`
constexpr uint32_t kWorldStateMember = 0x47760;       // `RaceWorldState`
constexpr RaceWorldField<int32_t> kPathCount{0x228FE0};
constexpr RaceWorldField<uint32_t> kWord229048{0x229048};
constexpr RaceWorldField<uint32_t> kRandomComplement{0x229050};  // race random generator state
constexpr RaceWorldField<uint32_t> kRandomState{0x229054};
constexpr RaceWorldField<uint64_t> kTrackKeyField{0x229058};  // packed track name; 0 = no track
constexpr RaceWorldField<uint32_t> kWord229064{0x229064};
constexpr RaceWorldField<int32_t> kRacerCountField{0x229068};
constexpr RaceWorldField<int32_t> kNextRacer{0x22906C};  // next racer the load prepares
constexpr RaceWorldField<int32_t> kLocalPlayerCount{0x22908C};
constexpr RaceWorldField<uint32_t> kExtraRacers{0x229098};
constexpr RaceWorldField<uint32_t> kExtraRacersCopy{0x22909C};
constexpr RaceWorldField<uint8_t> kPlaybackRequest{0x25BFFA};  // consumed by the load
constexpr RaceWorldField<uint32_t> kLoadCounterStart{0x25C000};
constexpr uint32_t kUnsetWords = 0x25C004;  // five s32, -1 = unset
constexpr RaceWorldField<float> kLoadStartTime{0x25C018};
constexpr RaceWorldField<float> kFloat25C01C{0x25C01C};
constexpr RaceWorldField<float> kFloat25C020{0x25C020};
constexpr RaceWorldField<uint8_t> kByte25C060{0x25C060};
constexpr RaceWorldField<int32_t> kLoadPhase{0x25C064};  // the load sequence's phase (1 to 56)
constexpr int32_t kLoadPhaseDone = 28;
constexpr int32_t kLoadPhaseRestart = 56;

// Racer records reached through the racer pointers (shared by every racer pool).
constexpr uint32_t kRacerWord144 = 144;
constexpr uint32_t kRacerKind = 0x3BE0;  // 0 local player, 1 to 3 other racers
constexpr uint32_t kRacerId = 0x3C30;    // u64
constexpr uint32_t kRacerName = 0x3C40;  // 16 UTF-16 units including the terminator
constexpr uint32_t kRacerNameUnits = 16;
constexpr uint32_t kRacerIndexByte = 0x3C78;
constexpr uint32_t kRacerSource = 0x3D6C;  // object whose method +8 gives a UTF-8 name
constexpr uint32_t kRacerViewport = 0x4AE0;

}  // namespace race_world
