// The C runtime's formatted output into guest buffers: sprintf, _snprintf, the forms that take
// an argument list (vsprintf, vsnprintf) and the UTF-16 swprintf, all over one formatter.
//
// An argument list is the guest address of the next argument's 8-byte slot: the callers gather
// their variable arguments by storing the argument registers into their argument save area
// (argument k in the 8-byte slot 8(k - 1) bytes after the first one), where the slots of the
// arguments past the eighth already follow. An integer or address is the slot's low-order
// (last) word; each argument takes one slot.
#include <bit>
#include <cstdio>
#include <string>
#include <type_traits>

#include "guest_text.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

using namespace rex;
using sdk::crt::Routine;

namespace {

// Where the formatter takes its arguments from, one 64-bit register or slot at a time.
class FormatArgs {
 public:
  // The arguments of the variadic call itself from position `position` (1 for r3): r3 to r10,
  // then the caller's outgoing area.
  static FormatArgs Variadic(const PPCContext& ctx, const uint8_t* base, uint32_t position) {
    return FormatArgs(&ctx, base, position, 0, nullptr);
  }
  // An argument list at guest address `list`.
  static FormatArgs List(const uint8_t* base, uint32_t list, const Routine& routine) {
    return FormatArgs(nullptr, base, 0, list, &routine);
  }

  uint64_t Next() {
    if (ctx_ == nullptr) {
      sdk::crt::CheckRange(slot_, 8, *routine_);
      const uint64_t value = LoadU64(base_, slot_);
      slot_ += 8;
      return value;
    }
    const uint32_t k = position_++;
    if (k <= 8) return ctx_->gpr(static_cast<int>(k) + 2).u64;
    return LoadU64(base_, ctx_->r1.u32 + ppc::GuestStackFrame::kHeaderSize + 8 * (k - 9));
  }

 private:
  FormatArgs(const PPCContext* ctx, const uint8_t* base, uint32_t position, uint32_t slot,
             const Routine* routine)
      : ctx_(ctx), base_(base), position_(position), slot_(slot), routine_(routine) {}

  const PPCContext* ctx_;
  const uint8_t* base_;
  uint32_t position_;
  uint32_t slot_;
  const Routine* routine_;
};

// One conversion through the host formatter, whatever its length.
template <typename T>
std::string Format(const std::string& directive, T value) {
  const int n = std::snprintf(nullptr, 0, directive.c_str(), value);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), directive.c_str(), value);
  text.resize(static_cast<size_t>(n));
  return text;
}

// Widths and precisions above this are no text a game formats; they fault instead of asking the
// host for gigabytes.
constexpr int64_t kMaxField = 1 << 20;

// Appends host-formatted ASCII to a text of bytes or of UTF-16 units.
void Append(std::string& out, const std::string& text) { out += text; }
void Append(std::u16string& out, const std::string& text) {
  for (const char c : text) out += static_cast<char16_t>(static_cast<uint8_t>(c));
}

// `text` padded with spaces to `width` units, on the left unless `flags` has '-'.
std::u16string Pad(std::u16string text, int64_t width, const std::string& flags) {
  if (width <= static_cast<int64_t>(text.size())) return text;
  const std::u16string fill(static_cast<size_t>(width) - text.size(), u' ');
  return flags.find('-') != std::string::npos ? text + fill : fill + text;
}

// The UTF-16 text at `text`, without its terminator; at most `limit` units when one is given.
std::u16string ReadWide(const uint8_t* base, uint32_t text, int64_t limit, const Routine& routine) {
  std::u16string out;
  for (uint64_t i = 0; limit < 0 || i < static_cast<uint64_t>(limit); ++i) {
    const uint16_t unit = sdk::crt::WideUnit(base, text, i, routine);
    if (unit == 0) break;
    out += static_cast<char16_t>(unit);
  }
  return out;
}

// The text of the printf format `format` (read from `fmt`) with its arguments from `args`.
// Conversions: %d %i %u %x %X %o %c %s %p %%, in a byte format also the floating %f %F %e %E %g
// %G of a double, with flags, width and precision ('*' takes an argument) and the length modifiers
// hh, h, l and ll (64 bits: the whole register or slot). A byte format's %s and %c take bytes; a
// wide (UTF-16) format's take UTF-16 units, as do %ls and %lc there. Any other conversion (%a, wide
// text in a byte format, %n) faults.
template <typename Text>
Text FormatGuest(const uint8_t* base, uint32_t fmt, const Text& format, FormatArgs args,
                 const Routine& routine) {
  constexpr bool kWide = std::is_same_v<Text, std::u16string>;
  Text out;
  size_t i = 0;
  auto peek = [&] { return i < format.size() ? format[i] : 0; };

  while (i < format.size()) {
    const auto c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    std::string flags;
    while (peek() == '-' || peek() == '+' || peek() == ' ' || peek() == '#' || peek() == '0') {
      flags += static_cast<char>(format[i++]);
    }
    int64_t width = -1;
    if (peek() == '*') {
      ++i;
      width = static_cast<int32_t>(args.Next());
      if (width < 0) {  // a negative width argument is the '-' flag and its magnitude
        flags += '-';
        width = -width;
      }
    } else {
      while (peek() >= '0' && peek() <= '9') {
        width = (width < 0 ? 0 : width) * 10 + (format[i++] - '0');
        if (width > kMaxField) break;
      }
    }
    int64_t precision = -1;
    if (peek() == '.') {
      ++i;
      if (peek() == '*') {
        ++i;
        precision = static_cast<int32_t>(args.Next());
        if (precision < 0) precision = -1;  // a negative precision is taken as none
      } else {
        precision = 0;
        while (peek() >= '0' && peek() <= '9') {
          precision = precision * 10 + (format[i++] - '0');
          if (precision > kMaxField) break;
        }
      }
    }
    if (width > kMaxField || precision > kMaxField) {
      sdk::crt::Fault(
          routine, "field width or precision too large in the format at 0x" + Format("%08X", fmt));
    }
    int size = 0;  // -2 hh, -1 h, 0 int, 1 l, 2 ll
    while (peek() == 'h' || peek() == 'l') size += format[i++] == 'h' ? -1 : 1;

    std::string directive = "%" + flags;
    if (width >= 0) directive += std::to_string(width);
    if (precision >= 0) directive += "." + std::to_string(precision);
    // A conversion outside ASCII is no conversion at all.
    const auto unit = peek();
    const char conv = unit < 0x80 ? static_cast<char>(unit) : '?';
    ++i;
    if ((conv == 's' || conv == 'c') && size > 0 && !kWide) {  // %ls, %lc: wide text
      sdk::crt::Fault(routine, std::string("unsupported conversion '%l") + conv + "'");
    }
    switch (conv) {
      case '%':
        out += '%';
        break;
      case 'd':
      case 'i': {
        const uint64_t v = args.Next();
        if (size >= 2) {
          Append(out, Format(directive + "ll" + conv, static_cast<long long>(v)));
        } else {
          int32_t n = static_cast<int32_t>(v);
          if (size == -1) n = static_cast<int16_t>(n);
          if (size <= -2) n = static_cast<int8_t>(n);
          Append(out, Format(directive + conv, n));
        }
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const uint64_t v = args.Next();
        if (size >= 2) {
          Append(out, Format(directive + "ll" + conv, static_cast<unsigned long long>(v)));
        } else {
          uint32_t n = static_cast<uint32_t>(v);
          if (size == -1) n = static_cast<uint16_t>(n);
          if (size <= -2) n = static_cast<uint8_t>(n);
          Append(out, Format(directive + conv, n));
        }
        break;
      }
      case 'c':
        if constexpr (kWide) {
          out += Pad(std::u16string(1, static_cast<char16_t>(args.Next())), width, flags);
        } else {
          out += Format(directive + 'c', static_cast<int>(static_cast<uint8_t>(args.Next())));
        }
        break;
      case 'p':
        Append(out, Format("%08X", static_cast<uint32_t>(args.Next())));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':  // a double travels as its 64 bits in the register or slot
        if constexpr (kWide) {
          sdk::crt::Fault(routine, std::string("unsupported conversion '%") + conv + "'");
        } else {
          Append(out, Format(directive + conv, std::bit_cast<double>(args.Next())));
        }
        break;
      case 's': {
        const uint32_t s = static_cast<uint32_t>(args.Next());
        if constexpr (kWide) {
          std::u16string text =
              s == 0 ? std::u16string(u"(null)").substr(0, precision < 0 ? 6 : precision)
                     : ReadWide(base, s, precision, routine);
          out += Pad(std::move(text), width, flags);
        } else {
          // With a precision the text need not be terminated within it: read no further.
          const std::string text =
              s == 0 ? std::string("(null)")
              : precision >= 0
                  ? sdk::crt::ReadTextWithin(base, s, static_cast<uint32_t>(precision), routine)
                  : sdk::crt::ReadText(base, s, routine);
          out += Format(directive + 's', text.c_str());
        }
        break;
      }
      case '\0':
        sdk::crt::Fault(routine,
                        "the format at 0x" + Format("%08X", fmt) + " ends inside a conversion");
      default:
        sdk::crt::Fault(routine, std::string("unsupported conversion '%") + conv + "'");
    }
  }
  return out;
}

// The byte format at `fmt` with its arguments.
std::string FormatGuest(const uint8_t* base, uint32_t fmt, FormatArgs args,
                        const Routine& routine) {
  return FormatGuest(base, fmt, sdk::crt::ReadText(base, fmt, routine), args, routine);
}

// Writes the whole text and its terminator; r3 = the length.
void WriteWhole(PPCContext& ctx, uint8_t* base, uint32_t buffer, const std::string& out,
                const Routine& routine) {
  sdk::crt::WriteText(base, buffer, out, routine);
  ctx.r3.u64 = static_cast<uint32_t>(out.size());
}

// Writes at most `capacity` bytes, the terminator only when it fits; r3 = the length, or -1 when
// the text was cut.
void WriteBounded(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t capacity,
                  const std::string& out, const Routine& routine) {
  const uint64_t length = out.size();
  if (length < capacity) {
    sdk::crt::WriteText(base, buffer, out, routine);
  } else {
    sdk::crt::WriteBytes(base, buffer, out.data(), capacity, routine);
  }
  ctx.r3.s64 = length <= capacity ? static_cast<int32_t>(length) : -1;
}

}  // namespace

// sprintf: r3 = buffer, r4 = format, arguments from r5 on. Writes the whole text and its
// terminator; returns the length.
PPC_FUNC_IMPL(__imp__sub_8259D1B0) {
  const Routine routine{"sprintf", 0x8259D1B0};
  const uint32_t buffer = ctx.r3.u32;
  const std::string out =
      FormatGuest(base, ctx.r4.u32, FormatArgs::Variadic(ctx, base, 3), routine);
  WriteWhole(ctx, base, buffer, out, routine);
}

// _snprintf: r3 = buffer, r4 = capacity, r5 = format, arguments from r6 on. Writes at most
// capacity bytes; the terminator only when it fits. Returns the length written, or -1 when the
// text was cut.
PPC_FUNC_IMPL(__imp__sub_8259DA78) {
  const Routine routine{"_snprintf", 0x8259DA78};
  const uint32_t buffer = ctx.r3.u32;
  const uint32_t capacity = ctx.r4.u32;
  const std::string out =
      FormatGuest(base, ctx.r5.u32, FormatArgs::Variadic(ctx, base, 4), routine);
  WriteBounded(ctx, base, buffer, capacity, out, routine);
}

// vsprintf: r3 = buffer, r4 = format, r5 = argument list. As sprintf.
PPC_FUNC_IMPL(__imp__sub_8259D9A8) {
  const Routine routine{"vsprintf", 0x8259D9A8};
  const uint32_t buffer = ctx.r3.u32;
  const std::string out =
      FormatGuest(base, ctx.r4.u32, FormatArgs::List(base, ctx.r5.u32, routine), routine);
  WriteWhole(ctx, base, buffer, out, routine);
}

// The formatting engine behind the trace output: r3 = buffer, r4 = format, r5 = argument list.
// As vsprintf.
PPC_FUNC_IMPL(__imp__sub_825A1308) {
  const Routine routine{"vsprintf", 0x825A1308};
  const uint32_t buffer = ctx.r3.u32;
  const std::string out =
      FormatGuest(base, ctx.r4.u32, FormatArgs::List(base, ctx.r5.u32, routine), routine);
  WriteWhole(ctx, base, buffer, out, routine);
}

// vsnprintf: r3 = buffer, r4 = capacity, r5 = format, r6 = argument list. Its caller hands the
// buffer on as a terminated text, so it is the standard bounded form: at most capacity - 1 bytes
// and always a terminator (nothing at all for capacity 0). Returns the length of the whole text,
// cut or not.
PPC_FUNC_IMPL(__imp__sub_8259F9E8) {
  const Routine routine{"vsnprintf", 0x8259F9E8};
  const uint32_t buffer = ctx.r3.u32;
  const uint32_t capacity = ctx.r4.u32;
  const std::string out =
      FormatGuest(base, ctx.r5.u32, FormatArgs::List(base, ctx.r6.u32, routine), routine);
  if (capacity > 0) {
    const uint64_t kept = out.size() < capacity ? out.size() : capacity - 1;
    sdk::crt::WriteText(base, buffer, out.substr(0, kept), routine);
  }
  ctx.r3.u64 = static_cast<uint32_t>(out.size());
}

// The wide-text formatter (swprintf): r3 = UTF-16 buffer, r4 = UTF-16 format, arguments from r5
// on. Writes the whole text and its terminator; returns the length in units.
PPC_FUNC_IMPL(__imp__sub_825AF6C8) {
  const Routine routine{"swprintf", 0x825AF6C8};
  const uint32_t buffer = ctx.r3.u32;
  const uint32_t fmt = ctx.r4.u32;
  const std::u16string out = FormatGuest(base, fmt, ReadWide(base, fmt, -1, routine),
                                         FormatArgs::Variadic(ctx, base, 3), routine);
  sdk::crt::CheckRange(buffer, 2 * (uint64_t(out.size()) + 1), routine);
  for (size_t k = 0; k <= out.size(); ++k) {
    StoreU16(base, static_cast<uint32_t>(buffer + 2 * k), k < out.size() ? out[k] : 0);
  }
  ctx.r3.u64 = static_cast<uint32_t>(out.size());
}
