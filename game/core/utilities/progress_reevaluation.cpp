// Re-evaluation of the progress state after any change: total, level and counters, newly
// unlocked events, reward names, award marks with their notices, and the per-level event lists.
#include <optional>

#include "game/core/main_game_object.h"
#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

namespace {

constexpr uint32_t kFrontEndNoticeByte = 0x82A52AEC;  // `FrontEndManager` +572
constexpr uint32_t kSlotNameList = main_game::kMainGameObject + 0x350B0;
constexpr uint64_t kFixedAward = 0x8FC1EE005DA2C65Dull;
constexpr uint32_t kAlwaysGranted[] = {0x82011780, 0x82011788, 0x82011790};
constexpr uint32_t kRowNames = 0x82011740;  // 8 u64
constexpr uint64_t kTopLevelAward = 0x940D99B80C22B9DCull;
constexpr uint64_t kCompletionAward = 0x940D9A528AEAC01Cull;
// Flagged awards count as marked while the current game mode is one of these two objects.
constexpr uint32_t kFlaggedModeA = main_game::kMainGameObject + 0x36138;
constexpr uint32_t kFlaggedModeB = main_game::kMainGameObject + 0x3611C;

struct Prerequisite {
  uint64_t name, prerequisite;
};
constexpr Prerequisite kPrerequisites[] = {
    {0x778ACD5AA322C01Cull, 0x778ACD5AA322BD98ull}, {0x778ACD5AA322C01Dull, 0x778ACD5AA322BD98ull},
    {0x778ACD5AA322C01Eull, 0x778ACD5AA322BD98ull}, {0x8FC1EE005DA2C01Cull, 0x8FC1EE005DA2BD70ull},
    {0x8FC1EE005DA2C01Dull, 0x8FC1EE005DA2BD70ull}, {0x940D99B80C22B9DDull, 0x940D99B80C22B758ull},
    {0x940D99B80C22B9DEull, 0x940D99B80C22B758ull}, {0x940D9A528AEAC01Dull, 0x778ACDF521EABD98ull},
    {0x940D9A528AEAC01Eull, 0x778ACDF521EABD98ull}, {0x940D9CB2FCA2B9DDull, 0x940D9CB2FCA2B9DCull},
    {0x940D9CB2FCA2B9DEull, 0x940D9CB2FCA2B9DCull},
};

class Reevaluation {
 public:
  Reevaluation(PPCContext& ctx, uint8_t* base, StateRef state)
      : ctx_(ctx), base_(base), state_(state), save_(kSave.Load(base, state)) {}

  void Run() {
    kWord1016.Store(base_, state_, 0);
    kEnabledCount.Store(base_, state_, 0);
    kUnlockedCount.Store(base_, state_, 0);
    kMarkCount.Store(base_, state_, 0);
    Call(ctx_, base_, sub_82100100, state_);
    Call(ctx_, base_, sub_820FD848, state_);
    StoreU8(base_, kFrontEndNoticeByte, 0);
    if (kFixedAwardEnabled.Load(base_, state_) != 0) MarkSilently(kFixedAward);
    for (uint32_t address : kAlwaysGranted) MarkSilently(LoadU64(base_, address));
    ForEachEnabledEvent(base_, [this](EventRef event) {
      WalkEvent(event);
      return true;
    });
    RowAwards();
    if (kLevel.Load(base_, state_) == kLevelCount.Load(base_, Catalogue(base_))) {
      MarkWithNotice(kTopLevelAward, 2, 0xFF);
    }
    if (Call(ctx_, base_, sub_820FEF60, state_).s32() == 100) {
      MarkWithNotice(kCompletionAward, 3, 0xFF);
    }
    FlaggedAwards();
    Call(ctx_, base_, sub_820FD360, state_);
  }

 private:
  uint32_t Mark(uint32_t k) const { return state_ + (kAwardMarks + k); }
  void SetMarkBits(uint32_t k, uint8_t bits) {
    StoreU8(base_, Mark(k), LoadU8(base_, Mark(k)) | bits);
  }
  void CountMark() { kMarkCount.Store(base_, state_, kMarkCount.Load(base_, state_) + 1); }

  // Marked and announced at once: such awards produce no notice.
  void MarkSilently(uint64_t name) {
    const auto k = FindAwardName(base_, save_, name);
    if (!k) return;
    CountMark();
    SetMarkBits(*k, 0x3);
  }

  void AppendNotice(uint64_t name, uint8_t kind, uint8_t index) {
    const uint32_t count = kNoticeCount.Load(base_, kProgressNotices);
    if (count >= kMaxNotices) return;
    const uint32_t entry = kProgressNotices + (kNoticeEntries + kNoticeSize * count);
    StoreU64(base_, entry, name);
    StoreU8(base_, entry + 8, kind);
    StoreU8(base_, entry + 9, index);
    StoreU8(base_, entry + 10, 0xFF);
    kNoticeCount.Store(base_, kProgressNotices, count + 1);
  }

  // Counts and marks an earned award, with a notice while it has not been announced.
  void MarkWithNotice(uint64_t name, uint8_t kind, uint8_t index) {
    const auto k = FindAwardName(base_, save_, name);
    if (!k) return;
    CountMark();
    if (!(LoadU8(base_, Mark(*k)) & 0x2)) AppendNotice(name, kind, index);
    SetMarkBits(*k, 0x1);
  }

  uint8_t SlotOf(EventRef event) {
    const uint64_t first = LoadU64(base_, kEventRewardNames.Load(base_, event));
    return static_cast<uint8_t>(Call(ctx_, base_, sub_822D2C68, kSlotNameList, first).u32());
  }

  void AppendEvent(uint32_t list, rex::Field<ProgressNotices, uint32_t> count_field,
                   EventRef event) {
    const uint32_t count = count_field.Load(base_, kProgressNotices);
    if (count >= kMaxNewEvents) return;
    StoreU32(base_, kProgressNotices + (list + 4 * count), event.address());
    count_field.Store(base_, kProgressNotices, count + 1);
  }

  void WalkEvent(EventRef event) {
    const auto index = EventIndex(base_, state_, event);
    kEnabledCount.Store(base_, state_, kEnabledCount.Load(base_, state_) + 1);
    if (!Call(ctx_, base_, sub_820FCD20, state_, event).boolean()) return;
    kUnlockedCount.Store(base_, state_, kUnlockedCount.Load(base_, state_) + 1);
    const int32_t type = kEventType.Load(base_, event);
    if (!Call(ctx_, base_, sub_820FCDE8, state_, event).boolean()) {
      if (type == 10) {
        AppendEvent(kNewType10, kNewType10Count, event);
      } else {
        AppendEvent(kNewOther, kNewOtherCount, event);
      }
    }
    const uint32_t rewards = kEventRewardNames.Load(base_, event);
    const uint32_t reward_count = kEventRewardNameCount.Load(base_, event);
    for (uint32_t j = 0; j < reward_count; ++j) {
      const auto k = FindRewardName(base_, save_, LoadU64(base_, rewards + kRewardNameStride * j));
      if (k) StoreU8(base_, state_ + (kRewardFlags + *k), 1);
    }
    if (!index) return;
    const int8_t grade = static_cast<int8_t>(LoadU8(base_, state_ + (kGrades + *index)));
    if (grade < 1) return;
    const uint64_t reward = kEventRewardName.Load(base_, event);
    if (reward != 0) {
      const auto k = FindAwardName(base_, save_, reward);
      if (k) {
        CountMark();
        if (!(LoadU8(base_, Mark(*k)) & 0x2)) AppendNotice(reward, 0, SlotOf(event));
        SetMarkBits(*k, 0x1);
      }
    }
    if (type == 10) {
      const uint8_t slot = SlotOf(event);
      const uint32_t count = kOpenedSlotCount.Load(base_, kProgressNotices);
      if (kAllRowsOpen.Load(base_, state_) == 0 &&
          LoadU8(base_, state_ + (kItemBlock + slot)) == 0 && count < 8) {
        StoreU8(base_, kProgressNotices + (kOpenedSlots + count), slot);
        kOpenedSlotCount.Store(base_, kProgressNotices, count + 1);
      }
    }
  }

  void RowAwards() {
    const bool all_open = kAllRowsOpen.Load(base_, state_) != 0;
    for (uint32_t row = 0; row < 8; ++row) {
      bool qualifies = all_open;
      if (!qualifies && LoadU8(base_, state_ + (kItemBlock + row)) != 0) {
        qualifies = true;
        for (uint32_t k = 0; k < 8; ++k) {
          if (!(LoadU8(base_, state_ + (kItemFlags + row + 8 * k)) & 0x2)) qualifies = false;
        }
      }
      if (qualifies) {
        MarkWithNotice(LoadU64(base_, kRowNames + 8 * row), 1, static_cast<uint8_t>(row));
      }
    }
  }

  void FlaggedAwards() {
    for (uint32_t i = 0; i < kAwardTableEntries; ++i) {
      const uint32_t entry = kFlaggedAwardTable + kAwardEntrySize * i;
      if (LoadU8(base_, entry + kAwardFlag) == 0) continue;
      const uint64_t name = LoadU64(base_, entry + kAwardName);
      const auto k = FindAwardName(base_, save_, name);
      if (!k) continue;
      StoreU8(base_, Mark(*k), LoadU8(base_, Mark(*k)) & ~0x1);
      const uint32_t mode = main_game::kCurrentGameMode.Load(base_, main_game::kGame).address();
      if (mode == kFlaggedModeA || mode == kFlaggedModeB) {
        CountMark();
        SetMarkBits(*k, 0x1);
      }
      if (LoadU8(base_, Mark(*k)) & 0x1) continue;
      std::optional<uint32_t> prerequisite = 0;
      for (const Prerequisite& p : kPrerequisites) {
        if (p.name == name) {
          prerequisite = FindAwardName(base_, save_, p.prerequisite);
          break;
        }
      }
      if (!prerequisite) continue;
      if (LoadU8(base_, Mark(*prerequisite)) & 0x3) {
        CountMark();
        SetMarkBits(*k, 0x3);
      }
    }
  }

  PPCContext& ctx_;
  uint8_t* base_;
  StateRef state_;
  SaveRef save_;
};

}  // namespace

PPC_FUNC_IMPL(__imp__sub_821004B0) { Reevaluation(ctx, base, StateRef(ctx.r3.u32)).Run(); }
