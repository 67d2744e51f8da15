// String methods for search and extraction: find forward, slice, a count of characters from a
// position and the characters between two positions. Positions and counts are in characters;
// the receiver and the arguments come in the string method frame (the first argument on top of
// the value stack).
#include <utility>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/core/string_method_frame.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using string_methods::Argument;
using string_methods::IntegerArgument;
using string_methods::Undefined;

namespace {

constexpr int32_t kToTheEnd = 9999999;

// The text of a value in a local string word.
class ValueText {
 public:
  ValueText(PPCContext& ctx, uint8_t* base) : text_(ctx, base) {}
  void From(PPCContext& ctx, uint8_t* base, uint32_t value) {
    Call(ctx, base, sub_8242CC78, value, text_.slot());
  }
  uint32_t slot() const { return text_.slot(); }

 private:
  builtins::TempString text_;
};

int32_t CharacterCount(PPCContext& ctx, uint8_t* base, uint32_t word) {
  return Call(ctx, base, sub_82435E08, word).s32();
}

// A StringValue holding characters a to a + c of a word's text.
uint32_t BoxCharacters(PPCContext& ctx, uint8_t* base, uint32_t word, int32_t a, int32_t c) {
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t piece = frame.local();
  Call(ctx, base, sub_82435FD0, piece, word, a, c);
  const uint32_t object = string_methods::BoxString(ctx, base, piece);
  strings::Release(ctx, base, strings::StringOf(base, strings::Ref(piece)));
  return object;
}

}  // namespace

// Find forward: r3 = receiver, r4 = argument count; the character position or -1, boxed.
PPC_FUNC_IMPL(__imp__sub_824319D8) {
  // The result is set once the locals have given their strings back (their release may
  // call the heap).
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r3.u32;
    const int32_t count = static_cast<int32_t>(ctx.r4.u32);
    ValueText haystack(ctx, base), needle(ctx, base);
    haystack.From(ctx, base, receiver);
    if (count == 0) {
      return Undefined(base);
    }
    needle.From(ctx, base, Argument(base, 0));
    int32_t start = 0;
    if (count == 2) {
      start = IntegerArgument(ctx, base, 1);
      if (start < 0) start = 0;
    }
    const uint32_t needle_text =
        strings::TextOf(strings::StringOf(base, strings::Ref(needle.slot())));
    const int32_t position =
        Call(ctx, base, sub_824362C0, haystack.slot(), needle_text, start).s32();
    return builtins::NewInteger(ctx, base, position);
  }();
}

// Slice between two positions, negatives counted from the end.
PPC_FUNC_IMPL(__imp__sub_82432538) {
  // The result is set once the locals have given their strings back (their release may
  // call the heap).
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r3.u32;
    const int32_t count = static_cast<int32_t>(ctx.r4.u32);
    ValueText text(ctx, base);
    if (count == 0) {
      return Undefined(base);
    }
    int32_t a = IntegerArgument(ctx, base, 0);
    int32_t b = count >= 2 ? IntegerArgument(ctx, base, 1) : kToTheEnd;
    text.From(ctx, base, receiver);
    const int32_t length = CharacterCount(ctx, base, text.slot());
    if (a < 0) a += length;
    if (b < 0) b += length;
    if (a < 0) a = 0;
    if (b < 0) b = 0;
    if (a >= length) a = length;
    if (b >= length) b = length;
    return BoxCharacters(ctx, base, text.slot(), a, b - a);
  }();
}

// A count of characters from a position; a negative position counts from the end.
PPC_FUNC_IMPL(__imp__sub_82432E28) {
  // The result is set once the locals have given their strings back (their release may
  // call the heap).
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r3.u32;
    const int32_t count = static_cast<int32_t>(ctx.r4.u32);
    ValueText text(ctx, base);
    if (count == 0) {
      return Undefined(base);
    }
    int32_t a = IntegerArgument(ctx, base, 0);
    const int32_t c = count >= 2 ? IntegerArgument(ctx, base, 1) : kToTheEnd;
    text.From(ctx, base, receiver);
    const int32_t length = CharacterCount(ctx, base, text.slot());
    if (a < 0) a += length;
    return BoxCharacters(ctx, base, text.slot(), a, c);
  }();
}

// The characters between two positions, in either order.
PPC_FUNC_IMPL(__imp__sub_824330A8) {
  // The result is set once the locals have given their strings back (their release may
  // call the heap).
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r3.u32;
    const int32_t count = static_cast<int32_t>(ctx.r4.u32);
    ValueText text(ctx, base);
    if (count == 0) {
      return Undefined(base);
    }
    int32_t a = IntegerArgument(ctx, base, 0);
    int32_t b = count >= 2 ? IntegerArgument(ctx, base, 1) : kToTheEnd;
    if (a > b) std::swap(a, b);
    if (a < 0) a = 0;
    if (b < 0) b = 0;
    text.From(ctx, base, receiver);
    return BoxCharacters(ctx, base, text.slot(), a, b - a);
  }();
}
