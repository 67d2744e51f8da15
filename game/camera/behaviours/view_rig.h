// The `ViewRig` (224 bytes) from which one view is aimed, and the steps its two aiming routines
// share: the target point of each aim mode, the look-at, the turn of the rig frame about one of
// its own rows, and the dead-zone excess.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_vectors.h"
#include "rex/ppc/call.h"

namespace camera {

struct ViewRig;
template <typename T>
using RigField = rex::Field<ViewRig, T>;
constexpr uint32_t kRigAnchorFrame = 0;  // axes X, Y, Z and origin, `ViewFrame` layout
constexpr uint32_t kRigFrame = 64;       // right, up, forward, position
constexpr uint32_t kRigRight = kRigFrame;
constexpr uint32_t kRigUp = kRigFrame + 16;
constexpr uint32_t kRigForward = kRigFrame + 32;
constexpr uint32_t kRigPosition = kRigFrame + 48;
constexpr RigField<uint32_t> kRigTargetLink{132};
constexpr uint32_t kRigOrbitCentre = 144;
constexpr uint32_t kRigLocalOffset = 160;
constexpr RigField<float> kRigFieldOfView{184};
constexpr RigField<float> kRigOrbitRadius{188};
constexpr RigField<float> kRigOrbitAngle{192};
constexpr RigField<uint32_t> kRigAimMode{200};
constexpr RigField<uint32_t> kRigVariant{204};
constexpr RigField<uint8_t> kRigAutoFit{208};

constexpr uint32_t kAngleToRadians = 0x820443A0;
constexpr uint32_t kRadiansToAngle = 0x820443A4;  // also `kAngleFromRadians`

// Tuning floats of the aim: dead-zone factors (modes 1 and 3, and mode 2) and the fit.
constexpr uint32_t kYawDeadZone = 0x82694B4C;
constexpr uint32_t kPitchDeadZone = 0x82694B50;
constexpr uint32_t kFitSize = 0x82694B54;
constexpr uint32_t kYawDeadZoneMode2 = 0x82694B58;
constexpr uint32_t kPitchDeadZoneMode2 = 0x82694B5C;
constexpr uint32_t kFitMinimum = 0x82694B64;
constexpr uint32_t kFitMaximum = 0x82694B68;
constexpr uint32_t kFitRate = 0x82694B6C;

// The followed object, reached through the rig's target link, and its body position.
inline uint32_t RigFollowedObject(const uint8_t* base, uint32_t rig) {
  const uint32_t link = rex::LoadU32(base, rex::LoadU32(base, rig + kRigTargetLink.offset) + 80);
  return rex::LoadU32(base, link + 8);
}
inline uint32_t RigFollowedPosition(const uint8_t* base, uint32_t rig) {
  return rex::LoadU32(base, RigFollowedObject(base, rig) + 516) + 48;
}

// Writes the target point of aim modes 0, 4, 5 and 6 at `out` (16 bytes); answers false for the
// modes without one.
inline bool RigTargetPoint(PPCContext& ctx, uint8_t* base, uint32_t rig, uint32_t out) {
  const uint32_t mode = rex::LoadU32(base, rig + kRigAimMode.offset);
  if (mode == 0 || mode == 4) {
    Copy16(base, out, RigFollowedPosition(base, rig));
    return true;
  }
  if (mode == 5) {
    // The offset's x and z parts go along the negated anchor axes.
    const Vec3f o = rex::LoadVec3(base, rig + kRigLocalOffset);
    const uint32_t a = rig + kRigAnchorFrame;
    const Vec3f p = Add(Add(Add(rex::LoadVec3(base, a + 48), Scale(rex::LoadVec3(base, a), -o.x)),
                            Scale(rex::LoadVec3(base, a + 16), o.y)),
                        Scale(rex::LoadVec3(base, a + 32), -o.z));
    rex::StoreVec3(base, out, p);
    return true;
  }
  if (mode == 6) {
    rex::ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t centre = frame.local(0);
    Copy16(base, centre, rig + kRigOrbitCentre);
    rex::StoreF32(base, centre + 12, rex::LoadF32(base, rig + kRigOrbitRadius.offset));
    rex::ppc::Call(ctx, base, sub_822DB640, out, centre, rig + kRigAnchorFrame,
                   rex::LoadF32(base, rig + kRigOrbitAngle.offset),
                   rex::LoadF32(base, kCameraZero));
    return true;
  }
  return false;
}

// The rig frame rebuilt to look from its position at `target`; the position row is kept.
inline void RigLookAt(uint8_t* base, uint32_t rig, const Vec3f& target) {
  const Rows3 rows = LookAtRows(base, rex::LoadVec3(base, rig + kRigPosition), target);
  for (int i = 0; i < 3; ++i) rex::StoreVec3(base, rig + kRigFrame + 16 * i, rows.r[i]);
}

// Turns the rig frame's three rows about the (normalised) row at `axis_row` by `angle` in angle
// units. The callers hold the position row at zero meanwhile and restore it afterwards.
inline void TurnRigFrame(PPCContext& ctx, uint8_t* base, uint32_t rig, uint32_t axis_row,
                         float angle) {
  const Vec3f u = Normalise(base, rex::LoadVec3(base, rig + axis_row));
  const float radians = angle * rex::LoadF32(base, kAngleToRadians);
  const float s = rex::ppc::Call(ctx, base, sub_8259C328, radians).f32();
  const float c = rex::ppc::Call(ctx, base, sub_8259C400, radians).f32();
  const Rows3 m = AxisAngleRows(base, u, s, c);
  Vec3f rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = Turn(rex::LoadVec3(base, rig + kRigFrame + 16 * i), m);
  for (int i = 0; i < 3; ++i) rex::StoreVec3(base, rig + kRigFrame + 16 * i, rows[i]);
}

// The part of `a` beyond the half-width `w` (zero when |a| <= w).
inline float DeadZoneExcess(const uint8_t* base, float a, float w) {
  if (std::fabs(a) <= w) return rex::LoadF32(base, kCameraZero);
  return a - std::copysign(1.0f, a) * w;
}

}  // namespace camera
