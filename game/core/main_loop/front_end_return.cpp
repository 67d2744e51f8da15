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
using namespace net_session;

namespace {
constexpr uint32_t G = kMainGameObject;

// Game-mode object fields.
constexpr rex::UntypedField<uint32_t> kOfflineReturnState{0x10};
constexpr rex::UntypedField<uint32_t> kOnlineReturnState{0x2C};
constexpr uint32_t kSubObjectHudValueOffset =
    0x148;  // class-table offset of the sub-object's method
// The game-mode record: its current entry (+8) selects one of its entries.
constexpr rex::UntypedField<uint32_t> kModeRecordEntry{0x08};
constexpr uint32_t kModeRecordEntries = 0x10;
constexpr uint32_t kModeRecordEntrySize = 0x248;
constexpr rex::UntypedField<int32_t> kEntryLocalPlayer{0x130};

// Framework jobs: the front end waits until no job runs, then raises the flag.
constexpr uint32_t kJobFlag = 0x825EBC1C;
constexpr uint32_t kJobsRunning = 0x825EBC20;

constexpr uint32_t kServiceTable = 0x82A555C8;                 // `FrontEndData` +0x1D08
constexpr rex::UntypedField<uint32_t> kSessionHostKind{0x20};  // of the session's event record
constexpr uint32_t kAudioObject = 0x826798F0;
constexpr uint32_t kHudRecord = 0x82A51300;
constexpr uint32_t kHudValueWord = 0x82A51BA8;
constexpr uint32_t kReturnFloatWord = 0x825E7E40;
constexpr uint32_t kReturnFloat = 0x8200D098;

// Race records of the session players, and the fields that bind the two.
constexpr uint32_t kRaceRecords = 0x82CFFB60;
constexpr uint32_t kRaceRecordSize = 0x3D80;
constexpr rex::UntypedField<uint32_t> kRaceRecordPlayer{0x3D6C};
constexpr rex::UntypedField<uint32_t> kPlayerRaceRecord{0x78C};
constexpr rex::UntypedField<uint8_t> kPlayerByte671{0x671};

// Front-end screens and flow.
constexpr uint32_t kFlowArg = 27;
constexpr uint32_t kOnlineScreen = 29;
constexpr uint32_t kOnlineModeScreen = 28;
constexpr uint64_t kOnlineModeName = 0x94413FD35BB72F40ull;
constexpr uint64_t kOfflineModeName = 0x9614A335FC1EF47Full;

enum : uint32_t { kStart1 = 1, kStart2 = 2, kDone = 28, kStartAlias = 56 };

bool Ready(PPCContext& ctx, uint8_t* base, PPCFunc* f, uint32_t r3) {
  ctx.r3.u64 = r3;
  f(ctx, base);
  return ctx.r3.u8 != 0;
}

void Call(PPCContext& ctx, uint8_t* base, PPCFunc* f, uint32_t r3) {
  ctx.r3.u64 = r3;
  f(ctx, base);
}

// Waits for the framework's jobs; false while any still runs.
bool JobsDone(uint8_t* base) {
  if (static_cast<int32_t>(LoadU32(base, kJobsRunning)) > 0) return false;
  StoreU32(base, kJobFlag, 1);
  return true;
}

bool FlowStep(PPCContext& ctx, uint8_t* base, uint32_t screen) {
  ctx.r3.u64 = kFrontEndManager;
  ctx.r4.u64 = screen;
  ctx.r5.u64 = kFlowArg;
  sub_82200F80(ctx, base);
  return ctx.r3.u8 != 0;
}

// Passes 1 to the audio object, then has the race set-up taken over and the music resumed.
bool ResumeRace(PPCContext& ctx, uint8_t* base, uint32_t mode) {
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t value = frame.local();
    StoreU32(base, value, 1);
    ctx.r4.u64 = value;
    ppc::CallVirtualSlot(ctx, base, kAudioObject, 0);
  }
  return Ready(ctx, base, sub_821042B0, mode);
}

// Player 0 on its controller, player 1 idle, view 0 and the HUD set up again.
void SetUpPlayer(PPCContext& ctx, uint8_t* base, uint32_t mode) {
  const uint32_t input0 = G + kPlayerInput0;
  const uint32_t controller = PlayerControllerRecord(base, G, input0);
  kInputByte20.Store(base, input0, 1);
  kInputTime.Store(base, input0, kActivityTime.Load(base, G));
  kInputByte20.Store(base, G + kPlayerInput1, 0);
  kInputController.Store(base, input0, controller);
  Call(ctx, base, sub_82173A08, kFrameRenderer);
  ppc::CallVirtualOffset(ctx, base, kGameModeSubObject.Load(base, mode), kSubObjectHudValueOffset);
  StoreU32(base, kHudValueWord, ctx.r3.u32);
  ctx.r3.u64 = kHudRecord;
  ctx.r4.u64 = 1;
  sub_82188018(ctx, base);
}

// The flow screen the offline mode returns to.
uint32_t OfflineScreen(PPCContext& ctx, uint8_t* base) {
  if (Ready(ctx, base, sub_82104148, G)) return kOnlineModeScreen;
  switch (kSessionHostKind.Load(base, LoadU32(base, front_end_manager::kEventRecordHolder))) {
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
uint32_t SessionPlayer(PPCContext& ctx, uint8_t* base, uint32_t i) {
  ctx.r3.u64 = kNetSession + kSessionLobby;
  ctx.r4.u64 = i;
  sub_82365758(ctx, base);
  return ctx.r3.u32;
}

// Binds the session's players to their race records by the local player of the game-mode
// record's current entry: below 6 only that player gets the first record; 6 gives each player
// its own record; above 6 binds nothing.
void BindSessionPlayers(PPCContext& ctx, uint8_t* base) {
  const uint32_t record = kGameModeRecord.Load(base, kCurrentGameMode.Load(base, G));
  const uint32_t entry =
      record + kModeRecordEntries + kModeRecordEntrySize * kModeRecordEntry.Load(base, record);
  const int32_t local = kEntryLocalPlayer.Load(base, entry);
  bool gap = false;
  for (int32_t i = 0; i < kSessionPlayerCount.Load(base, kNetSession); ++i) {
    const uint32_t q = SessionPlayer(ctx, base, static_cast<uint32_t>(i));
    if (q == 0) {
      gap = true;
      continue;
    }
    if (local < 6) {
      if (i == local) {
        kPlayerRaceRecord.Store(base, q, kRaceRecords);
        kRaceRecordPlayer.Store(base, kRaceRecords, q);
      } else {
        kPlayerRaceRecord.Store(base, q, 0);
      }
    } else if (local == 6) {
      const uint32_t r = kRaceRecords + kRaceRecordSize * static_cast<uint32_t>(gap ? i - 1 : i);
      kPlayerRaceRecord.Store(base, q, r);
      kRaceRecordPlayer.Store(base, r, q);
    }
  }
}

void MarkSessionPlayers(PPCContext& ctx, uint8_t* base) {
  for (int32_t i = 0; i < kSessionPlayerCount.Load(base, kNetSession); ++i) {
    const uint32_t q = SessionPlayer(ctx, base, static_cast<uint32_t>(i));
    if (q != 0) kPlayerByte671.Store(base, q, 1);
  }
}
}  // namespace

// Offline front-end return step. r3 = the game-mode object; returns 1 when finished.
PPC_FUNC_IMPL(__imp__sub_82119068) {
  const uint32_t mode = ctx.r3.u32;
  auto state = [&](uint32_t s) { kOfflineReturnState.Store(base, mode, s); };
  for (;;) {
    switch (kOfflineReturnState.Load(base, mode)) {
      case kStart1:
      case kStart2:
      case kStartAlias:
        kSessionSuspendOnLoss.Store(base, kNetSession, 0);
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
        Call(ctx, base, sub_82201110, kFrontEndManager);
        state(5);
        break;
      case 5:
        if (!Ready(ctx, base, sub_82200BE0, kFrontEndManager)) {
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
  const uint32_t mode = ctx.r3.u32;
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
        ctx.r3.u64 = kServiceTable;
        ctx.r4.u64 = 20;
        sub_821FBF68(ctx, base);
        Call(ctx, base, sub_821AA558, kNetSession + kSessionInstance20);
        ctx.r3.u64 = kServiceTable;
        ctx.r4.u64 = 19;
        sub_821FBF68(ctx, base);
        Call(ctx, base, sub_821A9BF0, kNetSession + kSessionInstance19);
        Call(ctx, base, sub_82201110, kFrontEndManager);
        state(4);
        break;
      case 4:
        if (!Ready(ctx, base, sub_82200BE0, kFrontEndManager)) {
          ctx.r3.u64 = 0;
          return;
        }
        state(5);
        break;
      case 5:
        kSessionSuspendOnLoss.Store(base, kNetSession, 1);
        kSessionByte3CB02.Store(base, kNetSession, 0);
        Call(ctx, base, sub_8222A240, kNetSession);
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
        kSessionFloat3CAC8.Store(base, kNetSession, LoadF32(base, image::kZeroFloat));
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
