// The scripted camera path (`CameraPathObject`, at `RaceFlowRecord` +160): eleven sequences of
// keyframe steps from the image's tables, flown segment by segment and published to camera
// slot 2, and the 48-byte keyframes (`CameraKeyframe`) a segment runs between.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace race_world {

struct CameraPathObject;
struct CameraKeyframe;
template <typename T>
using CameraPathField = rex::Field<CameraPathObject, T>;
template <typename T>
using KeyframeField = rex::Field<CameraKeyframe, T>;

constexpr uint32_t kCameraPathObject = 0x825E56A0;

constexpr CameraPathField<float> kPathElapsed{0};
// 0: the segment's start keyframe gives its kind; 1: its end keyframe.
constexpr CameraPathField<uint8_t> kPathKindFromEnd{4};
constexpr CameraPathField<int8_t> kPathSequence{88};
constexpr CameraPathField<int8_t> kPathStep{89};
constexpr uint32_t kPathCamera = 224;       // embedded camera object
constexpr uint32_t kPathCameraBlock = 304;  // handed to the camera record
constexpr uint32_t kPathTargets = 416;      // 16-byte look-at points
constexpr CameraPathField<uint32_t> kPathTargetIndex{460};
constexpr CameraPathField<uint8_t> kPathFinished{472};
constexpr CameraPathField<uint32_t> kPathEndedKeyframe{476};

// The embedded camera object (offsets from its start).
constexpr uint32_t kCameraScalar = 16;
constexpr uint32_t kCameraOrientation = 32;  // quaternion x, y, z, w
constexpr uint32_t kCameraPosition = 48;
constexpr uint32_t kCameraStepSlot = 4;  // per-frame method, f1 = the frame step

// Image tables: 11 rows of 32 keyframe numbers, then the 11 sequence lengths.
constexpr uint32_t kPathStepTable = 0x8200D928;
constexpr uint32_t kPathStepRow = 32;
constexpr uint32_t kPathLengthTable = 0x8200DA88;
constexpr uint32_t kCameraKeyframes = 0x825E25E0;
constexpr uint32_t kCameraKeyframeSize = 48;

constexpr KeyframeField<float> kKeyYaw{16};
constexpr KeyframeField<float> kKeyPitch{20};
constexpr KeyframeField<float> kKeyRoll{24};
constexpr KeyframeField<float> kKeyDuration{32};
constexpr KeyframeField<float> kKeyScalar{36};
constexpr KeyframeField<uint32_t> kKeyKind{40};  // 0, 1 or 2

}  // namespace race_world
