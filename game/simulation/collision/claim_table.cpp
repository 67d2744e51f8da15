// The fifteen-slot claim table: the start-up clear, the preparation before a race, claim (a fresh
// slot, or on a full table the slot the claimant may take over), release, the timer setter, and
// the marking of an object that a claimer has just added.
#include "game/simulation/claim_table.h"

#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

// Image constants.
constexpr uint32_t kStartAValue = 0x8200F9B8;
constexpr uint32_t kStartBValue = 0x82009594;
constexpr uint32_t kReleasedLevel = 0x8200D098;
constexpr uint32_t kFreshAge = 0x82000B30;
constexpr uint32_t kTakeoverFloor = 0x8200FDF8;
// Entry 6 of object table 1: the first object of array 4.
constexpr uint32_t kArray4Objects = 0x82CC7FB8;

// Fields of an array-4 object.
constexpr uint32_t kObjectNoMark = 19640;
constexpr uint32_t kObjectMarked = 4380;
constexpr uint32_t kObjectRequester = 19660;
constexpr uint32_t kObjectFlags = 19664;

}  // namespace

// Start-up clear: everything but the owner words zeroed, the order list included, so the table
// needs the preparation before its first claim.
PPC_FUNC_IMPL(__imp__sub_82237C08) {
  const ClaimTableRef table(ctx.r3.u32);
  for (uint32_t i = 0; i < kClaimSlots; ++i) {
    StoreU8(base, table + kClaimState + i, 0);
    StoreU8(base, table + kClaimOwner + i, 0);
    StoreU32(base, table + kClaimLevel + 4 * i, 0);
    StoreU8(base, table + kClaimHold + i, 0);
    StoreU8(base, table + kClaimOrder + i, 0);
    StoreU32(base, table + kClaimAge + 4 * i, 0);
  }
  kClaimCount.Store(base, table, 0);
  kClaimMarker.Store(base, table, -1);
  kClaimStartA.Store(base, table, LoadF32(base, kStartAValue));
  kClaimStartB.Store(base, table, LoadF32(base, kStartBValue));
}

// Preparation: every slot free and unowned, handed out in the order 0..14.
PPC_FUNC_IMPL(__imp__sub_82237CD0) {
  const ClaimTableRef table(ctx.r3.u32);
  for (uint32_t i = 0; i < kClaimSlots; ++i) {
    StoreU8(base, table + kClaimOwner + i, kNoClaimSlot);
    StoreU8(base, table + kClaimOrder + i, static_cast<uint8_t>(i));
    StoreU32(base, table + kClaimWord + 4 * i, 0);
    StoreU8(base, table + kClaimHold + i, 0);
    StoreF32(base, table + kClaimAge + 4 * i, LoadF32(base, kFreshAge));
    StoreF32(base, table + kClaimLevel + 4 * i, LoadF32(base, kReleasedLevel));
    StoreU8(base, table + kClaimState + i, 0);
  }
  kClaimCount.Store(base, table, 0);
  kClaimMarker.Store(base, table, -1);
  ctx.r3.u64 = 1;
}

// Claim: r4 = owner id, f1 = level, r6 = owner word. Answers the slot taken; on a full table,
// without writing anything, the oldest slot of the same owner, else the oldest of all (ties to
// the lower slot), or 255 when no age exceeds the image's floor.
PPC_FUNC_IMPL(__imp__sub_82237D60) {
  const ClaimTableRef table(ctx.r3.u32);
  const uint32_t owner = ctx.r4.u32;
  const uint32_t word = ctx.r6.u32;
  const float level = static_cast<float>(ctx.f1.f64);
  const uint8_t count = kClaimCount.Load(base, table);
  if (count < kClaimSlots) {
    const uint8_t slot = LoadU8(base, table + kClaimOrder + count);
    kClaimCount.Store(base, table, static_cast<uint8_t>(count + 1));
    StoreU8(base, table + kClaimOwner + slot, static_cast<uint8_t>(owner));
    StoreF32(base, table + kClaimLevel + 4 * slot, level);
    StoreU32(base, table + kClaimWord + 4 * slot, word);
    StoreF32(base, table + kClaimAge + 4 * slot, LoadF32(base, kFreshAge));
    StoreU8(base, table + kClaimState + slot, 0);
    ctx.r3.u64 = slot;
    return;
  }
  int32_t best = -1;
  float limit = LoadF32(base, kTakeoverFloor);
  auto scan = [&](bool same_owner_only) {
    for (uint32_t i = 0; i < kClaimSlots; ++i) {
      if (same_owner_only && LoadU8(base, table + kClaimOwner + i) != owner) continue;
      const float age = LoadF32(base, table + kClaimAge + 4 * i);
      if (age > limit) {
        limit = age;
        best = static_cast<int32_t>(i);
      }
    }
  };
  scan(true);
  if (best == -1) scan(false);
  ctx.r3.u64 = static_cast<uint32_t>(best) & 0xFF;
}

// Release: r4 = slot (low 8 bits). Answers 0 for "no slot", for a number outside the fifteen
// slots and for a held slot; otherwise resets the slot's level, owner word and hold byte, moves it
// out of the claimed part of the order list when it is there, and answers 1.
PPC_FUNC_IMPL(__imp__sub_82237F68) {
  const ClaimTableRef table(ctx.r3.u32);
  const uint8_t slot = static_cast<uint8_t>(ctx.r4.u32);
  // Numbers above 15 (the 255 of a full claim among them) would index past the slot arrays.
  if (slot >= kNoClaimSlot || LoadU8(base, table + kClaimHold + slot) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreF32(base, table + kClaimLevel + 4 * slot, LoadF32(base, kReleasedLevel));
  StoreU32(base, table + kClaimWord + 4 * slot, 0);
  StoreU8(base, table + kClaimHold + slot, 0);
  const uint8_t count = kClaimCount.Load(base, table);
  for (uint32_t j = 0; j < count; ++j) {
    if (LoadU8(base, table + kClaimOrder + j) != slot) continue;
    const uint32_t last = count - 1u;
    kClaimCount.Store(base, table, static_cast<uint8_t>(last));
    StoreU8(base, table + kClaimOrder + j, LoadU8(base, table + kClaimOrder + last));
    StoreU8(base, table + kClaimOrder + last, slot);
    break;
  }
  ctx.r3.u64 = 1;
}

// Timer setter: r4 = timer index, f1 = value. The record holds two timers; another index would
// write into the neighbouring fields, so it is ignored.
PPC_FUNC_IMPL(__imp__sub_82237BF8) {
  const ClaimTableRef table(ctx.r3.u32);
  const uint32_t k = ctx.r4.u32;
  if (k >= kClaimTimerCount) return;
  StoreF32(base, table + kClaimTimers + 4 * k, static_cast<float>(ctx.f1.f64));
}

// Marking of an added object: r4 = index into array 4, r5 = the requesting object (or 0), r6 =
// flag. Bit 3 of the object's flag word is always cleared; an object that refuses marking (its
// byte +19640 set) keeps the rest and r3 its incoming value. Otherwise answers 1.
PPC_FUNC_IMPL(__imp__sub_82237B88) {
  const uint32_t object = LoadU32(base, kArray4Objects + 4 * ctx.r4.u32);
  uint32_t flags = LoadU32(base, object + kObjectFlags) & ~8u;
  StoreU32(base, object + kObjectFlags, flags);
  if (LoadU8(base, object + kObjectNoMark) != 0) return;
  StoreU8(base, object + kObjectMarked, 1);
  StoreU32(base, object + kObjectRequester, ctx.r5.u32);
  flags &= ~4u;
  flags = (static_cast<uint8_t>(ctx.r6.u32) != 0) ? (flags | 1u) : (flags & ~1u);
  StoreU32(base, object + kObjectFlags, flags);
  ctx.r3.u64 = 1;
}
