// C runtime routines over guest memory: memset, memcpy, strncpy and the formatters `sprintf` and
// `_snprintf`.
#include <cstdio>
#include <cstring>
#include <string>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "rex/runtime/function_dispatcher.h"
#include "skarvel_pch.h"

using namespace rex;

// memset: r3 = destination, r4 = byte value, r5 = count; returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259D300) {
  const uint32_t dest = ctx.r3.u32;
  const uint8_t value = ctx.r4.u8;
  const uint32_t count = ctx.r5.u32;
  for (uint32_t i = 0; i < count; ++i) StoreU8(base, dest + i, value);
  ctx.r3.u64 = dest;
}

// strncpy: r3 = destination, r4 = source, r5 = count. Copies up to count bytes, stops after the
// source's terminator and pads the rest of the count with zeros; returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259D2A0) {
  const uint32_t dest = ctx.r3.u32;
  const uint32_t src = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  uint32_t i = 0;
  for (; i < count; ++i) {
    const uint8_t c = LoadU8(base, src + i);
    StoreU8(base, dest + i, c);
    if (c == 0) break;
  }
  for (; i < count; ++i) StoreU8(base, dest + i, 0);
  ctx.r3.u64 = dest;
}

namespace {
// Integer argument n (1 for r3) of a variadic call: r3 to r10, then the caller's outgoing area.
uint64_t VarArg(const PPCContext& ctx, const uint8_t* base, uint32_t n) {
  if (n <= 8) return ctx.gpr(static_cast<int>(n) + 2).u64;
  return ppc::StackArgU32(ctx, base, n);
}

// One conversion through the host formatter, whatever its length.
template <typename T>
std::string Format(const std::string& spec, T value) {
  const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), spec.c_str(), value);
  text.resize(static_cast<size_t>(n));
  return text;
}
}  // namespace

namespace {
// The text of a printf format at `fmt` whose first argument is variadic argument `next_arg`
// (1 for r3). Conversions: %d %i %u %x %X %o %c %s %p %%, with flags, width and precision;
// other conversions (floating point, wide text) are not supported and fault with `address`.
std::string FormatGuest(const PPCContext& ctx, const uint8_t* base, uint32_t fmt, uint32_t next_arg,
                        const char* routine, uint32_t address) {
  std::string out;

  for (char c; (c = static_cast<char>(LoadU8(base, fmt))) != 0; ++fmt) {
    if (c != '%') {
      out += c;
      continue;
    }
    std::string spec = "%";
    ++fmt;
    // Flags, width, precision ('*' takes an argument), then length modifiers.
    for (;;) {
      const char f = static_cast<char>(LoadU8(base, fmt));
      if (f == '-' || f == '+' || f == ' ' || f == '#' || f == '0' || f == '.' ||
          (f >= '1' && f <= '9')) {
        spec += f;
        ++fmt;
      } else if (f == '*') {
        spec += std::to_string(static_cast<int32_t>(VarArg(ctx, base, next_arg++)));
        ++fmt;
      } else {
        break;
      }
    }
    while (LoadU8(base, fmt) == 'h' || LoadU8(base, fmt) == 'l') ++fmt;
    const char conv = static_cast<char>(LoadU8(base, fmt));
    std::string piece;
    switch (conv) {
      case '%':
        out += '%';
        continue;
      case 'd':
      case 'i':
        piece = Format(spec + conv, static_cast<int32_t>(VarArg(ctx, base, next_arg++)));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
      case 'c':
        piece = Format(spec + conv, static_cast<uint32_t>(VarArg(ctx, base, next_arg++)));
        break;
      case 'p':
        piece = Format("%08X", static_cast<uint32_t>(VarArg(ctx, base, next_arg++)));
        break;
      case 's': {
        std::string text;
        const uint32_t s = static_cast<uint32_t>(VarArg(ctx, base, next_arg++));
        if (s == 0) {
          text = "(null)";
        } else {
          for (uint32_t a = s; LoadU8(base, a) != 0; ++a)
            text += static_cast<char>(LoadU8(base, a));
        }
        piece = Format(spec + 's', text.c_str());
        break;
      }
      default:
        throw runtime::GuestFault(std::string(routine) + ": unsupported conversion '%" + conv + "'",
                                  address);
    }
    out += piece;
  }
  return out;
}
}  // namespace

// _snprintf: r3 = buffer, r4 = capacity, r5 = format, integer and text arguments from r6 on.
// Writes at most capacity bytes; the terminator only when it fits. Returns the length written,
// or -1 when the text was cut.
PPC_FUNC_IMPL(__imp__sub_8259DA78) {
  const uint32_t buffer = ctx.r3.u32;
  const uint32_t capacity = ctx.r4.u32;
  const std::string out = FormatGuest(ctx, base, ctx.r5.u32, 4, "_snprintf", 0x8259DA78);
  const uint32_t length = static_cast<uint32_t>(out.size());
  const uint32_t written = length < capacity ? length : capacity;
  for (uint32_t i = 0; i < written; ++i) StoreU8(base, buffer + i, static_cast<uint8_t>(out[i]));
  if (length < capacity) StoreU8(base, buffer + length, 0);
  ctx.r3.s64 = length <= capacity ? static_cast<int32_t>(length) : -1;
}

// sprintf: r3 = buffer, r4 = format, arguments from r5 on. Writes the whole text and its
// terminator; returns the length.
PPC_FUNC_IMPL(__imp__sub_8259D1B0) {
  const uint32_t buffer = ctx.r3.u32;
  const std::string out = FormatGuest(ctx, base, ctx.r4.u32, 3, "sprintf", 0x8259D1B0);
  for (size_t i = 0; i < out.size(); ++i)
    StoreU8(base, buffer + static_cast<uint32_t>(i), static_cast<uint8_t>(out[i]));
  StoreU8(base, buffer + static_cast<uint32_t>(out.size()), 0);
  ctx.r3.u64 = static_cast<uint32_t>(out.size());
}

// memcpy: r3 = destination, r4 = source, r5 = count; returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259D3A0) {
  const uint32_t dest = ctx.r3.u32;
  const uint32_t src = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  std::memmove(GuestToHost(base, dest), GuestToHost(base, src), count);
  ctx.r3.u64 = dest;
}
