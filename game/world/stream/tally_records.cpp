// Per-slot tally records (the block at 0x8276FB10): a full record for each local player's slot
// and short ones for the others, their reset, the counters race events raise, and the slot test.
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kSlots = 6;
constexpr uint32_t kFullRecords = 24;  // two of 200 bytes
constexpr uint32_t kFullRecordSize = 200;
constexpr uint32_t kShortRecords = 424;  // 24 bytes each
constexpr uint32_t kShortRecordSize = 24;

constexpr uint32_t kFirstLocalSlot = 0x82CE3CA8;   // slot byte of the first local racer
constexpr uint32_t kSecondLocalSlot = 0x82CE87A8;  // of the second
constexpr uint32_t kViewportCount = 0x82CE000C;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kFar = 0x8200F9F4;

// Record fields.
constexpr uint32_t kFrozen = 0, kWord4 = 4, kFloat12 = 12, kByte20 = 20, kSlotFlag = 21;
constexpr uint32_t kCounterA = 76, kCounterB = 80, kCounterC = 84, kMarkByte = 186;

// Slot test of a state-2 racer: byte +1354 of its body owner record.
constexpr uint32_t kOwnerFlag = 1354;

void ResetShort(uint8_t* base, uint32_t record) {
  StoreU32(base, record + kFrozen, 0);
  StoreU32(base, record + kWord4, 0);
  StoreU32(base, record + kFloat12, LoadU32(base, kZero));
  StoreU8(base, record + kByte20, 0);
  StoreU8(base, record + kSlotFlag, 0);
}
// The full record of local racer i when its counters may move, else 0.
uint32_t Counting(const uint8_t* base, uint32_t block, uint32_t i) {
  const uint32_t record = block + kFullRecords + kFullRecordSize * i;
  return LoadU32(base, record + kFrozen) == 0 ? record : 0;
}
void Raise(uint8_t* base, uint32_t at) { StoreU32(base, at, LoadU32(base, at) + 1); }

}  // namespace

// Set-up at the start of a race: the local racers' slots get the full records (reset), the
// others short ones in slot order. r3 = block; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820BE7F0) {
  const uint32_t block = ctx.r3.u32;
  const int32_t a = static_cast<int8_t>(LoadU8(base, kFirstLocalSlot));
  const int32_t b =
      LoadU32(base, kViewportCount) == 2 ? static_cast<int8_t>(LoadU8(base, kSecondLocalSlot)) : -1;
  uint32_t k = 0;
  for (int32_t s = 0; s < static_cast<int32_t>(kSlots); ++s) {
    const uint32_t word = block + 4 * static_cast<uint32_t>(s);
    if (s == a || s == b) {
      const uint32_t record = block + kFullRecords + (s == a ? 0 : kFullRecordSize);
      StoreU32(base, word, record);
      ppc::Call(ctx, base, sub_820BE700, record);
    } else {
      const uint32_t record = block + kShortRecords + kShortRecordSize * k++;
      StoreU32(base, word, record);
      ResetShort(base, record);
    }
  }
  ctx.r3.u64 = 1;
}

// Reset of a full record. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BE700) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t at : {0u, 4u, 28u, 172u, 176u}) StoreU32(base, r + at, 0);
  for (uint32_t at = 72; at <= 132; at += 4) StoreU32(base, r + at, 0);
  for (uint32_t at = 136; at <= 168; at += 4) StoreU32(base, r + at, 0);
  StoreU32(base, r + 24, 0xFFFFFFFF);
  StoreU32(base, r + kFloat12, zero);
  for (uint32_t at = 36; at <= 68; at += 4) StoreU32(base, r + at, zero);
  StoreU32(base, r + 32, LoadU32(base, kFar));
  StoreU8(base, r + kByte20, 0);
  StoreU8(base, r + kSlotFlag, 0);
  for (uint32_t at = 180; at <= 186; ++at) StoreU8(base, r + at, 0);
  StoreU32(base, r + 188, 4);
  StoreU32(base, r + 192, 3);
  StoreU32(base, r + 196, 4);
}

// Counters of local racer i. r3 = block, r4 = i.
PPC_FUNC_IMPL(__imp__sub_820BE8D8) {
  if (const uint32_t r = Counting(base, ctx.r3.u32, ctx.r4.u32)) {
    Raise(base, r + kCounterA);
    StoreU8(base, r + kMarkByte, 1);
  }
}
PPC_FUNC_IMPL(__imp__sub_820BE910) {
  if (const uint32_t r = Counting(base, ctx.r3.u32, ctx.r4.u32)) {
    Raise(base, r + kCounterA);
    Raise(base, r + kCounterB);
  }
}
PPC_FUNC_IMPL(__imp__sub_820BE948) {
  if (const uint32_t r = Counting(base, ctx.r3.u32, ctx.r4.u32)) Raise(base, r + kCounterC);
}

// Slot test: 1 when the racer's tally record has its flag, or the racer is in state 2 with its
// body owner's flag set. r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BD910) {
  const race_world::PlayerRef p(ctx.r3.u32);
  const int32_t s = race_world::kRacerSlot.Load(base, p);
  const uint32_t record = LoadU32(base, 0x8276FB10 + 4 * static_cast<uint32_t>(s));
  if (LoadU8(base, record + kSlotFlag) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = race_world::kParticipantKind.Load(base, p) == 2 &&
                       LoadU8(base, race_world::kBodyOwnerRecord.Load(base, p) + kOwnerFlag) != 0
                   ? 1
                   : 0;
}
