// A racer record's state switch, its first-standing byte setter, the reset of the simulation's
// racer entry for its slot, its buffer index and small accessors.
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using race_world::PlayerRef;

namespace {

constexpr uint32_t kStateStepSlot = 0;
constexpr uint32_t kStandsFirstChangedSlot = 8;
constexpr race_world::PlayerField<uint32_t> kBuffer{144};
constexpr race_world::PlayerField<uint32_t> kFinishState{13496};   // the progress record's +8
constexpr race_world::PlayerField<uint32_t> kSettledValue{13524};  // float, kept as bits
constexpr race_world::PlayerField<uint32_t> kResetMode{14804};
constexpr race_world::PlayerField<uint64_t> kStateTarget{15408};
constexpr race_world::PlayerField<uint32_t> kStateRequest{15416};
constexpr uint32_t kSwitchRequest = 4;
constexpr uint32_t kFinishedForReset = 5;

constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kFirstLocalSlot = 0x82CE3CA8;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kResetHeight = 0x82010C18;
constexpr uint32_t kStateSlots = 0x825EACE8;

// `RacerEntry` fields.
constexpr uint32_t kEntryDoubles = 352;  // twelve doublewords
constexpr uint32_t kEntryBody = 516;
constexpr uint32_t kEntryByte601 = 601;
constexpr uint32_t kEntryFlags = 6336;
constexpr uint32_t kEntryHandOver = 6824;  // four bytes

}  // namespace

// State switch: sets the target and the switch request, then steps the record's state machine
// until it settles; with the keep flag the settled float keeps its value. r3 = record,
// r4 = target id, r5 = buffer, r6 = keep flag.
PPC_FUNC_IMPL(__imp__sub_820BDA98) {
  const PlayerRef p(ctx.r3.u32);
  const uint64_t target = ctx.r4.u64;
  const uint32_t buffer = ctx.r5.u32;
  const bool keep = ctx.r6.u32 != 0;
  const uint32_t saved = kSettledValue.Load(base, p);
  kStateTarget.Store(base, p, target);
  kStateRequest.Store(base, p, kSwitchRequest);
  kBuffer.Store(base, p, buffer);
  while (ppc::CallVirtualSlot(ctx, base, p.address(), kStateStepSlot).u8() == 0) {
  }
  if (keep) kSettledValue.Store(base, p, saved);
}

// Sets the first-standing byte and, when it changed, tells the record's change handler.
// r3 = record, r4 = value (low byte).
PPC_FUNC_IMPL(__imp__sub_820BD6D0) {
  const PlayerRef p(ctx.r3.u32);
  const uint8_t value = ctx.r4.u8;
  if (race_world::kStandsFirst.Load(base, p) == value) return;
  race_world::kStandsFirst.Store(base, p, value);
  const uint64_t r4 = ctx.r4.u64;
  ppc::CallVirtualSlot(ctx, base, p.address(), kStandsFirstChangedSlot, r4);
}

// Racer reset of the slot's simulation entry: a hand-over clears the first local racer's
// hand-over bytes; otherwise the entry's motion fields return to rest, a finished racer's body
// is placed at the reset height. r3 = record, r4 = hand-over flag (low byte).
PPC_FUNC_IMPL(__imp__sub_820BD6F8) {
  const PlayerRef p(ctx.r3.u32);
  const bool hand_over = ctx.r4.u8 != 0;
  const uint32_t entry = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                                   static_cast<int32_t>(race_world::kRacerSlot.Load(base, p)))
                             .u32();
  if (hand_over) {
    const uint32_t first =
        ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                  static_cast<int32_t>(static_cast<int8_t>(LoadU8(base, kFirstLocalSlot))))
            .u32();
    for (uint32_t i : {0u, 3u, 1u, 2u}) StoreU8(base, first + kEntryHandOver + i, 0);
    kResetMode.Store(base, p, 1);
  } else {
    StoreU8(base, entry + kEntryByte601, 0);
    StoreU8(base, entry + kEntryFlags, LoadU8(base, entry + kEntryFlags) | 0x3C);
    for (uint32_t i = 0; i < 12; ++i) StoreU64(base, entry + kEntryDoubles + 8 * i, 0);
    const uint32_t zero = LoadU32(base, kZero);
    for (uint32_t at : {352u, 356u, 360u, 368u, 372u, 376u, 404u}) StoreU32(base, entry + at, zero);
    StoreU16(base, entry + 400, 0);
    StoreU32(base, entry + 408, 0);
    kResetMode.Store(base, p, 3);
    if (kFinishState.Load(base, p) == kFinishedForReset) {
      ppc::GuestStackFrame frame(ctx, base, 64);
      const uint32_t transform = frame.local(0);
      const uint32_t body = LoadU32(base, entry + kEntryBody);
      for (uint32_t i = 0; i < 64; i += 8) StoreU64(base, transform + i, LoadU64(base, body + i));
      StoreU32(base, transform + 52, LoadU32(base, kResetHeight));
      ppc::Call(ctx, base, sub_820A5940, entry, transform);
      ppc::Call(ctx, base, sub_82234D58, entry, LoadU32(base, entry + kEntryBody));
    }
  }
  ppc::Call(ctx, base, sub_82235458, entry);
}

// Index of the racer's buffer in the per-code block 1. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BD650) {
  const PlayerRef p(ctx.r3.u32);
  const int32_t start = ppc::Call(ctx, base, sub_8210D390, kStateSlots, 1u, 0u).s32();
  const int32_t size = ppc::Call(ctx, base, sub_8210D3F0, kStateSlots, 1u).s32();
  const int32_t offset = static_cast<int32_t>(kBuffer.Load(base, p) - static_cast<uint32_t>(start));
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(ppc::DivS32(offset, size)));
}

// Sets the state target id. r3 = record, r4 = id.
PPC_FUNC_IMPL(__imp__sub_820BD648) { kStateTarget.Store(base, PlayerRef(ctx.r3.u32), ctx.r4.u64); }

// The racer's 16-bit route value. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BD108) {
  ctx.r3.u64 = race_world::kRouteNode.Load(base, PlayerRef(ctx.r3.u32));
}

// Copies the 16 bytes at the source's +64. r3 = destination, r4 = source.
PPC_FUNC_IMPL(__imp__sub_820BD0F0) {
  const uint32_t to = ctx.r3.u32, from = ctx.r4.u32 + 64;
  StoreU64(base, to, LoadU64(base, from));
  StoreU64(base, to + 8, LoadU64(base, from + 8));
}
