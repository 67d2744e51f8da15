// A one-shot effect over a whole simulation object: two effect types at every element of its
// element table with sizes that shrink with the number of elements, a third at every element of
// two further groups, and one sound.
#include <cstdint>
#include <utility>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kObjectVelocity = 176, kObjectModel = 2660, kObjectAux = 2664;
constexpr uint32_t kModelDef = 128;
constexpr uint32_t kGroupB1 = 8616, kGroupB2 = 8620, kTableA = 8632;
constexpr uint32_t kCountB1 = 8673, kCountB2 = 8674, kCountA = 8677;
constexpr uint32_t kElementSize = 48, kElementDirection = 16;
constexpr uint32_t kAuxHeight = 2668;
constexpr uint32_t kVelocityFactor = 0x8200D650;
constexpr uint32_t kSize1 = 0x82010BF4, kSize2 = 0x82010F08, kLimit1 = 0x8200F984,
                   kLimit2 = 0x8200F998, kFixed1 = 0x82010F18, kFixed2 = 0x82010F10;
constexpr uint32_t kSize3 = 0x8200D6A4, kLimit3 = 0x8200D6F0, kFixed3 = 0x82010F00;
constexpr uint32_t kRequestClass = 0x82010C80, kRequestText = 0x8200ED6C;
constexpr uint32_t kAudioManager = 0x8267E5F0;
constexpr uint32_t kSoundRequestSize = 112;
constexpr uint32_t kBurstSound = 25;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

// a when a minus the limit is negative or not a number, else the image's fixed double.
double Limited(const uint8_t* base, float a, uint32_t limit, uint32_t fixed) {
  return a - F(base, limit) >= 0.0f ? LoadF64(base, fixed) : a;
}

}  // namespace

// r3 = effects context, r4 = simulation object, r5 = passed to the group effects.
PPC_FUNC_IMPL(__imp__sub_820DF810) {
  const uint32_t context = ctx.r3.u32, object = ctx.r4.u32, passed = ctx.r5.u32;
  const uint32_t model = LoadU32(base, object + kObjectModel);
  const uint32_t def = LoadU32(base, model + kModelDef);
  const uint32_t aux = LoadU32(base, object + kObjectAux);
  Vec3f f[4];
  for (uint32_t i = 0; i < 4; ++i) f[i] = LoadVec3(base, model + 16 * i);
  const float c0 = F(base, image::kZeroFloat), c1 = F(base, image::kOneFloat);

  ppc::GuestStackFrame frame(ctx, base, 96 + kSoundRequestSize + 16);
  const uint32_t q = frame.local(0), d = frame.local(16), v = frame.local(32), w = frame.local(48),
                 w2 = frame.local(64), pair = frame.local(80);
  const uint32_t request = frame.local(96), id = frame.local(96 + kSoundRequestSize);
  StoreF32(base, pair, c0);
  StoreF32(base, pair + 4, c1);
  const Vec3f velocity = LoadVec3(base, object + kObjectVelocity);
  StoreVec3(base, v, velocity);

  // Point and direction of an element in the world.
  const auto place = [&](uint32_t element) {
    const Vec3f p = LoadVec3(base, element), e = LoadVec3(base, element + kElementDirection);
    StoreVec3(base, q,
              {((p.x * f[0].x + p.y * f[1].x) + p.z * f[2].x) + f[3].x,
               ((p.x * f[0].y + p.y * f[1].y) + p.z * f[2].y) + f[3].y,
               ((p.x * f[0].z + p.y * f[1].z) + p.z * f[2].z) + f[3].z});
    StoreVec3(
        base, d,
        {(e.x * f[0].x + e.y * f[1].x) + e.z * f[2].x, (e.x * f[0].y + e.y * f[1].y) + e.z * f[2].y,
         (e.x * f[0].z + e.y * f[1].z) + e.z * f[2].z});
  };

  const uint32_t count_a = LoadU8(base, def + kCountA);
  if (count_a != 0) {
    const float k = F(base, kVelocityFactor);
    const Vec3f wv{k * velocity.x, k * velocity.y, k * velocity.z};
    StoreVec3(base, w, wv);
    StoreVec3(base, w2, wv);
    const float s = c1 / static_cast<float>(count_a);
    const double size1 = Limited(base, F(base, kSize1) * s, kLimit1, kFixed1);
    const float size2 = static_cast<float>(Limited(base, s * F(base, kSize2), kLimit2, kFixed2));
    const uint32_t table = LoadU32(base, def + kTableA);
    for (uint32_t j = 0; j < count_a; ++j) {
      place(table + kElementSize * j);
      ppc::Call(ctx, base, sub_820B2790, context, q, d, v, 11u, 0u, pair, 0u, 0u, uint8_t{1},
                uint8_t{1}, size1, c1);
      const float height = (LoadF32(base, q + 4) + F(base, aux + kAuxHeight)) - f[3].y;
      ppc::Call(ctx, base, sub_820B31D0, context, q, d, w, 0u, w2, 2u, size2, height);
    }
  }

  const uint32_t count_b1 = LoadU8(base, def + kCountB1), count_b2 = LoadU8(base, def + kCountB2);
  const uint32_t sum = (count_b1 + count_b2) & 0xFF;
  if (sum != 0) {
    const float s2 = c1 / static_cast<float>(sum);
    const double size3 = Limited(base, s2 * F(base, kSize3), kLimit3, kFixed3);
    const std::pair<uint32_t, uint32_t> groups[2] = {{LoadU32(base, def + kGroupB1), count_b1},
                                                     {LoadU32(base, def + kGroupB2), count_b2}};
    for (const auto& [group, count] : groups) {
      for (uint32_t j = 0; j < count; ++j) {
        place(group + kElementSize * j);
        ppc::Call(ctx, base, sub_820B2790, context, q, d, v, 12u, 0u, passed, 0u, 0u, uint8_t{1},
                  uint8_t{1}, size3, c1);
      }
    }
  }

  StoreU32(base, request, kRequestClass);
  StoreU32(base, request + 0x20, kRequestText);
  StoreU8(base, request + 0x2C, 0);
  StoreU32(base, request + 0x30, kRequestText);
  StoreU8(base, request + 0x3C, 0);
  StoreU32(base, id, kBurstSound);
  ppc::Call(ctx, base, sub_822BBE28, request, id, object);
  ppc::Call(ctx, base, sub_822C86C0, kAudioManager, request);
}
