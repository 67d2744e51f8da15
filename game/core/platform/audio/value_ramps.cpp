// The pool's 24 category ramps (reset at set-up, stepped every pass) and the channel map the
// library gets when a voice is routed.
#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kQuadToStereoLevel = 0x8200FA08;

SoundCategoryRecord& RecordOf(uint8_t* base, GuestRef<SoundPool> pool, uint32_t k) {
  return *GuestRef<SoundCategoryRecord>(pool + (kCategoryRecords + 32 * k)).get(base);
}

void SetEntry(uint8_t* base, uint32_t entries, uint32_t i, uint8_t input, uint8_t output,
              float volume) {
  StoreU8(base, entries + 8 * i, input);
  StoreU8(base, entries + 8 * i + 1, output);
  StoreF32(base, entries + 8 * i + 4, volume);
}

}  // namespace

// Reset of the category ramps: r3 = pool. Every category's factors and ramp record start at
// one, with no target, length and time zero.
PPC_FUNC_IMPL(__imp__sub_82348D78) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  const float one = LoadF32(base, image::kOneFloat), zero = LoadF32(base, image::kZeroFloat);
  for (uint32_t k = 0; k < kCategoryCount; ++k) {
    SoundCategoryDefaults& d = *CategoryDefaults(k).get(base);
    d.frequency = one;
    d.volume = one;
    d.level = zero;
    d.third = zero;
    d.uses = 0;
    SoundCategoryRecord& r = RecordOf(base, pool, k);
    r.start_first = one;
    r.start_second = one;
    r.word8 = zero;
    r.word12 = zero;
    r.uses = 0;
    r.target = 0;
    r.length = zero;
    r.time_left = zero;
  }
  kListenerList.Store(base, pool, GuestRef<AudioUpdaterList>());
  kPoolWord135012.Store(base, pool, 0);
}

// Step of the category ramps: r3 = pool, f1 = time step. A running ramp moves its category's
// two factors from the start values toward the target; one that has run out holds the target.
PPC_FUNC_IMPL(__imp__sub_82349048) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  const float step = static_cast<float>(ctx.f1.f64);
  for (uint32_t k = 0; k < kCategoryCount; ++k) {
    SoundCategoryRecord& r = RecordOf(base, pool, k);
    SoundCategoryDefaults& d = *CategoryDefaults(k).get(base);
    const float zero = LoadF32(base, image::kZeroFloat);
    const float left = r.time_left, length = r.length;
    const uint32_t target = r.target;
    if (left >= zero && length > zero) {
      const float t = left / length;
      const float towards = LoadF32(base, image::kOneFloat) - t;
      const float s1 = r.start_first, s2 = r.start_second;
      d.frequency = s1 + (LoadF32(base, target) - s1) * towards;
      d.volume = s2 + (LoadF32(base, target + 4) - s2) * towards;
      r.time_left = left - step;
    } else if (target != 0) {
      d.frequency = LoadF32(base, target);
      d.volume = LoadF32(base, target + 4);
    }
  }
}

// Channel map: r3 = input channels, r4 = output channels, r5 = map (+0 count byte, +4 entries).
// r3 = 1 when the combination is handled, else 0 (the map untouched).
PPC_FUNC_IMPL(__imp__sub_823497D8) {
  const uint32_t inputs = ctx.r3.u32, outputs = ctx.r4.u32, map = ctx.r5.u32;
  const uint32_t entries = LoadU32(base, map + 4);
  const float one = LoadF32(base, image::kOneFloat), zero = LoadF32(base, image::kZeroFloat);
  switch (inputs) {
    case 1:
      for (uint32_t o = 0; o < outputs; ++o) SetEntry(base, entries, o, 0, o, one);
      break;
    case 2:
      for (uint32_t i = 0; i < outputs; ++i) {
        StoreU8(base, entries + 8 * i, i % 2);
        StoreU8(base, entries + 8 * i + 1, static_cast<uint8_t>(i));
      }
      StoreF32(base, entries + 4, one);
      StoreF32(base, entries + 12, one);
      if (outputs == 6) {
        for (uint32_t i = 2; i < 6; ++i) StoreF32(base, entries + 8 * i + 4, zero);
      }
      break;
    case 4:
      if (outputs == 2) {
        const float k5 = LoadF32(base, kQuadToStereoLevel);
        SetEntry(base, entries, 0, 0, 0, one);
        SetEntry(base, entries, 1, 1, 1, one);
        SetEntry(base, entries, 2, 1, 0, k5);
        SetEntry(base, entries, 3, 2, 1, k5);
      } else if (outputs == 6) {
        SetEntry(base, entries, 0, 0, 0, one);
        SetEntry(base, entries, 1, 1, 1, one);
        SetEntry(base, entries, 2, 2, 4, one);
        SetEntry(base, entries, 3, 3, 5, one);
        SetEntry(base, entries, 4, 0, 3, zero);
        SetEntry(base, entries, 5, 0, 2, zero);
      }
      break;
    default:
      ctx.r3.u64 = 0;
      return;
  }
  StoreU8(base, map, static_cast<uint8_t>(outputs));
  ctx.r3.u64 = 1;
}
