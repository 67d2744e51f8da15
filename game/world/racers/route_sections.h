// The route's section table (at most eight sections between boundary nodes, with their course
// ranges), a racer's race block with its two 8 x 8 pace tables, and the racer slot records
// whose curves shape those tables.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/field.h"

namespace race_world {

// The route's section table, also called `RouteRangeTable`; its course ranges are pairs of
// range ends (a location record's address and a route index), the start end at +0 and the
// finish end at +8.
struct RouteSectionTable;
struct CourseRange;  // 16 bytes
struct RacerSlotRecord;

using SectionTableRef = rex::GuestRef<RouteSectionTable>;

// Word holding the section table's address; 0 when the race has none.
constexpr uint32_t kRouteSectionTableWord = 0x82CDFF64;

// Number of positions of the closed route: node indexes and course positions wrap at it.
constexpr rex::Field<RouteSectionTable, uint32_t> kRouteLength{8};
constexpr rex::Field<RouteSectionTable, uint32_t> kSectionCount{20};
// Number of range ends (twice the number of course ranges); also the wrap of a range's bound.
constexpr rex::Field<RouteSectionTable, uint32_t> kRangeEndCount{24};
constexpr rex::Field<RouteSectionTable, rex::GuestRef<CourseRange>> kCourseRanges{44};
constexpr uint32_t kMaxSections = 8;
constexpr uint32_t kCourseRangeStride = 16;
constexpr rex::Field<CourseRange, uint32_t> kRangeStartLocation{0};
constexpr rex::Field<CourseRange, uint16_t> kRangeStart{4};
constexpr rex::Field<CourseRange, uint32_t> kRangeEndLocation{8};
constexpr rex::Field<CourseRange, uint16_t> kRangeEnd{12};
// A range end's location record: the node index and the link table index of its handle.
constexpr uint32_t kLocationNode = 2;       // u16
constexpr uint32_t kLocationLinkEntry = 5;  // u8
// Section i's fields at +16i from these.
constexpr uint32_t kSectionStride = 16;
constexpr uint32_t kSectionLength = 52;
constexpr uint32_t kSectionEndValue = 56;
constexpr uint32_t kSectionStartValue = 60;
constexpr uint32_t kSectionBoundaryNode = 64;  // u16

// Racer slot records: 152 bytes each, from the address in this word, indexed by racer slot.
constexpr uint32_t kRacerSlotRecordsWord = 0x82CDFF70;
constexpr uint32_t kRacerSlotRecordSize = 152;
constexpr uint32_t kSlotCurveB = 16;  // 16 floats
constexpr uint32_t kSlotCurveA = 80;  // 16 floats
constexpr rex::Field<RacerSlotRecord, uint8_t> kSlotOrderKey{151};

using RaceBlockRef = rex::GuestRef<PlayerRaceBlock>;
template <typename T>
using RaceBlockField = rex::Field<PlayerRaceBlock, T>;

constexpr RaceBlockField<uint8_t> kExtraLimit{513};
constexpr RaceBlockField<rex::GuestRef<PlayerRecord>> kBlockOwner{2016};
// Pace tables: row = section i, column j, at +32i + 4j.
constexpr uint32_t kPaceTableA = 2048;
constexpr uint32_t kPaceTableB = 2304;
constexpr uint32_t kPaceRowStride = 32;
constexpr uint32_t kPaceColumns = 8;
constexpr RaceBlockField<float> kLimitInput{2560};
constexpr RaceBlockField<float> kPaceAdjustment{2624};
constexpr RaceBlockField<float> kCurrentLimit{2628};
constexpr RaceBlockField<int8_t> kPaceRow{2636};
constexpr RaceBlockField<uint8_t> kFollowLimit{2669};
// The drive target and its pacing against a rival.
constexpr RaceBlockField<uint8_t> kPacingByte406{406};
constexpr RaceBlockField<int32_t> kPacingWord508{508};
constexpr RaceBlockField<float> kRequestedValue{1984};
constexpr RaceBlockField<int32_t> kPacingMode{2000};  // 0 none, 1 to 5
constexpr RaceBlockField<rex::GuestRef<PlayerRecord>> kPacingRival{2004};
constexpr RaceBlockField<float> kDriveTarget{2564};
constexpr RaceBlockField<float> kDriveBase{2576};
constexpr RaceBlockField<float> kDriveReduction{2580};
constexpr RaceBlockField<float> kMode5Value{2584};
constexpr RaceBlockField<float> kReplacementValue{2588};
constexpr RaceBlockField<float> kReplaceAfter{2632};
constexpr RaceBlockField<uint32_t> kMeasuredRival{2648};  // 0 for none
constexpr RaceBlockField<float> kOwnSpeedAt{2652};
constexpr RaceBlockField<float> kRivalSpeedAt{2656};
constexpr RaceBlockField<float> kPacingStamp{2660};
constexpr RaceBlockField<uint8_t> kRivalAhead{2668};
constexpr RaceBlockField<uint8_t> kCatchUpLatch{2670};

}  // namespace race_world
