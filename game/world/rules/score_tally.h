// The score tally (`ScoreTally`, one static record at 0x82CDF3A8, the race world data block plus
// 0x228428; also called the race entry table, `RaceEntryTable`): per-player score components
// (item sums by slot, category codes, float values), adjustments, multipliers and rounding
// precisions, and the list of up to 50 scored items. i is a local player (0 or 1), k an item, b a
// player's slot byte.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace score_tally {

struct ScoreTally;

using TallyRef = rex::GuestRef<ScoreTally>;
template <typename T>
using TallyField = rex::Field<ScoreTally, T>;

constexpr TallyRef kScoreTally{0x82CDF3A8};

constexpr TallyField<int32_t> kWord8{8};
constexpr TallyField<uint32_t> kConstantWord16{16};
constexpr TallyField<uint32_t> kConstantWord20{20};
constexpr uint32_t kPresetObjects = 24;  // two words; each object's kind byte at +491
constexpr uint32_t kPresetKind = 491;
constexpr TallyField<int32_t> kPresetCount{32};
constexpr uint32_t kPlayerCounters = 36;  // words, by player
// The item list: parallel arrays of 50 entries.
constexpr uint32_t kMaxItems = 50;
constexpr uint32_t kItemObjects = 44;       // words (the item's id)
constexpr uint32_t kItemValues = 244;       // words
constexpr uint32_t kItemListedTimes = 444;  // floats
constexpr uint32_t kItemSnapshots = 644;    // words: multiplier counter at the last repeat hit
constexpr uint32_t kItemRepeatTimes = 844;  // floats
constexpr uint32_t kItemOwnerSlots = 1044;  // words, by position; -1 once removed
constexpr uint32_t kSlotSums = 1244;        // words, by slot byte (0 or 1)
constexpr TallyField<int32_t> kFlaggedItemCount{1252};
constexpr TallyField<uint8_t> kOverride{1256};
constexpr TallyField<int32_t> kOverrideTotal{1260};
// Category codes and float values: five words per player.
constexpr uint32_t kCategoryCodes = 1264;
constexpr uint32_t kCategoryStride = 20;
constexpr uint32_t kMaxCategoryCodes = 5;
constexpr uint32_t kFloatValues = 1304;
constexpr uint32_t kValueWords = 1344;   // 50 words
constexpr uint32_t kValueFloats = 1544;  // 50 floats, unset ones the never-time marker
constexpr TallyField<uint8_t> kByte1744{1744};
constexpr uint32_t kMultiplierCounters = 1748;  // words, by player (1 to 64)
// Per player four words: the bases of the item, category and float components, and one more.
constexpr uint32_t kComponentBases = 1756;
constexpr uint32_t kComponentBasesStride = 16;
constexpr uint32_t kPrecisions = 1788;      // words, by player: the power the rounding divides out
constexpr uint32_t kStoredTotals = 1796;    // six words, by session list entry
constexpr uint32_t kWordsB = 1820;          // six words
constexpr uint32_t kViewItemCounts = 1844;  // words, by view
constexpr TallyField<uint8_t> kItemCount{1852};
constexpr uint32_t kItemFlags = 1853;                  // bytes
constexpr uint32_t kCategoryCodeCounts = 1903;         // bytes, by player
constexpr uint32_t kFloatValueCounts = 1905;           // bytes, by player
constexpr uint32_t kPlayerBytesA = 1907;               // bytes, by player
constexpr uint32_t kRowMarks = 1909;                   // bytes, by player row
constexpr TallyField<uint8_t> kEventByte{1911};        // from the current race event's description
constexpr TallyField<int32_t> kScoreAdjustment{1912};  // + for player 0, - for player 1
constexpr TallyField<int32_t> kMultiplierAdjustment{1916};
constexpr TallyField<uint8_t> kTallyActive{1920};

}  // namespace score_tally
