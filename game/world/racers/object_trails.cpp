// Trail particles behind a moving simulation object: segments from points on the object back to
// where they were one frame earlier, from three points of its box along its velocity (or its
// forward axis when slow) or from the emitter points of its model.
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

constexpr uint32_t kObjectPlayer = 6912;
constexpr uint32_t kObjectMode = 624;       // s8
constexpr uint32_t kObjectInstance = 2660;  // its first 64 bytes are the matrix
constexpr uint32_t kObjectVelocity = 176;
constexpr uint32_t kInstanceModel = 128;
constexpr uint32_t kBoxLow = 7472, kBoxHigh = 7488;
constexpr uint32_t kEmitterList = 8636, kEmitterCount = 8678;
constexpr uint32_t kEmitterSize = 48;
// One carry byte per emitting point, up to the seed copy that follows them.
constexpr uint32_t kCarryBytes = kSeedCopy - kEmitterCarries;

constexpr uint32_t kSlowSpeed = 0x8200F9D8;
constexpr uint32_t kShortest = 0x8200FDBC;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kListSecond = 0x8200FA08;

struct Matrix {
  Vec3f r[4];
};

Vec3f ToWorld(const Matrix& m, Vec3f p) {
  return {((m.r[3].x + m.r[0].x * p.x) + m.r[1].x * p.y) + m.r[2].x * p.z,
          ((m.r[3].y + m.r[0].y * p.x) + m.r[1].y * p.y) + m.r[2].y * p.z,
          ((m.r[3].z + m.r[0].z * p.x) + m.r[1].z * p.y) + m.r[2].z * p.z};
}

}  // namespace

// r3 = the effects set, r4 = the simulation object.
PPC_FUNC_IMPL(__imp__sub_820DE5E0) {
  const uint32_t set = ctx.r3.u32, object = ctx.r4.u32;
  const race_world::PlayerRef player(LoadU32(base, object + kObjectPlayer));
  if (race_world::kStampsSuppressed.Load(base, player) != 0) return;
  const bool box = static_cast<int8_t>(LoadU8(base, object + kObjectMode)) == 1;
  const uint32_t type = box ? 17 : 18;
  const uint32_t instance = LoadU32(base, object + kObjectInstance);
  Matrix m;
  for (uint32_t i = 0; i < 4; ++i) m.r[i] = LoadVec3(base, instance + 16 * i);
  const uint32_t model = LoadU32(base, instance + kInstanceModel);
  const Vec3f v = LoadVec3(base, object + kObjectVelocity);
  const float step = LoadF32(base, set + kContactTrailRateScale.offset);
  const float c0 = LoadF32(base, image::kZeroFloat), c1 = LoadF32(base, image::kOneFloat);

  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t a = frame.local(0), b = frame.local(16), d = frame.local(32),
                 weights = frame.local(48);
  StoreF32(base, weights, c0);
  StoreF32(base, weights + 4, LoadF32(base, kHalf));
  const auto emit = [&](Vec3f from, Vec3f back, Vec3f direction, float length, float third,
                        uint32_t carry) {
    StoreVec3(base, a, from);
    StoreVec3(base, b, {from.x - back.x, from.y - back.y, from.z - back.z});
    StoreVec3(base, d, direction);
    ppc::Call(ctx, base, sub_820CA1A0, set, a, b, d, type, 0u, 0u, weights, carry, uint8_t{0},
              uint8_t{0}, length, c1, third);
  };

  if (box) {
    const float speed = std::sqrt(v.y * v.y + (v.x * v.x + v.z * v.z));
    const Vec3f dir = speed < LoadF32(base, kSlowSpeed) ? m.r[2] : v;
    const Vec3f moved{dir.x * step, dir.y * step, dir.z * step};
    const float length = std::sqrt(moved.y * moved.y + (moved.x * moved.x + moved.z * moved.z));
    if (!(length > LoadF32(base, kShortest))) return;
    const Vec3f lo = LoadVec3(base, model + kBoxLow), hi = LoadVec3(base, model + kBoxHigh);
    const float k1 = LoadF32(base, 0x8200ED80), k2 = LoadF32(base, 0x8200D878),
                k3 = LoadF32(base, 0x82002C04), k4 = LoadF32(base, kHalf),
                k5 = LoadF32(base, 0x8202C4F0);
    const Vec3f points[3] = {
        {lo.x * c0 + hi.x, lo.y * k1 + hi.y * k2, lo.z * k3},
        {hi.x * c0 + lo.x, lo.y * k1 + hi.y * k2, lo.z * k3},
        {(hi.x + lo.x) * k4, hi.y * k3 + lo.y * k5, hi.z * k2},
    };
    for (const Vec3f& p : points)
      emit(ToWorld(m, p), moved, dir, length, c1, set + kEmitterCarries);
    return;
  }

  const uint32_t n = LoadU8(base, model + kEmitterCount);
  const uint32_t list = LoadU32(base, model + kEmitterList);
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t k = n - 1 - j;
    // Points past the carry bytes have no byte to carry their remainder in.
    if (k >= kCarryBytes) continue;
    const Vec3f moved{v.x * step, v.y * step, v.z * step};
    const float length = std::sqrt(moved.x * moved.x + (moved.z * moved.z + moved.y * moved.y));
    if (!(length > LoadF32(base, kSlowSpeed))) continue;
    const Vec3f from = ToWorld(m, LoadVec3(base, list + kEmitterSize * j));
    emit(from, moved, v, length, LoadF32(base, kListSecond), set + kEmitterCarries + k);
  }
}
