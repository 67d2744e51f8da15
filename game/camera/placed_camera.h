// The placed look-at camera (behaviour 37, `PlacedCameraBehaviour`) and the table of camera
// placements it is laid out from (`CameraPlacement`, 44 bytes each at 0x82694ED0).
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace camera {

struct ViewStateMachine;
struct PlacedCameraBehaviour;
struct CameraPlacement;

// Behaviour 37 of a view machine.
constexpr uint32_t kPlacedBehaviour = 10624;
template <typename T>
using PlacedField = rex::Field<PlacedCameraBehaviour, T>;
constexpr PlacedField<rex::GuestRef<ViewStateMachine>> kPlacedOwner{4};
constexpr PlacedField<uint8_t> kState37Done{9};
constexpr uint32_t kPlacementFrame = 32;
constexpr uint32_t kPathPoints = 112;
constexpr uint32_t kPlacementAxis = 1136;
constexpr PlacedField<uint32_t> kState37Param{1152};  // the followed car
constexpr PlacedField<float> kPathDistance{1156};
constexpr PlacedField<float> kSegmentScale{1160};
constexpr PlacedField<uint32_t> kPathSegment{1164};
constexpr PlacedField<float> kLift{1168};
constexpr PlacedField<float> kLiftTarget{1176};
constexpr PlacedField<float> kLiftDemand{1180};
constexpr PlacedField<float> kObstructedTime{1184};
constexpr PlacedField<uint32_t> kState37Variant{1188};  // the placement
constexpr PlacedField<uint8_t> kState37Armed{1192};     // set-up at the next update

constexpr uint32_t kCameraPlacements = 0x82694ED0;
constexpr uint32_t kCameraPlacementSize = 44;
template <typename T>
using PlacementField = rex::Field<CameraPlacement, T>;
constexpr PlacementField<uint32_t> kPlacementFieldOfView{0};
constexpr PlacementField<float> kLiftLevel{24};
constexpr PlacementField<float> kAimBlend{28};
constexpr PlacementField<float> kPlacementRange{32};
constexpr PlacementField<uint32_t> kPathBase{36};
constexpr PlacementField<uint8_t> kAimFromNegatedAxis{40};
constexpr PlacementField<uint8_t> kAimFromUp{41};

}  // namespace camera
