// The score tally (`ScoreTally`, one static record at 0x82CDF3A8, also called the race entry
// table `RaceEntryTable`): per-player score components and the list of up to 50 scored items.
// The fields the race world's accessors use.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace score_tally {

struct ScoreTally;

using TallyRef = rex::GuestRef<ScoreTally>;
template <typename T>
using TallyField = rex::Field<ScoreTally, T>;

constexpr TallyRef kScoreTally{0x82CDF3A8};

constexpr uint32_t kPresetObjects = 24;  // two words; each object's kind byte at +491
constexpr uint32_t kPresetKind = 491;
constexpr TallyField<int32_t> kPresetCount{32};
// The item list: parallel arrays of 50 entries.
constexpr uint32_t kMaxItems = 50;
constexpr uint32_t kItemObjects = 44;       // words (the item's id)
constexpr uint32_t kItemValues = 244;       // words
constexpr uint32_t kItemListedTimes = 444;  // floats
constexpr uint32_t kItemSnapshots = 644;    // words
constexpr uint32_t kItemRepeatTimes = 844;  // floats
constexpr uint32_t kItemOwnerSlots = 1044;  // words, by position; -1 once removed
constexpr TallyField<int32_t> kFlaggedItemCount{1252};
// Category codes: five words per player.
constexpr uint32_t kCategoryCodes = 1264;
constexpr uint32_t kCategoryStride = 20;
constexpr uint32_t kMaxCategoryCodes = 5;
constexpr uint32_t kMultiplierCounters = 1748;  // words, by player
constexpr TallyField<uint8_t> kItemCount{1852};
constexpr uint32_t kItemFlags = 1853;           // bytes
constexpr uint32_t kCategoryCodeCounts = 1903;  // bytes, by player
constexpr TallyField<int32_t> kMultiplierAdjustment{1916};
constexpr TallyField<uint8_t> kTallyActive{1920};

}  // namespace score_tally
