// Movie strings from printf-style formats, URL escaping and unescaping, and the name=value pairs
// of URL-encoded variable lists.
#include <string>

#include "game/pim/core/string_core.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::strings;
using rex::ppc::Call;

namespace {

constexpr uint32_t kEscapeFormat = 0x820549A4;  // formats one byte value
constexpr uint32_t kFirstHomeSlot = 0x10;       // argument 1's slot; argument k is 8(k - 1) after
constexpr uint32_t kEscapeBufferSize = 16;

// Stores the argument registers from position `first` on into their home slots of the caller's
// frame, next to those past the eighth, and answers the list's address.
uint32_t GatherArguments(const PPCContext& ctx, uint8_t* base, uint32_t first) {
  const uint32_t r1 = ctx.r1.u32;
  for (uint32_t k = first; k <= 8; ++k) {
    StoreU64(base, r1 + kFirstHomeSlot + 8 * (k - 1), ctx.gpr(static_cast<int>(k + 2)).u64);
  }
  return r1 + kFirstHomeSlot + 8 * (first - 1);
}

// Formats after the first `kept` bytes of the string, growing the room by doubling until the
// text fits. The formatter's count is taken as "did not fit" when negative or when it reaches the
// room it was given, whichever way the formatter reports a cut.
void FormatInto(PPCContext& ctx, uint8_t* base, Ref ref, uint32_t format, uint32_t list,
                uint32_t kept) {
  uint32_t e = 4 * TextLength(base, format);
  for (;;) {
    Reshape(ctx, base, ref, kept + e, 0, kept, false, 0);
    const Str s = StringOf(base, ref);
    const uint32_t room = kStringCapacity.Load(base, s) - kept;
    const int32_t n = Call(ctx, base, sub_8259F9E8, TextOf(s) + kept, room, format, list).s32();
    if (n >= 0 && static_cast<uint32_t>(n) < room) {
      StoreU8(base, TextOf(s) + kept + static_cast<uint32_t>(n), 0);
      kStringLength.Store(base, s, static_cast<uint16_t>(kept + static_cast<uint32_t>(n)));
      kStringHash.Store(base, s, 0);
      return;
    }
    e = (e & 0x7FFFFFFFu) * 2;
    if (e == 0) e = 4;
  }
}

bool IsAlnum(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}
int HexDigit(uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}
// A hex digit c followed by d: the value of the text "cd" in base 16 (of c alone when d is not a
// digit); otherwise d.
uint32_t PairValue(uint8_t c, uint8_t d) {
  if (HexDigit(c) < 0) return d;
  return HexDigit(d) < 0 ? static_cast<uint32_t>(HexDigit(c))
                         : static_cast<uint32_t>(HexDigit(c) * 16 + HexDigit(d));
}

// Replaces the string a word holds with `text` built through the append of C texts.
void Rebuild(PPCContext& ctx, uint8_t* base, Ref ref, const std::string& text, uint32_t room) {
  ppc::GuestStackFrame frame(ctx, base, 8 + 8);
  const Ref temp(frame.local());
  StoreEmpty(base, temp);
  Call(ctx, base, sub_82434CF8, temp.address(), room);
  const uint32_t one = frame.local(8);
  for (char ch : text) {
    if (ch == 0) continue;  // a zero byte appends nothing
    StoreU8(base, one, static_cast<uint8_t>(ch));
    StoreU8(base, one + 1, 0);
    Call(ctx, base, sub_82434AA8, temp.address(), one);
  }
  const Str old = StringOf(base, ref);
  kStringOf.Store(base, ref, StringOf(base, temp));
  Release(ctx, base, old);
}

std::string Unescaped(const uint8_t* base, uint32_t text) {
  std::string out;
  for (uint32_t p = text;;) {
    const uint8_t b = LoadU8(base, p);
    if (b == 0) break;
    if (b == '+') {
      out.push_back(' ');
      ++p;
    } else if (b == '%') {
      const uint8_t c = LoadU8(base, p + 1);
      if (c == 0) {
        out.push_back('%');
        break;
      }
      const uint8_t d = LoadU8(base, p + 2);
      out.push_back(static_cast<char>(PairValue(c, d)));
      if (d == 0) break;
      p += 3;
    } else {
      out.push_back(static_cast<char>(b));
      ++p;
    }
  }
  return out;
}

}  // namespace

// Replace the text by formatted text: r3 = word, r4 = format, r5 = argument list.
PPC_FUNC_IMPL(__imp__sub_82434ED0) {
  FormatInto(ctx, base, Ref(ctx.r3.u32), ctx.r4.u32, ctx.r5.u32, 0);
}

// The same with variable arguments from the third position.
PPC_FUNC_IMPL(__imp__sub_82436998) {
  const uint32_t list = GatherArguments(ctx, base, 3);
  Call(ctx, base, sub_82434ED0, ctx.r3.u32, ctx.r4.u32, list);
}

// Append formatted text: r3 = word, r4 = format, variable arguments.
PPC_FUNC_IMPL(__imp__sub_82434DB0) {
  const uint32_t list = GatherArguments(ctx, base, 3);
  const Ref ref(ctx.r3.u32);
  FormatInto(ctx, base, ref, ctx.r4.u32, list, LengthOf(base, StringOf(base, ref)));
}

// Escape: letters and digits stay, every other byte through the escape format.
PPC_FUNC_IMPL(__imp__sub_824377C0) {
  const Ref ref(ctx.r3.u32);
  const Str s = StringOf(base, ref);
  const uint32_t len = LengthOf(base, s);
  ppc::GuestStackFrame frame(ctx, base, 8 + kEscapeBufferSize);
  const Ref temp(frame.local());
  const uint32_t buffer = frame.local(8);
  StoreEmpty(base, temp);
  Call(ctx, base, sub_82434CF8, temp.address(), 3 * len);
  for (uint32_t p = TextOf(StringOf(base, ref));; ++p) {
    const uint8_t b = LoadU8(base, p);
    if (b == 0) break;
    if (IsAlnum(b)) {
      StoreU8(base, buffer, b);
      StoreU8(base, buffer + 1, 0);
    } else {
      Call(ctx, base, sub_8259DA78, buffer, kEscapeBufferSize - 1, kEscapeFormat, uint32_t{b});
      StoreU8(base, buffer + kEscapeBufferSize - 1, 0);
    }
    Call(ctx, base, sub_82434AA8, temp.address(), buffer);
  }
  const Str old = StringOf(base, ref);
  kStringOf.Store(base, ref, StringOf(base, temp));
  Release(ctx, base, old);
}

// Unescape: '+' is a space, %cd a byte.
PPC_FUNC_IMPL(__imp__sub_824379A0) {
  const Ref ref(ctx.r3.u32);
  const Str s = StringOf(base, ref);
  Rebuild(ctx, base, ref, Unescaped(base, TextOf(s)), LengthOf(base, s));
}

// Value of a hexadecimal pair: r3 = c, r4 = d.
PPC_FUNC_IMPL(__imp__sub_82437930) { ctx.r3.u64 = PairValue(ctx.r3.u8, ctx.r4.u8); }

// Next name=value pair: r4 = position, r5 = name word, r6 = value word; the next position or 0.
PPC_FUNC_IMPL(__imp__sub_82437B18) {
  const uint32_t p = ctx.r4.u32;
  const Ref name(ctx.r5.u32);
  const Ref value(ctx.r6.u32);
  for (Ref r : {name, value}) {
    const Str old = StringOf(base, r);
    StoreEmpty(base, r);
    Release(ctx, base, old);
  }
  ctx.r3.u64 = 0;
  if (p == 0) return;
  uint32_t end = p;
  uint32_t equals = 0;
  for (; LoadU8(base, end) != 0 && LoadU8(base, end) != '&'; ++end) {
    if (LoadU8(base, end) == '=') equals = end;
  }
  if (equals == 0) return;
  const bool more = LoadU8(base, end) == '&';
  Call(ctx, base, sub_82434D20, name.address(), p, equals - p);
  Call(ctx, base, sub_824379A0, name.address());
  Call(ctx, base, sub_82434D20, value.address(), equals + 1, end - equals - 1);
  Call(ctx, base, sub_824379A0, value.address());
  ctx.r3.u64 = end + (more ? 1 : 0);
}
