// Per-viewport world drawing: the special entries' batches by visibility rows with the entry
// effect list, the items and default rows with the entry drawing, the world's groups, and one
// batch of a special entry's second mesh.
#include "game/world/data/section_streaming.h"
#include "game/world/stream/mesh_draw.h"

using namespace rex;
using namespace mesh_draw;
using sections::WindowRef;

namespace {

// `ViewSectionRecord` fields read here besides those its owner names: special entry k's flag
// (+128 + 8k), first mesh (+352 + 4k), second mesh (+424 + 4k) and item list (+496 + 4k); the
// batch and group visibility records are its current blocks +680 and +684.
constexpr uint32_t kSpecialFlags = 128;
constexpr uint32_t kSpecialFlagStride = 8;
constexpr uint32_t kFirstMeshes = 352;
constexpr uint32_t kSecondMeshes = 424;
constexpr uint32_t kItemLists = 496;
constexpr uint32_t kSpecialCount = 17;

// `VisibilityRecord` fields.
constexpr uint32_t kItemRowsEnd = 128, kItemRowsStart = 129, kDefaultRowsStart = 130;
constexpr uint32_t kCurrentGroup = 140;
constexpr uint32_t kRowMaterials = 148;
constexpr uint32_t kFurtherGroupCount = 388, kFurtherGroups = 389;
constexpr uint32_t kFirstMeshBatches = 432, kSecondMeshBatches = 449, kRowStride = 48;

// `EntryMesh`.
constexpr uint32_t kMeshVertices = 80, kMeshBatches = 108, kMeshBatchCount = 112;

// `WorldDataHeader` fields.
constexpr uint32_t kHeaderGroups = 40, kHeaderItemCount = 52, kHeaderItems = 56;
// `WorldItem` (224 bytes).
constexpr uint32_t kItemSize = 224;
constexpr uint32_t kItemMesh = 32, kItemSecondMesh = 84, kItemMaterial = 188,
                   kItemSecondMaterial = 190, kItemBits = 194, kItemByte = 195, kItemFloats = 196;

// Render switches of the view render-state record and the default-pass suppression.
constexpr uint32_t kRenderState = 0x82923170;
constexpr uint32_t kSpecialSwitch = 87, kItemSwitch = 89, kEntrySwitch = 91;
constexpr uint32_t kDefaultPassesOff = 0x825E8AF7;

// The race world's entry effect list: 17 words and their count.
constexpr uint32_t kRaceWorld = 0x827A7DD0;
constexpr uint32_t kEffectList = 484096, kEffectCount = 484164, kEffectCapacity = 17;

constexpr uint32_t kWorldSetupRecord = 0x82CCB1B0;
constexpr uint32_t kGroupSize = 8;
constexpr uint32_t kGroupGateA = 0x82AB2070, kGroupGateB = 0x82AB6EDC;
constexpr uint32_t kEntryKinds = 17;

// Device render-state setters, kept as function addresses in the device.
constexpr uint32_t kSetter500 = 500, kSetter504 = 504, kSetter508 = 508;

uint32_t Header(const uint8_t* base) { return LoadU32(base, kWorldHeaderWord); }
bool Switch(const uint8_t* base, uint32_t byte) { return LoadU8(base, kRenderState + byte) != 0; }
int32_t S8(const uint8_t* base, uint32_t a) { return static_cast<int8_t>(LoadU8(base, a)); }
bool SpecialOn(const uint8_t* base, WindowRef view, uint32_t k) {
  return LoadU8(base, view + kSpecialFlags + kSpecialFlagStride * k) != 0;
}
void Setter(PPCContext& ctx, uint8_t* base, uint32_t which, uint32_t r4, uint32_t r5) {
  const uint32_t device = Device(base);
  ctx.r3.u64 = device;
  ctx.r4.u64 = r4;
  ctx.r5.u64 = r5;
  ppc::CallIndirect(ctx, base, LoadU32(base, device + which));
}
void OpenPass(PPCContext& ctx, uint8_t* base) {
  ppc::Call(ctx, base, sub_8214E290, kRenderContext);
}
void ClosePass(PPCContext& ctx, uint8_t* base) {
  ppc::Call(ctx, base, sub_82164768, kRenderContext);
}

// Rows [from, end) of the batch visibility record: each row's material, then the visible batch
// of every open special entry's first mesh.
void DrawRows(PPCContext& ctx, uint8_t* base, WindowRef view, int32_t from, int32_t end) {
  const uint32_t rows = sections::kCurrentBlock0.Load(base, view);
  for (int32_t m = from; m < end; ++m) {
    const uint32_t row = static_cast<uint32_t>(m);
    ppc::Call(ctx, base, sub_82164800, kRenderContext,
              Material(base, LoadU16(base, rows + kRowMaterials + 2 * row)));
    for (uint32_t k = 0; k < kSpecialCount; ++k) {
      const int32_t b = S8(base, rows + kFirstMeshBatches + kRowStride * row + k);
      if (b < 0 || !SpecialOn(base, view, k)) continue;
      const uint32_t mesh = LoadU32(base, view + kFirstMeshes + 4 * k);
      const uint32_t batch =
          LoadU32(base, mesh + kMeshBatches) + kBatchSize * static_cast<uint32_t>(b);
      if (ppc::Call(ctx, base, sub_8215A9A0, batch, kViewPlanes).s32() < 0) continue;
      DrawBatch(ctx, base, mesh + kMeshVertices, batch);
    }
  }
}
// An item mesh prepared with its material and drawn at the special entry's transforms.
void DrawItem(PPCContext& ctx, uint8_t* base, uint32_t item, uint32_t mesh, uint32_t material,
              uint32_t layer, uint32_t count, uint32_t transforms, uint32_t partial) {
  const auto f = [&](uint32_t i) { return LoadF32(base, item + kItemFloats + 4 * i); };
  // f1..f5 by order; the fourth stack argument (its byte at the frame's +111) is 0.
  ppc::Call(ctx, base, sub_82166278, kRenderContext, mesh, item, material, 0u,
            LoadU32(base, Header(base) + kHeaderMaterials), layer, LoadU8(base, item + kItemByte),
            f(0), f(1), f(2), 0u, f(3), f(4));
  ppc::Call(ctx, base, sub_82174B48, kRenderContext, count, transforms, transforms, partial);
}
void DrawGroup(PPCContext& ctx, uint8_t* base, int32_t group) {
  const uint32_t groups = LoadU32(base, Header(base) + kHeaderGroups);
  ppc::Call(ctx, base, sub_82325A68, kModelInstance,
            groups + kGroupSize * static_cast<uint32_t>(group));
}

}  // namespace

// Special entries' batches by the default rows, and their second meshes into the race world's
// entry effect list. r3 = view.
PPC_FUNC_IMPL(__imp__sub_820C0398) {
  const WindowRef view(ctx.r3.u32);
  if (sections::kFilled.Load(base, view) == 0 || !Switch(base, kSpecialSwitch) ||
      LoadU8(base, kDefaultPassesOff) == 1) {
    return;
  }
  OpenPass(ctx, base);
  const uint32_t rows = sections::kCurrentBlock0.Load(base, view);
  DrawRows(ctx, base, view, S8(base, rows + kDefaultRowsStart), S8(base, rows + kItemRowsStart));
  for (uint32_t k = 0; k < kSpecialCount; ++k) {
    const uint32_t effect = LoadU32(base, view + kSecondMeshes + 4 * k);
    if (!SpecialOn(base, view, k) || effect == 0) continue;
    const uint32_t n = LoadU32(base, kRaceWorld + kEffectCount);
    // The list holds 17 words; a list not emptied between passes takes no more.
    if (n >= kEffectCapacity) continue;
    StoreU32(base, kRaceWorld + kEffectList + 4 * n, effect);
    StoreU32(base, kRaceWorld + kEffectCount, n + 1);
  }
  ClosePass(ctx, base);
}

// Items of the open special entries, the item rows and the world's entries. r3 = view.
PPC_FUNC_IMPL(__imp__sub_820C05F0) {
  const WindowRef view(ctx.r3.u32);
  if (sections::kFilled.Load(base, view) == 0 || LoadU8(base, kDefaultPassesOff) == 1) return;
  OpenPass(ctx, base);
  const uint32_t header = Header(base);
  if (Switch(base, kItemSwitch)) {
    const int32_t items = static_cast<int16_t>(LoadU16(base, header + kHeaderItemCount));
    for (int32_t i = 0; i < items; ++i) {
      const uint32_t item =
          LoadU32(base, header + kHeaderItems) + kItemSize * static_cast<uint32_t>(i);
      const bool second_layer = (LoadU8(base, item + kItemBits) & 1) != 0;
      for (uint32_t k = 0; k < kSpecialCount; ++k) {
        const uint8_t flag = LoadU8(base, view + kSpecialFlags + kSpecialFlagStride * k);
        if (flag == 0) continue;
        const uint32_t list = LoadU32(base, view + kItemLists + 4 * k);
        const uint8_t count = LoadU8(base, LoadU32(base, list) + static_cast<uint32_t>(i));
        if (count == 0) continue;
        const uint32_t transforms =
            LoadU32(base, LoadU32(base, list + 4) + 4 * static_cast<uint32_t>(i));
        const uint32_t partial = flag == 2 ? 1 : 0;
        Setter(ctx, base, kSetter500, 0, 4);
        Setter(ctx, base, kSetter504, 0, 4);
        Setter(ctx, base, kSetter508, 0, 0);
        DrawItem(ctx, base, item, item + kItemMesh,
                 Material(base, LoadU16(base, item + kItemMaterial)), second_layer ? 1 : 0, count,
                 transforms, partial);
        if (second_layer) {
          Setter(ctx, base, kSetter500, 0, 1);
          Setter(ctx, base, kSetter504, 0, 1);
          Setter(ctx, base, kSetter508, 0, 0);
          DrawItem(ctx, base, item, item + kItemSecondMesh,
                   Material(base, LoadU16(base, item + kItemSecondMaterial)), 2, count, transforms,
                   partial);
        }
      }
    }
    Setter(ctx, base, kSetter500, 0, 4);
    Setter(ctx, base, kSetter504, 0, 4);
    Setter(ctx, base, kSetter508, 0, 1);
  }
  const uint32_t rows = sections::kCurrentBlock0.Load(base, view);
  DrawRows(ctx, base, view, S8(base, rows + kItemRowsStart), S8(base, rows + kItemRowsEnd));
  if (Switch(base, kEntrySwitch)) {
    Setter(ctx, base, kSetter504, 0, 1);
    Setter(ctx, base, kSetter500, 0, 1);
    Setter(ctx, base, kSetter508, 0, 1);
    ppc::GuestStackFrame frame(ctx, base, 64);
    const uint32_t groups = sections::kCurrentBlock1.Load(base, view);
    ppc::Call(ctx, base, sub_820BF4E0, kWorldSetupRecord, kEntryKinds, LoadU16(base, groups + 4),
              frame.local(0), 0u, groups);
  }
  ClosePass(ctx, base);
}

// The world's current group and the further groups whose gates are open. r3 = view.
PPC_FUNC_IMPL(__imp__sub_820C0AD8) {
  const WindowRef view(ctx.r3.u32);
  if (sections::kFilled.Load(base, view) == 0) return;
  const uint32_t groups = sections::kCurrentBlock1.Load(base, view);
  if (ppc::Call(ctx, base, sub_82326CC8, view).u8() == 0) return;
  OpenPass(ctx, base);
  Setter(ctx, base, kSetter504, 0, 1);
  Setter(ctx, base, kSetter500, 0, 1);
  Setter(ctx, base, kSetter508, 0, 1);
  DrawGroup(ctx, base, S8(base, groups + kCurrentGroup));
  const int32_t further = S8(base, groups + kFurtherGroupCount);
  for (int32_t i = 0; i < further; ++i) {
    const int32_t g = S8(base, groups + kFurtherGroups + static_cast<uint32_t>(i));
    const uint32_t at = static_cast<uint32_t>(g);
    if (LoadU8(base, kGroupGateA + at) != 0 && LoadU8(base, kGroupGateB + at) != 0) {
      DrawGroup(ctx, base, g);
    }
  }
  ClosePass(ctx, base);
}

// One batch of special entry k's second mesh in row m, view-tested when asked. r3 = view,
// r4 = k, r5 = m, r6 = view-test switch (low byte).
PPC_FUNC_IMPL(__imp__sub_820C0298) {
  const WindowRef view(ctx.r3.u32);
  const uint32_t k = ctx.r4.u32, m = ctx.r5.u32;
  const bool test = ctx.r6.u8 != 0;
  const uint32_t rows = sections::kCurrentBlock0.Load(base, view);
  const int32_t b = S8(base, rows + kSecondMeshBatches + kRowStride * m + k);
  if (b < 0) return;
  const uint32_t mesh = LoadU32(base, view + kSecondMeshes + 4 * k);
  if (!(b < static_cast<int16_t>(LoadU16(base, mesh + kMeshBatchCount)))) return;
  const uint32_t batch = LoadU32(base, mesh + kMeshBatches) + kBatchSize * static_cast<uint32_t>(b);
  if (test && ppc::Call(ctx, base, sub_8215A9A0, batch, kViewPlanes).s32() < 0) return;
  DrawBatch(ctx, base, mesh + kMeshVertices, batch);
}
