// A local player's load slot (`PlayerLoadSlot`, 3672 bytes): the `PlayerRecord` it serves, its
// own asynchronous file reader and the list of the player's data items (`PlayerLoadItem`,
// 32 bytes each) that are loaded into it one after the other.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace race_world {

struct PlayerLoadSlot;
struct PlayerLoadItem;
template <typename T>
using LoadSlotField = rex::Field<PlayerLoadSlot, T>;
template <typename T>
using LoadItemField = rex::Field<PlayerLoadItem, T>;

constexpr uint32_t kPlayerLoadSlotSize = 3672;
// The world's player-slot block (two slots at +0 and +3672, a 36-byte load record behind them,
// its state word and its slot-reset flag) and the online flow's own slot.
constexpr uint32_t kWorldPlayerSlots = 0x826B2318;
constexpr uint32_t kPlayerSlotCount = 2;
constexpr uint32_t kSlotBlockLoadRecord = 7344;
constexpr uint32_t kSlotBlockState = 7380;  // u32
constexpr uint32_t kSlotBlockReset = 7385;  // u8
constexpr uint32_t kOnlinePlayerSlot = 0x825E5A18;

constexpr LoadSlotField<uint64_t> kSlotSelectedId{1200};
constexpr uint32_t kSlotReader = 1208;                    // the slot's file-reader object
constexpr LoadSlotField<uint32_t> kSlotReaderBusy{3416};  // a further load only while 0
constexpr LoadSlotField<int32_t> kSlotWantedItems{3436};
// 1 or 56: start requested; 28: loading; anything else: idle.
constexpr LoadSlotField<int32_t> kSlotState{3440};
constexpr uint32_t kSlotItems = 3448;
constexpr uint32_t kSlotItemStride = 32;
constexpr LoadSlotField<uint32_t> kSlotPumpReference{3640};  // raw bits of a float
constexpr LoadSlotField<uint32_t> kSlotPlayer{3644};
constexpr LoadSlotField<rex::GuestRef<PlayerLoadItem>> kSlotCurrentItem{3648};
constexpr LoadSlotField<rex::GuestRef<PlayerLoadItem>> kSlotFirstItem{3652};
constexpr LoadSlotField<rex::GuestRef<PlayerLoadItem>> kSlotItemInFlight{3656};
constexpr LoadSlotField<uint32_t> kSlotItemWord{3660};
constexpr LoadSlotField<int8_t> kSlotSelectedIndex{3664};
constexpr LoadSlotField<uint8_t> kSlotListBuilt{3665};
constexpr LoadSlotField<int8_t> kSlotItemCount{3666};
constexpr LoadSlotField<uint8_t> kSlotFinished{3667};

constexpr int32_t kSlotStart = 1;
constexpr int32_t kSlotStartAlso = 56;
constexpr int32_t kSlotLoading = 28;

constexpr LoadItemField<uint64_t> kItemId{0};
constexpr LoadItemField<uint32_t> kItemRequest{12};
constexpr LoadItemField<uint32_t> kItemNext{16};
constexpr LoadItemField<uint32_t> kItemPrevious{20};
constexpr LoadItemField<uint32_t> kItemData{24};
constexpr LoadItemField<uint8_t> kItemReady{28};

}  // namespace race_world
