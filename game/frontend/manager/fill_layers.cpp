// The drawn layers of an interface fill: the base quads, the rising tile column and side strips,
// the level bar with its glow band, and the flicker, level and frame-sequence quads.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/frontend/manager/content_records.h"
#include "game/frontend/manager/manager_internal.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;  // z and e
constexpr uint32_t kHalf = 0x820063D4;                     // c
constexpr uint32_t kBoundLeft = 0x825F7BE0, kBoundRight = 0x825F7BE4;
constexpr uint32_t kInterfaceWidth = 0x82A532C4;
constexpr uint32_t kSharedPoint = 0x82A4F060;
constexpr uint32_t kPhaseFactor = 0x8200F980;

float F(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }

struct Slot {
  float x, y, w, h, a, level;
  explicit Slot(const uint8_t* base, uint32_t slot)
      : x(F(base, slot + kFillX)),
        y(F(base, slot + kFillY)),
        w(F(base, slot + kFillWidth)),
        h(F(base, slot + kFillHeight)),
        a(F(base, slot + kFillColour + 12)),
        level(F(base, slot + kFillLevel)) {}
};

// A frame of an animation of `frames` pictures from a phase: truncated, with a non-negative
// remainder.
uint32_t FrameOf(float phase, int32_t frames) {
  int32_t frame = rex::ppc::TruncToS32(phase) % frames;
  if (frame < 0) frame += frames;
  return static_cast<uint32_t>(frame);
}

void SelectTexture(PPCContext& ctx, uint8_t* base, uint32_t texture) {
  Call(ctx, base, sub_8235AA30, texture);
}

// Vertices of a strip on the guest stack: positions, texture coordinates and (for the
// per-vertex-colour strips) colour records copied from their addresses.
class Strip {
 public:
  Strip(PPCContext& ctx, uint8_t* base, uint32_t count)
      : ctx_(ctx), base_(base), count_(count), frame_(ctx, base, 40 * count + 32) {}
  void Vertex(uint32_t i, float x, float y, float u, float v, uint32_t colour = 0) {
    rex::StoreF32(base_, Positions() + 8 * i, x);
    rex::StoreF32(base_, Positions() + 8 * i + 4, y);
    rex::StoreF32(base_, Coordinates() + 8 * i, u);
    rex::StoreF32(base_, Coordinates() + 8 * i + 4, v);
    if (colour != 0)
      for (uint32_t k = 0; k < 4; ++k)
        rex::StoreU32(base_, Colours() + 16 * i + 4 * k, rex::LoadU32(base_, colour + 4 * k));
  }
  // A place for a colour or an offset of the caller's own.
  uint32_t Scratch() const { return frame_.local(40 * count_); }
  // One colour for all vertices (a quad strip).
  void DrawQuad(uint32_t colour, uint32_t offset) {
    Call(ctx_, base_, sub_8235ADD0, colour, offset, count_, Positions(), Coordinates());
  }
  void DrawColoured(uint32_t offset) {
    Call(ctx_, base_, sub_8235AF58, offset, count_, Positions(), Coordinates(), Colours());
  }

 private:
  uint32_t Positions() const { return frame_.local(0); }
  uint32_t Coordinates() const { return frame_.local(8 * count_); }
  uint32_t Colours() const { return frame_.local(16 * count_); }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t count_;
  rex::ppc::GuestStackFrame frame_;
};

void StorePair(uint8_t* base, uint32_t at, float a, float b) {
  rex::StoreF32(base, at, a);
  rex::StoreF32(base, at + 4, b);
}

// A value computed on the first use and kept in guest data, marked by a bit of a guard word.
float Kept(uint8_t* base, uint32_t guard, uint32_t bit, uint32_t at, float value) {
  const uint32_t marks = rex::LoadU32(base, guard);
  if ((marks & bit) == 0) {
    rex::StoreU32(base, guard, marks | bit);
    rex::StoreF32(base, at, value);
  }
  return F(base, at);
}

// A row loop stops after its first row when its spacing does not move it down (bad data would
// otherwise never end it).
bool Advances(float step) { return step > 0.0f; }

}  // namespace

// Base layer: r3 = slot. Up to five textured quads on the fill rectangle.
PPC_FUNC_IMPL(__imp__sub_821FA240) {
  const uint32_t slot = ctx.r3.u32;
  const Slot s(base, slot);
  const float c = F(base, kHalf);
  const float cx = s.x + s.w * c, cy = s.y + s.h * c;
  const float k1 = F(base, 0x825F7C94), k2 = F(base, 0x8202C4E0), k3 = F(base, 0x82037AE8),
              k4 = F(base, 0x82009594), k5 = F(base, 0x8200FA08), k6 = F(base, 0x82010C1C),
              k7 = F(base, 0x820117C0), a0 = F(base, 0x825F7B4C), k8 = F(base, 0x825F7914),
              k9 = F(base, 0x825F7918), k10 = F(base, 0x825F791C), k11 = F(base, 0x825F7920);
  Call(ctx, base, sub_823564C8, 0u);
  Call(ctx, base, sub_82356540, 0u);
  Call(ctx, base, sub_82356890, 0u);
  Strip q(ctx, base, 4);
  const uint32_t colour = q.Scratch(), offset = q.Scratch() + 16;
  for (uint32_t i = 0; i < 3; ++i)
    rex::StoreU32(base, colour + 4 * i, rex::LoadU32(base, 0x825F7B40 + 4 * i));
  auto rect_uv = [&](uint32_t rect, bool mirrored, float l, float r, float t, float b) {
    const float lu = F(base, rect), tv = F(base, rect + 4), ru = F(base, rect + 8),
                bv = F(base, rect + 12);
    const float u0 = mirrored ? ru : lu, u1 = mirrored ? lu : ru;
    q.Vertex(0, l, t, u0, tv);
    q.Vertex(1, r, t, u1, tv);
    q.Vertex(2, l, b, u0, bv);
    q.Vertex(3, r, b, u1, bv);
  };
  // Quad 1.
  SelectTexture(ctx, base, rex::LoadU32(base, slot + kFillNamedTextures + 12));
  rex::StoreF32(base, colour + 12, a0 * k7);
  rect_uv(0x825F7C30, false, cx, cx + s.w * k1, cy, cy + s.h);
  StorePair(base, offset, s.w * k1 * k2, s.h * k2);
  q.DrawQuad(colour, offset);
  // Quad 2.
  SelectTexture(ctx, base, rex::LoadU32(base, slot + kFillNamedTextures));
  rex::StoreF32(base, colour + 12, s.a * k5);
  const float left = s.x + s.w * k3;
  const float right = (left + s.w) - s.w * k3 * k4;
  const uint32_t corners[4] = {kSharedPoint, 0x825F4E50, 0x825F4E30, 0x825F4E60};
  const float xs[4] = {left, right, left, right}, ys[4] = {s.y, s.y, s.y + s.h, s.y + s.h};
  for (uint32_t v = 0; v < 4; ++v)
    q.Vertex(v, xs[v], ys[v], F(base, corners[v]), F(base, corners[v] + 4));
  q.DrawQuad(colour, kSharedPoint);
  rex::StoreF32(base, colour + 12, s.a);
  // Quad 3.
  if (rex::LoadU8(base, 0x825F7C90) != 0) {
    SelectTexture(ctx, base, rex::LoadU32(base, slot + kFillNamedTextures + 12));
    rect_uv(0x825F7BF0, false, cx, cx + s.w * k5, cy, cy + s.h * k6);
    StorePair(base, offset, -(s.w * k5 * c), -(s.h * k6 * c));
    q.DrawQuad(colour, offset);
  }
  rex::StoreF32(base, colour + 12, s.a * k7);
  // Quads 4 and 5 keep the texture last selected.
  rect_uv(0x825F7C00, true, cx, cx - s.w * k8, cy, cy + s.h * k9);
  StorePair(base, offset, -(s.w * k3), -(s.h * k9 * c));
  q.DrawQuad(colour, offset);
  rect_uv(0x825F7C10, true, cx, cx + s.w * k10, cy, cy + s.h * k11);
  StorePair(base, offset, s.w * k3, s.h * k11 * k2);
  q.DrawQuad(colour, offset);
}

// Rising tile column: r3 = slot, f1 = time.
PPC_FUNC_IMPL(__imp__sub_821FA7A8) {
  const uint32_t slot = ctx.r3.u32;
  const float t = static_cast<float>(ctx.f1.f64);
  const Slot s(base, slot);
  const float z = F(base, kZero), e = F(base, kOne), c = F(base, kHalf);
  const float spacing = Kept(base, 0x82A59E38, 0x01, 0x82A59E34, F(base, 0x82037C4C));
  const float step = s.h * spacing;
  const float tile = s.h * F(base, 0x82004638);
  const float inv = e / tile;
  const float g = F(base, kInterfaceWidth) * F(base, 0x82011808);
  const float b0 = F(base, kBoundLeft), b1 = F(base, kBoundRight);
  const float left = s.w * (c * ((b1 + b0) - g));
  const float right = s.w * (c * ((g + b1) + b0));
  float y = s.h - s.h * s.level;
  float phase = t * F(base, 0x820423E0);
  const float factor = F(base, kPhaseFactor);
  float flip = z, ub = z;
  Strip q(ctx, base, 4);
  while (y < s.h) {
    float bottom = y + tile;
    if (bottom > s.h) {
      ub = inv * (bottom - s.h);
      bottom = s.h;
    }
    const uint32_t frame = FrameOf(phase, 30);
    q.Vertex(0, left, y, e, flip);
    q.Vertex(1, right, y, e, e - flip);
    q.Vertex(2, left, bottom, ub, flip);
    q.Vertex(3, right, bottom, ub, e - flip);
    flip = e - flip;
    SelectTexture(ctx, base, rex::LoadU32(base, 0x82A4A350 + 4 * frame));
    q.DrawQuad(0x825F7B80, slot + kFillX);
    if (!Advances(step)) break;
    y = y + step;
    phase = phase * factor;
  }
}

// Rising side strips: r3 = slot, f1 = time.
PPC_FUNC_IMPL(__imp__sub_821FA980) {
  const uint32_t slot = ctx.r3.u32;
  const float t = static_cast<float>(ctx.f1.f64);
  const Slot s(base, slot);
  const float z = F(base, kZero), e = F(base, kOne);
  const float width = F(base, kInterfaceWidth);
  constexpr uint32_t guard = 0x82A59E54;
  const float mid = Kept(base, guard, 0x01, 0x82A59E50,
                         (F(base, kBoundRight) + F(base, kBoundLeft)) * F(base, kHalf));
  const float d_in = Kept(base, guard, 0x02, 0x82A59E4C, width * F(base, 0x8202C4F0));
  const float d_mid = Kept(base, guard, 0x04, 0x82A59E48, width * F(base, 0x82004638));
  const float d_out = Kept(base, guard, 0x08, 0x82A59E44, width * F(base, 0x82002C04));
  const float v_mid = Kept(base, guard, 0x10, 0x82A59E40,
                           e + ((d_mid - d_in) * F(base, 0x8200D098)) / (d_out - d_in));
  const float spacing = Kept(base, guard, 0x20, 0x82A59E3C, F(base, 0x82037C54));
  const float tile = s.h * F(base, 0x82002C04);
  const float inv = e / tile;
  const float step = s.h * spacing;
  float y = s.h - s.h * s.level;
  float phase = t * F(base, 0x82037C50);
  const float factor = F(base, kPhaseFactor);
  auto next_texture = [&] {
    SelectTexture(ctx, base, rex::LoadU32(base, 0x82A4A518 + 4 * FrameOf(phase, 41)));
    phase = phase * factor;
  };
  next_texture();
  float ub = z;
  Strip q(ctx, base, 6);
  constexpr uint32_t kC1 = 0x82A53280, kC2 = 0x825F7B60;
  auto strip = [&](float sign, float top, float bottom) {
    const float xs[3] = {s.w * (mid + sign * d_in), s.w * (mid + sign * d_mid),
                         s.w * (mid + sign * d_out)};
    const float vs[3] = {e, v_mid, z};
    const uint32_t colours[3] = {kC1, kC2, kC2};
    for (uint32_t k = 0; k < 3; ++k) {
      q.Vertex(2 * k, xs[k], top, e, vs[k], colours[k]);
      q.Vertex(2 * k + 1, xs[k], bottom, ub, vs[k], colours[k]);
    }
    q.DrawColoured(slot + kFillX);
  };
  while (y < s.h) {
    float bottom = y + tile;
    if (bottom > s.h) {
      ub = inv * (bottom - s.h);
      bottom = s.h;
    }
    strip(-1.0f, y, bottom);
    next_texture();
    strip(1.0f, y, bottom);
    if (!Advances(step)) break;
    y = y + step;
  }
}

// Level bar: r3 = slot, f1 = time. The animated bar, its glow band and the textured bar.
PPC_FUNC_IMPL(__imp__sub_821FAD98) {
  const uint32_t slot = ctx.r3.u32;
  const float t = static_cast<float>(ctx.f1.f64);
  const Slot s(base, slot);
  constexpr uint32_t guard = 0x82A59E64;
  const float z = Kept(base, guard, 0x01, 0x82A59E60, F(base, kZero));
  const float e = Kept(base, guard, 0x02, 0x82A59E5C, F(base, kOne));
  const float g = Kept(base, guard, 0x04, 0x82A59E58, (e - z) * F(base, 0x82004638) + z);
  const float kx = F(base, 0x82037AB8);
  const float inset = F(base, kInterfaceWidth) * kx;
  const float x_left = s.w * (inset + F(base, kBoundLeft));
  const float x_right = s.w * (F(base, kBoundRight) - inset);
  const float L = s.level;
  const float y_a = s.h * F(base, 0x82036834);
  const float y_d = s.h * (F(base, kPhaseFactor) - L);
  const float span = y_a - y_d;
  const float cap = s.h * F(base, 0x8202C4B8);
  float y_b, y_c, s_b, s_c;
  if (y_a - cap > y_d + cap) {
    y_b = y_a - cap;
    y_c = y_d + cap;
    s_b = L * ((e * cap) / span);
    s_c = L * ((e * (span - cap)) / span);
  } else {
    const float c = F(base, kHalf);
    y_b = y_c = (y_a + y_d) * c;
    s_b = s_c = L * c;
  }
  const float rows[4] = {y_a, y_b, y_c, y_d};
  const float along[4] = {z, s_b, s_c, L};
  constexpr uint32_t kC3 = 0x82A53290, kC4 = 0x825F7BA0, kC5 = 0x825F7BB0, kC6 = 0x82A532A0,
                     kC7 = 0x825F7BD0;
  {
    SelectTexture(ctx, base,
                  rex::LoadU32(base, 0x82A4A4C8 + 4 * FrameOf(t * F(base, 0x8200F9A0), 20)));
    Strip q(ctx, base, 8);
    const uint32_t colours[4] = {kC3, kC4, kC4, kC3};
    for (uint32_t r = 0; r < 4; ++r) {
      q.Vertex(2 * r, x_left, rows[r], along[r], z, colours[r]);
      q.Vertex(2 * r + 1, x_right, rows[r], along[r], e, colours[r]);
    }
    q.DrawColoured(slot + kFillX);
  }
  {
    const float y_l = s.h * (e - L);
    const float glow_rows[3] = {y_l + s.h * kx, y_l, y_l - cap};
    const float glow_along[3] = {z, g, e};
    const uint32_t colours[3] = {kC3, kC5, kC3};
    Strip q(ctx, base, 6);
    for (uint32_t r = 0; r < 3; ++r) {
      q.Vertex(2 * r, x_left, glow_rows[r], glow_along[r], z, colours[r]);
      q.Vertex(2 * r + 1, x_right, glow_rows[r], glow_along[r], e, colours[r]);
    }
    q.DrawColoured(slot + kFillX);
  }
  {
    SelectTexture(ctx, base, rex::LoadU32(base, slot + kFillNamedTextures + 4));
    Strip q(ctx, base, 8);
    const uint32_t colours[4] = {kC6, kC7, kC7, kC6};
    for (uint32_t r = 0; r < 4; ++r) {
      q.Vertex(2 * r, x_left, rows[r], z, along[r], colours[r]);
      q.Vertex(2 * r + 1, x_right, rows[r], e, along[r], colours[r]);
    }
    q.DrawColoured(slot + kFillX);
  }
}

// Flicker layer: r3 = slot. Its height and alpha follow one step of the slot's generator.
PPC_FUNC_IMPL(__imp__sub_821FB3D8) {
  const uint32_t slot = ctx.r3.u32;
  const Slot s(base, slot);
  AddShiftGenerator gen{rex::LoadU32(base, slot + kFillGeneratorA),
                        rex::LoadU32(base, slot + kFillGeneratorB)};
  const uint32_t r = gen.Step();
  rex::StoreU32(base, slot + kFillGeneratorA, gen.a);
  rex::StoreU32(base, slot + kFillGeneratorB, gen.b);
  const uint32_t v = 150 + r % 105;
  const float ks = F(base, 0x82010EF0);
  const float f = std::fma(static_cast<float>(v) * ks, F(base, 0x82037AB8), F(base, 0x8202C504));
  const float w_bits = static_cast<float>((v << 4) | (v >> 4));
  const float alpha = s.a * (F(base, 0x8202C4B0) + F(base, 0x820163A4) * (ks * w_bits));
  const float kx = F(base, 0x8202C4F0), kw = F(base, 0x82009594);
  const float x_left = s.x + s.w * kx;
  const float x_right = (s.w + x_left) - (s.w * kx) * kw;
  const float top = s.y + F(base, 0x82037AC4) * (s.h * f);
  const float bottom = s.y + s.h;
  const float c0 = F(base, kZero), c1 = F(base, kOne);
  Strip q(ctx, base, 4);
  const uint32_t colour = q.Scratch();
  for (uint32_t i = 0; i < 3; ++i)
    rex::StoreU32(base, colour + 4 * i, rex::LoadU32(base, 0x825F7B30 + 4 * i));
  rex::StoreF32(base, colour + 12, alpha);
  SelectTexture(ctx, base, rex::LoadU32(base, 0x82A4A4C4));
  q.Vertex(0, x_left, top, c1, c0);
  q.Vertex(1, x_right, top, c1, c1);
  q.Vertex(2, x_left, bottom, c0, c0);
  q.Vertex(3, x_right, bottom, c0, c1);
  q.DrawQuad(colour, kSharedPoint);
}

namespace {

// The level and sequence quads span from the bottom edge up to the level line.
struct LevelQuad {
  float x_left, x_right, top, bottom;
  LevelQuad(const uint8_t* base, const Slot& s, uint32_t inset) {
    const float kx = F(base, inset), kw = F(base, 0x82009594);
    x_left = s.x + s.w * kx;
    x_right = (s.w + x_left) - (s.w * kx) * kw;
    bottom = s.y + s.h;
    top = bottom - s.level * s.h;
  }
};

void LevelColour(uint8_t* base, uint32_t to, bool last_is_one) {
  const float c1 = F(base, kOne);
  rex::StoreF32(base, to, c1);
  rex::StoreF32(base, to + 4, F(base, 0x82037C5C));
  rex::StoreF32(base, to + 8, F(base, 0x82037C58));
  rex::StoreF32(base, to + 12, last_is_one ? c1 : F(base, 0x82037C5C));
}

}  // namespace

// Level layer: r3 = slot.
PPC_FUNC_IMPL(__imp__sub_821FB608) {
  const uint32_t slot = ctx.r3.u32;
  const Slot s(base, slot);
  Call(ctx, base, sub_82356420, 1u);
  const LevelQuad g(base, s, 0x825F7C9C);
  SelectTexture(ctx, base, rex::LoadU32(base, 0x82A4A44C));
  if (rex::LoadU8(base, 0x825F7C98) == 0) return;
  const float c0 = F(base, kZero), c1 = F(base, kOne);
  const float ul = F(base, 0x82037C64), ur = F(base, 0x82037C60);
  Strip q(ctx, base, 4);
  const uint32_t colour = q.Scratch(), offset = q.Scratch() + 16;
  LevelColour(base, colour, false);
  StorePair(base, offset, c0, c0);
  q.Vertex(0, g.x_left, g.bottom, ul, c0);
  q.Vertex(1, g.x_right, g.bottom, ur, c0);
  q.Vertex(2, g.x_left, g.top, ul, c1);
  q.Vertex(3, g.x_right, g.top, ur, c1);
  q.DrawQuad(colour, offset);
}

// Frame-sequence layer: r3 = slot. The cycle timer picks one of the 25 frame textures (a frame
// number outside them is held at the nearest).
PPC_FUNC_IMPL(__imp__sub_821FB7A0) {
  const uint32_t slot = ctx.r3.u32;
  const float c0 = F(base, kZero), c1 = F(base, kOne);
  const float duration = F(base, slot + kFillDuration);
  if (!(duration > c0)) return;
  const Slot s(base, slot);
  const float q_ratio = F(base, slot + kFillTimer) / duration;
  const int32_t n = rex::ppc::TruncToS32(q_ratio * F(base, 0x8200F97C));
  const int64_t index = std::clamp<int64_t>(-int64_t{n}, 0, kFillFrameTextureCount - 1);
  const uint32_t texture =
      rex::LoadU32(base, slot + kFillFrameTextures + 4 * static_cast<uint32_t>(index));
  const LevelQuad g(base, s, 0x82037AE8);
  Call(ctx, base, sub_82356420, 1u);
  SelectTexture(ctx, base, texture);
  const float inset = F(base, 0x825F7CA0);
  Strip q(ctx, base, 4);
  const uint32_t colour = q.Scratch(), offset = q.Scratch() + 16;
  LevelColour(base, colour, true);
  StorePair(base, offset, c0, c0);
  q.Vertex(0, g.x_left, g.bottom, inset, c1);
  q.Vertex(1, g.x_right, g.bottom, c1 - inset, c1);
  q.Vertex(2, g.x_left, g.top, inset, c0);
  q.Vertex(3, g.x_right, g.top, c1 - inset, c0);
  q.DrawQuad(colour, offset);
}
