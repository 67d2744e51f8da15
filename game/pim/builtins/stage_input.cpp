// Input events of the stage: pointer events with their last positions, coded events, the event
// list that drops repeats and overflow and tells the host of each event, and the scope clip that
// limits event handling to its subtree.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kPointerDown = 501;
constexpr uint32_t kPointerUp = 502;
constexpr uint32_t kPointerFlag = 8;
constexpr uint32_t kMessageSize = 8;

void Append(PPCContext& ctx, uint8_t* base, uint32_t stage, uint32_t word) {
  Call(ctx, base, sub_8245F508, stage, word);
}

}  // namespace

// Post an input event: r3 = stage, r4 = x (high word) and y (low word) as floats, r5 = flag
// (top byte) and event code (low word).
PPC_FUNC_IMPL(__imp__sub_824602F0) {
  const uint32_t stage = ctx.r3.u32;
  const uint64_t position = ctx.r4.u64;
  const uint32_t code = static_cast<uint32_t>(ctx.r5.u64);
  const uint8_t flag = static_cast<uint8_t>(ctx.r5.u64 >> 56);
  const uint32_t last = code == kPointerDown ? kStagePointer501
                        : code == kPointerUp ? kStagePointer502
                                             : 0;
  if (last != 0) {
    StoreU32(base, stage + last, static_cast<uint32_t>(position >> 32));
    StoreU32(base, stage + last + 4, static_cast<uint32_t>(position));
    StoreU8(base, stage + last + kPointerFlag, flag);
  }
  Append(ctx, base, stage, (code << 17) + (uint32_t{flag} << 2) + 1);
}

// Reset the event and value fields: r3 = stage.
PPC_FUNC_IMPL(__imp__sub_8245F4C0) {
  const uint32_t stage = ctx.r3.u32;
  StoreU32(base, stage + kStagePendingCount, 0);
  StoreU32(base, stage + kStageEventCount, 0);
  for (const uint32_t word : kStageClearedWords) StoreU32(base, stage + word, 0);
  StoreU32(base, stage + kStageActiveTimers, 0);
  StoreU32(base, stage + kStageScopeClip, 0);
  for (const uint32_t word : kStageValueWords) StoreU32(base, stage + word, Undefined(base));
}

// Append an event word: r3 = stage, r4 = word. A full list or a repeat of the last word drops it.
PPC_FUNC_IMPL(__imp__sub_8245F508) {
  const uint32_t stage = ctx.r3.u32;
  const uint32_t word = ctx.r4.u32;
  const int32_t count = static_cast<int32_t>(LoadU32(base, stage + kStageEventCount));
  if (count >= static_cast<int32_t>(LoadU32(base, stage + kStageEventCapacity))) return;
  const uint32_t events = LoadU32(base, stage + kStageEvents);
  if (count > 0 && LoadU32(base, events + 4 * static_cast<uint32_t>(count - 1)) == word) return;
  StoreU32(base, events + 4 * static_cast<uint32_t>(count), word);
  StoreU32(base, stage + kStageEventCount, static_cast<uint32_t>(count + 1));
  if (LoadU32(base, kInspectionLinkEnable) == 0) return;
  rex::ppc::GuestStackFrame frame(ctx, base, kMessageSize);
  StoreU32(base, frame.local(), LoadU32(base, kFrameDriverTimeTotal));
  StoreU32(base, frame.local(4), word);
  rex::ppc::CallAddress(ctx, base, LoadU32(base, kHostSendMessage), frame.local(), kMessageSize);
}

// Pack a coded event: r3 = stage, r4 = code, r5 = 7-bit field, r6 = 8-bit field.
PPC_FUNC_IMPL(__imp__sub_8245F5A8) {
  const uint32_t word =
      ((ctx.r4.u32 & 0x7FFF) << 17) + ((ctx.r5.u32 & 0x7F) << 10) + ((ctx.r6.u32 & 0xFF) << 2) + 1;
  Append(ctx, base, ctx.r3.u32, word);
}

// Set the scope clip: r3 = stage, r4 = clip or 0.
PPC_FUNC_IMPL(__imp__sub_8245F5C0) { StoreU32(base, ctx.r3.u32 + kStageScopeClip, ctx.r4.u32); }

// Whether a clip lies outside the scope clip's subtree: r3 = stage, r4 = clip. 0 without a scope.
PPC_FUNC_IMPL(__imp__sub_8245F5C8) {
  const uint32_t scope = LoadU32(base, ctx.r3.u32 + kStageScopeClip);
  uint32_t result = 1;
  if (scope == 0) {
    result = 0;
  } else {
    for (uint32_t clip = ctx.r4.u32; clip != 0; clip = LoadU32(base, clip + kClipParent)) {
      if (clip == scope) {
        result = 0;
        break;
      }
    }
  }
  ctx.r3.u64 = result;
}
