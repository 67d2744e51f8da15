// A route cursor kept on the world's link graph for a position: placed from a graph handle found
// for the position and walked to it, followed on later calls, fully checked on its slot's turn of
// the frame phase (or after any change), with an optional measure along its current handle.
#include "game/core/main_game_object.h"
#include "game/world/graph/link_graph.h"
#include "game/world/stream/route_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kUnsetPosition = 0x82000B30;  // a position all of this value is no position
constexpr uint32_t kFrameWord = 0x82D2AE48;
constexpr uint32_t kFrameBaseA = 0x82AB6F8C, kFrameBaseB = 0x82AB6F98;
constexpr uint32_t kFramePhases = 20;

constexpr uint32_t kRouteMark = 32;  // u16, 0xFFFF once placed
constexpr uint32_t kPlaced = 40, kCurrent = 41;

uint32_t CurrentHandle(const uint8_t* base, uint32_t cursor) {
  return cursor + route_block::kEntryHandleStride * LoadU8(base, cursor + kCurrent);
}
bool Valid(const uint8_t* base, uint32_t handle) {
  return (link_graph::kHandleFlags.Load(base, link_graph::HandleRef(handle)) &
          link_graph::kHandleValid) != 0;
}

}  // namespace

// r3 = cursor, r4 = address of a float result or 0, r5 = position, r6 = selector, r7 = slot n.
// r3 = 1 when the cursor fits the position (placing it first when needed), else 0.
PPC_FUNC_IMPL(__imp__sub_820F3AE8) {
  const uint32_t cursor = ctx.r3.u32, result = ctx.r4.u32, position = ctx.r5.u32;
  const uint32_t selector = ctx.r6.u32;
  const int32_t slot = ctx.r7.s32;
  const float unset = LoadF32(base, kUnsetPosition);
  const Vec3f p = LoadVec3(base, position);
  if (p.x == unset && p.y == unset && p.z == unset) {
    ctx.r3.u64 = 0;
    return;
  }
  if (int32_t(LoadU32(base, link_graph::kLinkEntryCount)) < 1) {
    ctx.r3.u64 = 0;
    return;
  }
  int32_t remembered;
  if (LoadU8(base, cursor + kPlaced) != 0) {
    Call(ctx, base, sub_820E7360, cursor, position, 1u);
    remembered = LoadU8(base, cursor + kPlaced);
  } else {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t handle = frame.local();
    Call(ctx, base, sub_820C4480, position, handle);
    if (!Valid(base, handle)) {
      ctx.r3.u64 = 0;
      return;
    }
    Call(ctx, base, sub_820F0EB0, cursor, position, handle);
    remembered = -1;
  }
  const uint32_t phase =
      (LoadU32(base, kFrameWord) - LoadU32(base, kFrameBaseA) - LoadU32(base, kFrameBaseB)) %
      kFramePhases;
  const bool quiet = int64_t(phase) != 2 * int64_t(slot) &&
                     remembered == int32_t(LoadU8(base, cursor + kPlaced)) &&
                     Valid(base, CurrentHandle(base, cursor));
  if (!quiet && Call(ctx, base, sub_820C3C68, cursor, position, 0u).u32() == 0 &&
      main_game::kUploadIdFromRecord.Load(base, main_game::kGame) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (result != 0) {
    const uint32_t handle = CurrentHandle(base, cursor);
    const float measure = selector != 0 ? Call(ctx, base, sub_820A8CA8, handle, position).f32()
                                        : Call(ctx, base, sub_820A8E28, handle, position).f32();
    StoreF32(base, result, measure);
  }
  ctx.r3.u64 = 1;
}

// r3 = cursor, r4 = position, r5 = start handle: the cursor placed on the start handle and
// walked along the graph to the position.
PPC_FUNC_IMPL(__imp__sub_820F0EB0) {
  const uint32_t cursor = ctx.r3.u32, position = ctx.r4.u32, start = ctx.r5.u32;
  StoreU16(base, cursor + kRouteMark, 0xFFFF);
  StoreU32(base, cursor, LoadU32(base, start));
  StoreU32(base, cursor + 4, LoadU32(base, start + 4));
  StoreU8(base, cursor + kPlaced, 1);
  StoreU8(base, cursor + kCurrent, 0);
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    Call(ctx, base, sub_820C35E0, cursor, position, cursor, 0u, 0u, frame.local());
  }
  const link_graph::HandleRef first(cursor);
  const auto node = link_graph::NodeAt(base, link_graph::ChainOf(base, first),
                                       link_graph::kHandleNode.Load(base, first));
  Call(ctx, base, sub_820E70A0, cursor, -1,
       int32_t(link_graph::kNodeCoursePosition.Load(base, node)), position);
  Call(ctx, base, sub_820C3C68, cursor, position, 0u);
}
