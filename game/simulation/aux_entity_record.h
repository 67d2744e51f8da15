// The auxiliary entity records (`AuxEntityRecord`, also called `LoosePartRecord`: 48 records of
// 1264 bytes at `RaceWorldState` +1809632): `SimObject`s of kind 8 (the common part in
// sim_entity.h) that carry a wheel or body part come off a vehicle. Fields past the common part.
#pragma once

#include <cstdint>

#include "game/simulation/sim_entity.h"
#include "rex/memory/field.h"

namespace simulation {

constexpr uint32_t kAuxEntityRecordSize = 1264;
constexpr uint32_t kAuxMatrix = 640;  // 64 bytes, a private copy of the matrix
constexpr uint32_t kAuxBlockA = 736;  // 32 bytes
constexpr uint32_t kAuxBlockB = 768;  // 32 bytes
// The owner's id-table entry is sim_entity::kAuxIdEntry (+800).
// Running time of the record; the one with the largest is reused when the pool is full.
constexpr sim_entity::EntityField<float> kLooseAge{804};
// Index of the wheel or part in its owner, and its kind (0 wheel, 1 body part).
constexpr sim_entity::EntityField<int16_t> kLooseIndex{808};
constexpr sim_entity::EntityField<uint8_t> kLooseKind{810};
constexpr sim_entity::EntityField<uint8_t> kLooseByte811{811};
constexpr uint32_t kAuxShape = 816;  // the 416-byte shape sub-record
constexpr uint32_t kAuxShapeSize = 416;
constexpr uint32_t kLooseFlags = 1232;  // four flag bytes
constexpr sim_entity::EntityField<float> kLooseContactTime{1236};
constexpr sim_entity::EntityField<float> kLooseCountdown{1240};
constexpr uint32_t kLooseFrameBlock = 1244;
// Wheels only.
constexpr sim_entity::EntityField<float> kLooseWheelFloat504{504};

// The loose-part random generator: two words, reseeded with every record's initialisation.
constexpr uint32_t kLoosePartRandom = 0x82AA5390;
constexpr uint32_t kLoosePartSeed0 = 0xFD462907;
constexpr uint32_t kLoosePartSeed1 = 0x02B9D6F8;

}  // namespace simulation
