// Component lookup by 64-bit key, events 3 and 4 to a component's owner, reference counts,
// allocation from an embedded allocator, and three small methods reached through class tables.
#include <cstdint>

#include "game/core/services/component_set.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using SetRef = rex::GuestRef<ComponentSet>;

constexpr uint32_t kEventHandlerSlot = 0;
constexpr uint32_t kComponentEvent3 = 3;
constexpr uint32_t kComponentEvent4 = 4;

constexpr uint32_t kReferenceCount = 36;
constexpr uint32_t kEmbeddedAllocator = 4;
constexpr uint32_t kDefaultAlignment = 4;
constexpr uint32_t kOptionAlignment = 2;  // option kind

constexpr uint32_t kKeyedEntries = 44;  // six 56-byte entries
constexpr uint32_t kKeyedEntryCount = 6;
constexpr uint32_t kKeyedEntrySize = 56;
constexpr uint32_t kKeyedEntryKey = 12;

constexpr uint32_t kOpenedByte = 64;

void SendToOwner(PPCContext& ctx, uint8_t* base, SetRef set, uint32_t event, uint32_t a,
                 uint32_t b) {
  const uint32_t owner = kSetActive.Load(base, set);
  if (owner == 0) return;
  rex::ppc::CallVirtualSlot(ctx, base, owner, kEventHandlerSlot, event, kSetOwner.Load(base, set),
                            a, b);
}

}  // namespace

// Component of the object r3 with the 64-bit key r4: its address, or 0.
PPC_FUNC_IMPL(__imp__sub_82362B10) {
  const SetRef set(ctx.r3.u32);
  const uint64_t key = ctx.r4.u64;
  for (uint32_t entry = kSetKeyTable.Load(base, set);; entry += kComponentKeyEntrySize) {
    const uint64_t held = rex::LoadU64(base, entry);
    if (held == 0) break;
    if (held == key) {
      ctx.r3.u64 = set + rex::LoadU32(base, entry + kComponentKeyOffset);
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Event 4 to the owner of the component r3.
PPC_FUNC_IMPL(__imp__sub_82362AA0) {
  SendToOwner(ctx, base, SetRef(ctx.r3.u32), kComponentEvent4, 0, 0);
}

// Event 3 with the words r4 and r5 to the owner of the component r3.
PPC_FUNC_IMPL(__imp__sub_82362B88) {
  SendToOwner(ctx, base, SetRef(ctx.r3.u32), kComponentEvent3, ctx.r4.u32, ctx.r5.u32);
}

// Adds a reference to the object r3; r3 = the new count.
PPC_FUNC_IMPL(__imp__sub_82362C00) {
  const uint32_t count = rex::LoadU32(base, ctx.r3.u32 + kReferenceCount) + 1;
  rex::StoreU32(base, ctx.r3.u32 + kReferenceCount, count);
  ctx.r3.u64 = count;
}

// Allocates r4 bytes from the allocator embedded in the object r3, aligned as the last alignment
// option of the list r5 says (4 without one).
PPC_FUNC_IMPL(__imp__sub_82362BC0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  uint32_t alignment = kDefaultAlignment;
  for (uint32_t node = ctx.r5.u32; node != 0; node = rex::LoadU32(base, node + 8)) {
    if (rex::LoadU32(base, node) == kOptionAlignment) alignment = rex::LoadU32(base, node + 4);
  }
  ctx.r3.u64 =
      rex::ppc::Call(ctx, base, sub_823478D8, object + kEmbeddedAllocator, size, alignment).u32();
}

// Frees the block r4 to the allocator embedded in the object r3.
PPC_FUNC_IMPL(__imp__sub_82362BF8) {
  rex::ppc::Call(ctx, base, sub_823478E8, ctx.r3.u32 + kEmbeddedAllocator, ctx.r4.u32);
}

// The first of the object r3's six keyed entries whose key equals r4, or 0.
PPC_FUNC_IMPL(__imp__sub_823619D8) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  for (uint32_t i = 0; i < kKeyedEntryCount; ++i) {
    const uint32_t entry = object + kKeyedEntries + kKeyedEntrySize * i;
    if (rex::LoadU32(base, entry + kKeyedEntryKey) == key) {
      ctx.r3.u64 = entry;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Sets the object r3's byte +64; r3 = 2.
PPC_FUNC_IMPL(__imp__sub_823610E0) {
  rex::StoreU8(base, ctx.r3.u32 + kOpenedByte, 1);
  ctx.r3.u64 = 2;
}

// Does nothing.
PPC_FUNC_IMPL(__imp__sub_82361360) {}
