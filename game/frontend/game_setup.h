// The race set-up records of the front end: `GameSetup` (guest 0x82A52D50), the `RaceSeries`
// records inside `MainGameObject` and their `SeriesRace` entries.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace game_setup {

// Other names: `FrontEndOptionsRecord`, `SessionBlock`, the front end's `GameOptions` (not the
// player options at `MainGameObject` +0).
struct GameSetup;
struct RaceSeries;
struct SeriesRace;

constexpr rex::GuestRef<GameSetup> kGameSetup{0x82A52D50};

template <typename T>
using SetupField = rex::Field<GameSetup, T>;
constexpr SetupField<uint32_t> kSetupKind{316};  // 0..4, picks the race set-up routine
constexpr SetupField<uint32_t> kGameType{320};
constexpr SetupField<uint32_t> kSecondKind{324};
constexpr SetupField<uint32_t> kOnlineMode{328};
constexpr SetupField<uint32_t> kLocalEntryCount{332};
constexpr SetupField<uint32_t> kOpponentCount{336};
constexpr SetupField<uint32_t> kEntryCount{340};  // id and value list entries, local included
constexpr SetupField<uint32_t> kEntryCountCopy{348};
constexpr uint32_t kIdList = 424;     // u64 per entry, the local player first
constexpr uint32_t kValueList = 472;  // u32 per entry
constexpr SetupField<uint32_t> kMenuWord516{516};
constexpr SetupField<uint32_t> kMenuWord520{520};
constexpr SetupField<uint32_t> kMenuWord528{528};
constexpr SetupField<uint32_t> kSeriesDefinition{552};
constexpr SetupField<uint32_t> kOnlineOption628{628};
constexpr SetupField<uint32_t> kOnlineOption632{632};

// `RaceSeries`.
constexpr uint32_t kOnlineSeries = 0x8288CAE0;   // `MainGameObject` +0x46500, kinds 1 and 3
constexpr uint32_t kDefinedSeries = 0x82897FA8;  // `MainGameObject` +0x519C8, kind 0
// The game-mode objects that the set-up routines answer; word +8 of each holds its series.
constexpr uint32_t kSeriesMode = 0x8287C6E8;        // `MainGameObject` +0x36108, kinds 0 and 1
constexpr uint32_t kOnlineSeriesMode = 0x8287C718;  // `MainGameObject` +0x36138, kind 3
constexpr uint32_t kSeriesSlot = kSeriesMode + 8;
constexpr uint32_t kOnlineSeriesSlot = kOnlineSeriesMode + 8;
template <typename T>
using SeriesField = rex::Field<RaceSeries, T>;
constexpr SeriesField<uint32_t> kCurrentRace{8};
constexpr SeriesField<uint32_t> kRaceCount{12};
constexpr uint32_t kRaces = 16;
constexpr uint32_t kRaceSize = 584;
constexpr uint32_t kMaxRaces = 18;

inline rex::GuestRef<SeriesRace> RaceOf(rex::GuestRef<RaceSeries> series, uint32_t i) {
  return rex::GuestRef<SeriesRace>(series + kRaces + kRaceSize * i);
}

// `SeriesRace`.
template <typename T>
using RaceField = rex::Field<SeriesRace, T>;
constexpr RaceField<uint64_t> kTrack{0};
constexpr RaceField<uint64_t> kLocalId{8};
constexpr uint32_t kFirstIds = 56;   // u64[5]
constexpr uint32_t kSecondIds = 96;  // u64[5]
constexpr RaceField<uint64_t> kSecondName{184};
constexpr RaceField<uint32_t> kLocalValue{192};  // or the local player's side
constexpr uint32_t kFirstValues = 216;           // u32[5]
constexpr uint32_t kSecondValues = 236;          // u32[5], values or sides
constexpr uint32_t kStartPositions = 256;        // u32[6]
constexpr RaceField<uint32_t> kFilled{280};
constexpr RaceField<uint32_t> kRaceOpponents{284};
constexpr RaceField<uint32_t> kModeCount{288};
constexpr RaceField<uint32_t> kModeOption{292};
constexpr RaceField<uint32_t> kEventEntryCount{296};
constexpr RaceField<uint32_t> kRaceKind{300};
constexpr RaceField<uint32_t> kOpponentPosition{304};
constexpr RaceField<uint32_t> kRaceWord308{308};
constexpr uint32_t kDisplayName = 312;  // char[256]
constexpr uint32_t kDisplayNameSize = 256;
constexpr uint32_t kSideFlags = 568;  // u8 per session player
constexpr RaceField<uint8_t> kOnlineFlag{574};
constexpr RaceField<uint8_t> kSetupFlagCopy{575};
constexpr RaceField<uint8_t> kModeFlag{576};

}  // namespace game_setup
