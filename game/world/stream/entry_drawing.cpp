// Drawing of the world's placed entries: visible entries sorted into per-kind lists, each kind
// drawn as instanced meshes in up to three sub-passes of at most 50 transforms a draw, the
// pair table's elements one by one, and the race world's two effect lists.
#include <cstring>

#include "game/world/stream/mesh_draw.h"
#include "game/world/stream/world_setup_record.h"

using namespace rex;
using namespace mesh_draw;
using namespace world_setup;

namespace {

// `WorldDataHeader` fields.
constexpr uint32_t kHeaderKindMeshes = 60;       // 80-byte kind mesh records
constexpr uint32_t kHeaderKindDescriptors = 80;  // 192-byte kind descriptors
constexpr uint32_t kKindMeshSize = 80;
// Kind mesh record.
constexpr uint32_t kKindBlock = 16, kKindMesh = 48, kKindSecondMesh = 52, kKindMaterial = 68,
                   kKindLayerFlags0 = 74, kKindLayerFlags12 = 76, kKindHandOver = 79;
constexpr uint32_t kSecondLayerOffset = 52;  // the second layer's mesh after the first's
constexpr uint16_t kLayerBit = 2;
// Kind descriptor.
constexpr uint32_t kDescriptorSquareA = 180, kDescriptorSquareB = 176;

// `WorldSetupRecord` fields used here besides the set-up record's own.
constexpr uint32_t kDrawnKinds = 60;      // byte
constexpr uint32_t kFileTransforms = 12;  // word of the entry file: table TB

// The linked entry pool's transforms and kind range, the slot pool's transforms.
constexpr uint32_t kLinkedTransforms = 7696;
constexpr uint32_t kLinkedFirstKind = 15760, kLinkedLastKind = 15762;
constexpr uint32_t kPoolTransforms = 8080;
constexpr uint32_t kPoolKindCount = 14228;

constexpr uint32_t kInstanceBuffer = 0x826B14B0;
constexpr uint32_t kInstanceCapacity = 50;
constexpr uint32_t kTransformSize = 64;
constexpr uint32_t kSubPasses = 3;
constexpr uint32_t kEntrySlot = 64, kEntrySubPass = 67;

constexpr uint32_t kViewBlock = 0x82923E80;
constexpr uint32_t kRegisterEntry = 0x820BC690;
constexpr uint32_t kRaceWorld = 0x827A7DD0;
constexpr uint32_t kEffectListA = 482256, kEffectListB = 484064;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kFourth = 0x820063D4;

// Pair elements (80 bytes).
constexpr uint32_t kElementSize = 80;
constexpr uint32_t kElementFlags = 8, kElementKind = 12, kElementRows = 16, kElementStride = 16;
constexpr uint32_t kElementHidden = 2 | 4;

struct KindDraw {
  uint32_t block, material;
  float square_a, square_b;
};

void Prepare(PPCContext& ctx, uint8_t* base, uint32_t mesh, const KindDraw& kind, uint32_t layer) {
  const float zero = LoadF32(base, kZero);
  // f1..f5 by order; the fourth stack argument (its byte at the frame's +111) is 0.
  ppc::Call(ctx, base, sub_82166278, kRenderContext, mesh, kind.block, kind.material, 0u, 0u, layer,
            0u, kind.square_a, kind.square_b, zero, 0u, zero, zero);
}
// One mesh at `count` transforms, and its second layer when it has one.
void DrawInstances(PPCContext& ctx, uint8_t* base, uint32_t mesh, uint32_t second, bool layered,
                   const KindDraw& kind, uint32_t count, uint32_t transforms, uint32_t tail) {
  Prepare(ctx, base, mesh, kind, layered ? 1 : 0);
  ppc::Call(ctx, base, sub_82174B48, kRenderContext, count, transforms, transforms, tail);
  if (!layered) return;
  Prepare(ctx, base, second, kind, 2);
  ppc::Call(ctx, base, sub_82174B48, kRenderContext, count, transforms, transforms, tail);
}
KindDraw KindOf(const uint8_t* base, uint32_t header, uint32_t k) {
  const uint32_t mesh = LoadU32(base, header + kHeaderKindMeshes) + kKindMeshSize * k;
  const uint32_t descriptor =
      LoadU32(base, header + kHeaderKindDescriptors) + kKindDescriptorSize * k;
  const float a = LoadF32(base, descriptor + kDescriptorSquareA);
  const float b = LoadF32(base, descriptor + kDescriptorSquareB);
  return {mesh + kKindBlock, Material(base, LoadU16(base, mesh + kKindMaterial)), a * a, b * b};
}

}  // namespace

// Entry drawing of the world set-up record's entries for the current view. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BF4E0) {
  const uint32_t w = ctx.r3.u32;
  if (!WorldDataSwitch(ctx, base)) return;
  std::memset(GuestToHost(base, kKindCounters), 0, 2 * kKindListCount);
  ppc::Call(ctx, base, sub_8234BD58, w + kEntryList, kViewBlock, kRegisterEntry, 0u);

  const uint32_t header = LoadU32(base, kWorldHeaderWord);
  const uint32_t pool = kObjectSlotPool.address();
  const uint32_t table_b = LoadU32(base, LoadU32(base, w + 44) + kFileTransforms);
  const uint8_t kinds = LoadU8(base, w + kDrawnKinds);
  for (uint32_t k = 0; k < kinds && k < kKindListCount; ++k) {
    const uint32_t n = LoadU16(base, kKindCounters + 2 * k);
    if (n == 0) continue;
    const uint32_t entries = n < kKindListCapacity ? n : kKindListCapacity;
    const uint32_t list = kKindLists + 4 * kKindListCapacity * k;
    const uint32_t mesh_record = LoadU32(base, header + kHeaderKindMeshes) + kKindMeshSize * k;
    const KindDraw kind = KindOf(base, header, k);
    uint32_t table;
    if (LoadU16(base, kLinkedEntryPool + kLinkedFirstKind) <= k &&
        k <= LoadU16(base, kLinkedEntryPool + kLinkedLastKind)) {
      table = kLinkedEntryPool + kLinkedTransforms;
    } else if (ppc::Call(ctx, base, sub_820A5F60, pool, k).u32() == 0) {
      table = table_b;
    } else {
      table = pool + kPoolTransforms;
    }
    for (uint32_t c = 0; c < kSubPasses; ++c) {
      uint32_t mesh = LoadU32(base, mesh_record + kKindMesh);
      if (c > 0) {
        const uint32_t sub =
            ppc::Call(ctx, base, sub_822D4E40, LoadU32(base, w + 52) + kKindDescriptorSize * k, c)
                .u32();
        if (ppc::Call(ctx, base, sub_822D4E08, sub).u32() != 0) {
          mesh = LoadU32(base, mesh_record + kKindSecondMesh);
        }
      }
      const uint16_t layer_flags =
          LoadU16(base, mesh_record + (c == 0 ? kKindLayerFlags0 : kKindLayerFlags12));
      const bool layered = (layer_flags & kLayerBit) != 0;
      const uint32_t second =
          LoadU32(base, mesh_record + (c == 0 ? kKindMesh : kKindSecondMesh)) + kSecondLayerOffset;
      uint32_t gathered = 0;
      for (uint32_t j = 0; j < entries; ++j) {
        const uint32_t e = LoadU32(base, list + 4 * j);
        if (LoadU8(base, e + kEntrySubPass) != c) continue;
        if (gathered == kInstanceCapacity) {
          DrawInstances(ctx, base, mesh, second, layered, kind, gathered, kInstanceBuffer, 1);
          gathered = 0;
        }
        std::memmove(GuestToHost(base, kInstanceBuffer + kTransformSize * gathered),
                     GuestToHost(base, table + kTransformSize * LoadU16(base, e + kEntrySlot)),
                     kTransformSize);
        ++gathered;
      }
      if (gathered != 0) {
        DrawInstances(ctx, base, mesh, second, layered, kind, gathered, kInstanceBuffer, 1);
      }
    }
    if (LoadU8(base, mesh_record + kKindHandOver) != 0) {
      for (uint32_t j = 0; j < entries; ++j) {
        const uint32_t e = LoadU32(base, list + 4 * j);
        ppc::Call(ctx, base, sub_820B0D40, kRaceWorld,
                  table_b + kTransformSize * LoadU16(base, e + kEntrySlot), mesh_record, e);
      }
    }
  }

  const uint32_t pairs = LoadU32(base, w + kPairCount.offset);
  const float fourth = LoadF32(base, kFourth);
  for (uint32_t i = 0; i < pairs && i < kPairCapacity; ++i) {
    const uint32_t a = LoadU32(base, w + kPairFirst + 4 * i);
    const uint32_t b = LoadU32(base, w + kPairSecond + 4 * i);
    const uint32_t elements = LoadU8(base, a);
    for (uint32_t d = 0; d < elements; ++d) {
      const uint32_t element = LoadU32(base, a + 8) + kElementSize * d;
      const uint32_t kind_index = LoadU8(base, element + kElementKind);
      if (kind_index >= LoadU16(base, pool + kPoolKindCount) ||
          (LoadU32(base, element + kElementFlags) & kElementHidden) != 0) {
        continue;
      }
      ppc::GuestStackFrame frame(ctx, base, kTransformSize);
      const uint32_t transform = frame.local(0);
      const Vec3f p0 = LoadVec3(base, b), p1 = LoadVec3(base, b + 16), p2 = LoadVec3(base, b + 32);
      const Vec3f shift = LoadVec3(base, b + 48);
      for (uint32_t row = 0; row < 4; ++row) {
        const Vec3f e = LoadVec3(base, element + kElementRows + kElementStride * row);
        const float x = (e.x * p0.x + e.y * p1.x) + e.z * p2.x;
        const float y = (e.x * p0.y + e.y * p1.y) + e.z * p2.y;
        const float z = (e.x * p0.z + e.y * p1.z) + e.z * p2.z;
        const bool last = row == 3;
        StoreF32(base, transform + 16 * row, last ? x + shift.x : x);
        StoreF32(base, transform + 16 * row + 4, last ? y + shift.y : y);
        StoreF32(base, transform + 16 * row + 8, last ? z + shift.z : z);
        StoreF32(base, transform + 16 * row + 12, fourth);
      }
      const uint32_t mesh_record =
          LoadU32(base, header + kHeaderKindMeshes) + kKindMeshSize * kind_index;
      const bool layered = (LoadU16(base, mesh_record + kKindLayerFlags0) & kLayerBit) != 0;
      const uint32_t mesh = LoadU32(base, mesh_record + kKindMesh);
      DrawInstances(ctx, base, mesh, mesh + kSecondLayerOffset, layered,
                    KindOf(base, header, kind_index), 1, transform, 0);
    }
  }
  ppc::Call(ctx, base, sub_8217E8F0, kRaceWorld + kEffectListA);
  ppc::Call(ctx, base, sub_82174040, kRaceWorld + kEffectListB);
}
