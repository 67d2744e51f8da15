// The floating label of a racer's object: the label point raised by the object's label height,
// the label text built into the owner's text slot, the racer's name copied into the shared name
// buffer, and the label drawn.
#include <cstring>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kTextSlots = 60, kTextSlotSize = 128;
constexpr uint32_t kTextSlotCount = 66;  // the 8448-byte block of the owner record
constexpr uint32_t kBody = 516, kShape = 2660, kNameIndex = 19641;
constexpr uint32_t kLabelHeight = 7476;
constexpr uint32_t kLabelLift = 0x826B2134;
constexpr uint32_t kNameTable = 0x82ACF320, kNameEntrySize = 512;
constexpr uint32_t kNameBuffer = 0x8276F858, kNameBufferUnits = 64;
constexpr uint32_t kZero = 0x82000B30, kHalf = 0x820063D4;

}  // namespace

// r3 = owner record, r4 = racer entry, r5 = text slot, r6 = label text, r8 = alignment byte,
// f1 = fade input.
PPC_FUNC_IMPL(__imp__sub_820D5368) {
  const uint32_t owner = ctx.r3.u32, racer = ctx.r4.u32, text = ctx.r6.u32;
  const uint32_t slot_number = ctx.r5.u32 & 0x1FFFFFF;
  const bool centred = ctx.r8.u8 != 0;
  const double fade = ctx.f1.f64;
  // A slot number past the owner's text block draws nothing.
  if (slot_number >= kTextSlotCount) return;
  const float height =
      LoadF32(base, LoadU32(base, LoadU32(base, racer + kShape) + 128) + kLabelHeight);
  ppc::GuestStackFrame frame(ctx, base, 16, 1);
  const uint32_t point = frame.local();
  std::memmove(base + point, base + LoadU32(base, racer + kBody) + 48, 16);
  StoreF32(base, point + 4, LoadF32(base, point + 4) + height);
  StoreF32(base, kLabelLift, height);
  const uint32_t slot = owner + kTextSlots + kTextSlotSize * slot_number;
  ppc::Call(ctx, base, sub_821F84E0, slot, text);
  const uint32_t name =
      LoadU32(base, kNameTable + kNameEntrySize * LoadU8(base, racer + kNameIndex));
  ppc::Call(ctx, base, sub_82361F88, kNameBuffer, kNameBufferUnits, name);
  ctx.r3.u64 = owner;
  ctx.r4.u64 = point;
  ctx.r5.u64 = slot;
  ctx.r6.s64 = -1;
  ctx.r7.u64 = 0;
  ctx.r8.u64 = 0;
  ctx.r10.u64 = text;
  ctx.f1.f64 = fade;
  ctx.f2.f64 = LoadF32(base, centred ? kHalf : kZero);
  StoreU64(base, frame.outgoing_arg(9), 1);
  sub_820BE1D0(ctx, base);
}
