// Records of the race world's module: the route records that carry pooled objects along paths,
// the path table with its geometry and occupancy cells, and the frame a path position becomes.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace world_records {

// `RouteRecord`: 80 bytes, 254 of them in the pool at 0x82AEED40 (also called a pooled
// attachment). Fields by their use on a path.
struct RouteRecord;
using RouteRef = rex::GuestRef<RouteRecord>;
template <typename T>
using RouteField = rex::Field<RouteRecord, T>;
constexpr uint32_t kRouteRecords = 0x82AEED40;
constexpr uint32_t kRouteRecordSize = 80;
constexpr uint32_t kRouteRecordCount = 254;
constexpr uint8_t kNoIndex = 255;
inline RouteRef RouteAt(uint32_t index) {
  return RouteRef(kRouteRecords + kRouteRecordSize * index);
}

constexpr RouteField<float> kRouteBaseSpeed{0};
constexpr RouteField<float> kRouteWord24{24};  // cleared when the record leaves its path
constexpr RouteField<float> kRouteSegmentLength{
    28};  // distance between its entry and the one before
constexpr RouteField<float> kRouteSpeed{40};
constexpr RouteField<float> kRouteParameter{44};  // entry index plus fraction
constexpr RouteField<float> kRouteLateral{48};    // 0 on the first edge, 1 on the second
constexpr RouteField<uint8_t> kRoutePath{61};     // path index, kNoIndex = on no path
constexpr RouteField<uint8_t> kRouteAhead{
    64};  // next record with a larger parameter; free-list link
constexpr RouteField<uint8_t> kRouteBehind{65};  // next record with a smaller parameter
constexpr RouteField<uint8_t> kRouteMode{66};    // 0 = inactive
constexpr RouteField<uint8_t> kRouteIndex{69};   // its own pool number
constexpr RouteField<uint8_t> kRouteFlags{71};
constexpr uint8_t kRouteOnPath = 0x10;
constexpr RouteField<float> kRoutePendingLevel{76};

// `PathTableEntry`: 76 bytes per path at 0x82AB73B4 (also called a path record).
struct PathTableEntry;
using PathRef = rex::GuestRef<PathTableEntry>;
constexpr uint32_t kPathTable = 0x82AB73B4;
constexpr uint32_t kPathTableEntrySize = 76;
inline PathRef PathAt(uint32_t index) { return PathRef(kPathTable + kPathTableEntrySize * index); }

// `PathHeader` (also called the path's geometry): entries of two u16 edge point indexes, a
// distance table of 8-byte entries (cumulative distance first), link entries, the point pool
// of 16-byte points and the entry count.
struct PathHeader;
using PathHeaderRef = rex::GuestRef<PathHeader>;
constexpr rex::Field<PathTableEntry, PathHeaderRef> kPathHeader{0};
constexpr rex::Field<PathTableEntry, uint16_t> kPathCells{4};  // first occupancy cell
constexpr rex::Field<PathTableEntry, uint8_t> kPathHead{70};   // record furthest along
constexpr rex::Field<PathTableEntry, uint8_t> kPathIndex{71};
constexpr rex::Field<PathHeader, uint32_t> kPathEntries{0};
constexpr rex::Field<PathHeader, uint32_t> kPathDistances{4};
constexpr rex::Field<PathHeader, uint32_t> kPathLinks{8};
constexpr rex::Field<PathHeader, uint32_t> kPathPoints{12};
constexpr rex::Field<PathHeader, int32_t> kPathEntryCount{16};
constexpr uint32_t kPathDistanceSize = 8;
constexpr uint32_t kPathPointSize = 16;

// The word holding the address of the occupancy cells: per path entry, the record met first at
// or after that entry.
constexpr uint32_t kPathOccupancy = 0x82AFABE8;

// `PathFrame` (64 bytes): side, up, unit direction of travel and position, one row each.
constexpr uint32_t kFrameSide = 0;
constexpr uint32_t kFrameUp = 16;
constexpr uint32_t kFrameDirection = 32;
constexpr uint32_t kFramePosition = 48;
constexpr uint32_t kPathFrameSize = 64;

}  // namespace world_records

namespace world_records {

constexpr RouteField<float> kRouteNudge{36};    // lateral nudge of the offset position
constexpr RouteField<uint8_t> kRouteOwner{70};  // pool number of its `WorldObjectRecord`
constexpr uint8_t kRouteCrossed = 0x01;         // an entry was crossed in this step
constexpr uint8_t kRouteNoCrossing = 0x04;      // the crossing routines are skipped

// `RouteTargetEntry` (80 bytes per route record at 0x82AF3CA0, also called an attachment frame):
// the record's `PathFrame`, then its position shifted sideways.
struct RouteTargetEntry;
constexpr uint32_t kRouteTargets = 0x82AF3CA0;
constexpr uint32_t kRouteTargetSize = 80;
constexpr uint32_t kTargetOffsetPosition = 64;
inline uint32_t RouteTargetAt(uint32_t index) { return kRouteTargets + kRouteTargetSize * index; }

// `WorldObjectRecord` (512 bytes, 254 of them at 0x82ACF140; also called a pooled object).
struct WorldObjectRecord;
using WorldObjectRef = rex::GuestRef<WorldObjectRecord>;
constexpr uint32_t kWorldObjects = 0x82ACF140;
constexpr uint32_t kWorldObjectSize = 512;
inline WorldObjectRef WorldObjectAt(uint32_t index) {
  return WorldObjectRef(kWorldObjects + kWorldObjectSize * index);
}
constexpr rex::Field<WorldObjectRecord, uint8_t> kObjectStateFlags{488};
constexpr uint8_t kObjectHeld = 0x04;
constexpr uint8_t kObjectSkipNode = 0x02;  // the participant node pass skips it
// Fields of the participant node pass (the record is also called a `WorldNode`).
constexpr uint32_t kObjectNodeBlock = 112;
constexpr rex::Field<WorldObjectRecord, uint32_t> kObjectShapeRecord{240};
constexpr rex::Field<WorldObjectRecord, uint32_t> kObjectFallback{380};  // a WorldObjectRecord
constexpr rex::Field<WorldObjectRecord, uint32_t> kObjectDirectionSource{388};  // 0 for none

}  // namespace world_records

namespace world_records {

// Group links of a path: up to 24 (group, slot) pairs, the count at +72.
constexpr uint32_t kPathLinkGroups = 6;
constexpr uint32_t kPathLinkSlots = 30;
constexpr rex::Field<PathTableEntry, uint8_t> kPathLinkCount{72};

// `PooledGroup` (288 bytes at the world module + 4): per slot a value record (+0), a
// `SlotChoiceList` (+32) and a round-robin counter (+276); +64 its `GroupSlotTable`, whose +0
// and +4 address s32 arrays of each slot's path index and position.
constexpr uint32_t kPooledGroups = 0x82ABBF74;
constexpr uint32_t kPooledGroupSize = 288;
inline uint32_t GroupAt(uint32_t index) { return kPooledGroups + kPooledGroupSize * index; }
constexpr uint32_t kGroupValues = 0;
constexpr uint32_t kGroupChoiceLists = 32;
constexpr uint32_t kGroupSlotTable = 64;
constexpr uint32_t kGroupCounters = 276;
constexpr uint32_t kChoiceCount = 16;  // s32 in a `SlotChoiceList`

constexpr RouteField<uint32_t> kRouteChoiceList{52};
constexpr RouteField<uint8_t> kRouteChoice{67};  // 255 = none
constexpr RouteField<uint8_t> kRouteTurn{68};    // 0 = none
constexpr RouteField<uint8_t> kRouteDownward{72};
constexpr RouteField<uint8_t> kRouteTurnKind{73};
constexpr uint32_t kRouteTurnBlock = 32;

}  // namespace world_records
