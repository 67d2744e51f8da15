// Effects of an object's event slots and flagged elements: a slot draws a burst along its part's
// axis with a streak behind it and requests its sound; each flagged element draws a fixed-velocity
// spray at its point.
#include "game/image_constants.h"
#include "game/simulation/sim_entity.h"
#include "game/world/effects/world_render_state.h"
#include "game/world/rules/sound_request.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kObjectVelocity = 176;
constexpr uint32_t kModelDefinition = 128;
// Model definition: the type of event slot i, and element table B with its byte count.
constexpr uint32_t kDefSlotTypes = 6192, kDefElements = 8636, kDefElementCount = 8678;
constexpr uint32_t kElementSize = 48;
// Damage and transform block: slot i uses part frame i + 12; the element mask.
constexpr uint32_t kPartFrameSize = 64, kSlotPartFrames = 12, kAuxElementMask = 12894;

constexpr uint32_t kSlotEffectRate = 0x8200D6A4, kStreakVelocityScale = 0x8200D650;
constexpr uint32_t kElementRateScale = 0x82010C94;
constexpr uint32_t kFixedVelocity = 0x82AB1DF0;
constexpr uint32_t kElementCarry = 0x8281E54E;
constexpr uint32_t kSlotBurstType = 11, kElementSprayType = 10;
constexpr uint32_t kSlotSoundClass = 0x82010C80, kSoundRequestSize = 112;
constexpr uint32_t kSideSound = 25, kEndSound = 26;

struct Frame {
  Vec3f rows[3];
  Vec3f origin;
};
Frame LoadFrame(const uint8_t* base, uint32_t a) {
  return {{LoadVec3(base, a), LoadVec3(base, a + 16), LoadVec3(base, a + 32)},
          LoadVec3(base, a + 48)};
}
// p.x·F0 + p.y·F1 + p.z·F2 + F3, each product and sum rounded, left to right.
Vec3f InFrame(const Frame& f, const Vec3f& p) {
  const auto c = [&](float Vec3f::*m) {
    return ((p.x * (f.rows[0].*m) + p.y * (f.rows[1].*m)) + p.z * (f.rows[2].*m)) + f.origin.*m;
  };
  return {c(&Vec3f::x), c(&Vec3f::y), c(&Vec3f::z)};
}
Vec3f Negated(const Vec3f& v) { return {-v.x, -v.y, -v.z}; }

}  // namespace

// r3 = effect context, r4 = object, r5 = event slot (0 to 7).
PPC_FUNC_IMPL(__imp__sub_820C9710) {
  const uint32_t context = ctx.r3.u32, object = ctx.r4.u32, slot = ctx.r5.u32;
  const uint32_t model = sim_entity::kModelRecordRef.Load(base, sim_entity::EntityRef(object));
  const uint32_t aux = sim_entity::kDamageStateRef.Load(base, sim_entity::EntityRef(object));
  const Frame f = LoadFrame(base, model);
  const Frame part = LoadFrame(base, aux + kPartFrameSize * (slot + kSlotPartFrames));
  const uint32_t type =
      LoadU32(base, LoadU32(base, model + kModelDefinition) + kDefSlotTypes + 4 * slot);
  Vec3f d;
  switch (type) {
    case 0:
      d = Negated(part.rows[0]);
      break;
    case 1:
      d = part.rows[0];
      break;
    case 9:
      d = part.rows[2];
      break;
    case 10:
      d = Negated(part.rows[2]);
      break;
    default:
      return;
  }
  const float c0 = LoadF32(base, image::kZeroFloat), c1 = LoadF32(base, image::kOneFloat);
  const float rate = LoadF32(base, kSlotEffectRate);
  const Vec3f v = LoadVec3(base, object + kObjectVelocity);

  ppc::GuestStackFrame frame(ctx, base, 112 + kSoundRequestSize);
  const uint32_t q = frame.local(0), dir = frame.local(16), vel = frame.local(32);
  const uint32_t pair = frame.local(48), w = frame.local(64), w_copy = frame.local(80);
  const uint32_t id = frame.local(96), request = frame.local(112);
  StoreVec3(base, q, InFrame(f, part.origin));
  StoreVec3(base, dir, d);
  StoreVec3(base, vel, v);
  StoreF32(base, pair, c0);
  StoreF32(base, pair + 4, c1);
  ppc::Call(ctx, base, sub_820B2790, context, q, dir, vel, kSlotBurstType, double{rate}, pair,
            double{c1}, 0u, uint8_t{1}, uint8_t{1});

  const float k = LoadF32(base, kStreakVelocityScale);
  const Vec3f scaled{k * v.x, k * v.y, k * v.z};
  StoreVec3(base, w, scaled);
  StoreVec3(base, w_copy, scaled);
  ppc::Call(ctx, base, sub_820B31D0, context, q, dir, w, 0u, w_copy, 2u, double{rate}, double{c1});

  sound_request::Build(base, request, kSlotSoundClass);
  StoreU32(base, id, type <= 1 ? kSideSound : kEndSound);
  ppc::Call(ctx, base, sub_822BBE28, request, id, object);
  ppc::Call(ctx, base, sub_822C86C0, sound_request::kAudioObject, request);
}

// r3 = effect context, r4 = object, r6 = handed on to every spray, f1 = fade value.
PPC_FUNC_IMPL(__imp__sub_820C9AE8) {
  const uint32_t context = ctx.r3.u32, object = ctx.r4.u32, passed = ctx.r6.u32;
  const double fade = ctx.f1.f64;
  const uint32_t model = sim_entity::kModelRecordRef.Load(base, sim_entity::EntityRef(object));
  const uint32_t aux = sim_entity::kDamageStateRef.Load(base, sim_entity::EntityRef(object));
  const uint32_t definition = LoadU32(base, model + kModelDefinition);
  const Frame f = LoadFrame(base, model);
  const uint8_t mask = LoadU8(base, aux + kAuxElementMask);
  const uint32_t n = LoadU8(base, definition + kDefElementCount);
  const uint32_t table = LoadU32(base, definition + kDefElements);
  const float g =
      LoadF32(base, kElementRateScale) *
      world_render::kContactTrailRateScale.Load(base, world_render::RenderStateRef(context));
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t q = frame.local();
  // The mask has eight bits: elements from the ninth on never draw.
  for (uint32_t k = 0; k < n && k < 8; ++k) {
    if ((mask & (1u << k)) == 0) continue;
    StoreVec3(base, q, InFrame(f, LoadVec3(base, table + kElementSize * k)));
    ppc::Call(ctx, base, sub_820B1C70, context, q, kFixedVelocity, kFixedVelocity,
              kElementSprayType, fade, passed, double{g}, kElementCarry, uint8_t{0}, uint8_t{1});
  }
}
