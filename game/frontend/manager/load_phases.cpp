// The front-end manager's initialisation and its four load phases: data slots read through the
// framework's file loading and relocated, the first four services created, and the two
// alternating backdrop data sets with the backdrop switch.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "game/frontend/game_setup.h"
#include "game/frontend/manager/content_records.h"
#include "game/frontend/manager/manager_internal.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

using Manager = rex::GuestRef<FrontEndManager>;

constexpr uint32_t kStart = 1, kDone = 28, kRestart = 56;
constexpr uint32_t kCurrentCodeFirst = 18, kNextCodeFirst = 21;
constexpr uint32_t kFirstSlotCode = 19;
constexpr uint32_t kMarkerSlot = 22;
constexpr uint32_t kInitialChoice = 21;
constexpr uint32_t kLobbyRaceKind = 19;
constexpr uint32_t kPlayerRaceWords = 0x48EAC;  // `MainGameObject`: 328 per race, 5956 per player
constexpr uint32_t kSeedWordA = 0x82A53078, kSeedWordB = 0x82A5307C;

uint32_t SlotOfChoice(const uint8_t* base, uint32_t choice) {
  return rex::LoadU32(base, kChoiceSlots + 4 * choice);
}

bool SlotReady(const uint8_t* base, Manager m, uint32_t slot) {
  return rex::LoadU8(base, m + kSlotReady + slot) != 0;
}

bool LoadRequest(PPCContext& ctx, uint8_t* base, Manager m, uint32_t slot, uint32_t code) {
  return Call(ctx, base, sub_821F6768, m, slot, code).boolean();
}

// Turns the slot's stored offsets into addresses and marks it ready; a slot number past the 31
// slots names no slot and is ignored.
void RelocateBlock(PPCContext& ctx, uint8_t* base, Manager m, uint32_t slot) {
  if (slot >= kSlotCount) return;
  Call(ctx, base, sub_822D4F20, rex::LoadU32(base, m + kSlotBlocks + 4 * slot));
  rex::StoreU8(base, m + kSlotReady + slot, 1);
}

void Relocate(PPCContext& ctx, uint8_t* base, Manager m, uint32_t slot) {
  RelocateBlock(ctx, base, m, slot);
  if (slot == kMarkerSlot) {
    Call(ctx, base, sub_821FD698, m);
    Call(ctx, base, sub_821FD368, main_game::kFrontEnd);
  }
}

bool OnlineSession(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_821F7128).boolean();
}

bool LobbyBackdrop(PPCContext& ctx, uint8_t* base, Manager m) {
  return OnlineSession(ctx, base) && SlotReady(base, m, kLobbySlot);
}

void ReleaseNextChoice(PPCContext& ctx, uint8_t* base, Manager m) {
  Call(ctx, base, sub_821F6828, m, SlotOfChoice(base, kNextChoice.Load(base, m)),
       kNextMemoryCode.Load(base, m));
  Call(ctx, base, sub_821F7218, m);
}

bool LoadNextChoice(PPCContext& ctx, uint8_t* base, Manager m) {
  return LoadRequest(ctx, base, m, SlotOfChoice(base, kNextChoice.Load(base, m)),
                     kNextMemoryCode.Load(base, m));
}

// Creates services 3, 2 and then 0 and 1 in `last_two` order, and binds each one's instance.
void StartServices(PPCContext& ctx, uint8_t* base, Manager m, bool one_before_zero) {
  const uint32_t table = kData + kServiceTable;
  const uint32_t request = kMenuRequest.In(m).address();
  Call(ctx, base, sub_821E6B68, request);
  ServiceAt(ctx, base, table, 3);
  Call(ctx, base, sub_821A9A68, request);
  Call(ctx, base, sub_821E68C8, m);
  ServiceAt(ctx, base, table, 2);
  Call(ctx, base, sub_821A9468, m);
  auto service0 = [&] {
    ServiceAt(ctx, base, table, 0);
    Call(ctx, base, sub_821A9B10, m + kServiceFlag1);
  };
  auto service1 = [&] {
    ServiceAt(ctx, base, table, 1);
    Call(ctx, base, sub_821A93F8, m + kServiceFlag0);
  };
  if (one_before_zero) {
    service1();
    service0();
  } else {
    service0();
    service1();
  }
}

bool KeepBackdrop(PPCContext& ctx, uint8_t* base, Manager m) {
  using namespace main_game;
  const rex::GuestRef<game_setup::RaceSeries> series(game_setup::kOnlineSeries);
  const uint32_t race_index = game_setup::kCurrentRace.Load(base, series);
  const bool first_race =
      kCurrentGameMode.Load(base, kGame).address() != kMainGameObject + kFirstGameMode &&
      race_index == 0;
  if (first_race) {
    const auto race = game_setup::RaceOf(series, race_index);
    if (game_setup::kRaceKind.Load(base, race) != kLobbyRaceKind) return false;
    const int32_t k = Call(ctx, base, sub_82365698, kSessionPlayerList, 0u).s32();
    const int32_t word = static_cast<int32_t>(rex::LoadU32(
        base, kMainGameObject + kPlayerRaceWords + 328 * race_index + 5956 * uint32_t(k)));
    if (word < 1) return false;
  }
  return OnlineSession(ctx, base) && SlotReady(base, m, kLobbySlot) &&
         kCurrentChoice.Load(base, m) == kLobbyChoice;
}

}  // namespace

// r3 = manager: every phase at its start step, no screens, no data slots, the picker seeded
// from the frame clock.
PPC_FUNC_IMPL(__imp__sub_821FD3D0) {
  const Manager m(ctx.r3.u32);
  for (auto step : {kStartupStep, kReturnStep, kMenuStep, kFlowStep}) step.Store(base, m, kStart);
  kLoadDone.Store(base, m, 0);
  for (auto screen : {kCurrentScreen, kRequestedScreen, kShownScreen, kPendingScreen})
    screen.Store(base, m, kNoScreen);
  kPendingNested.Store(base, m, 1);
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    rex::StoreU32(base, m + kSlotBlocks + 4 * i, 0);
    rex::StoreU8(base, m + kSlotReady + i, 0);
  }
  kClearedWord.Store(base, m, 0);
  kSetByte1052.Store(base, m, 1);
  rex::StoreU32(base, kSeedWordA, 0xFD462907);
  rex::StoreU32(base, kSeedWordB, 0x02B9D6F8);
  kRingIndex.Store(base, m, 0);
  const int32_t t = rex::ppc::TruncToS32(main_game::kActivityTime.Load(base, main_game::kGame));
  kPickerB.Store(base, m, static_cast<uint32_t>(t));
  kPickerA.Store(base, m, ~static_cast<uint32_t>(t));
  kCurrentChoice.Store(base, m, kInitialChoice);
}

// r3 = manager, r4 = data slot: relocates the slot and marks it ready; slot 22 also runs the
// mode-text check and frees the outline markers.
PPC_FUNC_IMPL(__imp__sub_82200640) { Relocate(ctx, base, Manager(ctx.r3.u32), ctx.r4.u32); }

// r3 = the fill start-up record (unused): all eight outline markers free and at rest.
PPC_FUNC_IMPL(__imp__sub_821FD368) { ResetMarkers(base); }

// Start-up phase: r3 = manager; r3 = 1 when done or nothing to do, 0 to be called again.
PPC_FUNC_IMPL(__imp__sub_822006B0) {
  const Manager m(ctx.r3.u32);
  uint32_t step = kStartupStep.Load(base, m);
  auto result = [&](uint32_t r) { ctx.r3.u64 = r; };
  if (step == kStart || step == kRestart) {
    kCurrentChoice.Store(base, m, 0);
    kNextChoice.Store(base, m, 1);
    kCurrentMemoryCode.Store(base, m, kCurrentCodeFirst);
    kNextMemoryCode.Store(base, m, kNextCodeFirst);
    step = 2;
    kStartupStep.Store(base, m, step);
  }
  const uint32_t slot = SlotOfChoice(base, kCurrentChoice.Load(base, m));
  if (step == 2) {
    if (!LoadRequest(ctx, base, m, slot, kCurrentMemoryCode.Load(base, m))) return result(0);
    step = 3;
    kStartupStep.Store(base, m, step);
  }
  if (step == 3) {
    if (kLoadDone.Load(base, m) == 0) return result(0);
    Relocate(ctx, base, m, slot);
    step = 4;
  }
  if (step == 4 || step == kDone) {
    kFlowStep.Store(base, m, kStart);
    kReturnStep.Store(base, m, kStart);
    kContainerLoaded.Store(base, m, 0);
    kStartupStep.Store(base, m, kDone);
  }
  result(1);
}

// Return phase: r3 = manager; the next backdrop and the first data slot reloaded, then the
// services started.
PPC_FUNC_IMPL(__imp__sub_82200878) {
  const Manager m(ctx.r3.u32);
  uint32_t step = kReturnStep.Load(base, m);
  auto go = [&](uint32_t s) {
    step = s;
    kReturnStep.Store(base, m, s);
  };
  auto result = [&](uint32_t r) { ctx.r3.u64 = r; };
  if (step == 0 || step == kStart || step == kRestart) go(2);
  if (step == 2) {
    ReleaseNextChoice(ctx, base, m);
    go(3);
  }
  if (step == 3) {
    if (!LoadNextChoice(ctx, base, m)) return result(0);
    go(4);
  }
  if (step == 4) {
    if (kLoadDone.Load(base, m) == 0) return result(0);
    Relocate(ctx, base, m, SlotOfChoice(base, kNextChoice.Load(base, m)));
    go(5);
  }
  if (step == 5) {
    if (!LoadRequest(ctx, base, m, 0, kFirstSlotCode)) return result(0);
    go(6);
  }
  if (step == 6) {
    if (kLoadDone.Load(base, m) == 0) return result(0);
    RelocateBlock(ctx, base, m, 0);
    go(7);
  }
  if (step == 7) {
    StartServices(ctx, base, m, true);
    kRequestByte28.Store(base, kMenuRequest.In(m), 1);
    step = kDone;
  }
  if (step == kDone) {
    kFlowStep.Store(base, m, kStart);
    kReturnStep.Store(base, m, kDone);
  }
  result(1);
}

// Menu phase: r3 = manager; the services started and the next backdrop loaded, or the lobby's
// backdrop kept while an online session has it.
PPC_FUNC_IMPL(__imp__sub_82200BE0) {
  const Manager m(ctx.r3.u32);
  uint32_t step = kMenuStep.Load(base, m);
  auto go = [&](uint32_t s) {
    step = s;
    kMenuStep.Store(base, m, s);
  };
  auto result = [&](uint32_t r) { ctx.r3.u64 = r; };
  if (step == 0 || step == kStart || step == kRestart) {
    go(2);
    StartServices(ctx, base, m, false);
  }
  if (step == 2) {
    if (!LobbyBackdrop(ctx, base, m)) ReleaseNextChoice(ctx, base, m);
    go(3);
  }
  if (step == 3) {
    const bool online = OnlineSession(ctx, base);
    if (!(online && SlotReady(base, m, kLobbySlot))) {
      if (online && kCurrentChoice.Load(base, m) != kLobbyChoice) {
        kDisplacedChoice.Store(base, m, kNextChoice.Load(base, m));
        kNextChoice.Store(base, m, kLobbyChoice);
      }
      if (!LoadNextChoice(ctx, base, m)) return result(0);
    }
    go(4);
  }
  if (step == 4) {
    if (kLoadDone.Load(base, m) == 0) return result(0);
    if (!LobbyBackdrop(ctx, base, m))
      Relocate(ctx, base, m, SlotOfChoice(base, kNextChoice.Load(base, m)));
    step = kDone;
  }
  if (step == kDone) kMenuStep.Store(base, m, kDone);
  result(1);
}

// Flow phase: r3 = manager, r4 = data slot, r5 = memory code; loads and relocates that slot.
PPC_FUNC_IMPL(__imp__sub_82200F80) {
  const Manager m(ctx.r3.u32);
  const uint32_t slot = ctx.r4.u32, code = ctx.r5.u32;
  uint32_t step = kFlowStep.Load(base, m);
  auto result = [&](uint32_t r) { ctx.r3.u64 = r; };
  if (step == kStart || step == kRestart) {
    step = 2;
    kFlowStep.Store(base, m, step);
  }
  if (step == 2) {
    if (!LoadRequest(ctx, base, m, slot, code)) return result(0);
    step = 3;
    kFlowStep.Store(base, m, step);
  }
  if (step == 3) {
    if (kLoadDone.Load(base, m) == 0) return result(0);
    Relocate(ctx, base, m, slot);
    kFlowStep.Store(base, m, kDone);
  }
  result(1);
}

// r3 = manager: 1 while an online session shows the lobby's backdrop (slot 21 loaded).
PPC_FUNC_IMPL(__imp__sub_821FD7C0) {
  ctx.r3.u64 = LobbyBackdrop(ctx, base, Manager(ctx.r3.u32)) ? 1 : 0;
}

// r3 = manager: 1 when the backdrop switch keeps the current backdrop.
PPC_FUNC_IMPL(__imp__sub_821FD810) {
  ctx.r3.u64 = KeepBackdrop(ctx, base, Manager(ctx.r3.u32)) ? 1 : 0;
}

// r3 = manager: makes the prepared backdrop current (unless it is kept), reloads its movie and
// records the choice in the ring of recent choices.
PPC_FUNC_IMPL(__imp__sub_82201110) {
  const Manager m(ctx.r3.u32);
  if (!KeepBackdrop(ctx, base, m)) {
    const bool current_first = kCurrentMemoryCode.Load(base, m) == kCurrentCodeFirst;
    kCurrentMemoryCode.Store(base, m, current_first ? kNextCodeFirst : kCurrentCodeFirst);
    kNextMemoryCode.Store(base, m, current_first ? kCurrentCodeFirst : kNextCodeFirst);
    const uint32_t current = kCurrentChoice.Load(base, m);
    kCurrentChoice.Store(base, m, kNextChoice.Load(base, m));
    kNextChoice.Store(base, m, current);
  }
  Call(ctx, base, sub_821FCC48, kData);
  kFrontEndActive.Store(base, kData, 1);
  Call(ctx, base, sub_82427C40, kLeaveScreenFunction, 0u, 0u, 0u);
  const uint32_t choice = kCurrentChoice.Load(base, m);
  Call(ctx, base, sub_82426D00, rex::LoadU32(base, kChoiceMovieNames + 4 * choice),
       kMovieSecondName);
  // An index outside the ring (only bad data gives one) starts it again at entry 0.
  uint32_t ring = kRingIndex.Load(base, m);
  if (ring >= kRecentChoiceCount) ring = 0;
  rex::StoreU32(base, m + kRecentChoices + 4 * ring, choice);
  kRingIndex.Store(base, m, ring + 1 == kRecentChoiceCount ? 0 : ring + 1);
  kCurrentScreen.Store(base, m, kLobbyScreen);
  kClipsAllowed.Store(base, kData, 1);
}
