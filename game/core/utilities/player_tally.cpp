// Participant blocks of an event series: set-up of the block and of one stage entry, the total
// over the entries, and the sums over a finished entry.
#include "game/core/main_game_object.h"
#include "game/core/utilities/event_series.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;

namespace {
constexpr uint32_t kStartSum = 0x82000B30;   // float: the time sum's start value
constexpr uint32_t kUnsetTime = 0x8200D098;  // float: "unset" value of an entry's float fields
constexpr int32_t kUnset = -1;

void StoreUnset(uint8_t* base, uint32_t from, uint32_t words) {
  for (uint32_t k = 0; k < words; ++k) StoreU32(base, from + 4 * k, static_cast<uint32_t>(kUnset));
}

// Adds to a signed word the way the guest does: wrapping.
int32_t Wrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
}  // namespace

// Set-up of a participant block: (participant).
PPC_FUNC_IMPL(__imp__sub_820FA6C8) {
  const ParticipantRef p(ctx.r3.u32);
  kEntryIndex.Store(base, p, -1);
  kTotal.Store(base, p, 0);
  kTallyWord24.Store(base, p, 0);
  kSum72.Store(base, p, 0);
  kFlagged68.Store(base, p, 0);
  kSumTime.Store(base, p, LoadF32(base, kStartSum));
  kSum80.Store(base, p, 0);
  kSum132.Store(base, p, 0);
  kSum61.Store(base, p, 0);
  kSum62.Store(base, p, 0);
  for (uint32_t i = 0; i < kMaxEntries; ++i) {
    const EntryRef e = StageEntry(p, i);
    kEntryWord84.Store(base, e, 0);
    kEntryWord88.Store(base, e, 0);
    ppc::Call(ctx, base, sub_820FA560, p, i);
  }
}

// Set-up of one stage entry: (participant, stage index).
PPC_FUNC_IMPL(__imp__sub_820FA560) {
  const EntryRef e = StageEntry(ParticipantRef(ctx.r3.u32), ctx.r4.u32);
  const uint32_t unset_time = LoadU32(base, kUnsetTime);
  const uint32_t a = e.address();
  StoreU32(base, a + 0, 0);
  StoreU32(base, a + 4, static_cast<uint32_t>(kUnset));
  StoreU32(base, a + 8, unset_time);
  StoreU32(base, a + 12, unset_time);
  StoreU8(base, a + 16, 0);
  StoreU8(base, a + 17, 0);
  StoreUnset(base, a + 20, 2);
  StoreU32(base, a + 28, unset_time);
  StoreU32(base, a + 32, unset_time);
  StoreUnset(base, a + 36, 6);
  kEntryByte60.Store(base, e, 0xFF);
  kEntryState.Store(base, e, 0);
  kEntryByte62.Store(base, e, 0);
  StoreUnset(base, a + 64, 1);
  kEntryFlag.Store(base, e, 0);
  StoreUnset(base, a + 72, 3);
  for (uint32_t off : {96u, 100u, 104u}) StoreU32(base, a + off, 3);
  StoreUnset(base, a + 108, 20);
  StoreUnset(base, a + 224, 26);
}

// Total of a participant block: (participant).
PPC_FUNC_IMPL(__imp__sub_820FA788) {
  const ParticipantRef p(ctx.r3.u32);
  const int32_t current = kEntryIndex.Load(base, p);
  const GuestRef<main_game::GameMode> mode =
      main_game::kCurrentGameMode.Load(base, main_game::kGame);
  if (mode && main_game::kGameModeSubObject.Load(base, mode) == kAccumulatingHandler) {
    // Accumulated by the current entry alone; without a current entry there is nothing to add.
    if (current >= 0) {
      const int32_t add = kEntryScore.Load(base, StageEntry(p, static_cast<uint32_t>(current)));
      kTotal.Store(base, p, Wrap(kTotal.Load(base, p), add));
    }
    return;
  }
  int32_t total = 0;
  kTotal.Store(base, p, 0);
  if (current < 0) return;
  for (int32_t i = 0; i <= current; ++i) {
    const int32_t score = kEntryScore.Load(base, StageEntry(p, static_cast<uint32_t>(i)));
    if (score != kUnset) total = Wrap(total, score);
  }
  kTotal.Store(base, p, total);
}

// Sums of a finished entry: (participant, stage index k); only when k is the current entry.
PPC_FUNC_IMPL(__imp__sub_820FA830) {
  const ParticipantRef p(ctx.r3.u32);
  const int32_t k = ctx.r4.s32;
  ppc::Call(ctx, base, sub_820FA788, p);
  if (k != kEntryIndex.Load(base, p)) return;
  const EntryRef e = StageEntry(p, static_cast<uint32_t>(k));
  if (const int32_t v = kEntryValue72.Load(base, e); v != kUnset) {
    kSum72.Store(base, p, Wrap(kSum72.Load(base, p), v));
  }
  if (kEntryFlag.Load(base, e) != 0) kFlagged68.Store(base, p, Wrap(kFlagged68.Load(base, p), 1));
  const float time = kEntryTime.Load(base, e);
  if (time != LoadF32(base, kUnsetTime)) kSumTime.Store(base, p, kSumTime.Load(base, p) + time);
  if (const int32_t v = kEntryValue80.Load(base, e); v != kUnset) {
    kSum80.Store(base, p, Wrap(kSum80.Load(base, p), v));
  }
  if (const int32_t v = kEntryValue132.Load(base, e); v != kUnset) {
    kSum132.Store(base, p, Wrap(kSum132.Load(base, p), v));
  }
  kSum61.Store(base, p,
               static_cast<int16_t>(static_cast<uint16_t>(kSum61.Load(base, p)) +
                                    static_cast<uint8_t>(kEntryState.Load(base, e))));
  kSum62.Store(base, p,
               static_cast<int16_t>(static_cast<uint16_t>(kSum62.Load(base, p)) +
                                    kEntryByte62.Load(base, e)));
}
