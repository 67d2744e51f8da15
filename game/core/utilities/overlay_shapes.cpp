// Overlay shapes drawn into the line batch: a circle of segments around a point, and text
// written in line strokes.
#include <cmath>

#include "game/core/main_game_object.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

using Vec = rex::Vec3f;

// Appends the segment a -> b to the line batch through a two-point block in a frame of our own.
void AppendLine(PPCContext& ctx, uint8_t* base, uint32_t tag, Vec a, Vec b, uint32_t colour) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t points = frame.local(0);
  StoreF32(base, points, a.x);
  StoreF32(base, points + 4, a.y);
  StoreF32(base, points + 8, a.z);
  StoreF32(base, points + 16, b.x);
  StoreF32(base, points + 20, b.y);
  StoreF32(base, points + 24, b.z);
  Call(ctx, base, sub_821020C8, tag, points, colour);
}

// Circle constants of the game image.
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kNewtonOne = 0x8200ED18;   // double
constexpr uint32_t kNewtonHalf = 0x8200ED20;  // double
constexpr uint32_t kQuaternionScale = 0x82012D7C;
constexpr uint32_t kAngleFactor = 0x82012D68;
constexpr uint32_t kFarLimit = 0x82012D68 + 0x194;
constexpr uint32_t kAxisThreshold = 0x820063D4;
constexpr uint32_t kSegmentAngle = 0x82013414;
constexpr uint32_t kStep = 0x82013414 + 4;
constexpr uint32_t kLoopEnd = 0x8200FBD4;
constexpr uint32_t kViewOrientation = main_game::kMainGameObject + 0x2DE30;
constexpr uint32_t kViewPosition = main_game::kMainGameObject + 0x2DE40;

Vec Normalise(const uint8_t* base, Vec v) {
  const float l = v.x * v.x + v.y * v.y + v.z * v.z;
  const float e = ppc::ReciprocalSqrt(l, 2, LoadF64(base, kNewtonOne), LoadF64(base, kNewtonHalf));
  return {v.x * e, v.y * e, v.z * e};
}

// The end point P + V0 M(alpha) of the rotation of V0 by alpha about the unit axis a.
Vec RotatedEnd(Vec p, Vec v0, Vec a, float one, float alpha) {
  const float s = math::Sin(alpha);
  const float c = math::Cos(alpha);
  const float t = one - c;
  const float m00 = one - t * (one - a.x * a.x);
  const float m11 = one - t * (one - a.y * a.y);
  const float m22 = one - t * (one - a.z * a.z);
  const float m01 = t * a.x * a.y + s * a.z;
  const float m02 = t * a.x * a.z - s * a.y;
  const float m10 = t * a.x * a.y - s * a.z;
  const float m12 = t * a.y * a.z + s * a.x;
  const float m20 = t * a.x * a.z + s * a.y;
  const float m21 = t * a.y * a.z - s * a.x;
  return {p.x + v0.x * m00 + v0.y * m10 + v0.z * m20, p.y + v0.x * m01 + v0.y * m11 + v0.z * m21,
          p.z + v0.x * m02 + v0.y * m12 + v0.z * m22};
}

// Stroke text.
constexpr uint32_t kStrokeFont = 0x825E7518;
constexpr uint32_t kGlyphSize = 24;
constexpr uint32_t kDefaultRowX = 0x825E7FD0;
constexpr uint32_t kDefaultRowY = 0x825E7FE0;
constexpr uint32_t kGridUnit = 0x8200F9C8;
constexpr uint32_t kCharacterStep = 0x8201341C;

// Glyph entry of a character, or -1 for none.
int32_t GlyphOf(int8_t c) {
  if (c >= '0' && c <= '9') return 7 + (c - '0');
  if (c >= 'a' && c <= 'z') return 17 + (c - 'a');
  if (c >= 'A' && c <= 'Z') return 17 + (c - 'A');
  if (c >= 0x3A && c <= 0x40) return c - 0x21;
  return -1;
}

}  // namespace

// Circle around a point: (tag, circle record, colour, axis).
PPC_FUNC_IMPL(__imp__sub_82102998) {
  const uint32_t tag = ctx.r3.u32;
  const uint32_t circle = ctx.r4.u32;
  const uint32_t colour = ctx.r5.u32;
  const uint32_t axis = ctx.r6.u32;
  const float zero = LoadF32(base, kZero);
  const float one = LoadF32(base, kOne);
  const Vec n = Normalise(base, rex::LoadVec3(base, axis));

  const float k = LoadF32(base, kQuaternionScale);
  const float qx = k * LoadF32(base, kViewOrientation);
  const float qy = k * LoadF32(base, kViewOrientation + 4);
  const float qz = k * LoadF32(base, kViewOrientation + 8);
  const float qw = k * LoadF32(base, kViewOrientation + 12);
  const Vec forward{qx * qz + qy * qw, qy * qz - qx * qw, one - qx * qx - qy * qy};
  const Vec p = rex::LoadVec3(base, circle);
  const float radius = LoadF32(base, circle + 12);
  const Vec view = rex::LoadVec3(base, kViewPosition);
  const Vec d{p.x - view.x, p.y - view.y, p.z - view.z};
  if (forward.x * d.x + forward.y * d.y + forward.z * d.z < zero) return;
  if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > LoadF32(base, kFarLimit)) return;

  const Vec h = n.y <= LoadF32(base, kAxisThreshold) ? Vec{zero, one, zero} : Vec{zero, zero, one};
  const Vec u{h.y * n.z - h.z * n.y, h.z * n.x - h.x * n.z, h.x * n.y - h.y * n.x};
  const Vec v0{radius * u.x, radius * u.y, radius * u.z};
  const Vec a = Normalise(base, n);

  const float factor = LoadF32(base, kAngleFactor);
  const float segment = LoadF32(base, kSegmentAngle);
  const float step = LoadF32(base, kStep);
  const float end = LoadF32(base, kLoopEnd);
  float t = zero;
  do {
    const float alpha1 = t * factor;
    const float alpha2 = alpha1 + segment;
    const Vec e1 = RotatedEnd(p, v0, a, one, alpha1);
    const Vec e2 = RotatedEnd(p, v0, a, one, alpha2);
    AppendLine(ctx, base, tag, e1, e2, colour);
    t = t + step;
  } while (t < end);
}

// Stroke text: (tag, text, start position, basis or 0, unused, colour), size in f1.
PPC_FUNC_IMPL(__imp__sub_82103A38) {
  const uint32_t tag = ctx.r3.u32;
  uint32_t text = ctx.r4.u32;
  Vec pen = rex::LoadVec3(base, ctx.r5.u32);
  const uint32_t basis = ctx.r6.u32;
  const uint32_t colour = ctx.r8.u32;
  const float size = static_cast<float>(ctx.f1.f64);
  const Vec x = rex::LoadVec3(base, basis ? basis : kDefaultRowX);
  const Vec y = rex::LoadVec3(base, basis ? basis + 16 : kDefaultRowY);
  const float s = size * LoadF32(base, kGridUnit);
  const float advance = size * LoadF32(base, kCharacterStep);
  for (int8_t c = static_cast<int8_t>(LoadU8(base, text)); c != 0;
       c = static_cast<int8_t>(LoadU8(base, ++text))) {
    const int32_t glyph = GlyphOf(c);
    if (glyph >= 0) {
      for (uint32_t stroke = kStrokeFont + kGlyphSize * static_cast<uint32_t>(glyph);
           LoadU32(base, stroke) != 0; stroke += 4) {
        const float u1 = LoadU8(base, stroke), v1 = LoadU8(base, stroke + 1);
        const float u2 = LoadU8(base, stroke + 2), v2 = LoadU8(base, stroke + 3);
        const float su1 = s * u1, sv1 = s * v1, su2 = s * u2, sv2 = s * v2;
        const Vec a{pen.x - su1 * x.x + sv1 * y.x, pen.y - su1 * x.y + sv1 * y.y,
                    pen.z - su1 * x.z + sv1 * y.z};
        const Vec b{pen.x - su2 * x.x + sv2 * y.x, pen.y - su2 * x.y + sv2 * y.y,
                    pen.z - su2 * x.z + sv2 * y.z};
        AppendLine(ctx, base, tag, a, b, colour);
      }
    }
    pen = {pen.x + advance * x.x, pen.y + advance * x.y, pen.z + advance * x.z};
  }
}
