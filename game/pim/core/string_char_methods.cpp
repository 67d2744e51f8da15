// String methods for characters, concatenation and case: the character at a position, the code
// of that character as text, a text from character codes, concatenation of the receiver's text
// with the arguments' texts, and lower- and upper-cased copies.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/core/string_method_frame.h"
#include "game/pim/core/utf8.h"
#include "game/pim/movie_object.h"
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

namespace {

constexpr uint32_t kMemberId = 4;  // word +4 of a member-name entry
constexpr uint32_t kCountMember = 1;
constexpr uint32_t kLastMember = 13;
constexpr uint32_t kNativeFunctionSize = 36;
// The code of the string methods by member id, from id 2.
constexpr uint32_t kMethodCode[] = {0x82431D88, 0x82431F20, 0x82432140, 0x82432340,
                                    0x824319D8, 0x824315D0, 0x82432538, 0x82432868,
                                    0x82432E28, 0x824330A8, 0x82433350, 0x824334C8};

}  // namespace

// String member lookup: r4 = receiver (0 allowed), r5 = name ref. The character count as a new
// integer, a method's function object (made once and kept in the cache), or 0. A method object
// that cannot be made gives 0 and leaves its cache word 0.
PPC_FUNC_IMPL(__imp__sub_82433640) {
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t receiver = ctx.r4.u32;
    const uint32_t name = ctx.r5.u32;
    if (receiver == 0) return 0;
    const strings::Str text = strings::StringOf(base, strings::Ref(name));
    const uint32_t entry =
        Call(ctx, base, sub_82431260, strings::TextOf(text), strings::LengthOf(base, text)).u32();
    if (entry == 0) return 0;
    const uint32_t id = LoadU32(base, entry + kMemberId);
    if (id - 1 > kLastMember - 1) return 0;
    if (id == kCountMember) {
      builtins::TempString local(ctx, base);
      Call(ctx, base, sub_8242CC78, receiver, local.slot());
      const int32_t count = Call(ctx, base, sub_82435E08, local.slot()).s32();
      return builtins::NewInteger(ctx, base, count);
    }
    const uint32_t slot = kStringMethodCache + 4 * (id - 2);
    const uint32_t cached = LoadU32(base, slot);
    if (cached != 0) return cached;
    const uint32_t block =
        Call(ctx, base, sub_8242B338, LoadU32(base, kObjectHeapWord), kNativeFunctionSize).u32();
    if (block == 0) return 0;
    const uint32_t object = Call(ctx, base, sub_821AD188, block, kMethodCode[id - 2]).u32();
    StoreU32(base, slot, object);
    StoreU32(base, object + 4,
             (LoadU32(base, object + 4) & ~kRootCountMask) | (1u << kRootCountShift));
    builtins::AddRef(ctx, base, object);
    return object;
  }();
}
