// Race series of online sessions: every copy of the game builds the same races from the session
// settings (tracks, sides, opponents of one-on-one series and start positions), with a generator
// seeded from the settings as the only source of chance.
#include <algorithm>
#include <array>
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "game/frontend/game_setup.h"
#include "game/frontend/manager/manager_internal.h"
#include "game/online/net_session_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace game_setup;
using front_end_manager::AddShiftGenerator;
using front_end_manager::AppendNameSuffix;
using front_end_manager::WriteTrackText;
using rex::ppc::Call;

namespace {

using Setup = rex::GuestRef<GameSetup>;
using Race = rex::GuestRef<SeriesRace>;

constexpr uint32_t kPlayerList = 0x82A66898;  // the session's player list
constexpr uint32_t kLocalSideByte = 0x82A66880 + 0x16759;
constexpr uint32_t kRemoteSideByte = 1641;
constexpr uint32_t kMaxPlayers = 6;
constexpr uint32_t kListEntries = 5;  // id and value entries of a race besides the local player

// Pairing tables: positions per row and rows.
struct PairingTable {
  uint32_t address, positions, rows;
};

int32_t OwnPosition(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_82365698, kPlayerList).s32();
}

// Gives every race of the online series the opponent that the table pairs the local player
// with. Without a local entry in the player list (or one past the table's row) nothing is paired.
void Pair(PPCContext& ctx, uint8_t* base, Setup setup, const PairingTable& t) {
  const int32_t me = OwnPosition(ctx, base);
  if (me < 0 || static_cast<uint32_t>(me) >= t.positions) return;
  const rex::GuestRef<RaceSeries> series(kOnlineSeries);
  for (uint32_t i = 0; i < kMaxRaces; ++i) {
    const Race race = RaceOf(series, i);
    const uint32_t l = rex::LoadU32(base, t.address + 4 * t.positions * (i % t.rows) + 4 * me);
    kOpponentPosition.Store(base, race, l);
    const int32_t again = OwnPosition(ctx, base);
    const uint32_t k = static_cast<int32_t>(l) < again ? l + 1 : l;
    rex::StoreU64(base, race + kSecondIds, rex::LoadU64(base, setup + kIdList + 8 * k));
    rex::StoreU32(base, race + kSecondValues, rex::LoadU32(base, setup + kValueList + 4 * k));
  }
}

constexpr PairingTable kPairTwo{0x82036B1C, 2, 1}, kPairFour{0x82036B24, 4, 3},
    kPairSix{0x82036B60, 6, 5};

// Session settings fields.
constexpr uint32_t kSettingsSize = 352;
constexpr uint32_t kSettingsMode = 28, kSettingsRounds = 48, kSettingsSeed = 56;
constexpr uint32_t kOnlineManager = 0x82A673D0;

constexpr uint32_t kTrackChoices = 0x82A5C3FC;  // signed byte per slot
constexpr uint32_t kStartSlot = 0x82A5C497;
constexpr uint32_t kTrackSlots = 10;
constexpr uint32_t kIdListRecord = 0x8287B690;
constexpr uint32_t kStartPositionTable = 0x82036D90;
constexpr uint32_t kWalkFactor = 0x82036754, kWalkOffset = 0x82000B34, kWalkBias = 0x82036734;
constexpr uint32_t kSprintName = 0x8268DEA0, kDuelName = 0x8268DEB2;

constexpr uint32_t kSideA = 7, kSideB = 6;  // side byte 0 races on side 7

uint32_t Bits(uint32_t word, uint32_t low, uint32_t count) {
  return (word >> low) & ((1u << count) - 1);
}

bool EventCandidates(uint32_t mode) { return mode >= 2 && mode <= 4; }

// The track of candidate k: the session's event list in modes 2 to 4, the 26 names otherwise.
uint64_t CandidateTrack(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t k) {
  if (!EventCandidates(mode)) return Call(ctx, base, sub_822D6240, k).u64();
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  rex::StoreU64(base, frame.local(0), 0);
  rex::StoreU64(base, frame.local(8), 0);
  Call(ctx, base, sub_822210A8, k, frame.local(0), frame.local(8));
  return rex::LoadU64(base, frame.local(0));
}

bool Matches(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t k, int8_t choice) {
  if (choice == -1) return true;
  const uint64_t track = CandidateTrack(ctx, base, mode, k);
  const int32_t region = Call(ctx, base, sub_822D2BE0, kIdListRecord, track).s32();
  return region == -2 - choice;
}

uint32_t NonEmptyPlayers(const uint8_t* base) {
  using namespace net_session;
  const int32_t count =
      std::clamp<int32_t>(kPlayerCount.Load(base, kNetworkManager), 0, kMaxPlayers);
  uint32_t n = 0;
  for (int32_t k = 0; k < count; ++k)
    if (rex::LoadU32(base, kNetworkManager + kPlayerSlots + 4 * k) != 0) ++n;
  return n;
}

// Start positions by walk: each player takes the d-th free position of its walk order, d drawn
// from the generator and scaled by the number of players still to place.
void WalkStartPositions(uint8_t* base, Race race, uint32_t entries, bool sides,
                        const uint32_t side_counts[2], AddShiftGenerator& gen) {
  bool used[kMaxPlayers] = {};
  uint32_t placed[2] = {0, 0};
  const float f1 = rex::LoadF32(base, kWalkFactor), f2 = rex::LoadF32(base, kWalkOffset),
              f3 = rex::LoadF32(base, kWalkBias);
  for (uint32_t m = 0; m < entries; ++m) {
    const uint32_t side = sides && rex::LoadU8(base, race + kSideFlags + m) != 0 ? 1 : 0;
    const bool backwards = side == 1;
    const int32_t rem = sides ? static_cast<int32_t>(side_counts[side] - 1 - placed[side])
                              : static_cast<int32_t>(entries - 1 - m);
    const uint32_t v = gen.Step();
    const float scale = static_cast<float>(f2 + static_cast<float>(rem)) - f3;
    int32_t d = rex::ppc::TruncToS32(static_cast<float>(static_cast<float>(v) * f1) * scale);
    for (uint32_t n = 0; n < kMaxPlayers; ++n) {
      const uint32_t pos = backwards ? kMaxPlayers - 1 - n : n;
      if (used[pos]) continue;
      if (d == 0) {
        used[pos] = true;
        rex::StoreU32(base, race + kStartPositions + 4 * m,
                      rex::LoadU32(base, kStartPositionTable + 4 * pos));
        ++placed[side];
        break;
      }
      --d;
    }
  }
}

// Sides of a race: race 0 takes every session player's side byte, later races swap sides.
void AssignSides(uint8_t* base, rex::GuestRef<RaceSeries> series, uint32_t i, uint32_t players,
                 uint32_t counts[2]) {
  using namespace net_session;
  const Race race = RaceOf(series, i);
  counts[0] = counts[1] = 0;
  uint32_t remote = 0;
  for (uint32_t k = 0; k < std::min(players, kMaxPlayers); ++k) {
    const uint32_t entry = rex::LoadU32(base, kNetworkManager + kPlayerSlots + 4 * k);
    uint8_t flag;
    uint32_t side_at;
    if (entry == 0) {
      side_at = race + kLocalValue.offset;
    } else {
      side_at = race + kSecondValues + 4 * std::min(remote, kListEntries - 1);
      ++remote;
    }
    uint32_t side;
    if (i == 0) {
      flag = rex::LoadU8(base, entry == 0 ? kLocalSideByte : entry + kRemoteSideByte);
      side = flag == 0 ? kSideA : kSideB;
    } else {
      const Race previous = RaceOf(series, i - 1);
      flag = rex::LoadU8(base, previous + kSideFlags + k) == 0 ? 1 : 0;
      side = rex::LoadU32(base, side_at - race.address() + previous.address()) == kSideB ? kSideA
                                                                                         : kSideB;
    }
    rex::StoreU8(base, race + kSideFlags + k, flag);
    rex::StoreU32(base, side_at, side);
    ++counts[flag == 0 ? 0 : 1];
  }
}

}  // namespace

// Pairing of the online one-on-one series: r3 = `GameSetup`; 2, 3 or 4, and 5 or 6 players.
PPC_FUNC_IMPL(__imp__sub_821F7FB0) { Pair(ctx, base, Setup(ctx.r3.u32), kPairTwo); }
PPC_FUNC_IMPL(__imp__sub_821F80A0) { Pair(ctx, base, Setup(ctx.r3.u32), kPairFour); }
PPC_FUNC_IMPL(__imp__sub_821F8190) { Pair(ctx, base, Setup(ctx.r3.u32), kPairSix); }

// Online series set-up: r3 = `GameSetup`. Fills the online `RaceSeries` from the session's
// game settings; r3 = the game-mode object whose word +8 holds the series.
PPC_FUNC_IMPL(__imp__sub_82201220) {
  const Setup setup(ctx.r3.u32);
  const rex::GuestRef<RaceSeries> series(kOnlineSeries);
  rex::ppc::GuestStackFrame frame(ctx, base, kSettingsSize);
  const uint32_t settings = frame.local(0);
  Call(ctx, base, sub_8222FBC0, settings);
  Call(ctx, base, sub_823682A0, kOnlineManager, settings);
  rex::StoreU32(base, kOnlineSeriesSlot, series.address());
  rex::ppc::CallVirtualSlot(ctx, base, series.address(), 1, settings);

  const uint32_t w28 = rex::LoadU32(base, settings + kSettingsMode);
  const uint32_t w48 = rex::LoadU32(base, settings + kSettingsRounds);
  const uint32_t mode = Bits(w28, 8, 3);
  kOnlineMode.Store(base, setup, mode);
  kOnlineOption628.Store(base, setup, Bits(w28, 11, 4));
  kOnlineOption632.Store(base, setup, Bits(w48, 3, 4));

  const uint32_t players =
      static_cast<uint32_t>(net_session::kSessionPlayerCount.Load(base, net_session::kNetSession));
  const uint32_t rounds = Bits(w48, 11, 4);
  const bool paired = mode == 3 || mode == 5;
  uint32_t n = rounds;
  if (mode == 1) n = 2 * rounds;
  if (paired && players > 2) n = players < 5 ? 3 * rounds : 5 * rounds;
  n = std::min(n, kMaxRaces);  // a series holds 18 races
  kRaceCount.Store(base, series, n);

  if (paired && players >= 2 && players <= 6) {
    Call(ctx, base,
         players == 2   ? sub_821F7FB0
         : players <= 4 ? sub_821F80A0
                        : sub_821F8190,
         setup);
  }

  // Track picks. A region that no candidate matches, and a slot the series does not reach, take
  // the pick of the slot before (candidate 0 for the first).
  AddShiftGenerator gen{~rex::LoadU32(base, settings + kSettingsSeed),
                        rex::LoadU32(base, settings + kSettingsSeed)};
  const uint32_t candidates = EventCandidates(mode) ? 50 : 26;
  std::array<uint32_t, kMaxRaces> pick{};
  for (uint32_t s = 0; s < std::max(n, kTrackSlots); ++s) {
    const uint32_t previous = s == 0 ? 0 : pick[s - 1];
    if (s >= n) {
      pick[s] = previous;
      continue;
    }
    const int8_t c = static_cast<int8_t>(rex::LoadU8(base, kTrackChoices + s));
    if (c >= 0) {
      pick[s] = static_cast<uint32_t>(c);
      continue;
    }
    uint32_t count = 0;
    for (uint32_t k = 0; k < candidates; ++k)
      if (Matches(ctx, base, mode, k, c)) ++count;
    const uint32_t v = gen.Step();
    pick[s] = previous;
    if (count == 0) continue;
    uint32_t r = v % count;
    for (uint32_t k = 0; k < candidates; ++k) {
      if (!Matches(ctx, base, mode, k, c)) continue;
      if (r == 0) {
        pick[s] = k;
        break;
      }
      --r;
    }
  }

  const uint32_t entries = std::min<uint32_t>(kEntryCount.Load(base, setup), kMaxPlayers);
  const uint8_t start_slot = rex::LoadU8(base, kStartSlot);
  for (uint32_t i = 0; i < n; ++i) {
    const Race race = RaceOf(series, i);
    kLocalEntryCount.Store(base, setup, 1);
    kFilled.Store(base, race, 1);
    kRaceOpponents.Store(base, race, 0);
    kLocalId.Store(base, race, rex::LoadU64(base, setup + kIdList));
    kLocalValue.Store(base, race, rex::LoadU32(base, setup + kValueList));
    if (mode < 3 || mode > 5) {
      for (uint32_t e = 1; e < entries; ++e) {
        rex::StoreU64(base, race + kSecondIds + 8 * (e - 1),
                      rex::LoadU64(base, setup + kIdList + 8 * e));
        rex::StoreU32(base, race + kSecondValues + 4 * (e - 1),
                      rex::LoadU32(base, setup + kValueList + 4 * e));
      }
    }
    kOnlineFlag.Store(base, race, 1);

    if (mode == 0 || mode == 6 || mode == 7) {
      kModeCount.Store(base, race, NonEmptyPlayers(base));
      const uint32_t none[2] = {0, 0};
      WalkStartPositions(base, race, entries, false, none, gen);
    } else if (mode == 1) {
      uint32_t counts[2];
      AssignSides(base, series, i, players, counts);
      WalkStartPositions(base, race, entries, true, counts, gen);
      kModeCount.Store(base, race, NonEmptyPlayers(base));
    } else {
      kModeCount.Store(base, race, paired ? 1 : 0);
      if (mode == 2) kRaceWord308.Store(base, race, 0);
      for (uint32_t m = 0; m < kMaxPlayers; ++m)
        rex::StoreU32(base, race + kStartPositions + 4 * m, m);
    }

    const uint32_t k = pick[(start_slot + i) % kTrackSlots];
    switch (mode) {
      case 0:
      case 1:
      case 5:
        kRaceKind.Store(base, race, mode == 0 ? 3 : mode == 1 ? 8 : 10);
        kTrack.Store(base, race, Call(ctx, base, sub_822D6240, k).u64());
        kSecondName.Store(base, race,
                          Call(ctx, base, sub_823471D8, mode == 5 ? kDuelName : kSprintName).u64());
        if (mode == 5) {
          kModeOption.Store(base, race, 0xFFFFFFFF);
        } else {
          kOpponentPosition.Store(base, race, kSideB);
          kModeOption.Store(base, race, Bits(w48, 8, 3));
        }
        if (mode == 1) kModeFlag.Store(base, race, Bits(w48, 7, 1));
        break;
      case 2:
      case 3:
      case 4:
        kRaceKind.Store(base, race, mode == 2 ? 19 : mode == 3 ? 21 : 17);
        Call(ctx, base, sub_822210A8, k, race + kTrack.offset, race + kSecondName.offset);
        if (mode != 3) kOpponentPosition.Store(base, race, kSideA);
        if (mode == 4) kEntryCountCopy.Store(base, setup, kEntryCount.Load(base, setup));
        break;
      default:
        break;
    }
    kOnlineFlag.Store(base, race, 1);
    AppendNameSuffix(base, race.address(), WriteTrackText(ctx, base, race.address()));
  }
  ctx.r3.u64 = kOnlineSeriesMode;
}
