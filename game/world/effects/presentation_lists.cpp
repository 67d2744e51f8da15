// The world's draw-item lists opened, filled from objects' item tables and closed each frame,
// the render-side object's frame, and the view nudge of a point toward the viewer.
#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// The reference point: the scene object's position pushed along the third axis of its
// orientation.
constexpr uint32_t kSceneHolderWord = 0x82923DF4;  // its word +0x68 is the scene object
constexpr uint32_t kSceneObject = 0x68;
constexpr uint32_t kOrientationScale = 0x8200D56C;
constexpr uint32_t kReferenceDistance = 0x8200FD34;
// Items.
constexpr uint32_t kItemWidthFactor = 0x8200F970;
struct ItemTable;
constexpr Field<ItemTable, uint32_t> kItemEntries{0};
constexpr Field<ItemTable, uint8_t> kItemCount{0x4F};
constexpr uint32_t kItemEntrySize = 64;
// Render-side object.
constexpr uint32_t kInterfaceEnabled = 0x829231D4;
// View nudge.
constexpr uint32_t kViewOwnerWord = 0x3980;  // the object's word: a record with the view index
constexpr uint32_t kViewIndex = 0x4AE0;
constexpr uint32_t kViewFlags = 0x82876790;  // 64-bit flag word of view state machine v
constexpr uint32_t kViewMachineSize = 11920;
constexpr uint64_t kNudgeFlag = 0x1000;
constexpr uint32_t kObjectMatrix = 0x70;
constexpr uint32_t kNudgeSourceWord = 0x204;  // an object whose +0x20 is the nudge direction
constexpr uint32_t kNudgeScale = 0x8200D098;

uint32_t ListAt(RenderStateRef state, uint32_t i) {
  return state + kDrawItemLists + kDrawItemListSize * i;
}

}  // namespace

// Nudges a point of a world object along a direction of it when the object's view asks for
// it and the point lies in front; otherwise copies the point. r3 = output, r4 = point,
// r5 = object.
PPC_FUNC_IMPL(__imp__sub_820B0AE0) {
  const uint32_t out = ctx.r3.u32, point = ctx.r4.u32, object = ctx.r5.u32;
  const uint32_t view = LoadU32(base, LoadU32(base, object + kViewOwnerWord) + kViewIndex);
  auto copy = [&] {
    StoreU64(base, out, LoadU64(base, point));
    StoreU64(base, out + 8, LoadU64(base, point + 8));
  };
  if ((LoadU64(base, kViewFlags + kViewMachineSize * view) & kNudgeFlag) == 0) {
    copy();
    return;
  }
  const float x = LoadF32(base, point), y = LoadF32(base, point + 4), z = LoadF32(base, point + 8);
  const uint32_t m = object + kObjectMatrix;
  const float depth =
      ((x * LoadF32(base, m + 8) + LoadF32(base, m + 56)) + y * LoadF32(base, m + 24)) +
      z * LoadF32(base, m + 40);
  if (!(depth > LoadF32(base, image::kZeroFloat))) {
    copy();
    return;
  }
  const uint32_t d = LoadU32(base, object + kNudgeSourceWord) + 0x20;
  const float s = LoadF32(base, kNudgeScale);
  const float dx = s * LoadF32(base, d), dy = s * LoadF32(base, d + 4);
  const float dz = s * LoadF32(base, d + 8);
  StoreF32(base, out, x + dx);
  StoreF32(base, out + 4, y + dy);
  StoreF32(base, out + 8, z + dz);
}

// Opens the frame's lists: places the reference point, empties the four lists and clears the
// opened word. r3 = render state, r4 = passed to the list reset.
PPC_FUNC_IMPL(__imp__sub_820B0BD8) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t pass_on = ctx.r4.u32;
  const uint32_t scene = LoadU32(base, LoadU32(base, kSceneHolderWord) + kSceneObject);
  const float k = LoadF32(base, kOrientationScale);
  const float one = LoadF32(base, image::kOneFloat);
  const float c2 = LoadF32(base, kReferenceDistance);
  const float a = k * LoadF32(base, scene + 0x20), b = k * LoadF32(base, scene + 0x24);
  const float c = k * LoadF32(base, scene + 0x28), w = k * LoadF32(base, scene + 0x2C);
  const float px = LoadF32(base, scene + 0x30), py = LoadF32(base, scene + 0x34);
  const float pz = LoadF32(base, scene + 0x38);
  const float x = px + c2 * (b * w + c * a);
  const float y = py + c2 * (c * b - a * w);
  const float z = pz + c2 * ((one - a * a) - b * b);
  kReferencePoint.Store(base, state, x, y, z);
  for (uint32_t i = 0; i < kDrawItemListCount; ++i) {
    ppc::Call(ctx, base, sub_8214ECB0, ListAt(state, i), pass_on);
  }
  kListsOpenedWord.Store(base, state, 0);
}

// Blanks the unused items of the four lists. r3 = render state.
PPC_FUNC_IMPL(__imp__sub_820B0CF0) {
  const RenderStateRef state(ctx.r3.u32);
  for (uint32_t i = 0; i < kDrawItemListCount; ++i) {
    ppc::Call(ctx, base, sub_8214EE38, ListAt(state, i));
  }
}

// Appends one item per entry of an object's item table to the first list, its position
// through the object's matrix. r3 = render state, r4 = matrix, r5 = item table.
PPC_FUNC_IMPL(__imp__sub_820B0D40) {
  const RenderStateRef state(ctx.r3.u32);
  const uint32_t m = ctx.r4.u32;
  const GuestRef<ItemTable> table(ctx.r5.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t point = frame.local(0);
  for (uint32_t i = 0; i < kItemCount.Load(base, table); ++i) {
    const uint32_t entry = kItemEntries.Load(base, table) + kItemEntrySize * i;
    const float x = LoadF32(base, entry + 0x10), y = LoadF32(base, entry + 0x14);
    const float z = LoadF32(base, entry + 0x18);
    for (uint32_t lane = 0; lane < 3; ++lane) {
      const float v = ((x * LoadF32(base, m + 4 * lane) + LoadF32(base, m + 48 + 4 * lane)) +
                       y * LoadF32(base, m + 16 + 4 * lane)) +
                      z * LoadF32(base, m + 32 + 4 * lane);
      StoreF32(base, point + 4 * lane, v);
    }
    // The item's signed byte goes in r9, a register the float arguments leave free.
    ctx.r9.s64 = static_cast<int8_t>(LoadU8(base, entry + 0x3D));
    ppc::Call(ctx, base, sub_8214ED78, ListAt(state, 0), point, entry,
              double{LoadF32(base, entry + 0x30)}, double{LoadF32(base, entry + 0x20)},
              double{LoadF32(base, entry + 0x2C)}, double{LoadF32(base, entry + 0x28)},
              double{LoadF32(base, entry + 0x24)}, double{LoadF32(base, kItemWidthFactor)});
  }
}

// Runs the render-side object for the frame while the interface layer is enabled.
// r3 = render state, r4 = player index.
PPC_FUNC_IMPL(__imp__sub_820B0EA8) {
  const RenderStateRef state(ctx.r3.u32);
  if (LoadU8(base, kInterfaceEnabled) != 0) {
    ppc::Call(ctx, base, sub_82173D78, state + kRenderSideObject);
  }
}
