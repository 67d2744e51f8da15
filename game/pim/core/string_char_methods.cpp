// String methods for characters, concatenation and case: the character at a position, the code
// of that character as text, a text from character codes, concatenation of the receiver's text
// with the arguments' texts, and lower- and upper-cased copies.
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
using string_methods::BoxString;
using string_methods::IntegerArgument;
using string_methods::Undefined;

namespace {

constexpr uint32_t kCodeFormat = 0x820547D0;
constexpr uint32_t kCodeTextSize = 16;

// The address of character p of the receiver's string, or 0 for a negative p or a text that
// ends before it.
uint32_t CharacterAddress(PPCContext& ctx, uint8_t* base, uint32_t receiver, int32_t p) {
  if (p < 0) return 0;
  const uint32_t value = Call(ctx, base, sub_82425638, receiver).u32();
  return Call(ctx, base, sub_82435C18, value + kStringValueString, p).u32();
}

// The receiver's text in a local word, mapped by `map` in place (the local is unshared first).
uint32_t MappedCopy(PPCContext& ctx, uint8_t* base, uint32_t receiver, PPCFunc* map) {
  builtins::TempString text(ctx, base);
  Call(ctx, base, sub_8242CC78, receiver, text.slot());
  Call(ctx, base, map, text.slot());
  return BoxString(ctx, base, text.slot());
}

}  // namespace

// Character at a position: r3 = receiver; the one-character text, or the undefined value.
PPC_FUNC_IMPL(__imp__sub_82431D88) {
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r3.u32;
    const uint32_t at = CharacterAddress(ctx, base, receiver, IntegerArgument(ctx, base, 0));
    if (at == 0) return Undefined(base);
    builtins::TempString character(ctx, base);
    Call(ctx, base, sub_824361E8, character.slot(), at, 1);
    return BoxString(ctx, base, character.slot());
  }();
}

// Code of the character at a position, as text.
PPC_FUNC_IMPL(__imp__sub_82431F20) {
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r3.u32;
    const uint32_t at = CharacterAddress(ctx, base, receiver, IntegerArgument(ctx, base, 0));
    if (at == 0) return Undefined(base);
    uint32_t length = 0;
    const uint32_t code = utf8::Decode(base, at, &length);
    rex::ppc::GuestStackFrame frame(ctx, base, kCodeTextSize);
    Call(ctx, base, sub_8259D1B0, frame.local(), kCodeFormat, code);
    builtins::TempString text(ctx, base, frame.local());
    return BoxString(ctx, base, text.slot());
  }();
}

// Text from character codes: r4 = argument count; the receiver is not read.
PPC_FUNC_IMPL(__imp__sub_82432340) {
  ctx.r3.u64 = [&]() -> uint32_t {
    const int32_t count = static_cast<int32_t>(ctx.r4.u32);
    rex::ppc::GuestStackFrame frame(ctx, base, 8);
    const uint32_t text = frame.local();
    Call(ctx, base, sub_82433E90, text, count > 0 ? 2 * count : 0);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t code = IntegerArgument(ctx, base, static_cast<uint32_t>(i));
      builtins::TempString character(ctx, base);
      Call(ctx, base, sub_82436718, character.slot(), code);
      Call(ctx, base, sub_824348A0, text, character.slot());
    }
    const uint32_t object = BoxString(ctx, base, text);
    strings::Release(ctx, base, strings::StringOf(base, strings::Ref(text)));
    return object;
  }();
}

// Concatenation of the receiver's text and the arguments' texts.
PPC_FUNC_IMPL(__imp__sub_82432140) {
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r3.u32;
    const int32_t count = static_cast<int32_t>(ctx.r4.u32);
    builtins::TempString text(ctx, base);
    Call(ctx, base, sub_8242CC78, receiver, text.slot());
    for (int32_t i = 0; i < count; ++i) {
      builtins::TempString piece(ctx, base);
      Call(ctx, base, sub_8242CC78, Argument(base, static_cast<uint32_t>(i)), piece.slot());
      Call(ctx, base, sub_824348A0, text.slot(), piece.slot());
    }
    return BoxString(ctx, base, text.slot());
  }();
}

// Lower- and upper-cased copies; the receiver's own string is never changed.
PPC_FUNC_IMPL(__imp__sub_82433350) {
  ctx.r3.u64 = [&]() -> uint32_t { return MappedCopy(ctx, base, ctx.r3.u32, sub_82436418); }();
}
PPC_FUNC_IMPL(__imp__sub_824334C8) {
  ctx.r3.u64 = [&]() -> uint32_t { return MappedCopy(ctx, base, ctx.r3.u32, sub_82436598); }();
}
