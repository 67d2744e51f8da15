// The rig camera behaviours (`RigBehaviour`, behaviours 17 and 22) and the 224-byte `CameraRig`
// they play: the placement the free-camera shot search builds.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace camera {

struct RigBehaviour;
struct CameraRig;
struct ViewStateMachine;
template <typename T>
using RigBehaviourField = rex::Field<RigBehaviour, T>;
constexpr uint32_t kRigBehaviour17 = 6320;
constexpr uint32_t kRigBehaviour22 = 7392;
constexpr RigBehaviourField<uint8_t> kRigDone{9};
constexpr uint32_t kInstallValues = 24;  // three f32 reset when a rig is installed
constexpr uint32_t kRig = 48;
constexpr uint32_t kRigSize = 224;
constexpr RigBehaviourField<uint32_t> kRigWord248{248};
constexpr RigBehaviourField<uint32_t> kRigKind{252};
constexpr uint32_t kPendingRig = 272;
constexpr RigBehaviourField<uint8_t> kSightFlag{512};
constexpr RigBehaviourField<uint8_t> kRigFreshFlag{513};

constexpr rex::Field<RigBehaviour, rex::GuestRef<ViewStateMachine>> kRigOwner{4};

// `CameraRig` fields.
constexpr uint32_t kPlaceAxes = 0;    // three 16-byte axes
constexpr uint32_t kRigAnchor = 48;   // 16 bytes
constexpr uint32_t kCameraAxes = 64;  // side, up, forward rows
constexpr uint32_t kRigEye = 112;     // 16 bytes: row 3 of the camera matrix
template <typename T>
using RigField = rex::Field<CameraRig, T>;
constexpr RigField<uint32_t> kTargetLink{132};  // a `TargetSlot`
constexpr uint32_t kAnchorCopy = 144;           // three f32
constexpr uint32_t kEyeOffset = 160;            // three f32 along the placement axes
constexpr RigField<float> kRigEyeOffsetY{164};
constexpr RigField<float> kViewParam{184};
constexpr RigField<uint32_t> kGroundSet{196};
constexpr RigField<uint32_t> kLookMode{200};
constexpr RigField<int32_t> kPlaceMode{204};

}  // namespace camera
