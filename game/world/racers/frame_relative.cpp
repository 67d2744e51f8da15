// A record measured and placed against the frame of a linked object (the matrix whose address
// the object holds at +516): the signed heading between the frame's forward axis and the
// direction to it, a move back in front of the frame, and a place beside and ahead of it.
#include <cstdint>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kMinSquared = 0x8200D594;
constexpr uint32_t kAngleScale = 0x8200D55C;
constexpr uint32_t kLowClamp = 0x8200D098;
constexpr uint32_t kRsqrtOne = 0x8200ED18;   // double; also the upper clamp value
constexpr uint32_t kRsqrtHalf = 0x8200ED20;  // double
constexpr uint32_t kLowValue = 0x8200ED30;   // double
constexpr uint32_t kForwardStep = 0x8200F9A8;
constexpr uint32_t kWidthScale = 0x82010E04;
constexpr uint32_t kWidthScale2 = 0x825F8D90;
constexpr uint32_t kSpeedScale = 0x8200D550;
constexpr uint32_t kSpeedScale2 = 0x825F8D98;
constexpr uint32_t kFlowMode = 0x828BA56F;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;

constexpr uint32_t kFrame = 516;     // the object's frame address
constexpr uint32_t kHeading = 0;     // float of the record
constexpr uint32_t kReference = 16;  // point of the record
constexpr uint32_t kPlace = 32;      // position of the record
constexpr uint32_t kBodyIndex = 48;  // word of the record
constexpr uint32_t kSide = 53;       // byte of the record

Vec3f Sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3f a, Vec3f b) {
  const float xy = a.x * b.x + a.y * b.y;
  return xy + a.z * b.z;
}
float InverseLength(const uint8_t* base, Vec3f v) {
  return ppc::ReciprocalSqrt(Dot(v, v), 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
}
Vec3f Scale(Vec3f v, float k) { return {v.x * k, v.y * k, v.z * k}; }

}  // namespace

// Signed heading. r3 = record A, r4 = object B, r5 = record E (its +16 gets the clamped value).
PPC_FUNC_IMPL(__imp__sub_820DCE40) {
  const uint32_t a = ctx.r3.u32, e = ctx.r5.u32;
  const uint32_t frame = LoadU32(base, ctx.r4.u32 + kFrame);
  const Vec3f forward = LoadVec3(base, frame + 32);
  const Vec3f d = Sub(LoadVec3(base, frame + 48), LoadVec3(base, a + kPlace));
  const Vec3f u =
      LoadF32(base, kMinSquared) > Dot(d, d) ? forward : Scale(d, InverseLength(base, d));
  const float ru = InverseLength(base, u), rf = InverseLength(base, forward);
  const float cx = (u.x * ru) * (forward.x * rf);
  const float cy = (u.y * ru) * (forward.y * rf);
  const float cz = (u.z * ru) * (forward.z * rf);
  double c = (cx + cy) + cz;
  const float one = LoadF32(base, image::kOneFloat), low = LoadF32(base, kLowClamp);
  if (c >= one) c = LoadF64(base, kRsqrtOne);
  if (c < low) c = LoadF64(base, kLowValue);
  const float scale = LoadF32(base, kAngleScale);
  float angle = static_cast<float>(ppc::Call(ctx, base, sub_8259C108, c).f64()) * scale;
  ppc::GuestStackFrame locals(ctx, base, 16);
  StoreVec3(base, locals.local(0), u);
  if (ppc::Call(ctx, base, sub_820C7280, a, frame, locals.local(0)).u32() != 0) angle = -angle;
  StoreF32(base, a + kHeading, angle);
  double x = angle >= one ? LoadF64(base, kRsqrtOne) : angle;
  if (x < low) x = LoadF64(base, kLowValue);
  StoreF32(base, e + 16, static_cast<float>(x));
}

// Keeps A in front of B's frame. r3 = record A, r4 = object B.
PPC_FUNC_IMPL(__imp__sub_820DD0B0) {
  const uint32_t a = ctx.r3.u32, object = ctx.r4.u32;
  const uint32_t frame = LoadU32(base, object + kFrame);
  const Vec3f forward = LoadVec3(base, frame + 32), t = LoadVec3(base, frame + 48);
  const float s = Dot(Sub(LoadVec3(base, a + kPlace), t), forward);
  if (!(s < LoadF32(base, image::kZeroFloat))) return;
  if (LoadU8(base, kFlowMode) == 0) {
    ppc::Call(ctx, base, sub_820C6FB8, a, object);
    return;
  }
  const float k = LoadF32(base, kForwardStep);
  StoreVec3(base, a + kPlace, {t.x + forward.x * k, t.y + forward.y * k, t.z + forward.z * k});
}

// Places A beside and ahead of B's frame. r3 = record A, r4 = object B, f1 = width.
PPC_FUNC_IMPL(__imp__sub_820DD1A0) {
  const uint32_t a = ctx.r3.u32, object = ctx.r4.u32;
  const float w = static_cast<float>(ctx.f1.f64);
  const uint32_t frame = LoadU32(base, object + kFrame);
  const Vec3f right = LoadVec3(base, frame), forward = LoadVec3(base, frame + 32),
              t = LoadVec3(base, frame + 48);
  const float lateral = (w * LoadF32(base, kWidthScale)) * LoadF32(base, kWidthScale2);
  ppc::GuestStackFrame locals(ctx, base, 16);
  StoreVec3(base, locals.local(0), Sub(t, LoadVec3(base, a + kReference)));
  const bool side = ppc::Call(ctx, base, sub_820C7280, a, frame, locals.local(0)).u32() != 0;
  const Vec3f offset = Scale(right, side ? -lateral : lateral);
  StoreU8(base, a + kSide, side ? 1 : 0);
  const uint32_t body =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, LoadU32(base, a + kBodyIndex)).u32();
  const float g = LoadF32(base, body + 188) * LoadF32(base, kSpeedScale);
  const float k2 = LoadF32(base, kSpeedScale2);
  StoreVec3(base, a + kPlace,
            {(t.x + offset.x) + (g * forward.x) * k2, (t.y + offset.y) + (g * forward.y) * k2,
             (t.z + offset.z) + (g * forward.z) * k2});
}
