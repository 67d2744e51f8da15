// Text labels in menu movies' clip areas: five labels kept in step with their requests, each a
// HUD text element rebuilt when its text or place changes, running two timed text effects of
// which the second can repeat.
#include <cstdint>
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/frontend/manager/content_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kPlaceDivisor = 0x82009594, kPlaceStart = 0x8200F9F8;
constexpr uint32_t kSecondFactor = 0x820063D4, kStyleCode = 0x825F7910;
constexpr uint32_t kColourMultiplier = 0x825F6000;
constexpr uint32_t kFrameTimer = main_game::kMainGameObject + main_game::kFrameTimeRecord;

// `TextLabel` fields.
constexpr uint32_t kX = 8, kY = 12, kText = 24, kTextBytes = 256, kElement = 288, kProgress = 336,
                   kEffect = 343, kDrawBlock = 352, kColour = 384, kT1 = 400, kT2 = 404,
                   kPhaseTime = 412, kT3 = 416, kBoxHeight = 428, kSize = 432, kLength = 436,
                   kPhase = 440;
// Request parameters.
constexpr uint32_t kReqT1 = 260, kReqT2 = 264, kReqT3 = 268, kReqSize = 272, kReqIndex = 276,
                   kReqShow = 284;

float F(const uint8_t* base, uint32_t a) { return rex::LoadF32(base, a); }

// The place of a box: its minimum corner plus its size over K, through two refinements of the
// reciprocal of K.
void PlaceOf(const uint8_t* base, const Box& box, float& x, float& y) {
  const float c1 = F(base, kOne), k = F(base, kPlaceDivisor);
  const float e0 = static_cast<float>(1.0 / rex::LoadF64(base, kPlaceStart));
  const float e1 = e0 * (c1 + (c1 - e0 * k));
  const float e2 = e1 * (c1 + (c1 - e1 * k));
  x = box.min_x + (box.max_x - box.min_x) * e2;
  y = box.min_y + (box.max_y - box.min_y) * e2;
}

void Rebuild(PPCContext& ctx, uint8_t* base, uint32_t label, const Box& box, float x, float y,
             uint32_t params) {
  rex::StoreF32(base, label + kBoxHeight, box.max_y - box.min_y);
  rex::StoreU32(base, label + kSize, rex::LoadU32(base, params + kReqSize));
  rex::StoreF32(base, label + kX, x);
  rex::StoreF32(base, label + kY, y);
  Call(ctx, base, sub_821F9FC0, label);
}

}  // namespace

// Label request: r3 = outline, r4 = transform, r5 = colour, r6 = parameters. Indexes outside
// the five labels are ignored.
PPC_FUNC_IMPL(__imp__sub_82200288) {
  const uint32_t colour = ctx.r5.u32, params = ctx.r6.u32;
  const Box box = OutlineBox(base, ctx.r3.u32, ctx.r4.u32);
  const int8_t index = static_cast<int8_t>(rex::LoadU8(base, params + kReqIndex));
  if (index < 0 || index >= static_cast<int8_t>(kLabelCount)) return;
  const uint32_t label = kLabels + kLabelSize * static_cast<uint32_t>(index);
  float x, y;
  if (Call(ctx, base, sub_82362308, label + kText, params).s32() != 0) {
    Call(ctx, base, sub_821FEDE8, label);
    Call(ctx, base, sub_82361F50, label + kText, params);
    PlaceOf(base, box, x, y);
    Rebuild(ctx, base, label, box, x, y, params);
  }
  PlaceOf(base, box, x, y);
  if (x != F(base, label + kX) || y != F(base, label + kY))
    Rebuild(ctx, base, label, box, x, y, params);
  const float c0 = F(base, kZero);
  const float t1 = F(base, params + kReqT1), t2 = F(base, params + kReqT2);
  const bool show = rex::LoadU8(base, params + kReqShow) != 0;
  if (t1 == c0 && t2 == c0 && show) {
    rex::StoreF32(base, label + kPhaseTime, c0);
    rex::StoreU32(base, label + kPhase, 3);
  } else if ((t1 > c0 || t2 > c0) && show) {
    rex::StoreF32(base, label + kT1, t1);
    rex::StoreF32(base, label + kT2, t2);
  }
  rex::StoreU32(base, label + kT3, rex::LoadU32(base, params + kReqT3));
  if (show && rex::LoadU16(base, params) != 0) {
    for (uint32_t k = 0; k < 4; ++k)
      rex::StoreU32(base, label + kColour + 4 * k, rex::LoadU32(base, colour + 4 * k));
    Call(ctx, base, sub_821FA050, label);
  }
}

// Label initialiser: r3 = label; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_821FEDE8) {
  const uint32_t label = ctx.r3.u32;
  const uint32_t zero = rex::LoadU32(base, kZero);
  for (uint32_t off : {kT1, kT2, kPhaseTime}) rex::StoreU32(base, label + off, zero);
  rex::StoreU32(base, label + kPhase, 0);
  rex::StoreU8(base, label + kLength, 1);
  Call(ctx, base, sub_8218D128);
  std::memset(rex::GuestToHost(base, label + kText), 0, kTextBytes);
  rex::StoreU32(base, label + kX, zero);
  rex::StoreU32(base, label + kY, zero);
  ctx.r3.u64 = 1;
}

// Element builder: r3 = label.
PPC_FUNC_IMPL(__imp__sub_821F9FC0) {
  const uint32_t label = ctx.r3.u32;
  rex::StoreU8(base, label + kLength,
               static_cast<uint8_t>(Call(ctx, base, sub_82361F20, label + kText).u32()));
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t pair = frame.local(0);
  rex::StoreU32(base, pair, rex::LoadU32(base, label + kSize));
  rex::StoreU32(base, pair + 4, rex::LoadU32(base, kSecondFactor));
  // The box height goes in the first floating-point argument position.
  Call(ctx, base, sub_82194ED8, label + kElement, label + kX, pair, 0u,
       rex::LoadU32(base, kStyleCode), label + kText, F(base, label + kBoxHeight));
  std::memmove(rex::GuestToHost(base, label + kDrawBlock), rex::GuestToHost(base, label + kElement),
               32);
}

// Timing and drawing: r3 = label.
PPC_FUNC_IMPL(__imp__sub_821FA050) {
  const uint32_t label = ctx.r3.u32;
  const float c0 = F(base, kZero), c1 = F(base, kOne);
  float t = F(base, label + kPhaseTime) + Call(ctx, base, sub_8210B3C8, kFrameTimer).f32();
  rex::StoreF32(base, label + kPhaseTime, t);
  if (!(t > c0)) return;
  uint32_t phase = rex::LoadU32(base, label + kPhase);
  if (phase == 0) {
    phase = 1;
    rex::StoreU32(base, label + kPhase, phase);
  }
  const float t1 = F(base, label + kT1), t2 = F(base, label + kT2);
  auto effect = [&](float length, uint8_t code, uint32_t next) {
    if (t >= length) {
      rex::StoreU32(base, label + kPhase, next);
      rex::StoreF32(base, label + kPhaseTime, c0);
    } else {
      rex::StoreF32(base, label + kProgress, c1 - (length - t) * (c1 / length));
      rex::StoreU8(base, label + kEffect, code);
    }
  };
  if (phase == 1) {
    effect(t1, 2, 2);
  } else if (phase == 2) {
    effect(t2, 3, 3);
  } else if (phase == 3) {
    rex::StoreU8(base, label + kEffect, 0);
    const float t3 = F(base, label + kT3);
    if (t3 > c0 && t > t3 - t2) {
      rex::StoreU32(base, label + kPhase, 2);
      rex::StoreF32(base, label + kPhaseTime, c0);
    }
  }
  for (uint32_t k = 0; k < 4; ++k) {
    const float c = F(base, label + kColour + 4 * k) * F(base, kColourMultiplier + 4 * k);
    rex::StoreF32(base, label + kDrawBlock + 16 + 4 * k, c);
    rex::StoreF32(base, label + kElement + 16 + 4 * k, c);
  }
  rex::ppc::CallAddress(ctx, base, rex::LoadU32(base, label + kElement + 60), label + kDrawBlock,
                        label + kElement + 32);
}
