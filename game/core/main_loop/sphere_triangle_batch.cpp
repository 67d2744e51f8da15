// The last, partial batch of the race world's sphere-triangle test: the pending triangles are
// tested against the sphere in groups of four slots (a group is always tested whole), each
// slot getting its unit normal and a touch flag.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
struct GuestVec4 {
  be<float> x, y, z, w;
};

// One slot's result record; the batch routines write only these fields.
struct TriangleHitRecord {
  uint8_t unused0[16];
  GuestVec4 normal;  // x, y, z written by the test; w overwritten
  GuestVec4 a, b, c;
  uint8_t unused80[16];
  be<uint32_t> tag;
  uint8_t unused100[4];
  be<uint32_t> context_word;
  uint8_t unused108[4];
};
static_assert(sizeof(TriangleHitRecord) == 112);
static_assert(offsetof(TriangleHitRecord, normal) == 16 && offsetof(TriangleHitRecord, tag) == 96);

// `SphereTriangleBatch` (one record at 0x82D1CC80): the sphere in all four lanes, eight slots
// of staging vertices and hit flags, and the per-slot records.
struct SphereTriangleBatch {
  be<float> centre_x[4], centre_y[4], centre_z[4], radius[4];
  be<uint32_t> hit_flags[8];
  GuestVec4 vertex_a[8], vertex_b[8], vertex_c[8];
  TriangleHitRecord records[8];
  be<int32_t> pending_count;
  be<int32_t> report_count;
  be<uint32_t> callback;
  be<uint32_t> context_word;
  be<uint32_t> callback_data;
  uint8_t unused1396[12];
  GuestVec4 query;
};
static_assert(sizeof(SphereTriangleBatch) == 1424);
static_assert(offsetof(SphereTriangleBatch, hit_flags) == 64);
static_assert(offsetof(SphereTriangleBatch, vertex_a) == 96);
static_assert(offsetof(SphereTriangleBatch, vertex_b) == 224);
static_assert(offsetof(SphereTriangleBatch, vertex_c) == 352);
static_assert(offsetof(SphereTriangleBatch, records) == 480);
static_assert(offsetof(SphereTriangleBatch, pending_count) == 1376);
static_assert(offsetof(SphereTriangleBatch, query) == 1408);

// Refinement constant of the game data (the other is the image's "one").
constexpr uint32_t kRefineScale = 0x8202C4E0;

struct V3 {
  float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Xyz(const GuestVec4& v) { return {v.x, v.y, v.z}; }

// Tests slot i; writes its normal and flag.
void TestSlot(SphereTriangleBatch& batch, uint32_t i, float k1, float k2) {
  const V3 a = Xyz(batch.vertex_a[i]);
  const V3 b = Xyz(batch.vertex_b[i]);
  const V3 c = Xyz(batch.vertex_c[i]);
  const uint32_t lane = i % 4;
  const V3 p{batch.centre_x[lane], batch.centre_y[lane], batch.centre_z[lane]};
  const float r = batch.radius[lane];

  const V3 n = Cross(Sub(b, a), Sub(c, a));
  const float s = Dot(n, n);
  float y = static_cast<float>(1.0 / std::sqrt(static_cast<double>(s)));
  for (int step = 0; step < 2; ++step) {
    const float y2 = y * y;
    const float sy2 = s * y2;
    const float scale = k1 * y;
    y = y - scale * (k2 - sy2);
  }
  const V3 unit{n.x * y, n.y * y, n.z * y};
  GuestVec4& normal = batch.records[i].normal;
  normal.x = unit.x;
  normal.y = unit.y;
  normal.z = unit.z;

  const V3 ap = Sub(a, p), bp = Sub(b, p), cp = Sub(c, p);
  const float rr = r * r;
  const float d = Dot(ap, unit);
  const float aa = Dot(ap, ap), bb = Dot(bp, bp), cc = Dot(cp, cp);
  const float ab = Dot(ap, bp), bc = Dot(bp, cp), ac = Dot(ap, cp);

  const bool sep_plane = d * d > rr;
  const bool inside = rr > cc || rr > std::min(aa, bb);
  const bool va = ab > aa && ac > aa;
  const bool vb = ab > bb && bc > bb;
  const bool vc = ac > cc && bc > cc;
  bool sep_vertex;
  if (bb > aa)
    sep_vertex = aa > cc ? vc : va;
  else
    sep_vertex = cc > bb ? vb : vc;

  const float e_ab = aa * bb - ab * ab;
  const bool edge_ab =
      e_ab > rr * ((aa - ab) + (bb - ab)) && (bb - ab) * ac + (aa - ab) * bc > e_ab;
  const float e_bc = bb * cc - bc * bc;
  const bool edge_bc =
      e_bc > rr * ((bb - bc) + (cc - bc)) && ab * (cc - bc) + ac * (bb - bc) > e_bc;
  const float e_ca = aa * cc - ac * ac;
  const bool edge_ca =
      e_ca > rr * ((cc - ac) + (aa - ac)) && bc * (aa - ac) + ab * (cc - ac) > e_ca;

  const bool separated = sep_plane || (!inside && (sep_vertex || edge_ab || edge_bc || edge_ca));
  batch.hit_flags[i] = separated ? 0 : 0xFFFFFFFFu;
}
}  // namespace

// Tests the pending triangles. r3 = the batch; returns 1 when one of them touches the sphere.
PPC_FUNC_IMPL(__imp__sub_820A4800) {
  SphereTriangleBatch& batch = *GuestRef<SphereTriangleBatch>(ctx.r3.u32).get(base);
  const int32_t n = batch.pending_count;
  const float k1 = LoadF32(base, kRefineScale);
  const float k2 = LoadF32(base, image::kOneFloat);
  uint32_t result = 0;
  if (n > 0) {
    const uint32_t slots = n >= 5 ? 8 : 4;
    for (uint32_t i = 0; i < slots; ++i) TestSlot(batch, i, k1, k2);
    for (int32_t i = 0; i < n && i < 8; ++i) {
      if (batch.hit_flags[i] != 0) result = 1;
    }
  }
  batch.report_count = n;
  batch.pending_count = 0;
  ctx.r3.u64 = result;
}
