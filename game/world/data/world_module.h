// `WorldModuleRecord` (guest 0x82ABBF70, the race-world block + 0x4FF0; also called the world
// object pools or the world entity block): the pooled world objects and route records with their
// lists and bitmaps, the groups, the type table and the world's random generator. Fields by
// offset, added by the routines that use them.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace world_module {

struct WorldModuleRecord;
using ModuleRef = rex::GuestRef<WorldModuleRecord>;
template <typename T>
using ModuleField = rex::Field<WorldModuleRecord, T>;
constexpr ModuleRef kWorldModule{0x82ABBF70};

constexpr ModuleField<uint32_t> kWeightedListTable{0};
constexpr uint32_t kGroups = 4;  // `PooledGroup`s, 288 bytes each
constexpr uint32_t kGroupSize = 288;
constexpr uint32_t kObjects = 78288;  // 254 `WorldObjectRecord`s
constexpr uint32_t kRoutes = 208336;  // 254 `RouteRecord`s
constexpr uint32_t kPoolSize = 254;
constexpr uint32_t kTypeKeys = 248976;  // u64 x 12
constexpr uint32_t kTypeData = 249072;  // u32 x 12
constexpr ModuleField<int8_t> kTypeCount{249168};
constexpr uint32_t kTypeSlots = 12;
constexpr uint32_t kTypeFloats = 249172;    // six arrays of 254 f32
constexpr uint32_t kTypeBytes = 255268;     // six arrays of 254 u8
constexpr uint32_t kTypeBlocks25 = 256792;  // six blocks of 25 bytes
constexpr uint32_t kTypeBlocks8 = 256942;   // six blocks of 8 bytes
constexpr uint32_t kObjectMask = 256992;    // u32 x 8
constexpr uint32_t kRouteMask = 257024;     // u32 x 8: route records in use
constexpr uint32_t kMask3 = 257056;         // u32 x 8
constexpr ModuleField<uint32_t> kWord257088{257088};
constexpr uint32_t kWorldRandom = 257096;     // `WorldRandom`: two u32 state words
constexpr uint32_t kTypeRoundBytes = 257104;  // three runs of 6 bytes
constexpr ModuleField<uint32_t> kFreeHead{257124};
constexpr ModuleField<uint32_t> kFreeTail{257128};
constexpr ModuleField<uint32_t> kRouteFreeHead{257132};
constexpr ModuleField<uint32_t> kInUseHead{257136};
constexpr ModuleField<uint32_t> kInUseTail{257140};
constexpr ModuleField<uint32_t> kOccupancy{257144};  // address of the path occupancy cells
constexpr ModuleField<float> kFloat257148{257148};
constexpr ModuleField<uint16_t> kHalf257152{257152};
constexpr ModuleField<uint8_t> kInUseCount{257160};
constexpr ModuleField<uint8_t> kGroupCount{257161};
constexpr ModuleField<uint8_t> kByte257173{257173};
constexpr ModuleField<uint32_t> kWord270456{270456};
constexpr ModuleField<uint32_t> kWord270464{270464};
constexpr ModuleField<uint32_t> kModuleState1{270472};
constexpr ModuleField<uint32_t> kModuleState2{270476};
constexpr ModuleField<uint8_t> kByte270492{270492};

// `WorldObjectRecord` fields of the pool's lists.
constexpr uint32_t kObjectNext = 376;   // next record on the same list
constexpr uint32_t kObjectRoute = 388;  // its `RouteRecord`, 0 = none

constexpr uint32_t kPathOccupancyCells = 0x82AB20B8;
constexpr uint32_t kPathOccupancySize = 16000;
constexpr uint32_t kPathCellFlags = 0x82AB5F38;
constexpr uint32_t kPathCellFlagsSize = 4000;

}  // namespace world_module

namespace world_module {

// `WorldObjectRecord` fields of the pool, its creation and its reactions.
constexpr uint32_t kObjectDefinition = 240;       // its `ObjectDefinitionTable` entry, 0 = none
constexpr uint32_t kObjectRouteWord = 260;        // copied from its route record's word +40
constexpr uint32_t kObjectCounter = 265;          // u8
constexpr uint32_t kObjectLeader = 380;           // the object it is attached to
constexpr uint32_t kObjectAttached = 384;         // its chained follower or companion
constexpr uint32_t kObjectForward = 400;          // f32: how far its position sits along its up row
constexpr uint32_t kObjectPhase = 408;            // f32 random phase
constexpr uint32_t kObjectSpacing = 420;          // f32
constexpr uint32_t kObjectFollowSpacing = 424;    // f32
constexpr uint32_t kObjectReactionTimer = 436;    // f32
constexpr uint32_t kObjectReactionValue = 472;    // f32
constexpr uint32_t kObjectVariant = 485;          // u8, 255 = none
constexpr uint32_t kObjectKind = 487;             // u8
constexpr uint32_t kObjectFlags = 488;            // u8: 1 in use, 2 taken over, 4 hold, 8 listed
constexpr uint32_t kObjectDefinitionIndex = 490;  // u8
constexpr uint32_t kObjectNumber = 491;           // u8: its pool number
constexpr uint32_t kObjectReleaseFlags = 492;     // u8: 1 released
constexpr uint32_t kObjectReacting = 494;         // u8
constexpr uint32_t kObjectDelay = 495;            // u8: frames left on the delayed list
constexpr uint32_t kObjectId = 496;               // u32
constexpr uint8_t kObjectInUse = 0x01, kObjectTakenOver = 0x02, kObjectHoldFlag = 0x04;
constexpr uint8_t kObjectListed = 0x08;

// The list at kInUseHead / kInUseTail is also the delayed list: returned objects wait there
// (their countdown at +495) before the world step frees them.
constexpr ModuleField<uint8_t> kObjectLimit{0x3EC87};
constexpr ModuleField<uint8_t> kWholeRouteMode{0x3EC90};
constexpr ModuleField<uint8_t> kCreationDisabled{0x3EC97};
constexpr uint32_t kTimedElements = 0x11FC4;  // `TimedElement`s, 24 bytes each
constexpr uint32_t kTimedElementSize = 24;
constexpr uint32_t kRouteTargetTable = 0x37D30;  // `RouteTargetEntry`s, 80 bytes each

}  // namespace world_module
