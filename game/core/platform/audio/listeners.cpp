// Listeners (reset, conversion to the library's frame with Y negated, velocity estimate), the
// vectors of a slot handed to the library, and the two-gain pan law.
#include <cmath>

#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kStillLow = 0x8200ED28;
constexpr uint32_t kStillHigh = 0x82045978;
constexpr uint32_t kVelocityChangeLimit = 0x82045990;
constexpr uint32_t kPanScale = 0x820459F0;
constexpr uint32_t kPanOffset = 0x82045A00;
constexpr uint32_t kPanGainA = 340, kPanGainB = 352, kPanByte = 397;
constexpr uint32_t kNoPan = 0x8200D098;

void Convert(uint8_t* base, GuestRef<AudioListener> l, const Vec3Field<AudioListener>& from,
             const Vec3Field<AudioListener>& to) {
  to.Store(base, l, from.x(base, l), -from.y(base, l), from.z(base, l));
}

// Writes a three-float vector (x, y, z) at `to` as (x, -y, z).
void StoreAudio(uint8_t* base, uint32_t to, uint32_t from) {
  StoreF32(base, to, LoadF32(base, from));
  StoreF32(base, to + 4, -LoadF32(base, from + 4));
  StoreF32(base, to + 8, LoadF32(base, from + 8));
}

}  // namespace

// Listener reset: r3 = listener. Upright, facing +Z, still, at the origin; then its update with
// frame time zero. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_823481D8) {
  const GuestRef<AudioListener> listener(ctx.r3.u32);
  const float z = LoadF32(base, image::kZeroFloat), u = LoadF32(base, image::kOneFloat);
  kConversionTime.Store(base, listener, z);
  kTop.Store(base, listener, z, u, z);
  kFront.Store(base, listener, z, z, u);
  kPosition.Store(base, listener, z, z, z);
  kVelocity.Store(base, listener, z, z, z);
  kDisplacement.Store(base, listener, z, z, z);
  ppc::CallVirtualSlot(ctx, base, listener.address(), kListenerUpdate, z);
  ctx.r3.u64 = 1;
}

// The listener's conversion time back to zero: r3 = listener.
PPC_FUNC_IMPL(__imp__sub_82349730) {
  kConversionTime.Store(base, GuestRef<AudioListener>(ctx.r3.u32),
                        LoadF32(base, image::kZeroFloat));
}

// Conversion: r3 = listener, f1 = the time. Front, top, position and velocity in the library's
// frame.
PPC_FUNC_IMPL(__imp__sub_82349740) {
  const GuestRef<AudioListener> listener(ctx.r3.u32);
  kConversionTime.Store(base, listener, static_cast<float>(ctx.f1.f64));
  Convert(base, listener, kFront, kAudioFront);
  Convert(base, listener, kTop, kAudioTop);
  Convert(base, listener, kPosition, kAudioPosition);
  Convert(base, listener, kVelocity, kAudioVelocity);
}

// A slot's vectors A (r4) and B (r5) in the library's frame: r3 = slot.
PPC_FUNC_IMPL(__imp__sub_8234C648) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32;
  LibraryLock lock(ctx, base);
  StoreAudio(base, kVectorA.at(slot), a);
  StoreAudio(base, kVectorB.at(slot), b);
}

// A slot's vector C (r4) in the library's frame: r3 = slot.
PPC_FUNC_IMPL(__imp__sub_8234C6B8) {
  const GuestRef<SoundSlot> slot(ctx.r3.u32);
  const uint32_t c = ctx.r4.u32;
  LibraryLock lock(ctx, base);
  StoreAudio(base, kVectorC.at(slot), c);
}

// Velocity estimate: r3 = listener, r4 = new position, f1 = current time. The step from the
// stored position over the time since the last conversion becomes the velocity, unless the time
// is too short or the velocity would change by more than the limit.
PPC_FUNC_IMPL(__imp__sub_82348258) {
  const GuestRef<AudioListener> listener(ctx.r3.u32);
  const uint32_t position = ctx.r4.u32;
  const float now = static_cast<float>(ctx.f1.f64);
  const float dt = now - kConversionTime.Load(base, listener);
  if (LoadF32(base, kStillLow) <= dt && dt <= LoadF32(base, kStillHigh)) return;
  const float u = LoadF32(base, image::kOneFloat);
  float inv = u / dt;
  for (int i = 0; i < 2; ++i) inv = inv * (u + (u - inv * dt));
  const float vx = (LoadF32(base, position) - kPosition.x(base, listener)) * inv;
  const float vy = (LoadF32(base, position + 4) - kPosition.y(base, listener)) * inv;
  const float vz = (LoadF32(base, position + 8) - kPosition.z(base, listener)) * inv;
  const float dx = vx - kVelocity.x(base, listener), dy = vy - kVelocity.y(base, listener),
              dz = vz - kVelocity.z(base, listener);
  const float change = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (change > LoadF32(base, kVelocityChangeLimit)) return;
  kVelocity.Store(base, listener, vx, vy, vz);
  StoreU32(base, kVelocity.at(listener) + 12, LoadU32(base, kPosition.at(listener) + 12));
}

// Pan gains: r3 = record, f1 = pan position. f1 = gain B.
PPC_FUNC_IMPL(__imp__sub_82349FA8) {
  const uint32_t record = ctx.r3.u32;
  const float x = static_cast<float>(ctx.f1.f64);
  const float k1 = LoadF32(base, kPanScale);
  const float a = x * k1;
  const float gain_a = ppc::Call(ctx, base, sub_8259C328, a + LoadF32(base, kPanOffset)).f32();
  const float gain_b = ppc::Call(ctx, base, sub_8259C328, a + k1).f32();
  StoreF32(base, record + kPanGainA, gain_a);
  StoreF32(base, record + kPanGainB, gain_b);
  StoreU8(base, record + kPanByte, 0);
  ctx.f1.f64 = gain_b;
}

// f1 = the image's "no pan" value.
PPC_FUNC_IMPL(__imp__sub_82349F98) { ctx.f1.f64 = LoadF32(base, kNoPan); }
