// The members that string values have: recognition of their names by a perfect hash over the
// first and last byte and the length, and the release of the cached string method objects.
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;

namespace {

constexpr uint32_t kStringMemberWordList = 0x826A2018;  // 13 entries {text address, member id}
constexpr uint32_t kStringMemberLookup = 0x826A2080;    // 23 signed bytes, one per hash value
constexpr int32_t kStringMemberCount = 13;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kShortestName = 5;
constexpr uint32_t kLengthSpan = 7;  // lengths 5 to 12
constexpr uint32_t kLargestHash = 22;
constexpr uint32_t kStringMethodCacheWords = 12;

uint32_t Weight(uint8_t byte) {
  switch (byte) {
    case 'c':
    case 'f':
    case 'g':
    case 'i':
    case 'l':
    case 's':
    case 't':
      return 0;
    case 'e':
    case 'h':
      return 10;
    case 'r':
      return 14;
    default:
      return kLargestHash + 1;
  }
}

uint32_t Hash(const uint8_t* base, uint32_t text, uint32_t length) {
  return length + Weight(LoadU8(base, text + length - 1)) + Weight(LoadU8(base, text));
}

uint32_t Matching(const uint8_t* base, uint32_t text, int32_t entry) {
  const uint32_t address = kStringMemberWordList + kEntrySize * static_cast<uint32_t>(entry);
  const uint32_t name = LoadU32(base, address);
  for (uint32_t i = 0;; ++i) {
    const uint8_t a = LoadU8(base, text + i);
    if (a != LoadU8(base, name + i)) return 0;
    if (a == 0) return address;
  }
}

}  // namespace

// Hash of a name: r3 = text, r4 = length (at least 1).
PPC_FUNC_IMPL(__imp__sub_82430E28) { ctx.r3.u64 = Hash(base, ctx.r3.u32, ctx.r4.u32); }

// Look a name up: r3 = text, r4 = length; its StringMemberWordList entry or 0.
PPC_FUNC_IMPL(__imp__sub_82431260) {
  const uint32_t text = ctx.r3.u32;
  const uint32_t length = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (length - kShortestName > kLengthSpan) return;
  const uint32_t key = Hash(base, text, length);
  if (key > kLargestHash) return;
  const int32_t i = static_cast<int8_t>(LoadU8(base, kStringMemberLookup + key));
  if (i >= 0) {
    ctx.r3.u64 = Matching(base, text, i);
    return;
  }
  if (i >= -kStringMemberCount) return;
  const uint32_t o = static_cast<uint32_t>(-14 - i);
  const int32_t first =
      kStringMemberCount + static_cast<int8_t>(LoadU8(base, kStringMemberLookup + o));
  const int32_t count = -static_cast<int8_t>(LoadU8(base, kStringMemberLookup + o + 1));
  for (int32_t entry = first; entry < first + count; ++entry) {
    const uint32_t found = Matching(base, text, entry);
    if (found != 0) {
      ctx.r3.u64 = found;
      return;
    }
  }
}

// Release the method cache: drop each held method object and clear its word.
PPC_FUNC_IMPL(__imp__sub_824313C8) {
  for (uint32_t k = 0; k < kStringMethodCacheWords; ++k) {
    const uint32_t word = kStringMethodCache + 4 * k;
    const uint32_t object = LoadU32(base, word);
    if (object == 0) continue;
    ppc::CallVirtualSlot(ctx, base, object, kSlotDropReference);
    StoreU32(base, word, 0);
  }
}
