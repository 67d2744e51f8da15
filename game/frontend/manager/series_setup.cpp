// Race set-up outside online play: a whole series from a series definition, or the current race
// only, with opponents chosen by tier, region and class, the race-event entries copied into the
// id lists, and the races' display names.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/frontend/game_setup.h"
#include "game/frontend/manager/manager_internal.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace game_setup;
using front_end_manager::AddShiftGenerator;
using rex::ppc::Call;

namespace {

using Setup = rex::GuestRef<GameSetup>;
using Race = rex::GuestRef<SeriesRace>;

constexpr uint32_t kIdListRecord = 0x8287B690;  // track names and texts
constexpr uint32_t kNameSuffix = 0x825F7454;    // address of the name suffix text
constexpr uint32_t kNameFormat = 0x82013410;
constexpr uint32_t kDelegatedKind = 8;  // series definitions set up by the popups
constexpr uint32_t kMaxOpponents = 5;   // the opponent groups of a race
constexpr uint32_t kMaxEventIds = 6;    // ids at race +136
constexpr uint32_t kOpponentDraw = 3;   // event entries a race takes at most
constexpr uint32_t kEntryStride = 152, kEntryPreferred = 8, kEntryValue = 148;
constexpr uint32_t kEntryEventId = 920;
constexpr uint32_t kValueCount = 8, kBarredValue = 3, kMaxSameValue = 6;

// Opponent choice.
constexpr uint32_t kKeepDefaultByte = 0x82A52FD9;  // `GameSetup` +649
constexpr uint32_t kOpponentIds = 0x82879690;      // `MainGameObject` +0x330B0
constexpr uint32_t kTierRecord = 0x8281FA78;
constexpr uint32_t kTierDivisorOwner = 0x82879680;
constexpr uint32_t kTierFactor = 0x8200F990;
constexpr uint32_t kTierClassCounts = 0x820368FC, kTierClasses = 0x82036BD8;
constexpr uint32_t kGeneratorA = 0x82879668, kGeneratorB = 0x8287966C;
constexpr uint32_t kDrawFactor = 0x82036754;

// Race-event service.
constexpr uint32_t kEventService = 0x828E413C;

// Packed names of single races by game type.
constexpr uint32_t kRaceEventName = 0x8268DE46, kType3Name = 0x8268DE58, kType4Name = 0x8268DE6A,
                   kType5Name = 0x8268DE10;

uint64_t IdAt(const uint8_t* base, Setup s, uint32_t j) {
  return rex::LoadU64(base, s + kIdList + 8 * j);
}
uint32_t ValueAt(const uint8_t* base, Setup s, uint32_t j) {
  return rex::LoadU32(base, s + kValueList + 4 * j);
}

uint32_t Step(uint8_t* base) {
  AddShiftGenerator gen{rex::LoadU32(base, kGeneratorA), rex::LoadU32(base, kGeneratorB)};
  const uint32_t v = gen.Step();
  rex::StoreU32(base, kGeneratorA, gen.a);
  rex::StoreU32(base, kGeneratorB, gen.b);
  return v;
}

// Race kind code by game type; type 7 and types above 8 have none.
uint32_t KindOfType(uint32_t type) {
  static constexpr uint32_t kKinds[9] = {1, 5, 6, 9, 5, 4, 11, 0, 1};
  return type < 9 ? kKinds[type] : 0;
}

void StartPositionsInOrder(uint8_t* base, Race race) {
  for (uint32_t m = 0; m < 6; ++m) rex::StoreU32(base, race + kStartPositions + 4 * m, m);
}

void CopyOpponents(uint8_t* base, Setup s, Race race, uint32_t count) {
  const uint32_t first = kLocalEntryCount.Load(base, s);
  for (uint32_t k = 0; k < std::min(count, kMaxOpponents); ++k) {
    rex::StoreU64(base, race + kFirstIds + 8 * k, IdAt(base, s, first + k));
    rex::StoreU32(base, race + kFirstValues + 4 * k, ValueAt(base, s, first + k));
  }
}

// A value for opponent j drawn from the generator: the eight values from the drawn one on, 3 and
// the local entries' values barred, the one fewest earlier entries of the same id hold.
uint32_t ChooseValue(uint8_t* base, Setup s, uint32_t j) {
  const uint32_t u = Step(base) & 7;
  const uint32_t locals = kLocalEntryCount.Load(base, s);
  uint32_t best = u, best_count = kMaxSameValue;
  for (uint32_t t = 0; t < kValueCount; ++t) {
    const uint32_t v = (u + t) % kValueCount;
    bool barred = v == kBarredValue;
    for (uint32_t i = 0; i < locals && !barred; ++i) barred = ValueAt(base, s, i) == v;
    if (barred) continue;
    uint32_t c = 0;
    for (uint32_t i = locals; i < j; ++i)
      if (ValueAt(base, s, i) == v && IdAt(base, s, i) == IdAt(base, s, j)) ++c;
    if (c < best_count) {
      best = v;
      best_count = c;
    }
  }
  return best;
}

uint64_t ChooseOpponent(PPCContext& ctx, uint8_t* base, uint32_t entry, uint64_t fallback,
                        int32_t index, int32_t klass, uint32_t used, int32_t used_count) {
  if (rex::LoadU8(base, kKeepDefaultByte) != 0) return fallback;
  if (entry != 0) {
    const uint64_t preferred =
        rex::LoadU64(base, entry + kEntryStride * static_cast<uint32_t>(index) + kEntryPreferred);
    if (Call(ctx, base, sub_822D2568, kOpponentIds, preferred).u32() != 0) return preferred;
  }
  const uint32_t p = Call(ctx, base, sub_820FBE68, kTierRecord).u32();
  const uint32_t q = rex::LoadU32(base, rex::LoadU32(base, kTierDivisorOwner) + 16);
  const int32_t tier = rex::ppc::TruncToS32(static_cast<float>(
      static_cast<float>(p) / static_cast<float>(q) * rex::LoadF32(base, kTierFactor)));
  uint32_t region = Call(ctx, base, sub_822D2930, fallback).u32();
  if (region == 3) region = 1;
  // A tier without classes, or a class without candidates, leaves the default id.
  const int32_t classes =
      static_cast<int32_t>(rex::LoadU32(base, kTierClassCounts + 4 * static_cast<uint32_t>(tier)));
  if (classes == 0) return fallback;
  const int32_t r = rex::ppc::DivS32(klass, classes) * -classes + klass;
  const uint32_t c = rex::LoadU32(base, kTierClasses + 4 * static_cast<uint32_t>(3 * tier + r));
  const int32_t count = Call(ctx, base, sub_822D6320, kOpponentIds, region, c).s32();
  if (count <= 0) return fallback;
  const uint32_t v = Step(base);
  int32_t s = rex::ppc::TruncToS32(static_cast<float>(
      static_cast<float>(static_cast<float>(v) * rex::LoadF32(base, kDrawFactor)) *
      static_cast<float>(count)));
  s = std::clamp(s, 0, count - 1);
  uint64_t candidate = 0;
  for (int32_t tries = 0; tries <= count; ++tries) {
    const uint32_t k = static_cast<uint32_t>((s + tries) % count);
    candidate = Call(ctx, base, sub_822D63F0, kOpponentIds, region, c, k).u64();
    bool rejected = false;
    for (int32_t u = 0; u < used_count && !rejected; ++u)
      rejected = rex::LoadU64(base, used + 8 * static_cast<uint32_t>(u)) == candidate;
    if (!rejected && candidate != fallback && candidate != 0) return candidate;
  }
  return candidate;
}

void CopyEventEntries(PPCContext& ctx, uint8_t* base, Setup s, uint64_t event, Race race) {
  const uint32_t h = Call(ctx, base, sub_8212D9E8, kEventService, event).u32();
  const uint32_t opponents = std::min(kRaceOpponents.Load(base, race), kOpponentDraw);
  kRaceOpponents.Store(base, race, opponents);
  const uint32_t count = Call(ctx, base, sub_8212DA20, kEventService, h, 0u).u32();
  const uint32_t first = kLocalEntryCount.Load(base, s);
  for (uint32_t j = 0; j < opponents; ++j) {
    const uint32_t e =
        Call(ctx, base, sub_821362C0, kEventService, h, 0u, j < count ? j : 0u).u32();
    rex::StoreU64(base, s + kIdList + 8 * (first + j), rex::LoadU64(base, e));
    rex::StoreU32(base, s + kValueList + 4 * (first + j),
                  static_cast<uint32_t>(static_cast<int8_t>(rex::LoadU8(base, e + 10))));
  }
  // The race holds six of the second list's ids.
  const uint32_t more =
      std::min(Call(ctx, base, sub_82136130, kEventService, h).u32(), kMaxEventIds);
  kEventEntryCount.Store(base, race, more);
  for (uint32_t k = 0; k < more; ++k) {
    const uint32_t e = Call(ctx, base, sub_821361E0, kEventService, h, k).u32();
    rex::StoreU64(base, race + 136 + 8 * k, rex::LoadU64(base, e));
  }
}

void StartSeries(PPCContext& ctx, uint8_t* base, uint32_t series) {
  rex::StoreU32(base, kSeriesSlot, series);
  rex::ppc::CallVirtualSlot(ctx, base, series, 1);
}

void CommonRaceFields(uint8_t* base, Setup s, Race race) {
  kOnlineFlag.Store(base, race, rex::LoadU8(base, s + 637) != 0 ? 1 : 0);
  kOpponentPosition.Store(base, race, 6);
  kSetupFlagCopy.Store(base, race, rex::LoadU8(base, s + 642));
  kLocalId.Store(base, race, IdAt(base, s, 0));
  kLocalValue.Store(base, race, ValueAt(base, s, 0));
}

uint64_t PackedName(PPCContext& ctx, uint8_t* base, uint32_t text) {
  return Call(ctx, base, sub_823471D8, text).u64();
}

}  // namespace

namespace front_end_manager {

uint32_t WriteTrackText(PPCContext& ctx, uint8_t* base, uint32_t race) {
  const Race r(race);
  const uint32_t name = race + kDisplayName;
  const int32_t index = Call(ctx, base, sub_822D2BA0, kIdListRecord, kTrack.Load(base, r)).s32();
  Call(ctx, base, sub_822D2AF0, kIdListRecord, index, name, kDisplayNameSize);
  uint32_t at = 0;
  while (at < kDisplayNameSize - 1 && rex::LoadU8(base, name + at) != 0) ++at;
  rex::StoreU8(base, name + at, 0);
  return at;
}

void AppendNameSuffix(uint8_t* base, uint32_t race, uint32_t at) {
  const uint32_t name = race + kDisplayName;
  const uint32_t suffix = rex::LoadU32(base, kNameSuffix);
  for (uint32_t j = 0; at < kDisplayNameSize - 1; ++j, ++at) {
    const uint8_t c = rex::LoadU8(base, suffix + j);
    if (c == 0) break;
    rex::StoreU8(base, name + at, c);
  }
  rex::StoreU8(base, name + at, 0);
}

}  // namespace front_end_manager

// Opponent choice: r3 = `GameSetup`, r4 = event entry or 0, r5 = default id, r6 = sub-entry
// index, r7 = class, r8 = ids already taken, r9 = their number; r3 = the opponent's id.
PPC_FUNC_IMPL(__imp__sub_821FD948) {
  const uint32_t entry = ctx.r4.u32;
  const uint64_t fallback = ctx.r5.u64;
  const int32_t index = ctx.r6.s32, klass = ctx.r7.s32;
  const uint32_t used = ctx.r8.u32;
  const int32_t used_count = ctx.r9.s32;
  ctx.r3.u64 = ChooseOpponent(ctx, base, entry, fallback, index, klass, used, used_count);
}

// Race-event entries into the id lists: r3 = `GameSetup`, r4 = event id, r5 = `SeriesRace`.
PPC_FUNC_IMPL(__imp__sub_821F82B0) {
  CopyEventEntries(ctx, base, Setup(ctx.r3.u32), ctx.r4.u64, Race(ctx.r5.u32));
}

// Series from the series definition: r3 = `GameSetup`; r3 = the game-mode object of the series.
PPC_FUNC_IMPL(__imp__sub_821FDC20) {
  const Setup s(ctx.r3.u32);
  const uint32_t definition = kSeriesDefinition.Load(base, s);
  if (rex::LoadU32(base, definition + 32) == kDelegatedKind) {
    ctx.r3.u64 = Call(ctx, base, sub_821F7648, s).u64();
    return;
  }
  kLocalEntryCount.Store(base, s, 1);
  const rex::GuestRef<RaceSeries> series(kDefinedSeries);
  StartSeries(ctx, base, series.address());
  const uint32_t n = std::min(rex::LoadU32(base, definition + 60), kMaxRaces);
  kRaceCount.Store(base, series, n);
  const uint32_t type = kGameType.Load(base, s);
  for (uint32_t i = 0; i < n; ++i) {
    const Race race = RaceOf(series, i);
    const uint32_t race_definition = rex::LoadU32(base, s + 556 + 4 * i);
    const uint32_t entry = Call(ctx, base, sub_821F75E8, race_definition).u32();
    std::memset(rex::GuestToHost(base, race.address()), 0, kRaceSize);
    CommonRaceFields(base, s, race);
    kFilled.Store(base, race, kLocalEntryCount.Load(base, s));
    const uint64_t track = rex::LoadU64(base, race_definition);
    kTrack.Store(base, race, track);
    rex::StoreU64(base, s.address(), track);
    const uint32_t opponents = kOpponentCount.Load(base, s);
    kRaceOpponents.Store(base, race, opponents);
    // At most five opponents: the groups of a race hold five.
    const uint32_t listed = std::min(opponents, kMaxOpponents);
    if (entry != 0) {
      for (uint32_t k = 0; k < listed; ++k) {
        const uint32_t sub = entry + kEntryStride * (k + 1);
        if (rex::LoadU64(base, sub) == 0) rex::StoreU64(base, sub, rex::LoadU64(base, entry));
      }
    }
    if (i == 0 && rex::LoadU8(base, s + 644) == 0) {
      const uint32_t first = kLocalEntryCount.Load(base, s);
      for (uint32_t k = 0; k < listed; ++k) rex::StoreU64(base, s + kIdList + 8 * (first + k), 0);
      for (uint32_t k = 0; k < listed; ++k) {
        const uint32_t j = first + k;
        const uint64_t id =
            ChooseOpponent(ctx, base, entry, kLocalId.Load(base, race), static_cast<int32_t>(j),
                           static_cast<int32_t>(k), s + kIdList, static_cast<int32_t>(j));
        rex::StoreU64(base, s + kIdList + 8 * j, id);
        // Without an event entry the value is drawn.
        const int8_t value =
            entry != 0
                ? static_cast<int8_t>(rex::LoadU8(base, entry + kEntryStride * j + kEntryValue))
                : int8_t{-1};
        const uint32_t chosen = value < 0 ? ChooseValue(base, s, j) : static_cast<uint32_t>(value);
        rex::StoreU32(base, s + kValueList + 4 * j, chosen);
      }
    }
    if (type == 2 && entry != 0)
      CopyEventEntries(ctx, base, s, rex::LoadU64(base, entry + kEntryEventId), race);
    kRaceKind.Store(base, race, KindOfType(type));
    CopyOpponents(base, s, race, kRaceOpponents.Load(base, race));
    // The track's text, then the suffix through the name format, within the 256 bytes.
    const uint32_t at = front_end_manager::WriteTrackText(ctx, base, race.address());
    const uint32_t end = race + kDisplayName + at;
    const uint32_t room = kDisplayNameSize - at;
    Call(ctx, base, sub_8259DA78, end, room - 1, kNameFormat, rex::LoadU32(base, kNameSuffix));
    rex::StoreU8(base, race + kDisplayName + kDisplayNameSize - 1, 0);
    kSecondName.Store(base, race, rex::LoadU64(base, race_definition + 8));
    StartPositionsInOrder(base, race);
  }
  ctx.r3.u64 = kSeriesMode;
}

// The current race only: r3 = `GameSetup`; r3 = the game-mode object of the series.
PPC_FUNC_IMPL(__imp__sub_821FE188) {
  const Setup s(ctx.r3.u32);
  const rex::GuestRef<RaceSeries> series(kOnlineSeries);
  StartSeries(ctx, base, series.address());
  const uint32_t current = kCurrentRace.Load(base, series);
  if (current >= kMaxRaces) {  // no such race in the series
    ctx.r3.u64 = kSeriesMode;
    return;
  }
  const Race race = RaceOf(series, current);
  kLocalEntryCount.Store(base, s, 1);
  kFilled.Store(base, race, 1);
  CommonRaceFields(base, s, race);
  const uint32_t first = 1;
  const uint32_t opponents = kOpponentCount.Load(base, s);
  const uint32_t m = opponents >= 6 ? kMaxOpponents : opponents;
  const uint64_t single_track = rex::LoadU64(base, s.address());
  switch (const uint32_t type = kGameType.Load(base, s)) {
    case 0:
      kRaceKind.Store(base, race, KindOfType(type));
      kSetupFlagCopy.Store(base, race, 1);
      kTrack.Store(base, race, single_track);
      kRaceOpponents.Store(base, race, opponents);
      for (uint32_t k = 0; k < m; ++k) {
        const uint32_t j = first + k;
        rex::StoreU64(base, race + kFirstIds + 8 * k, 0);
        const uint64_t id =
            rex::LoadU8(base, s + 644) == 0
                ? ChooseOpponent(ctx, base, 0, kLocalId.Load(base, race), static_cast<int32_t>(j),
                                 static_cast<int32_t>(k), race + kFirstIds, static_cast<int32_t>(k))
                : IdAt(base, s, j);
        rex::StoreU64(base, race + kFirstIds + 8 * k, id);
        rex::StoreU32(base, race + kFirstValues + 4 * k, ValueAt(base, s, j));
      }
      break;
    case 2: {
      kRaceKind.Store(base, race, KindOfType(type));
      kTrack.Store(base, race, single_track);
      kRaceOpponents.Store(base, race, opponents);
      const uint64_t event = PackedName(ctx, base, kRaceEventName);
      kSecondName.Store(base, race, event);
      CopyEventEntries(ctx, base, s, event, race);
      CopyOpponents(base, s, race, m);
      break;
    }
    case 3:
    case 4:
      kRaceKind.Store(base, race, KindOfType(type));
      kRaceOpponents.Store(base, race, 0);
      kTrack.Store(base, race, single_track);
      kSecondName.Store(base, race, PackedName(ctx, base, type == 3 ? kType3Name : kType4Name));
      break;
    case 5:
      kRaceKind.Store(base, race, KindOfType(type));
      kRaceOpponents.Store(base, race, kMaxOpponents);
      CopyOpponents(base, s, race, kMaxOpponents);
      kSecondName.Store(base, race, PackedName(ctx, base, kType5Name));
      break;
    case 6: {
      const uint32_t definition = kSeriesDefinition.Load(base, s);
      if (definition != 0 && rex::LoadU32(base, definition + 32) == kDelegatedKind)
        Call(ctx, base, sub_821F7648, s);
      break;
    }
    default:
      break;
  }
  front_end_manager::AppendNameSuffix(base, race.address(),
                                      front_end_manager::WriteTrackText(ctx, base, race.address()));
  StartPositionsInOrder(base, race);
  ctx.r3.u64 = kSeriesMode;
}
