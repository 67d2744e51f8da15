// A racer's race-event record (`PlayerRecord` +13696): its state towards the world and the
// other racers (contacts, tailing, passes, chains of events, stage timers), and the conventions
// every race-event routine shares.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace player_events {

struct PlayerEventRecord;
using EventRef = rex::GuestRef<PlayerEventRecord>;
template <typename T>
using EventField = rex::Field<PlayerEventRecord, T>;

constexpr EventField<race_world::PlayerRef> kEventOwner{0};
constexpr uint32_t kHeldTimer = 32;  // `StageTimer`
constexpr EventField<uint8_t> kHeldAwardRunning{117};
constexpr EventField<uint32_t> kPassesTotal{120};
constexpr EventField<uint32_t> kPassesInChain{124};
constexpr EventField<float> kPassTableTime{136};
constexpr EventField<float> kLatestPassTime{140};
constexpr EventField<float> kChainEndTime{144};
constexpr uint32_t kTrackedTags = 148;       // 8 bytes, 0xFF free
constexpr uint32_t kTrackedNearTimes = 156;  // 8 floats
constexpr uint32_t kTrackedUncounted = 188;  // 8 bytes
constexpr uint32_t kChainTimer = 196;        // `StageTimer`
constexpr uint32_t kCounterTimer = 224;      // `StageTimer`
constexpr EventField<uint32_t> kEventCounter{252};
constexpr EventField<uint32_t> kCounterSeen{256};
constexpr EventField<float> kCounterDeadline{260};
constexpr EventField<float> kCounterRaisedAt{264};
constexpr uint32_t kPlayerValues = 588;  // 6 words
constexpr EventField<uint32_t> kModeValue{612};
constexpr uint32_t kPlayerTimes = 616;  // 6 floats
constexpr EventField<float> kTime644{644};
constexpr EventField<float> kStampedElsewhere{660};
constexpr uint32_t kCodeTimes = 676;  // 6 floats by the other player's slot
constexpr uint32_t kCodes = 700;      // 6 words by the other player's slot
constexpr EventField<uint8_t> kByte728{728};
constexpr EventField<uint8_t> kByte729{729};
constexpr EventField<uint8_t> kByte730{730};
constexpr EventField<uint32_t> kWord732{732};
constexpr uint32_t kPairMarkTimes = 740;           // 6 floats by slot
constexpr uint32_t kTailingTimers = 764;           // 6 floats by slot
constexpr uint32_t kTailingStarts = 788;           // 6 floats by slot
constexpr uint32_t kPairMarks = 818;               // 6 bytes by slot
constexpr uint32_t kTailingTimer = 828;            // `StageTimer`
constexpr EventField<int32_t> kTailedPlayer{856};  // -1 for none
constexpr EventField<float> kLastTailedTime{860};
constexpr EventField<float> kStampTime{868};
constexpr uint32_t kOtherTimer = 872;   // `StageTimer`
constexpr uint32_t kPlayerFlags = 905;  // 6 bytes
constexpr EventField<uint8_t> kByte917{917};
constexpr EventField<float> kContactTime{920};
constexpr uint32_t kPursuitTimer = 924;  // `StageTimer`
constexpr EventField<uint32_t> kPursuitPartner{952};
constexpr EventField<uint8_t> kPursuitActive{956};
constexpr EventField<uint8_t> kByte957{957};
constexpr EventField<uint8_t> kByte958{958};
constexpr EventField<float> kResetTime{1064};
constexpr EventField<uint32_t> kResetNotified{1072};  // a record whose byte +281 the reset sets
constexpr uint32_t kZoneMarks = 1076;                 // 3 bytes
constexpr EventField<uint8_t> kZoneMarkSet{1079};
constexpr EventField<uint32_t> kNamedPlayer{1092};
constexpr EventField<float> kNamedTime{1096};

// Per-player and per-other-player arrays hold six entries.
constexpr uint32_t kPlayerEntries = 6;

// A racer left out of race events.
constexpr uint32_t kExcluded = 3;

// The "never" time: stored as the reset value of time fields.
constexpr uint32_t kNeverTime = 0x8200D098;

// The mode value from the racer's state (0 and 2 hold) or else from a request: 0 gives 2, 1
// gives 1, 2 gives 0, and any other request leaves it.
void SetModeValue(uint8_t* base, EventRef r, uint32_t request);

}  // namespace player_events
