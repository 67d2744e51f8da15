// The per-viewport camera record (`ViewStateMachine`, 11920 bytes, one per local viewport at
// 0x82873940 + 11920 * viewport) and the records embedded in it: the view objects, the two view
// modules, the camera-mode controller with its four modes, the camera script state and player,
// the thirteen controllers and the 38 behaviour objects. Every camera subsystem reaches these by
// offset; each field is named once here.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace camera {

struct ViewStateMachine;
// The 80-byte view block: an orientation quaternion, a position and a field of view. Other
// camera code also calls it the view output, the view block or the view pose.
struct ViewObject;
struct ViewModule;            // 16-byte header of `moduleA` and of the mode controller
struct CameraModeController;  // +304: a `ViewModule` header, its own view and four modes
struct CameraMode;
struct CameraScriptState;
struct CameraScriptPlayer;
struct CameraController;  // one of the thirteen keyed controllers
struct PerViewRecord;     // per-viewport target record (per_view_record.h)

using MachineRef = rex::GuestRef<ViewStateMachine>;
template <typename T>
using MachineField = rex::Field<ViewStateMachine, T>;

constexpr uint32_t kFirstViewStateMachine = 0x82873940;
constexpr uint32_t kViewStateMachineSize = 11920;
constexpr uint32_t kViewportCount = 2;
inline MachineRef ViewStateMachineOf(uint32_t viewport) {
  return MachineRef(kFirstViewStateMachine + kViewStateMachineSize * viewport);
}

// Keyed component machine header: the record switches between its controllers by 64-bit key.
constexpr MachineField<uint32_t> kCurrentComponent{4};
constexpr MachineField<uint32_t> kComponentOwner{8};
constexpr MachineField<uint32_t> kComponentTable{12};  // 16-byte `ComponentEntry` items
constexpr MachineField<uint32_t> kComponentClock{16};  // its f32 +36 is the switch time source
constexpr MachineField<float> kComponentSwitchTime{20};
constexpr uint32_t kComponentLeaveSlot = 4;  // class-table slot called when a component is left
constexpr uint32_t kComponentEnterSlot = 5;  // ... and when one is entered

// `ComponentEntry` (16 bytes, read-only data): u64 key (0 ends the table), u32 offset.
constexpr uint32_t kComponentEntrySize = 16;
constexpr uint32_t kComponentEntryOffset = 8;
// A controller keeps its key at +8 and its entry time at +16; slot 0 is its message handler.
constexpr rex::Field<CameraController, uint64_t> kControllerKey{8};
constexpr rex::Field<CameraController, float> kControllerEntryTime{16};
// Controller messages (r4 of the handler).
enum ControllerMessage : uint32_t {
  kMessageInitialise = 0,
  kMessageNothing = 1,
  kMessageLeave = 2,
  kMessageEnter = 3,
  kMessageFrame = 4,
  kMessageEvent = 5,
};
constexpr uint32_t kControllerOffsets[13] = {976,  1408, 1440, 1480, 1512, 1536, 1576,
                                             1608, 1672, 1736, 1792, 2432, 2640};
constexpr uint64_t kRaceEventControllerKey = 0xBA38E6DC828A38A1;
constexpr uint64_t kScriptControllerKey = 0xBA38E63A96099FBF;

// `ViewModule` header (module + 0 .. +15), its running byte and its own view at module + 32.
constexpr rex::Field<ViewModule, uint32_t> kModulePerViewRecord{0};
constexpr rex::Field<ViewModule, rex::GuestRef<ViewStateMachine>> kModuleOwner{4};
constexpr rex::Field<ViewModule, uint32_t> kModuleView{8};
constexpr rex::Field<ViewModule, uint32_t> kModuleAuxBehaviour{12};  // behaviour 17
constexpr rex::Field<ViewModule, uint8_t> kModuleRunning{16};
constexpr uint32_t kModuleOwnView = 32;
constexpr uint32_t kAuxBehaviourOffset = 6320;

// `moduleA` (+32): the automatic camera sequence.
constexpr uint32_t kModuleA = 32;
constexpr MachineField<uint8_t> kModuleARunning{48};
constexpr uint32_t kModuleAView = 64;
constexpr MachineField<uint8_t> kSearchMode{144};
constexpr uint32_t kModuleASecondView = 160;
constexpr MachineField<uint32_t> kSequenceState{240};
constexpr MachineField<uint8_t> kSequenceStateEntered{248};
constexpr MachineField<uint32_t> kSequenceStateArg{252};
constexpr MachineField<uint32_t> kModuleAWord260{260};
constexpr MachineField<float> kSequenceClock{264};
constexpr MachineField<float> kSequenceTimer{268};
constexpr MachineField<uint32_t> kModuleAWord272{272};
constexpr MachineField<uint32_t> kModuleAWord276{276};
constexpr MachineField<uint32_t> kModuleAWord280{280};
constexpr MachineField<uint32_t> kModuleAViewIndex{284};
constexpr MachineField<uint8_t> kModuleAByte290{290};
constexpr MachineField<uint8_t> kModuleAByte291{291};
constexpr MachineField<uint8_t> kModuleAByte292{292};
constexpr MachineField<uint8_t> kModuleAByte293{293};
constexpr MachineField<uint8_t> kModuleAByte295{295};

// `modeController` (+304), offsets from the controller.
constexpr uint32_t kModeController = 304;
template <typename T>
using ModeControllerField = rex::Field<CameraModeController, T>;
constexpr ModeControllerField<uint8_t> kModeControllerRunning{16};
constexpr uint32_t kModeControllerOwnView = 32;
constexpr ModeControllerField<uint8_t> kResetFlagA{112};
constexpr uint32_t kModeOffsets[4] = {128, 176, 368, 408};  // mode0 .. mode3
constexpr ModeControllerField<uint32_t> kPerViewRecordCopy{480};
constexpr ModeControllerField<uint8_t> kResetFlagB{512};
constexpr ModeControllerField<float> kModeClock{528};
constexpr ModeControllerField<uint32_t> kModeControllerViewIndex{532};
constexpr ModeControllerField<uint32_t> kModeControllerPlayerRecord{536};
constexpr ModeControllerField<rex::GuestRef<CameraMode>> kCurrentMode{540};
constexpr ModeControllerField<uint32_t> kSavedViewFlag{544};

// `CameraMode`: its controller at +8 and its type (0 to 3) at +16; the other words are each
// mode's own.
template <typename T>
using ModeField = rex::Field<CameraMode, T>;
constexpr ModeField<rex::GuestRef<CameraModeController>> kModeOwner{8};
constexpr ModeField<uint32_t> kModeType{16};
constexpr uint32_t kModeActivateSlot = 0;
constexpr uint32_t kModeUpdateSlot = 3;
constexpr uint32_t kModeEventSlot = 4;
constexpr ModeField<uint32_t> kModeState{20};
constexpr ModeField<uint8_t> kModeStateEntered{28};
constexpr ModeField<uint32_t> kModeStateArg{32};
// A mode's timer (mode 1's hold timer, the input mode's input timer) and activation time.
constexpr ModeField<float> kModeTimer{4};
constexpr ModeField<float> kActivationTime{12};
// Mode 1's own fields (the vantage camera).
constexpr uint32_t kShotPoint = 64;
constexpr uint32_t kPathFirst = 80;
constexpr uint32_t kPathCentre = 96;
constexpr uint32_t kPathLast = 112;
constexpr uint32_t kFocusPoint = 128;
constexpr ModeField<float> kRetargetTimer{160};
constexpr ModeField<float> kPathPhaseTimer{164};
constexpr ModeField<uint8_t> kPathAttempts{176};
constexpr ModeField<uint32_t> kPathPhase{40};
constexpr ModeField<uint8_t> kPathPhaseEntered{48};
constexpr ModeField<uint32_t> kPathPhaseArg{52};
constexpr ModeField<uint32_t> kLastGroup{144};
constexpr ModeField<uint32_t> kLookAtSlot{148};
constexpr ModeField<uint32_t> kAnchorEntity{152};
constexpr ModeField<uint32_t> kLookAtPoint{156};
constexpr ModeField<int32_t> kPointIndex{168};
constexpr ModeField<uint32_t> kMode1Word172{172};
constexpr ModeField<uint8_t> kAnchorEnabled{177};

// `scriptState` (+864, `CameraScriptState`) and `scriptPlayer` (+932, `CameraScriptPlayer`).
constexpr uint32_t kScriptState = 864;
constexpr uint32_t kScriptPlayer = 932;

// The views.
constexpr uint32_t kView = 2736;
constexpr uint32_t kPreviousView = 2816;
constexpr rex::Field<ViewObject, float> kViewFieldOfView{16};
constexpr rex::Field<ViewObject, float> kViewWord20{20};
constexpr uint32_t kViewOrientation = 32;  // quaternion x, y, z, w
constexpr uint32_t kViewPosition = 48;     // 16 bytes
constexpr rex::Field<ViewObject, uint32_t> kViewCameraObject{64};
constexpr uint32_t kViewInitialiseSlot = 0;

// Behaviours: the table of their addresses, the embedded objects and the active mask.
constexpr uint32_t kBehaviourCount = 38;
constexpr uint32_t kBehaviourTable = 2896;
constexpr uint32_t kBehaviourOffsets[kBehaviourCount] = {
    3280, 3056, 3504, 3648, 3904, 4080, 4512, 4768, 5040, 5184,  5328,  5472, 5568,
    5664, 5744, 5968, 6240, 6320, 6848, 6944, 7104, 7248, 7392,  7920,  8400, 8880,
    8908, 8936, 8964, 8992, 9184, 9616, 9020, 9072, 9124, 10048, 10336, 10624};
constexpr MachineField<uint64_t> kActiveMask{11856};
constexpr MachineField<uint32_t> kWord11864{11864};
constexpr MachineField<float> kUpdateClock{11872};
constexpr MachineField<float> kGameClock{11876};
constexpr MachineField<float> kClock11880{11880};
constexpr MachineField<float> kClock11884{11884};
constexpr MachineField<float> kValue11888{11888};  // raised by the event script controller
constexpr MachineField<uint32_t> kViewIndex{11892};
constexpr MachineField<int32_t> kPlayerSlot{11896};
constexpr MachineField<uint32_t> kFixedViewState{11900};
constexpr MachineField<uint32_t> kCurrentState{11904};
constexpr MachineField<uint8_t> kUpdateSuspended{11910};  // non-zero: the update returns at once
constexpr MachineField<uint8_t> kUpdateEnabled{11911};
constexpr MachineField<uint8_t> kByte11912{11912};
constexpr MachineField<uint8_t> kStateSwitched{11913};  // set by the exclusive state switch
constexpr MachineField<uint8_t> kByte11914{11914};
constexpr MachineField<uint8_t> kByte11915{11915};
constexpr MachineField<uint8_t> kByte11916{11916};
constexpr MachineField<uint8_t> kByte11917{11917};

// The state a machine starts on before any race set-up.
constexpr uint32_t kInitialState = 9;
// Class-table slot of the machine itself that takes a state request (r4 = code, r5 = data).
constexpr uint32_t kMachineRequestSlot = 3;

// Race-world globals the camera records share.
constexpr uint32_t kVantageList = 0x82AB1E30;
constexpr uint32_t kLookAtByView = 0x82AB1E38;  // + 4 * viewport
constexpr uint32_t kBehaviourMachineWord = 0x82AB1E40;

// The blend behaviour 23 (+7920; 24 at +8400 has the same layout): the blend between two or
// four states that the script and the controllers start.
struct BlendBehaviour;
constexpr uint32_t kBlendBehaviour = 7920;
constexpr uint32_t kBlendState = 23;
template <typename T>
using BlendField = rex::Field<BlendBehaviour, T>;
constexpr BlendField<float> kBlendStartClock{424};
constexpr BlendField<float> kBlendDuration{428};
constexpr BlendField<float> kBlendClock{436};
constexpr BlendField<uint32_t> kBlendFromState{440};
constexpr BlendField<uint32_t> kBlendToState{444};
constexpr BlendField<uint32_t> kBlendThirdState{448};
constexpr BlendField<uint32_t> kBlendFourthState{452};
constexpr BlendField<uint32_t> kTransitionState{456};
constexpr BlendField<uint32_t> kTransitionKind{460};
constexpr BlendField<uint32_t> kBlendClockMode{464};
constexpr BlendField<uint8_t> kBlendByte468{468};
// Clock modes of a blend: the machine's update clock, its game clock, or none (the image zero).
enum BlendClockMode : uint32_t {
  kBlendOnUpdateClock = 0,
  kBlendOnGameClock = 1,
  kBlendUnclocked = 2,
};

// The key point behaviours 25 to 28 (+8880, +8908, +8936, +8964): each shows the script entry
// whose address is at its +20.
constexpr uint32_t kKeyPointState = 25;
constexpr uint32_t kKeyPointEntryWord = 20;
inline uint32_t KeyPointBehaviour(uint32_t state) { return kBehaviourOffsets[state]; }

// Class-table slots of every behaviour object: enter (r4 = the machine's view), leave (r4 = 0)
// and the per-frame update (r4 = the view, f1 = the time step); slot 4 of the view's own table
// is its update with the time step.
constexpr uint32_t kStateEnterSlot = 2;
constexpr uint32_t kStateLeaveSlot = 3;
constexpr uint32_t kStateUpdateSlot = 4;
constexpr uint32_t kViewSelfUpdateSlot = 4;
// The blend behaviours 23 and 24 are the view transitions (`ViewTransition`; also called the pose
// blend or timed view behaviour): `BlendBehaviour` above. Its own clock, advanced while the clock
// mode is `kBlendUnclocked`, and the simple blend's line, look point and field-of-view ends.
constexpr BlendField<float> kBlendOwnClock{432};
constexpr uint32_t kBlendLineStart = 368;
constexpr uint32_t kBlendLineEnd = 384;
constexpr uint32_t kBlendLookPoint = 400;
constexpr BlendField<float> kBlendStartFieldOfView{416};
constexpr BlendField<float> kBlendEndFieldOfView{420};
constexpr uint32_t kBlendViewPositions[4] = {80, 160, 240, 320};  // of its four view blocks

// The hand-off of the viewport's view to the per-player simulation: the player record the last
// hand-off answered, the behaviour that holds the hand-off (0 for none), and the three blocks
// handed over (the 64-byte start pose, then the offset and scale vectors).
constexpr MachineField<uint32_t> kHandOffPlayerRecord{1300};
constexpr MachineField<uint32_t> kHandOffOwner{1304};
constexpr uint32_t kHandOffPose = 1312;
constexpr uint32_t kHandOffScale = 1376;
constexpr uint32_t kHandOffOffset = 1392;

}  // namespace camera
