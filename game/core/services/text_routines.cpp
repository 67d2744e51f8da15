// UTF-16 text routines: length, copy, bounded append and comparison, UTF-8 to UTF-16 with a
// status, and the lookup of an entry by id in a sorted table.
//
// Units are plain unsigned 16-bit values: no surrogate pairs, no locale. Capacities count units
// including the terminator.
#include <cstdint>

#include "rex/memory/be.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kTrailingByteCounts = 0x82046720;  // u8 per first byte of a sequence
constexpr uint32_t kDecodeOffsets = 0x82046820;       // u32 per number of following bytes

// Status of the UTF-8 conversion.
constexpr uint32_t kConverted = 0;
constexpr uint32_t kSourceCut = 1;
constexpr uint32_t kTargetFull = 2;
constexpr uint32_t kIllegalCharacter = 3;

// Sorted id table: entry count (signed) and the address of the array of entry addresses.
constexpr uint32_t kIdTableCount = 8;
constexpr uint32_t kIdTableEntries = 12;

}  // namespace

// Length of the UTF-16 text at r3 in units.
PPC_FUNC_IMPL(__imp__sub_82361F20) {
  const uint32_t text = ctx.r3.u32;
  uint32_t n = 0;
  while (rex::LoadU16(base, text + 2 * n) != 0) ++n;
  ctx.r3.u64 = n;
}

// Unbounded copy of r4 to r3, terminator included; answers the address of the copied 0.
PPC_FUNC_IMPL(__imp__sub_82361F50) {
  uint32_t target = ctx.r3.u32;
  uint32_t source = ctx.r4.u32;
  for (;;) {
    const uint16_t unit = rex::LoadU16(base, source);
    rex::StoreU16(base, target, unit);
    if (unit == 0) break;
    target += 2;
    source += 2;
  }
  ctx.r3.u64 = target;
}

// Bounded append: r3 = terminated target, r4 = its capacity in units (low 31 bits), r5 =
// source. Keeps at most capacity - 1 units and answers the address of the terminator. A
// capacity of 0 leaves no room even for the terminator: nothing is written then.
PPC_FUNC_IMPL(__imp__sub_82361FD8) {
  const uint32_t target = ctx.r3.u32;
  const uint32_t capacity = ctx.r4.u32 & 0x7FFFFFFFu;
  uint32_t source = ctx.r5.u32;
  if (capacity == 0) {
    ctx.r3.u64 = target;
    return;
  }
  const uint32_t last = target + 2 * (capacity - 1);
  uint32_t at = target;
  while (rex::LoadU16(base, at) != 0) at += 2;
  uint16_t unit = rex::LoadU16(base, source);
  rex::StoreU16(base, at, unit);
  if (at >= last) {
    rex::StoreU16(base, last, 0);
    ctx.r3.u64 = last;
    return;
  }
  while (unit != 0) {
    at += 2;
    source += 2;
    unit = rex::LoadU16(base, source);
    rex::StoreU16(base, at, unit);
    if (at == last) {
      rex::StoreU16(base, last, 0);
      ctx.r3.u64 = last;
      return;
    }
  }
  ctx.r3.u64 = at;
}

// Orders two UTF-16 texts by unsigned unit value: -1, 0 or 1.
PPC_FUNC_IMPL(__imp__sub_82362308) {
  uint32_t a = ctx.r3.u32;
  uint32_t b = ctx.r4.u32;
  int32_t result = 0;
  for (;; a += 2, b += 2) {
    const uint16_t ua = rex::LoadU16(base, a);
    const uint16_t ub = rex::LoadU16(base, b);
    if (ua == 0) {
      result = ub == 0 ? 0 : -1;
      break;
    }
    if (ub == 0) {
      result = 1;
      break;
    }
    if (ua != ub) {
      result = ua < ub ? -1 : 1;
      break;
    }
  }
  ctx.r3.s64 = result;
}

// UTF-8 to UTF-16: r3 = source, r4 = target, r5 = target capacity in units. Converts at most
// capacity - 1 characters, always terminates, and answers 0 (converted), 1 (a sequence runs into
// the end of the source), 2 (target full) or 3 (a character above U+FFFF or a surrogate value).
// Following bytes are not checked for their pattern. A capacity below 1 writes nothing and
// answers 2.
PPC_FUNC_IMPL(__imp__sub_82361DD0) {
  uint32_t read = ctx.r3.u32;
  uint32_t write = ctx.r4.u32;
  int32_t remaining = ctx.r5.s32;
  if (remaining < 1) {
    ctx.r3.u64 = kTargetFull;
    return;
  }
  uint32_t length = 0;
  while (rex::LoadU8(base, read + length) != 0) ++length;
  const uint32_t end = read + length;
  uint32_t status = kConverted;
  if (length != 0) {
    for (;;) {
      const uint8_t first = rex::LoadU8(base, read);
      const uint32_t following = rex::LoadU8(base, kTrailingByteCounts + first);
      if (read + following >= end) {
        status = kSourceCut;
        break;
      }
      uint32_t value = 0;
      if (following <= 3) {
        for (uint32_t i = 0; i <= following; ++i) {
          value += rex::LoadU8(base, read + i);
          if (i < following) value <<= 6;
        }
        read += following + 1;
      }
      value -= rex::LoadU32(base, kDecodeOffsets + 4 * following);
      if (remaining < 2) {
        status = kTargetFull;
        break;
      }
      if (value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        status = kIllegalCharacter;
        break;
      }
      rex::StoreU16(base, write, static_cast<uint16_t>(value));
      write += 2;
      --remaining;
      if (rex::LoadU8(base, read) == 0) break;
    }
  }
  rex::StoreU16(base, write, 0);
  ctx.r3.u64 = status;
}

// Binary search of a sorted id table (r3) for the signed id r4: answers the address 4 bytes into
// the matching entry, or 0.
PPC_FUNC_IMPL(__imp__sub_82361B70) {
  const uint32_t table = ctx.r3.u32;
  const int32_t id = ctx.r4.s32;
  const int32_t count = static_cast<int32_t>(rex::LoadU32(base, table + kIdTableCount));
  const uint32_t entries = rex::LoadU32(base, table + kIdTableEntries);
  int32_t lo = 0;
  int32_t hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const uint32_t entry = rex::LoadU32(base, entries + 4 * static_cast<uint32_t>(mid));
    const int32_t entry_id = static_cast<int32_t>(rex::LoadU32(base, entry));
    if (id < entry_id) {
      hi = mid - 1;
    } else if (id > entry_id) {
      lo = mid + 1;
    } else {
      ctx.r3.u64 = entry + 4;
      return;
    }
  }
  ctx.r3.u64 = 0;
}
