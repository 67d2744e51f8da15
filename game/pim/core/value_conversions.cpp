// Conversions of any runtime value to a 32-bit integer, a float and a truth value, by the kind in
// its header word.
#include "game/pim/movie_object.h"
#include "game/pim/movie_string.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZero = 0x82000B30;  // float 0.0
constexpr uint32_t kOne = 0x82000B34;   // float 1.0
constexpr uint32_t kKindString = 1;
constexpr uint32_t kKindBoolean = 5;
constexpr uint32_t kKindNumber = 6;
constexpr uint32_t kKindInteger = 7;
constexpr uint32_t kKindStringObject = 42;
constexpr uint32_t kValueField = 8;
constexpr uint32_t kInnerStringValue = 32;
constexpr uint32_t kHexBase = 16;

uint32_t HeaderOf(const uint8_t* base, uint32_t value) {
  return kHeaderWord.Load(base, GuestRef<MovieObjectHeader>(value));
}
bool IsText(uint32_t kind) { return kind == kKindString || kind == kKindStringObject; }

// The MovieString of a string value (kind 1) or of a string object's inner value (kind 42).
GuestRef<MovieString> TextOfValue(const uint8_t* base, uint32_t value, uint32_t kind) {
  const uint32_t holder =
      kind == kKindStringObject ? LoadU32(base, value + kInnerStringValue) : value;
  return GuestRef<MovieString>(LoadU32(base, holder + kStringValueString));
}

// A text of at least 3 bytes that starts with "0x" is read in base 16.
bool HexPrefixed(const uint8_t* base, GuestRef<MovieString> s) {
  return kStringLength.Load(base, s) >= 3 && LoadU8(base, s + kStringText) == 0x30 &&
         LoadU8(base, s + kStringText + 1) == 0x78;
}

int32_t HexValue(PPCContext& ctx, uint8_t* base, GuestRef<MovieString> s) {
  return Call(ctx, base, sub_825A0FC8, s + kStringText, 0u, kHexBase).s32();
}

float TextNumber(PPCContext& ctx, uint8_t* base, GuestRef<MovieString> s) {
  return Call(ctx, base, sub_82427108, s + kStringText).f32();
}

bool IsUndefined(const uint8_t* base, uint32_t value) {
  return value == LoadU32(base, kUndefinedValueWord);
}

}  // namespace

// To integer: r3 = value.
PPC_FUNC_IMPL(__imp__sub_8242C678) {
  const uint32_t value = ctx.r3.u32;
  const uint32_t header = HeaderOf(base, value);
  const uint32_t kind = header & kKindMask;
  int32_t result;
  if (!(header & kConstructedBit)) {
    result = 0;
  } else if (kind == kKindBoolean) {
    result = LoadU8(base, value + kValueField);
  } else if (kind == kKindInteger) {
    result = static_cast<int32_t>(LoadU32(base, value + kValueField));
  } else if (kind == kKindNumber) {
    result = ppc::TruncToS32(static_cast<double>(LoadF32(base, value + kValueField)));
  } else if (IsText(kind)) {
    const GuestRef<MovieString> s = TextOfValue(base, value, kind);
    result = HexPrefixed(base, s) ? HexValue(ctx, base, s)
                                  : Call(ctx, base, sub_8259DBD0, s + kStringText).s32();
  } else {
    result = IsUndefined(base, value) ? 0 : 1;
  }
  ctx.r3.u64 = static_cast<uint32_t>(result);
}

// To number: r3 = value; the float in f1.
PPC_FUNC_IMPL(__imp__sub_8242C868) {
  const uint32_t value = ctx.r3.u32;
  const uint32_t header = HeaderOf(base, value);
  const uint32_t kind = header & kKindMask;
  float result;
  if (!(header & kConstructedBit)) {
    result = LoadF32(base, kZero);
  } else if (kind == kKindBoolean) {
    result = LoadF32(base, LoadU8(base, value + kValueField) != 0 ? kOne : kZero);
  } else if (kind == kKindNumber) {
    result = LoadF32(base, value + kValueField);
  } else if (kind == kKindInteger) {
    result = static_cast<float>(static_cast<int32_t>(LoadU32(base, value + kValueField)));
  } else if (IsText(kind)) {
    result = TextNumber(ctx, base, TextOfValue(base, value, kind));
  } else {
    result = LoadF32(base, IsUndefined(base, value) ? kZero : kOne);
  }
  ctx.f1.f64 = result;
}

// To truth: r3 = value; the constructed bit is not asked.
PPC_FUNC_IMPL(__imp__sub_8242CA40) {
  const uint32_t value = ctx.r3.u32;
  const uint32_t kind = HeaderOf(base, value) & kKindMask;
  bool result;
  if (kind == kKindBoolean) {
    ctx.r3.u64 = LoadU8(base, value + kValueField);
    return;
  } else if (kind == kKindNumber) {
    result = !(LoadF32(base, value + kValueField) == LoadF32(base, kZero));
  } else if (kind == kKindInteger) {
    result = LoadU32(base, value + kValueField) != 0;
  } else if (IsText(kind)) {
    const GuestRef<MovieString> s = TextOfValue(base, value, kind);
    if (Call(ctx, base, sub_82427278).u32() == 7) {
      result = s != kEmptyMovieString;
    } else if (HexPrefixed(base, s)) {
      result = HexValue(ctx, base, s) != 0;
    } else {
      result = !(TextNumber(ctx, base, s) == LoadF32(base, kZero));
    }
  } else {
    result = !IsUndefined(base, value);
  }
  ctx.r3.u64 = result ? 1 : 0;
}
