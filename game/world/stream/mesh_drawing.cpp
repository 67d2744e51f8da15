// The world model's mesh drawing: one pass of its mesh groups with their materials, and one
// sub-mesh drawn as triangle strips after a view test.
#include "game/world/stream/mesh_draw.h"

using namespace rex;
using namespace mesh_draw;

namespace {

// `WorldModelInstance`: word +4 is the `WorldDataHeader`.
constexpr uint32_t kInstanceHeader = 4;
// `WorldDataHeader` fields (the world data header's owner declares the rest).
constexpr uint32_t kMaterials = 8;        // 40-byte `MaterialRecord`s
constexpr uint32_t kPass0End = 20;        // s8
constexpr uint32_t kPass1End = 21;        // s8
constexpr uint32_t kPass2End = 28;        // s16
constexpr uint32_t kPassGroups = 36;      // 8-byte `MeshGroup`s
constexpr uint32_t kMaterialLeftOut = 2;  // word +0 of a material the pass draw leaves out

// `MeshGroup`: s16 +0 sub-mesh count, word +4 the `SubMesh` array.
constexpr uint32_t kGroupSize = 8;
constexpr uint32_t kGroupSubMeshes = 4;
// `SubMesh` (112 bytes).
constexpr uint32_t kSubMeshSize = 112;
constexpr uint32_t kSubMeshVertices = 64;
constexpr uint32_t kSubMeshBatches = 92;
constexpr uint32_t kSubMeshBatchCount = 96;  // s16
constexpr uint32_t kSubMeshMaterialIndices = 100;
constexpr uint32_t kTriangleStrip = 6;

int32_t S16(const uint8_t* base, uint32_t a) { return static_cast<int16_t>(LoadU16(base, a)); }

uint32_t BatchMaterial(const uint8_t* base, uint32_t header, uint32_t sub_mesh, uint32_t b) {
  const uint32_t m = LoadU16(base, LoadU32(base, sub_mesh + kSubMeshMaterialIndices) + 2 * b);
  return LoadU32(base, header + kMaterials) + kMaterialSize * m;
}
uint32_t Batch(const uint8_t* base, uint32_t sub_mesh, uint32_t b) {
  return LoadU32(base, sub_mesh + kSubMeshBatches) + kBatchSize * b;
}
uint32_t SubMeshVertices(PPCContext& ctx, uint8_t* base, uint32_t sub_mesh) {
  const uint32_t device = Device(base);
  SetVertices(ctx, base, device, sub_mesh + kSubMeshVertices);
  return device;
}

}  // namespace

// Pass draw: the mesh groups of pass 0, 1 or 2 with their materials. r3 = model instance,
// r4 = pass, r6 = variant (low byte: 0 default, else alternate).
PPC_FUNC_IMPL(__imp__sub_820BFF80) {
  const uint32_t header = LoadU32(base, ctx.r3.u32 + kInstanceHeader);
  const uint32_t pass = ctx.r4.u32;
  const bool alternate = ctx.r6.u8 != 0;
  ppc::Call(ctx, base, alternate ? sub_8214E558 : sub_8214E290, kRenderContext);
  const int32_t end0 = static_cast<int8_t>(LoadU8(base, header + kPass0End));
  const int32_t end1 = static_cast<int8_t>(LoadU8(base, header + kPass1End));
  int32_t first, end;
  if (pass == 0) {
    first = 0;
    end = end0;
  } else if (pass == 1) {
    first = end0;
    end = end1;
  } else {
    first = end1;
    end = S16(base, header + kPass2End);
  }
  for (int32_t g = first; g < end; ++g) {
    const uint32_t group =
        LoadU32(base, header + kPassGroups) + kGroupSize * static_cast<uint32_t>(g);
    const int32_t count = S16(base, group);
    for (int32_t j = 0; j < count; ++j) {
      const uint32_t sub_mesh =
          LoadU32(base, group + kGroupSubMeshes) + kSubMeshSize * static_cast<uint32_t>(j);
      const uint32_t device = SubMeshVertices(ctx, base, sub_mesh);
      const int32_t batches = S16(base, sub_mesh + kSubMeshBatchCount);
      for (int32_t b = 0; b < batches; ++b) {
        const uint32_t batch = Batch(base, sub_mesh, static_cast<uint32_t>(b));
        const uint32_t material = BatchMaterial(base, header, sub_mesh, static_cast<uint32_t>(b));
        if (LoadU32(base, material) == kMaterialLeftOut) continue;
        ppc::Call(ctx, base, D3DDevice_SetIndices, device, batch + kBatchIndices);
        ppc::Call(ctx, base, alternate ? sub_82165568 : sub_82164800, kRenderContext, material);
        ppc::Call(ctx, base, D3DDevice_DrawIndexedVertices, device,
                  LoadU32(base, batch + kBatchType), 0u, 0u, IndexCount(base, batch));
      }
    }
  }
  ppc::Call(ctx, base, sub_82164768, kRenderContext);
}

// Sub-mesh draw: after the view test, every batch as a triangle strip with its material.
// r3 = model instance, r4 = sub-mesh.
PPC_FUNC_IMPL(__imp__sub_820BFE80) {
  const uint32_t header = LoadU32(base, ctx.r3.u32 + kInstanceHeader);
  const uint32_t sub_mesh = ctx.r4.u32;
  if (ppc::Call(ctx, base, sub_8215A880, sub_mesh, kViewPlanes).s32() < 0) return;
  const uint32_t device = SubMeshVertices(ctx, base, sub_mesh);
  const int32_t batches = S16(base, sub_mesh + kSubMeshBatchCount);
  for (int32_t b = 0; b < batches; ++b) {
    const uint32_t batch = Batch(base, sub_mesh, static_cast<uint32_t>(b));
    ppc::Call(ctx, base, sub_82164800, kRenderContext,
              BatchMaterial(base, header, sub_mesh, static_cast<uint32_t>(b)));
    ppc::Call(ctx, base, D3DDevice_SetIndices, device, batch + kBatchIndices);
    ppc::Call(ctx, base, D3DDevice_DrawIndexedVertices, device, kTriangleStrip, 0u, 0u,
              LoadU16(base, batch + kBatchPrimitives) + 2u);
  }
}
