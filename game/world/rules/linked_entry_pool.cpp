// The world set-up record's one-time initialisation, and the linked entry pool: its preparation
// at each world start, the release of a slot and the resolution of an entry's link.
#include "game/world/rules/linked_entry_pool.h"

#include <cstring>

#include "game/world/data/world_data.h"
#include "game/world/stream/world_setup_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace linked_entry_pool;

namespace {

constexpr uint32_t kListLevels = 3;
constexpr uint32_t kListParameter = 0x8200D5D0;
constexpr uint32_t kLevelParameters = 0x8200EC04;  // three floats
// World data header: the kind count and the first kind of this pool.
constexpr uint32_t kHeaderKindCount = 64;
constexpr uint32_t kHeaderLinkedFirstKind = 72;

uint16_t EntrySlot(const uint8_t* base, uint32_t entry) {
  return LoadU16(base, entry + world_setup::kPoolEntrySlot);
}

}  // namespace

// r3 = world set-up record: the loading state cleared with a load requested, the list manager
// of world entries and the kind-handler table.
PPC_FUNC_IMPL(__imp__sub_820D3140) {
  using namespace world_setup;
  const GuestRef<WorldSetupRecord> r(ctx.r3.u32);
  const uint32_t a = r.address();
  kSlotBlock.Store(base, r, 0);
  kSetupState.Store(base, r, 1);
  kDataFile.Store(base, r, 0);
  kLoadRequest.Store(base, r, 0);
  kLoadFinished.Store(base, r, 0);
  kRestoredEntries.Store(base, r, 0);
  kFieldDifference.Store(base, r, 0);
  kPrepared.Store(base, r, 0);
  ppc::Call(ctx, base, sub_8234B6E8, a + kEntryList, kListLevels, kListEntryCount, a + kListEntries,
            LoadF32(base, kListParameter));
  for (uint32_t i = 0; i < kListLevels; ++i)
    ppc::Call(ctx, base, sub_82347D78, a + kEntryList, i, LoadF32(base, kLevelParameters + 4 * i));
  ppc::Call(ctx, base, sub_8234B6A8, a);
  ppc::Call(ctx, base, sub_820BC7E0, a);
}

// Stage 2 of the world start, r3 = pool: everything cleared, then the entries reset and the
// pool's kind range taken from the world data header when the world has a data file. r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820D3488) {
  const GuestRef<LinkedEntryPool> q(ctx.r3.u32);
  {
    LinkedEntryPool& p = *q.get(base);
    for (auto& w : p.occupied) w = 0;
    std::memset(p.entry_bytes, 0, sizeof(p.entry_bytes));
    std::memset(p.record_bytes, 0, sizeof(p.record_bytes));
    std::memset(p.link_bytes, 0, sizeof(p.link_bytes));
    p.first_kind = 0;
    p.last_kind = 0;
  }
  if (world_setup::WorldDataSwitch(ctx, base)) {
    for (uint32_t i = 0; i < kSlots; ++i)
      ppc::Call(ctx, base, sub_82347CB0, q.address() + 16 + kEntrySize * i);
    const uint32_t header = LoadU32(base, world_data::kWorldDataImage);
    LinkedEntryPool& p = *q.get(base);
    p.first_kind = static_cast<uint16_t>(LoadU32(base, header + kHeaderLinkedFirstKind));
    p.last_kind = static_cast<uint16_t>(LoadU32(base, header + kHeaderKindCount) - 1);
  }
  ctx.r3.u64 = 1;
}

// Kind handler slot 1, r3 = pool, r4 = entry: frees the entry's slot. r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820D3578) {
  const GuestRef<LinkedEntryPool> q(ctx.r3.u32);
  const uint32_t s = EntrySlot(base, ctx.r4.u32);
  // A slot number past the pool frees nothing.
  if (s < kSlots) {
    auto& word = q.get(base)->occupied[s / 32];
    word = word & ~(1u << (s % 32));
  }
  ctx.r3.u64 = 1;
}

// r3 = pool, r4 = entry: r3 := the live simulation entry's word +8 through the entry's link
// record, or 0 (a dead link becomes -1).
PPC_FUNC_IMPL(__imp__sub_820D35D8) {
  const uint32_t s = EntrySlot(base, ctx.r4.u32);
  if (s >= kSlots) {  // no link record for a slot number past the pool
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t link = ctx.r3.u32 + offsetof(LinkedEntryPool, link_bytes) + kLinkSize * s;
  ctx.r3.u64 = link;
  sub_820BCD08(ctx, base);
}
