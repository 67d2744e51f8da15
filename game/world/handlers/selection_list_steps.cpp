// The front end's entry selection list: one step back through its entries (the circular slot
// list scrolled back by one slot and the slot coming into view refilled from the key ring) or
// through the current entry's variants, followed by the list's refresh.
#include "game/core/main_game_object.h"
#include "game/world/racers/race_flow.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

constexpr uint32_t kListOn = 0x825E686B, kOnline = 0x82AA3382, kSessionEvent = 0x82A52F78;
constexpr uint32_t kWorldDataBase = 0x82AB6F80, kZero = 0x82000B30;
constexpr uint32_t kEntrySoundTable = 0x82686BD0, kVariantSoundTable = 0x825FB450;
constexpr uint32_t kSlotNotifier = 0x825EACE8, kVariantTable = 0x82879690;
constexpr uint32_t kAvailability = 0x8281FA78;
constexpr uint32_t kEntrySound = 55, kVariantSound = 56, kNoVariant = 8;
constexpr uint32_t kWorldEntryVariant = 169;

// A visible slot of the circular list.
constexpr uint32_t kSlotKey = 0, kSlotRingPosition = 8, kSlotResource = 12, kSlotPrevious = 16,
                   kSlotWord = 24, kSlotLoaded = 28;

bool SlotLoaded(const uint8_t* base, uint32_t slot) {
  return slot != 0 && LoadU8(base, slot + kSlotLoaded) != 0;
}

// Online play with the list's online mode 1 leaves the variants alone.
bool OnlineFixed(const uint8_t* base, GuestRef<RaceFlowRecord> list) {
  return LoadU8(base, kOnline) != 0 && kFlowOnlineMode.Load(base, list) == 1;
}

uint32_t FirstWorldEntry(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_8232DA90, kWorldDataBase, 0u).u32();
}

// Answers whether a step may be taken; the first world entry is read before the readiness test.
bool Gate(PPCContext& ctx, uint8_t* base, GuestRef<RaceFlowRecord> list, uint32_t& entry) {
  if (LoadU8(base, kListOn) == 0 || kFlowListBusy.Load(base, list) != 0) return false;
  entry = FirstWorldEntry(ctx, base);
  if (Call(ctx, base, sub_820C6CF0, list.address() + kFlowCameraPath).u8() == 0) return false;
  return !(LoadU8(base, kOnline) != 0 && kFlowOnlineBlocker.Load(base, list) != 0);
}

// Scrolls the slot list one entry back and refreshes what the new entry shows.
void EntryStep(PPCContext& ctx, uint8_t* base, GuestRef<RaceFlowRecord> list, uint32_t entry) {
  const int32_t count = kFlowKeyCount.Load(base, list);
  const uint32_t index = kFlowEntryIndex.Load(base, list);
  if (index == 0) return;
  // Without keys no ring position exists: no key is read and no step taken.
  if (count < 1) return;
  const uint32_t l = list.address();
  const uint32_t first = kFlowFirstSlot.Load(base, list);
  const uint32_t current = kFlowReadyObject.Load(base, list);
  kFlowStepTime.Store(base, list, main_game::kActivityTime.Load(base, main_game::kGame));
  const uint32_t slot = LoadU32(base, first + kSlotPrevious);
  int32_t p = int32_t(LoadU32(base, first + kSlotRingPosition)) - 1;
  kFlowReadyObject.Store(base, list, LoadU32(base, current + kSlotPrevious));
  kFlowFirstSlot.Store(base, list, slot);
  p %= count;
  if (p < 0) p += count;
  const uint64_t key = LoadU64(base, l + kFlowBlock1048 + 8 * uint32_t(p));
  if (key != LoadU64(base, slot + kSlotKey)) {
    const uint32_t resource = LoadU32(base, slot + kSlotResource);
    if (LoadU8(base, slot + kSlotLoaded) == 0 && resource != 0) {
      Call(ctx, base, sub_821019E8, l + kFlowResourceTable, resource);
      kFlowReleasedResource.Store(base, list, 0);
    }
    StoreU32(base, slot + kSlotResource, 0);
    StoreU8(base, slot + kSlotLoaded, 0);
    StoreU64(base, slot + kSlotKey, key);
    StoreU32(base, slot + kSlotRingPosition, uint32_t(p));
    Call(ctx, base, sub_820BBFA8, l + kFlowBlock1048, slot);
    if (LoadU32(base, slot + kSlotWord) != 0) {
      Call(ctx, base, sub_8210D230, kSlotNotifier, 1u);
      StoreU32(base, slot + kSlotWord, 0);
    }
  }
  if (SlotLoaded(base, kFlowReadyObject.Load(base, list))) {
    Call(ctx, base, sub_820D3040, l + kFlowBlock1048);
  }
  Call(ctx, base, sub_822C5960, kEntrySoundTable, kEntrySound, LoadF32(base, kZero));
  const uint32_t now = kFlowReadyObject.Load(base, list);
  const uint64_t current_key = LoadU64(base, now + kSlotKey);
  StoreU64(base, l + kFlowSetupKey, current_key);
  if (!OnlineFixed(base, list)) {
    const uint8_t variant = Call(ctx, base, sub_822D28E0, kVariantTable, current_key).u8();
    kFlowSetupValue.Store(base, list, int8_t(variant == kNoVariant ? 0 : variant));
    StoreU8(base, entry + kWorldEntryVariant, uint8_t(kFlowSetupValue.Load(base, list)));
  }
  if (SlotLoaded(base, now)) {
    Call(ctx, base, sub_820AD010, l + kFlowCameraPath, entry);
  } else {
    Call(ctx, base, sub_820AD8F0, l + kFlowCameraPath, 0u);
    kFlowEntryNotLoaded.Store(base, list, 1);
  }
  const uint8_t at = kFlowEntryIndex.Load(base, list);
  const uint8_t moved = at == 0 ? uint8_t(count - 1) : uint8_t(at - 1);
  kFlowEntryIndex.Store(base, list, moved);
  kFlowByte1041.Store(base, list, moved);
  uint8_t available = 0;
  if (LoadU8(base, kOnline) == 0) {
    const uint32_t event = LoadU32(base, kSessionEvent);
    if (event == 0 || LoadU64(base, event) == 0) {
      available = Call(ctx, base, sub_820FCA90, kAvailability, current_key).u32() == 0 ? 1 : 0;
    }
  }
  kFlowKeyAvailable.Store(base, list, available);
}

// Moves the variant index one back, from the first to the last.
void VariantStep(PPCContext& ctx, uint8_t* base, GuestRef<RaceFlowRecord> list, uint32_t entry) {
  if (OnlineFixed(base, list)) return;
  const uint8_t variant = uint8_t(kFlowSetupValue.Load(base, list));
  const uint8_t variants = kFlowVariantCount.Load(base, list);
  const uint8_t moved = variant == 0 ? uint8_t(variants - 1) : uint8_t(variant - 1);
  kFlowSetupValue.Store(base, list, int8_t(moved));
  StoreU8(base, entry + kWorldEntryVariant, moved);
  Call(ctx, base, sub_822C5960, kVariantSoundTable, kVariantSound, LoadF32(base, kZero));
}

// The refresh after every step: the list's own refresh and the current entry's variant count.
void Refresh(PPCContext& ctx, uint8_t* base, GuestRef<RaceFlowRecord> list) {
  Call(ctx, base, sub_820C6DE8, list.address());
  const uint32_t slot = kFlowReadyObject.Load(base, list);
  if (!OnlineFixed(base, list) && SlotLoaded(base, slot)) {
    const int32_t n = Call(ctx, base, sub_82142F10, LoadU32(base, slot + kSlotWord)).s32();
    kFlowHasVariants.Store(base, list, n >= 2 ? 1 : 0);
    const uint8_t count = Call(ctx, base, sub_82142F10, LoadU32(base, slot + kSlotWord)).u8();
    kFlowVariantCount.Store(base, list, count);
  } else {
    kFlowHasVariants.Store(base, list, 0);
    kFlowVariantCount.Store(base, list, 1);
  }
}

}  // namespace

// r3 = the list + 160. One step back.
PPC_FUNC_IMPL(__imp__sub_820E8ED0) {
  const GuestRef<RaceFlowRecord> list{ctx.r3.u32 - kFlowCameraPath};
  uint32_t entry = 0;
  if (!Gate(ctx, base, list, entry)) return;
  const uint32_t mode = kFlowState.Load(base, list);
  if (mode == 1) {
    EntryStep(ctx, base, list, entry);
  } else if (mode == 3) {
    VariantStep(ctx, base, list, entry);
  }
  Refresh(ctx, base, list);
}
