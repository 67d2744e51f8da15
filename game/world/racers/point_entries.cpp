// One point entry of a simulation object per call: the direct spawn of a particle with a random
// offset, the marks it lays into the mark strips by surface and state, its intensity bytes
// moving towards the surface's targets, and up to five particle emissions along its motion of
// the last frame.
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/common/meter.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kEntries = 1472, kEntrySize = 192;
constexpr uint32_t kEntryEmission = 16, kEntryMarkVector = 32, kEntryPrevious = 48;
constexpr uint32_t kEntryFactorA = 80, kEntryFactorB = 92, kEntryState = 124, kEntryStrip = 128;
constexpr uint32_t kEntryIntensity = 160, kEntryCarry = 164, kEntryFlags = 176, kEntrySurface = 177,
                   kEntryActive = 180;
constexpr uint32_t kObjectFlag = 599, kObjectMode = 624, kObjectInstance = 2660,
                   kObjectMarks = 2664;
constexpr uint32_t kSurfaces = 0x8200E4A8;
constexpr uint32_t kGameHolder = 0x828BA538;
constexpr uint32_t kPool4 = 0x450;
constexpr uint32_t kNoType = 37;

float C(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
Vec3f Sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f Scale(Vec3f v, float k) { return {v.x * k, v.y * k, v.z * k}; }

}  // namespace

// r3 = effects set, r4 = object, r5 = entry index, r6 = matrix or 0, r7 = weight pair,
// r8 = flag byte, r9 = viewport index (-1 for none).
PPC_FUNC_IMPL(__imp__sub_820DECB8) {
  const uint32_t set = ctx.r3.u32, object = ctx.r4.u32, idx = ctx.r5.u32;
  const uint32_t matrix = ctx.r6.u32, weights = ctx.r7.u32;
  const uint8_t flag = ctx.r8.u8;
  const int32_t view = ctx.r9.s32;
  const uint32_t e = object + kEntries + kEntrySize * idx;
  const float c0 = C(base, image::kZeroFloat), c1 = C(base, image::kOneFloat);
  const bool in_mode = LoadU8(base, object + kObjectMode) == 1;

  ppc::GuestStackFrame frame(ctx, base, 160);
  const uint32_t p0 = frame.local(0), pm = frame.local(16), box = frame.local(32),
                 offset = frame.local(64), velocity = frame.local(80), q = frame.local(96),
                 p = frame.local(112), v_at = frame.local(128);
  const uint32_t marks = LoadU32(base, object + kObjectMarks) + 48 + 64 * idx;
  for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, p0 + k, LoadU32(base, marks + k));
  bool k_flag = false;
  float f = c0;
  const uint16_t flags = LoadU16(base, e + kEntryFlags);
  const bool b = (flags & 0x400) != 0 && (flags & 0x200) == 0;
  const uint8_t c = LoadU8(base, e + kEntryActive);

  const uint32_t holder = LoadU32(base, LoadU32(base, kGameHolder) + 4);
  const uint32_t r = ppc::CallVirtualSlot(ctx, base, holder, 108).u32();
  if (LoadU8(base, r + 55) != 0 && idx >= 2 && c == 0 && LoadU8(base, object + kObjectFlag) == 0) {
    StoreVec3(base, box, {C(base, 0x82010EF8), C(base, 0x8200FD34), c1});
    StoreVec3(base, box + 16, {C(base, 0x82010EF4), C(base, 0x8200F9A4), c0});
    ppc::Call(ctx, base, sub_820B0758, offset, box, set + world_render::kEffectRandom.offset);
    StoreVec3(base, velocity, {c0, c0, c0});
    const Vec3f off = LoadVec3(base, offset);
    ppc::Call(ctx, base, sub_8214D788, set + kPool4, e, velocity, 0u, 0u, 0u, 0u, 0u, uint8_t{1},
              uint8_t{0}, C(base, set + world_render::kEffectTime.offset), C(base, 0x8202C4B8),
              C(base, 0x8200D6D8), off.z, off.x, off.y);
  }

  bool m = c != 0;
  if (in_mode && c != 0 && idx <= 1 && view >= 0 && view <= 1) {
    const uint32_t machine =
        kViewStateMachines + kViewStateMachineSize * static_cast<uint32_t>(view);
    if ((LoadU64(base, machine + kViewActiveMask) >> 12) & 1) m = false;
  }
  const auto mark = [&](uint32_t kind) {
    ppc::Call(ctx, base, sub_8215CE80, set + world_render::kRenderSideObject, e + kEntryStrip, pm,
              e + kEntryMarkVector, kind, matrix);
  };
  if (m) {
    ppc::Call(ctx, base, sub_820A5B58, object, p0, pm);
    StoreF32(base, pm + 4, C(base, pm + 4) - (C(base, e + 4) - C(base, e + 20)));
    const uint8_t surface = LoadU8(base, e + kEntrySurface);
    if (surface == 4 || surface == 14) {
      mark(1);
      m = false;
    } else if (surface == 11) {
      mark(2);
      m = false;
    } else if (b) {
      mark(3);
      if (idx >= 2) {
        k_flag = true;
        m = false;
      }
    }
  }
  const uint32_t w = LoadU32(base, e + kEntryState);
  if (c != 0 && w >= 1 && w <= 6) {
    if (w == 1) m = false;
    if (w != 4) f = k_flag ? c0 : c1;
    if (m) mark(0);
  }

  const uint32_t surface_entry = kSurfaces + 16 * LoadU8(base, e + kEntrySurface);
  uint32_t ts = kNoType;
  if (c != 0 && idx >= 2)
    ts = static_cast<uint32_t>(static_cast<int8_t>(LoadU8(base, surface_entry + 12)));
  const float targets[3] = {c != 0 ? f * C(base, surface_entry) : c0,
                            c != 0 ? C(base, surface_entry + 4) : c0,
                            c != 0 ? C(base, surface_entry + 8) : c0};
  const float k = C(base, 0x8200ED3C);
  const float step = C(base, set + world_render::kContactTrailRateScale.offset);
  const float g = step * C(base, 0x8200FD54);
  uint8_t a[3];
  for (uint32_t i = 0; i < 3; ++i) {
    const float now = static_cast<float>(LoadU8(base, e + kEntryIntensity + i));
    const float t = targets[i] * k;
    float next;
    if (t > now) {
      next = now + g - t < 0.0f ? now + g : t;
    } else {
      next = now - g - t < 0.0f ? t : now - g;
    }
    a[i] = static_cast<uint8_t>(ppc::TruncToS32(next + C(base, 0x820063D4)));
    StoreU8(base, e + kEntryIntensity + i, a[i]);
  }
  if (ts == kNoType && a[0] == 0 && a[1] == 0 && a[2] == 0 && !k_flag) return;

  const float inverse = C(base, set + world_render::kInverseTimeStep.offset);
  Vec3f d = Sub(LoadVec3(base, e), LoadVec3(base, e + kEntryPrevious));
  Vec3f v = Scale(d, inverse);
  float length = std::sqrt(d.x * d.x + (d.z * d.z + d.y * d.y));
  if (length > C(base, 0x8200D6A4)) {
    d = v = {c0, c0, c0};
    length = c0;
  }
  float h = c1;
  const float k6 = C(base, 0x82009594);
  if (idx >= 2) {
    const float g2 = C(base, e + kEntryFactorB) * C(base, e + kEntryFactorA);
    const Vec3f r2 = LoadVec3(base, LoadU32(base, object + kObjectInstance) + 32);
    const float k5 = C(base, 0x8202C4F0);
    v = {v.x - (g2 * r2.x) * k5, v.y - (g2 * r2.y) * k5, v.z - (g2 * r2.z) * k5};
    if (w == 1) {
      d = {(-(step * v.x)) * k5, (-(step * v.y)) * k5, (-(step * v.z)) * k5};
      length = k5 * (g2 * step);
    }
    const float n = std::sqrt(v.x * v.x + (v.z * v.z + v.y * v.y)) * step;
    if (length < n) h = n > length * k6 ? k6 : n / length;
  }
  if (length < C(base, 0x8200FDBC)) return;

  Vec3f to{C(base, e + kEntryEmission), C(base, e + kEntryEmission + 4) + C(base, 0x820063D8),
           C(base, e + kEntryEmission + 8)};
  Vec3f from = Sub(to, d);
  if (matrix != 0) {
    const Vec3f n0 = LoadVec3(base, matrix), n1 = LoadVec3(base, matrix + 16),
                n2 = LoadVec3(base, matrix + 32), n3 = LoadVec3(base, matrix + 48);
    const auto apply = [&](Vec3f x) {
      return Vec3f{((n3.x + n0.x * x.x) + n1.x * x.y) + n2.x * x.z,
                   ((n3.y + n0.y * x.x) + n1.y * x.y) + n2.y * x.z,
                   ((n3.z + n0.z * x.x) + n1.z * x.y) + n2.z * x.z};
    };
    to = apply(to);
    from = apply(from);
  }
  StoreVec3(base, q, from);
  StoreVec3(base, p, to);
  StoreVec3(base, v_at, v);
  const auto emit = [&](uint32_t type, float second, float third, uint32_t carry, uint8_t g_byte,
                        uint8_t h_byte) {
    ppc::Call(ctx, base, sub_820CA1A0, set, q, p, v_at, type, 0u, 0u, weights, e + carry, g_byte,
              h_byte, length, second, third);
  };
  const auto second_of = [&](float u) {
    return (u * C(base, 0x8200F970) + C(base, 0x8200FA08)) * h;
  };
  const auto third_of = [&](float u) {
    const float ev = k6 * u;
    return ev - c1 < 0.0f ? ev : static_cast<float>(LoadF64(base, 0x8200ED18));
  };
  const float scale = C(base, 0x82010EF0);
  if (a[0] != 0) {
    const float u = scale * static_cast<float>(a[0]);
    emit(0, second_of(u), third_of(u), kEntryCarry, flag != 0 && in_mode ? 1 : 0, flag);
    if (in_mode) emit(1, c1, third_of(u), kEntryCarry, 1, 0);
  }
  if (a[1] != 0) {
    const float u = scale * static_cast<float>(a[1]);
    emit(3, second_of(u), third_of(u), kEntryCarry + 1, 0, flag);
  }
  if (a[2] != 0) {
    const float u = scale * static_cast<float>(a[2]);
    emit(4, second_of(u), third_of(u), kEntryCarry + 2, 0, flag);
  }
  if (ts != kNoType) emit(ts, h, c1, kEntryCarry + 3, 0, flag);
}
