// Element effect instances: one long-lived effect per element of an object's element table,
// created once when the element's mask bit is set, carried every frame to the element's point
// and direction in the world, and released when it has run its course.
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/sim_entity.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// The object's model record (`SimObjectModel`): its frame in the first 64 bytes, a creation
// value at +148 and its definition at +128.
constexpr uint32_t kModelCreationValue = 148, kModelDefinition = 128;
// The model definition (`SimObjectModelDef`): element table C and its byte count.
constexpr uint32_t kDefElements = 8640, kDefElementCount = 8679;
constexpr uint32_t kElementSize = 48, kElementDirection = 16;
// The object's damage and transform block (`SimObjectAuxRecord`): a creation value, the element
// mask, the instance handles of the slots and their created bits.
constexpr uint32_t kAuxCreationValue = 2668, kAuxElementMask = 12894;
constexpr uint32_t kAuxHandles = 12972, kAuxCreatedBits = 13012;
// The handle slots end where the created bits begin.
constexpr uint32_t kHandleSlots = (kAuxCreatedBits - kAuxHandles) / 4;
constexpr uint32_t kTemplateSlot = 10;

constexpr uint32_t kThresholdA = 0x8200D5F0, kThresholdB = 0x8200DB70;
constexpr uint32_t kAxisTest = 0x82010C98;
constexpr uint32_t kAxisLow = 0x8268E620, kAxisHigh = 0x8268E610;
constexpr uint32_t kNewtonHalf = 0x8200ED20, kNewtonOne = 0x8200ED18;

Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3f Scale(const Vec3f& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3f Add(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f Normalised(const uint8_t* base, const Vec3f& v) {
  const float x = v.x * v.x + v.y * v.y + v.z * v.z;
  return Scale(v, ppc::ReciprocalSqrt(x, 2, LoadF64(base, kNewtonOne), LoadF64(base, kNewtonHalf)));
}

// Rows: the side axis, the element's direction in the world, the second side axis, the point.
void BuildFrame(uint8_t* base, uint32_t model, uint32_t element, uint32_t out) {
  const Vec3f f0 = LoadVec3(base, model), f1 = LoadVec3(base, model + 16);
  const Vec3f f2 = LoadVec3(base, model + 32), f3 = LoadVec3(base, model + 48);
  const Vec3f p = LoadVec3(base, element), e = LoadVec3(base, element + kElementDirection);
  const Vec3f pw = Add(Add(Add(Scale(f0, p.x), Scale(f1, p.y)), Scale(f2, p.z)), f3);
  const Vec3f dw = Add(Add(Scale(f0, e.x), Scale(f1, e.y)), Scale(f2, e.z));
  const Vec3f axis = LoadVec3(base, dw.y < LoadF32(base, kAxisTest) ? kAxisLow : kAxisHigh);
  const Vec3f s1 = Cross(dw, axis);
  const Vec3f s2 = Cross(dw, s1);
  StoreVec3(base, out, Normalised(base, s1));
  StoreVec3(base, out + 16, dw);
  StoreVec3(base, out + 32, Normalised(base, s2));
  StoreVec3(base, out + 48, pw);
}

}  // namespace

// Hands an instance its frame with the fourth column set to (0, 0, 0, 1). r3 = instance,
// r4 = 4x4 matrix.
PPC_FUNC_IMPL(__imp__sub_820C8DA0) {
  const uint32_t instance = ctx.r3.u32, matrix = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t copy = frame.local();
  for (uint32_t i = 0; i < 64; i += 4) StoreU32(base, copy + i, LoadU32(base, matrix + i));
  const float c0 = LoadF32(base, image::kZeroFloat);
  StoreF32(base, copy + 12, c0);
  StoreF32(base, copy + 28, c0);
  StoreF32(base, copy + 44, c0);
  StoreF32(base, copy + 60, LoadF32(base, image::kOneFloat));
  ppc::Call(ctx, base, sub_8216E4A0, instance, copy);
}

// r3 = effect context, r4 = object, f2 = the object's effect time scale.
PPC_FUNC_IMPL(__imp__sub_820C9CC0) {
  const uint32_t context = ctx.r3.u32, object = ctx.r4.u32;
  const double time_scale = ctx.f2.f64;
  const uint32_t model = sim_entity::kModelRecordRef.Load(base, sim_entity::EntityRef(object));
  const uint32_t aux = sim_entity::kDamageStateRef.Load(base, sim_entity::EntityRef(object));
  const uint32_t definition = LoadU32(base, model + kModelDefinition);
  const uint32_t n = LoadU8(base, definition + kDefElementCount);
  const uint32_t elements = LoadU32(base, definition + kDefElements);
  const uint8_t mask = LoadU8(base, aux + kAuxElementMask);
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t matrix = frame.local();
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t j = n - 1 - k;
    // A table longer than the handle slots leaves its first elements without an instance.
    if (j >= kHandleSlots) continue;
    const uint32_t slot = aux + kAuxHandles + 4 * j;
    // Elements 0 to 3 use mask bits 4 to 7; later ones have none.
    const uint8_t bit = k < 4 ? static_cast<uint8_t>(0x10u << k) : 0;
    uint32_t handle = LoadU32(base, slot);
    if ((mask & bit) != 0 && handle == 0 &&
        LoadF32(base, model + kModelCreationValue) < LoadF32(base, kThresholdA) &&
        LoadF32(base, aux + kAuxCreationValue) < LoadF32(base, kThresholdB) &&
        (LoadU16(base, aux + kAuxCreatedBits) & (1u << j)) == 0) {
      ctx.r3.u64 = object;
      ppc::CallIndirect(ctx, base, ppc::VirtualSlot(base, object, kTemplateSlot));
      const uint32_t effect_template = ctx.r3.u32;
      ctx.f1.f64 = time_scale;
      ctx.r3.u64 = context;
      ctx.r4.u64 = effect_template;
      sub_820B1C08(ctx, base);
      const uint32_t request = ctx.r3.u32;
      if (request == 0) continue;
      handle = ppc::Call(ctx, base, sub_821834C8, request, 0u).u32();
      StoreU32(base, slot, handle);
      StoreU16(base, aux + kAuxCreatedBits,
               static_cast<uint16_t>(LoadU16(base, aux + kAuxCreatedBits) | (1u << j)));
    }
    if (handle == 0) continue;
    if ((ppc::Call(ctx, base, sub_8216E4B0, handle).u32() & 0xFF) != 0) {
      ppc::Call(ctx, base, sub_82184AF0, handle);
      StoreU32(base, slot, 0);
      continue;
    }
    BuildFrame(base, model, elements + kElementSize * k, matrix);
    ppc::Call(ctx, base, sub_820C8DA0, handle, matrix);
  }
}
