// The orbit eye both orbit cameras share: a point at a height and radius round the car's
// position in an orbit frame whose centre is capped above the car's road anchor, set onto the
// ground by a vertical probe.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace camera {

constexpr uint32_t kOrbitHeightCap = 0x82044734;
constexpr uint32_t kOrbitToRadians = 0x820443A0;
constexpr uint32_t kGroundQueryIndex = 626;  // byte of a `CameraTarget`

// Writes the eye to `out`. `frame` is the orbit frame (rows side, up, forward, centre); its
// centre row is rewritten from the car.
inline void OrbitEyeInFrame(PPCContext& ctx, uint8_t* base, uint32_t out, uint32_t frame,
                            float angle, float height, float radius, TargetRef car) {
  using namespace rex;
  const uint32_t body = kTargetBody.Load(base, car).address();
  ppc::GuestStackFrame locals(ctx, base, 32);
  const uint32_t anchor = locals.local(0), probe = locals.local(16);
  ppc::Call(ctx, base, sub_82316F88, anchor, car);
  const uint32_t centre = frame + 48;
  for (uint32_t i = 0; i < 16; i += 4) {
    StoreU32(base, centre + i, LoadU32(base, body + kFramePosition + i));
  }
  const float anchor_y = LoadF32(base, anchor + 4);
  const float p = LoadF32(base, body + kFramePosition + 4) - anchor_y;
  const float l = LoadF32(base, kOrbitHeightCap) - height;
  StoreF32(base, centre + 4, anchor_y + (p - l >= 0 ? l : p));

  const float a = angle * LoadF32(base, kOrbitToRadians);
  const float s = ppc::Call(ctx, base, sub_8259C328, static_cast<double>(a)).f32();
  const float c = ppc::Call(ctx, base, sub_8259C400, static_cast<double>(a)).f32();
  const Vec3f row0 = LoadVec3(base, frame), row1 = LoadVec3(base, frame + 16);
  const Vec3f row2 = LoadVec3(base, frame + 32), row3 = LoadVec3(base, centre);
  auto place = [&](float r0, float r1, float r2, float r3) {
    return std::fmaf(radius * c, r2, std::fmaf(height, r1, std::fmaf(radius * s, r0, r3)));
  };
  const float one = LoadF32(base, kCameraOne);
  StoreVec3(base, probe,
            {place(row0.x, row1.x, row2.x, row3.x), place(row0.y, row1.y, row2.y, row3.y) - one,
             place(row0.z, row1.z, row2.z, row3.z)});
  StoreU32(base, probe + 12, LoadU32(base, centre + 12));
  const uint32_t ground =
      ppc::Call(ctx, base, sub_822EDDF8, out, probe, LoadU8(base, car + kGroundQueryIndex)).u32();
  if (ground != out) {
    for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, out + i, LoadU32(base, ground + i));
  }
  StoreF32(base, out + 4, LoadF32(base, out + 4) + one);
}

}  // namespace camera
