// Slot taking for stream players, the per-category defaults and levels, the neutral test of the
// playback parameters, the positioning of sounds attached to a listener, the routing of a slot's
// voice to the shared submix voice and the creation of that voice.
#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kNeutralLow = 0x8200ED28;
constexpr uint32_t kNeutralHigh = 0x82045978;
constexpr uint32_t kSubmixOutputs = 0x82D15A04;
constexpr uint32_t kRoutingToSubmix = 0x20000;

bool Neutral(const uint8_t* base, float value) {
  const float d = LoadF32(base, image::kOneFloat) - value;
  return LoadF32(base, kNeutralLow) <= d && d <= LoadF32(base, kNeutralHigh);
}

}  // namespace

// Takes the first free slot of array M (class slot 6) and marks it taken: r3 = pool. r3 = the
// slot or 0.
PPC_FUNC_IMPL(__imp__sub_82348F60) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  for (uint32_t i = 0; i < kArrayMCount; ++i) {
    const GuestRef<SoundSlot> slot = SlotAt(pool, kArrayM, i);
    if (!ppc::CallVirtualSlot(ctx, base, slot.address(), kSlotFreeTest).boolean()) continue;
    kFlags.Store(base, slot, kFlags.Load(base, slot) | kFlagTaken);
    ctx.r3.u64 = slot.address();
    return;
  }
  ctx.r3.u64 = 0;
}

// The defaults of a category: r3 = number. r3 = its `SoundCategoryDefaults`.
PPC_FUNC_IMPL(__imp__sub_82348B98) { ctx.r3.u64 = CategoryDefaults(ctx.r3.u32).address(); }

// A category's record from its defaults: r3 = pool, r4 = number, r5 = word, f1 = level.
PPC_FUNC_IMPL(__imp__sub_82348FD8) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  const uint32_t n = ctx.r4.u32, word = ctx.r5.u32;
  const float level = static_cast<float>(ctx.f1.f64);
  const uint32_t record = pool + (kCategoryRecords + 32 * n);
  const uint32_t defaults = CategoryDefaults(n).address();
  for (uint32_t i = 0; i < 20; i += 4) StoreU32(base, record + i, LoadU32(base, defaults + i));
  SoundCategoryRecord& r = *GuestRef<SoundCategoryRecord>(record).get(base);
  r.target = word;
  r.length = level;
  r.time_left = level;
}

// A slot's category levels: r3 = slot, r4 = a, r5 = b, r6 = c (float outputs). The category's use
// counter goes up by one.
PPC_FUNC_IMPL(__imp__sub_82349C50) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32, c = ctx.r6.u32;
  SoundCategoryDefaults& d = *CategoryDefaults(kCategory.Load(base, slot)).get(base);
  d.uses = static_cast<uint16_t>(d.uses + 1);
  StoreF32(base, c, d.third);
  StoreF32(base, b, d.frequency);
  StoreF32(base, a, d.volume);
}

// r3 = 1 when a playback parameter of the slot is away from neutral, 0 when both are neutral.
PPC_FUNC_IMPL(__imp__sub_82348590) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const bool neutral =
      Neutral(base, kPlayback1.Load(base, slot)) && Neutral(base, kPlayback2.Load(base, slot));
  ctx.r3.u64 = neutral ? 0 : 1;
}

// Moves a slot attached to a listener by the listener's last displacement: r3 = slot, r4 = the
// listener list. A slot attached to no named listener is left alone.
PPC_FUNC_IMPL(__imp__sub_82348BB8) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint32_t list = ctx.r4.u32;
  const uint16_t flags = kFlags.Load(base, slot);
  if ((flags & kFlagAttached) == 0) return;
  uint32_t listener_address = 0;
  if ((flags & kFlagListener0) != 0) {
    listener_address = LoadU32(base, list + 4);
  } else if ((flags & kFlagOtherListener) != 0) {
    listener_address = LoadU32(base, list + 8);
  } else {
    return;
  }
  const GuestRef<AudioListener> listener(listener_address);
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t own = frame.local(), moved = frame.local(16);
  ppc::CallAddress(ctx, base, ppc::VirtualSlot(base, slot.address(), kSlotPosition), own, slot);
  StoreF32(base, moved, LoadF32(base, own) + kDisplacement.x(base, listener));
  StoreF32(base, moved + 4, LoadF32(base, own + 4) + kDisplacement.y(base, listener));
  StoreF32(base, moved + 8, LoadF32(base, own + 8) + kDisplacement.z(base, listener));
  ppc::CallVirtualSlot(ctx, base, slot.address(), kSlotSetPosition, moved);
}

// Routes a slot's voice to the submix voice: r3 = slot. Every output channel takes source
// channel (i mod source channels) at full level. A slot with no source channels is not routed.
PPC_FUNC_IMPL(__imp__sub_82349AA8) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint32_t routing = slot + kRouting;
  const uint32_t sources = kSourceChannels.Load(base, slot);
  const uint32_t outputs = LoadU8(base, kOutputChannels);
  if (sources == 0) return;
  StoreU8(base, routing, 2);
  StoreU32(base, routing + 4, routing + 8);
  ppc::Call(ctx, base, sub_823497D8, sources, outputs, LoadU32(base, routing + 12));
  StoreU32(base, routing + 8, 0);
  const uint32_t entries = LoadU32(base, LoadU32(base, routing + 20) + 4);
  const float one = LoadF32(base, image::kOneFloat);
  for (uint32_t i = 0; i < outputs; ++i) {
    StoreU8(base, entries + 8 * i, static_cast<uint8_t>(i % sources));
    StoreU8(base, entries + 8 * i + 1, 0);
    StoreF32(base, entries + 8 * i + 4, one);
  }
  const GuestRef<SoundPool> pool(LoadU32(base, kPoolAddress));
  StoreU32(base, routing + 16, kSubmixVoice.Load(base, pool));
  ppc::Call(ctx, base, sub_82564B88, kLibraryVoice.Load(base, slot), routing, kRoutingToSubmix);
}

// Creates the shared submix voice when the pool has none: r3 = pool.
PPC_FUNC_IMPL(__imp__sub_8234A050) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  if (kSubmixVoice.Load(base, pool) != 0) return;
  ppc::GuestStackFrame frame(ctx, base, 128);
  const uint32_t d = frame.local(), o = frame.local(32), e = frame.local(40), m = frame.local(48),
                 entries = frame.local(56);
  const uint8_t outputs = LoadU8(base, kOutputChannels);
  for (uint32_t i = 0; i < 28; i += 4) StoreU32(base, d + i, 0);
  StoreU8(base, d + 1, 1);
  StoreU32(base, d + 4, 48000);
  StoreU8(base, d + 9, outputs);
  StoreU32(base, d + 12, kSubmixOutputs);
  StoreU32(base, d + 16, o);
  StoreU8(base, o, 1);
  StoreU32(base, o + 4, e);
  StoreU32(base, e, 0);
  StoreU32(base, e + 4, m);
  StoreU8(base, m, outputs);
  StoreU32(base, m + 4, entries);
  const float one = LoadF32(base, image::kOneFloat);
  for (uint32_t k = 0; k < 6; ++k) {
    StoreU8(base, entries + 8 * k, static_cast<uint8_t>(k));
    StoreU8(base, entries + 8 * k + 1, static_cast<uint8_t>(k));
    StoreF32(base, entries + 8 * k + 4, one);
  }
  ppc::Call(ctx, base, sub_82565288, d, kSubmixVoice.at(pool));
}

// Forwards every register to the library's voice entry.
PPC_FUNC_IMPL(__imp__sub_823497C8) { sub_82565128(ctx, base); }
