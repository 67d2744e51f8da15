// Event sounds of the race world's objects, the random pick of an effect resource, and the
// table of five timed vector pairs.
#include <cmath>

#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

struct TimedVectorSlot;
constexpr uint32_t kSlotSize = 48;
constexpr uint32_t kSlotCount = 5;
constexpr Field<TimedVectorSlot, float> kSlotLife{0x20};
constexpr Field<TimedVectorSlot, uint8_t> kSlotMark{0x24};

constexpr uint32_t kEventSoundKind = 0x8200FDC4;
constexpr uint32_t kRequestText = 0x8200ED6C;
constexpr uint32_t kAudioManager = 0x8267E5F0;
constexpr uint32_t kSoundRequestSize = 112;
constexpr uint32_t kNoCodeSoundId = 40;
// Sound id of each event code from 0 to 12.
constexpr uint32_t kCodeSoundIds[13] = {34, 34, 35, 35, 36, 37, 38, 38, 38, 39, 39, 34, 34};

constexpr uint32_t kPickTable = 0x825E20B0;
constexpr uint32_t kPickEntrySize = 12;
constexpr uint32_t kFlagPicksFirst = 12;
constexpr uint32_t kRandomStateOffset = 0xF0;
constexpr uint32_t kStrongPick = 0x8200FA08;
constexpr uint32_t kMediumPick = 0x82004638;

constexpr uint32_t kLifeCeiling = 0x8200F9F4;
constexpr uint32_t kFreshLife = 0x82009594;

}  // namespace

// r4 = a word (for code -1: 0 plays the no-code sound, otherwise nothing), r5 = event code,
// r6 = address of the sound's position. Codes outside -1 to 12 queue nothing.
PPC_FUNC_IMPL(__imp__sub_820B5710) {
  const int32_t code = ctx.r5.s32;
  const uint32_t position = ctx.r6.u32;
  uint32_t sound_id;
  if (code == -1) {
    if (ctx.r4.u32 != 0) return;
    sound_id = kNoCodeSoundId;
  } else if (code >= 0 && code <= 12) {
    sound_id = kCodeSoundIds[code];
  } else {
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, kSoundRequestSize + 16);
  const uint32_t request = frame.local(0), id = frame.local(kSoundRequestSize);
  StoreU32(base, request, kEventSoundKind);
  StoreU32(base, request + 0x20, kRequestText);
  StoreU8(base, request + 0x2C, 0);
  StoreU32(base, request + 0x30, kRequestText);
  StoreU8(base, request + 0x3C, 0);
  StoreU32(base, id, sound_id);
  // r6 still holds the position, and f1 is passed on as it came.
  ppc::Call(ctx, base, sub_822BC0B0, request, id, position, position, 0u, 0u);
  ppc::Call(ctx, base, sub_822C8768, kAudioManager, request);
}

// r3 = record with a random state at +0xF0, r5 = mode byte, r6 = flag byte, f1 = strength:
// the handle word of the picked entry.
PPC_FUNC_IMPL(__imp__sub_820B6B68) {
  const uint32_t state = ctx.r3.u32 + kRandomStateOffset;
  const uint8_t mode = ctx.r5.u8, flag = ctx.r6.u8;
  const double strength = ctx.f1.f64;
  int32_t low, high;
  uint32_t first = 0;
  if (mode == 0) {
    first = kFlagPicksFirst;
    low = flag == 0 ? 3 : 0;
    high = flag == 0 ? 5 : 2;
  } else if (strength >= LoadF32(base, kStrongPick)) {
    low = 0;
    high = 3;
  } else if (strength >= LoadF32(base, kMediumPick)) {
    low = 4;
    high = 9;
  } else {
    low = 10;
    high = 11;
  }
  const int32_t i = ppc::Call(ctx, base, sub_820A5820, state, low, high).s32();
  ctx.r3.u64 = LoadU32(base, kPickTable + kPickEntrySize * (first + static_cast<uint32_t>(i)));
}

// r3 = the first of five slots, r4 = first vector, r5 = second vector: the pair goes into the
// first expired slot, else into the slot with the least life.
PPC_FUNC_IMPL(__imp__sub_820B7058) {
  const uint32_t slots = ctx.r3.u32, first = ctx.r4.u32, second = ctx.r5.u32;
  const float zero = LoadF32(base, image::kZeroFloat);
  float least = LoadF32(base, kLifeCeiling);
  uint32_t chosen = 0;
  for (uint32_t k = 0; k < kSlotCount; ++k) {
    const GuestRef<TimedVectorSlot> slot(slots + kSlotSize * k);
    const float life = kSlotLife.Load(base, slot);
    if (!(life > zero)) {
      chosen = slot.address();
      break;
    }
    if (life < least) {
      least = life;
      chosen = slot.address();
    }
  }
  if (chosen == 0) return;
  const GuestRef<TimedVectorSlot> slot(chosen);
  StoreU64(base, chosen, LoadU64(base, first));
  StoreU64(base, chosen + 8, LoadU64(base, first + 8));
  StoreU64(base, chosen + 16, LoadU64(base, second));
  StoreU64(base, chosen + 24, LoadU64(base, second + 8));
  kSlotLife.Store(base, slot, LoadF32(base, kFreshLife));
  kSlotMark.Store(base, slot, 0);
}
