// The overhead markers' building blocks: the marker triangle, the glow triangle laid over it,
// the badge quad and the short text label, each drawn at once through the 2D layer.
#include "game/world/stream/hud_element.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kTriangleWidth = 0x8202C4F8, kTriangleHeight = 0x820063D4;
constexpr uint32_t kBadgeSize = 0x8200FA08;
constexpr uint32_t kLabelMinSize = 0x8200F974, kLabelHeight = 0x82009594;
constexpr uint32_t kLabelShift = 0x82010C24;
constexpr uint32_t kLabelPlain = 0x82010C20, kLabelStyled = 0x8200D878;
constexpr uint32_t kFontWord = 0x82825BEC;
constexpr uint32_t kTextCallbackEntry = 2;
constexpr uint32_t kGlowTextureWord = 8508;

struct Point {
  float x, y;
};

// Blend state, texture, the sampling switch and the vertices of one strip of 3 or 4 points.
void DrawStrip(PPCContext& ctx, uint8_t* base, uint32_t blend, uint32_t texture, uint32_t colour,
               const Point* positions, const Point* uvs, uint32_t count) {
  ppc::GuestStackFrame frame(ctx, base, 72);
  const uint32_t at = frame.local(0), uv = frame.local(32), offset = frame.local(64);
  for (uint32_t i = 0; i < count; ++i) {
    StoreF32(base, at + 8 * i, positions[i].x);
    StoreF32(base, at + 8 * i + 4, positions[i].y);
    StoreF32(base, uv + 8 * i, uvs[i].x);
    StoreF32(base, uv + 8 * i + 4, uvs[i].y);
  }
  StoreU32(base, offset, LoadU32(base, kZero));
  StoreU32(base, offset + 4, LoadU32(base, kZero));
  ppc::Call(ctx, base, sub_82356420, blend);
  ppc::Call(ctx, base, sub_8235AA30, texture);
  ppc::Call(ctx, base, sub_82356890, 1u);
  ppc::Call(ctx, base, sub_8235ADD0, colour, offset, count, at, uv);
}
void Triangle(PPCContext& ctx, uint8_t* base, uint32_t blend, uint32_t texture, uint32_t centre,
              uint32_t colour, float width, float height, bool glow) {
  const float x = LoadF32(base, centre), y = LoadF32(base, centre + 4);
  const float a = width * LoadF32(base, kTriangleWidth),
              b = height * LoadF32(base, kTriangleHeight);
  const float k0 = LoadF32(base, kZero), k1 = LoadF32(base, kOne);
  const Point positions[3] = {{x - a, y - b}, {x + a, y - b}, {x, y + b}};
  const Point marker[3] = {{k1, k0}, {k0, k1}, {k0, k0}};
  const Point lit[3] = {{k1, k0}, {k1, k1}, {k0, k1}};
  DrawStrip(ctx, base, blend, texture, colour, positions, glow ? lit : marker, 3);
}

}  // namespace

// Marker triangle. r4 = texture, r5 = centre, r6 = colour, f1, f2 = width and height factors.
PPC_FUNC_IMPL(__imp__sub_820BDDD0) {
  Triangle(ctx, base, 0, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, static_cast<float>(ctx.f1.f64),
           static_cast<float>(ctx.f2.f64), false);
}

// Glow triangle over the marker. r3 = record holding the texture at +8508, r4 = centre,
// r5 = colour, f1, f2 = width and height factors.
PPC_FUNC_IMPL(__imp__sub_820BDFC8) {
  Triangle(ctx, base, 1, LoadU32(base, ctx.r3.u32 + kGlowTextureWord), ctx.r4.u32, ctx.r5.u32,
           static_cast<float>(ctx.f1.f64), static_cast<float>(ctx.f2.f64), true);
}

// Badge quad: the right edge follows f1, the other three f2. r4 = texture, r5 = anchor,
// r6 = colour, f1 = length to the right, f2 = size of the other sides.
PPC_FUNC_IMPL(__imp__sub_820BDEC8) {
  const uint32_t anchor = ctx.r5.u32;
  const float x = LoadF32(base, anchor), y = LoadF32(base, anchor + 4);
  const float c = LoadF32(base, kBadgeSize);
  const float f1 = static_cast<float>(ctx.f1.f64), f2 = static_cast<float>(ctx.f2.f64);
  const float right = x + c * f1, left = x - c * f2, low = y - c * f2, high = y + c * f2;
  const float k0 = LoadF32(base, kZero), k1 = LoadF32(base, kOne);
  const Point positions[4] = {{right, low}, {right, high}, {left, low}, {left, high}};
  const Point uvs[4] = {{k1, k0}, {k1, k1}, {k0, k0}, {k0, k1}};
  DrawStrip(ctx, base, 0, ctx.r4.u32, ctx.r6.u32, positions, uvs, 4);
}

// Text label: placed above the anchor, built as a free-standing text element and drawn at once
// by its draw callback. r4 = anchor, r5 = top-left output, r6 = colour, r7 = text,
// r8 = style byte, f2 = text size, f3 = alignment fraction.
PPC_FUNC_IMPL(__imp__sub_820BE0C0) {
  const uint32_t anchor = ctx.r4.u32, out = ctx.r5.u32, colour = ctx.r6.u32, text = ctx.r7.u32;
  const bool styled = ctx.r8.u8 != 0;
  float size = static_cast<float>(ctx.f2.f64);
  const float alignment = static_cast<float>(ctx.f3.f64);
  if (LoadF32(base, kLabelMinSize) > size) size = LoadF32(base, kLabelMinSize);
  const float height = LoadF32(base, kLabelHeight) * size;
  StoreF32(base, out, LoadF32(base, anchor) - LoadF32(base, kLabelShift));
  StoreF32(base, out + 4, (LoadF32(base, anchor + 4) - height) - LoadF32(base, kOne));

  ppc::GuestStackFrame frame(ctx, base, 160);
  const uint32_t pair = frame.local(0), align = frame.local(8), element = frame.local(16),
                 block = frame.local(112);
  const float v = LoadF32(base, styled ? kLabelStyled : kLabelPlain);
  StoreF32(base, pair, v);
  StoreF32(base, pair + 4, v);
  StoreF32(base, align, alignment);
  StoreU32(base, align + 4, LoadU32(base, kZero));
  // The callback entry is the first stack argument; the height goes in f1.
  ppc::Call(ctx, base, sub_82352780, element, out, align, colour, colour, LoadU32(base, kFontWord),
            text, pair, kTextCallbackEntry, height);
  hud_element::DrawNow(ctx, base, element, block);
}
