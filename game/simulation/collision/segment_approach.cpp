// Closest approach of two segments in a plane: the nearest of the four end-point projections,
// with the points and their parameters along each segment; near-perpendicular pairs are refused.
#include <cmath>

#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// Image constants.
constexpr uint32_t kFirstEnd = 0x82000B30;
constexpr uint32_t kSecondEnd = 0x82000B34;
constexpr uint32_t kRefuseLow = 0x8200ED28;
constexpr uint32_t kRefuseHigh = 0x8203BE44;
constexpr uint32_t kRefused = 0x8203C3D4;
constexpr uint32_t kClampHigh = 0x8200ED18;  // double
constexpr uint32_t kClampLow = 0x8200F9C0;   // double

struct P2 {
  float x, y;
};

P2 Load2(const uint8_t* base, uint32_t a) { return {LoadF32(base, a), LoadF32(base, a + 4)}; }
void Store2(uint8_t* base, uint32_t a, P2 p) {
  StoreF32(base, a, p.x);
  StoreF32(base, a + 4, p.y);
}
float Dot2(P2 a, P2 b) { return a.x * b.x + a.y * b.y; }
P2 Sub(P2 a, P2 b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

// r3 = P0, r4 = P1, r5 = Q0, r6 = Q1, r7/r8 = nearest points on segments 1 and 2, r9/r10 =
// their parameters. Answers the distance, or the image's refusal value writing nothing.
PPC_FUNC_IMPL(__imp__sub_8223B8E8) {
  const P2 p0 = Load2(base, ctx.r3.u32), p1 = Load2(base, ctx.r4.u32);
  const P2 q0 = Load2(base, ctx.r5.u32), q1 = Load2(base, ctx.r6.u32);
  const uint32_t out1 = ctx.r7.u32, out2 = ctx.r8.u32, par1 = ctx.r9.u32, par2 = ctx.r10.u32;
  const P2 d1 = Sub(p1, p0), d2 = Sub(q1, q0);
  const float k = std::fmaf(d1.y, d2.y, d1.x * d2.x);
  if (!(k > LoadF32(base, kRefuseHigh)) && !(k < LoadF32(base, kRefuseLow))) {
    ctx.f1.f64 = LoadF32(base, kRefused);
    return;
  }
  const float c1 = LoadF32(base, kSecondEnd);
  const float first = LoadF32(base, kFirstEnd);
  const float inv1 = c1 / Dot2(d1, d1), inv2 = c1 / Dot2(d2, d2);
  auto clamp = [&](float t) {
    if (t - c1 >= 0) t = static_cast<float>(LoadF64(base, kClampHigh));
    if (!(t >= 0)) t = static_cast<float>(LoadF64(base, kClampLow));
    return t;
  };
  bool any = false;
  float best = 0;
  auto offer = [&](P2 a, P2 b, float ta, float tb) {
    const P2 d = Sub(b, a);
    const float q = Dot2(d, d);
    if (any && !(q < best)) return;
    any = true;
    best = q;
    Store2(base, out1, a);
    Store2(base, out2, b);
    StoreF32(base, par1, ta);
    StoreF32(base, par2, tb);
  };
  for (uint32_t i = 0; i < 2; ++i) {
    const P2 q = i == 0 ? q0 : q1;
    const float t = clamp(Dot2(Sub(q, p0), d1) * inv1);
    offer({p0.x + t * d1.x, p0.y + t * d1.y}, q, t, i == 0 ? first : c1);
  }
  for (uint32_t i = 0; i < 2; ++i) {
    const P2 p = i == 0 ? p0 : p1;
    const float u = clamp(Dot2(Sub(p, q0), d2) * inv2);
    offer(p, {q0.x + u * d2.x, q0.y + u * d2.y}, i == 0 ? first : c1, u);
  }
  ctx.f1.f64 = std::sqrt(best);
}
