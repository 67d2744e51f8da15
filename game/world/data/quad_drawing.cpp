// Coloured quads of the race world: an upright textured rectangle facing along a stored
// direction (a second one beside it on one world), and quads appended as two triangles to a
// record's colour vertex batch.
#include <algorithm>
#include <bit>
#include <cmath>

#include "game/image_constants.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kColourBias = 0x82695CF0;
constexpr uint32_t kHalfHeight = 0x82695D08, kHalfWidth = 0x82695D04;
constexpr uint32_t kLift = 0x820450CC, kBesideDistance = 0x8202C4EC, kDepthValue = 0x8200F970;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;
constexpr uint32_t kWorldName = 0x82CDFFD8;
constexpr uint64_t kTwinWorld = 0x50533BC0ADBD4000ull;
constexpr uint32_t kVertexSize = 32;
constexpr uint32_t kBatchVertices = 5424, kBatchCount = 9460, kBatchCapacity = 126;

// Four floats plus the bias, packed as the vector unit does: each byte is the low halfword of a
// sum's bit pattern, saturated to 255.
uint32_t PackColour(const uint8_t* base, uint32_t colour) {
  const uint32_t at = colour & ~15u;
  uint32_t word = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const float sum = LoadF32(base, at + 4 * i) + LoadF32(base, kColourBias + 4 * i);
    const uint32_t low = std::bit_cast<uint32_t>(sum) & 0xFFFF;
    word = (word << 8) | std::min<uint32_t>(low, 255);
  }
  return word;
}

void StoreVertex(uint8_t* base, uint32_t at, Vec3f p, float u, float v, uint32_t colour) {
  StoreVec3(base, at, p);
  StoreF32(base, at + 16, u);
  StoreF32(base, at + 20, v);
  StoreU32(base, at + 24, colour);
}

void DrawStrip(PPCContext& ctx, uint8_t* base, uint32_t texture, uint32_t vertices) {
  ppc::Call(ctx, base, sub_82169BE8);
  ppc::Call(ctx, base, sub_82169D20, texture);
  ppc::Call(ctx, base, sub_8214F390, LoadF32(base, kDepthValue));
  ppc::Call(ctx, base, sub_8214F3E0, vertices, 4u);
  ppc::Call(ctx, base, sub_8214F2E0);
}

}  // namespace

// r3 = record holding a placement (point and direction), r4 = texture, r5 = colour: an upright
// rectangle at the point facing along the direction.
PPC_FUNC_IMPL(__imp__sub_8232F9A0) {
  const uint32_t placement = LoadU32(base, ctx.r3.u32);
  const uint32_t texture = ctx.r4.u32, colour = ctx.r5.u32;
  const float c0 = LoadF32(base, image::kZeroFloat), c1 = LoadF32(base, image::kOneFloat);
  const Vec3f p = LoadVec3(base, placement), d = LoadVec3(base, placement + 16);
  const float sx = -std::fmaf(d.y, c0, -d.z);
  const float sz = std::fmaf(d.y, c0, -d.x);
  const float sy = std::fmaf(d.x, c0, -(c0 * d.z));
  const float length = std::fmaf(sy, sy, std::fmaf(sx, sx, sz * sz));
  const float r =
      ppc::ReciprocalSqrt(length, 1, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  const float w = LoadF32(base, kHalfWidth), h = LoadF32(base, kHalfHeight);
  const Vec3f s{sx * r * w, sy * r * w, sz * r * w};
  const Vec3f u{c0 * h, h, c0 * h};
  const float lift = LoadF32(base, kLift);
  ppc::GuestStackFrame frame(ctx, base, 4 * kVertexSize);
  const uint32_t vertices = frame.local();
  auto build = [&](Vec3f centre) {
    const uint32_t word = PackColour(base, colour);
    const struct {
      float ox, oy, oz, tu, tv;
    } corners[4] = {{u.x + s.x, u.y + s.y, u.z + s.z, c0, c0},
                    {u.x - s.x, u.y - s.y, u.z - s.z, c1, c0},
                    {-u.x + s.x, -u.y + s.y, -u.z + s.z, c0, c1},
                    {-u.x - s.x, -u.y - s.y, -u.z - s.z, c1, c1}};
    for (uint32_t i = 0; i < 4; ++i) {
      const auto& k = corners[i];
      StoreVertex(base, vertices + kVertexSize * i,
                  {centre.x + k.ox, (centre.y + k.oy) + lift, centre.z + k.oz}, k.tu, k.tv, word);
    }
    DrawStrip(ctx, base, texture, vertices);
  };
  build(p);
  if (LoadU64(base, kWorldName) != kTwinWorld) return;
  const float beside = LoadF32(base, kBesideDistance);
  build({s.x * beside + p.x, s.y * beside + p.y, s.z * beside + p.z});
}

// r3 = record: its rectangle in the fixed colour with the texture it holds at +4.
PPC_FUNC_IMPL(__imp__sub_82336AC0) {
  const uint32_t record = ctx.r3.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t colour = frame.local();
  const uint32_t sources[4] = {0x8203CFA8, 0x820063D8, 0x820063D8, image::kOneFloat};
  for (uint32_t i = 0; i < 4; ++i) StoreU32(base, colour + 4 * i, LoadU32(base, sources[i]));
  ppc::Call(ctx, base, sub_8232F9A0, record, LoadU32(base, record + 4), colour);
}

// r3 = record, r4..r7 = corners, r8..r10 and the first stack word = their colours: the quad as
// two triangles in the record's batch, when six vertices still fit.
PPC_FUNC_IMPL(__imp__sub_8232DE98) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t points[4] = {ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32};
  const uint32_t colours[4] = {ctx.r8.u32, ctx.r9.u32, ctx.r10.u32, ppc::StackArgU32(ctx, base, 9)};
  uint32_t words[4];
  for (uint32_t i = 0; i < 4; ++i) words[i] = PackColour(base, colours[i]);
  if (int32_t(LoadU32(base, record + kBatchCount)) + 6 > int32_t(kBatchCapacity)) return;
  for (uint32_t corner : {0u, 1u, 2u, 2u, 1u, 3u}) {
    const uint32_t n = LoadU32(base, record + kBatchCount);
    const uint32_t at = record + kBatchVertices + kVertexSize * n;
    StoreVec3(base, at, LoadVec3(base, points[corner]));
    StoreU32(base, at + 24, words[corner]);
    StoreU32(base, record + kBatchCount, n + 1);
  }
}
