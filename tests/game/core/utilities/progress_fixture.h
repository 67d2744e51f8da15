// A guest fixture for the progress routines: a small event catalogue built per test, a save
// block, and doubles of the neighbouring routines written from what each one is described to
// do (the current-snapshot unlock test, the per-type rating test, the slot of a reward name and
// the achievement queue).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/utilities/progress_records.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace progress_test {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t S = progress::kProgressState.address();
constexpr uint32_t N = progress::kProgressNotices.address();
constexpr uint32_t T = progress::kAchievementTracker.address();

struct EventSpec {
  uint64_t id;
  int32_t type = 1;
  int32_t position = -1;
  int32_t level = 0;
  uint64_t reward = 0;                 // +48
  std::vector<uint64_t> reward_names;  // +56 / +60
  bool disabled = false;
};

class ProgressTest : public GuestTest {
 protected:
  ProgressTest() {
    catalogue_ = Alloc(32);
    PlaceU32(progress::kCatalogueWord, catalogue_);
    levels_ = Alloc(24 * 16);
    PlaceU32(catalogue_ + 12, levels_);
    groups_ = Alloc(40 * 4);
    PlaceU32(catalogue_ + 4, groups_);
    save_ = Alloc(7000);
    PlaceU32(S + 1248, save_);
  }

  // Adds a level entry: position count, level value, threshold.
  void AddLevel(int32_t positions, int32_t value, int32_t threshold) {
    const uint32_t entry = levels_ + 24 * level_count_;
    PlaceU32(entry + 4, static_cast<uint32_t>(positions));
    PlaceU32(entry + 8, static_cast<uint32_t>(value));
    PlaceU32(entry + 12, static_cast<uint32_t>(threshold));
    PlaceU32(catalogue_ + 16, ++level_count_);
  }

  // Adds a group of events; answers the events' addresses.
  std::vector<uint32_t> AddGroup(const std::vector<EventSpec>& specs) {
    const uint32_t events = Alloc(72 * static_cast<uint32_t>(specs.size() + 1));
    std::vector<uint32_t> out;
    for (size_t i = 0; i < specs.size(); ++i) {
      const EventSpec& s = specs[i];
      const uint32_t e = events + 72 * static_cast<uint32_t>(i);
      rex::StoreU64(base(), e + 24, s.id);
      PlaceU32(e + 32, static_cast<uint32_t>(s.type));
      PlaceU32(e + 36, static_cast<uint32_t>(s.position));
      PlaceU32(e + 40, static_cast<uint32_t>(s.level));
      rex::StoreU64(base(), e + 48, s.reward);
      const uint32_t names = Alloc(24 * static_cast<uint32_t>(s.reward_names.size() + 1));
      for (size_t j = 0; j < s.reward_names.size(); ++j) {
        rex::StoreU64(base(), names + 24 * static_cast<uint32_t>(j), s.reward_names[j]);
      }
      PlaceU32(e + 56, names);
      PlaceU32(e + 60, static_cast<uint32_t>(s.reward_names.size()));
      PlaceU32(e + 64, s.disabled ? 0x8 | 0x10 : 0x10);
      out.push_back(e);
    }
    const uint32_t group = groups_ + 40 * group_count_;
    PlaceU32(group, events);
    PlaceU32(group + 4, static_cast<uint32_t>(specs.size()));
    PlaceU32(catalogue_ + 8, ++group_count_);
    return out;
  }

  // Writes the save's event id list.
  void SetIds(const std::vector<uint64_t>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) {
      rex::StoreU64(base(), save_ + 792 + 8 * static_cast<uint32_t>(i), ids[i]);
    }
    PlaceU32(save_ + 692, static_cast<uint32_t>(ids.size()));
  }
  void SetAwardNames(const std::vector<uint64_t>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
      rex::StoreU64(base(), save_ + 2992 + 8 * static_cast<uint32_t>(i), names[i]);
    }
  }
  void SetRewardNames(const std::vector<uint64_t>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
      rex::StoreU64(base(), save_ + 4192 + 8 * static_cast<uint32_t>(i), names[i]);
    }
  }
  void SetGrade(uint32_t index, int8_t grade) { PlaceU8(S + 448 + index, uint8_t(grade)); }
  void SetRating(uint32_t index, int8_t rating) { PlaceU8(S + 723 + index, uint8_t(rating)); }
  int32_t S32(uint32_t a) const { return static_cast<int32_t>(U32(a)); }

  // The current-snapshot unlock test, as described: everything-unlocked byte, level, then the
  // event's level counter (second bank for types 2 and 8) against its threshold.
  void UseUnlockTest() {
    unlock_ = std::make_unique<GuestDouble>(0x820FCD20, [this](PPCContext& c, uint8_t*) {
      const uint32_t s = c.r3.u32, e = c.r4.u32;
      bool unlocked;
      if (U8(s + 1024)) {
        unlocked = true;
      } else if (S32(s + 4) < S32(e + 40)) {
        unlocked = false;
      } else {
        const int32_t type = S32(e + 32);
        const int32_t r = S32(e + 40) + ((type == 2 || type == 8) ? 16 : 0);
        const int32_t t = S32(s + 16 + 4 * r);
        const int32_t pos = S32(e + 36);
        const int32_t u = pos < 0 ? -1 : S32(levels_ + 24 * U32(e + 40) + 4) - pos - 1;
        unlocked = t >= u;
      }
      SetResult(c, unlocked ? 1 : 0);
    });
  }

  // The slot of a reward name: its low nibble when below 8, else 8 (none).
  static uint32_t SlotOfName(uint64_t name) {
    const uint32_t v = static_cast<uint32_t>(name & 0xF);
    return v < 8 ? v : 8;
  }
  void UseSlotLookup() {
    slot_ = std::make_unique<GuestDouble>(
        0x822D2C68, [](PPCContext& c, uint8_t*) { SetResult(c, SlotOfName(c.r4.u64)); });
  }

  // The achievement queue: records the ids asked for.
  void UseAchievementQueue() {
    queue_ = std::make_unique<GuestDouble>(
        0x820FE130, [this](PPCContext& c, uint8_t*) { queued_.push_back(c.r4.u32); });
  }

  uint32_t catalogue_ = 0, levels_ = 0, groups_ = 0, save_ = 0;
  uint32_t level_count_ = 0, group_count_ = 0;
  std::vector<uint32_t> queued_;
  std::unique_ptr<GuestDouble> unlock_, slot_, queue_;
};

}  // namespace progress_test
