// The simulation's rigid-body entity record (`SimEntityBase` and the larger records that share
// its leading part), big-endian in guest memory.
#pragma once

#include "rex/memory/field.h"

namespace sim_entity {

// Word +0: the class table; slot 13 runs the entity's own activation step.
constexpr uint32_t kActivateSlot = 13;

// Body-frame inverse inertia, 3x3 in the x, y, z words of three 16-byte rows.
constexpr uint32_t kBodyInverseInertia = 16;
// World-frame inverse inertia, three rows, written from the body-frame one.
constexpr uint32_t kWorldInverseInertia = 64;
// World to entity frame (the inverse of the matrix at kMatrix).
constexpr uint32_t kWorldToEntity = 112;
constexpr rex::Vec3Field kForceSum{240};
constexpr rex::Vec3Field kTorqueSum{256};
// The entity's box in its own frame: corner c0, then corner c1.
constexpr rex::Vec3Field kBoxCorner0{464};
constexpr rex::Vec3Field kBoxCorner1{480};
constexpr rex::Field<float> kMass{496};
// Guest pointer to the entity-to-world matrix; row 3 (+48) is the position.
constexpr rex::Field<uint32_t> kMatrix{516};
constexpr uint32_t kMatrixPositionRow = 48;
constexpr rex::Field<uint8_t> kActivationByte597{597};
constexpr rex::Field<uint8_t> kActivated{599};
constexpr rex::Field<uint8_t> kActivationValue{627};
constexpr rex::Field<uint8_t> kActivationByte4380{4380};
constexpr rex::Field<float> kActivationHeight{4388};
constexpr rex::Field<float> kStoredMass{4504};
constexpr rex::Field<float> kActivationParam4528{4528};
constexpr rex::Field<float> kActivationParam4532{4532};

}  // namespace sim_entity
