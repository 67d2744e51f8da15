// The section slot pool: code-7 and code-8 items handed out one slot at a time, given back one
// by one or all at the reset, and the preparation of the section data through its job object.
#include "game/world/data/section_streaming.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sections;

namespace {

constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kCode7 = 7, kCode8 = 8, kResidentCode = 15;
constexpr uint32_t kFullSizeMarkWord = 0x828BA538;  // in the main game object
constexpr uint32_t kFullSizeMark = 0x8287C6FC;
constexpr uint32_t kJobRelease = 1, kJobFinish = 2, kJobPoll = 7;  // class-table slots
constexpr uint32_t kStateStart = 1, kStateCreate = 2, kStatePoll = 3, kStateReady = 4;
constexpr uint32_t kStateReset = 56;

void GiveBack(PPCContext& ctx, uint8_t* base, PoolRef pool, uint32_t slots,
              PoolField<int32_t> count, uint32_t code, uint32_t handle) {
  for (int32_t i = 0; i < count.Load(base, pool); ++i) {
    const uint32_t slot = pool + slots + 4 * uint32_t(i);
    if (LoadU32(base, slot) != handle) continue;
    ppc::Call(ctx, base, sub_8210D230, kRegionPool, code, i);
    StoreU32(base, slot, 0);
    return;
  }
}

bool JobDone(PPCContext& ctx, uint8_t* base, PoolRef pool) {
  return ppc::CallVirtualSlot(ctx, base, kPreparationJob.Load(base, pool), kJobPoll).u32() == 1;
}

}  // namespace

// Takes a free code-8 slot: r3 = the item's address (its first word cleared), or 0.
PPC_FUNC_IMPL(__imp__sub_823276B0) {
  const PoolRef pool(ctx.r3.u32);
  for (int32_t i = 0; i < kCode8Count.Load(base, pool); ++i) {
    const uint32_t slot = pool + kCode8Slots + 4 * uint32_t(i);
    if (LoadU32(base, slot) != 0) continue;
    const uint32_t item = ppc::Call(ctx, base, sub_8210CF48, kRegionPool, kCode8, i).u32();
    StoreU32(base, slot, item);
    if (item != 0) StoreU32(base, item, 0);
    ctx.r3.u64 = item;
    return;
  }
  ctx.r3.u64 = 0;
}

// r4 = a code-7 handle: given back and its slot freed.
PPC_FUNC_IMPL(__imp__sub_82327628) {
  GiveBack(ctx, base, PoolRef(ctx.r3.u32), kCode7Slots, kCode7Count, kCode7, ctx.r4.u32);
}

// r4 = a code-8 handle: given back and its slot freed.
PPC_FUNC_IMPL(__imp__sub_82327750) {
  GiveBack(ctx, base, PoolRef(ctx.r3.u32), kCode8Slots, kCode8Count, kCode8, ctx.r4.u32);
}

// Waits for the preparation job to finish, then releases it.
PPC_FUNC_IMPL(__imp__sub_823278C0) {
  const PoolRef pool(ctx.r3.u32);
  if (kPreparationJob.Load(base, pool) != 0) {
    while (!JobDone(ctx, base, pool)) {
    }
    ppc::CallVirtualSlot(ctx, base, kPreparationJob.Load(base, pool), kJobRelease);
  }
  kPreparationJob.Store(base, pool, 0);
}

// Gives every item back and starts the preparation over.
PPC_FUNC_IMPL(__imp__sub_82331E30) {
  const PoolRef pool(ctx.r3.u32);
  const struct {
    uint32_t slots;
    PoolField<int32_t> count;
    uint32_t code, capacity;
  } lists[] = {{kCode7Slots, kCode7Count, kCode7, kCode7SlotCapacity},
               {kCode8Slots, kCode8Count, kCode8, kCode8SlotCapacity}};
  for (const auto& list : lists) {
    for (int32_t i = 0; i < list.count.Load(base, pool); ++i) {
      if (LoadU32(base, pool + list.slots + 4 * uint32_t(i)) != 0) {
        ppc::Call(ctx, base, sub_8210D230, kRegionPool, list.code, i);
      }
    }
  }
  for (const auto& list : lists) {
    for (uint32_t i = 0; i < list.capacity; ++i) StoreU32(base, pool + list.slots + 4 * i, 0);
  }
  kRebuildRequest.Store(base, pool, 1);
  ppc::Call(ctx, base, sub_823278C0, pool);
  kHold.Store(base, pool, 1);
  kPreparationState.Store(base, pool, kStateReset);
}

// r4 = a 64-bit value for the job: one step of the preparation. r3 = 0 while the job runs.
PPC_FUNC_IMPL(__imp__sub_82331C00) {
  const PoolRef pool(ctx.r3.u32);
  const uint64_t value = ctx.r4.u64;
  const bool full = LoadU32(base, kFullSizeMarkWord) == kFullSizeMark;
  kCode7Count.Store(base, pool, full ? 19 : 10);
  kCode8Count.Store(base, pool, full ? 35 : 18);
  switch (kPreparationState.Load(base, pool)) {
    case kStateStart:
    case kStateReset:
      kPreparationValue.Store(base, pool, value);
      if (kResidentData.Load(base, pool) == 0) {
        kResidentData.Store(
            base, pool, ppc::Call(ctx, base, sub_8210CF48, kRegionPool, kResidentCode, 0u).u32());
      }
      kPreparationState.Store(base, pool, kStateCreate);
      [[fallthrough]];
    case kStateCreate:
      ppc::Call(ctx, base, sub_823277F8, pool);
      kPreparationState.Store(base, pool, kStatePoll);
      [[fallthrough]];
    case kStatePoll: {
      if (!JobDone(ctx, base, pool)) {
        ctx.r3.u64 = 0;
        return;
      }
      const uint32_t job = kPreparationJob.Load(base, pool);
      const uint32_t table = LoadU32(base, job);
      ppc::CallVirtualSlot(ctx, base, job, kJobFinish, kResidentData.Load(base, pool),
                           LoadU64(base, job + 16), table);
      ppc::Call(ctx, base, sub_823278C0, pool);
      kPreparationState.Store(base, pool, kStateReady);
      [[fallthrough]];
    }
    case kStateReady:
      if (kRebuildRequest.Load(base, pool) != 0) kHold.Store(base, pool, 0);
      kPreparationState.Store(base, pool, kStateReady);
      break;
    default:
      break;
  }
  ctx.r3.u64 = 1;
}
