// The two local player records (`LocalPlayerRecord`, 1904 bytes each, at `RaceWorldState`
// +1870304): the simulation body that follows viewport i's camera. Each is a `SimObject` of kind
// 0 whose common part (sim_entity.h) comes first; this header names the fields past it. The
// record also keeps a `TriangleTable` of its own at +1056.
#pragma once

#include <cstdint>

#include "game/simulation/sim_entity.h"
#include "rex/memory/field.h"

namespace simulation {

using LocalPlayerRef = sim_entity::EntityRef;
template <typename T>
using LocalPlayerField = sim_entity::EntityField<T>;

constexpr uint32_t kLocalPlayerRecordSize = 1904;
// The 416-byte shape sub-record built from the box corners.
constexpr uint32_t kLocalShape = 640;
constexpr uint32_t kLocalShapeSize = 416;
// The record's own `TriangleTable` header and its 816 bytes (header, triangles, surface codes).
constexpr uint32_t kLocalTriangles = 1056;
constexpr uint32_t kLocalTrianglesSize = 816;
constexpr uint32_t kLocalTriangleArray = 1072;  // 768 bytes
constexpr uint32_t kLocalSurfaceCodes = 1840;
// The camera position at the last dispatch (the matrix's fourth row).
constexpr rex::Vec3Field<sim_entity::SimObject> kCameraPosition{1872};
// kBoxCorner0Length plus one: the reach of the body around its position.
constexpr LocalPlayerField<float> kLocalReach{1884};
// The viewport's `ViewStateMachine`, the race clock at the last dispatch and the viewport
// (-1 after the reset: none).
constexpr LocalPlayerField<uint32_t> kLocalViewMachine{1888};
constexpr LocalPlayerField<float> kDispatchClock{1892};
constexpr LocalPlayerField<int32_t> kLocalViewport{1896};
constexpr LocalPlayerField<uint8_t> kLocalBuilt{1900};
constexpr LocalPlayerField<uint8_t> kLocalByte1901{1901};
// 0 after a rebuild, 1 once the dispatch has refreshed the existing id-table entry.
constexpr LocalPlayerField<uint8_t> kEntryRefreshed{1902};

}  // namespace simulation
