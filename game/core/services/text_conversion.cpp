// UTF-16 and UTF-8 text conversion, the bounded UTF-16 copy, the separator characters of the
// number formatters and the two write adapters over stream objects.
//
// UTF-16 texts hold one character per unit (no surrogate pairs are formed); 8-bit texts hold
// UTF-8 up to U+FFFF. Sizes count destination units including the terminator. The encoder and
// decoder read their tables from the image at every use.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kLeadByteMarks = 0x82046838;        // u8 per sequence length 1..4
constexpr uint32_t kTrailingByteCounts = 0x82046720;   // u8 per lead byte
constexpr uint32_t kDecodeOffsets = 0x82046820;        // u32 per trailing-byte count
constexpr uint32_t kDigitGroupSeparator = 0x82697958;  // u16
constexpr uint32_t kDecimalSeparator = 0x8269795C;     // u16

constexpr uint32_t kStreamWriteSlot = 3;

}  // namespace

// UTF-16 to UTF-8: r3 = source, r4 = destination, r5 = destination size in bytes. Writes whole
// characters while they fit with the terminator, always terminates, and answers the source
// position after the last unit taken. A size below 1 leaves no room even for the terminator:
// nothing is written then.
PPC_FUNC_IMPL(__imp__sub_82361BD8) {
  uint32_t source = ctx.r3.u32;
  uint32_t dest = ctx.r4.u32;
  int32_t remaining = ctx.r5.s32;
  if (remaining < 1) {
    ctx.r3.u64 = source;
    return;
  }
  uint32_t unit = rex::LoadU16(base, source);
  while (unit != 0) {
    if (remaining <= 1) break;
    source += 2;
    const int32_t n = unit < 0x80 ? 1 : (unit < 0x800 ? 2 : 3);
    if (n >= remaining) break;
    uint32_t value = unit;
    for (int32_t i = n - 1; i > 0; --i) {
      rex::StoreU8(base, dest + i, static_cast<uint8_t>(0x80 | (value & 0x3F)));
      value >>= 6;
    }
    const uint8_t mark = rex::LoadU8(base, kLeadByteMarks + n);
    rex::StoreU8(base, dest, static_cast<uint8_t>(value | mark));
    dest += n;
    remaining -= n;
    unit = rex::LoadU16(base, source);
  }
  rex::StoreU8(base, dest, 0);
  ctx.r3.u64 = source;
}

// UTF-8 to UTF-16: r3 = source, r4 = destination, r5 = destination size in units. Continuation
// bytes are taken as they come; values above U+FFFF keep their low 16 bits. A sequence cut short
// by the terminator is dropped and the text ends there. A size below 1 writes nothing.
PPC_FUNC_IMPL(__imp__sub_82361D08) {
  uint32_t source = ctx.r3.u32;
  uint32_t dest = ctx.r4.u32;
  int32_t remaining = ctx.r5.s32;
  if (remaining < 1) return;
  while (rex::LoadU8(base, source) != 0) {
    if (remaining <= 1) break;
    const uint32_t trailing = rex::LoadU8(base, kTrailingByteCounts + rex::LoadU8(base, source));
    uint32_t value = 0;
    if (trailing <= 3) {
      bool cut = false;
      for (uint32_t i = 0; i <= trailing; ++i) {
        const uint8_t byte = rex::LoadU8(base, source);
        if (byte == 0) {
          cut = true;
          break;
        }
        value += byte;
        ++source;
        if (i < trailing) value <<= 6;
      }
      if (cut) break;
    }
    value -= rex::LoadU32(base, kDecodeOffsets + 4 * trailing);
    rex::StoreU16(base, dest, static_cast<uint16_t>(value));
    dest += 2;
    --remaining;
  }
  rex::StoreU16(base, dest, 0);
}

// Bounded UTF-16 copy: r3 = destination, r4 = size in units (low 31 bits), r5 = source. Copies
// at most size - 1 characters, always terminates, and answers the address of the terminator. A
// size of 0 writes nothing and answers the destination.
PPC_FUNC_IMPL(__imp__sub_82361F88) {
  uint32_t dest = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32 & 0x7FFFFFFFu;
  uint32_t source = ctx.r5.u32;
  if (size == 0) {
    ctx.r3.u64 = dest;
    return;
  }
  const uint32_t last = dest + 2 * (size - 1);
  uint16_t unit = rex::LoadU16(base, source);
  rex::StoreU16(base, dest, unit);
  while (dest < last) {
    if (unit == 0) {
      ctx.r3.u64 = dest;
      return;
    }
    dest += 2;
    source += 2;
    unit = rex::LoadU16(base, source);
    rex::StoreU16(base, dest, unit);
  }
  rex::StoreU16(base, last, 0);
  ctx.r3.u64 = last;
}

// Sets the digit-group (r3) and decimal (r4) separator characters of the number formatters.
PPC_FUNC_IMPL(__imp__sub_823622F0) {
  rex::StoreU16(base, kDigitGroupSeparator, ctx.r3.u16);
  rex::StoreU16(base, kDecimalSeparator, ctx.r4.u16);
}

// Stream write adapter: r3 = buffer, r4 = element size, r5 = element count, r6 = stream. Answers
// the number of whole elements the stream's write method took.
PPC_FUNC_IMPL(__imp__sub_823627D0) {
  const uint32_t buffer = ctx.r3.u32;
  const uint32_t element_size = ctx.r4.u32;
  const uint32_t count = ctx.r5.u32;
  const uint32_t stream = ctx.r6.u32;
  const uint32_t written =
      rex::ppc::CallVirtualSlot(ctx, base, stream, kStreamWriteSlot, buffer, element_size * count)
          .u32();
  ctx.r3.u64 = element_size == 0 ? 0 : written / element_size;
}

// Text write adapter: r3 = 8-bit text, r4 = stream. Writes the text without its terminator and
// answers what the write method answers.
PPC_FUNC_IMPL(__imp__sub_82362820) {
  const uint32_t text = ctx.r3.u32;
  const uint32_t stream = ctx.r4.u32;
  uint32_t length = 0;
  while (rex::LoadU8(base, text + length) != 0) ++length;
  rex::ppc::CallVirtualSlot(ctx, base, stream, kStreamWriteSlot, text, length);
}
