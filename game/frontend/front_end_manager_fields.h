// `FrontEndManager` (guest 0x82A528B0, main_game::kFrontEndManager) and `FrontEndData` (guest
// 0x82A538C0, main_game::kFrontEndData): the front end's two global records, with the fixed
// globals between and after them that the front end reaches by their own addresses.
#pragma once

#include <cstdint>

#include "game/core/utilities/progress_records.h"
#include "rex/memory/field.h"

namespace front_end_manager {

struct FrontEndManager;
using SessionEventRecord = progress::CatalogueEvent;  // the session's (current) event
struct FrontEndData;       // the front end's data record (main_game::kFrontEndData)
struct FrontEndAllocator;  // the front-end allocator object, with the front-end heap
struct MenuRequestRecord;
struct FrontEndTextBuffer;
struct FrontEndTextIndex;

constexpr rex::GuestRef<FrontEndManager> kManager{0x82A528B0};
constexpr rex::GuestRef<FrontEndData> kData{0x82A538C0};

template <typename T>
using ManagerField = rex::Field<FrontEndManager, T>;
template <typename T>
using DataField = rex::Field<FrontEndData, T>;

// `FrontEndManager` +0..+538 is the popup record (`PopupRequest`); +544 the menu request record
// (`MenuRequestRecord`; also called `ScreenMovieRequest`).
constexpr rex::SubRecord<FrontEndManager, MenuRequestRecord> kMenuRequest{544};
// Guest address of the movie name of the last nested screen request.
constexpr rex::Field<MenuRequestRecord, uint32_t> kNestedMovieName{20};
constexpr rex::Field<MenuRequestRecord, uint8_t> kRequestByte28{28};
constexpr uint32_t kServiceFlag0 = 576;  // instance of service 1
constexpr uint32_t kServiceFlag1 = 577;  // instance of service 0

// Load steps of the four phases (1 start, 28 done, 56 restart).
constexpr ManagerField<uint32_t> kStartupStep{580};
constexpr ManagerField<uint32_t> kReturnStep{584};
constexpr ManagerField<uint32_t> kMenuStep{588};
constexpr ManagerField<uint32_t> kFlowStep{592};
constexpr ManagerField<uint32_t> kClearedWord{596};
constexpr uint32_t kSlotCount = 31;
constexpr uint32_t kSlotBlocks = 600;  // u32 per data slot: its memory block or 0
constexpr uint32_t kSlotReady = 724;   // u8 per data slot: 1 once relocated
constexpr ManagerField<uint8_t> kLoadDone{755};
constexpr ManagerField<uint8_t> kContainerLoaded{756};
// Screen words; kNoScreen means none.
constexpr uint32_t kNoScreen = 91;
constexpr ManagerField<uint32_t> kCurrentScreen{760};
constexpr ManagerField<uint32_t> kRequestedScreen{764};
constexpr ManagerField<uint32_t> kShownScreen{768};
constexpr ManagerField<uint32_t> kPendingScreen{772};
constexpr uint32_t kClipNames = 796;  // 40-byte clip names
constexpr uint32_t kModeText = 956;
constexpr ManagerField<uint32_t> kPickerA{1000};
constexpr ManagerField<uint32_t> kPickerB{1004};
constexpr ManagerField<uint32_t> kCurrentChoice{1008};
constexpr ManagerField<uint32_t> kNextChoice{1012};
constexpr ManagerField<uint32_t> kDisplacedChoice{1016};
constexpr uint32_t kRecentChoices = 1020;  // ring of five u32
constexpr uint32_t kRecentChoiceCount = 5;
constexpr ManagerField<uint32_t> kRingIndex{1040};
constexpr ManagerField<uint32_t> kCurrentMemoryCode{1044};
constexpr ManagerField<uint32_t> kNextMemoryCode{1048};
constexpr ManagerField<uint8_t> kSetByte1052{1052};
constexpr ManagerField<uint8_t> kPendingNested{1053};

// The word +1736 (guest 0x82A52F78): the address of the session's event record, or 0. It is the
// `GameSetup` word +552 (game_setup::kSeriesDefinition); other names: the session host holder.
constexpr rex::Field<FrontEndManager, rex::GuestRef<SessionEventRecord>> kEventRecord{1736};

// While set, a race-event handler's front-end state test answers 0 (`GameSetup` +643).
constexpr rex::Field<FrontEndManager, uint8_t> kManagerByte1827{1827};

constexpr auto kEventRecordId = progress::kEventId;
constexpr auto kEventHostKind = progress::kEventType;

// `FrontEndData` members and fields.
constexpr uint32_t kTextBuffers = 0;  // two `FrontEndTextBuffer`s
constexpr uint32_t kTextBufferSize = 2804;
constexpr uint32_t kTextStorage = 2800;
constexpr rex::Field<FrontEndTextBuffer, uint32_t> kTextCursor{2800};
constexpr uint32_t kTextIndexes = 5608;  // two `FrontEndTextIndex` lists
constexpr uint32_t kTextIndexSize = 260;
constexpr uint32_t kTextIndexEntries = 32;  // {key text, text} pairs
constexpr rex::Field<FrontEndTextIndex, uint8_t> kTextIndexCount{256};
constexpr rex::SubRecord<FrontEndData, FrontEndAllocator> kFrontEndHeap{6128};
constexpr uint32_t kServiceTable = 7432;  // `FrontEndServiceTable`: service i's address or 0
constexpr uint32_t kServiceCount = 28;
// State of the front-end runtime: 1 start requested, 2 waiting for the memory block, 3 heap
// created, 4 heap ready, 28 running, 56 stopped.
constexpr rex::Field<FrontEndData, uint32_t> kRuntimeState{22336};
constexpr DataField<uint32_t> kShownTextIndex{22340};
constexpr DataField<uint32_t> kCurrentTextIndex{22344};
constexpr DataField<uint8_t> kCurrentTextBuffer{22396};
// Front end active (main_game::kFrontEndBusyByte is this byte by absolute address).
constexpr rex::Field<FrontEndData, uint8_t> kFrontEndActive{22397};
constexpr DataField<uint8_t> kClipsAllowed{22401};
constexpr uint32_t kOutlineMarkers = 22424;  // eight `OutlineMarker`s of 64 bytes

// Game-image tables and texts of the manager.
constexpr uint32_t kScreenTable = 0x82036928;          // movie name per screen id
constexpr uint32_t kChoiceSlots = 0x825F7878;          // data slot per backdrop choice
constexpr uint32_t kChoiceMovieNames = 0x82036AB8;     // movie name per backdrop choice
constexpr uint32_t kLeaveScreenFunction = 0x82037CD0;  // script function run when leaving
constexpr uint32_t kMovieSecondName = 0x82037B08;
constexpr uint32_t kComponentRegistry = 0x82A59E98;
constexpr uint32_t kMusicPlayer = 0x8268748C;
constexpr uint32_t kSessionPlayerList = 0x82A66898;  // `NetSession` +24
constexpr uint32_t kLobbyByte = 0x82AA3381;
constexpr uint32_t kLobbyScreen = 89;  // the current screen after a backdrop switch
constexpr uint32_t kLobbyChoice = 20;
constexpr uint32_t kLobbySlot = 21;

}  // namespace front_end_manager

namespace front_end_manager {

// `FrontEndData` fields of the per-frame work and the movie clip.
constexpr DataField<uint32_t> kClipStatus{
    22348};  // 0 ending, 1 ready, 2 requested, 3 playing, 4 finished
constexpr DataField<uint32_t> kClipHost{22352};
constexpr DataField<uint8_t> kClipDrawn{22398};
constexpr DataField<uint8_t> kClipUpdated{22399};
constexpr DataField<uint8_t> kDrawMovies{22400};
constexpr DataField<uint8_t> kDrawFillInactive{22402};
constexpr uint32_t kMoviePlacement = 7552;
constexpr uint32_t kTextFields = 7712;  // 200 text-field records of 72 bytes
constexpr uint32_t kTextFieldCount = 200, kTextFieldSize = 72;
constexpr uint32_t kTextFieldInUse = 22112;  // u8 per text-field record

// `FrontEndMoviePlayer` (guest 0x82A532C8): play state +152 (guest 0x82A53360; 28 playing, 29
// stop asked, 55 and 1 idle), decoder record at +4.
struct FrontEndMoviePlayer;
constexpr rex::GuestRef<FrontEndMoviePlayer> kMoviePlayer{0x82A532C8};
constexpr rex::Field<FrontEndMoviePlayer, uint32_t> kPlayState{152};
constexpr uint32_t kPlayerDecoder = 4;

// `OverlayMenuHost` (guest 0x82A532B0, main_game::kFrontEndRecord).
struct OverlayMenuHost;
constexpr rex::GuestRef<OverlayMenuHost> kOverlayHost{0x82A532B0};
constexpr rex::Field<OverlayMenuHost, float> kOverlayScaleX{0};
constexpr rex::Field<OverlayMenuHost, float> kOverlayScaleY{4};
constexpr rex::Field<OverlayMenuHost, uint32_t> kShownOverlay{8};
constexpr rex::Field<OverlayMenuHost, uint32_t> kFirstOverlayEntry{12};
// Overlay entry: class table (slot 0 update, slot 1 draw), next entry, active flag.
constexpr uint32_t kOverlayNext = 4, kOverlayActive = 8;

}  // namespace front_end_manager
