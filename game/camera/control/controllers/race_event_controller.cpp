// The race-event camera controller: it keeps the fixed view (state 9 or 12) switched in, plays
// the camera script step every frame, holds state 11 while event 8 keeps arming it, blends
// between states 9 and 18 when the race-mode flag changes, and answers race events with held
// views, behaviour starts, a camera placed relative to the player and hand-overs to the other
// controllers.
#include <cmath>

#include "game/camera/camera_script.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct RaceEventController;
constexpr rex::Field<RaceEventController, uint8_t> kHoldArmed{32};
constexpr rex::Field<RaceEventController, float> kEnteredValue{36};

constexpr uint64_t kLeaveForEventKey = 0xBA38E7BFE365E3A2;  // the controller of event 47
constexpr uint64_t kEvent9Key = 0xBA38E873F7DDDE52;
constexpr uint64_t kEvent12Key = 0xBA38E8555C509F10;
constexpr uint64_t kEvent13Key = 0xBA38E82BC05AEFD0;
constexpr uint64_t kEvent19Key = 0xBA38E687F15C922C;
constexpr uint64_t kEvent19AlternateKey = 0xBA38E5FB73BF9888;
constexpr uint64_t kEvent46Key = 0xBA38E837A6A754A1;
constexpr uint64_t kEvent49Key = 0xBA38E82B9CC11F7F;

constexpr uint32_t kGameObject = 0x828465E0;
constexpr uint32_t kFixedViewPreference = kGameObject + 56;  // one byte per viewport
constexpr uint32_t kCueTwoFlag = 0x828BA586;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kSessionObjectHolder = 0x828BA538;
constexpr uint32_t kRaceModeSlot = 115;
constexpr uint32_t kPreferenceLocked = 0x82D12F7B;
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kPlacementOffset = 0x826955D0;  // three f32
constexpr uint32_t kPlayerMatrix = 16;  // of a `PlayerRecord`: rows +16, +32, +48, position +64

constexpr uint32_t kBlendOutDuration = 0x82010CBC;   // 9 to 18
constexpr uint32_t kBlendBackDuration = 0x820063D4;  // 18 to 9
constexpr uint32_t kEvent24Parameter = 0x820117BC;

constexpr uint32_t kHeldState = 11;
constexpr uint32_t kFixedViewA = 9;
constexpr uint32_t kFixedViewB = 12;
constexpr uint32_t kRaceModeState = 18;
constexpr uint32_t kPlacedState = 30;
constexpr uint32_t kLinkState = 32;
constexpr uint32_t kShowcaseState = 2;

// Behaviour 32: its parameter and weight. Behaviour 30: the player-relative placement.
// Behaviour 2: the shot of event 45 with data 3.
constexpr uint32_t kBehaviour32Parameter = 32;
constexpr uint32_t kBehaviour32Weight = 28;

bool Active(const uint8_t* base, MachineRef record, uint32_t state) {
  return (kActiveMask.Load(base, record) >> state) & 1;
}

void RestoreFixedView(PPCContext& ctx, uint8_t* base, uint32_t controller, MachineRef record) {
  ppc::Call(ctx, base, sub_823005A8, controller, record);
}

void SwitchController(PPCContext& ctx, uint8_t* base, MachineRef record, uint64_t key,
                      uint32_t arg) {
  ppc::Call(ctx, base, sub_820A38E8, record, key, arg, 0u);
}

void SwitchExclusively(PPCContext& ctx, uint8_t* base, MachineRef record, uint32_t state) {
  ppc::Call(ctx, base, sub_822EFBC0, record, state);
}

uint32_t Behaviour(MachineRef record, uint32_t k) { return record + kBehaviourOffsets[k]; }

// Blend of behaviour 23 from one state to another on the game clock; when the blend's own
// record does not have the state active it switches there outright.
void BlendBetween(PPCContext& ctx, uint8_t* base, MachineRef record, uint32_t from, uint32_t to,
                  uint32_t duration_constant) {
  const GuestRef<BlendBehaviour> blend(record + kBlendBehaviour);
  const MachineRef blend_owner(LoadU32(base, blend + 4));
  if (!Active(base, blend_owner, from)) {
    SwitchExclusively(ctx, base, blend_owner, to);
    return;
  }
  kBlendToState.Store(base, blend, to);
  kTransitionKind.Store(base, blend, 0);
  kBlendClockMode.Store(base, blend, kBlendOnGameClock);
  kBlendByte468.Store(base, blend, 0);
  kBlendDuration.Store(base, blend, LoadF32(base, duration_constant));
  kBlendFromState.Store(base, blend, from);
  const float start = kGameClock.Load(base, record);
  kBlendStartClock.Store(base, blend, start);
  kBlendClock.Store(base, blend, start);
  kActiveMask.Store(base, blend_owner,
                    kActiveMask.Load(base, blend_owner) & ~(uint64_t{1} << from));
  ppc::Call(ctx, base, sub_822EF9D0, blend_owner, kTransitionState.Load(base, blend));
}

void Frame(PPCContext& ctx, uint8_t* base, GuestRef<RaceEventController> controller,
           MachineRef record) {
  ppc::Call(ctx, base, sub_82320C88, record + kScriptPlayer);
  if (Active(base, record, kHeldState) && kHoldArmed.Load(base, controller) == 0) {
    RestoreFixedView(ctx, base, controller.address(), record);
  }
  kHoldArmed.Store(base, controller, 0);
  if (LoadU8(base, kAlternateFlow) == 0) return;

  const uint32_t holder = LoadU32(base, kSessionObjectHolder);
  const uint32_t session = LoadU32(base, holder + 4);
  const race_world::PlayerRef player(race_world::kPlayerRecords +
                                     race_world::kPlayerRecordSize * kViewIndex.Load(base, record));
  const uint8_t slot = static_cast<uint8_t>(race_world::kRacerSlot.Load(base, player));
  const uint32_t mode = ppc::CallVirtualSlot(ctx, base, session, kRaceModeSlot, slot).u32();
  const uint8_t race_mode = ppc::Call(ctx, base, sub_82126DB0, mode).u8();
  if (race_mode != 0 && Active(base, record, kFixedViewA)) {
    BlendBetween(ctx, base, record, kFixedViewA, kRaceModeState, kBlendOutDuration);
  } else if (race_mode == 0 && Active(base, record, kRaceModeState)) {
    BlendBetween(ctx, base, record, kRaceModeState, kFixedViewA, kBlendBackDuration);
  }
}

// A camera placed at a fixed offset from the player's matrix (behaviour 30), then the state the
// event's data asks for.
void PlaceRelativeToPlayer(PPCContext& ctx, uint8_t* base, MachineRef record, uint32_t data) {
  const uint32_t placed = Behaviour(record, kPlacedState);
  const uint32_t matrix = race_world::kPlayerRecords +
                          race_world::kPlayerRecordSize * kViewIndex.Load(base, record) +
                          kPlayerMatrix;
  const uint32_t translation = matrix + 48;
  const float zero = LoadF32(base, image::kZeroFloat);
  StoreF32(base, placed + 408, zero);
  StoreU32(base, placed + 324, 0);
  for (uint32_t i = 0; i < 16; i += 4)
    StoreU32(base, placed + 368 + i, LoadU32(base, translation + i));
  StoreF32(base, placed + 304, zero);
  StoreF32(base, placed + 308, zero);
  StoreF32(base, placed + 312, zero);
  StoreU8(base, placed + 416, 0);

  const float offset[3] = {LoadF32(base, kPlacementOffset), LoadF32(base, kPlacementOffset + 4),
                           LoadF32(base, kPlacementOffset + 8)};
  for (uint32_t axis = 0; axis < 3; ++axis) {
    float p = LoadF32(base, translation + 4 * axis);
    for (uint32_t row = 0; row < 3; ++row) {
      p = std::fmaf(offset[row], LoadF32(base, matrix + 16 * row + 4 * axis), p);
    }
    StoreF32(base, placed + 384 + 4 * axis, p);
  }
  StoreU32(base, placed + 396, LoadU32(base, translation + 12));

  if (data == 0) {
    SwitchExclusively(ctx, base, record, kFixedViewState.Load(base, record));
  } else if (data == 2) {
    ppc::Call(ctx, base, sub_822FB908, Behaviour(record, kFixedViewA),
              kPlayerSlot.Load(base, record));
    SwitchExclusively(ctx, base, record, kFixedViewState.Load(base, record));
  } else if (data == 3) {
    const uint32_t shot = Behaviour(record, kShowcaseState);
    StoreU32(base, shot + 124, 0);
    StoreU8(base, shot + 134, 1);
    StoreF32(base, shot + 108, LoadF32(base, 0x8200F9A8));
    StoreF32(base, shot + 112, LoadF32(base, 0x8200F990));
    StoreF32(base, shot + 116, LoadF32(base, 0x820445F8));
    StoreF32(base, shot + 120, LoadF32(base, image::kOneFloat));
    StoreF32(base, shot + 104, LoadF32(base, image::kOneFloat));
    StoreF32(base, shot + 100, LoadF32(base, 0x82010C4C));
    SwitchExclusively(ctx, base, record, kShowcaseState);
  }
}

void Event(PPCContext& ctx, uint8_t* base, GuestRef<RaceEventController> controller,
           MachineRef record, uint32_t event, uint32_t data) {
  const bool script_playing = LoadU32(base, record + kScriptPlayer + kLoadedScript.offset) != 0;
  if (script_playing && event != 19) return;
  const uint32_t link = Behaviour(record, kLinkState);
  switch (event) {
    case 0: {
      if (!(Active(base, record, kFixedViewA) || Active(base, record, kFixedViewB)) ||
          Active(base, record, kLinkState)) {
        return;
      }
      const uint32_t object =
          ppc::Call(ctx, base, sub_8232DA90, kRaceWorldData, kPlayerSlot.Load(base, record)).u32();
      ppc::Call(ctx, base, sub_822F50B0, link, 3u, 0u);
      StoreF32(base, link + kBehaviour32Weight,
               ppc::Call(ctx, base, sub_820ABA80, object + 13280).f32());
      return;
    }
    case 7: {
      const uint32_t preference = kFixedViewPreference + kViewIndex.Load(base, record);
      if (Active(base, record, kFixedViewA)) {
        kFixedViewState.Store(base, record, kFixedViewB);
        if (LoadU8(base, kPreferenceLocked) == 0) StoreU8(base, preference, 0);
      } else if (Active(base, record, kFixedViewB)) {
        kFixedViewState.Store(base, record, kFixedViewA);
        if (LoadU8(base, kPreferenceLocked) == 0) StoreU8(base, preference, 1);
      } else {
        return;
      }
      RestoreFixedView(ctx, base, controller.address(), record);
      return;
    }
    case 8:
      if (!Active(base, record, kHeldState)) SwitchExclusively(ctx, base, record, kHeldState);
      kHoldArmed.Store(base, controller, 1);
      return;
    case 9:
      SwitchController(ctx, base, record, kEvent9Key, data);
      return;
    case 12:
      SwitchController(ctx, base, record, kEvent12Key, data);
      return;
    case 13:
      SwitchController(ctx, base, record, kEvent13Key, data);
      return;
    case 14: {
      ppc::GuestStackFrame frame(ctx, base, 16);
      const uint32_t copy = frame.local();
      StoreU32(base, copy, LoadU32(base, data));
      SwitchController(ctx, base, record, kEvent13Key, copy);
      return;
    }
    case 16:
      ppc::Call(ctx, base, sub_822EFA40, record, kCurrentState.Load(base, record));
      SwitchController(ctx, base, record, kRaceEventControllerKey, data);
      return;
    case 19: {
      const uint32_t view_index = kViewIndex.Load(base, record);
      const uint32_t local_player =
          static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))
              ? kLocalPlayerRecords + kLocalPlayerRecordSize * view_index
              : 0;
      SwitchController(ctx, base, record,
                       LoadU8(base, kAlternateFlow) == 0 ? kEvent19Key : kEvent19AlternateKey,
                       local_player);
      return;
    }
    case 20:
      SwitchController(ctx, base, record, kScriptControllerKey, data);
      return;
    case 23:
      if (Active(base, record, kLinkState)) return;
      StoreU32(base, link + kBehaviour32Parameter, LoadU32(base, data));
      ppc::Call(ctx, base, sub_822F50B0, link, 4u, 1u);
      return;
    case 24:
      if (Active(base, record, kLinkState)) return;
      StoreF32(base, link + kBehaviour32Parameter, LoadF32(base, kEvent24Parameter));
      ppc::Call(ctx, base, sub_822F50B0, link, 10u, 1u);
      return;
    case 45:
      PlaceRelativeToPlayer(ctx, base, record, data);
      return;
    case 46:
      SwitchController(ctx, base, record, kEvent46Key, data);
      return;
    case 47:
      SwitchController(ctx, base, record, kLeaveForEventKey, data);
      return;
    case 48:
      RestoreFixedView(ctx, base, controller.address(), record);
      return;
    case 49:
      SwitchController(ctx, base, record, kEvent49Key, data);
      return;
    default:
      return;
  }
}
}  // namespace

// Message handler. r3 = controller, r4 = message code, r5 = view machine, r6 = event id (or the
// object handed over with the enter message), r7 = message data.
PPC_FUNC_IMPL(__imp__sub_823214E0) {
  const GuestRef<RaceEventController> controller(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  const uint32_t event = ctx.r6.u32;
  const uint32_t data = ctx.r7.u32;
  switch (code) {
    case kMessageLeave:
      StoreU8(base, kCueTwoFlag, 1);
      break;
    case kMessageEnter:
      kHoldArmed.Store(base, controller, 0);
      // The object handed over is the previous controller; there is none after the machine's
      // set-up, and no key then.
      if (event == 0 ||
          kControllerKey.Load(base, GuestRef<CameraController>(event)) != kLeaveForEventKey) {
        RestoreFixedView(ctx, base, controller.address(), record);
      }
      kEnteredValue.Store(base, controller, LoadF32(base, image::kZeroFloat));
      break;
    case kMessageFrame:
      Frame(ctx, base, controller, record);
      break;
    case kMessageEvent:
      Event(ctx, base, controller, record, event, data);
      break;
    default:
      break;
  }
}
