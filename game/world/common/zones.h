// Zones of the race world: the wedge a zone object describes (`ZoneBox`), the zone objects of
// the race-world data (`ZoneObject`), and the triggers tested against the entities every update
// (`ZoneTrigger` on a `TriggerPoint`).
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace zones {

struct ZoneBox;
struct ZoneObject;
struct ZoneTrigger;
struct TriggerPoint;

// A zone object: a frame of four rows (X, Y, Z axes and the position) and its type.
constexpr uint32_t kObjectX = 0, kObjectY = 16, kObjectZ = 32, kObjectPosition = 48;
constexpr rex::Field<ZoneObject, uint32_t> kObjectType{64};

// A zone box: six corner points C0..C5 (16 bytes apart) and the object it was built from.
constexpr uint32_t kCornerStride = 16;
constexpr uint32_t kCorners = 6;
constexpr rex::Field<ZoneBox, rex::GuestRef<ZoneObject>> kBoxObject{96};

// A trigger point and the trigger on it.
constexpr rex::Field<TriggerPoint, uint8_t> kPointKind{16};
constexpr rex::Field<ZoneTrigger, rex::GuestRef<TriggerPoint>> kTriggerPoint{0};
constexpr rex::Field<ZoneTrigger, float> kFiredAt{4};
constexpr uint32_t kEntityInside = 8;  // bytes, one per entity (kind-7 triggers)
constexpr uint32_t kInsideSlots = 6;
constexpr rex::Field<ZoneTrigger, uint8_t> kFired{14};
constexpr rex::Field<ZoneTrigger, uint8_t> kFiredToo{15};
constexpr rex::Field<ZoneTrigger, int8_t> kFiredBy{16};

}  // namespace zones
