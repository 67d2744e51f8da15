// Value to text: the one conversion every part of the runtime uses to get a value's text, by
// kind, and its copy into a game buffer.
#include <bit>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kIntegerFormat = 0x82054494;
constexpr uint32_t kIntegralNumberFormat = 0x82054498;
constexpr uint32_t kNumberFormat = 0x8205449C;
constexpr uint32_t kArraySeparator = 0x820544A0;
constexpr uint32_t kNativeFormat = 0x820544A4;
constexpr uint32_t kKindFormat = 0x82054560;
constexpr uint32_t kFalseNameSlot = kBuiltinNameSlots + 4 * 52;
constexpr uint32_t kTrueNameSlot = kBuiltinNameSlots + 4 * 168;
constexpr uint32_t kHeldString = 32;  // kinds 41 and 42: the string, or the inner StringValue
constexpr uint32_t kNativeCode = 32;
constexpr uint32_t kNumberBufferSize = 512;

// The fixed text of a kind, or 0 when the kind has none (the default rule). Kind 29 shares the
// text of the object kinds.
uint32_t FixedText(int32_t kind) {
  switch (kind) {
    case 4:
      return 0x8205450C;
    case 8:
      return 0x82054518;
    case 11:
      return 0x82054524;
    case 20:
      return 0x82054530;
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
    case 31:
    case 35:
    case 36:
    case 39:
      return 0x820544CC;
    case 28:
      return 0x820544E8;
    case 30:
      return 0x82054500;
    case 32:
    case 33:
    case 34:
      return 0x820544DC;
    case 37:
      return 0x82054540;
    case 38:
      return 0x8205454C;
    case 43:
    case 44:
    case 45:
      return 0x820544C0;
    default:
      return 0;
  }
}

// The word takes the string: raised, the old one released, then written.
void Update(PPCContext& ctx, uint8_t* base, uint32_t word, strings::Str s) {
  strings::Raise(base, s);
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(word)));
  kStringOf.Store(base, strings::Ref(word), s);
}

// The word takes a temporary made from a C text.
void UpdateFromText(PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t text) {
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const strings::Ref local(frame.local());
  Call(ctx, base, sub_82434768, local.address(), text);
  const strings::Str s = strings::StringOf(base, local);
  Update(ctx, base, word, s);
  strings::Release(ctx, base, s);
}

// The word takes the text of one argument through a format; `argument` is the 64-bit slot (a
// double travels as its bits).
void UpdateFormatted(PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t format,
                     uint64_t argument) {
  rex::ppc::GuestStackFrame frame(ctx, base, kNumberBufferSize);
  const uint32_t buffer = frame.local();
  Call(ctx, base, sub_8259D1B0, buffer, format, argument);
  UpdateFromText(ctx, base, word, buffer);
}

uint64_t IntegerSlot(int32_t n) { return static_cast<uint64_t>(static_cast<int64_t>(n)); }

}  // namespace

// Value to text: r3 = value, r4 = a MovieStringRef word that holds a reference.
PPC_FUNC_IMPL(__imp__sub_8242CC78) {
  const uint32_t value = ctx.r3.u32;
  const uint32_t word = ctx.r4.u32;
  const uint32_t header = LoadU32(base, value + 4);
  if ((header & kConstructedBit) == 0) {
    Update(ctx, base, word, kEmptyMovieString);
    return;
  }
  const int32_t kind = static_cast<int32_t>(header << 25) >> 25;
  switch (kind) {
    case 1:
      Update(ctx, base, word, strings::StringOf(base, strings::Ref(value + kStringValueString)));
      return;
    case 41:
      Update(ctx, base, word, strings::StringOf(base, strings::Ref(value + kHeldString)));
      return;
    case 42: {
      const uint32_t inner = LoadU32(base, value + kHeldString);
      Update(ctx, base, word, strings::StringOf(base, strings::Ref(inner + kStringValueString)));
      return;
    }
    case 5: {
      const uint32_t slot = LoadU8(base, value + 8) == 0 ? kFalseNameSlot : kTrueNameSlot;
      Update(ctx, base, word, strings::StringOf(base, strings::Ref(slot)));
      return;
    }
    case 6: {
      const double v = LoadF32(base, value + 8);
      const float r = static_cast<float>(Call(ctx, base, sub_8259EB38, v, 1.0).f64());
      if (r == 0.0f) {
        UpdateFormatted(ctx, base, word, kIntegralNumberFormat,
                        IntegerSlot(rex::ppc::TruncToS32(v)));
      } else {
        UpdateFormatted(ctx, base, word, kNumberFormat, std::bit_cast<uint64_t>(v));
      }
      return;
    }
    case 7:
      UpdateFormatted(ctx, base, word, kIntegerFormat,
                      IntegerSlot(static_cast<int32_t>(LoadU32(base, value + 8))));
      return;
    case 9:
      UpdateFormatted(ctx, base, word, kNativeFormat,
                      IntegerSlot(static_cast<int32_t>(LoadU32(base, value + kNativeCode))));
      return;
    case 13:
    case 14:
    case 15:
    case 18:
    case 19:
      Call(ctx, base, sub_82437558, value, word);
      return;
    case 22:
      Call(ctx, base, sub_824507E0, value, word, kArraySeparator);
      return;
    default:
      break;
  }
  const uint32_t fixed = FixedText(kind);
  if (fixed != 0) {
    UpdateFromText(ctx, base, word, fixed);
  } else {
    UpdateFormatted(ctx, base, word, kKindFormat, IntegerSlot(kind));
  }
}

// Value to C text: r3 = value, r4 = a byte buffer that receives the text and its NUL.
PPC_FUNC_IMPL(__imp__sub_8242E4C8) {
  const uint32_t value = ctx.r3.u32;
  const uint32_t buffer = ctx.r4.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const strings::Ref local(frame.local());
  strings::StoreEmpty(base, local);
  Call(ctx, base, sub_8242CC78, value, local.address());
  const strings::Str s = strings::StringOf(base, local);
  for (uint32_t i = 0;; ++i) {
    const uint8_t byte = LoadU8(base, strings::TextOf(s) + i);
    StoreU8(base, buffer + i, byte);
    if (byte == 0) break;
  }
  strings::Release(ctx, base, s);
}
