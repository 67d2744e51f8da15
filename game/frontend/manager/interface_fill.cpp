// Interface fills and outline markers in menu movies' clip areas: the fill slots with their
// requests, start-up and per-frame level ramp, the markers that open, stay and close, the
// shared outline bounding box, and the reset of all content records.
#include <algorithm>
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/manager/content_records.h"
#include "game/frontend/manager/manager_internal.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34, kRest = 0x8200D098;
constexpr uint32_t kClock = 0x82846660;  // `MainGameObject` +128
constexpr uint32_t kFrameTimer = main_game::kMainGameObject + main_game::kFrameTimeRecord;
constexpr uint32_t kLevelThreshold = 0x82036734;
constexpr uint32_t kTextureSetWord = 0x82879670;  // `MainGameObject` +0x33090
constexpr uint32_t kNamedTextures[4] = {0x82037D48, 0x82037D34, 0x8202B838, 0x82037D2C};
constexpr uint32_t kFrameNameFormat = 0x8203423C;

// Marker constants.
constexpr uint32_t kFrameRateByte = 0x82821794;
constexpr uint32_t kFrameRateA = 0x8200F9A0, kFrameRateB = 0x82037D70;
constexpr uint32_t kMarkerCx = 0x820063D4, kMarkerKw = 0x82010C1C, kMarkerKh = 0x8200F9CC,
                   kMarkerUb = 0x82037AB8, kMarkerDu = 0x825F7924, kMarkerDv = 0x825F7928;
constexpr uint32_t kColourA = 0x825F7C70, kColourB = 0x825F7C60, kColourC = 0x825F7C50,
                   kColourD = 0x825F7C40;
constexpr uint32_t kMarkerU0 = 0x82A53258, kMarkerV0 = 0x82A5325C;
constexpr uint32_t kCycleSwitch = 0x82A5321F;
constexpr uint32_t kColumnTextures = 0x82A4A518, kLowerTextures = 0x82A4A4C8;
constexpr uint32_t kCounterWrap = 820;

float F(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }

uint32_t FillSlot(uint32_t index) { return kFillSlots + kFillSlotSize * index; }
uint32_t Marker(uint32_t index) { return kMarkers + kMarkerSize * index; }

float FrameStep(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_8210B3C8, kFrameTimer).f32();
}

void SlotGeneratorStep(uint8_t* base, uint32_t slot) {
  AddShiftGenerator gen{rex::LoadU32(base, slot + kFillGeneratorA),
                        rex::LoadU32(base, slot + kFillGeneratorB)};
  gen.Step();
  rex::StoreU32(base, slot + kFillGeneratorA, gen.a);
  rex::StoreU32(base, slot + kFillGeneratorB, gen.b);
}

// The per-frame steps of a size over n frames, by two refinements of the reciprocal of n. A
// count below 1 counts as 1, so the marker reaches its end size in one frame.
void SetSteps(uint8_t* base, uint32_t marker, int32_t frames) {
  const float c1 = F(base, kOne);
  const float n = static_cast<float>(std::max(frames, 1));
  const float e0 = 1.0f / n;
  const float e1 = e0 * (c1 + (c1 - n * e0));
  const float e2 = e1 * (c1 + (c1 - n * e1));
  rex::StoreF32(base, marker + kMarkerWidthStep, F(base, marker + kMarkerWidth) * e2);
  rex::StoreF32(base, marker + kMarkerHeightStep, F(base, marker + kMarkerHeight) * e2);
}

int32_t FramesOf(const uint8_t* base, float duration) {
  const float rate = F(base, rex::LoadU8(base, kFrameRateByte) == 0 ? kFrameRateA : kFrameRateB);
  return rex::ppc::TruncToS32(static_cast<float>(duration * rate));
}

void StoreVertex(uint8_t* base, uint32_t at, float x, float y) {
  rex::StoreF32(base, at, x);
  rex::StoreF32(base, at + 4, y);
}

void DrawMarker(PPCContext& ctx, uint8_t* base, uint32_t m) {
  uint32_t counter = rex::LoadU32(base, m + kMarkerCounter) + 1;
  if (counter >= kCounterWrap) counter = 0;
  rex::StoreU32(base, m + kMarkerCounter, counter);
  const float c0 = F(base, kZero), c1 = F(base, kOne), cx = F(base, kMarkerCx);
  const float a = cx * F(base, m + kMarkerCurrentWidth);
  const float h = F(base, m + kMarkerCurrentHeight);
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t origin = frame.local(0);
  StoreVertex(base, origin, std::fma(F(base, m + kMarkerWidth), cx, F(base, m + kMarkerX)),
              F(base, m + kMarkerY) + F(base, m + kMarkerHeight));
  Call(ctx, base, sub_82356420, 1u);

  // Column strip.
  const float u0 = F(base, kMarkerU0), v0 = F(base, kMarkerV0);
  const float du = F(base, kMarkerDu), dv = F(base, kMarkerDv);
  const float column_pos[6][2] = {{-a, -h}, {-a, c0}, {c0, -h}, {c0, c0}, {a, -h}, {a, c0}};
  const float column_uv[6][2] = {{u0, v0},           {u0, v0 + dv}, {u0 + du, v0},
                                 {u0 + du, v0 + dv}, {u0, v0},      {u0, v0 + dv}};
  const uint32_t column_colours[6] = {kColourA, kColourB, kColourA, kColourB, kColourA, kColourB};
  auto draw_strip = [&](const float(*p)[2], const float(*t)[2], const uint32_t* c) {
    rex::ppc::GuestStackFrame strip_frame(ctx, base, 6 * 16 + 6 * 16);
    const uint32_t ps = strip_frame.local(0), ts = strip_frame.local(48),
                   cs = strip_frame.local(96);
    for (uint32_t v = 0; v < 6; ++v) {
      StoreVertex(base, ps + 8 * v, p[v][0], p[v][1]);
      StoreVertex(base, ts + 8 * v, t[v][0], t[v][1]);
      for (uint32_t k = 0; k < 4; ++k)
        rex::StoreU32(base, cs + 16 * v + 4 * k, rex::LoadU32(base, c[v] + 4 * k));
    }
    Call(ctx, base, sub_8235AF58, origin, 6u, ps, ts, cs);
  };
  Call(ctx, base, sub_8235AA30, rex::LoadU32(base, kColumnTextures + 4 * (counter % 41)));
  draw_strip(column_pos, column_uv, column_colours);

  // Lower strips.
  const float a2 = a * F(base, kMarkerKw), h2 = h * F(base, kMarkerKh);
  const float ub = F(base, kMarkerUb);
  Call(ctx, base, sub_8235AA30, rex::LoadU32(base, kLowerTextures + 4 * (counter % 20)));
  const uint32_t lower_colours[6] = {kColourC, kColourC, kColourC, kColourD, kColourC, kColourC};
  const float first_pos[6][2] = {{-a2, -h}, {-a2, h2}, {c0, -h}, {c0, h2}, {a2, -h}, {a2, h2}};
  const float first_uv[6][2] = {{c1, c0}, {ub, c0}, {c1, cx}, {ub, cx}, {c1, c1}, {ub, c1}};
  const float second_pos[6][2] = {{-a2, c0}, {-a2, h2}, {c0, c0}, {c0, h2}, {a2, c0}, {a2, h2}};
  const float second_uv[6][2] = {{c0, c0}, {ub, c0}, {c0, cx}, {ub, cx}, {c0, c1}, {ub, c1}};
  draw_strip(first_pos, first_uv, lower_colours);
  draw_strip(second_pos, second_uv, lower_colours);
  Call(ctx, base, sub_82356420, 0u);
}

}  // namespace

namespace front_end_manager {

Box OutlineBox(const uint8_t* base, uint32_t outline, uint32_t transform) {
  float m[6];
  for (uint32_t i = 0; i < 6; ++i) m[i] = rex::LoadF32(base, transform + 4 * i);
  const uint32_t points = rex::LoadU32(base, outline);
  const int16_t count = static_cast<int16_t>(rex::LoadU16(base, outline + 4));
  auto map = [&](uint32_t k, float& x, float& y) {
    const float px = rex::LoadF32(base, points + 8 * k),
                py = rex::LoadF32(base, points + 8 * k + 4);
    x = (m[0] * px + m[4]) + m[2] * py;
    y = m[3] * py + (m[1] * px + m[5]);
  };
  Box box;
  map(0, box.min_x, box.min_y);
  box.max_x = box.min_x;
  box.max_y = box.min_y;
  for (int16_t k = 1; k < count; ++k) {
    float x, y;
    map(static_cast<uint32_t>(k), x, y);
    if (x <= box.min_x) box.min_x = x;
    if (x > box.max_x) box.max_x = x;
    if (y <= box.min_y) box.min_y = y;
    if (y > box.max_y) box.max_y = y;
  }
  return box;
}

void ResetMarkers(uint8_t* base) {
  const uint32_t rest = rex::LoadU32(base, kRest), zero = rex::LoadU32(base, kZero);
  for (uint32_t i = 0; i < kMarkerCount; ++i) {
    const uint32_t m = Marker(i);
    for (uint32_t off : {24u, 28u}) rex::StoreU32(base, m + off, rest);
    for (uint32_t off :
         {kMarkerCurrentWidth, kMarkerCurrentHeight, kMarkerWidthStep, kMarkerHeightStep})
      rex::StoreU32(base, m + off, zero);
    for (uint32_t off : {kMarkerOpening, kMarkerClosing, kMarkerCounter})
      rex::StoreU32(base, m + off, 0);
    rex::StoreU32(base, m + kMarkerState, kMarkerFree);
  }
}

}  // namespace front_end_manager

// Fill frame: r3 = `InterfaceFillSlot`. The level moves toward its target over one ramp
// duration; then the layers are drawn in their fixed order.
PPC_FUNC_IMPL(__imp__sub_821FF008) {
  const uint32_t slot = ctx.r3.u32;
  const float t = F(base, kClock);
  const float reset = F(base, kZero);
  bool ramped = false;
  const float target = F(base, slot + kFillTarget);
  float level = F(base, slot + kFillLevel);
  const float duration = F(base, slot + kFillDuration);
  const float height = F(base, slot + kFillHeight);
  bool land = true;
  if (target > level) {
    // A slot without height cannot ramp (the rise would divide zero by zero): it lands.
    if (duration > reset && height != 0.0f) {
      if (rex::LoadU8(base, slot + kFillRestart) != 0) {
        rex::StoreF32(base, slot + kFillRiseRate, (target - level) * height);
        rex::StoreU8(base, slot + kFillRestart, 0);
      }
      const float dt = FrameStep(ctx, base);
      const float rate = F(base, slot + kFillRiseRate);
      level = level + (dt * (rate / duration)) / height;
      ramped = true;
      SlotGeneratorStep(base, slot);
      SlotGeneratorStep(base, slot);
      const float dt2 = FrameStep(ctx, base);
      float timer = F(base, slot + kFillTimer) + dt2;
      if (timer > duration) timer = reset;
      rex::StoreF32(base, slot + kFillTimer, timer);
      land = false;
    } else {
      rex::StoreF32(base, slot + kFillTimer, reset);
    }
  } else {
    rex::StoreF32(base, slot + kFillTimer, reset);
    rex::StoreU8(base, slot + kFillRestart, 1);
  }
  if (land) level = target;
  rex::StoreF32(base, slot + kFillLevel, level);

  Call(ctx, base, sub_82356420, 0u);
  Call(ctx, base, sub_821FA240, slot);
  if (level < F(base, kLevelThreshold)) return;
  Call(ctx, base, sub_82356420, 1u);
  if (ramped) Call(ctx, base, sub_821FB3D8, slot);
  for (PPCFunc* layer : {sub_821FA7A8, sub_821FA980, sub_821FAD98, sub_821FB608, sub_821FB7A0})
    Call(ctx, base, layer, slot, t);
  Call(ctx, base, sub_82356420, 0u);
}

// Fill request: r3 = outline, r4 = transform, r5 = colour, r6 = parameters (+0 target level,
// +4 ramp duration, +8 slot index). Indexes outside the four slots are ignored.
PPC_FUNC_IMPL(__imp__sub_821FFC60) {
  const uint32_t colour = ctx.r5.u32, params = ctx.r6.u32;
  const Box box = OutlineBox(base, ctx.r3.u32, ctx.r4.u32);
  const int8_t index = static_cast<int8_t>(rex::LoadU8(base, params + 8));
  if (index < 0 || index >= static_cast<int8_t>(kFillSlotCount)) return;
  const uint32_t slot = FillSlot(static_cast<uint32_t>(index));
  for (uint32_t k = 0; k < 4; ++k)
    rex::StoreU32(base, slot + kFillColour + 4 * k, rex::LoadU32(base, colour + 4 * k));
  rex::StoreF32(base, slot + kFillX, box.min_x);
  rex::StoreF32(base, slot + kFillY, box.min_y);
  rex::StoreF32(base, slot + kFillWidth, box.max_x - box.min_x);
  rex::StoreF32(base, slot + kFillHeight, box.max_y - box.min_y);
  rex::StoreU32(base, slot + kFillTarget, rex::LoadU32(base, params));
  rex::StoreU32(base, slot + kFillDuration, rex::LoadU32(base, params + 4));
  Call(ctx, base, sub_821FF008, slot);
}

// Fill slot initialiser: r3 = slot; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_821FEE90) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t zero = rex::LoadU32(base, kZero);
  for (uint32_t off : {kFillTarget, kFillLevel, kFillDuration, kFillRiseRate, kFillTimer})
    rex::StoreU32(base, slot + off, zero);
  for (uint32_t k = 0; k < 4; ++k) rex::StoreU32(base, slot + kFillColour + 4 * k, zero);
  rex::StoreU8(base, slot + kFillRestart, 1);
  const uint32_t n = static_cast<uint32_t>(rex::ppc::TruncToS32(F(base, kClock)));
  rex::StoreU32(base, slot + kFillGeneratorB, n);
  rex::StoreU32(base, slot + kFillGeneratorA, ~n);
  const uint32_t textures = rex::LoadU32(base, kTextureSetWord);
  for (uint32_t k = 0; k < 4; ++k)
    rex::StoreU32(base, slot + kFillNamedTextures + 4 * k,
                  Call(ctx, base, sub_820A58C8, textures, kNamedTextures[k]).u32());
  rex::ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t name = frame.local(0);
  for (uint32_t i = 1; i <= kFillFrameTextureCount; ++i) {
    Call(ctx, base, sub_8259D1B0, name, kFrameNameFormat, i);
    rex::StoreU32(base, slot + kFillFrameTextures + 4 * (i - 1),
                  Call(ctx, base, sub_820A58C8, textures, name).u32());
  }
  for (uint32_t off : {kFillX, kFillY, kFillWidth, kFillHeight})
    rex::StoreU32(base, slot + off, zero);
  ctx.r3.u64 = 1;
}

// Content start-up step: r3 = the start-up record (+4 its step); the fill slots, then the text
// labels. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_821FFAD0) {
  const uint32_t record = ctx.r3.u32;
  uint32_t s = rex::LoadU32(base, record + 4);
  if (s == 1 || s == 2 || s == 55 || s == 56) s = 3;
  if (s == 3) {
    for (uint32_t k = 0; k < kFillSlotCount; ++k) Call(ctx, base, sub_821FEE90, FillSlot(k));
    s = 4;
  }
  if (s == 4) {
    for (uint32_t j = 0; j < kLabelCount; ++j)
      Call(ctx, base, sub_821FEDE8, kLabels + kLabelSize * j);
    s = 28;
  }
  rex::StoreU32(base, record + 4, s);
  ctx.r3.u64 = 1;
}

// Marker request: r3 = outline, r4 = transform, r6 = parameters (+0 duration, +5 show flag).
// The marker of an area is found by its box's minimum corner.
PPC_FUNC_IMPL(__imp__sub_821FFE30) {
  const uint32_t params = ctx.r6.u32;
  const Box box = OutlineBox(base, ctx.r3.u32, ctx.r4.u32);
  const bool show = rex::LoadU8(base, params + 5) != 0;
  uint32_t marker = 0;
  for (uint32_t i = 0; i < kMarkerCount && marker == 0; ++i) {
    const uint32_t m = Marker(i);
    if (rex::LoadU32(base, m + kMarkerState) != kMarkerFree && F(base, m + kMarkerX) == box.min_x &&
        F(base, m + kMarkerY) == box.min_y)
      marker = m;
  }
  if (marker != 0) {
    const uint32_t state = rex::LoadU32(base, marker + kMarkerState);
    if (!show && (state == kMarkerOpeningState || state == kMarkerOpen)) {
      const int32_t n = FramesOf(base, F(base, params));
      rex::StoreU32(base, marker + kMarkerClosing, static_cast<uint32_t>(n));
      rex::StoreU32(base, marker + kMarkerState, kMarkerClosingState);
      SetSteps(base, marker, n);
    }
  } else if (show) {
    const int32_t n = FramesOf(base, F(base, params));
    // With all eight in use the request waits until a marker is free.
    for (uint32_t i = 0; i < kMarkerCount && marker == 0; ++i)
      if (rex::LoadU32(base, Marker(i) + kMarkerState) == kMarkerFree) marker = Marker(i);
    if (marker == 0) return;
    const uint32_t zero = rex::LoadU32(base, kZero);
    rex::StoreU32(base, marker + kMarkerOpening, static_cast<uint32_t>(n));
    for (uint32_t off :
         {kMarkerCurrentWidth, kMarkerCurrentHeight, kMarkerWidthStep, kMarkerHeightStep})
      rex::StoreU32(base, marker + off, zero);
    rex::StoreU32(base, marker + kMarkerCounter, 0);
    rex::StoreU32(base, marker + kMarkerState, kMarkerNew);
  }
  if (marker == 0 || rex::LoadU32(base, marker + kMarkerState) == kMarkerFree) return;
  rex::StoreF32(base, marker + kMarkerX, box.min_x);
  rex::StoreF32(base, marker + kMarkerY, box.min_y);
  rex::StoreF32(base, marker + kMarkerWidth, box.max_x - box.min_x);
  rex::StoreF32(base, marker + kMarkerHeight, box.max_y - box.min_y);
  Call(ctx, base, sub_821FB960, marker);
}

// Marker animation: r3 = marker; one frame of its state, then drawn.
PPC_FUNC_IMPL(__imp__sub_821FB960) {
  const uint32_t m = ctx.r3.u32;
  const float c0 = F(base, kZero);
  const bool cycle = rex::LoadU8(base, kCycleSwitch) != 0;
  auto full = [&] {
    rex::StoreU32(base, m + kMarkerCurrentWidth, rex::LoadU32(base, m + kMarkerWidth));
    rex::StoreU32(base, m + kMarkerCurrentHeight, rex::LoadU32(base, m + kMarkerHeight));
  };
  switch (rex::LoadU32(base, m + kMarkerState)) {
    case kMarkerNew:
      rex::StoreU32(base, m + kMarkerState, kMarkerOpeningState);
      SetSteps(base, m, static_cast<int32_t>(rex::LoadU32(base, m + kMarkerOpening)));
      break;
    case kMarkerOpeningState: {
      const float w = F(base, m + kMarkerCurrentWidth) + F(base, m + kMarkerWidthStep);
      const float h = F(base, m + kMarkerCurrentHeight) + F(base, m + kMarkerHeightStep);
      rex::StoreF32(base, m + kMarkerCurrentWidth, w);
      rex::StoreF32(base, m + kMarkerCurrentHeight, h);
      if (w >= F(base, m + kMarkerWidth) || h >= F(base, m + kMarkerHeight)) {
        full();
        rex::StoreU32(base, m + kMarkerState, kMarkerOpen);
      }
      break;
    }
    case kMarkerOpen:
      full();
      if (cycle) {
        rex::StoreU32(base, m + kMarkerState, kMarkerClosingState);
        SetSteps(base, m, static_cast<int32_t>(rex::LoadU32(base, m + kMarkerClosing)));
      }
      break;
    case kMarkerClosingState: {
      const float w = F(base, m + kMarkerCurrentWidth) - F(base, m + kMarkerWidthStep);
      const float h = F(base, m + kMarkerCurrentHeight) - F(base, m + kMarkerHeightStep);
      rex::StoreF32(base, m + kMarkerCurrentWidth, w);
      rex::StoreF32(base, m + kMarkerCurrentHeight, h);
      if (w <= c0 || h <= c0) {
        rex::StoreU32(base, m + kMarkerState, kMarkerFree);
        if (cycle) {
          rex::StoreU32(base, m + kMarkerState, kMarkerOpeningState);
          SetSteps(base, m, static_cast<int32_t>(rex::LoadU32(base, m + kMarkerOpening)));
        }
        return;
      }
      break;
    }
    default:
      break;
  }
  DrawMarker(ctx, base, m);
}

// Content drawing state reset: r3 = the start-up record. Markers free, labels resting, fill
// slots without textures, and the start-up at step 1.
PPC_FUNC_IMPL(__imp__sub_821FF960) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t rest = rex::LoadU32(base, kRest);
  rex::StoreU32(base, record, 0);
  rex::StoreU32(base, record + 4, 1);
  rex::StoreU8(base, record + 8, 0);
  for (uint32_t k = 0; k < kFillSlotCount; ++k) {
    const uint32_t slot = FillSlot(k);
    for (uint32_t i = 0; i < 4; ++i) rex::StoreU32(base, slot + kFillNamedTextures + 4 * i, 0);
    for (uint32_t off : {kFillTarget, kFillLevel, kFillDuration, kFillTimer, kFillRiseRate})
      rex::StoreU32(base, slot + off, rest);
    rex::StoreU8(base, slot + kFillRestart, 0);
  }
  ResetMarkers(base);
  for (uint32_t j = 0; j < kLabelCount; ++j) {
    const uint32_t label = kLabels + kLabelSize * j;
    for (uint32_t off : {400u, 404u, 408u, 412u, 416u, 424u, 428u})
      rex::StoreU32(base, label + off, rest);
    rex::StoreU8(base, label + 436, 1);
    rex::StoreU32(base, label + 440, 3);
    rex::StoreU32(base, label + 444, 0);
  }
}
