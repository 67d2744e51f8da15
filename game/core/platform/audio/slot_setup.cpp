// A slot's one-time set-up, its start from a request and its definition, the update of a
// playing slot, and the setters that turn parameters into what the library reads: pan gains,
// rate ratio, scaled rate, loop count, a stored vector and the packet.
#include <cmath>

#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kDoubleOne = 0x8200ED18;
constexpr uint32_t kDoubleFloor = 0x8200F9C0;
constexpr uint32_t kPanLow = 0x8200D098;
constexpr uint32_t kDoublePanLow = 0x8200ED30;
constexpr uint32_t kPanPower = 0x820459D4;
constexpr uint32_t kRateHigh = 0x820459E8, kDoubleRateHigh = 0x82045A28;
constexpr uint32_t kRateLow = 0x820459E4, kDoubleRateLow = 0x82045A20;
constexpr uint32_t kRateScale = 0x820295E4;
constexpr uint32_t kDefaultBaseRate = 0x820459E0;
constexpr uint32_t kDefaultBlock = 0x82697310;
constexpr uint32_t kVectorAy = 0x8200D098;
constexpr uint32_t kVectorBy = 0x8200FD90;
constexpr uint32_t kDefaultSecondLevel = 0x82043604;
constexpr uint32_t kLoudEnough = 0x82045A50;
constexpr uint32_t kDelayLow = 0x8200ED28, kDelayHigh = 0x82045978;
constexpr uint32_t kFullGain = 0x3F800000;  // 1.0
constexpr uint32_t kLoopForever = 0xFFFFFFFF;
constexpr uint32_t kAttachBits = kFlagAttached | kFlagListener0 | kFlagOtherListener;

float Bounded(const uint8_t* base, float r) {
  if (r - LoadF32(base, kRateHigh) >= 0) r = static_cast<float>(LoadF64(base, kDoubleRateHigh));
  if (r < LoadF32(base, kRateLow)) r = static_cast<float>(LoadF64(base, kDoubleRateLow));
  return r;
}

// A level clamped to the range [floor, one] of the two double constants.
float Balance(const uint8_t* base, float v) {
  if (!(v < LoadF32(base, image::kOneFloat))) v = static_cast<float>(LoadF64(base, kDoubleOne));
  if (v < 0) v = static_cast<float>(LoadF64(base, kDoubleFloor));
  return v;
}

void SetFlag(uint8_t* base, GuestRef<SoundSlot> slot, uint16_t flag, bool on) {
  const uint16_t flags = kFlags.Load(base, slot);
  kFlags.Store(base, slot, on ? (flags | flag) : (flags & ~flag));
}

float DefinitionLevel(PPCContext& ctx, uint8_t* base, GuestRef<SoundDefinition> d) {
  return ppc::CallVirtualSlot(ctx, base, d.address(), kDefinitionLevel).f32();
}

// Copies vectors A (request +16) and B (+32) into the frame and hands them to the slot.
void VectorsAB(PPCContext& ctx, uint8_t* base, GuestRef<SoundSlot> slot, uint32_t request) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t a = frame.local(), b = frame.local(16);
  for (uint32_t i = 0; i < 12; i += 4) {
    StoreU32(base, a + i, LoadU32(base, request + kReqVectorA + i));
    StoreU32(base, b + i, LoadU32(base, request + kReqVectorB + i));
  }
  ppc::Call(ctx, base, sub_8234C648, slot, a, b);
}

void Playback(PPCContext& ctx, uint8_t* base, GuestRef<SoundSlot> slot,
              GuestRef<SoundRequest> request) {
  kPlayback1.Store(base, slot, kReqPlayback1.Load(base, request));
  kPlayback2.Store(base, slot, kReqPlayback2.Load(base, request));
  ppc::Call(ctx, base, sub_82349B90, slot);
}

bool Playing(PPCContext& ctx, uint8_t* base, GuestRef<SoundSlot> slot) {
  return ppc::Call(ctx, base, sub_8234CB38, slot).u32() != 0;
}

}  // namespace

// Slot set-up: r3 = slot, r4 = address of a word holding its voice template.
PPC_FUNC_IMPL(__imp__sub_8234E450) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint32_t descriptor = LoadU32(base, ctx.r4.u32);
  LibraryLock lock(ctx, base);
  for (uint32_t i = 0; i < kTemplateCopiedBytes; i += 4) {
    StoreU32(base, slot + (kVoiceFormat + i), LoadU32(base, descriptor + i));
  }
  kDefinition.Store(base, slot, GuestRef<SoundDefinition>());
  for (uint32_t i = 0; i < 22; ++i) StoreU32(base, slot + (kPacket + 4 * i), 0);
  kLibraryVoice.Store(base, slot, 0);
  kTemplate.Store(base, slot, descriptor);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t entry = slot + (kOutputEntries + 8 * k);
    StoreU8(base, entry, 6);
    StoreU32(base, entry + 4, slot + (kOutputBlocks + 48 * k));
    StoreU32(base, slot + (kRouting + 12 + 8 * k), entry);
  }
  const float c0 = LoadF32(base, image::kZeroFloat), c1 = LoadF32(base, image::kOneFloat);
  kVectorA.Store(base, slot, c0, LoadF32(base, kVectorAy), c0);
  kVectorB.Store(base, slot, c0, LoadF32(base, kVectorBy), c1);
  kPlayback1.Store(base, slot, c1);
  kPlayback2.Store(base, slot, c1);
  ppc::Call(ctx, base, sub_82349B90, slot);
  StoreF32(base, slot + kParameterBlock, c0);
  StoreF32(base, slot + 136, c1);
  for (uint32_t i = 116; i <= 128; i += 4) StoreU32(base, slot + i, 0);
  kFloat636.Store(base, slot, c0);
  kSourceChannels.Store(base, slot, 4);
  StoreU32(base, slot + 108, kFloat636.at(slot));
  StoreU32(base, slot + 112, slot + 172);
  kBaseRate.Store(base, slot, LoadF32(base, kDefaultBaseRate));
  for (uint32_t i = 0; i < 32; i += 4) {
    StoreU32(base, slot + (180 + i), LoadU32(base, kDefaultBlock + i));
  }
  StoreU32(base, slot + 176, 4);
  StoreU32(base, slot + 172, slot + 180);
  ppc::Call(ctx, base, sub_8234CE28, slot, c0);
  for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, slot + (kGains + i), kFullGain);
  kDelayLeft.Store(base, slot, c0);
  kPacketQueued.Store(base, slot, 0);
  kPositioned.Store(base, slot, 0);
  kPaused.Store(base, slot, 0);
  kVolume.Store(base, slot, c1);
  kSecondLevel.Store(base, slot, LoadF32(base, kDefaultSecondLevel));
  kOwner.Store(base, slot, 0);
  kThirdLevel.Store(base, slot, c1);
  kFadeLeft.Store(base, slot, c0);
  kFadeTotal.Store(base, slot, c0);
  kDefinition.Store(base, slot, GuestRef<SoundDefinition>());
  kSlotId.Store(base, slot, 0);
  kSlotWord12.Store(base, slot, 0);
  kFlags.Store(base, slot, 0);
}

// Start: r3 = slot, r4 = request, r5 = the listener list. Every parameter comes from the request
// where its mask bit is set, else from the definition. r3 = 1, or 0 for a looping sound below
// the level threshold (nothing changed then).
PPC_FUNC_IMPL(__imp__sub_8234F138) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const GuestRef<SoundRequest> request(ctx.r4.u32);
  const uint32_t listeners = ctx.r5.u32;
  const uint32_t mask = kReqMask.Load(base, request);
  const GuestRef<SoundDefinition> d = (mask & kMaskDefinition) != 0
                                          ? kReqDefinition.Load(base, request)
                                          : kDefinition.Load(base, slot);
  const GuestRef<SoundRequest> dp = Parameters(d);
  auto from = [&](uint32_t bit) { return (mask & bit) != 0 ? request : dp; };

  const uint32_t format_word = kFormatWord.Load(base, kFormatRecord.Load(base, d));
  if (DefinitionLevel(ctx, base, d) < LoadF32(base, kLoudEnough) && (format_word & 1) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  LibraryLock lock(ctx, base);
  const float c0 = LoadF32(base, image::kZeroFloat);
  kPaused.Store(base, slot, 0);
  kPositioned.Store(base, slot, 0);
  const uint8_t category = (mask & kMaskCategory) != 0 ? kReqCategory.Load(base, request)
                                                       : LoadU8(base, kDefaultCategory);
  kCategory.Store(base, slot, category);
  if ((mask & kMaskDefinition) != 0) ppc::Call(ctx, base, sub_8234CCE0, slot, d);
  kVolume.Store(base, slot, kReqVolume.Load(base, from(kMaskVolume)));
  kSecondLevel.Store(base, slot,
                     (mask & kMaskSecondLevel) != 0
                         ? kReqSecondLevel.Load(base, request)
                         : DefinitionLevel(ctx, base, kDefinition.Load(base, slot)));
  kThirdLevel.Store(base, slot, kReqThirdLevel.Load(base, from(kMaskThirdLevel)));
  {
    LibraryLock nested(ctx, base);
    kOutputLevel.Store(base, slot, kReqOutputLevel.Load(base, from(kMaskOutputLevel)));
  }
  ppc::Call(ctx, base, sub_8234D040, slot, kReqLoop.Load(base, from(kMaskLoop)));
  const float fade = kReqFade.Load(base, from(kMaskFade));
  if (fade > c0) {
    SetFlag(base, slot, kFlagFading, true);
    kFadeLeft.Store(base, slot, fade);
    kFadeTotal.Store(base, slot, fade);
  }
  if ((mask & kMaskDelay) != 0) {
    const float delay = kReqDelay.Load(base, request);
    if (!(LoadF32(base, kDelayLow) <= delay && delay <= LoadF32(base, kDelayHigh))) {
      kDelayLeft.Store(base, slot, delay);
      SetFlag(base, slot, kFlagDelayed, true);
    }
    SetFlag(base, slot, kFlagTaken, true);
  } else {
    SetFlag(base, slot, kFlagDelayed, false);
    kDelayLeft.Store(base, slot,
                     (kReqMask.Load(base, dp) & kMaskDelay) != 0 ? kReqDelay.Load(base, dp) : c0);
  }
  SetFlag(base, slot, kFlagOption10, kReqOption10.Load(base, from(kMaskOption10)) != 0);
  SetFlag(base, slot, kFlagOption20, kReqOption20.Load(base, from(kMaskOption20)) != 0);
  if ((mask & kMaskWorldPosition) != 0) {
    ppc::CallVirtualSlot(ctx, base, slot.address(), kSlotSetPosition, request + kReqWorldPosition);
    kPositioned.Store(base, slot, 1);
  } else {
    ppc::CallVirtualSlot(ctx, base, slot.address(), kSlotSetPosition, dp + kReqWorldPosition);
  }
  if ((mask & kMaskVectorsAB) != 0) VectorsAB(ctx, base, slot, request.address());
  ppc::Call(ctx, base, sub_8234C6B8, slot, from(kMaskVectorC) + kReqVectorC);
  ppc::Call(ctx, base, sub_8234CF30, slot, kReqRate.Load(base, from(kMaskRate)));
  ppc::Call(ctx, base, sub_8234CFB8, slot, kReqScaledRate.Load(base, from(kMaskScaledRate)));
  if ((mask & kMaskAttach) != 0) {
    const bool attach = kReqAttach.Load(base, request) != 0;
    uint16_t flags = kFlags.Load(base, slot) & ~kAttachBits;
    if (attach) flags |= kFlagAttached;
    kFlags.Store(base, slot, flags);
    if (listeners != 0) {
      const uint32_t nearest =
          ppc::CallVirtualSlot(ctx, base, listeners, kNearestListener, request + kReqWorldPosition)
              .u32();
      const bool first = nearest == LoadU32(base, listeners + 4);
      kFlags.Store(base, slot,
                   (kFlags.Load(base, slot) & ~(kFlagListener0 | kFlagOtherListener)) |
                       (first ? kFlagListener0 : kFlagOtherListener));
    }
  } else {
    const uint16_t flags = kFlags.Load(base, slot) & ~kAttachBits;
    kFlags.Store(base, slot, kReqAttach.Load(base, dp) != 0 ? (flags | kFlagAttached) : flags);
  }
  if ((mask & kMaskPlayback) != 0) Playback(ctx, base, slot, request);
  {
    LibraryLock nested(ctx, base);
    kCategoryLevel.Store(base, slot,
                         (mask & kMaskCategoryLevel) != 0
                             ? kReqCategoryLevel.Load(base, request)
                             : float(CategoryDefaults(category).get(base)->level));
  }
  ppc::Call(ctx, base, sub_8234CE28, slot, kReqPan.Load(base, from(kMaskPan)));
  SetFlag(base, slot, kFlagStarted, true);
  const uint32_t id = LoadU32(base, kSlotIdCounter);
  kSlotId.Store(base, slot, id);
  StoreU32(base, kSlotIdCounter, id + 1);
  if (kPacketQueued.Load(base, slot) == 0) ppc::Call(ctx, base, sub_822D68F8, slot, 0u);
  if ((kFlags.Load(base, slot) & kFlagDelayed) == 0) {
    if (kOwner.Load(base, slot) != 0) {
      if (!Playing(ctx, base, slot)) {
        ppc::Call(ctx, base, sub_82564DA0, kLibraryVoice.Load(base, slot), 1u);
      }
    } else {
      SetFlag(base, slot, kFlagStartDeferred, true);
    }
  }
  kPacketQueued.Store(base, slot, 0);
  ctx.r3.u64 = 1;
}

// Update of a playing slot: r3 = slot, r4 = request; only the fields of the request's mask,
// from the request. A slot that does not play is left alone. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8234EDF8) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const GuestRef<SoundRequest> request(ctx.r4.u32);
  LibraryLock lock(ctx, base);
  if (!Playing(ctx, base, slot)) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t mask = kReqMask.Load(base, request);
  if (mask & kMaskVolume) kVolume.Store(base, slot, kReqVolume.Load(base, request));
  if (mask & kMaskSecondLevel) kSecondLevel.Store(base, slot, kReqSecondLevel.Load(base, request));
  if (mask & kMaskThirdLevel) kThirdLevel.Store(base, slot, kReqThirdLevel.Load(base, request));
  if (mask & kMaskVectorsAB) VectorsAB(ctx, base, slot, request.address());
  if (mask & kMaskWorldPosition) {
    ppc::CallVirtualSlot(ctx, base, slot.address(), kSlotSetPosition, request + kReqWorldPosition);
  }
  if (mask & kMaskVectorC) ppc::Call(ctx, base, sub_8234C6B8, slot, request + kReqVectorC);
  if (mask & kMaskRate) ppc::Call(ctx, base, sub_8234CF30, slot, kReqRate.Load(base, request));
  if (mask & kMaskScaledRate) {
    ppc::Call(ctx, base, sub_8234CFB8, slot, kReqScaledRate.Load(base, request));
  }
  if (mask & kMaskPan) ppc::Call(ctx, base, sub_8234CE28, slot, kReqPan.Load(base, request));
  if (mask & kMaskOutputLevel) {
    LibraryLock nested(ctx, base);
    kOutputLevel.Store(base, slot, kReqOutputLevel.Load(base, request));
  }
  if (mask & kMaskFade) {
    const float fade = kReqFade.Load(base, request);
    if (fade > LoadF32(base, image::kZeroFloat)) {
      kFadeTotal.Store(base, slot, fade);
      kFadeLeft.Store(base, slot, fade);
      SetFlag(base, slot, kFlagFading, true);
    }
  }
  if (mask & kMaskCategoryLevel) {
    LibraryLock nested(ctx, base);
    kCategoryLevel.Store(base, slot, kReqCategoryLevel.Load(base, request));
  }
  if (mask & kMaskPlayback) Playback(ctx, base, slot, request);
  ctx.r3.u64 = 1;
}

// Pan gains by source channel count: r3 = slot, f1 = pan (clamped first). Mono: constant power;
// stereo: linear balance; four channels: both full; other counts keep their gains.
PPC_FUNC_IMPL(__imp__sub_8234CE28) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  float p = static_cast<float>(ctx.f1.f64);
  const float c1 = LoadF32(base, image::kOneFloat);
  if (p - c1 >= 0) p = static_cast<float>(LoadF64(base, kDoubleOne));
  if (p < LoadF32(base, kPanLow)) p = static_cast<float>(LoadF64(base, kDoublePanLow));
  LibraryLock lock(ctx, base);
  float a = 0, b = 0;
  switch (kSourceChannels.Load(base, slot)) {
    case 1: {
      const float k = LoadF32(base, kPanPower);
      a = std::sqrt((c1 - p) * k);
      b = std::sqrt((c1 + p) * k);
      break;
    }
    case 2:
      a = Balance(base, c1 - p);
      b = Balance(base, c1 + p);
      break;
    case 4:
      a = c1;
      b = c1;
      break;
    default:
      return;
  }
  kGainA.Store(base, slot, a);
  kGainB.Store(base, slot, b);
}

// Rate ratio: r3 = slot, f1 = rate; divided by the slot's base rate and kept within the band.
PPC_FUNC_IMPL(__imp__sub_8234CF30) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const float r = Bounded(base, static_cast<float>(ctx.f1.f64) / kBaseRate.Load(base, slot));
  LibraryLock lock(ctx, base);
  kRateRatio.Store(base, slot, r);
}

// Scaled rate: r3 = slot, f1 = rate parameter; scaled and kept within the band.
PPC_FUNC_IMPL(__imp__sub_8234CFB8) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const float r = Bounded(base, static_cast<float>(ctx.f1.f64) * LoadF32(base, kRateScale));
  LibraryLock lock(ctx, base);
  kScaledRate.Store(base, slot, r);
}

// Loop count: r3 = slot, r4 = loop (byte): for ever or none.
PPC_FUNC_IMPL(__imp__sub_8234D040) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const bool loop = ctx.r4.u8 != 0;
  LibraryLock lock(ctx, base);
  kPacketLoopCount.Store(base, slot, loop ? kLoopForever : 0);
}

// Stored vector: r3 = slot, r4 = three floats, kept as (x, -y, z).
PPC_FUNC_IMPL(__imp__sub_8234D0B0) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint32_t v = ctx.r4.u32;
  LibraryLock lock(ctx, base);
  kStoredVector.Store(base, slot, LoadF32(base, v), -LoadF32(base, v + 4), LoadF32(base, v + 8));
}

// Packet: r3 = slot, r4 = data, r5 = length, r6 = context word, r7 = format-loop flag (byte).
// With the flag the loop comes from the format record of the slot's definition; without, the
// loop spans the whole packet.
PPC_FUNC_IMPL(__imp__sub_8234CC30) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint32_t data = ctx.r4.u32, length = ctx.r5.u32, context = ctx.r6.u32;
  const bool format_loop = ctx.r7.u8 != 0;
  LibraryLock lock(ctx, base);
  kPacketData.Store(base, slot, data);
  kPacketLength.Store(base, slot, length);
  kPacketContext.Store(base, slot, context);
  if (format_loop) {
    const GuestRef<SoundFormat> format = kFormatRecord.Load(base, kDefinition.Load(base, slot));
    const uint32_t loop = kLoopWord.Load(base, format);
    kPacketLoopStart.Store(base, slot, kLoopStart.Load(base, format));
    kPacketLoopLength.Store(base, slot, loop >> 4);
    kPacketCode.Store(base, slot, static_cast<uint8_t>((loop >> 2) & 3));
    kPacketCodePlusOne.Store(base, slot, static_cast<uint8_t>((loop & 3) + 1));
  } else {
    kPacketLoopLength.Store(base, slot, length);
    kPacketLoopStart.Store(base, slot, 0);
  }
  kPacketQueued.Store(base, slot, 0);
}
