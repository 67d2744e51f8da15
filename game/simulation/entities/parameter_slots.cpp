// Parameter entries of the slot table: six shared entries keyed by a 64-bit value, found by key
// or claimed, set up and registered on first use, and applied to the object that asked.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kEntryCount = 6;
constexpr uint32_t kEntrySize = 728;
// Slot words: word k holds the address of entry k while it is in use, 0 while it is free.
constexpr uint32_t kSlotWords = 4368;
// Entry fields: the key and the address of the entry's own block.
constexpr uint32_t kEntryKey = 0;
constexpr uint32_t kEntryBlockRef = 112;
constexpr uint32_t kEntryBlock = 504;

}  // namespace

// r3 = slot table, r4 = object, r5 = key; r3 = the entry, 0 when every slot holds another key.
PPC_FUNC_IMPL(__imp__sub_8227D828) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint64_t key = ctx.r5.u64;

  for (uint32_t k = 0; k < kEntryCount; ++k) {
    const uint32_t entry = LoadU32(base, table + kSlotWords + 4 * k);
    if (entry != 0 && LoadU64(base, entry + kEntryKey) == key) {
      ppc::Call(ctx, base, sub_8226A6F0, entry, object);
      ctx.r3.u64 = entry;
      return;
    }
  }
  for (uint32_t k = 0; k < kEntryCount; ++k) {
    if (LoadU32(base, table + kSlotWords + 4 * k) != 0) continue;
    const uint32_t entry = table + kEntrySize * k;
    StoreU32(base, table + kSlotWords + 4 * k, entry);
    ppc::Call(ctx, base, sub_8224D6E8, entry);
    StoreU64(base, entry + kEntryKey, key);
    StoreU32(base, entry + kEntryBlockRef, entry + kEntryBlock);
    ppc::Call(ctx, base, sub_82269238, entry);
    ppc::Call(ctx, base, sub_8226A6F0, entry, object);
    ctx.r3.u64 = entry;
    return;
  }
  ctx.r3.u64 = 0;
}
