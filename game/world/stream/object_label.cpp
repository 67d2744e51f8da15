// A world object's floating label: the label text and a name at a point above the object and a
// pole from them towards it, projected with the current view, faded and drawn at once.
#include "game/world/racers/player_record.h"
#include "game/world/stream/hud_element.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kViewWord = 0x82923DF4;
// `ViewProjection` fields.
constexpr uint32_t kMatrix = 0, kViewA = 72, kViewB = 80, kViewC = 84, kWidth = 120, kHeight = 124,
                   kNear = 132, kFar = 136;
constexpr uint32_t kLift = 0x826B2134;
constexpr uint32_t kNameBuffer = 0x8276F858;
constexpr uint32_t kTextColour = 0x825E6AD0, kBackColour = 0x825E6B10;
constexpr uint32_t kSecondFont = 0x82825BE8;
constexpr uint32_t kTextCallbackEntry = 2;

constexpr uint32_t kDepthScale = 0x82010C2C, kSizeScale = 0x8200FA08, kSizeMax = 0x8200EC70,
                   kHeightScale = 0x82010C28, kHalf = 0x820063D4, kMargin = 0x8202C4E0;
constexpr uint32_t kFadeEnd = 0x8200D650, kFadeRate = 0x82009594, kFadeOutStart = 0x82010C1C,
                   kFadeFloor = 0x8200ED80;
constexpr uint32_t kMinSize = 0x8200F974, kTextPair = 0x8200D878;
constexpr uint32_t kPoleShift = 0x8200F990, kPoleInset = 0x8200D858;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

}  // namespace

// Object label with pole. r4 = world point, r5 = label text, r7 = `PlayerRecord` or 0,
// f1 = fade input, f2 = horizontal alignment of the label text.
PPC_FUNC_IMPL(__imp__sub_820BE1D0) {
  const uint32_t point = ctx.r4.u32, text = ctx.r5.u32, player = ctx.r7.u32;
  const float fade = static_cast<float>(ctx.f1.f64), align = static_cast<float>(ctx.f2.f64);
  if (player != 0) {
    const race_world::PlayerRef p(player);
    if (race_world::kStandsFirst.Load(base, p) == 0 ||
        race_world::kEventExclusion.Load(base, p) == 0) {
      return;
    }
  }
  const uint32_t view = LoadU32(base, kViewWord);
  const float wf = static_cast<float>(static_cast<int32_t>(LoadU32(base, view + kWidth)));
  const float hf = static_cast<float>(static_cast<int32_t>(LoadU32(base, view + kHeight)));
  const float a = F(base, view + kViewA), bv = F(base, view + kViewB), c = F(base, view + kViewC);
  const float k3 = ((c / wf) * a) * hf;
  const float x = F(base, point), y = F(base, point + 4), z = F(base, point + 8);
  auto m = [&](uint32_t i) { return F(base, view + kMatrix + 4 * i); };
  const float px = ((m(12) + x * m(0)) + y * m(4)) + z * m(8);
  const float py = ((m(13) + x * m(1)) + y * m(5)) + z * m(9);
  const float pz = ((m(14) + x * m(2)) + y * m(6)) + z * m(10);
  const float near = F(base, view + kNear), far = F(base, view + kFar);
  if (!(near < pz && pz < far)) return;

  const float one = F(base, kOne), zero = F(base, kZero);
  const float iz = one / pz;
  const float r = (pz - one) * F(base, kDepthScale) + one;
  const float xs = (px * iz) * wf, ys = (py * iz) * hf;
  float sx = (wf * ((bv * r) * iz)) * F(base, kSizeScale);
  if (sx > F(base, kSizeMax)) sx = F(base, kSizeMax);
  float sy = (k3 * sx) * F(base, kHeightScale);
  const float pole = (((c * iz) * F(base, kLift)) * hf) * F(base, kHalf);
  const float ym = ys - sy;
  const float margin = F(base, kMargin), half = F(base, kHalf);
  if (xs < sx * margin || ym < sy * margin || xs > wf + sx * half || ym > hf + sy * half) return;

  ppc::Call(ctx, base, sub_823567F0, pz, near, far);

  ppc::GuestStackFrame frame(ctx, base, 256);
  const uint32_t text_colour = frame.local(0), back_colour = frame.local(16),
                 position = frame.local(32), alignment = frame.local(40), pair = frame.local(48),
                 size = frame.local(56), element = frame.local(64), block = frame.local(128);
  for (uint32_t i = 0; i < 16; i += 4) {
    StoreU32(base, text_colour + i, LoadU32(base, kTextColour + i));
    StoreU32(base, back_colour + i, LoadU32(base, kBackColour + i));
  }
  float opacity = one;
  const float fade_end = F(base, kFadeEnd);
  if (fade < fade_end) {
    if (fade < half) opacity = fade * F(base, kFadeRate);
    if (fade > F(base, kFadeOutStart)) opacity = (fade_end - fade) * F(base, kFadeRate);
    if (opacity < F(base, kFadeFloor)) opacity = zero;
  } else {
    opacity = zero;
  }
  StoreF32(base, text_colour + 12, opacity);
  StoreF32(base, back_colour + 12, opacity);

  if (sy < F(base, kMinSize)) sy = F(base, kMinSize);
  const float y0 = ym - sy;
  const float h = sy * F(base, kFadeRate);
  const float v = F(base, kTextPair);
  StoreF32(base, pair, v);
  StoreF32(base, pair + 4, v);
  auto text_element = [&](float align_x, float align_y, uint32_t colour, uint32_t content) {
    StoreF32(base, position, xs);
    StoreF32(base, position + 4, y0);
    StoreF32(base, alignment, align_x);
    StoreF32(base, alignment + 4, align_y);
    ppc::Call(ctx, base, sub_82352FC8, element, position, alignment, colour, colour,
              LoadU32(base, kSecondFont), content, pair, kTextCallbackEntry, h);
    hud_element::DrawNow(ctx, base, element, block);
  };
  text_element(align, zero, text_colour, text);
  text_element(zero, one, back_colour, kNameBuffer);

  StoreF32(base, position, (xs - F(base, kPoleShift)) - F(base, kPoleInset));
  StoreF32(base, position + 4, (y0 - v * h) - F(base, kPoleInset));
  StoreF32(base, alignment, zero);
  StoreF32(base, alignment + 4, zero);
  StoreF32(base, size, F(base, kFadeRate));
  StoreF32(base, size + 4, (h + pole) + sy);
  ppc::Call(ctx, base, sub_8235FA78, element, position, alignment, size, back_colour);
  hud_element::DrawNow(ctx, base, element, block);
}
