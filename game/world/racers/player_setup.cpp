// Per-player set-up: a load slot is bound to its `PlayerRecord`, builds the player's item list
// and then, one call per frame, pumps its file reader, prepares each item as it arrives (and
// applies the slot's own item to the record) and asks for the next load. Also the world step of
// the player-slot block that resets its slots.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/image_constants.h"
#include "game/world/racers/player_load_slot.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kRepumpInterval = 0x8202C4B8;  // float
constexpr uint32_t kFlowMode = 0x828BA56F;        // byte of the game object
constexpr uint32_t kGameHolder = 0x828BA538;      // word of the game object
constexpr uint32_t kFrameClock = main_game::kMainGameObject + main_game::kActivityTime.offset;

}  // namespace

// Set-up step: r3 = slot, r4 = player index. Answers 1 when the slot is idle or has no load
// pending, 0 while work remains.
PPC_FUNC_IMPL(__imp__sub_820E2CE0) {
  const GuestRef<PlayerLoadSlot> slot(ctx.r3.u32);
  const int32_t player = ctx.r4.s32;
  const int32_t state = kSlotState.Load(base, slot);
  if (state == kSlotStart || state == kSlotStartAlso) {
    kSlotPlayer.Store(base, slot,
                      kPlayerRecords + kPlayerRecordSize * static_cast<uint32_t>(player));
    ppc::Call(ctx, base, sub_820D2DC8, slot, player);
    const int8_t selected = kSlotSelectedIndex.Load(base, slot);
    const uint32_t item =
        slot.address() + kSlotItems + kSlotItemStride * static_cast<uint32_t>(selected);
    kSlotSelectedId.Store(base, slot, LoadU64(base, item));
    kSlotPumpReference.Store(base, slot, LoadU32(base, image::kZeroFloat));
    kSlotState.Store(base, slot, kSlotLoading);
  } else if (state != kSlotLoading) {
    ctx.r3.u64 = 1;
    return;
  }

  const float since =
      LoadF32(base, kFrameClock) - LoadF32(base, slot.address() + kSlotPumpReference.offset);
  if (kSlotFinished.Load(base, slot) == 0 || since > LoadF32(base, kRepumpInterval)) {
    ppc::Call(ctx, base, sub_8210DE48, slot.address() + kSlotReader);
  }

  const auto in_flight = kSlotItemInFlight.Load(base, slot);
  if (in_flight.address() == 0) {
    if (kSlotReaderBusy.Load(base, slot) == 0 &&
        ppc::Call(ctx, base, sub_820D2CB8, slot).u8() == 0) {
      kSlotFinished.Store(base, slot, 1);
      ctx.r3.u64 = 1;
      return;
    }
    ctx.r3.u64 = 0;
    return;
  }
  if (kItemReady.Load(base, in_flight) != 0 && kItemRequest.Load(base, in_flight) != 0) {
    ppc::Call(ctx, base, sub_82173AF8, kItemData.Load(base, in_flight));
    if (kSlotItemInFlight.Load(base, slot) == kSlotCurrentItem.Load(base, slot)) {
      ppc::Call(ctx, base, sub_820D3040, slot);
    }
    kItemRequest.Store(base, kSlotItemInFlight.Load(base, slot), 0);
    kSlotItemInFlight.Store(base, slot, GuestRef<PlayerLoadItem>(0));
  }
  ctx.r3.u64 = 0;
}

// Re-entry: copies the ready byte of the slot's current item into both ready copies of its
// player record, then runs the set-up step for the record's viewport index. r3 = slot.
PPC_FUNC_IMPL(__imp__sub_820E2E70) {
  const GuestRef<PlayerLoadSlot> slot(ctx.r3.u32);
  const uint32_t player = kSlotPlayer.Load(base, slot);
  const uint8_t ready = kItemReady.Load(base, kSlotCurrentItem.Load(base, slot));
  StoreU8(base, player + kItemReadyCopy.offset, ready);
  StoreU8(base, player + kItemReadyCopy2.offset, ready);
  const int32_t index = static_cast<int32_t>(LoadU32(base, player + kViewIndex.offset));
  ppc::Call(ctx, base, sub_820E2CE0, slot, index);
}

// Player-slot block step: with the alternate flow mode set, resets every local player's slot
// (highest first) when the game object says so and the load record unless the block's reset
// flag is set; otherwise resets slot 0 when that flag is set. The block's state word becomes 56.
// r3 = the block.
PPC_FUNC_IMPL(__imp__sub_820DDAE0) {
  const uint32_t block = ctx.r3.u32;
  if (LoadU8(base, kFlowMode) != 0) {
    const uint32_t holder = LoadU32(base, LoadU32(base, kGameHolder) + 4);
    const uint32_t record = ppc::CallVirtualOffset(ctx, base, holder, 432).u32();
    if (LoadU8(base, record + 74) != 0) {
      // The block holds two slots: a larger count resets those two.
      int32_t n = static_cast<int32_t>(LoadU32(base, kParticipantCounts));
      if (n > static_cast<int32_t>(kPlayerSlotCount)) n = kPlayerSlotCount;
      for (int32_t i = n - 1; i >= 0; --i) {
        ppc::Call(ctx, base, sub_820D2968, block + kPlayerLoadSlotSize * static_cast<uint32_t>(i));
      }
    }
    if (LoadU8(base, block + kSlotBlockReset) == 0) {
      ppc::Call(ctx, base, sub_820C8C18, block + kSlotBlockLoadRecord);
    }
  } else if (LoadU8(base, block + kSlotBlockReset) != 0) {
    ppc::Call(ctx, base, sub_820D2968, block);
  }
  StoreU32(base, block + kSlotBlockState, 56);
}
