// Fixed world objects of the layout, each created at its definition's frame, and the spawn
// timers of a placement area's items.
#include <cstring>

#include "game/image_constants.h"
#include "game/simulation/race_world_state.h"
#include "game/world/data/world_module.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_module;

namespace {

constexpr GuestRef<world_random::RandomState> kGenerator{0x82AFABB8};
constexpr uint32_t kLayoutDefs = 84, kLayoutDefCount = 88;  // of `WorldLayoutData`
constexpr uint32_t kLayoutDefSize = 80;
constexpr uint32_t kDefFrame = 0, kDefKind = 64, kDefListed = 68;
constexpr uint32_t kDefinitionNames = 0x3CC90, kDefinitionPointers = 0x3CCF0;
constexpr ModuleField<uint8_t> kDefinitionCount{0x3CD50};
constexpr uint32_t kKindCounters = 0x42090;
constexpr uint8_t kKindCounterWrap = 8;
constexpr uint32_t kDefinitionOffset = 16, kDefinitionVariants = 0x21F8;
constexpr uint8_t kFixedObject = 4;
constexpr uint32_t kTrackingEnabled = 0x828465E0 + 0x73F8F;

// Spawn timers.
constexpr uint32_t kAreaWeights = 16, kAreaLayout = 64, kLayoutItems = 8;
constexpr uint32_t kAreaTimers = 164, kAreaTimerItemSize = 28, kAreaFlags = 284;
constexpr uint32_t kAreaItems = 4;  // an area keeps timers for four items
constexpr uint32_t kDrawScale = 0x82044E28, kSpreadBase = 0x82044E78;
constexpr uint32_t kSpreadScale = 0x82044E70, kSpreadFactor = kSpreadScale + 500;
constexpr uint32_t kMeanWeight = kSpreadScale + 504;
constexpr uint32_t kArrivalSlot = 6;

}  // namespace

// r3 = the world module: one fixed object for each layout definition while the pool lasts.
PPC_FUNC_IMPL(__imp__sub_82338800) {
  const uint32_t world = ctx.r3.u32;
  const ModuleRef pools(world);
  for (int32_t i = 0;; ++i) {
    const uint32_t layout = kWeightedListTable.Load(base, pools);
    if (i >= static_cast<int32_t>(LoadU32(base, layout + kLayoutDefCount))) break;
    const uint32_t d = LoadU32(base, layout + kLayoutDefs) + kLayoutDefSize * uint32_t(i);
    const uint32_t object = ppc::Call(ctx, base, sub_8232AD40, world).u32();
    if (object == 0) break;
    const uint32_t kind = LoadU32(base, d + kDefKind);
    const uint32_t entry = ppc::Call(ctx, base, sub_8232AA18, world, kind).u32();
    // A kind without a list names no definition; the object keeps the one it had.
    if (entry != 0) {
      const uint64_t name = LoadU64(base, entry);
      const uint32_t count = kDefinitionCount.Load(base, pools);
      for (uint32_t k = 0; k < count; ++k) {
        if (LoadU64(base, world + kDefinitionNames + 8 * k) != name) continue;
        StoreU8(base, object + kObjectDefinitionIndex, uint8_t(k));
        StoreU32(base, object + kObjectDefinition,
                 LoadU32(base, world + kDefinitionPointers + 4 * k));
        break;
      }
    }
    ppc::Call(ctx, base, sub_82332C98, world, object, d);
    ppc::Call(ctx, base, sub_82333AA8, object, LoadU32(base, d + kDefKind));
    if (LoadU8(base, kTrackingEnabled) != 0 && LoadU32(base, d + kDefListed) != 0) {
      ppc::Call(ctx, base, sub_82332DF0, world, object);
    }
  }
}

// r3 = the world module, r4 = object, r5 = layout definition: the object placed at the
// definition's frame, entered into the simulation, with its variant and kind counter.
PPC_FUNC_IMPL(__imp__sub_82332C98) {
  const uint32_t world = ctx.r3.u32, object = ctx.r4.u32, d = ctx.r5.u32;
  const uint32_t kind = LoadU32(base, d + kDefKind);
  StoreU32(base, object + kObjectRouteWord, LoadU32(base, image::kZeroFloat));
  StoreU32(base, object + kObjectRoute, 0);
  const uint32_t r = world_random::StepRandom(base, kGenerator);
  StoreU8(base, object + kObjectReleaseFlags, kFixedObject);
  StoreF32(base, object + kObjectPhase, static_cast<float>(r));
  std::memmove(GuestToHost(base, object + 112), GuestToHost(base, d + kDefFrame), 64);
  const uint32_t definition = LoadU32(base, object + kObjectDefinition);
  const float offset = definition != 0 ? LoadF32(base, definition + kDefinitionOffset) : 0.0f;
  for (uint32_t c = 0; c < 3; ++c) {
    const float moved = offset * LoadF32(base, object + 128 + 4 * c);
    StoreF32(base, object + 160 + 4 * c, LoadF32(base, object + 160 + 4 * c) + moved);
  }
  ppc::Call(ctx, base, sub_82276290, simulation::kRaceWorldState, object);
  const uint32_t variants = definition != 0 ? LoadU8(base, definition + kDefinitionVariants) : 0;
  StoreU8(base, object + kObjectVariant,
          ppc::Call(ctx, base, sub_8232AB98, world, kind, variants).u8());
  const uint32_t counter = world + kKindCounters + kind;
  uint8_t next = uint8_t(LoadU8(base, counter) + 1);
  if (next == kKindCounterWrap) next = 0;
  StoreU8(base, counter, next);
  StoreU8(base, object + kObjectCounter, next);
}

// r3 = placement area, r5 = re-arm flag, f1 = current time: the items' spawn timers started
// afresh (flag 0) or, for those that have run out, re-armed.
PPC_FUNC_IMPL(__imp__sub_82333450) {
  const uint32_t area = ctx.r3.u32;
  const uint8_t rearm = ctx.r5.u8;
  const float now = static_cast<float>(ctx.f1.f64);
  if ((LoadU8(base, area + kAreaFlags) & 1) == 0 && kWholeRouteMode.Load(base, kWorldModule) != 0) {
    return;
  }
  for (uint32_t j = 0;; ++j) {
    const int32_t items =
        static_cast<int32_t>(LoadU32(base, LoadU32(base, area + kAreaLayout) + kLayoutItems));
    if (int32_t(j) >= items || j >= kAreaItems) break;
    const uint32_t weights = LoadU32(base, area + kAreaWeights + 4 * j);
    for (uint32_t i = 1; i <= kArrivalSlot; ++i) {
      const float w = LoadF32(base, weights + 4 * i);
      if (!(w > LoadF32(base, image::kZeroFloat))) continue;
      const uint32_t timer = area + kAreaTimers + kAreaTimerItemSize * j + 4 * i;
      if (i == kArrivalSlot) {
        StoreF32(base, timer, now);
      } else if (rearm == 0) {
        const uint32_t r = world_random::StepRandom(base, kGenerator);
        const float mean = LoadF32(base, kMeanWeight) / w;
        const float t =
            static_cast<float>(r) * LoadF32(base, kDrawScale) - LoadF32(base, kSpreadBase);
        const float spread = mean * (t * LoadF32(base, kSpreadScale));
        StoreF32(base, timer, now + spread * LoadF32(base, kSpreadFactor) + mean);
      } else if (!(LoadF32(base, timer) > now)) {
        const double next = ppc::Call(ctx, base, sub_8232BE08, area, j, i, double(now)).f64();
        StoreF32(base, timer, static_cast<float>(next));
      }
    }
  }
}
