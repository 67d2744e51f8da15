// The follow camera of behaviours 9 and 10 (`FollowCameraBehaviour`, 144 bytes) and the
// settings record it points to (`FollowCameraSettings`). Other camera code calls the behaviour
// the follow view behaviour.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace camera {

struct ViewStateMachine;
struct FollowCameraBehaviour;
struct FollowCameraSettings;

template <typename T>
using FollowField = rex::Field<FollowCameraBehaviour, T>;
constexpr FollowField<rex::GuestRef<ViewStateMachine>> kFollowOwner{4};
constexpr FollowField<float> kShakePhase{12};
constexpr FollowField<rex::GuestRef<FollowCameraSettings>> kFollowSettings{20};
constexpr uint32_t kFollowTargetPosition = 48;  // 16 bytes
constexpr uint32_t kExtraOffset = 64;           // vec3
constexpr FollowField<float> kYawLag{80};
constexpr FollowField<float> kPitchFollow{84};
constexpr uint32_t kExtraOffset2 = 96;  // 16 bytes
constexpr FollowField<uint32_t> kFollowTargetSlot{100};
constexpr FollowField<uint8_t> kYawLagEnabled{108};
constexpr FollowField<uint8_t> kFreeLookEnabled{110};
constexpr FollowField<uint8_t> kFreeLookActive{111};
constexpr FollowField<float> kAttachBlend{112};
constexpr FollowField<float> kFreeLookTime{116};
constexpr uint32_t kFreeLookDir = 120;  // two f32
constexpr FollowField<float> kFreeLookYaw{128};
constexpr FollowField<float> kFovOffset{132};
constexpr FollowField<float> kTargetDistance{136};
// The followed player's 64-bit key (its record's +15408), whose tuning set +20 points into; the
// set-up's constant at +92, the owning machine's index and the fixed-heading flag.
constexpr FollowField<uint64_t> kFollowKey{24};
constexpr FollowField<uint64_t> kFollowEnterWord{32};  // the global word at 0x82CDFFD8, on enter
constexpr FollowField<float> kFollowValue92{92};
constexpr FollowField<uint32_t> kFollowViewIndex{104};
constexpr FollowField<uint8_t> kFixedHeading{109};

template <typename T>
using FollowSettingsField = rex::Field<FollowCameraSettings, T>;
constexpr uint32_t kBaseOffset = 0;       // vec3
constexpr uint32_t kAttachedOffset = 16;  // vec3
constexpr FollowSettingsField<float> kPitchSmoothing{32};
constexpr FollowSettingsField<float> kYawSmoothing{36};
constexpr FollowSettingsField<float> kTiltAngle{48};

// Offset of the follow-up behaviour (behaviour 32) handed to the extra-offset routine.
constexpr uint32_t kBehaviour32 = 9020;

}  // namespace camera
