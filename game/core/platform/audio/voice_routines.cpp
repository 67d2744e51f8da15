// Small routines shared by the sound code and the audio output layer: the nearer of two
// listeners, stopping voice objects through a 16-entry table, per-listener values, the ramp start
// and getter, the playback-parameter block of a slot, restarting and rewinding a stream player,
// and a few one-line accessors and forwarders.
#include <cmath>

#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kRampDefaultDuration = 0x8200FDBC;
constexpr uint32_t kPlaybackFirst = 0x82029800;
constexpr uint32_t kPlaybackSecond = 0x820459FC;

// A table of 16 voice objects (8 bytes each): object, a byte, the active byte.
constexpr uint32_t kVoiceTableEntries = 16;
constexpr uint32_t kVoiceStop = 5, kVoiceRelease = 3;

// A sound object that keeps one float per listener at +288.
struct ListenerValueOwner;
constexpr Field<ListenerValueOwner, float> kListenerValue{288};

// An object whose class slot 3 restarts it from its words +24 and +20 when its state is 2.
struct RestartingObject;
constexpr Field<RestartingObject, uint32_t> kRestartState{4};
constexpr Field<RestartingObject, uint32_t> kRestartInner{8};
constexpr Field<RestartingObject, uint32_t> kRestartSecond{20};
constexpr Field<RestartingObject, uint32_t> kRestartFirst{24};

// A record holding a flag word at +236.
struct FlagWordOwner;
constexpr Field<FlagWordOwner, uint32_t> kFlagWord{236};

float Distance(const uint8_t* base, uint32_t listener, uint32_t p) {
  const float dx = LoadF32(base, p) - kPosition.x(base, GuestRef<AudioListener>(listener));
  const float dy = LoadF32(base, p + 4) - kPosition.y(base, GuestRef<AudioListener>(listener));
  const float dz = LoadF32(base, p + 8) - kPosition.z(base, GuestRef<AudioListener>(listener));
  const float s = dx * dx + dy * dy + dz * dz;
  return std::sqrt(s);
}

}  // namespace

// The listener of the pair nearer to a position: r3 = pair, r4 = position. With fewer than two
// listeners, the first; at equal distances, the second.
PPC_FUNC_IMPL(__imp__sub_82348508) {
  const AudioUpdaterList& pair = *GuestRef<AudioUpdaterList>(ctx.r3.u32).get(base);
  const uint32_t position = ctx.r4.u32;
  const uint32_t first = pair.element[0], second = pair.element[1];
  if (pair.count < 2) {
    ctx.r3.u64 = first;
    return;
  }
  const float d1 = Distance(base, first, position);
  const float d2 = Distance(base, second, position);
  ctx.r3.u64 = d1 < d2 ? first : second;
}

// One value per listener: r3 = object, r5 = listener index (-1: both), f1 = value.
PPC_FUNC_IMPL(__imp__sub_82348630) {
  const uint32_t object = ctx.r3.u32;
  const int32_t index = ctx.r5.s32;
  const float value = static_cast<float>(ctx.f1.f64);
  if (index == -1) {
    StoreF32(base, object + kListenerValue.offset, value);
    StoreF32(base, object + kListenerValue.offset + 4, value);
  } else {
    StoreF32(base, object + kListenerValue.offset + 4 * static_cast<uint32_t>(index), value);
  }
}

// Stops a voice object (its class slots 5 and 3) and clears the active byte of the first table
// entry that holds it: r3 = table, r4 = object.
PPC_FUNC_IMPL(__imp__sub_823486C8) {
  const uint32_t table = ctx.r3.u32, object = ctx.r4.u32;
  ppc::CallVirtualSlot(ctx, base, object, kVoiceStop);
  ppc::CallVirtualSlot(ctx, base, object, kVoiceRelease);
  for (uint32_t i = 0; i < kVoiceTableEntries; ++i) {
    if (LoadU32(base, table + 8 * i) == object) {
      StoreU8(base, table + 8 * i + 5, 0);
      return;
    }
  }
}

// Stops every active voice object of the table (class slot 5); they stay marked active.
PPC_FUNC_IMPL(__imp__sub_823487C0) {
  const uint32_t table = ctx.r3.u32;
  for (uint32_t i = 0; i < kVoiceTableEntries; ++i) {
    const uint32_t object = LoadU32(base, table + 8 * i);
    if (LoadU8(base, table + 8 * i + 5) != 0 && object != 0) {
      ppc::CallVirtualSlot(ctx, base, object, kVoiceStop);
    }
  }
}

// Ramp start: r3 = ramp, f1 = start, f2 = target, f3 = duration (the image's default when not
// above zero), r7 = curve shape.
PPC_FUNC_IMPL(__imp__sub_82348A98) {
  ParameterRamp& ramp = *GuestRef<ParameterRamp>(ctx.r3.u32).get(base);
  const float start = static_cast<float>(ctx.f1.f64);
  const float duration = static_cast<float>(ctx.f3.f64);
  const float zero = LoadF32(base, image::kZeroFloat);
  ramp.start = start;
  ramp.current = start;
  ramp.target = static_cast<float>(ctx.f2.f64);
  ramp.duration = duration > zero ? duration : LoadF32(base, kRampDefaultDuration);
  ramp.shape = ctx.r7.u32;
  ramp.elapsed = zero;
}

// Ramp getter: f1 = the current value.
PPC_FUNC_IMPL(__imp__sub_82348B90) {
  ctx.f1.f64 = GuestRef<ParameterRamp>(ctx.r3.u32).get(base)->current;
}

// Resets one category's factors: r3 = `SoundCategoryDefaults`.
PPC_FUNC_IMPL(__imp__sub_82348CB0) {
  SoundCategoryDefaults& d = *GuestRef<SoundCategoryDefaults>(ctx.r3.u32).get(base);
  const float one = LoadF32(base, image::kOneFloat), zero = LoadF32(base, image::kZeroFloat);
  d.frequency = one;
  d.volume = one;
  d.level = zero;
  d.third = zero;
  d.uses = 0;
}

// Whether an object still has work: r3 = object. 1 in state 4; 0 when its inner object (+8)
// answers 2 from class slot 7; otherwise in state 2 the object restarts itself (class slot 3 with
// its words +24 and +20) and answers 0, in other states 1.
PPC_FUNC_IMPL(__imp__sub_823494E0) {
  const GuestRef<RestartingObject> object(ctx.r3.u32);
  if (kRestartState.Load(base, object) == 4) {
    ctx.r3.u64 = 1;
    return;
  }
  if (ppc::CallVirtualSlot(ctx, base, kRestartInner.Load(base, object), 7).u32() == 2) {
    ctx.r3.u64 = 0;
    return;
  }
  if (kRestartState.Load(base, object) == 2) {
    ppc::CallVirtualSlot(ctx, base, object.address(), 3, kRestartFirst.Load(base, object),
                         kRestartSecond.Load(base, object));
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = 1;
}

// The 64-bit value at +16 of the record whose address is at +8 of r3.
PPC_FUNC_IMPL(__imp__sub_82349610) {
  ctx.r3.u64 = LoadU64(base, LoadU32(base, ctx.r3.u32 + 8) + 16);
}

// Forwards every register to the library's voice method.
PPC_FUNC_IMPL(__imp__sub_823497D0) { sub_825651A8(ctx, base); }

// The slot's stored vector back in game coordinates: r3 = destination, r4 = slot.
PPC_FUNC_IMPL(__imp__sub_82349B70) {
  const uint32_t destination = ctx.r3.u32;
  const GuestRef<SoundSlot> slot(ctx.r4.u32);
  StoreF32(base, destination, kStoredVector.x(base, slot));
  StoreF32(base, destination + 4, -kStoredVector.y(base, slot));
  StoreF32(base, destination + 8, kStoredVector.z(base, slot));
}

// The slot's playback-parameter block: filled from the two parameters and pointed to from +48
// when a parameter is away from neutral, else +48 = 0. r3 = the test's answer.
PPC_FUNC_IMPL(__imp__sub_82349B90) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint8_t away = ppc::Call(ctx, base, sub_82348590, slot).u32() & 0xFF;
  if (away == 0) {
    kPlaybackBlockAddress.Store(base, slot, 0);
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t block = slot + kPlaybackBlock;
  kPlaybackBlockAddress.Store(base, slot, block);
  const float zero = LoadF32(base, image::kZeroFloat), one = LoadF32(base, image::kOneFloat);
  const float values[8] = {LoadF32(base, kPlaybackFirst),
                           LoadF32(base, kPlaybackSecond),
                           kPlayback1.Load(base, slot),
                           kPlayback2.Load(base, slot),
                           zero,
                           zero,
                           zero,
                           one};
  for (uint32_t i = 0; i < 8; ++i) StoreF32(base, block + 4 * i, values[i]);
  ctx.r3.u64 = away;
}

// Restarts a stream player's data: chunk size 0x40000, four chunks, fill index 0, and the bytes
// to read from the length of its definition (class slot 5, the other registers passed on).
PPC_FUNC_IMPL(__imp__sub_82349E00) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  kFillIndex.Store(base, player, 0);
  kChunkCount.Store(base, player, 4);
  kChunkSize.Store(base, player, kStreamChunkBytes);
  const uint32_t definition = kStreamDefinition.In(player).address();
  ctx.r3.u64 = definition;
  ppc::CallIndirect(ctx, base, ppc::VirtualSlot(base, definition, kDefinitionLength));
  const uint32_t length = ctx.r3.u32;
  kChunksRead.Store(base, player, 0);
  kBytesToRead.Store(base, player, length);
}

// Rewinds a stream player's file to the sound's data (2048 bytes past the offset the sound's
// record holds at +8) and marks the rewind in the read-pending byte.
PPC_FUNC_IMPL(__imp__sub_82349F40) {
  const GuestRef<StreamPlayer> player(ctx.r3.u32);
  const uint32_t file = kPlayerFile.In(player).address();
  const uint32_t position = LoadU32(base, kStreamSound.Load(base, player) + 8) + kStreamHeaderBytes;
  ppc::CallVirtualSlot(ctx, base, file, kFileSeek, position);
  kReadPending.Store(base, player, kReadPending.Load(base, player) | 2);
}

// Word +236 = 255 when the flag (r4, byte) is set, else 0.
PPC_FUNC_IMPL(__imp__sub_8234A028) {
  kFlagWord.Store(base, GuestRef<FlagWordOwner>(ctx.r3.u32), ctx.r4.u8 != 0 ? 255u : 0u);
}

// Hands one value to the pool's submix voice: r3 = pool, r4 = value.
PPC_FUNC_IMPL(__imp__sub_8234A190) {
  const GuestRef<SoundPool> pool(ctx.r3.u32);
  const uint32_t value = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t block = frame.local();
  StoreU32(base, block, value);
  StoreU32(base, block + 4, 48);
  ppc::Call(ctx, base, sub_82564B18, kSubmixVoice.Load(base, pool), 0u, 1u, 3u, block);
}

// f1 = the sample rate of a definition's format (bits 4 to 30 of its format word).
PPC_FUNC_IMPL(__imp__sub_8234A270) {
  const GuestRef<SoundDefinition> definition(ctx.r3.u32);
  const uint32_t word = kFormatWord.Load(base, kFormatRecord.Load(base, definition));
  ctx.f1.f64 = static_cast<float>((word >> 4) & 0x7FFFFFF);
}
