// C runtime conversions between guest texts and numbers, in the C locale: the character tests
// and case conversions, atoi, atof, strtol, _itoa and sscanf.
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "guest_text.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

using namespace rex;
using sdk::crt::Routine;

namespace {

// Value of a digit in bases up to 36 (0-9, then a-z or A-Z), or 36 for any other byte.
int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

// An integer read from the front of a text: an optional sign, for base 16 an optional 0x or 0X
// (taken only when a hexadecimal digit follows), then digits. Base 0 chooses 16 after 0x, 8
// after a leading 0, else 10.
struct ScannedInteger {
  size_t length = 0;  // bytes taken; 0 when there was no digit
  bool negative = false;
  uint64_t magnitude = 0;  // modulo 2^64
  bool above_32_bits = false;
};

// Reads from `text[at]`, looking at no more than `width` bytes.
ScannedInteger ScanInteger(const std::string& text, size_t at, int radix, size_t width) {
  ScannedInteger out;
  const size_t end = text.size() - at < width ? text.size() : at + width;
  auto byte = [&](size_t i) { return i < end ? static_cast<uint8_t>(text[i]) : uint8_t{0}; };
  size_t i = at;
  if (byte(i) == '+' || byte(i) == '-') out.negative = byte(i++) == '-';
  const bool hex_prefix =
      byte(i) == '0' && (byte(i + 1) == 'x' || byte(i + 1) == 'X') && DigitValue(byte(i + 2)) < 16;
  if ((radix == 0 || radix == 16) && hex_prefix) {
    radix = 16;
    i += 2;
  } else if (radix == 0) {
    radix = byte(i) == '0' ? 8 : 10;
  }
  const size_t first_digit = i;
  for (int d; i < end && (d = DigitValue(byte(i))) < radix; ++i) {
    if (out.magnitude > 0xFFFFFFFFull / uint64_t(radix) ||
        out.magnitude * radix + d > 0xFFFFFFFFull) {
      out.above_32_bits = true;
    }
    out.magnitude = out.magnitude * radix + d;
  }
  if (i > first_digit) out.length = i - at;
  return out;
}

// The 32-bit signed value of a scanned integer, held at INT32_MIN or INT32_MAX when it does not
// fit.
int32_t Clamp32(const ScannedInteger& n) {
  if (n.negative) {
    return n.above_32_bits || n.magnitude > 0x80000000ull
               ? INT32_MIN
               : static_cast<int32_t>(-static_cast<int64_t>(n.magnitude));
  }
  return n.above_32_bits || n.magnitude > 0x7FFFFFFFull ? INT32_MAX
                                                        : static_cast<int32_t>(n.magnitude);
}

size_t SkipBlanks(const std::string& text, size_t at) {
  while (at < text.size() && sdk::crt::IsBlank(static_cast<uint8_t>(text[at]))) ++at;
  return at;
}

// strtod in the C locale, whatever locale the host process runs in.
double ParseDouble(const char* text, char** end) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text, end, c_locale);
}

// strtol over a text read from guest memory: r3 = the value; `end_at` = bytes up to the end of
// the number, 0 when nothing was converted.
int32_t ToLong(const std::string& text, int radix, size_t& end_at) {
  end_at = 0;
  if (radix != 0 && (radix < 2 || radix > 36)) return 0;
  const size_t start = SkipBlanks(text, 0);
  const ScannedInteger n = ScanInteger(text, start, radix, std::string::npos);
  if (n.length == 0) return 0;
  end_at = start + n.length;
  return Clamp32(n);
}

}  // namespace

// isdigit: r3 = character code. Returns 1 for '0' to '9', else 0 (bytes 0x80 and above, and
// values outside 0..255, are no digits).
PPC_FUNC_IMPL(__imp__sub_8259F430) {
  const int32_t c = ctx.r3.s32;
  ctx.r3.u64 = c >= '0' && c <= '9' ? 1 : 0;
}

// tolower: r3 = character code. Codes 'A' to 'Z' gain 0x20; every other value comes back as it
// was.
PPC_FUNC_IMPL(__imp__sub_825A1070) {
  const int32_t c = ctx.r3.s32;
  ctx.r3.s64 = c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

// toupper: r3 = character code. Codes 'a' to 'z' lose 0x20; every other value comes back as it
// was.
PPC_FUNC_IMPL(__imp__sub_825A1318) {
  const int32_t c = ctx.r3.s32;
  ctx.r3.s64 = c >= 'a' && c <= 'z' ? c - 0x20 : c;
}

// atoi: r3 = text. Blanks, an optional sign, then decimal digits; 0 when there are none. A value
// outside the 32-bit range gives INT32_MAX or INT32_MIN, as strtol.
PPC_FUNC_IMPL(__imp__sub_8259DBD0) {
  const std::string text = sdk::crt::ReadText(base, ctx.r3.u32, {"atoi", 0x8259DBD0});
  size_t end_at;
  ctx.r3.s64 = ToLong(text, 10, end_at);
}

// atof: r3 = text. strtod without an end pointer: the double in f1, 0 when the text starts with
// no number.
PPC_FUNC_IMPL(__imp__sub_8259E150) {
  const std::string text = sdk::crt::ReadText(base, ctx.r3.u32, {"atof", 0x8259E150});
  ctx.f1.f64 = ParseDouble(text.c_str(), nullptr);
}

// strtol: r3 = text, r4 = address of a 32-bit end pointer (0 for none), r5 = base (0, or 2 to
// 36). Blanks, an optional sign, the base's prefix, digits. The end pointer receives the address
// after the last digit, or the text itself when nothing was converted (also for a base outside
// those). A value outside the 32-bit range gives INT32_MAX or INT32_MIN.
PPC_FUNC_IMPL(__imp__sub_825A0FC8) {
  const Routine routine{"strtol", 0x825A0FC8};
  const uint32_t text_address = ctx.r3.u32;
  const uint32_t end_pointer = ctx.r4.u32;
  const std::string text = sdk::crt::ReadText(base, text_address, routine);
  size_t end_at;
  const int32_t value = ToLong(text, ctx.r5.s32, end_at);
  if (end_pointer != 0) {
    sdk::crt::CheckRange(end_pointer, 4, routine);
    StoreU32(base, end_pointer, text_address + static_cast<uint32_t>(end_at));
  }
  ctx.r3.s64 = value;
}

// _itoa: r3 = value, r4 = buffer, r5 = radix (2 to 36). Writes the digits (a-z past 9) and a
// terminator; in radix 10 a negative value is a minus sign and its magnitude, in other radixes
// the value's 32 bits are taken unsigned. A radix outside 2..36 writes an empty text. Returns the
// buffer.
PPC_FUNC_IMPL(__imp__sub_825A1478) {
  const Routine routine{"_itoa", 0x825A1478};
  const int32_t value = ctx.r3.s32;
  const uint32_t buffer = ctx.r4.u32;
  const int32_t radix = ctx.r5.s32;
  std::string text;
  if (radix >= 2 && radix <= 36) {
    const bool negative = radix == 10 && value < 0;
    uint32_t n = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
      text.insert(text.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % radix]);
      n /= radix;
    } while (n != 0);
    if (negative) text.insert(text.begin(), '-');
  }
  sdk::crt::WriteText(base, buffer, text, routine);
  ctx.r3.u64 = buffer;
}

// sscanf: r3 = text, r4 = format, the addresses that receive the values from r5 on. Blanks in
// the format match any run of blanks; other bytes must match themselves. Conversions, each with
// an optional '*' (read, do not store), width and length (hh, h, l, ll): %d %i %u %o %x %X %p
// (integers: a 32-bit word, hh a byte, h a half-word, ll a double word; too large values keep
// their low bits), %c, %s, %[set], %e %f %g (a float, or with l a double), %n and %%. Any other
// conversion faults. Returns the number of values stored, or -1 when the text ends before the
// first conversion.
PPC_FUNC_IMPL(__imp__sub_8259EAD8) {
  const Routine routine{"sscanf", 0x8259EAD8};
  const std::string text = sdk::crt::ReadText(base, ctx.r3.u32, routine);
  const std::string format = sdk::crt::ReadText(base, ctx.r4.u32, routine);
  ppc::ArgReader args(ctx, base);
  args.u32();
  args.u32();

  size_t at = 0;           // position in the text
  int32_t stored = 0;      // values stored
  bool converted = false;  // a conversion has completed
  bool input_failure = false;

  auto store_integer = [&](uint32_t address, int size, uint64_t value) {
    const uint32_t bytes = size <= -2 ? 1 : size == -1 ? 2 : size >= 2 ? 8 : 4;
    sdk::crt::CheckRange(address, bytes, routine);
    if (bytes == 1) StoreU8(base, address, static_cast<uint8_t>(value));
    if (bytes == 2) StoreU16(base, address, static_cast<uint16_t>(value));
    if (bytes == 4) StoreU32(base, address, static_cast<uint32_t>(value));
    if (bytes == 8) StoreU64(base, address, value);
  };

  size_t f = 0;
  while (f < format.size()) {
    const uint8_t fc = static_cast<uint8_t>(format[f]);
    if (sdk::crt::IsBlank(fc)) {
      f = SkipBlanks(format, f);
      at = SkipBlanks(text, at);
      continue;
    }
    if (fc != '%' || (f + 1 < format.size() && format[f + 1] == '%')) {
      if (fc == '%') {
        ++f;  // %% matches one '%' after blanks
        at = SkipBlanks(text, at);
      }
      if (at >= text.size()) {
        input_failure = true;
        break;
      }
      if (static_cast<uint8_t>(text[at]) != fc) break;
      ++at;
      ++f;
      continue;
    }
    ++f;
    const bool suppress = f < format.size() && format[f] == '*';
    if (suppress) ++f;
    size_t width = 0;
    while (f < format.size() && format[f] >= '0' && format[f] <= '9' && width < 0x10000000) {
      width = width * 10 + (format[f++] - '0');
    }
    int size = 0;  // -2 hh, -1 h, 0 none, 1 l, 2 ll
    while (f < format.size() && (format[f] == 'h' || format[f] == 'l')) {
      size += format[f++] == 'h' ? -1 : 1;
    }
    if (f >= format.size()) {
      sdk::crt::Fault(routine, "the format ends inside a conversion");
    }
    const char conv = format[f++];
    const size_t limit = width == 0 ? std::string::npos : width;

    if (conv == 'n') {
      if (!suppress) store_integer(args.u32(), size, at);
      continue;
    }
    if (conv != 'c' && conv != '[') at = SkipBlanks(text, at);
    if (at >= text.size()) {
      input_failure = true;
      break;
    }
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p': {
        const int radix = conv == 'i'                    ? 0
                          : conv == 'o'                  ? 8
                          : (conv == 'd' || conv == 'u') ? 10
                                                         : 16;
        const ScannedInteger n = ScanInteger(text, at, radix, limit);
        if (n.length == 0) goto done;
        at += n.length;
        if (!suppress) {
          store_integer(args.u32(), conv == 'p' ? 0 : size,
                        n.negative ? 0 - n.magnitude : n.magnitude);
          ++stored;
        }
        break;
      }
      case 'c': {
        const size_t count = width == 0 ? 1 : width;
        if (text.size() - at < count) {
          input_failure = true;
          goto done;
        }
        if (!suppress) {
          sdk::crt::WriteBytes(base, args.u32(), text.data() + at, static_cast<uint32_t>(count),
                               routine);
          ++stored;
        }
        at += count;
        break;
      }
      case 's':
      case '[': {
        // The set of bytes a %[ accepts: ']' first is a member, a-b a range, '^' first negates.
        bool member[256] = {};
        if (conv == 's') {
          for (int c = 1; c < 256; ++c) member[c] = !sdk::crt::IsBlank(static_cast<uint8_t>(c));
        } else {
          const bool negate = f < format.size() && format[f] == '^';
          if (negate) ++f;
          const size_t set_start = f;
          while (f < format.size() && (format[f] != ']' || f == set_start)) {
            const uint8_t lo = static_cast<uint8_t>(format[f]);
            if (f + 2 < format.size() && format[f + 1] == '-' && format[f + 2] != ']') {
              const uint8_t hi = static_cast<uint8_t>(format[f + 2]);
              for (int c = lo; c <= hi; ++c) member[c] = true;
              f += 3;
            } else {
              member[lo] = true;
              ++f;
            }
          }
          if (f >= format.size()) sdk::crt::Fault(routine, "the format's %[ set has no ']'");
          ++f;
          if (negate) {
            for (bool& m : member) m = !m;
          }
          member[0] = false;
        }
        size_t end = at;
        while (end < text.size() && end - at < limit && member[static_cast<uint8_t>(text[end])])
          ++end;
        if (end == at) goto done;
        if (!suppress) {
          sdk::crt::WriteText(base, args.u32(), text.substr(at, end - at), routine);
          ++stored;
        }
        at = end;
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        const std::string piece = text.substr(at, limit);
        char* end;
        const double value = ParseDouble(piece.c_str(), &end);
        if (end == piece.c_str()) goto done;
        at += static_cast<size_t>(end - piece.c_str());
        if (!suppress) {
          const uint32_t address = args.u32();
          sdk::crt::CheckRange(address, size >= 1 ? 8 : 4, routine);
          if (size >= 1) {
            StoreF64(base, address, value);
          } else {
            StoreF32(base, address, static_cast<float>(value));
          }
          ++stored;
        }
        break;
      }
      default:
        sdk::crt::Fault(routine, std::string("unsupported conversion '%") + conv + "'");
    }
    converted = true;
  }
done:
  ctx.r3.s64 = input_failure && !converted ? -1 : stored;
}
