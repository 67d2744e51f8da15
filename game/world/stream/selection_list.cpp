// Per-viewport selection lists of packed-name ids (3672 bytes each from 0x826B2318): the two
// list builders with their sort comparison, the remembered choices, appends, the chosen index,
// the displayed numbers of the window and the pump of the display entries' file loads.
#include "game/frontend/game_setup.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace game_setup;

namespace {

// `SelectionListRecord` fields.
constexpr uint32_t kIds = 0;
constexpr uint32_t kIdCapacity = 151;
constexpr uint32_t kReader = 1208;
constexpr uint32_t kCount = 3436, kState = 3440, kSlots = 3448, kInterface = 3648, kLoading = 3656,
                   kChosen = 3660, kWindowPosition = 3664;
constexpr uint32_t kPumpState = 28;
// `SelectionSlot` fields.
constexpr uint32_t kSlotRequest = 12, kSlotBuffer = 24, kSlotLoaded = 28;

constexpr uint32_t kRemembered = 0x827A7D70;  // four ids
constexpr uint32_t kOverrideIndex = 0x82821578;
constexpr uint32_t kOverrideIds = 0x82821430 + 144;
constexpr uint32_t kBuiltIn = 0x8200E8D8, kBuiltInCount = 90;
constexpr uint32_t kRestricted = 0x8200EBA8, kRestrictedCount = 11;
constexpr uint64_t kSpecialId = 0x8FC1EE005DA2C65Dull;
constexpr uint32_t kAvailability = 0x8281FA78;
constexpr uint32_t kSpecialAllowed = 1242;
constexpr uint32_t kListA = 0x82879690;
constexpr uint32_t kListACount = 4, kListAFlags = 8, kListAIds = 1208;
constexpr uint32_t kGroupRecordWord = 0x82879680, kGroupCount = 16;
constexpr uint32_t kPresentTable = 0x825E70B0, kPresentCountWord = 0x8201173C;
constexpr uint32_t kAllowAllIds = 0x828BA56F;  // `MainGameObject` +475023
constexpr uint32_t kSessionByte = 0x82A7CFD9;  // `NetSession` +0x16759
constexpr uint32_t kSelectionHolder = 0x828BA538, kSingleViewValue = 0x8287C698;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr int32_t kEveryGroup = 11;
constexpr uint32_t kSortCompare = 0x820BBA60;

uint32_t Count(const uint8_t* base, uint32_t list) { return LoadU32(base, list + kCount); }
// Appends an id; a full list takes no more.
void Append(uint8_t* base, uint32_t list, uint64_t id) {
  const uint32_t n = Count(base, list);
  if (n >= kIdCapacity) return;
  StoreU64(base, list + kIds + 8 * n, id);
  StoreU32(base, list + kCount, n + 1);
}
uint32_t Options(const uint8_t* base, const SetupField<uint32_t>& field) {
  return field.Load(base, kGameSetup);
}
int32_t GroupOf(PPCContext& ctx, uint8_t* base, uint64_t id) {
  return ppc::Call(ctx, base, sub_822D2810, kListA, id).s32();
}
bool ClassAccepted(PPCContext& ctx, uint8_t* base, uint64_t id, uint32_t required) {
  const uint32_t c = ppc::Call(ctx, base, sub_822D2930, id).u32();
  return ppc::Call(ctx, base, sub_820FB1A8, kAvailability, c, required).u32() != 0;
}
bool InRestricted(const uint8_t* base, uint64_t id) {
  for (uint32_t i = 0; i < kRestrictedCount; ++i) {
    if (LoadU64(base, kRestricted + 8 * i) == id) return true;
  }
  return false;
}
// The first index holding the wanted id, else the last index (-1 for an empty list).
void ChooseWanted(uint8_t* base, uint32_t list, uint64_t wanted) {
  const uint32_t n = Count(base, list);
  int32_t chosen = static_cast<int32_t>(n) - 1;
  for (uint32_t i = 0; i < n; ++i) {
    if (LoadU64(base, list + kIds + 8 * i) == wanted) {
      chosen = static_cast<int32_t>(i);
      break;
    }
  }
  StoreU32(base, list + kChosen, static_cast<uint32_t>(chosen));
}

}  // namespace

// List builder for every mode but 3. r3 = list record.
PPC_FUNC_IMPL(__imp__sub_820BB708) {
  const uint32_t list = ctx.r3.u32;
  StoreU32(base, list + kCount, 0);
  const int32_t s = static_cast<int32_t>(LoadU32(base, kOverrideIndex));
  if (s > 0)
    StoreU64(base, kRemembered, LoadU64(base, kOverrideIds + 16 * static_cast<uint32_t>(s)));
  const uint32_t fixed = Options(base, kSeriesDefinition);
  if (fixed != 0 && LoadU64(base, fixed) != 0) {
    StoreU64(base, list + kIds, LoadU64(base, fixed));
    StoreU32(base, list + kCount, 1);
    StoreU32(base, list + kChosen, 0);
    return;
  }
  uint32_t required = 1;
  if (fixed != 0) {
    if (ppc::Call(ctx, base, sub_820FAEE8, LoadU32(base, fixed + 32)).u32() == 1) required = 3;
  } else {
    const uint32_t sub = Options(base, kSecondKind);
    if (Options(base, kSetupKind) == 2 && (sub == 2 || sub == 3 || sub == 4)) required = 3;
  }
  if (LoadU8(base, kAllowAllIds) != 0 || Options(base, kSecondKind) == 3) {
    for (uint32_t i = 0; i < kBuiltInCount; ++i) {
      const uint64_t id = LoadU64(base, kBuiltIn + 8 * i);
      if (ppc::Call(ctx, base, sub_820FCA90, kAvailability, id).u32() != 0) Append(base, list, id);
    }
  } else {
    for (int32_t g = 0;
         g < static_cast<int32_t>(LoadU32(base, LoadU32(base, kGroupRecordWord) + kGroupCount));
         ++g) {
      for (uint32_t j = 0; j < LoadU32(base, kListA + kListACount); ++j) {
        const uint64_t id = LoadU64(base, kListA + kListAIds + 8 * j);
        const bool flagged = LoadU32(base, kListA + kListAFlags + 4 * j) == 1;
        const bool available = ppc::Call(ctx, base, sub_820FCA90, kAvailability, id).u32() != 0;
        const bool in_group = GroupOf(ctx, base, id) == g;
        if (flagged && available && in_group && ClassAccepted(ctx, base, id, required)) {
          Append(base, list, id);
        }
      }
    }
  }
  if (Options(base, kSetupKind) == 2) {
    StoreU32(base, list + kChosen, Count(base, list) - 1);
    return;
  }
  const uint64_t wanted = s > 0 ? LoadU64(base, kOverrideIds + 16 * static_cast<uint32_t>(s))
                                : LoadU64(base, kRemembered + (required == 3 ? 8 : 0));
  ChooseWanted(base, list, wanted);
}

// List builder for mode 3. r3 = list record.
PPC_FUNC_IMPL(__imp__sub_820BBAB8) {
  const uint32_t list = ctx.r3.u32;
  StoreU32(base, list + kCount, 0);
  const uint32_t rule = Options(base, kOnlineMode);
  int32_t group = static_cast<int32_t>(rule == 1 && LoadU8(base, kSessionByte) != 0
                                           ? Options(base, kOnlineOption632)
                                           : Options(base, kOnlineOption628));
  const uint8_t special_allowed = LoadU8(base, kAvailability + kSpecialAllowed);
  uint64_t wanted;
  // Rules above 5 are taken like rule A.
  if (rule == 0 || rule == 1 || rule == 5) {
    group = group - 1 == -1 ? kEveryGroup : group - 1;
    for (uint32_t j = 0; j < LoadU32(base, kListA + kListACount); ++j) {
      if (LoadU32(base, kListA + kListAFlags + 4 * j) == 0) continue;
      const uint64_t id = LoadU64(base, kListA + kListAIds + 8 * j);
      if (group != kEveryGroup && GroupOf(ctx, base, id) != group) continue;
      if (!ClassAccepted(ctx, base, id, 1)) continue;
      uint32_t include = 1;
      if (InRestricted(base, id))
        include = ppc::Call(ctx, base, sub_820A5D98, kAvailability, id).u32();
      if (id == kSpecialId) include = special_allowed;
      if (include != 0) Append(base, list, id);
    }
    if (group == kEveryGroup) {
      ppc::Call(ctx, base, sub_8259CD88, list, Count(base, list), 8u, kSortCompare);
    }
    wanted = LoadU64(base, kRemembered + 16);
  } else {
    const uint32_t present = LoadU32(base, kPresentCountWord);
    for (uint32_t i = 0; i < kBuiltInCount; ++i) {
      const uint64_t id = LoadU64(base, kBuiltIn + 8 * i);
      bool include = true;
      if (InRestricted(base, id)) {
        include = false;
        for (uint32_t k = 0; k < present; ++k) {
          const uint32_t record = kPresentTable + 24 * k;
          if (LoadU8(base, record + 16) == 1 && LoadU64(base, record + 8) == id) {
            include = true;
            break;
          }
        }
      }
      if (id == kSpecialId) include = special_allowed != 0;
      if (include) Append(base, list, id);
    }
    wanted = LoadU64(base, kRemembered + 24);
  }
  ChooseWanted(base, list, wanted);
}

// Sort comparison by group number: -1 when the first id's group is lower, else 1.
// r3, r4 = addresses of two ids.
PPC_FUNC_IMPL(__imp__sub_820BBA60) {
  const uint64_t first = LoadU64(base, ctx.r3.u32), second = LoadU64(base, ctx.r4.u32);
  const int32_t a = GroupOf(ctx, base, first);
  const int32_t b = GroupOf(ctx, base, second);
  ctx.r3.u64 = a < b ? static_cast<uint64_t>(-1) : 1;
}

// Remembers a chosen id by mode and class. r4 = id.
PPC_FUNC_IMPL(__imp__sub_820BBEC0) {
  const uint64_t id = ctx.r4.u64;
  const uint32_t c = ppc::Call(ctx, base, sub_822D2930, id).u32();
  const bool mode3 = Options(base, kSetupKind) == 3;
  if (!mode3 && ppc::Call(ctx, base, sub_820FCA90, kAvailability, id).u32() == 0) return;
  if (c == 0) return;
  StoreU64(base, kRemembered + (mode3 ? 16 : 0) + (c == 3 ? 8 : 0), id);
}

// Appends an id. r3 = list record, r4 = address of the id.
PPC_FUNC_IMPL(__imp__sub_820BBE60) { Append(base, ctx.r3.u32, LoadU64(base, ctx.r4.u32)); }

// Chosen index. r3 = list record.
PPC_FUNC_IMPL(__imp__sub_820BBEB0) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kChosen); }

// Sets the chosen index. r3 = list record, r4 = index.
PPC_FUNC_IMPL(__imp__sub_820BBEB8) { StoreU32(base, ctx.r3.u32 + kChosen, ctx.r4.u32); }

// A value of the list's interface object. r3 = list record.
PPC_FUNC_IMPL(__imp__sub_820BBE80) {
  const uint32_t object = LoadU32(base, ctx.r3.u32 + kInterface);
  ppc::Call(ctx, base, sub_82142F10, LoadU32(base, object + 24));
}

// Displayed number of a window entry: 0 for the chosen position, the others numbered from the
// base without a gap. r3 = list record, r4 = display entry.
PPC_FUNC_IMPL(__imp__sub_820BBFA8) {
  const uint32_t list = ctx.r3.u32;
  const int32_t j = static_cast<int32_t>(ctx.r4.u32 - list - kSlots) >> 5;
  const int32_t chosen = static_cast<int8_t>(LoadU8(base, list + kWindowPosition));
  const int32_t first = LoadU32(base, kSelectionHolder) == kSingleViewValue
                            ? 1
                            : static_cast<int32_t>(LoadU32(base, kPlayerCount));
  int32_t number = 0;
  if (j < chosen) number = j + first;
  if (j > chosen) number = j + first - 1;
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(number));
}

// File pump of the display entries: r3 = 1 when no load was pending. r3 = list record.
PPC_FUNC_IMPL(__imp__sub_820BB660) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t entry = LoadU32(base, list + kLoading);
  if (LoadU32(base, list + kState) != kPumpState || entry == 0) {
    ctx.r3.u64 = entry == 0 ? 1 : 0;
    return;
  }
  ppc::Call(ctx, base, sub_8210DE48, list + kReader);
  if (LoadU8(base, entry + kSlotLoaded) != 0 && LoadU32(base, entry + kSlotRequest) != 0) {
    ppc::Call(ctx, base, sub_82173AF8, LoadU32(base, entry + kSlotBuffer));
    StoreU32(base, entry + kSlotRequest, 0);
    StoreU32(base, list + kLoading, 0);
  }
  ctx.r3.u64 = 0;
}
