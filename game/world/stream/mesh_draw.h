// Shared pieces of the world's mesh drawing: the device, the render context, the index count of
// a primitive batch and the bind-and-draw of one batch.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"

namespace mesh_draw {

constexpr uint32_t kDeviceWord = 0x826971C4;
constexpr uint32_t kRenderContext = 0x82A49930;
constexpr uint32_t kViewPlanes = 0x82923F60;
constexpr uint32_t kIndexCounts = 0x8207BED0;  // by primitive type: multiplier, addend
constexpr uint32_t kVertexStride = 28;
constexpr uint32_t kMaterialSize = 40;
constexpr uint32_t kWorldHeaderWord = 0x82CDED04;  // the `WorldDataHeader`
constexpr uint32_t kHeaderMaterials = 8;
constexpr uint32_t kModelInstance = 0x82CDED00;

// `PrimitiveBatch` (176 bytes).
constexpr uint32_t kBatchSize = 176;
constexpr uint32_t kBatchIndices = 128;
constexpr uint32_t kBatchPrimitives = 152;  // u16
constexpr uint32_t kBatchType = 156;

inline uint32_t Device(const uint8_t* base) { return rex::LoadU32(base, kDeviceWord); }
inline uint32_t Material(const uint8_t* base, uint32_t index) {
  return rex::LoadU32(base, rex::LoadU32(base, kWorldHeaderWord) + kHeaderMaterials) +
         kMaterialSize * index;
}
// Indices of a batch: its primitives times its type's multiplier plus the type's addend.
inline uint32_t IndexCount(const uint8_t* base, uint32_t batch) {
  const uint32_t entry = kIndexCounts + 8 * rex::LoadU32(base, batch + kBatchType);
  return rex::LoadU16(base, batch + kBatchPrimitives) * rex::LoadU32(base, entry) +
         rex::LoadU32(base, entry + 4);
}
inline void SetVertices(PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t vertices) {
  rex::ppc::Call(ctx, base, D3DDevice_SetStreamSource, device, 0u, vertices, 0u, kVertexStride);
}
// Vertices, indices and the draw of one batch by its own primitive type.
inline void DrawBatch(PPCContext& ctx, uint8_t* base, uint32_t vertices, uint32_t batch) {
  const uint32_t device = Device(base);
  SetVertices(ctx, base, device, vertices);
  rex::ppc::Call(ctx, base, D3DDevice_SetIndices, device, batch + kBatchIndices);
  rex::ppc::Call(ctx, base, D3DDevice_DrawIndexedVertices, device,
                 rex::LoadU32(base, batch + kBatchType), 0u, 0u, IndexCount(base, batch));
}

}  // namespace mesh_draw
