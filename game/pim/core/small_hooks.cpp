// The interpreter's pending value and the script brackets around it, the not-a-number test of a
// value, host commands behind the command prefix, and small hooks reached through tables.
#include <cctype>
#include <string>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallAddress;

namespace {

constexpr uint32_t kPendingValue = 84;  // InterpreterContext word
constexpr uint32_t kCommandPrefixText = 0x826A20A8;
constexpr uint32_t kStringObjectKind = 42;
constexpr uint32_t kUndefinedKind = 3;
constexpr uint32_t kVersionWithoutNumbers = 7;
constexpr uint32_t kPlaybackFrameWord = 24;
constexpr uint32_t kPlaybackFlags = 28;
constexpr uint32_t kPlaybackFlagBit = 1u << 6;

std::string TextAt(const uint8_t* base, uint32_t text, uint32_t length) {
  std::string s;
  for (uint32_t i = 0; i < length; ++i) s.push_back(static_cast<char>(LoadU8(base, text + i)));
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a text does not read as a number.
bool TextIsNotANumber(PPCContext& ctx, uint8_t* base, uint32_t word) {
  const strings::Str s = strings::StringOf(base, strings::Ref(word));
  const std::string t = TextAt(base, strings::TextOf(s), strings::LengthOf(base, s));
  if (t.empty()) return true;
  if (t[0] == '0' && t.size() >= 3 && t[1] == 'x') {
    rex::ppc::GuestStackFrame frame(ctx, base, 8);
    const uint32_t end = frame.local();
    Call(ctx, base, sub_825A0FC8, strings::TextOf(s), end, 16);
    if (LoadU32(base, end) == strings::TextOf(s) + static_cast<uint32_t>(t.size())) return false;
  }
  const char last = t.back();
  if (last != '-' && last != '+' && last != 'e' && last != '.' && !IsDigit(last)) return true;
  const char first = t[0];
  if (first != '.' && first != '-' && first != '+' && !IsDigit(first)) return true;
  if (t.size() < 2) return false;
  bool dot = false;
  for (size_t i = 1; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && !dot) {
      dot = true;
    } else if (c == 'e') {
      if (i == 1) return true;
      if (i == 2 && (first == '+' || first == '-')) return true;
      if (i + 1 < t.size()) {
        const char next = t[++i];
        if (next != '-' && next != '+' && !IsDigit(next)) return true;
      }
    } else if (!IsDigit(c)) {
      return true;
    }
  }
  return false;
}

uint32_t PrefixLength(const uint8_t* base) {
  return strings::TextLength(base, LoadU32(base, kCommandPrefixText));
}

}  // namespace

// Is a value pending: r3 = interpreter context.
PPC_FUNC_IMPL(__imp__sub_824369E0) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kPendingValue) != 0 ? 1 : 0;
}

// Make a value pending: r3 = context, r4 = value (a reference taken).
PPC_FUNC_IMPL(__imp__sub_82436A00) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  builtins::AddRef(ctx, base, value);
  StoreU32(base, context + kPendingValue, value);
}

// Begin a script bracket: the arguments passed on to the reference scope.
PPC_FUNC_IMPL(__imp__sub_82437618) { Call(ctx, base, sub_8245E290); }
PPC_FUNC_IMPL(__imp__sub_82437610) { Call(ctx, base, sub_8245E290); }

// Drop the pending value (after taking its text), then end the bracket: r4 = the begin result.
static void EndBracket(PPCContext& ctx, uint8_t* base) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t mark = ctx.r4.u32;
  const uint32_t value = LoadU32(base, context + kPendingValue);
  if (value != 0) {
    builtins::TempString text(ctx, base);
    Call(ctx, base, sub_8242CC78, value, text.slot());
    builtins::DropRef(ctx, base, value);
    StoreU32(base, context + kPendingValue, 0);
  }
  Call(ctx, base, sub_8245E2C0, mark);
}
PPC_FUNC_IMPL(__imp__sub_824376F0) { EndBracket(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_82437620) { EndBracket(ctx, base); }

// Not-a-number test: r3 = value.
PPC_FUNC_IMPL(__imp__sub_82436A50) {
  ctx.r3.u64 = [&]() -> uint32_t {
    const uint32_t value = ctx.r3.u32;
    const uint32_t header = LoadU32(base, value + 4);
    const uint32_t kind = header & kKindMask;
    const bool constructed = (header & kConstructedBit) != 0;
    if (constructed && (kind == kIntegerKind || kind == kFloatKind)) return 0;
    if (constructed && (kind == kStringKind || kind == kStringObjectKind)) {
      builtins::TempString text(ctx, base);
      Call(ctx, base, sub_8242CC78, value, text.slot());
      return TextIsNotANumber(ctx, base, text.slot()) ? 1 : 0;
    }
    if (constructed && kind != kUndefinedKind) return 1;
    return LoadU32(base, kScriptVersion) == kVersionWithoutNumbers ? 1 : 0;
  }();
}

// Starts with the command prefix: r4 = text.
PPC_FUNC_IMPL(__imp__sub_82437C68) {
  const uint32_t text = ctx.r4.u32;
  const uint32_t prefix = LoadU32(base, kCommandPrefixText);
  ctx.r3.u64 = Call(ctx, base, sub_8259DE50, text, prefix, PrefixLength(base)).s32() == 0 ? 1 : 0;
}

// Hand a command to the host: r4 = text after which the prefix stands, r5 = second text.
PPC_FUNC_IMPL(__imp__sub_82437CC0) {
  const uint32_t text = ctx.r4.u32;
  const uint32_t argument = ctx.r5.u32;
  CallAddress(ctx, base, LoadU32(base, kHostCommand), text + PrefixLength(base), argument);
  ctx.r3.u64 = 1;
}

// Next frame and clear bit 6: r4 = record whose word +4 is a clip.
PPC_FUNC_IMPL(__imp__sub_82437D30) {
  const uint32_t clip = LoadU32(base, ctx.r4.u32 + 4);
  const uint32_t playback = LoadU32(base, clip + kClipTimeline);
  const uint32_t frame = LoadU32(base, playback + kPlaybackFrameWord) + 1;
  const uint64_t answer = Call(ctx, base, sub_8247C578, clip, frame).u64();
  StoreU32(base, playback + kPlaybackFlags,
           LoadU32(base, playback + kPlaybackFlags) & ~kPlaybackFlagBit);
  ctx.r3.u64 = answer;
}

PPC_FUNC_IMPL(__imp__sub_82437198) { ctx.r3.u64 = LoadU32(base, kUndefinedValueWord); }
PPC_FUNC_IMPL(__imp__sub_82437D28) {}
