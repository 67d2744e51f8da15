// The login flow's request record: a queue of six component-state requests posted one per call
// through the component owner's state switch, the pending request with its first post, a few
// field accessors, and two calls of the front-end movie.
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kComponentOwner = 0x82A59E98;

constexpr uint32_t kStateWord = 0x00;
constexpr uint32_t kQueueKeys = 0x08;     // six 64-bit keys
constexpr uint32_t kQueueIndexes = 0x38;  // six words
constexpr uint32_t kQueueSlots = 6;
constexpr uint32_t kQueued = 0x50, kQueueWord54 = 0x54;
constexpr uint32_t kPendingKey = 0x58, kPendingWord1 = 0x60, kPendingWord2 = 0x64;
constexpr uint32_t kClearedWordsA = 0x68, kClearedWordsB = 0x80;
constexpr uint32_t kStopIndex = 0x98, kByte99 = 0x99, kPostIndex = 0x9A;
constexpr uint32_t kFlagByte = 0x1D1;
constexpr uint32_t kSelection = 0x270;
constexpr uint32_t kResultWord = 0x1270;
constexpr uint32_t kPendingFlag = 0x1274;

constexpr uint32_t kFlowState = 0x82A5900C;  // 0, 1 or 2
constexpr uint32_t kModeA = 0x82A52E8C, kModeB = 0x82A52E94;

// Front-end movie calls: target, method and the argument texts.
constexpr uint32_t kFirstTarget = 0x8200FC7C, kFirstMethod = 0x8200FCAC;
constexpr uint32_t kSecondTarget = 0x8200FCC8, kSecondMethod = 0x8200FCD4;
constexpr uint32_t kArgumentOn = 0x8200FCF8, kArgumentOff = 0x8200FCF0;

void Post(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t slot, uint32_t flag) {
  const uint64_t key = LoadU64(base, record + kQueueKeys + 8 * slot);
  const uint32_t index = LoadU32(base, record + kQueueIndexes + 4 * slot);
  ppc::Call(ctx, base, sub_820A38E8, kComponentOwner, key, index, flag);
}

void ClearQueue(uint8_t* base, uint32_t record) {
  for (uint32_t k = 0; k < kQueueSlots; ++k) {
    StoreU64(base, record + kQueueKeys + 8 * k, 0);
    StoreU32(base, record + kQueueIndexes + 4 * k, 0);
  }
  StoreU32(base, record + kQueued, 0);
  StoreU32(base, record + kQueueWord54, 0);
  StoreU32(base, record + kStateWord, 1);
}

}  // namespace

// r3 = record, r4 = state word, r5 = result word.
PPC_FUNC_IMPL(__imp__sub_820ACD48) {
  StoreU32(base, ctx.r3.u32 + kStateWord, ctx.r4.u32);
  StoreU32(base, ctx.r3.u32 + kResultWord, ctx.r5.u32);
}

// r3 = record, r4 = 64-bit key, r5 = state index: queues a request. A full queue takes no more.
PPC_FUNC_IMPL(__imp__sub_820ACD58) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t n = LoadU32(base, record + kQueued);
  if (n >= kQueueSlots) return;
  StoreU64(base, record + kQueueKeys + 8 * n, ctx.r4.u64);
  StoreU32(base, record + kQueueIndexes + 4 * n, ctx.r5.u32);
  StoreU32(base, record + kQueued, n + 1);
}

// r3 = record: empties the queue.
PPC_FUNC_IMPL(__imp__sub_820ACD88) { ClearQueue(base, ctx.r3.u32); }

// r3 = record: posts the request at the posting index (1-based) and steps the index down;
// reaching the stop index resets the record instead (answers 0, else 1). An index naming no
// queue slot posts nothing.
PPC_FUNC_IMPL(__imp__sub_820ACDC8) {
  const uint32_t record = ctx.r3.u32;
  const uint8_t index = LoadU8(base, record + kPostIndex);
  if (index == LoadU8(base, record + kStopIndex)) {
    for (uint32_t k = 0; k < 6; ++k) {
      StoreU32(base, record + kClearedWordsA + 4 * k, 0);
      StoreU32(base, record + kClearedWordsB + 4 * k, 0);
    }
    StoreU8(base, record + kPostIndex, 0);
    StoreU8(base, record + kStopIndex, 0);
    StoreU8(base, record + kByte99, 0);
    ClearQueue(base, record);
    ctx.r3.u64 = 0;
    return;
  }
  if (index >= 1 && index <= kQueueSlots) Post(ctx, base, record, index - 1u, 1);
  const uint8_t next = static_cast<uint8_t>(index - 1);
  StoreU8(base, record + kPostIndex, next == 0xFF ? 0 : next);
  ctx.r3.u64 = 1;
}

// r3 = record, r4 = flag byte.
PPC_FUNC_IMPL(__imp__sub_820AD828) { StoreU8(base, ctx.r3.u32 + kFlagByte, ctx.r4.u8); }

// r3 = record, r4 = 64-bit key, r5, r6 = words, r7 = flag byte: the pending request; the first
// queue slot is posted at once.
PPC_FUNC_IMPL(__imp__sub_820AD830) {
  const uint32_t record = ctx.r3.u32;
  const uint8_t flag = ctx.r7.u8;
  StoreU64(base, record + kPendingKey, ctx.r4.u64);
  StoreU32(base, record + kPendingWord1, ctx.r5.u32);
  StoreU32(base, record + kPendingWord2, ctx.r6.u32);
  const uint32_t state = LoadU32(base, kFlowState);
  if (state != 0 && state != 1 && state != 2) StoreU32(base, kFlowState, 0);
  Post(ctx, base, record, 0, 0);
  StoreU8(base, record + kPendingFlag, flag);
}

// r3 = record: the pending key.
PPC_FUNC_IMPL(__imp__sub_820AD8B8) { ctx.r3.u64 = LoadU64(base, ctx.r3.u32 + kPendingKey); }

// r3 = record, r4 = PlayerRecord, r5 = selection: stored in both.
PPC_FUNC_IMPL(__imp__sub_820AD8C0) {
  StoreU8(base, ctx.r3.u32 + kSelection, ctx.r5.u8);
  race_world::kSelectorCopy.Store(base, race_world::PlayerRef(ctx.r4.u32), ctx.r5.u8);
}

// r3 = record: the result word, or 0 in mode (2, 4) or (2, 2).
PPC_FUNC_IMPL(__imp__sub_820AD5E0) {
  const uint32_t b = LoadU32(base, kModeB);
  const bool hidden = LoadU32(base, kModeA) == 2 && (b == 4 || b == 2);
  ctx.r3.u64 = hidden ? 0 : LoadU32(base, ctx.r3.u32 + kResultWord);
}

// Calls the first front-end movie method, without arguments.
PPC_FUNC_IMPL(__imp__sub_820AD8D0) {
  ppc::Call(ctx, base, sub_82427C40, kFirstTarget, 0u, kFirstMethod, 0u);
}

// r4 = flag: calls the second front-end movie method with the text for on or off.
PPC_FUNC_IMPL(__imp__sub_820AD8F0) {
  const bool on = ctx.r4.u32 != 0;
  ppc::GuestStackFrame frame(ctx, base, 16);
  ppc::Call(ctx, base, sub_82427C40, kSecondTarget, frame.local(), kSecondMethod, 1u,
            on ? kArgumentOn : kArgumentOff);
}
