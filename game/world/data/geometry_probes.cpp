// Probes of the streamed world geometry: nine coefficients interpolated below a point, the
// neighbour entry tables of a window's current sections, and a point kept on a four-cornered
// surface patch.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/data/section_streaming.h"
#include "game/world/data/world_data.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sections;

namespace {

constexpr uint32_t kCoefficientScale0 = 0x82044E70, kCoefficientScale1 = 0x82044E74;
constexpr uint32_t kCoefficientScale2 = 0x82044E78, kCoefficientCommon = 0x8200F9C8;
constexpr uint32_t kCoefficients = 9;
constexpr uint32_t kSharedVertices = 100;  // in the section layout
constexpr uint32_t kEntryVertices = 180;
constexpr uint32_t kNeighbourCount = 17;
constexpr uint32_t kNeighbourFlags = 397;
constexpr uint32_t kNeighbourOffsets = 414;
constexpr uint32_t kSurfaceStart = 0x82044FD4, kSurfaceEnd = 0x8200F978;
constexpr uint32_t kHitScale = 0x82010DE0;

// The window's table entry j when it is a ready section, else 0.
uint32_t ReadyEntry(const uint8_t* base, WindowRef w, uint32_t handles, int32_t j, int32_t count) {
  if (j < 0 || j >= count) return 0;
  const uint32_t entry = LoadU32(base, w + handles + 4 * uint32_t(j));
  return entry != 0 && LoadU32(base, entry) == kBlockReady ? entry : 0;
}

Vec3f Minus(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

// r3 = vertex of nine signed bytes, r4 = nine floats: the decoded coefficients.
PPC_FUNC_IMPL(__imp__sub_82323DD0) {
  const uint32_t vertex = ctx.r3.u32, out = ctx.r4.u32;
  const float d = LoadF32(base, kCoefficientCommon);
  for (uint32_t k = 0; k < kCoefficients; ++k) {
    const uint32_t scale = k == 0  ? kCoefficientScale0
                           : k < 4 ? kCoefficientScale1
                                   : kCoefficientScale2;
    const float b = static_cast<float>(static_cast<int8_t>(LoadU8(base, vertex + k)));
    StoreF32(base, out + 4 * k, (b * LoadF32(base, scale)) * d);
  }
}

// r3 = window, r4 = entry index, r5 = start point, f1 = probe length, r6 = nine floats: the
// coefficients below the point, interpolated over the triangle hit. r3 = the probe's answer.
PPC_FUNC_IMPL(__imp__sub_82337550) {
  const WindowRef w(ctx.r3.u32);
  const int32_t index = ctx.r4.s32;
  const uint32_t start = ctx.r5.u32, out = ctx.r6.u32;
  const float length = static_cast<float>(ctx.f1.f64);
  if (index < 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t entry = ppc::Call(ctx, base, sub_82326B20, w, index, 1u).u32();
  const uint32_t probed =
      kViewSectionRecords + kViewSectionRecordSize * kWindowNumber.Load(base, w);
  ppc::GuestStackFrame frame(ctx, base, 32 + 112 + 3 * 48);
  const uint32_t segment = frame.local(0), hit = frame.local(32), vertices = frame.local(144);
  for (uint32_t b = 0; b < 16; b += 4) StoreU32(base, segment + b, LoadU32(base, start + b));
  StoreU32(base, segment + 16, LoadU32(base, start));
  StoreF32(base, segment + 20, LoadF32(base, start + 4) - length);
  StoreU32(base, segment + 24, LoadU32(base, start + 8));
  const uint64_t answer = ppc::Call(ctx, base, sub_823374B8, probed, index, segment, hit).u64();
  if ((answer & 0xFF) == 0) {
    ctx.r3.u64 = answer;
    return;
  }
  uint32_t vertex_data = entry != 0 ? LoadU32(base, entry + kEntryVertices) : 0;
  if (vertex_data == 0) {
    vertex_data = LoadU32(base, LoadU32(base, world_data::kWorldDataImage) + kSharedVertices);
  }
  const uint32_t face = LoadU32(base, hit + 96);
  const bool second = LoadU32(base, hit + 100) != 0;
  const uint32_t corners[3] = {LoadU16(base, face + (second ? 10 : 6)), LoadU16(base, face + 8),
                               LoadU16(base, face + (second ? 12 : 10))};
  for (uint32_t v = 0; v < 3; ++v) {
    ppc::Call(ctx, base, sub_82323DD0, vertex_data + kCoefficients * corners[v], vertices + 48 * v);
  }
  const float s = LoadF32(base, hit + 84), t = LoadF32(base, hit + 88);
  for (uint32_t k = 0; k < kCoefficients; ++k) {
    const float v0 = LoadF32(base, vertices + 4 * k);
    const float p = LoadF32(base, vertices + 48 + 4 * k) - v0;
    const float q = LoadF32(base, vertices + 96 + 4 * k) - v0;
    const float u = v0 + s * p;
    StoreF32(base, out + 4 * k, u + t * q);
  }
  ctx.r3.u64 = answer;
}

// r3 = window: its three neighbour tables filled from the neighbours its two current sections
// share.
PPC_FUNC_IMPL(__imp__sub_82331568) {
  const WindowRef w(ctx.r3.u32);
  if (kFilled.Load(base, w) == 0) return;
  const uint32_t e1 = ppc::Call(ctx, base, sub_82326B20, w, kList7Position.Load(base, w), 0u).u32();
  kCurrentBlock0.Store(base, w, e1);
  const uint32_t e2 = ppc::Call(ctx, base, sub_82326B20, w, kChosen7.Load(base, w), 0u).u32();
  kCurrentBlock1.Store(base, w, e2);
  const int32_t ring = static_cast<int16_t>(world_data::kRingLength.Load(
      base, GuestRef<world_data::SectionLayout>(LoadU32(base, world_data::kWorldDataImage))));
  int32_t d = int32_t(LoadU32(base, e2 + 4)) - int32_t(LoadU32(base, e1 + 4));
  if (d >= 5) {
    d -= ring;
  } else if (d <= -5) {
    d += ring;
  }
  for (uint32_t t = 0; t < 3; ++t)
    ppc::Call(ctx, base, sub_825AFA00, w + kNeighbourTables + 72 * t, 0u, 72u);
  const int32_t a0 = kList7Position.Load(base, w), a1 = kList8Position.Load(base, w);
  const int32_t count0 = kList7Length.Load(base, w), count1 = kList8Length.Load(base, w);
  for (uint32_t i = 0; i < kNeighbourCount; ++i) {
    const int32_t t = static_cast<int8_t>(LoadU8(base, e1 + kNeighbourOffsets + i));
    bool shared = false;
    for (uint32_t k = 0; k < kNeighbourCount && !shared; ++k) {
      shared = static_cast<int8_t>(LoadU8(base, e2 + kNeighbourOffsets + k)) == t - d &&
               LoadU8(base, e2 + kNeighbourFlags + k) != 0;
    }
    if (!shared) continue;
    const bool far = std::abs(t) > 4;
    uint32_t a = 0, b = 0;
    if (!far) {
      const int32_t j = Wrap(a0 + t, count0);
      const bool filling = kProgress7.Load(base, w) != kRequest7.Load(base, w) &&
                           j == Wrap(kProgress7.Load(base, w), count0);
      a = filling ? 0 : ReadyEntry(base, w, kList7Handles, j, count0);
    }
    const int32_t j1 = Wrap(a1 + t, count1);
    const bool filling1 = kProgress8.Load(base, w) != kRequest8.Load(base, w) &&
                          j1 == Wrap(kProgress8.Load(base, w), count1);
    b = filling1 ? 0 : ReadyEntry(base, w, kList8Handles, j1, count1);
    const bool b_usable = b != 0 && static_cast<int16_t>(LoadU16(base, b + 112)) > 0;
    const uint32_t t0 = w + kNeighbourTables, t1 = t0 + 72, t2 = t1 + 72;
    if (!far) {
      StoreU32(base, t0 + 4 * i, a);
    } else if (b_usable) {
      StoreU32(base, t0 + 4 * i, b);
    }
    if (b_usable) StoreU32(base, t1 + 4 * i, b);
    StoreU32(base, t2 + 4 * i, b + 184);
  }
}

// r3 = surface contact record: its height and direction follow the patch below it.
PPC_FUNC_IMPL(__imp__sub_823279E8) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t pool = LoadU32(base, r + 40);
  uint32_t q[4];
  for (uint32_t k = 0; k < 4; ++k) q[k] = pool + 16 * LoadU16(base, r + 32 + 2 * k);
  const Vec3f p = LoadVec3(base, r), dir = LoadVec3(base, r + 16);
  const float ks = LoadF32(base, kSurfaceStart), ke = LoadF32(base, kSurfaceEnd);
  ppc::GuestStackFrame frame(ctx, base, 32 + 16);
  const uint32_t segment = frame.local(0), words = frame.local(32);
  StoreVec3(base, segment, {p.x + dir.x * ks, p.y + ks * dir.y, p.z + ks * dir.z});
  StoreVec3(base, segment + 16, {p.x + dir.x * ke, p.y + dir.y * ke, p.z + dir.z * ke});
  bool hit =
      ppc::Call(ctx, base, sub_82358840, segment, q[0], q[1], q[2], words, words + 4, words + 8)
          .u32() != 0;
  if (!hit) {
    hit = ppc::Call(ctx, base, sub_82358840, segment, q[2], q[1], q[3], words, words + 4, words + 8)
              .u32() != 0;
  }
  if (!hit) return;
  const float distance = std::fmaf(LoadF32(base, words), LoadF32(base, kHitScale), ks);
  const Vec3f c0 = LoadVec3(base, q[0]), c1 = LoadVec3(base, q[1]);
  const Vec3f c2 = LoadVec3(base, q[2]), c3 = LoadVec3(base, q[3]);
  const Vec3f a = Minus(c3, c1), b = Minus(c2, c0), c = Minus(c2, c3), e = Minus(c0, c1);
  const Vec3f d1{a.x + b.x, a.y + b.y, a.z + b.z}, d2{c.x + e.x, c.y + e.y, c.z + e.z};
  const float nx = std::fmaf(d2.z, d1.y, -(d2.y * d1.z));
  const float ny = std::fmaf(d1.z, d2.x, -(d1.x * d2.z));
  const float nz = std::fmaf(d2.y, d1.x, -(d2.x * d1.y));
  const float s = std::sqrt(std::fmaf(nx, nx, std::fmaf(nz, nz, ny * ny)));
  const float zero = LoadF32(base, image::kZeroFloat), one = LoadF32(base, image::kOneFloat);
  const float m = one / s;
  const Vec3f n = s == zero ? Vec3f{zero, one, zero} : Vec3f{nx * m, ny * m, nz * m};
  StoreVec3(base, r + 16, n);
  StoreF32(base, r + 4, std::fmaf(distance + LoadF32(base, r + 12), dir.y, p.y));
}
