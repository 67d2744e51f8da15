// The per-slot update of every pass: volume, pitch, start delay, fade-out and the output levels
// (from the slot's own gains, or from the library's 3D calculation for a positioned slot).
#include <cmath>

#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kDoubleOne = 0x8200ED18;  // upper clamp of levels, lower of pitch
constexpr uint32_t kDoubleLevelFloor = 0x8200F9C0;
constexpr uint32_t kFrequencyLimit = 0x82045998;
constexpr uint32_t kDoubleFrequencyLimit = 0x82045A48;
constexpr uint32_t kSpreadLow = 0x8200ED28;
constexpr uint32_t kSpreadHigh = 0x82045978;
constexpr uint32_t kSpreadAngle = 0x82045974;
constexpr uint32_t kSpreadShare = 0x82045A40;
constexpr uint32_t kOctaveHigh = 0x8202C4D4;
constexpr uint32_t kDoubleOctaveHigh = 0x8200FA00;
constexpr uint32_t kOctaveLow = 0x82045A30;
constexpr uint32_t kDoubleOctaveLow = 0x82045A38;
constexpr uint32_t kLevelCoefficients = 540;
constexpr uint32_t kListenerAudioFront = 112;
constexpr uint32_t k3dFlags = 0x21;

// Working records in the update's frame.
constexpr uint32_t kDescription = 0;  // u8 map count, u32 map list
constexpr uint32_t kMapList = 8;      // two (u8 k, u32 map) references
constexpr uint32_t kMaps = 24;        // two (u8 count, u32 entries) maps
constexpr uint32_t kEntries = 40;     // two maps of up to 6 entries of 8 bytes
constexpr uint32_t kSettings = 136;   // 11 words for the 3D calculation
constexpr uint32_t kScratch = 184;    // the calculation's scratch area
constexpr uint32_t kScratchSize = 256;
constexpr uint32_t kFactors = kScratch + kScratchSize;  // A, B, X
constexpr uint32_t kPositionRecord = kFactors + 16;
constexpr uint32_t kVectors = kPositionRecord + 16;  // two negated listener vectors
constexpr uint32_t kFrameSize = kVectors + 32;

float ClampLevel(const uint8_t* base, float v) {
  const float one = LoadF32(base, image::kOneFloat);
  if (v - one >= 0) v = static_cast<float>(LoadF64(base, kDoubleOne));
  if (v < 0) v = static_cast<float>(LoadF64(base, kDoubleLevelFloor));
  return v;
}

bool Playing(PPCContext& ctx, uint8_t* base, GuestRef<SoundSlot> slot) {
  return ppc::Call(ctx, base, sub_8234CB38, slot).u32() != 0;
}

}  // namespace

// Per-slot update: r3 = slot, f1 = global volume factor, f2 = global frequency factor, f4 = time
// step, r8 = the listener list, f5 = master volume factor.
PPC_FUNC_IMPL(__imp__sub_8234E778) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const GuestRef<AudioUpdaterList> listeners(ctx.r8.u32);
  const float global_volume = static_cast<float>(ctx.f1.f64);
  const float global_frequency = static_cast<float>(ctx.f2.f64);
  const float step = static_cast<float>(ctx.f4.f64);
  const float master = static_cast<float>(ctx.f5.f64);
  ppc::GuestStackFrame frame(ctx, base, kFrameSize);
  const uint32_t local = frame.local();
  const uint32_t settings = local + kSettings;
  for (uint32_t i = 0; i < 11; ++i) StoreU32(base, settings + 4 * i, 0);
  const float c0 = LoadF32(base, image::kZeroFloat);
  const uint32_t factor_a = local + kFactors, factor_b = factor_a + 4, factor_x = factor_a + 8;
  StoreF32(base, factor_a, c0);
  StoreF32(base, factor_b, c0);
  StoreF32(base, factor_x, c0);
  if (!kDefinition.Load(base, slot)) return;

  const bool active = Playing(ctx, base, slot);
  LibraryLock lock(ctx, base);
  if (kPaused.Load(base, slot) != 0) return;
  if (active) {
    ppc::Call(ctx, base, sub_82348BB8, slot, listeners);
    ppc::Call(ctx, base, sub_82349C50, slot, factor_a, factor_b, factor_x);
  }
  const float c1 = LoadF32(base, image::kOneFloat);
  const float a = LoadF32(base, factor_a), b = LoadF32(base, factor_b);
  uint16_t flags = kFlags.Load(base, slot);
  float volume =
      kVolume.Load(base, slot) * a * master * ((flags & kFlagOption20) != 0 ? c1 : global_volume);
  float frequency = kSecondLevel.Load(base, slot) * kThirdLevel.Load(base, slot) * b *
                    ((flags & kFlagOption10) != 0 ? c1 : global_frequency);
  volume = ClampLevel(base, volume);
  if (frequency - LoadF32(base, kFrequencyLimit) >= 0) {
    frequency = static_cast<float>(LoadF64(base, kDoubleFrequencyLimit));
  }
  if (frequency - c1 < 0) frequency = static_cast<float>(LoadF64(base, kDoubleOne));

  // Start delay.
  if ((flags & kFlagDelayed) != 0) {
    const float left = kDelayLeft.Load(base, slot) - step;
    kDelayLeft.Store(base, slot, left);
    if (left < c0) {
      kFlags.Store(base, slot, kFlags.Load(base, slot) & ~(kFlagTaken | kFlagDelayed));
      if (!Playing(ctx, base, slot)) {
        ppc::Call(ctx, base, sub_82564DA0, kLibraryVoice.Load(base, slot), 1u);
      }
    }
  }
  // Fade-out.
  flags = kFlags.Load(base, slot);
  if ((flags & kFlagFading) != 0) {
    const float left = kFadeLeft.Load(base, slot);
    if (left <= c0) {
      ppc::Call(ctx, base, sub_8234CA90, slot);
      kFlags.Store(base, slot, kFlags.Load(base, slot) & ~kFlagFading);
    } else if (!active) {
      kFlags.Store(base, slot, flags & ~kFlagFading);
    } else {
      volume = volume * (left / kFadeTotal.Load(base, slot));
      kFadeLeft.Store(base, slot, left - step);
    }
  }

  // Output levels.
  const uint32_t speakers = LoadU8(base, kOutputChannels);
  const uint32_t sources = kVoiceKind.Load(base, slot) == 3 ? kMixedChannels.Load(base, slot)
                                                            : kOutputChannelCount.Load(base, slot);
  const uint32_t description = local + kDescription;
  StoreU8(base, description, 2);
  StoreU32(base, description + 4, local + kMapList);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t map = local + kMaps + 8 * k;
    StoreU8(base, local + kMapList + 8 * k, static_cast<uint8_t>(k));
    StoreU32(base, local + kMapList + 8 * k + 4, map);
    StoreU8(base, map, static_cast<uint8_t>(speakers));
    StoreU32(base, map + 4, local + kEntries + 48 * k);
  }
  const uint32_t map0 = local + kEntries, map1 = local + kEntries + 48;
  auto level = [&](uint32_t i) { return map0 + 8 * i + 4; };
  float pitch_factor = c1;
  bool positioned = kPositioned.Load(base, slot) != 0;
  uint32_t listener = 0;
  if (positioned) {
    flags = kFlags.Load(base, slot);
    if ((flags & kFlagAttached) == 0 && !listeners) {
      positioned = false;  // no listener list yet: levels as for a slot that is not placed
    } else if ((flags & kFlagAttached) == 0) {
      const uint32_t own = ppc::CallAddress(ctx, base, ppc::VirtualSlot(base, slot.address(), 4),
                                            local + kPositionRecord, slot)
                               .u32();
      listener = ppc::CallVirtualSlot(ctx, base, listeners.address(), kNearestListener, own).u32();
    } else if ((flags & kFlagListener0) != 0) {
      listener = listeners.get(base)->element[0];
    } else if ((flags & kFlagOtherListener) != 0) {
      listener = listeners.get(base)->element[1];
    } else {
      positioned = false;  // attached to no listener: levels as for a slot that is not placed
    }
  }
  if (!positioned) {
    for (uint32_t i = 0; i < speakers; ++i) {
      StoreU8(base, map0 + 8 * i, static_cast<uint8_t>(i));
      StoreF32(base, level(i), c0);
    }
    StoreF32(base, level(0), kGainA.Load(base, slot));
    StoreF32(base, level(1), kGainB.Load(base, slot));
  } else {
    if ((ppc::Call(ctx, base, sub_82348590, slot).u32() & 0xFF) != 0) {
      const uint32_t first = local + kVectors, second = first + 16;
      for (uint32_t i = 0; i < 3; ++i) {
        StoreF32(base, first + 4 * i, -LoadF32(base, listener + 32 + 4 * i));
        StoreF32(base, second + 4 * i, -LoadF32(base, listener + 48 + 4 * i));
      }
      ppc::Call(ctx, base, sub_8234C648, slot, first, second);
    }
    StoreU32(base, settings, slot + kLevelCoefficients);
    StoreU32(base, settings + 4, local + kScratch);
    StoreU32(base, settings + 8, sources);
    StoreU32(base, settings + 12, speakers);
    ppc::Call(ctx, base, sub_825861E8, listener + kListenerAudioFront, slot + kEmitter, k3dFlags,
              settings);
    const uint32_t stride = kOutputChannelCount.Load(base, slot);
    for (uint32_t i = 0; i < speakers; ++i) {
      StoreU8(base, map0 + 8 * i, static_cast<uint8_t>(i));
      StoreF32(base, level(i), LoadF32(base, slot + kLevelCoefficients + 4 * (i * stride)));
    }
    if (speakers == 6) {
      const float e = kCategoryLevel.Load(base, slot);
      if (!(LoadF32(base, kSpreadLow) <= e && e <= LoadF32(base, kSpreadHigh))) {
        const float angle = e * LoadF32(base, kSpreadAngle);
        const float l2 = LoadF32(base, level(2));
        const float sine = static_cast<float>(ppc::Call(ctx, base, sub_8259C328, angle).f64());
        const float cosine = static_cast<float>(ppc::Call(ctx, base, sub_8259C400, angle).f64());
        const float share = sine * l2 * LoadF32(base, kSpreadShare);
        StoreF32(base, level(0), LoadF32(base, level(0)) + share);
        StoreF32(base, level(1), LoadF32(base, level(1)) + share);
        StoreF32(base, level(2), cosine * l2);
      }
      StoreF32(base, level(3), ClampLevel(base, LoadF32(base, factor_x)));
    }
    pitch_factor = LoadF32(base, settings + 28);
  }
  const float output = kOutputLevel.Load(base, slot);
  const float engine = kEngineLevel.Load(base, GuestRef<SoundPool>(LoadU32(base, kPoolAddress)));
  for (uint32_t i = 0; i < speakers; ++i) {
    StoreU8(base, map1 + 8 * i, static_cast<uint8_t>(i));
    StoreF32(base, map1 + 8 * i + 4, LoadF32(base, level(i)) * output * engine);
  }
  const uint32_t voice = kLibraryVoice.Load(base, slot);
  ppc::Call(ctx, base, sub_82564BE0, voice, description);
  ppc::Call(ctx, base, sub_82564F60, voice, volume);

  // Pitch in octaves.
  const float ratio = frequency * pitch_factor / static_cast<float>(kSampleRate.Load(base, slot));
  double octaves = std::log2(static_cast<double>(ratio));
  if (octaves - LoadF32(base, kOctaveHigh) >= 0) octaves = LoadF64(base, kDoubleOctaveHigh);
  if (octaves - LoadF32(base, kOctaveLow) < 0) octaves = LoadF64(base, kDoubleOctaveLow);
  ppc::Call(ctx, base, sub_82564FD8, voice, static_cast<float>(octaves));

  flags = kFlags.Load(base, slot);
  if ((flags & kFlagStartDeferred) != 0) {
    kFlags.Store(base, slot, flags & ~kFlagStartDeferred);
    if (!Playing(ctx, base, slot)) {
      ppc::Call(ctx, base, sub_82564DA0, kLibraryVoice.Load(base, slot), 1u);
    }
  }
}
