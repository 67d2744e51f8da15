// The last, partial batch of the race world's sphere-triangle test: the pending triangles are
// tested against the sphere in groups of four slots (a group is always tested whole), each
// slot getting its unit normal and a touch flag.
#include <algorithm>
#include <cmath>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// `SphereTriangleBatch` fields.
constexpr uint32_t kCentreX = 0, kCentreY = 16, kCentreZ = 32, kRadius = 48;
constexpr uint32_t kHitFlags = 64;
constexpr uint32_t kVertexA = 96, kVertexB = 224, kVertexC = 352;
constexpr uint32_t kRecords = 480;
constexpr uint32_t kRecordSize = 112;
constexpr uint32_t kRecordNormal = 16;
constexpr rex::UntypedField<int32_t> kPendingCount{1376};
constexpr rex::UntypedField<int32_t> kReportCount{1380};
// Refinement constants of the game data.
constexpr uint32_t kRefineScale = 0x8202C4E0;

struct V3 {
  float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Load3(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}

// Tests slot i; writes its normal and flag.
void TestSlot(uint8_t* base, uint32_t batch, uint32_t i, float k1, float k2) {
  const V3 a = Load3(base, batch + kVertexA + 16 * i);
  const V3 b = Load3(base, batch + kVertexB + 16 * i);
  const V3 c = Load3(base, batch + kVertexC + 16 * i);
  const uint32_t lane = 4 * (i % 4);
  const V3 p{LoadF32(base, batch + kCentreX + lane), LoadF32(base, batch + kCentreY + lane),
             LoadF32(base, batch + kCentreZ + lane)};
  const float r = LoadF32(base, batch + kRadius + lane);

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
  const uint32_t normal = batch + kRecords + kRecordSize * i + kRecordNormal;
  StoreF32(base, normal, unit.x);
  StoreF32(base, normal + 4, unit.y);
  StoreF32(base, normal + 8, unit.z);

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
  StoreU32(base, batch + kHitFlags + 4 * i, separated ? 0 : 0xFFFFFFFFu);
}
}  // namespace

// Tests the pending triangles. r3 = the batch; returns 1 when one of them touches the sphere.
PPC_FUNC_IMPL(__imp__sub_820A4800) {
  const uint32_t batch = ctx.r3.u32;
  const int32_t n = kPendingCount.Load(base, batch);
  const float k1 = LoadF32(base, kRefineScale);
  const float k2 = LoadF32(base, image::kOneFloat);
  uint32_t result = 0;
  if (n > 0) {
    const uint32_t slots = n >= 5 ? 8 : 4;
    for (uint32_t i = 0; i < slots; ++i) TestSlot(base, batch, i, k1, k2);
    for (int32_t i = 0; i < n && i < 8; ++i) {
      if (LoadU32(base, batch + kHitFlags + 4 * static_cast<uint32_t>(i)) != 0) result = 1;
    }
  }
  kReportCount.Store(base, batch, n);
  kPendingCount.Store(base, batch, 0);
  ctx.r3.u64 = result;
}
