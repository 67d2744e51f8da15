// String method split: the receiver's text cut at a separator into an array of string values,
// or into its characters with an empty separator, up to a limit of elements.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/core/string_method_frame.h"
#include "game/pim/core/utf8.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using string_methods::Argument;

namespace {

constexpr int32_t kNoLimit = 999999;

void Put(PPCContext& ctx, uint8_t* base, uint32_t array, int32_t index, uint32_t value) {
  Call(ctx, base, sub_82450718, array, index, value);
}

}  // namespace

// Split: r3 = receiver, r4 = argument count; a new array. Without an array block the answer is
// the undefined value; a piece without a string value object is not stored.
PPC_FUNC_IMPL(__imp__sub_82432868) {
  // The result is set once the locals have given their strings back (their release may
  // call the heap).
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r3.u32;
    const int32_t count = static_cast<int32_t>(ctx.r4.u32);
    const uint32_t array =
        Call(ctx, base, sub_8242B338, LoadU32(base, kObjectHeapWord), kMovieArraySize).u32();
    if (array == 0) {
      return LoadU32(base, kUndefinedValueWord);
    }
    Call(ctx, base, sub_824519F8, array);
    if (count == 0) {
      Put(ctx, base, array, 0, receiver);
      return array;
    }
    if (count < 1) {
      return array;
    }
    builtins::TempString separator(ctx, base);
    Call(ctx, base, sub_8242CC78, Argument(base, 0), separator.slot());
    const int32_t limit =
        count >= 2 ? Call(ctx, base, sub_8242C678, Argument(base, 1)).s32() : kNoLimit;
    const uint32_t value = Call(ctx, base, sub_82425638, receiver).u32();
    builtins::TempString text(ctx, base);
    {
      const strings::Str held = strings::StringOf(base, strings::Ref(value + kStringValueString));
      strings::Raise(base, held);
      strings::Release(ctx, base, strings::StringOf(base, strings::Ref(text.slot())));
      kStringOf.Store(base, strings::Ref(text.slot()), held);
    }
    const strings::Str whole = strings::StringOf(base, strings::Ref(text.slot()));
    const strings::Str sep = strings::StringOf(base, strings::Ref(separator.slot()));
    int32_t k = 0;
    if (strings::LengthOf(base, sep) == 0) {
      uint32_t q = strings::TextOf(whole);
      while (k < limit) {
        uint32_t length = 0;
        const uint32_t c = utf8::Decode(base, q, &length);
        q += length;
        if (c == 0) break;
        builtins::TempString character(ctx, base);
        Call(ctx, base, sub_82436718, character.slot(), c);
        const uint32_t piece = string_methods::BoxString(ctx, base, character.slot());
        if (piece != 0) Put(ctx, base, array, k, piece);
        ++k;
      }
    } else {
      const uint32_t m = strings::LengthOf(base, sep);
      int32_t pos = 0;
      while (k < limit) {
        const int32_t found =
            Call(ctx, base, sub_82434150, text.slot(), strings::TextOf(sep), pos).s32();
        builtins::TempString piece_text(ctx, base);
        const uint32_t start = strings::TextOf(whole) + static_cast<uint32_t>(pos);
        const uint32_t bytes =
            found == -1 ? static_cast<uint32_t>(-1 - pos) : static_cast<uint32_t>(found - pos);
        Call(ctx, base, sub_82434D20, piece_text.slot(), start, bytes);
        const uint32_t piece = string_methods::BoxString(ctx, base, piece_text.slot());
        if (piece != 0) Put(ctx, base, array, k, piece);
        if (found == -1) break;
        ++k;
        pos = found + static_cast<int32_t>(m);
      }
    }
    return array;
  }();
}
