// The game's central static record (`MainGameObject`, guest 0x828465E0) and the global records
// the main loop hands to other subsystems. The record is known by fragments: each field is a
// typed offset from the record's start; other code also reaches it by absolute address.
#pragma once

#include <cstdint>

#include "game/core/storage_system.h"
#include "game/online/net_session_fields.h"
#include "game/world/lifecycle/race_world.h"
#include "rex/memory/field.h"

namespace sign_in {
struct SignInWatcher;  // sign_in_watcher.h
}  // namespace sign_in

namespace main_game {

// Records the main loop reaches, known by fragments. Records owned elsewhere get their tag here
// until their owner declares one.
struct MainGameObject;        // the game's central record
struct PlayerInputRecord;     // a per-player input record (36 bytes)
struct GameMode;              // a game-mode object: class table, sub-object, record, stopped byte
struct GameModeSubObject;     // the sub-object of a game-mode object
using race_world::RaceWorld;  // the race world's top-level record (also called `RaceWorldBlock`)
struct OnlineFlowObject;      // the online flow's component owner
struct ModeFlagRecord;        // byte 0 is the first mode flag (also called `FrameworkSettings`)
struct ControllerManager;     // pads, controller records and vibration (member +0x90)
struct ControllerRecord;      // one of the manager's four controller records
struct StepTimerRecord;       // the game step timer's record (member +0x73E20)
struct TextTableObject;       // the text table (fonts, language texts)

// The record itself and the global records the main loop passes around.
constexpr uint32_t kMainGameObject = 0x828465E0;
constexpr uint32_t kFrameRenderer = 0x82923170;     // frame renderer record
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;    // `RaceWorldBlock`
using net_session::kNetSession;                     // `NetSession` (net_session_fields.h)
constexpr uint32_t kOnlineFlowObject = 0x82A59E98;  // `OnlineFlowObject`
constexpr uint32_t kModeFlagRecord = 0x825E80D0;  // `ModeFlagRecord`; byte 0 is the first mode flag
constexpr uint32_t kFrontEndData = 0x82A538C0;    // `FrontEndData`
constexpr uint32_t kFrontEndRecord = 0x82A532B0;  // front-end record
constexpr uint32_t kFrontEndManager = 0x82A528B0;    // `FrontEndManager`
constexpr uint32_t kFrontEnd = 0x82A52CD4;           // front-end set-up record
constexpr uint32_t kHudPassRecord = 0x82920D08;      // HUD pass record
constexpr uint32_t kFrameworkServices = 0x825EACE8;  // framework services (per-code memory regions)
constexpr uint32_t kAudioManager = 0x825FB780;       // audio manager
constexpr uint32_t kTextTable = 0x82825BD0;          // `TextTableObject`
using storage::kStorageSystem;                       // `StorageSystem`, right after this record
constexpr uint32_t kStorageManager =
    kStorageSystem + storage::kManager;             // `StorageManager` (0x828D1DA4)
constexpr uint32_t kGameTime = 0x828217A8;          // float: sum of the frame time steps
constexpr uint32_t kFiftyHertz = 0x82821794;        // byte: non-zero on a 50 Hz display
constexpr uint32_t kDisplayValueWord = 0x82923E70;  // word handed to the platform every frame
constexpr uint32_t kFrameCounter = 0x82D2AE48;      // 32-bit display frame counter
constexpr uint32_t kFrontEndBusyByte = kFrontEndData + 0x577D;  // 0x82A5903D

// The same global records as typed references.
constexpr rex::GuestRef<MainGameObject> kGame{kMainGameObject};
constexpr rex::GuestRef<RaceWorld> kRaceWorld{kRaceWorldBlock};
constexpr rex::GuestRef<OnlineFlowObject> kOnlineFlow{kOnlineFlowObject};
constexpr rex::GuestRef<ModeFlagRecord> kModeFlags{kModeFlagRecord};
constexpr rex::GuestRef<TextTableObject> kTextTableRef{kTextTable};

// Members (offsets from the record).
template <typename T>
using GameField = rex::Field<MainGameObject, T>;
// The player's profile setting, read by the profile start task: its byte, and the low byte of
// its word.
constexpr GameField<uint8_t> kProfileSettingWord{0x29};
constexpr GameField<uint8_t> kProfileSettingByte{0x38};
// Copied into the storage record's follow-up byte by the profile save task; zero makes the
// profile load task skip its manager operation. Also called the save flag.
constexpr GameField<uint8_t> kProfileFollowUpFlag{0x3A};
constexpr uint32_t kFrameTimeRecord = 0x5C;  // frame-time record (+0x31 cleared at start)
constexpr GameField<uint8_t> kByte8C{0x8C};
constexpr GameField<uint8_t> kFrameTimeByte31{0x8D};  // byte +0x31 of the frame-time record
constexpr GameField<float> kActivityTime{0x80};       // time copied into activity and input records
constexpr uint32_t kControllerManager = 0x90;         // `ControllerManager`
constexpr uint32_t kFirstControllerRecord = 0x478;    // four controller records (manager +1000)
constexpr uint32_t kControllerRecordStride = 360;
constexpr uint32_t kPlayerControllerNumbers =
    0xA19;  // signed bytes: controller record of players 0, 1
constexpr GameField<uint8_t> kPlayer0HoldsController{0xA1B};
constexpr GameField<uint32_t> kOnlineManager{0xA70};  // guest address of the online manager
constexpr uint32_t kFileReader = 0xAB0;               // file reader
constexpr uint32_t kReplayManager = 0x1364;           // `ReplayManager`
constexpr GameField<uint8_t> kByte47ED{0x47ED};
constexpr uint32_t kNetSessionMember = 0x4F80;       // network-session member
constexpr GameField<uint8_t> kFilePumpByte{0x54EC};  // cleared before every start-up file pump
constexpr uint32_t kRegistryRecord = 0x54F0;         // record of the memory and registry services
constexpr uint32_t kPlayerInput0 = 0x2D310;          // per-player input record 0 (36 bytes)
constexpr uint32_t kPlayerInput1 = 0x2D334;          // per-player input record 1
// Fields of a per-player input record.
constexpr rex::Field<PlayerInputRecord, uint32_t> kInputController{0x00};
constexpr rex::Field<PlayerInputRecord, uint32_t> kInputPlayerIndex{0x18};
constexpr rex::Field<PlayerInputRecord, float> kInputTime{0x1C};
constexpr rex::Field<PlayerInputRecord, uint8_t> kInputByte20{0x20};
constexpr uint32_t kViewStateMachine0 = 0x2D360;  // `ViewStateMachine` of viewport 0
constexpr uint32_t kViewStateMachine1 = 0x301F0;  // `ViewStateMachine` of viewport 1
constexpr uint32_t kViewStateMachineSize = 11920;
constexpr GameField<uint32_t> kMixWord0{0x33088};  // frame mixing pair
constexpr GameField<uint32_t> kMixWord1{0x3308C};
constexpr GameField<uint32_t> kStartupFile2Region{0x33090};
constexpr GameField<uint8_t> kStartupFile2Done{0x33094};
constexpr GameField<uint32_t> kStartupFile1Region{0x33098};
constexpr GameField<uint8_t> kStartupFile1Done{0x3309C};
constexpr GameField<uint32_t> kStartupFile5Copy{0x330A0};
constexpr GameField<uint8_t> kStartupFile5Done{0x330A4};
constexpr uint32_t kStartupFile3Buffer = 0x330B0;  // 8192 bytes
constexpr uint32_t kStartupFile3Size = 8192;
constexpr GameField<uint32_t> kStartupFile3Word4{0x330B4};
constexpr uint32_t kStartupFile4Buffer = 0x350B0;  // 4096 bytes
constexpr uint32_t kStartupFile4Size = 4096;
constexpr GameField<uint32_t> kStartupFile4Word4{0x350B4};
constexpr GameField<uint8_t> kStartupFile3Done{0x360B0};
constexpr GameField<uint8_t> kStartupFile4Done{0x360B1};
constexpr GameField<uint8_t> kStartupPhase1Done{0x360B2};
constexpr uint32_t kFirstGameMode = 0x360B8;               // the first game-mode object
constexpr GameField<uint64_t> kNextGameModeName{0x360F0};  // packed name of the mode to follow
constexpr GameField<uint32_t> kNextGameModeWord{0x360F8};
constexpr uint32_t kHudManager = 0x73848;
constexpr uint32_t kSignInWatcher = 0x738A0;    // `SignInWatcher` (fields in sign_in_watcher.h)
constexpr uint32_t kKeyboardRequest = 0x73BD8;  // `KeyboardRequest`
constexpr uint32_t kKeyboardTextSize = 512;
constexpr GameField<uint32_t> kKeyboardCallback{0x73DF4};
constexpr GameField<uint32_t> kKeyboardContext{0x73DF8};
constexpr GameField<uint8_t> kByte73DFC{0x73DFC};
constexpr GameField<uint8_t> kByte73DFD{0x73DFD};
constexpr GameField<uint8_t> kByte73DFF{0x73DFF};
constexpr GameField<uint8_t> kSoundSuspended{0x73E01};
constexpr uint32_t kInterfaceFillArg = 0x73E10;
constexpr uint32_t kStepTimer = 0x73E20;                 // `StepTimerRecord`
constexpr GameField<int32_t> kStepsBeforeStop{0x73E48};  // step timer +0x28
constexpr uint32_t kStartupText = 0x73E58;               // char[256]
constexpr uint32_t kStartupTextSize = 256;
constexpr GameField<rex::GuestRef<GameMode>> kCurrentGameMode{0x73F58};
constexpr GameField<rex::GuestRef<GameMode>> kPendingGameMode{0x73F5C};
constexpr GameField<uint8_t> kQuitByte{0x73F60};
constexpr GameField<int32_t> kPausedPlayer{0x73F64};
constexpr GameField<int32_t> kPauseRequest{0x73F68};
constexpr GameField<int32_t> kResumeRequest{0x73F6C};
constexpr GameField<uint32_t> kStartupPhase{0x73F70};
constexpr GameField<uint8_t> kWorldReady{0x73F74};
constexpr GameField<uint8_t> kWorldUpdateArg{0x73F75};
constexpr GameField<uint8_t> kInterfaceFill{0x73F76};
constexpr GameField<uint8_t> kOverlayWanted{0x73F77};
constexpr GameField<uint8_t> kOverlayReported{0x73F78};
constexpr GameField<int32_t> kTimerModeAlt{0x73F7C};
constexpr GameField<int32_t> kTimerMode{0x73F80};
constexpr GameField<uint32_t> kStartupSubPhase{0x73F84};
constexpr GameField<uint32_t> kStartupFile5Region{0x73F88};
constexpr GameField<uint8_t> kByte73F8C{0x73F8C};
constexpr GameField<uint8_t> kByte73F8D{0x73F8D};
constexpr GameField<uint8_t> kByte73F8E{0x73F8E};
constexpr GameField<uint8_t> kUploadIdFromRecord{0x73F8F};
constexpr GameField<uint8_t> kByte73F91{0x73F91};
constexpr GameField<uint8_t> kByte73F92{0x73F92};
constexpr GameField<uint8_t> kByte73F93{0x73F93};
constexpr GameField<int32_t> kStepCount{0x73F94};
constexpr GameField<int32_t> kPendingState{0x73F9C};
constexpr GameField<int32_t> kState{0x73FA0};
constexpr GameField<uint8_t> kStateEnable{0x73FA4};
constexpr GameField<uint8_t> kStateEnableClear{0x73FA5};
constexpr GameField<uint8_t> kStateEnableSet{0x73FA6};
constexpr GameField<uint8_t> kSystemUiMark{0x73FA8};
constexpr GameField<uint8_t> kSystemUiMark2{0x73FA9};
constexpr uint32_t kRegistryBuffer = 0x73FB0;  // 0x12000 bytes
constexpr uint32_t kRegistryBufferSize = 0x12000;
constexpr GameField<uint32_t> kMusicResumeRecord{0x7A538};
constexpr uint32_t kTailRecord = 0x85FB8;  // passed to the shared stub every frame

// Embedded records of the main game object, typed.
constexpr rex::SubRecord<MainGameObject, ControllerManager> kControllers{kControllerManager};
constexpr rex::SubRecord<MainGameObject, StepTimerRecord> kStepTimerRecord{kStepTimer};
constexpr rex::SubRecord<MainGameObject, PlayerInputRecord> kPlayerInputRecord0{kPlayerInput0};
constexpr rex::SubRecord<MainGameObject, PlayerInputRecord> kPlayerInputRecord1{kPlayerInput1};
constexpr rex::SubRecord<MainGameObject, sign_in::SignInWatcher> kSignInWatcherRecord{
    kSignInWatcher};

// Byte 0 of the mode-flag record: the first mode flag.
constexpr rex::Field<ModeFlagRecord, uint8_t> kFirstModeFlag{0};
inline bool FirstModeFlag(const uint8_t* base) {
  return kFirstModeFlag.Load(base, kModeFlags) != 0;
}

// The controller record of the player a per-player input record belongs to: the input record's
// player index (low byte, signed) selects the player's controller number (signed).
inline uint32_t PlayerControllerRecord(const uint8_t* base, rex::GuestRef<MainGameObject> g,
                                       rex::GuestRef<PlayerInputRecord> input_record) {
  const int8_t player = static_cast<int8_t>(kInputPlayerIndex.Load(base, input_record) & 0xFF);
  const int8_t number = static_cast<int8_t>(
      rex::LoadU8(base, g + (kPlayerControllerNumbers + static_cast<uint32_t>(player))));
  return g + (kFirstControllerRecord + kControllerRecordStride * static_cast<uint32_t>(number));
}

// Game-mode objects: word +0 the class table; +4 the sub-object; +8 the record; +0x0C a byte.
constexpr uint32_t kGameModeSetupOffset = 0x00;
constexpr uint32_t kGameModeAfterStepsOffset = 0x10;
constexpr uint32_t kGameModeLeaveOffset = 0x14;
constexpr uint32_t kGameModeRestartOffset = 0x18;
constexpr rex::Field<GameMode, uint32_t> kGameModeSubObject{0x04};
constexpr rex::Field<GameMode, uint32_t> kGameModeRecord{0x08};  // its game-mode record
constexpr rex::Field<GameMode, uint8_t> kGameModeStopped{0x0C};
constexpr uint32_t kSubObjectWorldReadyOffset = 0xFC;
constexpr rex::Field<GameModeSubObject, uint8_t> kSubObjectByteC8{0xC8};
constexpr rex::Field<GameModeSubObject, uint8_t> kSubObjectByte13C{0x13C};

// Game states of the frame body.
enum GameState : int32_t {
  kStateFirst = 1,
  kStateWorldLoading = 4,
  kStateWorldRunning = 5,
  kStateLeaveWorld = 6,
  kStateWaitAfterEnter = 7,
  kStateStopWorld = 8,
  kStateWaitAfterStop = 9,
  kStateStopForRestart = 10,
  kStateWaitForRestart = 11,
  kStateRestart = 12,
};

}  // namespace main_game
