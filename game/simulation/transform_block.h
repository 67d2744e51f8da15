// The 13024-byte block of a vehicle object (`SimTransformBlock`, also called
// `SimulationBodyState`, `DamageStateRecord`, `RacerRig` and `PoseSet`), reached through the
// object's word +2664: the body-node matrices of its wheels and parts, the part states and the
// `DamageModel` at +2048. Known by fragments; fields are added by the code that uses them.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace simulation {

struct SimTransformBlock;
using TransformBlockRef = rex::GuestRef<SimTransformBlock>;

constexpr uint32_t kTransformBlockSize = 13024;
// Reference matrices of the wheels, 64 bytes each.
constexpr uint32_t kWheelReferenceMatrices = 384;
// World and reference matrices of the body parts, 64 bytes each.
constexpr uint32_t kPartMatrices = 768;
constexpr uint32_t kPartReferenceMatrices = 1280;
constexpr uint32_t kDamageModel = 2048;
// One signed state byte per wheel and per body part: 2 hanging loose, 3 detached into a loose
// record, 4 detached and that record since reused; other values attached.
constexpr uint32_t kWheelStates = 2684;
constexpr uint32_t kPartStates = 2690;
constexpr int8_t kPartHanging = 2;
constexpr int8_t kPartDetached = 3;
constexpr int8_t kPartGone = 4;

}  // namespace simulation

namespace simulation {

// `DamageModel` fields, from its start (block +2048).
constexpr uint32_t kDamageModelBodyClass = 512;  // u32 row of the body-point table
constexpr uint32_t kDamageModelMatrix = 516;     // u32 the body's world matrix
constexpr uint32_t kDamageModelBlock = 580;      // u32 the owning block
constexpr uint32_t kDamageModelBodyModel = 584;  // u32 the body's `BodyModelTable`
constexpr uint32_t kDamageModelObject = 588;     // u32 the owning simulation object

}  // namespace simulation

namespace simulation {

// u8: non-zero when the body's contact shape is made of parts (tested part by part).
constexpr uint32_t kMultiPartShape = 12915;

}  // namespace simulation

namespace simulation {

// Current hinge points of the hinged parts: part i, side s at +32i + 16s (x, y, z, w).
constexpr uint32_t kHingePoints = 1792;
// Blend frames of the body's deformation, 64 bytes each.
constexpr uint32_t kBlendFrames = 2784;
// `DamageModel`: the model record, whose word +128 is the table holding the hinged-part count.
constexpr uint32_t kDamageModelRecord = 576;

}  // namespace simulation

namespace simulation {

constexpr uint32_t kDamageModelTuning = 592;  // `DamageModel`: u32 the damage tuning record
// f32 per detachable part: the part can come off only while this exceeds a fixed floor.
constexpr uint32_t kDetachReadiness = 2724;

}  // namespace simulation
