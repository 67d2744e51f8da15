// The fields of a body that the frame transforms use: its world frame (through a word), the
// inverse of that frame and two rate vectors. Matrices are row-major with row vectors, row 3
// the translation. The simulation's rigid-body entities (sim_entity::SimEntity) carry this
// layout in their leading part.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace body_frame {

struct BodyFrameRecord;
struct FrameMatrix;  // 64 bytes, four rows of four floats

using BodyRef = rex::GuestRef<BodyFrameRecord>;

constexpr uint32_t kInverseFrame = 112;  // 64 bytes: the inverse of the world frame
constexpr rex::Vec3Field<BodyFrameRecord> kLinearRate{176};
constexpr rex::Vec3Field<BodyFrameRecord> kAngularRate{208};
constexpr rex::Field<BodyFrameRecord, rex::GuestRef<FrameMatrix>> kWorldFrame{516};
constexpr uint32_t kTranslationRow = 48;

}  // namespace body_frame
