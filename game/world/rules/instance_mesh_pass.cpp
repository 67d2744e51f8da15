// The per-view instance mesh pass: the in-view flags of the 17 instance slots, and for every
// group its base mesh with the sub-meshes it names for the instances in view, then the extra mesh
// lists.
#include "game/world/data/section_streaming.h"
#include "game/world/stream/mesh_draw.h"

using namespace rex;
using namespace mesh_draw;
using sections::WindowRef;

namespace {

// `ViewSectionRecord` fields (also called the view draw record): slot j's in-view flag
// (+128 + 8j, in a cleared block of 136 bytes) and instance (+352 + 4j).
constexpr uint32_t kInViewFlags = 128, kInViewFlagStride = 8, kInViewBlockSize = 136;
constexpr uint32_t kInstances = 352;
constexpr uint32_t kSlotCount = 17;
constexpr uint32_t kViewTestRecord = 0x82923E80;

// The instance's bounding record, vertices and sub-meshes.
constexpr uint32_t kInstanceBounds = 16, kInstanceVertices = 80, kInstanceSubMeshes = 108;

// Group table (the batch `VisibilityRecord`) and extra table (the group `VisibilityRecord`).
constexpr uint32_t kGroupCount = 130, kGroupBaseMeshes = 148;
constexpr uint32_t kGroupSubMeshes = 432, kGroupStride = 48;
constexpr uint32_t kExtraLists = 131, kExtraListCount = 8;

constexpr uint32_t kHeaderExtraLists = 36, kExtraListSize = 8;
constexpr uint32_t kSetter500 = 500, kSetter504 = 504, kSetter508 = 508;

int32_t S8(const uint8_t* base, uint32_t a) { return static_cast<int8_t>(LoadU8(base, a)); }
void Setter(PPCContext& ctx, uint8_t* base, uint32_t which) {
  const uint32_t device = Device(base);
  ctx.r3.u64 = device;
  ctx.r4.u64 = 0;
  ctx.r5.u64 = 1;
  ppc::CallIndirect(ctx, base, LoadU32(base, device + which));
}

}  // namespace

// The in-view flags of a view's instance slots. r3 = view.
PPC_FUNC_IMPL(__imp__sub_820D5B98) {
  const uint32_t view = ctx.r3.u32;
  for (uint32_t i = 0; i < kInViewBlockSize; ++i) StoreU8(base, view + kInViewFlags + i, 0);
  for (uint32_t j = 0; j < kSlotCount; ++j) {
    const uint32_t instance = LoadU32(base, view + kInstances + 4 * j);
    if (instance == 0) continue;
    const uint32_t visibility =
        ppc::Call(ctx, base, sub_82358C98, kViewTestRecord, instance + kInstanceBounds).u32();
    StoreU8(base, view + kInViewFlags + kInViewFlagStride * j, static_cast<uint8_t>(visibility));
  }
}

// r3 = view.
PPC_FUNC_IMPL(__imp__sub_820D5C18) {
  const WindowRef view(ctx.r3.u32);
  if (sections::kFilled.Load(base, view) == 0) return;
  ppc::Call(ctx, base, sub_820D5B98, view);
  ppc::Call(ctx, base, sub_8214E290, kRenderContext);
  const uint32_t groups = sections::kCurrentBlock0.Load(base, view);
  // The count is read again after every group.
  for (int32_t i = 0; i < S8(base, groups + kGroupCount); ++i) {
    const uint32_t group = static_cast<uint32_t>(i);
    ppc::Call(ctx, base, sub_82164800, kRenderContext,
              Material(base, LoadU16(base, groups + kGroupBaseMeshes + 2 * group)));
    for (uint32_t j = 0; j < kSlotCount; ++j) {
      const int32_t c = S8(base, groups + kGroupSubMeshes + kGroupStride * group + j);
      if (c < 0 || LoadU8(base, view + kInViewFlags + kInViewFlagStride * j) == 0) continue;
      const uint32_t instance = LoadU32(base, view + kInstances + 4 * j);
      const uint32_t sub_mesh =
          LoadU32(base, instance + kInstanceSubMeshes) + kBatchSize * static_cast<uint32_t>(c);
      if (ppc::Call(ctx, base, sub_8215A9A0, sub_mesh, kViewPlanes).s32() < 0) continue;
      DrawBatch(ctx, base, instance + kInstanceVertices, sub_mesh);
    }
  }
  Setter(ctx, base, kSetter504);
  Setter(ctx, base, kSetter500);
  Setter(ctx, base, kSetter508);
  const uint32_t extras = sections::kCurrentBlock1.Load(base, view);
  const uint32_t lists = LoadU32(base, LoadU32(base, kWorldHeaderWord) + kHeaderExtraLists);
  for (uint32_t k = 0; k < kExtraListCount; ++k) {
    const int32_t e = S8(base, extras + kExtraLists + k);
    if (e < 0) continue;
    ppc::Call(ctx, base, sub_82325A68, kModelInstance,
              lists + kExtraListSize * static_cast<uint32_t>(e));
  }
  ppc::Call(ctx, base, sub_82164768, kRenderContext);
}
