// The auxiliary entity records (`AuxEntityRecord`, also called `LoosePartRecord`: 48 records of
// 1264 bytes at `RaceWorldState` +1809632): `SimObject`s of kind 8 (the common part in
// sim_entity.h) that carry the parts come off a vehicle. Fields past the common part.
#pragma once

#include <cstdint>

#include "game/simulation/sim_entity.h"
#include "rex/memory/field.h"

namespace simulation {

constexpr uint32_t kAuxEntityRecordSize = 1264;
constexpr uint32_t kAuxMatrix = 640;  // 64 bytes
constexpr uint32_t kAuxBlockA = 736;  // 32 bytes
constexpr uint32_t kAuxBlockB = 768;  // 32 bytes
constexpr uint32_t kAuxShape = 816;   // the 416-byte shape sub-record
constexpr uint32_t kAuxShapeSize = 416;
constexpr sim_entity::EntityField<float> kAuxFloat804{804};
constexpr sim_entity::EntityField<uint16_t> kAuxWord808{808};
constexpr sim_entity::EntityField<uint8_t> kAuxByte810{810};
constexpr sim_entity::EntityField<uint8_t> kAuxByte811{811};
constexpr sim_entity::EntityField<uint8_t> kAuxByte1235{1235};
constexpr uint32_t kAuxFloats1240 = 1240;  // three f32

// A guard word and its complement, rewritten with every record's set-up and saved with them.
constexpr uint32_t kAuxGuardWord = 0x82AA5390;
constexpr uint32_t kAuxGuardValue = 0x3C5AA5C3;

}  // namespace simulation
