// The per-view mesh-list helpers (whether a view's extra mesh list is drawn, a mesh list drawn
// mesh by mesh, an item drawn in a fixed colour) and the switch of a path follower to its pending
// route.
#include <initializer_list>

#include "game/image_constants.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "game/world/effects/random_state.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kPlaybackFlag = 0x82D12F7B;
constexpr uint32_t kTrackingEnabled = 0x828BA56F;
constexpr uint32_t kViewExtraMeshes = 0x829231C6;
constexpr uint32_t kModeObjectWord = 0x828BA538;
constexpr uint32_t kViewStateMachines = 0x82873940, kViewStateMachineSize = 11920;
constexpr uint32_t kViewSlot = 28, kViewMeshRecord = 684, kMeshListIndex = 140;
constexpr uint32_t kPlayerMeshesOff = 15219;
constexpr uint64_t kN1 = 0xBA38E687F15C922Cull, kN2 = 0xBA38E862A8C6963Bull;
constexpr uint64_t kN3 = 0xBA38E5FB73BF9888ull, kN4 = 0xBA38E873F7DDDE52ull;
constexpr uint32_t kMeshRecordSize = 112;
constexpr uint32_t kItemColour = 0x82044E78;
constexpr uint8_t kAlternateFlags = 0x18;

constexpr GuestRef<world_random::RandomState> kGenerator{0x82AFABB8};
constexpr uint32_t kSpreadScale = 0x8203CF50, kSpreadBase = 0x82044E78;
constexpr uint32_t kPendingPath = 392, kPendingStart = 396;

bool Named(const uint8_t* base, uint32_t current, std::initializer_list<uint64_t> names) {
  if (current == 0) return false;
  const uint64_t name = LoadU64(base, current + 8);
  for (uint64_t n : names) {
    if (name == n) return true;
  }
  return false;
}

}  // namespace

// r3 = view section record: r3 = 1 when the view's extra mesh list is drawn this frame.
PPC_FUNC_IMPL(__imp__sub_82326CC8) {
  const uint32_t view = ctx.r3.u32;
  if (LoadU8(base, kPlaybackFlag) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t slot = LoadU32(base, view + kViewSlot);
  const uint32_t current = LoadU32(base, kViewStateMachines + kViewStateMachineSize * slot + 4);
  const bool no_list =
      static_cast<int8_t>(LoadU8(base, LoadU32(base, view + kViewMeshRecord) + kMeshListIndex)) < 0;
  uint32_t draw;
  if (LoadU8(base, kTrackingEnabled) != 0) {
    const uint32_t handler = LoadU32(base, LoadU32(base, kModeObjectWord) + 4);
    draw = 0;
    if (!no_list && ppc::CallVirtualOffset(ctx, base, handler, 392).u32() == 0 &&
        ppc::CallVirtualOffset(ctx, base, handler, 396).u32() == 0 &&
        LoadU8(base, race_world::kPlayerRecords + race_world::kPlayerRecordSize * slot +
                         kPlayerMeshesOff) == 0 &&
        !Named(base, current, {kN1, kN2})) {
      draw = 1;
    }
  } else {
    draw = !Named(base, current, {kN3, kN4, kN1}) && !no_list && LoadU8(base, kViewExtraMeshes) != 0
               ? 1
               : 0;
  }
  ctx.r3.u64 = draw;
}

// r3 = owner, r4 = mesh list: every mesh of the list drawn.
PPC_FUNC_IMPL(__imp__sub_82325A68) {
  const uint32_t owner = ctx.r3.u32, list = ctx.r4.u32;
  for (int32_t i = 0; i < static_cast<int16_t>(LoadU16(base, list)); ++i) {
    ppc::Call(ctx, base, sub_820BFE80, owner,
              LoadU32(base, list + 4) + kMeshRecordSize * uint32_t(i));
  }
}

// r3 = item record, r4 = flags: an enabled item drawn in the fixed colour.
PPC_FUNC_IMPL(__imp__sub_8232FD58) {
  const uint32_t item = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t colour = frame.local();
  for (uint32_t i = 0; i < 3; ++i) StoreU32(base, colour + 4 * i, LoadU32(base, kItemColour));
  StoreU32(base, colour + 12, LoadU32(base, image::kOneFloat));
  if (LoadU8(base, item + 12) == 0) return;
  const uint32_t pointer = LoadU32(base, item + ((flags & kAlternateFlags) != 0 ? 4 : 8));
  ppc::Call(ctx, base, sub_8232F9A0, item, pointer, colour);
}

// r3 = world object, r4 = pending path, f1 = start position: the object's route record moved onto
// the pending path, the next record reserved for it, and the pending route cleared.
PPC_FUNC_IMPL(__imp__sub_82334F08) {
  const uint32_t object = ctx.r3.u32, path = ctx.r4.u32;
  const double start = ctx.f1.f64;
  const uint32_t route = LoadU32(base, object + world_module::kObjectRoute);
  const uint32_t m = world_random::StepRandom(base, kGenerator) % 1000;
  const float v = static_cast<float>(static_cast<double>(static_cast<int32_t>(m) - 500) *
                                         LoadF32(base, kSpreadScale) +
                                     LoadF32(base, kSpreadBase));
  const uint8_t next = LoadU8(base, route + 65);
  if (next != world_records::kNoIndex) {
    const uint32_t reserved = world_records::RouteAt(next).address() + 60;
    if (LoadU8(base, reserved) == world_records::kNoIndex) {
      const uint32_t chained = LoadU32(base, object + world_module::kObjectAttached);
      const bool by_chain =
          chained != 0 && world_module::kWholeRouteMode.Load(base, world_module::kWorldModule) == 0;
      StoreU8(base, reserved,
              LoadU8(base, (by_chain ? chained : object) + world_module::kObjectNumber));
    }
  }
  ppc::Call(ctx, base, sub_82329CA0, route);
  ctx.r7.u64 = 1;  // the route record's ordinary mode
  ppc::Call(ctx, base, sub_82329988, route, path, start, double(v));
  const uint32_t target = world_records::RouteTargetAt(LoadU8(base, route + 69));
  ppc::Call(ctx, base, sub_82329460, route, double(LoadF32(base, route + 44)), target);
  const uint32_t held =
      (LoadU8(base, object + world_module::kObjectFlags) & world_module::kObjectHoldFlag) != 0 ? 1
                                                                                               : 0;
  ppc::Call(ctx, base, sub_82332810, route, path, held, 0u, 0u);
  StoreU32(base, object + kPendingStart, LoadU32(base, image::kZeroFloat));
  StoreU32(base, object + kPendingPath, 0);
  StoreU8(base, route + 71, LoadU8(base, route + 71) & ~0x04);
}
