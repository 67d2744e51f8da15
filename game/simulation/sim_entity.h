// The simulation's rigid-body entity record (`SimEntityBase` and the larger records that share
// its leading part), big-endian in guest memory. Known by fragments: each field is declared
// once here with its record type.
#pragma once

#include "rex/memory/field.h"

namespace sim_entity {

struct SimEntity;  // the entity record
struct Matrix4;    // a 4x4 float matrix, row-major; row 3 (+48) is the position

using EntityRef = rex::GuestRef<SimEntity>;
template <typename T>
using EntityField = rex::Field<SimEntity, T>;

// Word +0: the class table; slot 13 runs the entity's own activation step.
constexpr uint32_t kActivateSlot = 13;

// Body-frame inverse inertia, 3x3 in the x, y, z words of three 16-byte rows.
constexpr uint32_t kBodyInverseInertia = 16;
// World-frame inverse inertia, three rows, written from the body-frame one.
constexpr uint32_t kWorldInverseInertia = 64;
// World to entity frame (the inverse of the matrix at kMatrix).
constexpr uint32_t kWorldToEntity = 112;
constexpr rex::Vec3Field<SimEntity> kForceSum{240};
constexpr rex::Vec3Field<SimEntity> kTorqueSum{256};
// The entity's box in its own frame: corner c0, then corner c1.
constexpr rex::Vec3Field<SimEntity> kBoxCorner0{464};
constexpr rex::Vec3Field<SimEntity> kBoxCorner1{480};
constexpr EntityField<float> kMass{496};
// The entity-to-world matrix.
constexpr EntityField<rex::GuestRef<Matrix4>> kMatrix{516};
constexpr uint32_t kMatrixPositionRow = 48;
constexpr EntityField<uint8_t> kActivationByte597{597};
constexpr EntityField<uint8_t> kActivated{599};
constexpr EntityField<uint8_t> kActivationValue{627};
constexpr EntityField<uint8_t> kActivationByte4380{4380};
constexpr EntityField<float> kActivationHeight{4388};
constexpr EntityField<float> kStoredMass{4504};
constexpr EntityField<float> kActivationParam4528{4528};
constexpr EntityField<float> kActivationParam4532{4532};

}  // namespace sim_entity
