// Career progress records: the event catalogue of the game data, the saved progress block
// (`ProgressSave`), the in-memory progress state derived from it (`ProgressState`), the notices
// of the latest result (`ProgressNotices`), the achievement request tracker
// (`AchievementTracker`) and the flagged award table. Arrays are given by their first offset;
// element i of an array of n-byte elements is at offset + n * i.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace progress {

struct EventCatalogue;      // read-only catalogue of events, groups and levels
struct EventGroup;          // 40 bytes
struct ProgressLevel;       // 24 bytes
struct CatalogueEvent;      // 72 bytes
struct ProgressSave;        // the saved progress block (also called `ProfileSave`)
struct ProgressState;       // in-memory progress state (sole instance at 0x8281FA78)
struct ProgressNotices;     // notices of the latest result and re-evaluation
struct AchievementTracker;  // achievement requests and the persistent tracker block
struct FlaggedAwardTable;   // 11 entries of 24 bytes
struct ProgressSaveHolder;  // one word: the address of the current progress block

using StateRef = rex::GuestRef<ProgressState>;
using SaveRef = rex::GuestRef<ProgressSave>;
using EventRef = rex::GuestRef<CatalogueEvent>;
using CatalogueRef = rex::GuestRef<EventCatalogue>;
using TrackerRef = rex::GuestRef<AchievementTracker>;
using NoticesRef = rex::GuestRef<ProgressNotices>;

// Global records.
constexpr StateRef kProgressState{0x8281FA78};
constexpr NoticesRef kProgressNotices{0x82821430};
constexpr TrackerRef kAchievementTracker{0x8281E608};
constexpr rex::GuestRef<FlaggedAwardTable> kFlaggedAwardTable{0x825E70B0};
constexpr rex::GuestRef<ProgressSaveHolder> kProgressSaveHolder{0x82824E40};
constexpr rex::Field<ProgressSaveHolder, SaveRef> kCurrentProgressSave{0};
// The catalogue's address is this word of the main game object (+0x330A0).
constexpr uint32_t kCatalogueWord = 0x82879680;

// `EventCatalogue`.
constexpr rex::Field<EventCatalogue, rex::GuestRef<EventGroup>> kGroups{4};
constexpr rex::Field<EventCatalogue, uint32_t> kGroupCount{8};
constexpr rex::Field<EventCatalogue, rex::GuestRef<ProgressLevel>> kLevels{12};
constexpr rex::Field<EventCatalogue, int32_t> kLevelCount{16};
constexpr uint32_t kGroupSize = 40;
constexpr uint32_t kLevelSize = 24;
constexpr uint32_t kEventSize = 72;

// `EventGroup`.
constexpr rex::Field<EventGroup, EventRef> kGroupEvents{0};
constexpr rex::Field<EventGroup, uint32_t> kGroupEventCount{4};

// `ProgressLevel`.
constexpr rex::Field<ProgressLevel, int32_t> kLevelPositions{4};  // negative: none
constexpr rex::Field<ProgressLevel, int32_t> kLevelValue{8};
constexpr rex::Field<ProgressLevel, int32_t> kLevelThreshold{12};

// `CatalogueEvent`.
constexpr rex::Field<CatalogueEvent, uint64_t> kEventId{24};
constexpr rex::Field<CatalogueEvent, int32_t> kEventType{32};
constexpr rex::Field<CatalogueEvent, int32_t> kEventPosition{36};  // negative: none
constexpr rex::Field<CatalogueEvent, int32_t> kEventLevel{40};
constexpr rex::Field<CatalogueEvent, uint64_t> kEventRewardName{48};
constexpr rex::Field<CatalogueEvent, uint32_t> kEventRewardNames{56};  // 24-byte records
constexpr rex::Field<CatalogueEvent, uint32_t> kEventRewardNameCount{60};
constexpr rex::Field<CatalogueEvent, uint32_t> kEventFlags{64};
constexpr uint32_t kEventDisabled = 0x8;
constexpr uint32_t kRewardNameStride = 24;

// `ProgressSave` (at least 6936 bytes).
constexpr rex::Field<ProgressSave, uint32_t> kSaveTimeStamp{0};  // seconds since 2000
constexpr rex::Field<ProgressSave, float> kSaveFloat4{4};
constexpr uint32_t kSaveName = 8;  // the player's name, 9 UTF-16 units
constexpr uint32_t kSaveNameUnits = 9;
constexpr rex::Field<ProgressSave, int32_t> kSaveLevel{64};
constexpr rex::Field<ProgressSave, uint32_t> kSaveUnlockedCount{68};
constexpr rex::Field<ProgressSave, uint32_t> kSaveTopGradeCount{72};  // first states equal to 3
constexpr rex::Field<ProgressSave, uint32_t> kSaveRatingWord{76};
constexpr uint32_t kSaveWords80 = 80;  // 13 words
constexpr rex::Field<ProgressSave, uint16_t> kSaveHalf132{132};
constexpr rex::Field<ProgressSave, uint16_t> kSaveHalf134{134};
constexpr uint32_t kSaveBytes136 = 136;  // 4 bytes
constexpr uint32_t kSaveGrades = 140;    // 275 signed bytes
constexpr uint32_t kSaveRatings = 415;   // 275 signed bytes
constexpr rex::Field<ProgressSave, uint32_t> kSaveEventCount{692};
constexpr uint32_t kSaveRowBytes = 696;      // 8 bytes
constexpr uint32_t kSaveItems = 704;         // 64 bytes, row r item k at + r + 8k
constexpr uint32_t kSaveUnlocks = 768;       // 24 bytes
constexpr uint32_t kSaveEventIds = 792;      // 275 u64
constexpr uint32_t kSaveAwardNames = 2992;   // 150 u64
constexpr uint32_t kSaveRewardNames = 4192;  // 52 u64
constexpr uint32_t kSaveAwardFlags = 4608;   // 11 bytes
constexpr rex::Field<ProgressSave, uint8_t> kSaveFixedAward{4623};
constexpr rex::Field<ProgressSave, uint8_t> kSaveByte4624{4624};
constexpr uint32_t kSaveTrackerBlock = 4644;  // the tracker's persistent block, 2268 bytes
constexpr rex::Field<ProgressSave, uint8_t> kSaveNewGame6912{6912};
constexpr rex::Field<ProgressSave, uint32_t> kSaveWord6916{6916};
constexpr rex::Field<ProgressSave, uint32_t> kSaveWord6920{6920};
constexpr rex::Field<ProgressSave, uint8_t> kSaveNewGame6924{6924};
constexpr rex::Field<ProgressSave, int32_t> kSavePendingGrade{6928};
constexpr rex::Field<ProgressSave, int32_t> kSavePendingRating{6932};
constexpr uint32_t kMaxEvents = 275;
constexpr uint32_t kMaxAwardNames = 150;
constexpr uint32_t kMaxRewardNames = 52;

// `ProgressState`.
constexpr rex::Field<ProgressState, int32_t> kTotal{0};
constexpr rex::Field<ProgressState, int32_t> kLevel{4};
constexpr rex::Field<ProgressState, int32_t> kPreviousTotal{8};
constexpr rex::Field<ProgressState, int32_t> kPreviousLevel{12};
constexpr uint32_t kCounters = 16;           // 32 s32: 16 per level, then 16 for types 2 and 8
constexpr uint32_t kPreviousCounters = 144;  // the same 32 before the latest re-evaluation
constexpr uint32_t kItemBlock = 272;         // the item block: row-open bytes first
constexpr uint32_t kItemFlags = 280;         // 64 bytes, row r item k at + r + 8k
constexpr rex::Field<ProgressState, uint8_t> kAllRowsOpen{344};
constexpr uint32_t kUnlockBytes = 345;          // 24 bytes, group g position i at + 8g + i
constexpr uint32_t kPreviousUnlockBytes = 369;  // their copy at the last notice pass
constexpr rex::Field<ProgressState, uint8_t> kAllUnlocks{393};
constexpr uint32_t kStateWords396 = 396;  // 13 words
constexpr uint32_t kGrades = 448;         // 275 signed bytes, -1 = never finished
constexpr uint32_t kRatings = 723;        // 275 signed bytes, -1 = none, 0..4
constexpr rex::Field<ProgressState, uint16_t> kStateHalf998{998};
constexpr rex::Field<ProgressState, uint16_t> kStateHalf1000{1000};
constexpr uint32_t kStateBytes1002 = 1002;  // 4 bytes
constexpr rex::Field<ProgressState, uint32_t> kEnabledCount{1008};
constexpr rex::Field<ProgressState, uint32_t> kUnlockedCount{1012};
constexpr rex::Field<ProgressState, uint32_t> kWord1016{1016};
constexpr rex::Field<ProgressState, uint32_t> kMarkCount{1020};
constexpr rex::Field<ProgressState, uint8_t> kEverythingUnlocked{1024};
constexpr rex::Field<ProgressState, uint8_t> kNoNotices{1025};
constexpr rex::Field<ProgressState, uint8_t> kByte1026{1026};
constexpr uint32_t kLevelFlags = 1027;   // 11 bytes: 0x1 reached, 0x2 announced
constexpr uint32_t kAwardMarks = 1039;   // 150 bytes: 0x1 marked, 0x2 announced
constexpr uint32_t kRewardFlags = 1189;  // 52 bytes
constexpr rex::Field<ProgressState, uint8_t> kByte1241{1241};
constexpr rex::Field<ProgressState, uint8_t> kFixedAwardEnabled{1242};
constexpr rex::Field<ProgressState, uint8_t> kByte1243{1243};
constexpr rex::Field<ProgressState, uint8_t> kSaveLoaded{1244};
constexpr rex::Field<ProgressState, SaveRef> kSave{1248};
constexpr uint32_t kEventLists = 1252;       // 88 lists of 14 event addresses, list 8L + slot
constexpr uint32_t kEventListCounts = 6180;  // 88 words
constexpr uint32_t kType10Events = 6532;     // 11 words
constexpr rex::Field<ProgressState, uint32_t> kStateWord6576{6576};
constexpr rex::Field<ProgressState, uint32_t> kStateWord6580{6580};
constexpr uint32_t kListCapacity = 14;
constexpr uint32_t kListStride = 56;
constexpr uint32_t kLevelListCount = 11;

// `ProgressNotices`.
constexpr uint32_t kNewType10 = 0;        // 20 event addresses
constexpr uint32_t kNewOther = 80;        // 20 event addresses
constexpr uint32_t kNoticeEntries = 160;  // 4 `NoticeEntry` of 16 bytes
constexpr uint32_t kOpenedSlots = 224;    // 8 bytes
constexpr uint32_t kRowItems = 232;       // 8 rows of 8 bytes
constexpr uint32_t kUnlockGroups = 296;   // 8 positions of 3 bytes
constexpr rex::Field<ProgressNotices, uint32_t> kNewType10Count{320};
constexpr rex::Field<ProgressNotices, uint32_t> kNewOtherCount{324};
constexpr rex::Field<ProgressNotices, uint32_t> kNoticeCount{328};
constexpr rex::Field<ProgressNotices, uint32_t> kOpenedSlotCount{332};
constexpr uint32_t kRowItemCounts = 336;      // 8 words
constexpr uint32_t kUnlockGroupCounts = 368;  // 8 words
constexpr rex::Field<ProgressNotices, uint8_t> kFirstRating{400};
constexpr rex::Field<ProgressNotices, uint8_t> kNewBestRating{401};
constexpr rex::Field<ProgressNotices, uint8_t> kNoticeByte402{402};
constexpr rex::Field<ProgressNotices, uint8_t> kNewBestValue{403};
constexpr rex::Field<ProgressNotices, uint8_t> kNewLevel{404};
constexpr uint32_t kNoticeSize = 16;
constexpr uint32_t kMaxNotices = 4;
constexpr uint32_t kMaxNewEvents = 20;

// `FlaggedAwardTable` entries.
constexpr uint32_t kAwardTableEntries = 11;
constexpr uint32_t kAwardEntrySize = 24;
constexpr uint32_t kAwardKey = 0;    // s32
constexpr uint32_t kAwardName = 8;   // u64
constexpr uint32_t kAwardFlag = 16;  // u8

// `AchievementTracker`: the request state (+0..+2927) and the persistent block (+2928..+5195).
constexpr rex::Field<AchievementTracker, uint32_t> kRequestState{0};
constexpr rex::Field<AchievementTracker, uint8_t> kWriteRequested{4};
constexpr uint32_t kPending = 8;  // 36 pairs {user index, id}
constexpr rex::Field<AchievementTracker, uint32_t> kPendingCount{296};
constexpr uint32_t kEnumerationBuffer = 300;  // 36 records of 36 bytes
constexpr uint32_t kEarnedCopy = 1596;
constexpr rex::Field<AchievementTracker, uint32_t> kEarnedCount{2892};
constexpr rex::Field<AchievementTracker, uint32_t> kEnumerator{2896};
constexpr uint32_t kOverlapped = 2900;  // 28 bytes
constexpr rex::Field<AchievementTracker, uint32_t> kOverlappedStatus{2900};
constexpr rex::Field<AchievementTracker, uint32_t> kOverlappedEvent{2912};
constexpr uint32_t kOverlappedSize = 28;
constexpr uint32_t kPersistentBlock = 2928;
constexpr uint32_t kPersistentBlockSize = 2268;
// Save offset of a persistent-block field = tracker offset + this.
constexpr uint32_t kTrackerToSave = kSaveTrackerBlock - kPersistentBlock;
constexpr uint32_t kTrackerFloats = 2928;     // 52 floats
constexpr uint32_t kTrackerBytes3136 = 3136;  // 52 bytes
constexpr uint32_t kBestValues = 3188;        // 52 words
constexpr uint32_t kBestFlags = 3396;         // 52 bytes
constexpr uint32_t kTrackerWords3448 = 3448;  // 108 words
constexpr uint32_t kTrackerBytes3880 = 3880;  // 108 bytes
constexpr uint32_t kTrackerRecords = 3988;    // 55 records of 5 floats
constexpr uint32_t kTrackerTail = 5088;       // 21 words, 4 floats, 2 words
constexpr rex::Field<AchievementTracker, float> kTrackerFloat5176{5176};
constexpr rex::Field<AchievementTracker, float> kTrackerFloat5184{5184};
constexpr rex::Field<AchievementTracker, uint32_t> kRunningTotal{5188};
constexpr rex::Field<AchievementTracker, uint32_t> kLargestValue{5192};

}  // namespace progress
