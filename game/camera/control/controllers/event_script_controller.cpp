// The event script controller: a race event's camera sequence in two phases, a script from the
// race camera table and then a follow-up from the key point nearest the camera (or the view
// handed straight back), ending with the hand-over to the controller it came from.
#include <cmath>

#include "game/camera/camera_script.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct EventScriptController;
template <typename T>
using ControllerField = rex::Field<EventScriptController, T>;
constexpr ControllerField<uint32_t> kEnterData{24};
constexpr ControllerField<uint32_t> kPhase{28};
constexpr ControllerField<uint8_t> kPhaseEntered{36};
constexpr ControllerField<uint32_t> kPhaseCounter{40};
constexpr ControllerField<rex::GuestRef<CameraScript>> kTableScript{80};
constexpr ControllerField<rex::GuestRef<ViewStateMachine>> kOwner{84};
constexpr ControllerField<uint32_t> kPlayerRecord{88};
constexpr ControllerField<int32_t> kKeyIndex{92};
constexpr uint32_t kFollowScript = 100;
constexpr uint32_t kFollowEntryCapacity = 16;
constexpr ControllerField<uint32_t> kSavedRaceWord{628};
constexpr ControllerField<uint8_t> kFarStop{632};

constexpr uint32_t kStartTableScript = 42;
constexpr uint32_t kStartFollowUp = 44;  // also enables the far-point check
constexpr uint64_t kReturnKey = 0xAC61A9EFC4C57F1E;

constexpr uint32_t kRaceCameraTableAddress = 0x82CC8E80;
constexpr uint32_t kSelectorTable = 0x82CC8940;
constexpr uint32_t kSelectorSource = 0x82CC901C;  // object whose byte +1000 picks the selector
constexpr uint32_t kFirstWorldQuery = 0x82CDED20;
constexpr uint32_t kWorldQuerySize = 704;
constexpr uint32_t kWorldQueryFlag = 688;
constexpr uint32_t kPlayerQueryIndex = 19168;  // of a `PlayerRecord`
constexpr uint32_t kPlayerTracked = 14800;
constexpr uint32_t kPlayerCount = 0x82CE000C;
constexpr uint32_t kPlayerFlagA = 15216;
constexpr uint32_t kPlayerFlagB = 15217;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kCueOneFlag = 0x828BA585;
constexpr uint32_t kCueTwoFlag = 0x828BA586;
constexpr uint32_t kGameObject = 0x828465E0;
constexpr uint32_t kSessionObjectHolder = 0x828BA538;
constexpr uint32_t kSoundStub = 0x826823F0;
constexpr uint32_t kSoundObjects = 0x82679844;
constexpr uint32_t kSoundVoice = 0x82682420;
constexpr uint32_t kFarKeyPoint = 0x8204482C;  // squared distance
constexpr uint32_t kFarTracked = 0x82044834;   // distance
constexpr uint32_t kFollowRate = 0x82044704;
constexpr uint32_t kTintFloor = 0x8200FDF0;

using ControllerRef = GuestRef<EventScriptController>;

void SetPhase(uint8_t* base, ControllerRef c, uint32_t phase) {
  kPhase.Store(base, c, phase);
  kPhaseCounter.Store(base, c, 0);
  kPhaseEntered.Store(base, c, 1);
}
bool TakeEntered(uint8_t* base, ControllerRef c) {
  const bool entered = kPhaseEntered.Load(base, c) != 0;
  kPhaseEntered.Store(base, c, 0);
  return entered;
}
uint32_t LoadedScript(const uint8_t* base, MachineRef owner) {
  return LoadU32(base, owner + kScriptPlayer + kLoadedScript.offset);
}
uint32_t QueryRecord(const uint8_t* base, ControllerRef c) {
  return kFirstWorldQuery +
         kWorldQuerySize * LoadU32(base, kPlayerRecord.Load(base, c) + kPlayerQueryIndex);
}
void HandBack(PPCContext& ctx, uint8_t* base, MachineRef owner) {
  ppc::Call(ctx, base, sub_820A38E8, owner, kReturnKey, 0u, 0u);
}
bool Active(const uint8_t* base, MachineRef record, uint32_t state) {
  return (kActiveMask.Load(base, record) >> state) & 1;
}
float Length(const Vec3f& d) { return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z); }

// The tint ramp of every follow-up frame, and the owner's +11888 raised to its floor.
void Tail(PPCContext& ctx, uint8_t* base, ControllerRef c, MachineRef owner) {
  ppc::Call(ctx, base, sub_822EA268, c);
  const float floor = LoadF32(base, kTintFloor);
  if (kValue11888.Load(base, owner) < floor) kValue11888.Store(base, owner, floor);
}
}  // namespace

// Phase 1: the table script. r3 = controller.
PPC_FUNC_IMPL(__imp__sub_8231B3B0) {
  const ControllerRef c(ctx.r3.u32);
  const MachineRef owner = kOwner.Load(base, c);
  const GuestRef<CameraScript> script = kTableScript.Load(base, c);
  if (TakeEntered(base, c)) {
    ppc::Call(ctx, base, sub_822EFB38, owner);
    // Without a table script there is nothing to play: the follow-up phase hands the view back.
    if (script) ppc::Call(ctx, base, sub_82316EA0, owner + kScriptPlayer, script, 0u);
  } else if (!script || LoadedScript(base, owner) != script.address()) {
    kKeyIndex.Store(base, c,
                    script ? static_cast<int32_t>(kScriptEntryCount.Load(base, script)) - 2 : -1);
    SetPhase(base, c, 2);
  }
  kByte11916.Store(base, owner, 0);
}

// Phase 2: the follow-up. r3 = controller.
PPC_FUNC_IMPL(__imp__sub_8231B468) {
  const ControllerRef c(ctx.r3.u32);
  const MachineRef owner = kOwner.Load(base, c);
  const GuestRef<CameraScript> script = kTableScript.Load(base, c);
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t view_copy = frame.local(0), point = frame.local(16);
  for (uint32_t i = 0; i < 16; i += 4) {
    StoreU32(base, view_copy + i, LoadU32(base, owner + kView + kViewPosition + i));
  }
  const Vec3f v = LoadVec3(base, view_copy);

  if (TakeEntered(base, c)) {
    int32_t key = -1;
    if (script) {
      key = ppc::Call(ctx, base, sub_822EC140, kRaceCameraTableAddress, script,
                      kViewIndex.Load(base, owner), view_copy)
                .s32();
    }
    // The follow-up script holds 16 entries: the path back may start no further than entry 13.
    if (key > static_cast<int32_t>(kFollowEntryCapacity) - 3) {
      key = static_cast<int32_t>(kFollowEntryCapacity) - 3;
    }
    kKeyIndex.Store(base, c, key);
    ppc::Call(ctx, base, sub_822EFA40, owner, 32u);
    ppc::Call(ctx, base, sub_822EFA40, owner, 33u);
    kFarStop.Store(base, c, 0);
    if (key < 0) {
      // No key point to go to: the view goes straight back.
      HandBack(ctx, base, owner);
      Tail(ctx, base, c, owner);
      return;
    }
    const uint32_t entry =
        kScriptEntries.Load(base, script) + kScriptEntrySize * static_cast<uint32_t>(key);
    if (kEnterData.Load(base, c) == kStartFollowUp) {
      ppc::Call(ctx, base, sub_822D4948, point, entry);
      const Vec3f p = LoadVec3(base, point);
      const float dx = p.x - v.x, dy = p.y - v.y, dz = p.z - v.z;
      if (dx * dx + dy * dy + dz * dz > LoadF32(base, kFarKeyPoint)) {
        StoreU8(base, kCueTwoFlag, 1);
        ppc::Call(ctx, base, sub_82104110, kGameObject, LoadU32(base, kSessionObjectHolder));
        kFarStop.Store(base, c, 1);
        return;
      }
    }
    StoreU8(base, kCueOneFlag, 1);
    const uint32_t tracked = LoadU32(base, kPlayerRecord.Load(base, c) + kPlayerTracked);
    const uint32_t tracked_position = LoadU32(base, tracked) + kViewPosition;
    const Vec3f p = LoadVec3(base, tracked_position);
    bool follow_up = Length({p.x - v.x, p.y - v.y, p.z - v.z}) > LoadF32(base, kFarTracked);
    if (!follow_up) {
      follow_up =
          ppc::Call(ctx, base, sub_820C0170, QueryRecord(base, c), tracked_position).s32() == -1;
    }
    if (follow_up) {
      if (key >= 1) {
        ppc::Call(ctx, base, sub_822EA438, c);
        ppc::Call(ctx, base, sub_82316EA0, owner + kScriptPlayer, c + kFollowScript, 0u);
        ppc::Call(ctx, base, sub_82303308, owner + kScriptPlayer,
                  static_cast<double>(LoadF32(base, kFollowRate)),
                  static_cast<double>(LoadF32(base, image::kZeroFloat)));
      } else {
        ppc::Call(ctx, base, sub_82300060, c);
      }
      ppc::Call(ctx, base, sub_822EA338, c);
    }
  } else if (!kFarStop.Load(base, c)) {
    if (kKeyIndex.Load(base, c) < 1) {
      if (!Active(base, owner, kBlendState)) HandBack(ctx, base, owner);
    } else if (LoadedScript(base, owner) != c + kFollowScript) {
      ppc::Call(ctx, base, sub_822EFB38, owner);
      HandBack(ctx, base, owner);
    }
  }
  Tail(ctx, base, c, owner);
}

// Event 43: skips the table script. r3 = controller.
PPC_FUNC_IMPL(__imp__sub_8231B778) {
  const ControllerRef c(ctx.r3.u32);
  if (kPhase.Load(base, c) != 1) return;
  const MachineRef owner = kOwner.Load(base, c);
  if (LoadedScript(base, owner) == kTableScript.Load(base, c).address()) {
    ppc::Call(ctx, base, sub_82303028, owner + kScriptPlayer);
    if (Active(base, owner, kBlendState)) ppc::Call(ctx, base, sub_822EFA40, owner, kBlendState);
  }
  SetPhase(base, c, 2);
}

// Message handler. r3 = controller, r4 = message code, r5 = view machine, r6 = event id,
// r7 = data word.
PPC_FUNC_IMPL(__imp__sub_82321120) {
  const ControllerRef c(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  const uint32_t event = ctx.r6.u32;
  const uint32_t data = ctx.r7.u32;
  switch (code) {
    case kMessageEnter: {
      kOwner.Store(base, c, record);
      kEnterData.Store(base, c, data);
      kPlayerRecord.Store(base, c,
                          race_world::kPlayerRecords +
                              race_world::kPlayerRecordSize * kViewIndex.Load(base, record));
      const uint8_t selector_index = LoadU8(base, LoadU32(base, kSelectorSource) + 1000);
      const uint32_t selector =
          ppc::Call(ctx, base, sub_820B76E0, kSelectorTable, selector_index).u32();
      kTableScript.Store(
          base, c,
          GuestRef<CameraScript>(
              ppc::Call(ctx, base, sub_822EC0C0, kRaceCameraTableAddress, 0u, selector).u32()));
      if (LoadedScript(base, record) != 0) {
        ppc::Call(ctx, base, sub_82303028, record + kScriptPlayer);
      }
      const uint32_t flag = QueryRecord(base, c) + kWorldQueryFlag;
      kSavedRaceWord.Store(base, c, LoadU32(base, flag));
      StoreU32(base, flag, 1);
      if (data == kStartTableScript) {
        SetPhase(base, c, 1);
      } else if (data == kStartFollowUp) {
        SetPhase(base, c, 2);
      }
      break;
    }
    case kMessageLeave: {
      StoreU8(base, kCueTwoFlag, 1);
      StoreU32(base, QueryRecord(base, c) + kWorldQueryFlag, kSavedRaceWord.Load(base, c));
      ppc::Call(ctx, base, sub_8212BB98, kSoundStub, 0u);
      const uint32_t a = ppc::Call(ctx, base, sub_823484F8, kSoundObjects, 0u).u32();
      const uint32_t b = ppc::Call(ctx, base, sub_823484F8, kSoundObjects, 1u).u32();
      StoreU8(base, a + 176, 0);
      StoreU8(base, b + 176, 0);
      ppc::Call(ctx, base, sub_822AA7E0, kSoundVoice);
      break;
    }
    case kMessageFrame: {
      const int32_t players = static_cast<int32_t>(LoadU32(base, kPlayerCount));
      for (int32_t p = 0; p < players; ++p) {
        const uint32_t player =
            race_world::kPlayerRecords + race_world::kPlayerRecordSize * static_cast<uint32_t>(p);
        StoreU8(base, player + kPlayerFlagA, 0);
        StoreU8(base, player + kPlayerFlagB, 0);
      }
      if (LoadU8(base, kStateImageLocked) == 0) {
        ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, 1u);
      }
      const uint32_t phase = kPhase.Load(base, c);
      if (phase == 1) {
        ppc::Call(ctx, base, sub_8231B3B0, c);
      } else if (phase == 2) {
        ppc::Call(ctx, base, sub_8231B468, c);
      }
      if (LoadedScript(base, record) != 0) {
        ppc::Call(ctx, base, sub_82320C88, kOwner.Load(base, c) + kScriptPlayer);
      }
      break;
    }
    case kMessageEvent:
      if (event == 20) {
        ppc::Call(ctx, base, sub_820A38E8, kOwner.Load(base, c), kScriptControllerKey, data, 0u);
      } else if (event == 43) {
        ppc::Call(ctx, base, sub_8231B778, c);
      }
      break;
    default:
      break;
  }
}
