// The section windows: set-up, the per-frame step (start, rebuild around the window's ring
// position, pump), release, the request of the next section's slots, the load step that copies
// and relocates one code-8 block, and the lookup of a ready block.
#include "game/image_constants.h"
#include "game/world/data/section_streaming.h"
#include "game/world/data/world_data.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sections;

namespace {

constexpr uint32_t kRequestToken = 0x82AB6ED8;  // window allowed to request, -1 = free
constexpr uint32_t kClearedPair1 = 0x82AB2070;
constexpr uint32_t kClearedPair2 = 0x82AB6EDC;
constexpr uint32_t kStateStart = 1, kStateIdle = 2, kStateRebuild = 4, kStatePump = 5;
constexpr uint32_t kStateReleased = 56;
constexpr uint32_t kList7Slots = 10, kList8Slots = 18;
constexpr uint32_t kLoadCountdownStart = 13;

void Fill(PPCContext& ctx, uint8_t* base, uint32_t at, uint32_t count) {
  ppc::Call(ctx, base, sub_825AFA00, at, 0u, count);
}

void SetWords(uint8_t* base, WindowRef w, std::initializer_list<WindowField<int32_t>> fields,
              int32_t value) {
  for (const auto& f : fields) f.Store(base, w, value);
}

GuestRef<world_data::SectionLayout> Layout(const uint8_t* base) {
  return GuestRef<world_data::SectionLayout>(LoadU32(base, world_data::kWorldDataImage));
}

// Every handle of both lists goes back to the pool.
void GiveBackLists(PPCContext& ctx, uint8_t* base, WindowRef w) {
  for (int32_t i = 0; i < kList7Length.Load(base, w); ++i) {
    const uint32_t slot = w + kList7Handles + 4 * uint32_t(i);
    if (const uint32_t h = LoadU32(base, slot)) {
      ppc::Call(ctx, base, sub_82327628, kSectionSlotPool, h);
      StoreU32(base, slot, 0);
    }
  }
  for (int32_t i = 0; i < kList8Length.Load(base, w); ++i) {
    const uint32_t slot = w + kList8Handles + 4 * uint32_t(i);
    if (const uint32_t h = LoadU32(base, slot)) {
      ppc::Call(ctx, base, sub_82327750, kSectionSlotPool, h);
      StoreU32(base, slot, 0);
    }
  }
}

// Takes handles for the empty slots of a list but its last. False when the pool ran out.
bool FillList(PPCContext& ctx, uint8_t* base, WindowRef w, uint32_t handles,
              WindowField<int32_t> length, PPCFunc* take) {
  for (int32_t i = 0; i < length.Load(base, w) - 1; ++i) {
    const uint32_t slot = w + handles + 4 * uint32_t(i);
    if (LoadU32(base, slot) != 0) continue;
    const uint32_t h = ppc::Call(ctx, base, take, kSectionSlotPool).u32();
    StoreU32(base, slot, h);
    if (h == 0) return false;
  }
  return true;
}

// The pump until the window is filled; a pool on hold loads nothing, so the window waits for a
// later frame instead.
bool Pump(PPCContext& ctx, uint8_t* base, WindowRef w) {
  while (kFilled.Load(base, w) == 0) {
    if (kHold.Load(base, kSectionSlotPool) != 0) return false;
    ppc::Call(ctx, base, sub_82330E10, w);
  }
  kList8Position.Store(base, w, 8);
  kList7Position.Store(base, w, 4);
  kTarget8.Store(base, w, 8);
  kChosen7.Store(base, w, 4);
  kWindowState.Store(base, w, kStateIdle);
  return true;
}

}  // namespace

// r3 = window: set up, to start on its next step.
PPC_FUNC_IMPL(__imp__sub_82326A48) {
  const WindowRef w(ctx.r3.u32);
  for (auto f : {kStartFlag, kWindowRebuild, kFilled, kFilled7, kFilled8, kRequestPending}) {
    f.Store(base, w, 0);
  }
  kPumpStep.Store(base, w, 0);
  kList7LoadStep.Store(base, w, 0);
  kList8LoadStep.Store(base, w, 0);
  kLoadingEntry.Store(base, w, 0);
  kForwards.Store(base, w, 1);
  kWindowNumber.Store(base, w, 0xFFFFFFFF);
  SetWords(base, w,
           {kLoadingSlot,
            kWord72,
            kRingBehind8,
            kRingBehind7,
            kRingAhead8,
            kRingAhead7,
            kList8Position,
            kList7Position,
            WindowField<int32_t>{44},
            WindowField<int32_t>{40},
            kProgress8,
            kProgress7,
            kTarget8,
            kChosen7,
            kList8Length,
            kList7Length,
            WindowField<int32_t>{60},
            WindowField<int32_t>{56},
            kRequest8,
            kRequest7},
           -1);
  Fill(ctx, base, kClearedPair1, 8);
  Fill(ctx, base, kClearedPair2, 8);
  kWindowState.Store(base, w, kStateStart);
  StoreU32(base, kRequestToken, 0xFFFFFFFF);
}

// r3 = window, r4 = flag and r5 = window number (used when starting). One frame of the window:
// r3 = 1, or 0 while it waits for slots or for the pool.
PPC_FUNC_IMPL(__imp__sub_82336E28) {
  const WindowRef w(ctx.r3.u32);
  const uint8_t flag = ctx.r4.u8;
  const uint32_t number = ctx.r5.u32;
  const float zero = LoadF32(base, image::kZeroFloat);
  switch (kWindowState.Load(base, w)) {
    case kStateStart:
    case kStateReleased:
      kStartFlag.Store(base, w, flag);
      kWindowNumber.Store(base, w, number);
      for (auto f : {kRequestPending, kFilled, kFilled7, kFilled8}) f.Store(base, w, 0);
      kTargetCloseness.Store(base, w, zero);
      kForwards.Store(base, w, 1);
      kPumpStep.Store(base, w, 0);
      kList7LoadStep.Store(base, w, 0);
      kList8LoadStep.Store(base, w, 0);
      kLoadingEntry.Store(base, w, 0);
      SetWords(base, w,
               {kLoadingSlot, kWord72, WindowField<int32_t>{44}, WindowField<int32_t>{40},
                kProgress8, kProgress7, WindowField<int32_t>{60}, WindowField<int32_t>{56},
                kRequest8, kRequest7, kChosen7},
               -1);
      StoreU32(base, kRequestToken, 0xFFFFFFFF);
      Fill(ctx, base, kClearedPair1, 8);
      Fill(ctx, base, kClearedPair2, 8);
      kWord688.Store(base, w, 0);
      kWindowRebuild.Store(base, w, 1);
      kList7Length.Store(base, w, kList7Slots);
      kList8Length.Store(base, w, kList8Slots);
      kWindowState.Store(base, w, kStateIdle);
      [[fallthrough]];
    case kStateIdle:
      Fill(ctx, base, w + kWindowScratch, 136);
      for (uint32_t t = 0; t < 3; ++t) Fill(ctx, base, w + kNeighbourTables + 72 * t, 72);
      kCurrentBlock0.Store(base, w, 0);
      kCurrentBlock1.Store(base, w, 0);
      if (kWindowRebuild.Load(base, w) != 0 || kRebuildRequest.Load(base, kSectionSlotPool) != 0) {
        StoreU32(base, kRequestToken, 0xFFFFFFFF);
        kRequestPending.Store(base, w, 0);
        GiveBackLists(ctx, base, w);
        kWindowState.Store(base, w, kStateRebuild);
        ctx.r3.u64 = 0;
        return;
      }
      kWindowState.Store(base, w, kStatePump);
      break;
    case kStateRebuild: {
      const int32_t n = static_cast<int16_t>(world_data::kRingLength.Load(base, Layout(base)));
      if (!FillList(ctx, base, w, kList7Handles, kList7Length, sub_82327588) ||
          !FillList(ctx, base, w, kList8Handles, kList8Length, sub_823276B0)) {
        ctx.r3.u64 = 0;
        return;
      }
      for (auto f : {kFilled, kFilled7, kFilled8}) f.Store(base, w, 0);
      kPumpStep.Store(base, w, 0);
      kList7LoadStep.Store(base, w, 0);
      kList8LoadStep.Store(base, w, 0);
      SetWords(base, w, {WindowField<int32_t>{40}, WindowField<int32_t>{44}}, -1);
      SetWords(base, w, {kProgress7, kProgress8, kTarget8, kChosen7}, 0);
      const int32_t p =
          static_cast<int32_t>(LoadU32(base, kWindowPositions + 4 * kWindowNumber.Load(base, w)));
      kRingAhead8.Store(base, w, Wrap(p - 8, n));
      kRingAhead7.Store(base, w, Wrap(p - 4, n));
      kRingBehind8.Store(base, w, Wrap(kRingAhead8.Load(base, w) - 1, n));
      kRingBehind7.Store(base, w, Wrap(kRingAhead7.Load(base, w) - 1, n));
      kRequest8.Store(base, w, 17);
      kRequest7.Store(base, w, 9);
      SetWords(base, w, {WindowField<int32_t>{60}, WindowField<int32_t>{56}}, -1);
      kShift8.Store(base, w, 8);
      kShift7.Store(base, w, 4);
      kWindowRebuild.Store(base, w, 0);
      kWindowState.Store(base, w, kStatePump);
      break;
    }
    case kStatePump:
      break;
    default:
      ctx.r3.u64 = 1;
      return;
  }
  ctx.r3.u64 = Pump(ctx, base, w) ? 1 : 0;
}

// r3 = window: every handle given back, the window stopped.
PPC_FUNC_IMPL(__imp__sub_82330710) {
  const WindowRef w(ctx.r3.u32);
  GiveBackLists(ctx, base, w);
  for (auto f : {kFilled, kFilled7, kFilled8}) f.Store(base, w, 0);
  SetWords(
      base, w,
      {kLoadingSlot, kWord72, kRingAhead8, kRingAhead7, kList8Position, kList7Position, kProgress8,
       kProgress7, kList8Length, kList7Length, kRequest8, kRequest7, kTarget8, kChosen7},
      -1);
  StoreU32(base, kRequestToken, 0xFFFFFFFF);
  kWindowState.Store(base, w, kStateReleased);
}

// r3 = window: takes the slots of the next section once every counter has caught up. r3 = 1
// when both were taken; a take that fails gives the other handle back.
PPC_FUNC_IMPL(__imp__sub_82330818) {
  const WindowRef w(ctx.r3.u32);
  for (uint32_t k : {4u, 12u, 0u, 8u}) {
    if (LoadU32(base, w + kProgressCounters + k) != LoadU32(base, w + kRequestCounters + k)) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  const uint32_t i7 =
      ppc::Call(ctx, base, sub_82142530, 0u, kRequest7.Load(base, w), kList7Length.Load(base, w))
          .u32();
  const uint32_t i8 =
      ppc::Call(ctx, base, sub_82142530, 0u, kRequest8.Load(base, w), kList8Length.Load(base, w))
          .u32();
  const uint32_t slot7 = w + kList7Handles + 4 * i7, slot8 = w + kList8Handles + 4 * i8;
  const uint32_t h7 = ppc::Call(ctx, base, sub_82327588, kSectionSlotPool).u32();
  StoreU32(base, slot7, h7);
  const uint32_t h8 = ppc::Call(ctx, base, sub_823276B0, kSectionSlotPool).u32();
  StoreU32(base, slot8, h8);
  if (h7 == 0 || h8 == 0) {
    // The next attempt takes both again: an item kept here would stay taken until the reset.
    if (h7 != 0) {
      ppc::Call(ctx, base, sub_82327628, kSectionSlotPool, h7);
      StoreU32(base, slot7, 0);
    }
    if (h8 != 0) {
      ppc::Call(ctx, base, sub_82327750, kSectionSlotPool, h8);
      StoreU32(base, slot8, 0);
    }
    ctx.r3.u64 = 0;
    return;
  }
  for (uint32_t k : {4u, 12u, 8u, 0u}) {
    const uint32_t a = w + kRequestCounters + k;
    StoreU32(base, a, LoadU32(base, a) + 1);
  }
  kWindowRebuild.Store(base, w, 1);
  kRebuildRequest.Store(base, kSectionSlotPool, 1);
  ctx.r3.u64 = 1;
}

// r3 = window: one step of loading the next code-8 block. r3 = 1 on the call that completes it.
PPC_FUNC_IMPL(__imp__sub_82330A98) {
  const WindowRef w(ctx.r3.u32);
  const bool forwards = kForwards.Load(base, w) != 0;
  uint32_t result = 0;
  switch (kList8LoadStep.Load(base, w)) {
    case 1: {
      const uint32_t p =
          uint32_t(forwards ? kRingAhead8.Load(base, w) : kRingBehind8.Load(base, w));
      kLoadingEntry.Store(base, w,
                          world_data::kSectionEntries.Load(base, Layout(base)) +
                              world_data::kSectionEntrySize * (p & 0x0FFFFFFF));
      kList8LoadStep.Store(base, w, 2);
      break;
    }
    case 2: {
      const int32_t counter = forwards ? kProgress8.Load(base, w) : LoadU32(base, w + 44);
      const uint32_t i =
          ppc::Call(ctx, base, sub_82142530, 0u, counter, kList8Length.Load(base, w)).u32();
      kLoadingSlot.Store(base, w, int32_t(i));
      const uint32_t entry = kLoadingEntry.Load(base, w);
      const uint32_t source = kResidentData.Load(base, kSectionSlotPool) +
                              LoadU32(base, entry + world_data::kSectionDataOffset);
      ppc::Call(ctx, base, sub_825AE948, LoadU32(base, w + kList8Handles + 4 * i), source,
                LoadU32(base, entry + world_data::kSectionDataSize));
      kList8LoadStep.Store(base, w, 3);
      break;
    }
    case 3: {
      const uint32_t block =
          LoadU32(base, w + kList8Handles + 4 * uint32_t(kLoadingSlot.Load(base, w)));
      ppc::Call(ctx, base, sub_82327200, block,
                int32_t(world_data::kBlockRelocationCount.Load(base, Layout(base))));
      StoreU32(base, block, kBlockReady);
      kList8LoadStep.Store(base, w, 4);
      kLoadCountdown.Store(base, w, kLoadCountdownStart);
      break;
    }
    case 4:
      kLoadCountdown.Store(base, w, kLoadCountdown.Load(base, w) - 1);
      if (kLoadCountdown.Load(base, w) == 0) {
        kList8LoadStep.Store(base, w, 0);
        result = 1;
      }
      break;
    default:
      break;
  }
  ctx.r3.u64 = result;
}

// r3 = window, r4 = slot, r5 = list (0 code 7, 1 code 8): the slot's block when it is ready and
// not being filled, else 0.
PPC_FUNC_IMPL(__imp__sub_82326B20) {
  const WindowRef w(ctx.r3.u32);
  const int32_t k = ctx.r4.s32;
  const uint32_t j = ctx.r5.u32 != 0 ? 1 : 0;
  const int32_t progress = int32_t(LoadU32(base, w + 48 + 4 * j));
  const int32_t request = int32_t(LoadU32(base, w + 64 + 4 * j));
  const int32_t length = int32_t(LoadU32(base, w + 8 + 4 * j));
  ctx.r3.u64 = 0;
  if (progress != request && ppc::Call(ctx, base, sub_82142530, 0u, progress, length).s32() == k) {
    ctx.r3.u64 = 0;
    return;
  }
  if (k < 0 || k >= length) return;
  const uint32_t h = LoadU32(base, w + (j ? kList8Handles : kList7Handles) + 4 * uint32_t(k));
  ctx.r3.u64 = h != 0 && LoadU32(base, h) == kBlockReady ? h : 0;
}
