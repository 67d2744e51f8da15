// Preparation of a racer record, one step per call: the item is chosen from a name list, awaited
// until available and its data block fetched; the record is set up from the data block (matrix,
// part blocks, scales, route cursor, start place, world links, classification); the record's own
// readiness is awaited where asked; then the previous-frame copies are kept and the record is
// reported ready.
#include <algorithm>
#include <climits>
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

// States of the machine (the record's word +15416).
constexpr uint32_t kStart = 1, kChoose = 2, kFetch = 3, kRedo = 4, kSetUp = 5, kAwaitReady = 6;
constexpr uint32_t kReady = 28, kRestart = 56;

constexpr uint32_t kDataBlock = 144;
constexpr uint32_t kVariant = 169;
constexpr uint32_t kRandomByte = 209;
constexpr uint32_t kItemId = 15408;
constexpr uint32_t kState = 15416;
constexpr uint32_t kFromRaceFlow = 15457;
constexpr uint32_t kReadyFloat = 15472;
constexpr uint32_t kItemClassByte = 15483;
constexpr uint32_t kItemClass = 15484;
constexpr uint32_t kRouteMeasure = 15168;
constexpr uint32_t kStartMatrix = 15264;
constexpr uint32_t kWorldIndex = 15064;

// Game-data constants and the four 16-byte rows of the resting matrix.
constexpr uint32_t kC0 = 0x82000B30, kC1 = 0x82000B34, kC2 = 0x8200D098, kC3 = 0x8200D8B4;
constexpr uint32_t kRestRows[4] = {0x825E2410, 0x825E2420, 0x825E2430, 0x827A7D90};

constexpr uint32_t kWorldDataBase = 0x82AB6F80;
constexpr uint32_t kRaceFlowRecord = 0x825E5600;
constexpr uint32_t kRaceFlowGameMode = 0x8287C698;  // the game mode that races the flow record
constexpr uint32_t kRaceFlowNames = kRaceFlowRecord + 1048;
constexpr uint32_t kRaceFlowStartRows = kRaceFlowRecord + 576;
constexpr uint32_t kRaceFlowStartRow = kRaceFlowRecord + 620;
constexpr uint32_t kViewportNames = 0x826B2318;
constexpr uint32_t kViewportNamesSize = 3672;
constexpr uint32_t kNameCount = 3436, kNameChosen = 3660;
constexpr uint32_t kImageStartBytes = 0x82AFE48E;  // the state image's start byte per slot
constexpr uint32_t kUseImageStarts = 0x82D12F7C;
constexpr uint32_t kSetupEntrySize = 584, kSetupEntryMode = 316, kSetupEntryStarts = 272;
constexpr uint32_t kStartPlaces = 0x82CC8D50;
constexpr uint32_t kLoadedModels = 0x828738F4;  // 24 bytes per model slot
constexpr uint32_t kModelLoader = main_game::kMainGameObject + 0x54F0;
constexpr uint32_t kRandom = 0x8291F998;
constexpr uint32_t kWorldTable = 0x82CC8D68;
constexpr uint32_t kWorldTableB = 0x82CC8DA8, kWorldTableC = 0x82CC8DE8;
constexpr uint32_t kWorldTableOn = 0x82CC9018, kWorldTableOwner = 0x82CC9024;
constexpr uint32_t kPackedTrackName = 0x82CDFFD8;

constexpr uint32_t kModeSlot = 7, kViewRecordSlot = 108, kReadySlot = 7;

// Item ids with their own handling: two kinds of record flag and the class byte.
constexpr uint64_t kFlagA[] = {0x961647D181EB4000ull, 0x961647D182AE9000ull};
constexpr uint64_t kFlagB[] = {0x5B55839B95EE2E00ull, 0x961647D181EE2E00ull, 0x5C3791C1E2EE2E00ull,
                               0xB8A15FE921EE2E00ull, 0xB959BADE4FEE2E00ull};
constexpr uint64_t kClassed[] = {
    0x778ACD5AA322C01Cull, 0x778ACD5AA322C01Dull, 0x778ACD5AA322C01Eull, 0x8FC1EE005DA2C01Cull,
    0x8FC1EE005DA2C01Dull, 0x940D99B80C22B9DDull, 0x940D99B80C22B9DEull, 0x940D9A528AEAC01Dull,
    0x940D9A528AEAC01Eull, 0x940D9CB2FCA2B9DDull, 0x940D9CB2FCA2B9DEull};

template <size_t N>
bool Listed(const uint64_t (&ids)[N], uint64_t id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

void Fill(uint8_t* base, uint32_t record, std::initializer_list<uint32_t> offsets, float value) {
  for (uint32_t at : offsets) StoreF32(base, record + at, value);
}
void FillU8(uint8_t* base, uint32_t record, std::initializer_list<uint32_t> offsets, uint8_t v) {
  for (uint32_t at : offsets) StoreU8(base, record + at, v);
}
void FillU32(uint8_t* base, uint32_t record, std::initializer_list<uint32_t> offsets, uint32_t v) {
  for (uint32_t at : offsets) StoreU32(base, record + at, v);
}
void CopyRows(uint8_t* base, uint32_t to) {
  for (uint32_t i = 0; i < 4; ++i) std::copy_n(base + kRestRows[i], 16, base + to + 16 * i);
}

uint32_t GameMode(const uint8_t* base) {
  return main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
}
bool ModeByte(const uint8_t* base) {
  return main_game::kUploadIdFromRecord.Load(base, main_game::kGame) != 0;
}

// The record that X's method in slot 108 answers, X being the game mode's object +4.
uint32_t ViewRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t x = LoadU32(base, GameMode(base) + 4);
  return ppc::CallVirtualSlot(ctx, base, x, kViewRecordSlot).u32();
}

// The current race set-up entry (0 without a game mode or set-up record).
uint32_t SetupEntry(const uint8_t* base) {
  const uint32_t z = GameMode(base);
  if (z == 0) return 0;
  const uint32_t y = LoadU32(base, z + 8);
  if (y == 0) return 0;
  return y + kSetupEntrySize * LoadU32(base, y + 8);
}

// The slot argument of the item queries: the state image's start byte for the slot while an
// image plays, the slot itself in that mode otherwise, -1 outside it.
int32_t ItemSlot(const uint8_t* base, uint32_t record) {
  const int8_t slot = kRacerSlot.Load(base, PlayerRef(record));
  if (!ModeByte(base)) return -1;
  if (LoadU8(base, kUseImageStarts) != 0) return int8_t(LoadU8(base, kImageStartBytes + slot));
  return slot;
}

// The list's chosen index wrapped into its count (a negative remainder moved up by the count).
// A zero count (or the overflowing division) is the guest's trap: reported, and no index, so
// nothing is read past the list.
bool ChosenIndex(const uint8_t* base, uint32_t list, uint32_t& index) {
  const int32_t count = int32_t(LoadU32(base, list + kNameCount));
  const int32_t chosen = int32_t(LoadU32(base, list + kNameChosen));
  if (count == 0 || (count == -1 && chosen == INT32_MIN)) {
    ppc_trap(0);
    return false;
  }
  int32_t k = chosen % count;
  if (k < 0) k += count;
  index = uint32_t(k);
  return true;
}

// State 2: chooses the item from its list where there is one and asks whether it is available.
bool ChooseItem(PPCContext& ctx, uint8_t* base, uint32_t record) {
  const PlayerRef player(record);
  const bool from_flow = LoadU8(base, record + kFromRaceFlow) != 0;
  uint32_t list = 0;
  if (from_flow) {
    list = kRaceFlowNames;
  } else {
    const uint32_t view_record = ViewRecord(ctx, base);
    if (LoadU8(base, view_record + 0x4A) != 0 && kParticipantKind.Load(base, player) == 0)
      list = kViewportNames + kViewportNamesSize * kViewIndex.Load(base, player);
  }
  uint32_t k = 0;
  if (list != 0 && ChosenIndex(base, list, k))
    StoreU64(base, record + kItemId, LoadU64(base, list + 8 * k));
  const int32_t slot = ItemSlot(base, record);
  const uint32_t entry = SetupEntry(base);
  bool available = false;
  if (!ModeByte(base) && !from_flow && entry != 0 && LoadU32(base, entry + kSetupEntryMode) == 6 &&
      kParticipantKind.Load(base, player) == 1) {
    available = true;
  } else {
    available = Call(ctx, base, sub_8232DAA8, kWorldDataBase, LoadU64(base, record + kItemId), slot)
                    .boolean();
  }
  if (!available) return false;
  Fill(base, record, {220, 216, 224, 228, 240, 244, 248}, LoadF32(base, kC0));
  return true;
}

// States 4 and 5: the record set up from its data block.
void SetUp(PPCContext& ctx, uint8_t* base, uint32_t record) {
  const PlayerRef player(record);
  const uint32_t data = LoadU32(base, record + kDataBlock);
  const int8_t slot = kRacerSlot.Load(base, player);
  const bool from_flow = LoadU8(base, record + kFromRaceFlow) != 0;
  const uint32_t z = GameMode(base);

  // 1. The racer's model loaded unless its slot already holds one.
  const uint32_t v = Call(ctx, base, sub_820BD650, record).u32();
  if (!(LoadU32(base, kLoadedModels + 24 * (v + 1)) != 0 && !ModeByte(base) && !from_flow)) {
    Call(ctx, base, sub_82350FE8, kModelLoader, v + 1, LoadU32(base, data + 0x2204),
         LoadU32(base, data + 0x2208));
  }
  // 2. The start place: the set-up entry's for the slot, or the slot's own.
  int32_t place = slot;
  if (const uint32_t entry = SetupEntry(base); entry != 0)
    place = int32_t(LoadU32(base, entry + kSetupEntryStarts + 4 * uint32_t(slot)));
  StoreU32(base, record + 15232, 0);
  kPlacementRef.Store(base, player, kStartPlaces + 4 * uint32_t(place));
  // 3-5.
  Call(ctx, base, sub_820C56F0, record + 13280, record);
  CopyRows(base, record + kModelMatrix);
  StoreU8(base, record + kRandomByte, Call(ctx, base, sub_820A5820, kRandom, 0u, 2u).u8());
  // 6. Part blocks from the data block.
  const int32_t parts = int8_t(LoadU8(base, data + 9));
  const int32_t second_parts = int8_t(LoadU8(base, data + 8));
  for (int32_t i = 0; i < parts; ++i)
    std::copy_n(base + data + 0x19B0 + 64 * i, 64, base + record + kModelRecord + 64 * i);
  for (int32_t i = 0; i < second_parts; ++i)
    std::copy_n(base + data + 0x1B30 + 64 * i, 64, base + record + 1024 + 64 * i);
  // 7-9. The variant kept within the item's variants.
  for (uint32_t i = 0; i < 8; ++i) StoreU32(base, record + 12880 + 4 * i, 0);
  const uint8_t variants = Call(ctx, base, sub_82142F10, data).u8();
  const int8_t variant = int8_t(LoadU8(base, record + kVariant));
  if (variants != 0 && variant >= int32_t(variants))
    StoreU8(base, record + kVariant, uint8_t(variant % int32_t(variants)));
  // 10. Scales per part.
  const float c0 = LoadF32(base, kC0), c1 = LoadF32(base, kC1);
  const float scale = LoadF32(base, data + 16);
  for (int32_t i = 0; i < parts; ++i) {
    StoreF32(base, record + 2980 + 4 * i, LoadF32(base, data + 20 + 4 * i) * scale);
    StoreF32(base, record + 3004 + 4 * i, c0);
  }
  kStampsSuppressed.Store(base, player, 0);
  for (uint32_t j = 0; j < 6; ++j) {
    StoreF32(base, record + 15068 + 4 * j, c0);
    StoreF32(base, record + 15092 + 4 * j, c0);
  }
  // 11-12. The record's own fields.
  const uint64_t id = LoadU64(base, record + kItemId);
  Fill(base, record, {164, 15116, 15120, kRouteMeasure, 148, 156, 2912, 2920, 15468, 15464}, c0);
  Fill(base, record, {152, 160, 2916}, c1);
  StoreF32(base, record + 15460, LoadF32(base, kC2));
  StoreF32(base, record + 15476, LoadF32(base, kC3));
  FillU8(base, record,
         {168, 171, 208, 15221, 15222, 15223, 15226, 15227, 15164, 15165, 15203, 15204, 15459}, 0);
  StoreU8(base, record + 170, 0xFF);
  FillU8(base, record, {15456, 15202, 15216, 15217, 15218}, 1);
  StoreU8(base, record + 15228, Listed(kFlagA, id) ? 1 : 0);
  StoreU8(base, record + 15229, Listed(kFlagB, id) ? 1 : 0);
  StoreU32(base, record + 14804, 0);
  kRouteNode.Store(base, player, 0xFFFF);
  CopyRows(base, record + kAltMatrix);
  StoreF32(base, record + 2924, scale);
  // 13. The route cursor at the start place.
  const uint32_t place_object = LoadU32(base, kPlacementRef.Load(base, player));
  if (place_object != 0 && z != kRaceFlowGameMode &&
      int32_t(LoadU32(base, link_graph::kLinkEntryCount)) >= 1) {
    Call(ctx, base, sub_820F3AE8, record + kRouteBlock.offset, record + kRouteMeasure,
         place_object + 48, 0u, int32_t(slot));
    const link_graph::HandleRef first(record + kRouteBlock.offset);
    const auto node = link_graph::NodeAt(base, link_graph::ChainOf(base, first),
                                         link_graph::kHandleNode.Load(base, first));
    kRouteNode.Store(base, player, uint16_t(link_graph::kNodeCoursePosition.Load(base, node)));
  }
  StoreU32(base, record + 15236, 0);
  // 15. The position: the race flow's start row, or the start place's matrix and the offset.
  if (z == kRaceFlowGameMode) {
    const uint32_t row = kRaceFlowStartRows + 16 * LoadU32(base, kRaceFlowStartRow);
    std::copy_n(base + row, 16, base + record + kModelMatrix + 48);
  } else {
    if (place_object != 0) {
      std::copy_n(base + place_object, 64, base + record + kStartMatrix);
      std::copy_n(base + record + kStartMatrix, 64, base + record + kModelMatrix);
    }
    const float s = LoadF32(base, record + 2924);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t at = record + 64 + 4 * k;
      StoreF32(base, at, LoadF32(base, at) + LoadF32(base, record + 2912 + 4 * k) * s);
    }
  }
  // 16.
  StoreF32(base, record + 15244, c0);
  FillU32(base, record, {15240, 15248, 15252, 15256, 15260}, 0);
  StoreU8(base, record + 15220, 1);
  kDrawFlagged.Store(base, player, 0);
  FillU8(base, record, {15481, 15482}, 1);
  FillU32(base, record, {15208, 15212}, 0xFFFFFFFF);
  Call(ctx, base, sub_820B8078, record + kPlayerEventRecord, uint32_t(uint8_t(slot)));
  // 17. Links into the world table.
  const uint32_t owner = LoadU32(base, kWorldTableOwner);
  const int32_t world_index = int32_t(LoadU32(base, record + kWorldIndex));
  if (LoadU32(base, kWorldTableOn) != 0 && int32_t(LoadU32(base, owner + 0x488)) >= 1 &&
      world_index >= 0) {
    const uint32_t k = uint32_t(world_index) & 0x0FFFFFFF;
    StoreU32(base, record + 13588, kWorldTable + 16 * k);
    StoreU32(base, record + 13592, kWorldTableB + 16 * k);
    StoreU32(base, record + 13548, LoadU32(base, owner + 0x490));
    StoreU32(base, record + 13552, kWorldTableC);
  }
  // 18-20.
  kGameModeAnswer.Store(base, player, ppc::CallVirtualSlot(ctx, base, z, kModeSlot).u32());
  if (LoadU64(base, kPackedTrackName) != 0)
    Call(ctx, base, sub_820F42B8, record + kProgressRecord.offset, int32_t(slot));
  StoreU32(base, record + kItemClass, Call(ctx, base, sub_822D2930, id).u32());
}

// State 28: the previous-frame copies kept and the class byte set.
void MakeReady(PPCContext& ctx, uint8_t* base, uint32_t record) {
  StoreF32(base, record + kReadyFloat, LoadF32(base, kC0));
  Call(ctx, base, sub_822439D0, record + kModelMatrix);
  Call(ctx, base, sub_822439F8, record + kModelRecord);
  StoreU8(base, record + kItemClassByte, Listed(kClassed, LoadU64(base, record + kItemId)) ? 1 : 0);
}

}  // namespace

// r3 = the racer record: one step of its preparation. r3 = 1 once the record is ready.
PPC_FUNC_IMPL(__imp__sub_820F4620) {
  const uint32_t record = ctx.r3.u32;
  uint32_t state = LoadU32(base, record + kState);
  const auto set_state = [&](uint32_t s) {
    state = s;
    StoreU32(base, record + kState, s);
  };
  ctx.r3.u64 = 0;
  if (state == kStart || state == kRestart) {
    StoreU8(base, record + kFromRaceFlow, GameMode(base) == kRaceFlowGameMode ? 1 : 0);
    set_state(kChoose);
  }
  if (state == kChoose) {
    if (!ChooseItem(ctx, base, record)) {
      ctx.r3.u64 = 0;
      return;
    }
    set_state(kFetch);
  }
  if (state == kFetch) {
    const uint32_t data = Call(ctx, base, sub_8232DC00, kWorldDataBase,
                               LoadU64(base, record + kItemId), ItemSlot(base, record))
                              .u32();
    StoreU32(base, record + kDataBlock, data);
    if (data == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    set_state(kSetUp);
  }
  if (state == kRedo || state == kSetUp) {
    SetUp(ctx, base, record);
    const bool wait_ready =
        state == kSetUp && !((LoadU8(base, record + kFromRaceFlow) != 0 ||
                              LoadU8(base, ViewRecord(ctx, base) + 0x4A) != 0) &&
                             kParticipantKind.Load(base, PlayerRef(record)) == 0);
    if (!wait_ready) {
      set_state(kReady);
      ctx.r3.u64 = 0;
      return;
    }
    set_state(kAwaitReady);
  }
  if (state == kAwaitReady) {
    if (!ppc::CallVirtualSlot(ctx, base, record, kReadySlot).boolean()) {
      ctx.r3.u64 = 0;
      return;
    }
    set_state(kReady);
  }
  if (state == kReady) {
    MakeReady(ctx, base, record);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}
