// Box volumes of the box list drawn as parallelepipeds of 12 triangles in one colour.
#include "game/core/utilities/line_batch.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;
using rex::ppc::Call;

namespace {

constexpr uint32_t kHolderWord = 0x82CC9024;
constexpr uint32_t kHolderVolumes = 0x470;
constexpr uint32_t kHolderCount = 0x494;
constexpr uint32_t kVolumeSize = 0x50;
constexpr uint32_t kBaseColour = 0x825E7380;
constexpr uint32_t kOffset0 = 0x82000B30;
constexpr uint32_t kOffset1 = 0x820063D4;
constexpr uint32_t kOffset2 = 0x82004638;
constexpr uint32_t kVertices = 36;

using Vec = rex::Vec3f;
Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

PPC_FUNC_IMPL(__imp__sub_820F7A88) {
  const float k0 = LoadF32(base, kOffset0), k1 = LoadF32(base, kOffset1);
  const float k2 = LoadF32(base, kOffset2);
  const float lanes[4] = {LoadF32(base, kBaseColour) + k1, LoadF32(base, kBaseColour + 4) + k1,
                          LoadF32(base, kBaseColour + 8) + k0,
                          LoadF32(base, kBaseColour + 12) + k2};
  const uint32_t colour = PackColourLanes(lanes);
  Call(ctx, base, sub_82169BE8);
  Call(ctx, base, sub_82169D20, 0);
  Call(ctx, base, sub_8214F2F0, 0);
  int32_t count = static_cast<int32_t>(LoadU32(base, LoadU32(base, kHolderWord) + kHolderCount));
  for (int32_t i = 0; i < count;) {
    const uint32_t holder = LoadU32(base, kHolderWord);
    const uint32_t volume =
        LoadU32(base, holder + kHolderVolumes) + kVolumeSize * static_cast<uint32_t>(i);
    const Vec x = rex::LoadVec3(base, volume), y = rex::LoadVec3(base, volume + 0x10),
              z = rex::LoadVec3(base, volume + 0x20);
    const Vec p = rex::LoadVec3(base, volume + 0x30);
    const Vec px = Add(p, x), py = Add(p, y), pz = Add(p, z);
    const Vec pxy = Add(px, y), pxz = Add(px, z), pyz = Add(py, z), pxyz = Add(pxy, z);
    const Vec corners[kVertices] = {
        p,  px,  pxy,  p,  py,  pxy,   // face Z = 0
        pz, pxz, pxyz, pz, pyz, pxyz,  // face Z = 1
        p,  py,  pyz,  p,  pz,  pyz,   // face X = 0
        px, pxy, pxyz, px, pxz, pxyz,  // face X = 1
        py, pyz, pxyz, py, pxy, pxyz,  // face Y = 1
        p,  px,  pxz,  p,  pz,  pxz,   // face Y = 0
    };
    {
      ppc::GuestStackFrame frame(ctx, base, kVertices * kVertexSize);
      const uint32_t vertices = frame.local(0);
      for (uint32_t v = 0; v < kVertices; ++v) {
        const uint32_t at = vertices + kVertexSize * v;
        StoreF32(base, at, corners[v].x);
        StoreF32(base, at + 4, corners[v].y);
        StoreF32(base, at + 8, corners[v].z);
        StoreU32(base, at + kVertexColour, colour);
      }
      Call(ctx, base, sub_8214F440, vertices, kVertices);
    }
    ++i;
    count = static_cast<int32_t>(LoadU32(base, LoadU32(base, kHolderWord) + kHolderCount));
  }
  Call(ctx, base, sub_8214F2E0);
}
