// The front-end selection list's forward step: one entry on (scrolling the circular list of
// visible slots and refilling the slot that comes into view from the ring of entry keys) or one
// variant on, then the refresh of the list's availability bytes.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "game/image_constants.h"
#include "game/online/net_session_fields.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::Field;
using rex::GuestRef;
using rex::ppc::Call;

namespace {

// `SelectionList` (the global record at guest 0x825E5600; its steps receive the record + 160).
struct SelectionList;
// A visible slot of the list: the slots form a circular doubly linked list.
struct SelectionSlot;
struct WorldEntry;  // an active race-world entry

using ListRef = GuestRef<SelectionList>;
using SlotRef = GuestRef<SelectionSlot>;
template <typename T>
using ListField = Field<SelectionList, T>;
template <typename T>
using SlotField = Field<SelectionSlot, T>;

constexpr uint32_t kStepArgument = 160;  // what the steps and their callees receive: list + 160
constexpr ListField<int32_t> kStepMode{0};
constexpr int32_t kEntryMode = 1, kVariantMode = 3;
constexpr ListField<uint64_t> kCurrentKey{544};
constexpr ListField<uint8_t> kVariantIndex{624};
constexpr ListField<uint8_t> kEntryIndex{625};
constexpr ListField<uint8_t> kNotLoaded{640};
constexpr ListField<uint8_t> kBusy{641};
constexpr ListField<uint32_t> kOnlineBlocker{644};
constexpr ListField<uint8_t> kEntryIndexCopy{1041};
constexpr ListField<uint8_t> kVariantCount{1043};
constexpr ListField<uint8_t> kAvailable{1044};
constexpr ListField<uint8_t> kHasVariants{1045};
constexpr uint32_t kKeyRing = 1048;  // 64-bit keys by ring position
constexpr uint32_t kResourceTable = 2256;
constexpr ListField<int32_t> kKeyCount{4484};
constexpr ListField<float> kStepTime{4688};
constexpr ListField<SlotRef> kCurrentSlot{4696};
constexpr ListField<SlotRef> kFirstVisible{4700};
constexpr ListField<uint32_t> kReleasedResource{4704};
constexpr ListField<int32_t> kOnlineMode{4792};

constexpr SlotField<uint64_t> kSlotKey{0};
constexpr SlotField<int32_t> kSlotRingPosition{8};
constexpr SlotField<uint32_t> kSlotResource{12};
constexpr SlotField<SlotRef> kSlotPrevious{16};
constexpr SlotField<SlotRef> kSlotNext{20};
constexpr SlotField<uint32_t> kSlotObject{24};
constexpr SlotField<uint8_t> kSlotLoaded{28};

constexpr Field<WorldEntry, uint8_t> kEntryVariant{169};

// Globals the steps read.
constexpr uint32_t kStepsEnabled = 0x825E686B;  // byte: no step while 0
constexpr uint32_t kEntrySound = 0x82686BD0, kVariantSound = 0x825FB450;
constexpr uint32_t kEntrySoundId = 55, kVariantSoundId = 56;
constexpr uint32_t kVariantLists = 0x82879690;
constexpr uint32_t kVariantMiss = 8;
constexpr uint32_t kAvailability = 0x8281FA78;

bool Loaded(uint8_t* base, SlotRef slot) { return slot && kSlotLoaded.Load(base, slot) != 0; }

// The entry step forward; the caller has checked that the index may move and that the ring
// holds at least one key.
void EntryStepForward(PPCContext& ctx, uint8_t* base, ListRef list, GuestRef<WorldEntry> e0,
                      bool online, bool online_locked) {
  const int32_t count = kKeyCount.Load(base, list);
  kStepTime.Store(base, list, main_game::kActivityTime.Load(base, main_game::kGame));
  const SlotRef slot = kFirstVisible.Load(base, list);
  const int32_t last = kSlotRingPosition.Load(base, kSlotPrevious.Load(base, slot));
  kCurrentSlot.Store(base, list, kSlotNext.Load(base, kCurrentSlot.Load(base, list)));
  kFirstVisible.Store(base, list, kSlotNext.Load(base, slot));
  int32_t p = static_cast<int32_t>(static_cast<uint32_t>(last) + 1) % count;
  if (p < 0) p += count;
  const uint64_t key = rex::LoadU64(base, list + kKeyRing + 8 * static_cast<uint32_t>(p));
  if (key != kSlotKey.Load(base, slot)) {
    const uint32_t resource = kSlotResource.Load(base, slot);
    if (kSlotLoaded.Load(base, slot) == 0 && resource != 0) {
      Call(ctx, base, sub_821019E8, list + kResourceTable, resource);
      kReleasedResource.Store(base, list, 0);
    }
    kSlotResource.Store(base, slot, 0);
    kSlotLoaded.Store(base, slot, 0);
    kSlotKey.Store(base, slot, key);
    kSlotRingPosition.Store(base, slot, p);
    Call(ctx, base, sub_820BBFA8, list + kKeyRing, slot);
    if (kSlotObject.Load(base, slot) != 0) {
      Call(ctx, base, sub_8210D230, main_game::kFrameworkServices, 1u);
      kSlotObject.Store(base, slot, 0);
    }
  }
  if (Loaded(base, kCurrentSlot.Load(base, list))) {
    Call(ctx, base, sub_820D3040, list + kKeyRing);
  }
  Call(ctx, base, sub_822C5960, kEntrySound, kEntrySoundId, rex::LoadF32(base, image::kZeroFloat));
  const SlotRef current = kCurrentSlot.Load(base, list);
  kCurrentKey.Store(base, list, kSlotKey.Load(base, current));
  if (!online_locked) {
    const uint32_t variant =
        Call(ctx, base, sub_822D28E0, kVariantLists, kCurrentKey.Load(base, list)).u32();
    kVariantIndex.Store(base, list, variant == kVariantMiss ? 0 : static_cast<uint8_t>(variant));
    kEntryVariant.Store(base, e0, kVariantIndex.Load(base, list));
  }
  const SlotRef shown = kCurrentSlot.Load(base, list);
  if (Loaded(base, shown)) {
    Call(ctx, base, sub_820AD010, list + kStepArgument, e0);
  } else {
    Call(ctx, base, sub_820AD8F0, list + kStepArgument, 0u);
    kNotLoaded.Store(base, list, 1);
  }
  const int32_t next = kEntryIndex.Load(base, list) + 1;
  kEntryIndex.Store(base, list, next < kKeyCount.Load(base, list) ? static_cast<uint8_t>(next) : 0);
  kEntryIndexCopy.Store(base, list, kEntryIndex.Load(base, list));
  if (online) {
    kAvailable.Store(base, list, 0);
    return;
  }
  // A session event record whose first 64 bits are set makes no entry available.
  const auto event = front_end_manager::kEventRecord.Load(base, front_end_manager::kManager);
  if (event && rex::LoadU64(base, event.address()) != 0) {
    kAvailable.Store(base, list, 0);
    return;
  }
  const uint32_t answer =
      Call(ctx, base, sub_820FCA90, kAvailability, kCurrentKey.Load(base, list)).u32();
  kAvailable.Store(base, list, answer == 0 ? 1 : 0);
}

// The refresh that follows every step.
void Refresh(PPCContext& ctx, uint8_t* base, ListRef list, bool online_locked) {
  Call(ctx, base, sub_820C6DE8, list);
  const SlotRef current = kCurrentSlot.Load(base, list);
  if (online_locked || !Loaded(base, current)) {
    kHasVariants.Store(base, list, 0);
    kVariantCount.Store(base, list, 1);
    return;
  }
  const uint32_t object = kSlotObject.Load(base, current);
  kHasVariants.Store(base, list, Call(ctx, base, sub_82142F10, object).u32() >= 2 ? 1 : 0);
  kVariantCount.Store(base, list, Call(ctx, base, sub_82142F10, object).u8());
}

}  // namespace

// One step forward: r3 = the `SelectionList` + 160. No result.
PPC_FUNC_IMPL(__imp__sub_820E9318) {
  const ListRef list(ctx.r3.u32 - kStepArgument);
  if (rex::LoadU8(base, kStepsEnabled) == 0 || kBusy.Load(base, list) != 0) return;
  if (Call(ctx, base, sub_820C6CF0, list + kStepArgument).u32() == 0) return;
  const auto e0 = Call(ctx, base, sub_8232DA90, main_game::kRaceWorld, 0u).ref<WorldEntry>();
  const bool online = net_session::kSessionByte3CB02.Load(base, net_session::kNetSession) != 0;
  if (online && kOnlineBlocker.Load(base, list) != 0) return;
  const bool online_locked = online && kOnlineMode.Load(base, list) == 1;
  const int32_t mode = kStepMode.Load(base, list);
  if (mode == kEntryMode) {
    // The list does not wrap; a ring without keys has no entry to step to.
    const int32_t count = kKeyCount.Load(base, list);
    if (kEntryIndex.Load(base, list) + 1 != count && count >= 1) {
      EntryStepForward(ctx, base, list, e0, online, online_locked);
    }
  } else if (mode == kVariantMode && !online_locked) {
    const int32_t next = kVariantIndex.Load(base, list) + 1;
    kVariantIndex.Store(base, list,
                        next < kVariantCount.Load(base, list) ? static_cast<uint8_t>(next) : 0);
    kEntryVariant.Store(base, e0, kVariantIndex.Load(base, list));
    Call(ctx, base, sub_822C5960, kVariantSound, kVariantSoundId,
         rex::LoadF32(base, image::kZeroFloat));
  }
  Refresh(ctx, base, list, online_locked);
}
