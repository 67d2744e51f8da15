// The five-zone view's choice of its prepared position: the middle zone while the watched point
// lies within the slab about the reference frame's plane, otherwise a side chosen by the side of
// the plane and an end or near-end zone by the angle between the frame's view and the candidate.
#include <cmath>

#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct ZoneViewBehaviour;
template <typename T>
using ZoneField = Field<ZoneViewBehaviour, T>;
constexpr ZoneField<MachineRef> kZoneOwner{4};
constexpr uint32_t kChosenPosition = 0x120;
constexpr uint32_t kCandidates = 0x130;  // five, 16 bytes apart
constexpr ZoneField<uint32_t> kReferenceFrame{0x180};
constexpr ZoneField<uint32_t> kWatchedPoint{0x188};
constexpr ZoneField<uint32_t> kSlabRecord{0x18C};  // its float +0x1D0 is the slab half-width
constexpr uint32_t kSlabHalfWidth = 0x1D0;
constexpr ZoneField<uint32_t> kChosenZone{0x198};

constexpr uint32_t kPlaneNormal = 0x8268E610;
constexpr uint32_t kLimitScale = 0x820063D4;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kHigh = 0x82000B34;
constexpr uint32_t kLow = 0x8200D098;
constexpr uint32_t kMinCosine = 0x8200ED30;  // double
constexpr uint32_t kRadiansToAngle = 0x820443A4;

float SquaredFused(const Vec3f& v) { return std::fmaf(v.y, v.y, std::fmaf(v.x, v.x, v.z * v.z)); }

// 1/sqrt(x): the estimate and one fused Newton step in double.
float InverseRootOneStep(const uint8_t* base, float x) {
  const double y0 = static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
  const double e = std::fma(-(static_cast<double>(x) * y0), y0, LoadF64(base, kNormaliseOne));
  return static_cast<float>(std::fma(e, LoadF64(base, kNormaliseHalf) * y0, y0));
}
}  // namespace

// r3 = behaviour: the zone index and its position.
PPC_FUNC_IMPL(__imp__sub_822DA370) {
  const GuestRef<ZoneViewBehaviour> b(ctx.r3.u32);
  const MachineRef machine = kZoneOwner.Load(base, b);
  const float limit =
      LoadF32(base, machine + kView + kViewFieldOfView.offset) * LoadF32(base, kLimitScale);
  const uint32_t m = kReferenceFrame.Load(base, b);
  const Vec3f r0 = LoadVec3(base, m), r1 = LoadVec3(base, m + 16), r2 = LoadVec3(base, m + 32),
              t = LoadVec3(base, m + 48);
  const Vec3f x = LoadVec3(base, kWatchedPoint.Load(base, b));
  const float p0 = -(t.z * r0.z + (t.x * r0.x + t.y * r0.y));
  const float p1 = -((t.x * r1.x + t.y * r1.y) + t.z * r1.z);
  const float p2 = -((t.x * r2.x + t.y * r2.y) + t.z * r2.z);
  const Vec3f l = {((x.x * r0.x + p0) + r0.y * x.y) + x.z * r0.z,
                   ((x.x * r1.x + p1) + r1.y * x.y) + r1.z * x.z,
                   ((x.x * r2.x + p2) + r2.y * x.y) + x.z * r2.z};
  const Vec3f n = LoadVec3(base, kPlaneNormal);
  const float d = std::fmaf(l.x, n.x, std::fmaf(l.z, n.z, l.y * n.y));
  uint32_t zone = 2;
  if (!(std::fabs(d) < LoadF32(base, kSlabRecord.Load(base, b) + kSlabHalfWidth))) {
    const bool near_side = d < LoadF32(base, kZero);
    const Vec3f c = LoadVec3(base, b + kCandidates + 16 * (near_side ? 0 : 4));
    const Vec3f u = {-r2.x, -r2.y, -r2.z};
    const Vec3f v = Sub(l, c);
    const float nu = InverseRootOneStep(base, SquaredFused(u));
    const float nv = InverseRootOneStep(base, SquaredFused(v));
    const Vec3f un = Scale(u, nu), vn = Scale(v, nv);
    const float cosine = std::fmaf(vn.z, un.z, std::fmaf(vn.x, un.x, vn.y * un.y));
    const double c1 = (cosine - LoadF32(base, kHigh)) >= 0 ? LoadF64(base, kNormaliseOne)
                                                           : static_cast<double>(cosine);
    const double c2 = (c1 - LoadF32(base, kLow)) >= 0 ? c1 : LoadF64(base, kMinCosine);
    const float angle = static_cast<float>(ppc::Call(ctx, base, sub_8259C108, c2).f64()) *
                        LoadF32(base, kRadiansToAngle);
    if (angle < limit) {
      zone = near_side ? 0 : 4;
    } else {
      zone = near_side ? 3 : 1;
    }
  }
  kChosenZone.Store(base, b, zone);
  Copy16(base, b + kChosenPosition, b + kCandidates + 16 * zone);
}
