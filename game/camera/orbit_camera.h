// The orbit cameras: the swaying orbit camera (`SwayOrbitCameraBehaviour`) and the lookahead
// orbit camera that shares its record's leading fields.
#pragma once

#include <cstdint>

#include "game/core/platform/containers.h"
#include "rex/memory/field.h"

namespace camera {

struct SwayOrbitCameraBehaviour;
struct ViewStateMachine;
template <typename T>
using OrbitField = rex::Field<SwayOrbitCameraBehaviour, T>;
constexpr OrbitField<rex::GuestRef<ViewStateMachine>> kOrbitOwner{4};
constexpr uint32_t kOrbitCameraMatrix = 32;  // side, up, forward, eye
constexpr uint32_t kOrbitEye = 80;
constexpr uint32_t kOrbitFrame = 96;  // rows 0 to 2 laid by the start, row 3 the car
constexpr uint32_t kLookTarget = 160;
constexpr rex::SubRecord<SwayOrbitCameraBehaviour, containers::RandomWordPair> kOrbitRandom{176};
constexpr OrbitField<float> kOrbitAngle{184};
constexpr OrbitField<float> kOrbitStartAngle{188};
constexpr OrbitField<float> kOrbitRateScale{192};
constexpr OrbitField<float> kOrbitRate{196};
constexpr OrbitField<float> kOrbitHeight{200};
constexpr OrbitField<float> kOrbitRadius{204};
constexpr OrbitField<float> kTargetLift{208};
constexpr OrbitField<float> kRollAngle{212};
constexpr OrbitField<float> kSwayPeriodMin{216};
constexpr OrbitField<float> kSwayPeriodMax{220};
constexpr OrbitField<float> kSwayRate{224};
constexpr OrbitField<float> kSwayPeriod{228};
constexpr OrbitField<float> kSwayTime{232};
constexpr OrbitField<float> kLeadFactor{236};
constexpr OrbitField<uint32_t> kOrbitTargetSlot{240};
constexpr OrbitField<uint32_t> kOrbitQueryIndex{244};
constexpr OrbitField<uint8_t> kHoldMotion{249};
constexpr OrbitField<uint8_t> kCoastTarget{250};

}  // namespace camera

namespace camera {

// The lookahead orbit camera (`LookaheadOrbitCameraBehaviour`).
struct LookaheadOrbitCameraBehaviour;
template <typename T>
using LookaheadField = rex::Field<LookaheadOrbitCameraBehaviour, T>;
constexpr LookaheadField<uint32_t> kLookaheadOwner{4};
constexpr uint32_t kLookaheadFrame = 32;  // rows 0 to 2 laid by the start, row 3 the car
constexpr LookaheadField<float> kLookaheadAngle{96};
constexpr LookaheadField<float> kLookaheadStartAngle{100};
constexpr LookaheadField<float> kLookaheadRateScale{104};
constexpr LookaheadField<float> kLookaheadRate{108};
constexpr LookaheadField<float> kLookaheadHeight{112};
constexpr LookaheadField<float> kLookaheadRadius{116};
constexpr LookaheadField<float> kLookaheadLift{120};
constexpr LookaheadField<uint32_t> kLookaheadTargetSlot{124};
constexpr LookaheadField<uint32_t> kLookaheadQueryIndex{128};
constexpr LookaheadField<uint8_t> kLookaheadHoldMotion{133};
constexpr LookaheadField<uint8_t> kAttachToTarget{134};

}  // namespace camera
