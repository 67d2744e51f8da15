// Sound requests of contacts and objects: the speed contact of two moving entities, the contact
// against an object with a material or its own sound, and an object's sound of the frame.
#include <cstring>

#include "game/world/rules/sound_request.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

using sound_request::kAudioObject;
constexpr uint32_t kSpeedRequestClass = 0x8200FDD8, kPointRequestClass = 0x8200FDC4;
constexpr uint32_t kRequestSize = 96;
constexpr uint32_t kRequestId = 64;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kSpeedThreshold = 0x82009594;
constexpr uint32_t kSoundA = 9, kSoundB = 20, kMaterialSound = 33;
constexpr uint32_t kEntityObject = 8, kEntityKind = 12;
constexpr uint32_t kSpeed = 188, kPoint = 352, kPointValue = 404, kSoundSelect = 599;
constexpr uint32_t kMaterialRecord = 640, kMaterialIndex = 67, kOwnSound = 800, kSoundByte = 810;
constexpr uint32_t kContactValue = 32;
constexpr uint32_t kFrameSoundTable = 0x825E6BD0;

float EntitySpeed(const uint8_t* base, uint32_t entity) {
  const int8_t kind = static_cast<int8_t>(LoadU8(base, entity + kEntityKind));
  if (kind == 3 || kind == 6) return LoadF32(base, kZero);
  return LoadF32(base, LoadU32(base, entity + kEntityObject) + kSpeed);
}

}  // namespace

// r4 = entity A, r5 = entity B, r6 = contact record: the speed contact sound.
PPC_FUNC_IMPL(__imp__sub_820CAF28) {
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32, contact = ctx.r6.u32;
  const float va = EntitySpeed(base, a), vb = EntitySpeed(base, b);
  const float threshold = LoadF32(base, kSpeedThreshold);
  if (!(va > threshold) && !(vb > threshold)) return;
  ppc::GuestStackFrame frame(ctx, base, kRequestSize);
  const uint32_t request = frame.local();
  sound_request::Build(base, request, kSpeedRequestClass);
  const float intensity = va > vb ? va : vb;
  const uint32_t id =
      LoadU8(base, LoadU32(base, b + kEntityObject) + kSoundSelect) == 0 ? kSoundA : kSoundB;
  StoreU32(base, request + kRequestId, id);
  ctx.r3.u64 = request;
  ctx.r4.u64 = request + kRequestId;
  ctx.r5.u64 = contact;
  ctx.r8.u64 = 0;
  ctx.f1.f64 = intensity;
  ctx.f2.f64 = LoadF32(base, contact + kContactValue);
  sub_822BB310(ctx, base);
  ppc::Call(ctx, base, sub_822CE270, kAudioObject, request);
}

// r3 = passed on, r5 = object, r6 = contact record, r7 = material entry or 0: the material
// contact sound, or the object's own sound.
PPC_FUNC_IMPL(__imp__sub_820CB060) {
  const uint32_t passed = ctx.r3.u32, object = ctx.r5.u32, contact = ctx.r6.u32;
  const uint32_t material = ctx.r7.u32;
  ppc::GuestStackFrame frame(ctx, base, kRequestSize);
  const uint32_t request = frame.local();
  sound_request::Build(base, request, kPointRequestClass);
  const float value = LoadF32(base, contact + kContactValue);
  if (material != 0) {
    StoreU32(base, request + kRequestId, kMaterialSound);
    const uint32_t entry =
        ppc::Call(ctx, base, sub_822D4E40, material,
                  static_cast<uint32_t>(
                      LoadU8(base, LoadU32(base, object + kMaterialRecord) + kMaterialIndex)))
            .u32();
    ctx.r3.u64 = request;
    ctx.r4.u64 = request + kRequestId;
    ctx.r5.u64 = contact;
    ctx.r7.u64 = entry;
    ctx.r8.u64 = 0;
    ctx.f1.f64 = value;
    sub_822BC0B0(ctx, base);
    ppc::Call(ctx, base, sub_822C8768, kAudioObject, request);
    return;
  }
  if (LoadU32(base, object + kOwnSound) == 0) return;
  const uint32_t index = ppc::Call(ctx, base, sub_82233990, object).u32();
  ppc::Call(ctx, base, sub_820B5710, passed,
            static_cast<uint32_t>(LoadU8(base, object + kSoundByte)), index, contact, value);
}

// r3 = draw context, r5 = simulation object: the object's sound of the frame.
PPC_FUNC_IMPL(__imp__sub_820CB998) {
  const uint32_t passed = ctx.r3.u32, object = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  std::memmove(base + frame.local(), base + object + kPoint, 16);
  const float value = LoadF32(base, object + kPointValue);
  ppc::Call(ctx, base, sub_820B43B8, passed, object, kFrameSoundTable);
  const uint32_t index = ppc::Call(ctx, base, sub_82233990, object).u32();
  ppc::Call(ctx, base, sub_820B5710, passed,
            static_cast<uint32_t>(LoadU8(base, object + kSoundByte)), index, frame.local(), value);
}
