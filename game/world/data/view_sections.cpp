// Section streaming per view: the state machine that brings one section per side at a time into
// slot buffers and slides the window, the load of a section into an A-side slot, the step of the
// wanted window, the A-side slot allocation, the view's current section and the preparation of a
// loaded block's resource headers.
#include "game/world/data/section_streaming.h"
#include "game/world/data/world_data.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sections;

namespace {

constexpr WindowField<int32_t> kCount7{8}, kCount8{12};  // A-side and B-side slot counts
constexpr WindowField<int32_t> kLoadSlot7{72};
constexpr WindowField<int32_t> kProgress0{40}, kProgress1{44}, kRequest0{56}, kRequest1{60};
constexpr int32_t kHandles7 = (kList8Handles - kList7Handles) / 4;
constexpr int32_t kHandles8 = (kCurrentBlock0.offset - kList8Handles) / 4;
constexpr WindowField<int32_t> kWaitCounter{696};
constexpr uint32_t kStepStarted = 0x84;  // byte of the slot pool
constexpr uint32_t kRegionPool = 0x825EACE8;
constexpr uint32_t kSlotCode = 7;
constexpr uint32_t kViewStateMachines = 0x82873940, kViewStateMachineSize = 11920;
constexpr uint64_t kCameraSourceKey = 0xBA38E63A96099FBFull;
constexpr uint32_t kActiveMask = 11856;
constexpr uint32_t kPrepareValue = 0x34;
constexpr uint32_t kHeaderEntrySize = 176;

GuestRef<world_data::SectionLayout> Layout(const uint8_t* base) {
  return GuestRef<world_data::SectionLayout>(LoadU32(base, world_data::kWorldDataImage));
}

int32_t RingLength(const uint8_t* base) { return world_data::kRingLength.Load(base, Layout(base)); }

uint32_t SectionEntry(const uint8_t* base, int32_t position) {
  return world_data::kSectionEntries.Load(base, Layout(base)) +
         world_data::kSectionEntrySize * static_cast<uint32_t>(position);
}

void Add(uint8_t* base, WindowRef v, WindowField<int32_t> field, int32_t d) {
  field.Store(base, v, field.Load(base, v) + d);
}

void Step(uint8_t* base, WindowRef v, WindowField<int32_t> field, int32_t d, int32_t n) {
  field.Store(base, v, Wrap(field.Load(base, v) + d, n));
}

// A resource header whose data offset (from `origin`) is set: the offset becomes the address, the
// flags keep their low two bits and the header is handed to the graphics runtime with its data.
void PrepareHeader(PPCContext& ctx, uint8_t* base, uint32_t origin, uint32_t header) {
  const uint32_t offset = LoadU32(base, header + 20);
  if (offset == 0) return;
  StoreU32(base, header + 20, origin + offset);
  StoreU32(base, header + 12, LoadU32(base, header + 12) & 3);
  ppc::Call(ctx, base, sub_823991C0, header, origin + offset);
}

}  // namespace

// r3 = view section record: one step of its state machine. r3 = 0 while the pool is paused.
namespace {

void PumpStep(PPCContext& ctx, uint8_t* base, WindowRef v) {
  const int32_t m = RingLength(base);
  switch (kPumpStep.Load(base, v)) {
    case 0: {
      const auto decide = [&](uint32_t state, uint8_t forwards) {
        kPumpStep.Store(base, v, state);
        kForwards.Store(base, v, forwards);
      };
      if (kProgress7.Load(base, v) < kRequest7.Load(base, v)) {
        decide(1, 1);
      } else if (kRequest0.Load(base, v) < kProgress0.Load(base, v)) {
        decide(1, 0);
      } else if (kProgress8.Load(base, v) < kRequest8.Load(base, v)) {
        decide(2, 1);
      } else if (kRequest1.Load(base, v) < kProgress1.Load(base, v)) {
        decide(2, 0);
      }
      if (kFilled7.Load(base, v) != 0 && kFilled8.Load(base, v) != 0 &&
          kFilled.Load(base, v) == 0) {
        kFilled.Store(base, v, 1);
      }
      return;
    }
    case 1:
      if (kList7LoadStep.Load(base, v) == 0) kList7LoadStep.Store(base, v, 1);
      if (ppc::Call(ctx, base, sub_82330C58, v).u32() == 0) return;
      if (kFilled.Load(base, v) != 0) {
        kPumpStep.Store(base, v, 2);
        return;
      }
      Add(base, v, kProgress7, 1);
      Step(base, v, kRingAhead7, 1, m);
      if (kProgress7.Load(base, v) >= kRequest7.Load(base, v)) kFilled7.Store(base, v, 1);
      kPumpStep.Store(base, v, 0);
      return;
    case 2:
      if (kList8LoadStep.Load(base, v) == 0) kList8LoadStep.Store(base, v, 1);
      if (ppc::Call(ctx, base, sub_82330A98, v).u32() == 0) return;
      if (kFilled.Load(base, v) == 0) {
        Add(base, v, kProgress8, 1);
        Step(base, v, kRingAhead8, 1, m);
        if (kProgress8.Load(base, v) >= kRequest8.Load(base, v)) kFilled8.Store(base, v, 1);
      }
      kPumpStep.Store(base, v, 3);
      return;
    case 3: {
      if (kFilled.Load(base, v) == 0) {
        kPumpStep.Store(base, v, 0);
        return;
      }
      const int32_t d = kForwards.Load(base, v) == 1 ? 1 : -1;
      Add(base, v, kProgress7, d);
      Add(base, v, kProgress8, d);
      Add(base, v, kProgress0, d);
      Add(base, v, kProgress1, d);
      Step(base, v, kRingAhead7, d, m);
      Step(base, v, kRingAhead8, d, m);
      Step(base, v, kRingBehind7, d, m);
      Step(base, v, kRingBehind8, d, m);
      const int32_t a = Wrap(kLoadSlot7.Load(base, v) + d, kCount7.Load(base, v));
      const int32_t b = Wrap(kLoadingSlot.Load(base, v) + d, kCount8.Load(base, v));
      // Slot indexes from the record's counts stay within its two handle tables.
      if (a >= 0 && a < kHandles7) {
        const uint32_t slot_a = v + kList7Handles + 4 * static_cast<uint32_t>(a);
        ppc::Call(ctx, base, sub_82327628, kSectionSlotPool, LoadU32(base, slot_a));
        StoreU32(base, slot_a, 0);
      }
      if (b >= 0 && b < kHandles8) {
        const uint32_t slot_b = v + kList8Handles + 4 * static_cast<uint32_t>(b);
        ppc::Call(ctx, base, sub_82327750, kSectionSlotPool, LoadU32(base, slot_b));
        StoreU32(base, slot_b, 0);
      }
      kPumpStep.Store(base, v, 0);
      return;
    }
    default:
      return;
  }
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_82330E10) {
  const WindowRef v(ctx.r3.u32);
  if (kHold.Load(base, kSectionSlotPool) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  PumpStep(ctx, base, v);
  ctx.r3.u64 = 1;
}

// r3 = view section record: one step of loading its next section into an A-side slot. r3 = 1
// when the load finished.
namespace {

bool LoadStep(PPCContext& ctx, uint8_t* base, WindowRef v) {
  const bool forwards = kForwards.Load(base, v) == 1;
  switch (kList7LoadStep.Load(base, v)) {
    case 1:
      kLoadingEntry.Store(
          base, v, SectionEntry(base, (forwards ? kRingAhead7 : kRingBehind7).Load(base, v)));
      kList7LoadStep.Store(base, v, 2);
      return false;
    case 2: {
      const int32_t k =
          Wrap((forwards ? kProgress7 : kProgress0).Load(base, v), kCount7.Load(base, v));
      kLoadSlot7.Store(base, v, k);
      // A slot index outside the handle table has no buffer to fill.
      if (k < 0 || k >= kHandles7) return false;
      const uint32_t entry = kLoadingEntry.Load(base, v);
      const uint32_t buffer = LoadU32(base, v + kList7Handles + 4 * static_cast<uint32_t>(k));
      ppc::Call(ctx, base, sub_825AE948, buffer,
                kResidentData.Load(base, kSectionSlotPool) + LoadU32(base, entry),
                LoadU32(base, entry + 8));
      kList7LoadStep.Store(base, v, 3);
      return false;
    }
    case 3: {
      const int32_t k = kLoadSlot7.Load(base, v);
      if (k < 0 || k >= kHandles7) return false;
      const uint32_t buffer = LoadU32(base, v + kList7Handles + 4 * static_cast<uint32_t>(k));
      ppc::Call(ctx, base, sub_823270F8, buffer,
                uint32_t(LoadU16(base, Layout(base).address() + kPrepareValue)));
      StoreU32(base, buffer, kBlockReady);
      kList7LoadStep.Store(base, v, 4);
      return false;
    }
    case 4:
      kWaitCounter.Store(base, v, kWaitCounter.Load(base, v) - 1);
      if (kWaitCounter.Load(base, v) != 0) return false;
      kList7LoadStep.Store(base, v, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_82330C58) {
  const WindowRef v(ctx.r3.u32);
  ctx.r3.u64 = LoadStep(ctx, base, v) ? 1 : 0;
}

// r3 = view section record: when idle, the wanted window stepped back by one section with a slot
// taken on each side. r3 = 1 when started.
PPC_FUNC_IMPL(__imp__sub_82330958) {
  const WindowRef v(ctx.r3.u32);
  ctx.r3.u64 = 0;
  if (kProgress1.Load(base, v) != kRequest1.Load(base, v) ||
      kProgress8.Load(base, v) != kRequest8.Load(base, v) ||
      kProgress0.Load(base, v) != kRequest0.Load(base, v) ||
      kProgress7.Load(base, v) != kRequest7.Load(base, v)) {
    return;
  }
  const int32_t k = Wrap(kRequest0.Load(base, v), kCount7.Load(base, v));
  const int32_t j = Wrap(kRequest1.Load(base, v), kCount8.Load(base, v));
  if (k < 0 || k >= kHandles7 || j < 0 || j >= kHandles8) return;
  const uint32_t a = ppc::Call(ctx, base, sub_82327588, kSectionSlotPool).u32();
  StoreU32(base, v + kList7Handles + 4 * static_cast<uint32_t>(k), a);
  const uint32_t b = ppc::Call(ctx, base, sub_823276B0, kSectionSlotPool).u32();
  StoreU32(base, v + kList8Handles + 4 * static_cast<uint32_t>(j), b);
  ctx.r3.u64 = 0;
  if (a == 0 || b == 0) return;
  Add(base, v, kRequest1, -1);
  Add(base, v, kRequest0, -1);
  Add(base, v, kRequest8, -1);
  Add(base, v, kRequest7, -1);
  kWindowRebuild.Store(base, v, 1);
  StoreU8(base, kSectionSlotPool + kStepStarted, 1);
  ctx.r3.u64 = 1;
}

// r3 = slot pool: a free A-side slot's buffer (its first word cleared), or 0.
PPC_FUNC_IMPL(__imp__sub_82327588) {
  const PoolRef pool(ctx.r3.u32);
  ctx.r3.u64 = 0;
  const int32_t count = kCode7Count.Load(base, pool);
  // The table holds its capacity of slots whatever the count says.
  for (int32_t i = 0; i < count && i < int32_t(kCode7SlotCapacity); ++i) {
    const uint32_t entry = pool + kCode7Slots + 4 * static_cast<uint32_t>(i);
    if (LoadU32(base, entry) != 0) continue;
    const uint32_t buffer =
        ppc::Call(ctx, base, sub_8210CF48, kRegionPool, kSlotCode, uint32_t(i)).u32();
    StoreU32(base, entry, buffer);
    if (buffer != 0) StoreU32(base, buffer, 0);
    ctx.r3.u64 = buffer;
    return;
  }
}

// r3 = view section record: r3 = the current section of its view, from the player's position or
// from the camera.
PPC_FUNC_IMPL(__imp__sub_82326F70) {
  const WindowRef v(ctx.r3.u32);
  const uint32_t view = kWindowNumber.Load(base, v);
  const uint32_t machine = kViewStateMachines + kViewStateMachineSize * view;
  int32_t mode = static_cast<int32_t>(kWord688.Load(base, v));
  const uint32_t current = LoadU32(base, machine + 4);
  if ((current != 0 && LoadU64(base, current + 8) == kCameraSourceKey) ||
      (LoadU64(base, machine + kActiveMask) & 1) != 0) {
    mode = 1;
  }
  if (mode == 0) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t position =
        race_world::kPlayerRecords + race_world::kPlayerRecordSize * view + 64;
    for (uint32_t b = 0; b < 16; b += 4)
      StoreU32(base, frame.local(b), LoadU32(base, position + b));
    ctx.r3.u64 = ppc::Call(ctx, base, sub_820C0170, v, frame.local()).u32();
  } else if (mode == 1) {
    ctx.r3.u64 = ppc::Call(ctx, base, sub_822D9FB0, machine).u32();
  } else {
    ctx.r3.s64 = -1;
  }
}

// r3 = loaded block: its resource header and the headers of its entry table addressed and
// registered.
PPC_FUNC_IMPL(__imp__sub_82323F50) {
  const uint32_t block = ctx.r3.u32;
  PrepareHeader(ctx, base, block, block);
  const int32_t n = static_cast<int16_t>(LoadU16(base, block + 32));
  if (n <= 0) return;
  const uint32_t table = block + LoadU32(base, block + 28);
  StoreU32(base, block + 28, table);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t entry = table + kHeaderEntrySize * static_cast<uint32_t>(i);
    StoreU32(base, entry + 140, 0);
    const uint32_t data = entry + LoadU32(base, entry + 148);
    StoreU32(base, entry + 148, data);
    ppc::Call(ctx, base, sub_823991C0, entry + 128, data);
  }
}

// r3 = loaded block: its two resource headers addressed and registered where they have data.
PPC_FUNC_IMPL(__imp__sub_82323FF8) {
  const uint32_t block = ctx.r3.u32;
  PrepareHeader(ctx, base, block, block);
  PrepareHeader(ctx, base, block, block + 24);
}
