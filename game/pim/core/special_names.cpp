// Recognition of the runtime's special names: a perfect hash over at most three byte positions
// of the name, an index table with collision groups, and one exact comparison.
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kSpecialNameList = 0x826A1EC8;   // 37 entries {text address, SpecialNameCode}
constexpr uint32_t kSpecialNameIndex = 0x826A1FF0;  // 38 signed bytes, one per hash value
constexpr int32_t kSpecialNameCount = 37;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kLargestHash = 37;

uint32_t Weight(uint8_t byte) {
  switch (byte) {
    case '1':
    case 'K':
    case 'S':
    case '_':
    case 'e':
    case 'l':
    case 'n':
      return 0;
    case '0':
    case 'M':
    case 'r':
      return 5;
    case '7':
      return 8;
    case 't':
      return 9;
    case 'b':
    case 'g':
      return 10;
    case '8':
      return 13;
    case '2':
      return 15;
    case '9':
      return 18;
    case '3':
      return 20;
    case '6':
      return 23;
    case '4':
    case 's':
      return 25;
    case '5':
      return 30;
    default:
      return kLargestHash + 1;
  }
}

uint32_t Hash(const uint8_t* base, uint32_t s, uint32_t n) {
  uint32_t h = n;
  if (n == 0 || n >= 7) h += Weight(LoadU8(base, s + 6));
  if (n == 0 || n >= 5) h += Weight(LoadU8(base, s + 4));
  return h + Weight(LoadU8(base, s));
}

// The entry when its text equals the name (both up to their NUL).
uint32_t Matching(const uint8_t* base, uint32_t s, int32_t entry) {
  const uint32_t address = kSpecialNameList + kEntrySize * static_cast<uint32_t>(entry);
  const uint32_t text = LoadU32(base, address);
  for (uint32_t i = 0;; ++i) {
    const uint8_t a = LoadU8(base, s + i);
    if (a != LoadU8(base, text + i)) return 0;
    if (a == 0) return address;
  }
}

}  // namespace

// Hash: r3 = text, r4 = length.
PPC_FUNC_IMPL(__imp__sub_8242C068) { ctx.r3.u64 = Hash(base, ctx.r3.u32, ctx.r4.u32); }

// Look up: r3 = text, r4 = length; the SpecialNameList entry or 0.
PPC_FUNC_IMPL(__imp__sub_8242C510) {
  const uint32_t s = ctx.r3.u32;
  const uint32_t n = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (n < 3 || n > 8) return;
  const uint32_t h = Hash(base, s, n);
  if (h > kLargestHash) return;
  const int32_t v = static_cast<int8_t>(LoadU8(base, kSpecialNameIndex + h));
  if (v >= 0) {
    ctx.r3.u64 = Matching(base, s, v);
    return;
  }
  if (v >= -kSpecialNameCount) return;
  const uint32_t group = kSpecialNameIndex + static_cast<uint32_t>(-v - 38);
  const int32_t g0 = static_cast<int8_t>(LoadU8(base, group));
  const int32_t g1 = static_cast<int8_t>(LoadU8(base, group + 1));
  for (int32_t entry = kSpecialNameCount + g0; entry < kSpecialNameCount + g0 - g1; ++entry) {
    const uint32_t found = Matching(base, s, entry);
    if (found != 0) {
      ctx.r3.u64 = found;
      return;
    }
  }
}
