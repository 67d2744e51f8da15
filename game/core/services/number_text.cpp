// Numbers as UTF-16 text: the unsigned core with minimum digits and grouping, the signed and
// grouped forms, and fixed-point text of a float with cut (not rounded) decimals. No routine
// takes a capacity; every one answers the address of the terminator it wrote.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kDigitGroupSeparator = 0x82697958;  // u16
constexpr uint32_t kDecimalSeparator = 0x8269795C;     // u16
constexpr uint32_t kPlusSign = 0x82697960;             // u16
constexpr uint32_t kMinusSign = 0x82697964;            // u16
constexpr uint32_t kPowersOfTen = 0x82046840;          // f32 per number of decimals
constexpr uint32_t kSignThreshold = 0x82000B30;        // f32

constexpr uint16_t kZeroDigit = 0x0030;

// Writes the sign for a value and answers the position after it.
uint32_t WriteSign(uint8_t* base, uint32_t target, bool negative, uint32_t plus_flag) {
  if (negative) {
    rex::StoreU16(base, target, rex::LoadU16(base, kMinusSign));
    return target + 2;
  }
  if (plus_flag == 1) {
    rex::StoreU16(base, target, rex::LoadU16(base, kPlusSign));
    return target + 2;
  }
  return target;
}

}  // namespace

// r3 = target, r4 = unsigned value, r5 = minimum digits, r6 = grouping unit (0 for none).
// Padding zeros come first and are never grouped.
PPC_FUNC_IMPL(__imp__sub_82362048) {
  uint32_t target = ctx.r3.u32;
  uint32_t value = ctx.r4.u32;
  const int32_t minimum = ctx.r5.s32;
  const uint16_t group = ctx.r6.u16;
  uint16_t reversed[16];  // 10 digits and 3 separators at most
  int32_t units = 0;
  int32_t digits = 0;
  int32_t in_group = 0;
  for (;;) {
    reversed[units++] = static_cast<uint16_t>(kZeroDigit + value % 10);
    ++digits;
    value /= 10;
    if (value == 0) break;
    if (group != 0 && ++in_group == 3) {
      reversed[units++] = group;
      in_group = 0;
    }
  }
  for (int32_t i = digits; i < minimum; ++i) {
    rex::StoreU16(base, target, kZeroDigit);
    target += 2;
  }
  while (units > 0) {
    rex::StoreU16(base, target, reversed[--units]);
    target += 2;
  }
  rex::StoreU16(base, target, 0);
  ctx.r3.u64 = target;
}

// r3 = target, r4 = signed value, r5 = minimum digits, r6 = plus flag (a plus sign only for 1).
PPC_FUNC_IMPL(__imp__sub_82362158) {
  const int32_t value = ctx.r4.s32;
  const int32_t minimum = ctx.r5.s32;
  const uint32_t after = WriteSign(base, ctx.r3.u32, value < 0, ctx.r6.u32);
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : value;
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_82362048, after, magnitude, minimum, 0u).u32();
}

// As sub_82362158, grouping with the separator global.
PPC_FUNC_IMPL(__imp__sub_82362190) {
  const int32_t value = ctx.r4.s32;
  const int32_t minimum = ctx.r5.s32;
  const uint32_t after = WriteSign(base, ctx.r3.u32, value < 0, ctx.r6.u32);
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : value;
  const uint32_t group = rex::LoadU16(base, kDigitGroupSeparator);
  ctx.r3.u64 = rex::ppc::Call(ctx, base, sub_82362048, after, magnitude, minimum, group).u32();
}

// Fixed-point text: r3 = target, f1 = value, r5 = decimals, r6 = grouping unit for the integer
// part, r7 = decimal-point unit, r8 = plus flag. The separator global is swapped for the grouping
// unit while the integer part is written.
PPC_FUNC_IMPL(__imp__sub_823621D0) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t target = args.u32();
  float value = args.f32();
  const int32_t decimals = args.s32();
  const uint32_t group = args.u32() & 0xFFFF;
  const uint16_t point = static_cast<uint16_t>(args.u32());
  const uint32_t plus_flag = args.u32();

  const bool negative = value < rex::LoadF32(base, kSignThreshold);
  if (negative) value = -value;
  uint32_t at = WriteSign(base, target, negative, plus_flag);
  const int32_t whole = rex::ppc::TruncToS32(value);

  const uint16_t saved = rex::LoadU16(base, kDigitGroupSeparator);
  rex::StoreU16(base, kDigitGroupSeparator, static_cast<uint16_t>(group));
  at = rex::ppc::Call(ctx, base, sub_82362190, at, whole, 0, 0u).u32();
  rex::StoreU16(base, kDigitGroupSeparator, saved);
  if (decimals == 0) {
    ctx.r3.u64 = at;
    return;
  }
  rex::StoreU16(base, at, point);
  const float fraction = value - static_cast<float>(whole);
  const float scaled =
      fraction * rex::LoadF32(base, kPowersOfTen + 4 * static_cast<uint32_t>(decimals));
  const int32_t digits = rex::ppc::TruncToS32(scaled);
  ctx.r3.u64 =
      rex::ppc::Call(ctx, base, sub_82362048, at + 2, static_cast<uint32_t>(digits), decimals, 0u)
          .u32();
}

// Fixed-point text with the language's separator and decimal point: r3 = target, f1 = value,
// r5 = decimals, r6 = plus flag.
PPC_FUNC_IMPL(__imp__sub_823622D8) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t target = args.u32();
  const float value = args.f32();
  const int32_t decimals = args.s32();
  const uint32_t plus_flag = args.u32();
  const uint32_t group = rex::LoadU16(base, kDigitGroupSeparator);
  const uint32_t point = rex::LoadU16(base, kDecimalSeparator);
  ctx.r3.u64 =
      rex::ppc::Call(ctx, base, sub_823621D0, target, value, decimals, group, point, plus_flag)
          .u32();
}
