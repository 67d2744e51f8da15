// The playback control record over the state-image store: starts of its three kinds, pause and
// resume (the store's flag, the music and the HUD flag together), keeping a clip as a slot, the
// restart and seeks, the end of a run, rewind, time and progress queries, snapshot steps, the
// stop or hand-over to the front end, and the small queries that menus and game states make.
#include "game/core/main_game_object.h"
#include "game/core/platform/audio/audio_records.h"
#include "game/core/state_image_control_fields.h"
#include "game/world/data/state_image_store.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using state_image::kStateImageStore;
using state_image::StateImageControl;

namespace {

using ControlRef = GuestRef<StateImageControl>;

// Game-data floats: the neutral time, the full progress and the step of a snapshot seek.
constexpr uint32_t kNeutralTime = 0x82000B30;
constexpr uint32_t kFullProgress = 0x8200F9A0;
constexpr uint32_t kSnapshotStep = 0x8200F9B8;

constexpr uint8_t kMusicOn = 1;

// The online flow: its current game-state object (key at +8) and the two hand-over words.
constexpr uint32_t kCurrentGameState = main_game::kOnlineFlowObject + 4;
constexpr uint32_t kRaceHandOver = main_game::kOnlineFlowObject + 3516;
constexpr uint32_t kStorageHandOver = main_game::kOnlineFlowObject + 8300;
constexpr uint64_t kNoGameState = 0x6D6123044330FCCFull;
constexpr uint64_t kRaceResultState = 0x5BBD7BA16FCF67C7ull;
constexpr uint64_t kStorageTaskState = 0x961F6FC6E7B8F9FFull;
constexpr uint64_t kStorageHandOverState = 0xC906EA5E72808651ull;

// The first view state machine: its current keyed state (key at +8), and the request method.
constexpr uint32_t kFirstViewStateMachine = 0x82873940;
constexpr uint32_t kRequestSlot = 3;
constexpr uint64_t kResultsViewState = 0xBA38E82B9CC11F7Full;

StateImageControl* Control(uint8_t* base, ControlRef ref) { return ref.get(base); }

// Sets the HUD's playback flag (on or off) when the game has a HUD to tell.
void SetHudFlag(PPCContext& ctx, uint8_t* base, uint8_t on) {
  if (main_game::kUploadIdFromRecord.Load(base, main_game::kGame) == 0) return;
  const uint32_t mode = main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
  Call(ctx, base, sub_82127B48, LoadU32(base, mode + 4), on);
}

void Start(PPCContext& ctx, uint8_t* base, ControlRef ref, uint32_t kind) {
  Control(base, ref)->byte0B = 0;
  Control(base, ref)->word10 = 0;
  StoreU32(base, ref.address() + 24, LoadU32(base, kStateImageStore + 584));
  Control(base, ref)->word1C = Call(ctx, base, sub_82324160, kStateImageStore).s32();
  Control(base, ref)->active = 0;
  Control(base, ref)->enabled = kind;
  ctx.r3.u64 = 1;
}

uint64_t CurrentGameStateKey(const uint8_t* base) {
  const uint32_t state = LoadU32(base, kCurrentGameState);
  return state == 0 ? kNoGameState : LoadU64(base, state + 8);
}

}  // namespace

// Starts of a playback of kind 1, 2 (an image was loaded) and 3. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820F9618) { Start(ctx, base, ControlRef(ctx.r3.u32), 1); }
PPC_FUNC_IMPL(__imp__sub_820F9708) { Start(ctx, base, ControlRef(ctx.r3.u32), 2); }
PPC_FUNC_IMPL(__imp__sub_820F9690) { Start(ctx, base, ControlRef(ctx.r3.u32), 3); }

// r4 = resume the music too. Lifts the pause of an active store (its flag, the music, the HUD
// flag); with a playback set up, the paused and mark bytes are cleared either way.
PPC_FUNC_IMPL(__imp__sub_820F9780) {
  const ControlRef ref(ctx.r3.u32);
  const uint8_t music = ctx.r4.u8;
  if (Control(base, ref)->enabled == 0) return;
  if (state_image::kSuspendedCopy.Load(base, kStateImageStore) != 0) {
    Call(ctx, base, sub_823241B8, kStateImageStore, 0u);
    if (music != 0) Call(ctx, base, sub_822AE9F0, audio::kAudioOutputSystem);
    SetHudFlag(ctx, base, 1);
  }
  Control(base, ref)->active = 0;
  Control(base, ref)->byte0A = 0;
}

// Pauses a playback that is set up: the paused byte, the store's flag, the music, the HUD flag.
PPC_FUNC_IMPL(__imp__sub_820F98B8) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled == 0) return;
  Control(base, ref)->active = 1;
  Call(ctx, base, sub_823241B8, kStateImageStore, 1u);
  Call(ctx, base, sub_822AE9B8, audio::kAudioOutputSystem, 1u);
  SetHudFlag(ctx, base, 1);
}

// Whether a pause may be taken now: the paused byte follows the store's; r3 = 1 only when the
// store is not paused and both of its race-world pause bytes are set.
PPC_FUNC_IMPL(__imp__sub_820F9848) {
  const ControlRef ref(ctx.r3.u32);
  const uint8_t paused = state_image::kSuspendedCopy.Load(base, kStateImageStore);
  Control(base, ref)->active = paused;
  ctx.r3.u64 = paused == 0 && state_image::kActive.Load(base, kStateImageStore) != 0 &&
               state_image::kPlayback.Load(base, kStateImageStore) != 0;
}

// Keeps the current clip as a new slot of the store (kind 1, once per playback).
PPC_FUNC_IMPL(__imp__sub_820F9948) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled != 1 || Control(base, ref)->byte09 != 0) return;
  if (Control(base, ref)->active != 0) Call(ctx, base, sub_820F9780, ref, kMusicOn);
  const int32_t slot = Control(base, ref)->word14;
  if (slot >= 0) Call(ctx, base, sub_82324378, kStateImageStore, slot);
  Call(ctx, base, sub_82324A00, kStateImageStore);
  Control(base, ref)->byte0B = 0;
  Control(base, ref)->byte09 = 1;
  Control(base, ref)->word10 = Call(ctx, base, sub_82324168, kStateImageStore).s32();
  Control(base, ref)->word14 = Call(ctx, base, sub_82324328, kStateImageStore).s32();
}

// r3 = the run byte.
PPC_FUNC_IMPL(__imp__sub_820F9A08) { ctx.r3.u64 = Control(base, ControlRef(ctx.r3.u32))->byte09; }

// End of a run (kind 1 while a run is on): its elapsed time and count are kept, and the run is
// marked finished. Other kinds only clear the run byte.
PPC_FUNC_IMPL(__imp__sub_820F9A10) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled != 1) {
    Control(base, ref)->byte09 = 0;
    return;
  }
  if (Control(base, ref)->byte09 == 0) return;
  Control(base, ref)->byte09 = 0;
  Control(base, ref)->float18 = Call(ctx, base, sub_82324188, kStateImageStore).f32();
  Control(base, ref)->word1C = Call(ctx, base, sub_82324168, kStateImageStore).s32();
  Control(base, ref)->byte0B = 1;
}

// Restart from the clip's slot (slot 0 without one); the music comes back only when the record
// was not paused.
PPC_FUNC_IMPL(__imp__sub_820F9AA0) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled == 0) return;
  const int32_t slot = Control(base, ref)->byte0B != 0 ? int32_t(Control(base, ref)->word14) : 0;
  Call(ctx, base, sub_82324340, kStateImageStore, slot);
  Call(ctx, base, sub_820F9780, ref, uint8_t(Control(base, ref)->active == 0));
}

// Applies the kept clip to the store (kind 1 with a valid slot): a seek to its slot, the playback
// time limited to the clip's length and the frame index to the recording.
PPC_FUNC_IMPL(__imp__sub_820F9B10) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled != 1 || Control(base, ref)->word14 == -1 ||
      Control(base, ref)->byte0B == 0)
    return;
  Call(ctx, base, sub_82324340, kStateImageStore, int32_t(Control(base, ref)->word14));
  const float length = Control(base, ref)->float18;
  const float recorded = state_image::kFloat584.Load(base, kStateImageStore);
  state_image::kFloat588.Store(base, kStateImageStore, length > recorded ? recorded : length);
  const int32_t end = Control(base, ref)->word1C;
  const int32_t frames = int32_t(state_image::kRecordFrame.Load(base, kStateImageStore));
  int32_t frame = 0;
  if (end > 0) frame = end >= frames ? frames - 1 : end;
  state_image::kWord592.Store(base, kStateImageStore, uint32_t(frame));
}

// Rewind to the recording's last frame; the run is no longer finished.
PPC_FUNC_IMPL(__imp__sub_820F9BE0) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled == 0) return;
  Control(base, ref)->byte0B = 0;
  const int32_t n = Call(ctx, base, sub_82324160, kStateImageStore).s32();
  StoreU32(base, kStateImageStore + 588, LoadU32(base, kStateImageStore + 584));
  state_image::kWord592.Store(base, kStateImageStore, uint32_t(n > 0 ? n - 1 : 0));
}

// Mark byte: set, cleared (both only with a playback set up) and read.
PPC_FUNC_IMPL(__imp__sub_820F9C80) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled != 0) Control(base, ref)->byte0A = 1;
}
PPC_FUNC_IMPL(__imp__sub_820F9C98) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled != 0) Control(base, ref)->byte0A = 0;
}
PPC_FUNC_IMPL(__imp__sub_820F9CB0) { ctx.r3.u64 = Control(base, ControlRef(ctx.r3.u32))->byte0A; }

// Snapshot steps of a kind-1 playback, back and forward by the game's step time. r3 = 1 when a
// seek was requested.
PPC_FUNC_IMPL(__imp__sub_820F9DA0) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled != 1) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t slot = Control(base, ref)->word14;
  ctx.r3.u64 =
      Call(ctx, base, sub_82324530, kStateImageStore, LoadF32(base, kSnapshotStep), slot).u32();
}
PPC_FUNC_IMPL(__imp__sub_820F9DD8) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled != 1) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t slot = Control(base, ref)->word14;
  ctx.r3.u64 =
      Call(ctx, base, sub_82324660, kStateImageStore, LoadF32(base, kSnapshotStep), slot).u32();
}

// f1 = the time since the store's mark, or the neutral time without a playback.
PPC_FUNC_IMPL(__imp__sub_820F9E10) {
  if (Control(base, ControlRef(ctx.r3.u32))->enabled != 0) {
    ctx.f1.f64 = Call(ctx, base, sub_82324188, kStateImageStore).f32();
  } else {
    ctx.f1.f64 = LoadF32(base, kNeutralTime);
  }
}

// f1 = the recording's length, or the neutral time without a playback.
PPC_FUNC_IMPL(__imp__sub_820F9E40) {
  ctx.f1.f64 = Control(base, ControlRef(ctx.r3.u32))->enabled != 0
                   ? state_image::kFloat584.Load(base, kStateImageStore)
                   : LoadF32(base, kNeutralTime);
}

// r3 = the first player's pace column plus 1, or 0 without a playback.
PPC_FUNC_IMPL(__imp__sub_820F9E70) {
  const race_world::PlayerRef first(race_world::kPlayerRecords);
  ctx.r3.u64 = Control(base, ControlRef(ctx.r3.u32))->enabled != 0
                   ? uint32_t(race_world::kPaceColumn.Load(base, first) + 1)
                   : 0u;
}

// r3 = the first player's game-mode answer, or 0 without a playback.
PPC_FUNC_IMPL(__imp__sub_820F9EA0) {
  const race_world::PlayerRef first(race_world::kPlayerRecords);
  ctx.r3.u64 = Control(base, ControlRef(ctx.r3.u32))->enabled != 0
                   ? race_world::kGameModeAnswer.Load(base, first)
                   : 0u;
}

// f1 = the progress of a kind-1 run: full less the frames since its start over the divisor (a
// divisor of 0 gives the IEEE quotient); the neutral time otherwise.
PPC_FUNC_IMPL(__imp__sub_820F9ED0) {
  const ControlRef ref(ctx.r3.u32);
  if (Control(base, ref)->enabled != 1) {
    ctx.f1.f64 = LoadF32(base, kNeutralTime);
    return;
  }
  const int32_t n = Call(ctx, base, sub_82324168, kStateImageStore).s32();
  const float divisor = static_cast<float>(static_cast<double>(int32_t(Control(base, ref)->rate)));
  const float done = static_cast<float>(
      static_cast<double>(int32_t(uint32_t(n) - uint32_t(int32_t(Control(base, ref)->word10)))));
  const float share = done / divisor;
  ctx.f1.f64 = LoadF32(base, kFullProgress) - share;
}

// r3 = the address of the store's name text.
PPC_FUNC_IMPL(__imp__sub_820F9F90) {
  ctx.r3.u64 = Call(ctx, base, sub_823241A0, kStateImageStore).u32();
}

// Stop or hand over: kind 3 closes, kind 2 pauses for the storage task, and kind 1 ends its run
// and then pauses for the game state that takes it over (or becomes kind 3 under any other game
// state); the race world runs on with a seek to the clip's slot.
PPC_FUNC_IMPL(__imp__sub_820F9FA8) {
  const ControlRef ref(ctx.r3.u32);
  const uint32_t kind = Control(base, ref)->enabled;
  if (kind == 0) return;
  if (kind == 3) {
    Call(ctx, base, sub_820F9AA0, ref);
    return;
  }
  if (kind == 2) {
    StoreU32(base, kStorageHandOver, 3);
    Call(ctx, base, sub_820F98B8, ref);
    return;
  }
  const uint64_t key = CurrentGameStateKey(base);
  const uint8_t run = Control(base, ref)->byte09;
  if (run == 1) {
    Call(ctx, base, sub_820F9A10, ref);
    state_image::kRunResult.Store(base, ref, 1);
  }
  if (key == kRaceResultState) {
    if (run != 0) {
      StoreU32(base, kRaceHandOver, 4);
      state_image::kRunResult.Store(base, ref, 0);
    } else {
      StoreU32(base, kRaceHandOver, 5);
    }
    Call(ctx, base, sub_820F98B8, ref);
  } else if (key == kStorageTaskState) {
    Call(ctx, base, sub_820F98B8, ref);
  } else if (key == kStorageHandOverState) {
    StoreU32(base, kStorageHandOver, 3);
    Call(ctx, base, sub_820F98B8, ref);
  } else {
    Call(ctx, base, sub_820F9690, ref);
  }
  const int32_t slot = Control(base, ref)->byte0B != 0 ? int32_t(Control(base, ref)->word14) : 0;
  Call(ctx, base, sub_8232E390, kStateImageStore, 0u);
  Call(ctx, base, sub_82324340, kStateImageStore, slot);
}

// Asks the first view state machine for request 50 with an in/out word of 0; the fourth argument
// is left as it is.
PPC_FUNC_IMPL(__imp__sub_820F9CB8) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t word = frame.local();
  StoreU32(base, word, 0);
  ctx.r7.u64 = 0;
  ppc::CallVirtualSlot(ctx, base, kFirstViewStateMachine, kRequestSlot, 50u, word);
}

// r3 = 5, or what request 52 of the first view state machine answers while it shows results.
PPC_FUNC_IMPL(__imp__sub_820F9D10) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t word = frame.local();
  StoreU32(base, word, 5);
  const uint32_t state = LoadU32(base, kFirstViewStateMachine + 4);
  if (state != 0 && LoadU64(base, state + 8) == kResultsViewState)
    ppc::CallVirtualSlot(ctx, base, kFirstViewStateMachine, kRequestSlot, 52u, word);
  ctx.r3.u64 = LoadU32(base, word);
}
