// Packed names: up to 12 characters in base 40 in one 64-bit word, the first character the most
// significant digit; blank fills the end.
#include "rex/memory/be.h"
#include "skarvel_pch.h"

namespace {

constexpr char kAlphabet[41] = " -/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";

uint64_t Digit(int8_t c) {
  if (c == '_') return 39;
  if (c >= 'a') return static_cast<uint64_t>(c - 84);
  if (c >= 'A') return static_cast<uint64_t>(c - 52);
  if (c >= '0') return static_cast<uint64_t>(c - 45);
  if (c == '/') return 2;
  if (c == '-') return 1;
  return 0;
}

void Unpack(uint8_t* base, uint64_t value, uint32_t buffer) {
  for (int i = 11; i >= 0; --i) {
    rex::StoreU8(base, buffer + i, static_cast<uint8_t>(kAlphabet[value % 40]));
    value /= 40;
  }
  rex::StoreU8(base, buffer + 12, 0);
}

}  // namespace

// Packs a NUL-terminated text. r3 = text; r3 = the 64-bit packed name.
PPC_FUNC_IMPL(__imp__sub_823471D8) {
  const uint32_t text = ctx.r3.u32;
  uint64_t value = 0;
  uint32_t count = 0;
  for (; count < 12; ++count) {
    const int8_t c = static_cast<int8_t>(rex::LoadU8(base, text + count));
    if (c == 0) break;
    value = value * 40 + Digit(c);
  }
  for (; count < 12; ++count) value *= 40;
  ctx.r3.u64 = value;
}

// Unpacks into 12 characters and a terminating 0. r3 = packed name, r4 = 13-byte buffer.
PPC_FUNC_IMPL(__imp__sub_82347480) { Unpack(base, ctx.r3.u64, ctx.r4.u32); }

// Unpacks, then turns the trailing blanks into 0 bytes. r3 = packed name, r4 = 13-byte buffer.
PPC_FUNC_IMPL(__imp__sub_82347540) {
  const uint32_t buffer = ctx.r4.u32;
  Unpack(base, ctx.r3.u64, buffer);
  for (int i = 11; i >= 0 && rex::LoadU8(base, buffer + i) == ' '; --i)
    rex::StoreU8(base, buffer + i, 0);
}
