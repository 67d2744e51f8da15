// The pick of a packed name by class: counts the marked items of two global lists into the pick
// record (at most one), finds the reference class, and picks a name of that class from the
// packed-name list with the record's own random state.
#include <cstdint>
#include <vector>

#include "game/world/common/rounding.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// The pick record.
constexpr uint32_t kPicked = 0x00;
constexpr uint32_t kPickRandom = 0x08;
constexpr uint32_t kMarkedCount = 0x1D;

// The object holding the two lists of marked items.
constexpr uint32_t kListsHolder = 0x82ABBF70;
constexpr uint32_t kFirstEntries = 0x4C, kFirstCount = 0x50, kFirstEntrySize = 0x58;
constexpr uint32_t kItems = 0x38, kItemCount = 0x3C, kItemSize = 12;
constexpr uint32_t kSubItems = 0, kSubItemCount = 8, kSubItemSize = 32, kSubItemFlags = 0x1B;
constexpr uint32_t kSecondEntries = 0x54, kSecondCount = 0x58, kSecondEntrySize = 0x50;
constexpr uint32_t kSecondMark = 0x44;

// The reference class.
constexpr uint32_t kReferenceFlag = 0x82AA3381;
constexpr uint32_t kMainGameObject = 0x828465E0;
constexpr uint32_t kMainHolder = 0x828BA538;
constexpr uint32_t kEntryRecordSize = 0x248, kEntryName = 0x10;
constexpr uint32_t kReferenceList = 0x8287B690;
constexpr uint32_t kStoredClass = 0x82A52F54;

// The packed-name list.
constexpr uint32_t kNameList = 0x82879690;
constexpr uint32_t kNameCount = 4, kNameSlots = 8, kNames = 0x4B8;
constexpr size_t kCandidateRoom = 150;

}  // namespace

// r3 = pick record.
PPC_FUNC_IMPL(__imp__sub_820B02F8) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t holder = LoadU32(base, kListsHolder);
  uint8_t count = LoadU8(base, record + kMarkedCount);
  const int32_t first_count = static_cast<int32_t>(LoadU32(base, holder + kFirstCount));
  for (int32_t e = 0; e < first_count; ++e) {
    const uint32_t entry =
        LoadU32(base, holder + kFirstEntries) + kFirstEntrySize * static_cast<uint32_t>(e);
    const int32_t items = static_cast<int32_t>(LoadU32(base, entry + kItemCount));
    for (int32_t k = 0; k < items; ++k) {
      const uint32_t item = LoadU32(base, entry + kItems) + kItemSize * static_cast<uint32_t>(k);
      const uint32_t subs = LoadU32(base, item + kSubItems);
      if (subs == 0) continue;
      const uint8_t sub_count = LoadU8(base, item + kSubItemCount);
      for (uint8_t s = 0; s < sub_count; ++s) {
        if ((LoadU8(base, subs + kSubItemSize * s + kSubItemFlags) & 1) != 0) ++count;
      }
    }
  }
  const int32_t second_count = static_cast<int32_t>(LoadU32(base, holder + kSecondCount));
  for (int32_t e = 0; e < second_count; ++e) {
    const uint32_t entry =
        LoadU32(base, holder + kSecondEntries) + kSecondEntrySize * static_cast<uint32_t>(e);
    if (LoadU32(base, entry + kSecondMark) != 0) ++count;
  }
  if (static_cast<int8_t>(count) >= 2) count = 1;
  StoreU8(base, record + kMarkedCount, count);

  uint32_t reference;
  if (LoadU8(base, kReferenceFlag) != 0 ||
      ppc::Call(ctx, base, sub_821041D8, kMainGameObject).u32() != 0) {
    const uint32_t entries = LoadU32(base, LoadU32(base, kMainHolder) + 8);
    const uint32_t current = LoadU32(base, entries + 8);
    const uint64_t name = LoadU64(base, entries + kEntryRecordSize * current + kEntryName);
    reference = ppc::Call(ctx, base, sub_822D2C68, kReferenceList, name).u32();
  } else {
    reference = LoadU32(base, kStoredClass);
  }

  std::vector<uint64_t> pool;
  for (int32_t k = 0; k < static_cast<int32_t>(LoadU32(base, kNameList + kNameCount)); ++k) {
    const uint32_t at = static_cast<uint32_t>(k);
    if (LoadU32(base, kNameList + kNameSlots + 4 * at) == 0) continue;
    const uint64_t name = LoadU64(base, kNameList + kNames + 8 * at);
    if (ppc::Call(ctx, base, sub_822D2E00, kNameList, name).u32() != reference) continue;
    if (pool.size() < kCandidateRoom) pool.push_back(name);
  }

  const rex::GuestRef<world_random::RandomState> state(record + kPickRandom);
  for (int32_t i = 0; i < static_cast<int8_t>(LoadU8(base, record + kMarkedCount)); ++i) {
    const int32_t last = static_cast<int8_t>(LoadU8(base, record + kMarkedCount)) - 1 - i;
    const float u = world_random::UnitValue(base, world_random::StepRandom(base, state));
    const float p = static_cast<float>(last) * u;
    const int32_t index = world_common::RoundAwayFromZero(base, p);
    // A pick past the candidates found (none of the class) takes the empty name.
    const bool valid = index >= 0 && static_cast<size_t>(index) < pool.size();
    StoreU64(base, record + kPicked + 8 * static_cast<uint32_t>(i), valid ? pool[index] : 0);
    if (valid && last >= 0 && static_cast<size_t>(last) < pool.size()) {
      std::swap(pool[index], pool[last]);
    }
  }
}
