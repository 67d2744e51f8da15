// C runtime routines over zero-terminated byte texts in guest memory: copies and appends,
// comparisons, searches, the token splitter and in-place upper-casing. Bytes compare as unsigned
// values; case folding, where a routine does it, is ASCII only (A-Z and a-z).
#include <cstdint>
#include <string>

#include "guest_text.h"
#include "rex/memory/be.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

using namespace rex;
using sdk::crt::Routine;
using sdk::crt::TextByte;

namespace {

// Compares at most `limit` bytes of two texts, stopping after a terminator; `fold` maps each
// byte before the comparison. The difference of the first pair that differs, or 0.
template <typename Fold>
int32_t CompareTexts(const uint8_t* base, uint32_t a, uint32_t b, uint64_t limit, Fold fold,
                     const Routine& routine) {
  for (uint64_t i = 0; i < limit; ++i) {
    const uint8_t x = fold(TextByte(base, a, i, routine));
    const uint8_t y = fold(TextByte(base, b, i, routine));
    if (x != y) return int32_t(x) - int32_t(y);
    if (x == 0) break;
  }
  return 0;
}

constexpr uint64_t kUnbounded = ~0ull;
uint8_t Same(uint8_t c) { return c; }

// The saved position of strtok: each guest thread runs on a host thread of its own, so this is
// the per-thread state the C runtime keeps. 0 when there is nothing left to split.
thread_local uint32_t g_strtok_next = 0;

}  // namespace

// strncpy: r3 = destination, r4 = source, r5 = count. Copies up to count bytes, stops after the
// source's terminator and pads the rest of the count with zeros; a source of count bytes or
// more leaves the destination unterminated. Returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259D2A0) {
  const Routine routine{"strncpy", 0x8259D2A0};
  const uint32_t dest = ctx.r3.u32;
  const uint32_t src = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  sdk::crt::CheckRange(dest, count, routine);
  uint32_t i = 0;
  for (; i < count; ++i) {
    const uint8_t c = TextByte(base, src, i, routine);
    StoreU8(base, dest + i, c);
    if (c == 0) break;
  }
  if (i < count) sdk::crt::FillBytes(base, dest + i, 0, count - i, routine);
  ctx.r3.u64 = dest;
}

// strcmp: r3, r4 = texts, compared byte for byte, case included. Returns the difference of the
// first pair that differs (negative when the first text sorts before the second), else 0.
PPC_FUNC_IMPL(__imp__sub_8259CCE0) {
  ctx.r3.s64 = CompareTexts(base, ctx.r3.u32, ctx.r4.u32, kUnbounded, Same, {"strcmp", 0x8259CCE0});
}

// strncmp: r3, r4 = texts, r5 = at most this many bytes. Returns the difference of the first
// pair that differs, else 0.
PPC_FUNC_IMPL(__imp__sub_8259DE50) {
  ctx.r3.s64 =
      CompareTexts(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, Same, {"strncmp", 0x8259DE50});
}

// _strnicmp: r3, r4 = texts, r5 = at most this many bytes; letters compare without regard to
// case (A-Z taken as a-z). Returns the difference of the first folded pair that differs, else 0.
PPC_FUNC_IMPL(__imp__sub_825A1518) {
  ctx.r3.s64 = CompareTexts(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, sdk::crt::FoldLower,
                            {"_strnicmp", 0x825A1518});
}

// strchr: r3 = text, r4 = character (its low byte). Returns the address of the first byte equal
// to it, the terminator included (a search for 0 finds the terminator), or 0.
PPC_FUNC_IMPL(__imp__sub_8259E910) {
  const Routine routine{"strchr", 0x8259E910};
  const uint32_t text = ctx.r3.u32;
  const uint8_t wanted = ctx.r4.u8;
  uint32_t found = 0;
  for (uint64_t i = 0;; ++i) {
    const uint8_t c = TextByte(base, text, i, routine);
    if (c == wanted) {
      found = static_cast<uint32_t>(text + i);
      break;
    }
    if (c == 0) break;
  }
  ctx.r3.u64 = found;
}

// strrchr: r3 = text, r4 = character (its low byte). Returns the address of the last byte equal
// to it, the terminator included, or 0.
PPC_FUNC_IMPL(__imp__sub_8259E9D0) {
  const Routine routine{"strrchr", 0x8259E9D0};
  const uint32_t text = ctx.r3.u32;
  const uint8_t wanted = ctx.r4.u8;
  uint32_t found = 0;
  for (uint64_t i = 0;; ++i) {
    const uint8_t c = TextByte(base, text, i, routine);
    if (c == wanted) found = static_cast<uint32_t>(text + i);
    if (c == 0) break;
  }
  ctx.r3.u64 = found;
}

// strstr: r3 = text, r4 = the text to find. Returns the address of its first occurrence, the
// text itself for an empty one, or 0.
PPC_FUNC_IMPL(__imp__sub_8259D9B8) {
  const Routine routine{"strstr", 0x8259D9B8};
  const uint32_t text = ctx.r3.u32;
  const std::string wanted = sdk::crt::ReadText(base, ctx.r4.u32, routine);
  const std::string haystack = sdk::crt::ReadText(base, text, routine);
  const size_t at = haystack.find(wanted);
  ctx.r3.u64 = at == std::string::npos ? 0 : text + static_cast<uint32_t>(at);
}

// strtok: r3 = text to split, or 0 to go on with the text of the previous call; r4 = the set of
// delimiter bytes. Skips delimiters, writes a zero over the delimiter that ends the token and
// keeps the position after it for the next call. Returns the token's address, or 0 when only
// delimiters (or nothing) are left.
PPC_FUNC_IMPL(__imp__sub_8259DBE0) {
  const Routine routine{"strtok", 0x8259DBE0};
  const uint32_t start = ctx.r3.u32 != 0 ? ctx.r3.u32 : g_strtok_next;
  const std::string delimiters = sdk::crt::ReadText(base, ctx.r4.u32, routine);
  auto is_delimiter = [&](uint8_t c) {
    return delimiters.find(static_cast<char>(c)) != std::string::npos;
  };
  if (start == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  uint64_t i = 0;
  while (TextByte(base, start, i, routine) != 0 && is_delimiter(TextByte(base, start, i, routine)))
    ++i;
  if (TextByte(base, start, i, routine) == 0) {
    g_strtok_next = 0;
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t token = static_cast<uint32_t>(start + i);
  for (;; ++i) {
    const uint8_t c = TextByte(base, start, i, routine);
    if (c == 0) {
      g_strtok_next = 0;
      break;
    }
    if (is_delimiter(c)) {
      StoreU8(base, static_cast<uint32_t>(start + i), 0);
      g_strtok_next = static_cast<uint32_t>(start + i + 1);
      break;
    }
  }
  ctx.r3.u64 = token;
}

// strncat: r3 = destination text, r4 = source, r5 = at most this many bytes. Appends the
// source's bytes up to its terminator or the count, then a terminator. Returns the destination.
PPC_FUNC_IMPL(__imp__sub_8259E950) {
  const Routine routine{"strncat", 0x8259E950};
  const uint32_t dest = ctx.r3.u32;
  const uint32_t end = dest + sdk::crt::TextLength(base, dest, routine);
  const std::string piece = sdk::crt::ReadTextWithin(base, ctx.r4.u32, ctx.r5.u32, routine);
  sdk::crt::WriteText(base, end, piece, routine);
  ctx.r3.u64 = dest;
}

// _strupr: r3 = text; turns a-z into A-Z in place, all other bytes stay. Returns the text.
PPC_FUNC_IMPL(__imp__sub_825A1358) {
  const Routine routine{"_strupr", 0x825A1358};
  const uint32_t text = ctx.r3.u32;
  const uint32_t length = sdk::crt::TextLength(base, text, routine);
  for (uint32_t i = 0; i < length; ++i) {
    StoreU8(base, text + i, sdk::crt::FoldUpper(LoadU8(base, text + i)));
  }
  ctx.r3.u64 = text;
}
