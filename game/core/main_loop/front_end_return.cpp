// Front-end return steps of two game modes, reached through their class tables: once per frame
// each brings the front end back up, resumes the race set-up and music, sets up player 0's
// input and view 0, and finally names the game mode to follow. A step that must wait returns 0
// and runs again from its beginning on the next call; 1 means finished (or nothing to do).
#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "game/image_constants.h"
#include "game/online/net_session_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;
using ppc::Call;

namespace {
constexpr auto G = kGame;
using ModeRef = rex::GuestRef<GameMode>;

// Records reached here only: the game-mode record with its entries, the session players'
// records and their race records.
struct GameModeRecord;
struct GameModeEntry;
struct SessionPlayer;
struct RaceRecord;

// Game-mode object fields.
constexpr rex::Field<GameMode, uint32_t> kOfflineReturnState{0x10};
constexpr rex::Field<GameMode, uint32_t> kOnlineReturnState{0x2C};
// Class-table offset of the sub-object's method that answers the HUD value.
constexpr uint32_t kSubObjectHudValueOffset = 0x148;
// The game-mode record: its current entry (+8) selects one of its entries.
constexpr rex::Field<GameModeRecord, uint32_t> kModeRecordEntry{0x08};
constexpr uint32_t kModeRecordEntries = 0x10;
constexpr uint32_t kModeRecordEntrySize = 0x248;
constexpr rex::Field<GameModeEntry, int32_t> kEntryLocalPlayer{0x130};

// Framework jobs: the front end waits until no job runs, then raises the flag.
constexpr uint32_t kJobFlag = 0x825EBC1C;
constexpr uint32_t kJobsRunning = 0x825EBC20;

constexpr uint32_t kServiceTable = 0x82A555C8;  // `FrontEndData` +0x1D08
constexpr uint32_t kAudioObject = 0x826798F0;
constexpr uint32_t kHudRecord = 0x82A51300;
constexpr uint32_t kHudValueWord = 0x82A51BA8;
constexpr uint32_t kReturnFloatWord = 0x825E7E40;
constexpr uint32_t kReturnFloat = 0x8200D098;
constexpr uint32_t kHudMode = 1;

// Race records of the session players, and the fields that bind the two.
constexpr rex::GuestRef<RaceRecord> kRaceRecords{0x82CFFB60};
constexpr uint32_t kRaceRecordSize = 0x3D80;
constexpr rex::Field<RaceRecord, rex::GuestRef<SessionPlayer>> kRaceRecordPlayer{0x3D6C};
constexpr rex::Field<SessionPlayer, rex::GuestRef<RaceRecord>> kPlayerRaceRecord{0x78C};
constexpr rex::Field<SessionPlayer, uint8_t> kPlayerByte671{0x671};

// Front-end screens and flow.
constexpr uint32_t kFlowArg = 27;
constexpr uint32_t kOnlineScreen = 29;
constexpr uint32_t kOnlineModeScreen = 28;
constexpr uint64_t kOnlineModeName = 0x94413FD35BB72F40ull;
constexpr uint64_t kOfflineModeName = 0x9614A335FC1EF47Full;

enum : uint32_t { kStart1 = 1, kStart2 = 2, kDone = 28, kStartAlias = 56 };

template <typename... Args>
bool Ready(PPCContext& ctx, uint8_t* base, PPCFunc* f, Args... args) {
  return Call(ctx, base, f, args...).boolean();
}

// Waits for the framework's jobs; false while any still runs.
bool JobsDone(uint8_t* base) {
  if (static_cast<int32_t>(LoadU32(base, kJobsRunning)) > 0) return false;
  StoreU32(base, kJobFlag, 1);
  return true;
}

bool FlowStep(PPCContext& ctx, uint8_t* base, uint32_t screen) {
  return Ready(ctx, base, sub_82200F80, front_end_manager::kManager, screen, kFlowArg);
}

// Passes 1 to the audio object, then has the race set-up taken over and the music resumed.
bool ResumeRace(PPCContext& ctx, uint8_t* base, ModeRef mode) {
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t value = frame.local();
    StoreU32(base, value, 1);
    ppc::CallVirtualSlot(ctx, base, kAudioObject, 0, value);
  }
  return Ready(ctx, base, sub_821042B0, mode);
}

// Player 0 on its controller, player 1 idle, view 0 and the HUD set up again.
void SetUpPlayer(PPCContext& ctx, uint8_t* base, ModeRef mode) {
  const auto input0 = kPlayerInputRecord0.In(G);
  const uint32_t controller = PlayerControllerRecord(base, G, input0);
  kInputByte20.Store(base, input0, 1);
  kInputTime.Store(base, input0, kActivityTime.Load(base, G));
  kInputByte20.Store(base, kPlayerInputRecord1.In(G), 0);
  kInputController.Store(base, input0, controller);
  Call(ctx, base, sub_82173A08, kFrameRenderer);
  const uint32_t hud_value = ppc::CallVirtualOffset(ctx, base, kGameModeSubObject.Load(base, mode),
                                                    kSubObjectHudValueOffset)
                                 .u32();
  StoreU32(base, kHudValueWord, hud_value);
  Call(ctx, base, sub_82188018, kHudRecord, kHudMode);
}

// The flow screen the offline mode returns to.
uint32_t OfflineScreen(PPCContext& ctx, uint8_t* base) {
  if (Ready(ctx, base, sub_82104148, G)) return kOnlineModeScreen;
  const auto event = front_end_manager::kEventRecord.Load(base, front_end_manager::kManager);
  switch (front_end_manager::kEventHostKind.Load(base, event)) {
    case 2:
      return 24;
    case 8:
      return 25;
    case 7:
      return 26;
    default:
      return 23;
  }
}

// The session player i's record, or 0.
rex::GuestRef<SessionPlayer> SessionPlayerAt(PPCContext& ctx, uint8_t* base, uint32_t i) {
  return Call(ctx, base, sub_82365758, net_session::kSessionLobby.In(net_session::kNetSession), i)
      .ref<SessionPlayer>();
}

int32_t SessionPlayerCount(const uint8_t* base) {
  return net_session::kSessionPlayerCount.Load(base, net_session::kNetSession);
}

// Binds the session's players to their race records by the local player of the game-mode
// record's current entry: below 6 only that player gets the first record; 6 gives each player
// its own record; above 6 binds nothing.
void BindSessionPlayers(PPCContext& ctx, uint8_t* base) {
  const rex::GuestRef<GameModeRecord> record(
      kGameModeRecord.Load(base, kCurrentGameMode.Load(base, G)));
  const rex::GuestRef<GameModeEntry> entry(
      record + (kModeRecordEntries + kModeRecordEntrySize * kModeRecordEntry.Load(base, record)));
  const int32_t local = kEntryLocalPlayer.Load(base, entry);
  bool gap = false;
  for (int32_t i = 0; i < SessionPlayerCount(base); ++i) {
    const auto q = SessionPlayerAt(ctx, base, static_cast<uint32_t>(i));
    if (!q) {
      gap = true;
      continue;
    }
    if (local < 6) {
      if (i == local) {
        kPlayerRaceRecord.Store(base, q, kRaceRecords);
        kRaceRecordPlayer.Store(base, kRaceRecords, q);
      } else {
        kPlayerRaceRecord.Store(base, q, rex::GuestRef<RaceRecord>());
      }
    } else if (local == 6) {
      const rex::GuestRef<RaceRecord> r(kRaceRecords +
                                        kRaceRecordSize * static_cast<uint32_t>(gap ? i - 1 : i));
      kPlayerRaceRecord.Store(base, q, r);
      kRaceRecordPlayer.Store(base, r, q);
    }
  }
}

void MarkSessionPlayers(PPCContext& ctx, uint8_t* base) {
  for (int32_t i = 0; i < SessionPlayerCount(base); ++i) {
    const auto q = SessionPlayerAt(ctx, base, static_cast<uint32_t>(i));
    if (q) kPlayerByte671.Store(base, q, 1);
  }
}
}  // namespace

// Offline front-end return step. r3 = the game-mode object; returns 1 when finished.
PPC_FUNC_IMPL(__imp__sub_82119068) {
  const ModeRef mode(ctx.r3.u32);
  auto state = [&](uint32_t s) { kOfflineReturnState.Store(base, mode, s); };
  for (;;) {
    switch (kOfflineReturnState.Load(base, mode)) {
      case kStart1:
      case kStart2:
      case kStartAlias:
        net_session::kSessionSuspendOnLoss.Store(base, net_session::kNetSession, 0);
        state(3);
        break;
      case 3:
        if (!JobsDone(base)) {
          ctx.r3.u64 = 0;
          return;
        }
        state(4);
        break;
      case 4:
        if (!Ready(ctx, base, sub_821F5820, kFrontEndData)) {
          ctx.r3.u64 = 0;
          return;
        }
        Call(ctx, base, sub_82201110, front_end_manager::kManager);
        state(5);
        break;
      case 5:
        if (!Ready(ctx, base, sub_82200BE0, front_end_manager::kManager)) {
          ctx.r3.u64 = 0;
          return;
        }
        state(6);
        break;
      case 6:
        if (!FlowStep(ctx, base, OfflineScreen(ctx, base))) {
          ctx.r3.u64 = 0;
          return;
        }
        state(7);
        state(8);
        break;
      case 8:
      case kDone:
        if (!ResumeRace(ctx, base, mode)) {
          ctx.r3.u64 = 0;
          return;
        }
        state(9);
        break;
      case 9: {
        SetUpPlayer(ctx, base, mode);
        StoreF32(base, kReturnFloatWord, LoadF32(base, kReturnFloat));
        const bool online = Ready(ctx, base, sub_821041D8, G);
        kNextGameModeName.Store(base, G, online ? kOnlineModeName : kOfflineModeName);
        kNextGameModeWord.Store(base, G, 0);
        state(kDone);
        ctx.r3.u64 = 1;
        return;
      }
      default:
        ctx.r3.u64 = 1;
        return;
    }
  }
}

// Online front-end return step: also brings up the session's front-end services and binds the
// session's players to their race records. r3 = the game-mode object; returns 1 when finished.
PPC_FUNC_IMPL(__imp__sub_82119480) {
  const ModeRef mode(ctx.r3.u32);
  auto state = [&](uint32_t s) { kOnlineReturnState.Store(base, mode, s); };
  for (;;) {
    switch (kOnlineReturnState.Load(base, mode)) {
      case kStart1:
      case kStart2:
      case kStartAlias:
        if (!JobsDone(base)) {
          ctx.r3.u64 = 0;
          return;
        }
        state(3);
        break;
      case 3:
        if (!Ready(ctx, base, sub_821F5820, kFrontEndData)) {
          ctx.r3.u64 = 0;
          return;
        }
        Call(ctx, base, sub_821FBF68, kServiceTable, 20u);
        Call(ctx, base, sub_821AA558, net_session::kSessionInstance20.In(net_session::kNetSession));
        Call(ctx, base, sub_821FBF68, kServiceTable, 19u);
        Call(ctx, base, sub_821A9BF0, net_session::kSessionInstance19.In(net_session::kNetSession));
        Call(ctx, base, sub_82201110, front_end_manager::kManager);
        state(4);
        break;
      case 4:
        if (!Ready(ctx, base, sub_82200BE0, front_end_manager::kManager)) {
          ctx.r3.u64 = 0;
          return;
        }
        state(5);
        break;
      case 5:
        net_session::kSessionSuspendOnLoss.Store(base, net_session::kNetSession, 1);
        net_session::kSessionByte3CB02.Store(base, net_session::kNetSession, 0);
        Call(ctx, base, sub_8222A240, net_session::kNetSession);
        BindSessionPlayers(ctx, base);
        state(6);
        break;
      case 6:
        if (!FlowStep(ctx, base, kOnlineScreen)) {
          ctx.r3.u64 = 0;
          return;
        }
        state(7);
        state(8);
        kOfflineReturnState.Store(base, mode, 0);
        MarkSessionPlayers(ctx, base);
        net_session::kSessionFloat3CAC8.Store(base, net_session::kNetSession,
                                              LoadF32(base, image::kZeroFloat));
        state(9);
        break;
      case 9:
      case kDone:
        if (!ResumeRace(ctx, base, mode)) {
          ctx.r3.u64 = 0;
          return;
        }
        state(12);
        break;
      case 12:
        SetUpPlayer(ctx, base, mode);
        state(kDone);
        ctx.r3.u64 = 1;
        return;
      default:
        ctx.r3.u64 = 1;
        return;
    }
  }
}
