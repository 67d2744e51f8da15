// The per-viewport alternate world pass: the second meshes of the special entries row by row and
// the world items marked for this pass, drawn with the alternate material and pass variant.
#include "game/world/data/section_streaming.h"
#include "game/world/stream/mesh_draw.h"

using namespace rex;
using namespace mesh_draw;
using sections::WindowRef;

namespace {

// `ViewSectionRecord` fields: special entry k's flag (+128 + 8k; 0 hidden, 1 visible, 2 visible
// in part) and its item list (+496 + 4k: a word to the per-item byte counts, a word to the
// per-item transform words); the entry's second mesh at +424 + 4k.
constexpr uint32_t kSpecialFlags = 128, kSpecialFlagStride = 8;
constexpr uint32_t kSecondMeshes = 424, kItemLists = 496;
constexpr uint32_t kSpecialCount = 17;
constexpr uint8_t kVisibleInPart = 2;

// `VisibilityRecord` fields of the batch record.
constexpr uint32_t kItemRowsEnd = 128, kRowMaterials = 148;
constexpr uint32_t kItemLayers = 414;
constexpr uint32_t kSecondMeshBatches = 449, kRowStride = 48;

// `WorldDataHeader` and `WorldItem` (224 bytes) fields.
constexpr uint32_t kHeaderItemCount = 52, kHeaderItems = 56;
constexpr uint32_t kItemSize = 224, kItemMesh = 136, kItemMaterial = 192, kItemBits = 194,
                   kItemByte = 195, kItemFloats = 196;
constexpr uint8_t kAlternateItem = 0x02;
// Material bit that puts an item's special entries in ascending order.
constexpr uint32_t kMaterialFlags = 36;
constexpr uint16_t kAscending = 0x10;

constexpr uint32_t kRenderState = 0x82923170;
constexpr uint32_t kSecondMeshSwitch = 88, kItemSwitch = 90;

constexpr uint32_t kSetter308 = 308, kSetter500 = 500, kSetter504 = 504, kSetter508 = 508;

int32_t S8(const uint8_t* base, uint32_t a) { return static_cast<int8_t>(LoadU8(base, a)); }
uint8_t Flag(const uint8_t* base, WindowRef view, uint32_t k) {
  return LoadU8(base, view + kSpecialFlags + kSpecialFlagStride * k);
}
void Setter(PPCContext& ctx, uint8_t* base, uint32_t which, uint32_t r4, uint32_t r5) {
  const uint32_t device = Device(base);
  ctx.r3.u64 = device;
  ctx.r4.u64 = r4;
  ctx.r5.u64 = r5;
  ppc::CallIndirect(ctx, base, LoadU32(base, device + which));
}

void SecondMeshRows(PPCContext& ctx, uint8_t* base, WindowRef view) {
  const uint32_t rows = sections::kCurrentBlock0.Load(base, view);
  const int32_t end = S8(base, rows + kItemRowsEnd);
  for (int32_t m = 0; m < end; ++m) {
    const uint32_t row = static_cast<uint32_t>(m);
    ppc::Call(ctx, base, sub_82165568, kRenderContext,
              Material(base, LoadU16(base, rows + kRowMaterials + 2 * row)));
    for (uint32_t k = 0; k < kSpecialCount; ++k) {
      const uint8_t flag = Flag(base, view, k);
      if (S8(base, rows + kSecondMeshBatches + kRowStride * row + k) < 0 ||
          LoadU32(base, view + kSecondMeshes + 4 * k) == 0 || flag == 0) {
        continue;
      }
      ppc::Call(ctx, base, sub_820C0298, view, k, row, flag == kVisibleInPart ? 1u : 0u);
    }
  }
}

// One item's dispatch to the special entries whose layer lies within two of it.
void ItemEntries(PPCContext& ctx, uint8_t* base, WindowRef view, uint32_t i, bool ascending) {
  const uint32_t rows = sections::kCurrentBlock0.Load(base, view);
  for (uint32_t n = 0; n < kSpecialCount; ++n) {
    const uint32_t k = ascending ? n : kSpecialCount - 1 - n;
    const int32_t d = S8(base, rows + kItemLayers + k);
    if (d < -2 || d > 2) continue;
    const uint32_t list = LoadU32(base, view + kItemLists + 4 * k);
    if (list == 0) continue;
    const uint8_t count = LoadU8(base, LoadU32(base, list) + i);
    if (count == 0) continue;
    const uint32_t transforms = LoadU32(base, LoadU32(base, list + 4) + 4 * i);
    // r8 carries nothing; r9 is the layer shifted to 0..4.
    ppc::Call(ctx, base, sub_82174B48, kRenderContext, count, transforms, transforms,
              Flag(base, view, k) == kVisibleInPart ? 1u : 0u, 0u, static_cast<uint32_t>(d + 2));
  }
}

void AlternateItems(PPCContext& ctx, uint8_t* base, WindowRef view) {
  const uint32_t header = LoadU32(base, kWorldHeaderWord);
  const uint32_t materials = LoadU32(base, header + kHeaderMaterials);
  const int32_t count = static_cast<int16_t>(LoadU16(base, header + kHeaderItemCount));
  const uint32_t items = LoadU32(base, header + kHeaderItems);
  for (int32_t n = 0; n < count; ++n) {
    const uint32_t i = static_cast<uint32_t>(n);
    const uint32_t item = items + kItemSize * i;
    if ((LoadU8(base, item + kItemBits) & kAlternateItem) == 0) continue;
    const uint32_t material = Material(base, LoadU16(base, item + kItemMaterial));
    const auto f = [&](uint32_t j) { return LoadF32(base, item + kItemFloats + 4 * j); };
    // f1..f5 by order; the fourth stack argument (its byte at the frame's +111) is 1.
    ppc::Call(ctx, base, sub_82166278, kRenderContext, item + kItemMesh, item, material, 0u,
              materials, 0u, LoadU8(base, item + kItemByte), f(0), f(1), f(2), 1u, f(3), f(4));
    ItemEntries(ctx, base, view, i, (LoadU16(base, material + kMaterialFlags) & kAscending) != 0);
  }
}

}  // namespace

// r3 = the viewport's view section record.
PPC_FUNC_IMPL(__imp__sub_820D5E48) {
  const WindowRef view(ctx.r3.u32);
  if (sections::kFilled.Load(base, view) == 0) return;
  ppc::Call(ctx, base, sub_820D5B98, view);
  ppc::Call(ctx, base, sub_8214E558, kRenderContext);
  Setter(ctx, base, kSetter308, 7, 0);
  Setter(ctx, base, kSetter500, 0, 1);
  Setter(ctx, base, kSetter504, 0, 1);
  Setter(ctx, base, kSetter508, 0, 0);
  if (LoadU8(base, kRenderState + kSecondMeshSwitch) != 0) SecondMeshRows(ctx, base, view);
  if (LoadU8(base, kRenderState + kItemSwitch) != 0) AlternateItems(ctx, base, view);
  ppc::Call(ctx, base, sub_82164768, kRenderContext);
}
