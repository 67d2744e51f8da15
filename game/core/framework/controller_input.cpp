// Controller input queries: the value read that stamps the controller's latest activity, and
// the clamped reads, combined axes, stick vectors, press tests and the fixed combination built
// on it.
#include <cmath>

#include "game/core/framework/controller_manager.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using rex::ppc::Call;

namespace {

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

bool Connected(PPCContext& ctx, uint8_t* base, PadRef pad) {
  return Call(ctx, base, sub_82360838, pad).boolean();
}

float Value(PPCContext& ctx, uint8_t* base, RecordRef r, uint32_t input, bool edge = false) {
  return Call(ctx, base, sub_8210B580, r, input, edge ? 1u : 0u).f32();
}

// A read with the upper clamp (a NaN passes unchanged).
void ClampedRead(PPCContext& ctx, uint8_t* base, uint32_t input, bool edge) {
  const float v = Value(ctx, base, RecordRef(ctx.r3.u32), input, edge);
  const float full = F(base, kFullyPressed);
  ctx.f1.f64 = v > full ? full : v;
}

void PlainRead(PPCContext& ctx, uint8_t* base, uint32_t input) {
  ctx.f1.f64 = Value(ctx, base, RecordRef(ctx.r3.u32), input);
}

// A combined axis: positive D-pad minus negative D-pad plus the stick axis, clamped.
void Axis(PPCContext& ctx, uint8_t* base, uint32_t positive, uint32_t negative, uint32_t stick) {
  const RecordRef r(ctx.r3.u32);
  const float a = Value(ctx, base, r, positive);
  const float b = Value(ctx, base, r, negative);
  const float c = Value(ctx, base, r, stick);
  const float d = a - b;
  const float v = c + d;
  if (v > F(base, kFullyPressed)) {
    ctx.f1.f64 = F(base, kFullyPressed);
  } else if (v < F(base, kLowerClamp)) {
    ctx.f1.f64 = F(base, kLowerClamp);
  } else {
    ctx.f1.f64 = v;
  }
}

// A stick vector into out[0], out[1]; r3 = out.
void Vector(PPCContext& ctx, uint8_t* base, uint32_t x_input) {
  const uint32_t out = ctx.r3.u32;
  const RecordRef r(ctx.r4.u32);
  StoreF32(base, out, Value(ctx, base, r, x_input));
  StoreF32(base, out + 4, Value(ctx, base, r, x_input + 1));
  ctx.r3.u64 = out;
}

uint32_t JustPressed(PPCContext& ctx, uint8_t* base, RecordRef r, uint32_t input) {
  const PadRef pad = kRecordPad.Load(base, r);
  if (!Connected(ctx, base, pad)) return 0;
  return Call(ctx, base, sub_82360878, pad, input).u32();
}

}  // namespace

// Value read: r3 = record, r4 = input, r5 = edge flag (only in the poll it went down). f1; a value
// beyond the activity threshold stamps the record with the game time.
PPC_FUNC_IMPL(__imp__sub_8210B580) {
  const RecordRef r(ctx.r3.u32);
  const uint32_t input = ctx.r4.u32;
  const bool edge = ctx.r5.u8 != 0;
  float result = F(base, kReleasedValue);
  const PadRef pad = kRecordPad.Load(base, r);
  if (Connected(ctx, base, pad)) {
    result = Call(ctx, base, sub_82360840, pad, input).f32();
    if (edge && !Call(ctx, base, sub_82360878, pad, input).boolean()) {
      result = F(base, kReleasedValue);
    }
  }
  if (std::fabs(result) > F(base, kActivityThreshold)) {
    StoreU32(base, kLastActivity.at(r), LoadU32(base, kGameTimeWord));
  }
  ctx.f1.f64 = result;
}

// Any input active (signed values above the threshold): r3 = record.
PPC_FUNC_IMPL(__imp__sub_8210B630) {
  const PadRef pad = kRecordPad.Load(base, RecordRef(ctx.r3.u32));
  if (!Connected(ctx, base, pad)) {
    ctx.r3.u64 = 0;
    return;
  }
  for (uint32_t i = 0; i < kInputCount; ++i) {
    if (Call(ctx, base, sub_82360840, pad, i).f32() > F(base, kActivityThreshold)) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Just pressed: r3 = record, r4 = input.
PPC_FUNC_IMPL(__imp__sub_8210B6D8) {
  ctx.r3.u64 = JustPressed(ctx, base, RecordRef(ctx.r3.u32), ctx.r4.u32);
}

// Right shoulder just pressed: r3 = record.
PPC_FUNC_IMPL(__imp__sub_8210B918) {
  ctx.r3.u64 = JustPressed(ctx, base, RecordRef(ctx.r3.u32), 20);
}

PPC_FUNC_IMPL(__imp__sub_8210B7A8) { Axis(ctx, base, 3, 2, 24); }  // horizontal
PPC_FUNC_IMPL(__imp__sub_8210B840) { Axis(ctx, base, 0, 1, 25); }  // vertical
PPC_FUNC_IMPL(__imp__sub_8210B9B8) { Vector(ctx, base, 24); }      // left stick
PPC_FUNC_IMPL(__imp__sub_8210BA18) { Vector(ctx, base, 26); }      // right stick

// Left stick through the stick clamp: r3 = out, r4 = record.
PPC_FUNC_IMPL(__imp__sub_8210BA88) {
  Vector(ctx, base, 24);
  const uint32_t out = ctx.r3.u32;
  Call(ctx, base, sub_821047B0, out);
  ctx.r3.u64 = out;
}

PPC_FUNC_IMPL(__imp__sub_8210B728) { ClampedRead(ctx, base, 23, false); }  // right trigger
PPC_FUNC_IMPL(__imp__sub_8210B768) { ClampedRead(ctx, base, 22, false); }  // left trigger
PPC_FUNC_IMPL(__imp__sub_8210B8D8) { ClampedRead(ctx, base, 14, false); }  // left stick click
PPC_FUNC_IMPL(__imp__sub_8210B978) { ClampedRead(ctx, base, 19, true); }   // Y, on its press
PPC_FUNC_IMPL(__imp__sub_8210BAF0) { ClampedRead(ctx, base, 18, false); }  // X
PPC_FUNC_IMPL(__imp__sub_8210BB30) { ClampedRead(ctx, base, 16, false); }  // A
PPC_FUNC_IMPL(__imp__sub_8210BB70) { ClampedRead(ctx, base, 17, false); }  // B
PPC_FUNC_IMPL(__imp__sub_8210BA78) { PlainRead(ctx, base, 27); }           // right stick Y
PPC_FUNC_IMPL(__imp__sub_8210BBF8) { PlainRead(ctx, base, 16); }           // A

// B above the activity threshold: r3 = record.
PPC_FUNC_IMPL(__imp__sub_8210BBB0) {
  ctx.r3.u64 = Value(ctx, base, RecordRef(ctx.r3.u32), 17) > F(base, kActivityThreshold) ? 1 : 0;
}

// The fixed combination: X and both triggers held, B, Y, both shoulders, Start and Back released.
PPC_FUNC_IMPL(__imp__sub_8210BC08) {
  struct Test {
    uint32_t input;
    bool released;
  };
  constexpr Test kTests[] = {{17, true}, {18, false}, {19, true},  {20, true}, {21, true},
                             {12, true}, {13, true},  {22, false}, {23, false}};
  const RecordRef r(ctx.r3.u32);
  for (const Test& t : kTests) {
    const bool released = Value(ctx, base, r, t.input) == F(base, kReleasedValue);
    if (released != t.released) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ctx.r3.u64 = 1;
}
