// Walks and searches shared by the progress routines: the enabled events of the catalogue in
// catalogue order, an event's index in the saved event id list, and the searches of the award
// and reward name lists.
#pragma once

#include <cstdint>
#include <optional>

#include "game/core/utilities/progress_records.h"
#include "rex/memory/be.h"

namespace progress {

inline CatalogueRef Catalogue(const uint8_t* base) {
  return CatalogueRef(rex::LoadU32(base, kCatalogueWord));
}

// Calls f(event) for every enabled event, groups in array order and events in array order; f
// returns false to stop the walk. Answers false when the walk was stopped.
template <typename F>
bool ForEachEnabledEvent(const uint8_t* base, F&& f) {
  const CatalogueRef catalogue = Catalogue(base);
  const uint32_t groups = kGroups.Load(base, catalogue).address();
  const uint32_t group_count = kGroupCount.Load(base, catalogue);
  for (uint32_t g = 0; g < group_count; ++g) {
    const rex::GuestRef<EventGroup> group(groups + kGroupSize * g);
    const uint32_t events = kGroupEvents.Load(base, group).address();
    const uint32_t count = kGroupEventCount.Load(base, group);
    for (uint32_t i = 0; i < count; ++i) {
      const EventRef event(events + kEventSize * i);
      if (kEventFlags.Load(base, event) & kEventDisabled) continue;
      if (!f(event)) return false;
    }
  }
  return true;
}

// Index of an id in the save's event id list, or none.
inline std::optional<uint32_t> IdIndexInSave(const uint8_t* base, SaveRef save, uint64_t id) {
  const uint32_t n = kSaveEventCount.Load(base, save);
  for (uint32_t i = 0; i < n; ++i) {
    if (rex::LoadU64(base, save + (kSaveEventIds + 8 * i)) == id) return i;
  }
  return std::nullopt;
}

// Index of the event's id in the save's event id list, or none.
inline std::optional<uint32_t> EventIndexInSave(const uint8_t* base, SaveRef save, EventRef event) {
  return IdIndexInSave(base, save, kEventId.Load(base, event));
}

inline std::optional<uint32_t> EventIndex(const uint8_t* base, StateRef state, EventRef event) {
  return EventIndexInSave(base, kSave.Load(base, state), event);
}

// Signed grade (or rating) byte of an event, none when the event has no index.
inline std::optional<int8_t> EventByte(const uint8_t* base, StateRef state, EventRef event,
                                       uint32_t array) {
  const auto index = EventIndex(base, state, event);
  if (!index) return std::nullopt;
  return static_cast<int8_t>(rex::LoadU8(base, state + (array + *index)));
}

// Searches a 0-ended name list of at most `capacity` entries; the index of the first match.
inline std::optional<uint32_t> FindName(const uint8_t* base, uint32_t list, uint32_t capacity,
                                        uint64_t name) {
  for (uint32_t i = 0; i < capacity; ++i) {
    const uint64_t entry = rex::LoadU64(base, list + 8 * i);
    if (entry == 0) return std::nullopt;
    if (entry == name) return i;
  }
  return std::nullopt;
}

inline std::optional<uint32_t> FindAwardName(const uint8_t* base, SaveRef save, uint64_t name) {
  return FindName(base, save + kSaveAwardNames, kMaxAwardNames, name);
}

inline std::optional<uint32_t> FindRewardName(const uint8_t* base, SaveRef save, uint64_t name) {
  return FindName(base, save + kSaveRewardNames, kMaxRewardNames, name);
}

// Unlock threshold of an event: -1 for a negative position, else the level's position count
// minus the position minus 1.
inline int32_t UnlockThreshold(const uint8_t* base, EventRef event) {
  const int32_t position = kEventPosition.Load(base, event);
  if (position < 0) return -1;
  const uint32_t level = static_cast<uint32_t>(kEventLevel.Load(base, event));
  const rex::GuestRef<ProgressLevel> entry(kLevels.Load(base, Catalogue(base)).address() +
                                           kLevelSize * level);
  return static_cast<int32_t>(static_cast<uint32_t>(kLevelPositions.Load(base, entry)) -
                              static_cast<uint32_t>(position) - 1u);
}

// The counter an event's unlock is measured on (types 2 and 8 use the second bank), relative to
// the first counter of a bank set (kCounters or kPreviousCounters).
inline uint32_t CounterOffset(const uint8_t* base, EventRef event, uint32_t bank) {
  const int32_t type = kEventType.Load(base, event);
  uint32_t r = static_cast<uint32_t>(kEventLevel.Load(base, event));
  if (type == 2 || type == 8) r += 16;
  return bank + 4 * r;
}

// Clears the notice counts (+320..+399) and the notice bytes (+400..+404).
inline void ClearNotices(uint8_t* base, NoticesRef notices) {
  for (uint32_t o = 320; o < 400; o += 4) rex::StoreU32(base, notices + o, 0);
  for (uint32_t o = 400; o <= 404; ++o) rex::StoreU8(base, notices + o, 0);
}

}  // namespace progress
