// World objects of the world module: taking one from the pool and giving it back (straight to
// the free list or onto the delayed list), the release entry points, the lateral window test,
// the reaction start with its random value, and the creation of an object on a path with its
// route record, its chained follower or companion and its random variant.
#include <algorithm>
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/simulation/race_world_state.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_module;

namespace {

constexpr GuestRef<world_random::RandomState> kGenerator{0x82AFABB8};
constexpr uint32_t kNetSessionHold = 0x82AA3381;  // returned objects wait while set
constexpr uint32_t kDelayFrames = 0x82D13078;
constexpr uint32_t kDrawScale = 0x82044E28;
constexpr uint32_t kNoVariantChance = 0x82045044;
constexpr uint32_t kSpreadScale = 0x820295E4, kSpreadBase = 0x82044E78;
constexpr uint32_t kReactionTimerStart = 0x82000B30;
constexpr uint32_t kReactionScale = 0x8200F970, kReactionBase = 0x82045040;
constexpr uint32_t kWindow1Low = 0x8200ED64, kWindow1High = 0x8202C4E0;
constexpr uint32_t kWindow2Low = 0x82044E78, kWindow2High = 0x820450CC;
constexpr uint32_t kLocalPlayerCount = 0x82CE000C;
constexpr uint32_t kViewStateMachines = 0x82873940, kViewStateMachineSize = 11920;
constexpr uint64_t kTrackingViewKey = 0xBA38E5FB73BF9888ull;
constexpr uint32_t kTrackedObjects = 0x82CDF3A8;
constexpr uint32_t kTrackedItems = 24, kTrackedCount = 32;
constexpr uint32_t kTrackedDefinitions = 0x826B3FE0;
constexpr uint32_t kTrackingEnabled = 0x73F8F;  // byte of the main game object
constexpr uint32_t kDefinitionRouteWord = 0x1D38, kDefinitionSpeed = 0x1D48;
constexpr uint32_t kDefinitionVariants = 0x21F8;
constexpr uint32_t kFrameBytes = 64;
constexpr uint32_t kFrame = 112, kUpRow = 128, kPosition = 160;
constexpr uint8_t kKindLong = 7, kKindHeld = 8, kKindChained = 9, kKindCompanion = 11;
constexpr uint8_t kKindNone = 0, kKindNever = 12;
// How the route record is put on its path (an active record in its ordinary mode).
constexpr uint32_t kLinkMode = 1;

uint32_t Draw(uint8_t* base) { return world_random::StepRandom(base, kGenerator); }

float DrawUnit(uint8_t* base) { return static_cast<float>(Draw(base)) * LoadF32(base, kDrawScale); }

uint8_t Byte(const uint8_t* base, uint32_t object, uint32_t field) {
  return LoadU8(base, object + field);
}

void SetBits(uint8_t* base, uint32_t object, uint32_t field, uint8_t bits) {
  StoreU8(base, object + field, LoadU8(base, object + field) | bits);
}

void SetMaskBit(uint8_t* base, uint32_t world, uint32_t number, bool set) {
  const uint32_t word = world + kObjectMask + 4 * (number >> 5);
  const uint32_t bit = 1u << (number & 31);
  StoreU32(base, word, set ? (LoadU32(base, word) | bit) : (LoadU32(base, word) & ~bit));
}

uint32_t Take(PPCContext& ctx, uint8_t* base, uint32_t world) {
  return ppc::Call(ctx, base, sub_8232AD40, world).u32();
}

void GiveBack(PPCContext& ctx, uint8_t* base, uint32_t world, uint32_t object, uint8_t notify) {
  ppc::Call(ctx, base, sub_82332EA0, world, object, notify);
}

// A random phase from the low byte of a fresh draw; the object counts as released until it is
// given a route again.
void StartPhase(uint8_t* base, uint32_t object) {
  const uint32_t r = Draw(base);
  SetBits(base, object, kObjectReleaseFlags, 1);
  StoreF32(base, object + kObjectPhase, static_cast<float>(r & 255));
}

void CopyFrame(uint8_t* base, uint32_t from, uint32_t to) {
  std::memmove(GuestToHost(base, to + kFrame), GuestToHost(base, from + kFrame), kFrameBytes);
}

// The route record's speed from an attached object's definition and both objects' spacings.
void AttachedSpeed(uint8_t* base, uint32_t route, uint32_t lead, uint32_t attached) {
  const uint32_t definition = LoadU32(base, attached + kObjectDefinition);
  if (definition == 0) return;
  const float speed =
      LoadF32(base, definition + kDefinitionSpeed) + LoadF32(base, attached + kObjectFollowSpacing);
  StoreF32(base, route + 12, speed + LoadF32(base, lead + kObjectSpacing));
}

void Attach(uint8_t* base, uint32_t lead, uint32_t attached) {
  StoreU32(base, lead + kObjectAttached, attached);
  StoreU32(base, attached + kObjectLeader, lead);
  StoreU32(base, attached + kObjectRouteWord, LoadU32(base, lead + kObjectRouteWord));
}

}  // namespace

// r3 = the world module: the head of the free list taken and marked in use, or 0 when the list is
// empty.
PPC_FUNC_IMPL(__imp__sub_8232AD40) {
  const ModuleRef world(ctx.r3.u32);
  const uint32_t object = kFreeHead.Load(base, world);
  if (object == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t next = LoadU32(base, object + kObjectNext);
  kFreeHead.Store(base, world, next);
  StoreU32(base, object + kObjectNext, 0);
  SetMaskBit(base, world.address(), Byte(base, object, kObjectNumber), true);
  kInUseCount.Store(base, world, uint8_t(kInUseCount.Load(base, world) + 1));
  SetBits(base, object, kObjectFlags, kObjectInUse);
  if (next == 0) kFreeTail.Store(base, world, 0);
  ctx.r3.u64 = object;
}

// r3 = the world module, r4 = an object, r5 = notify the simulation: the object goes back to the
// free list, or onto the delayed list while the session holds returned objects or the object
// was taken over or is held (a held object of kind 8 goes straight back).
PPC_FUNC_IMPL(__imp__sub_82332EA0) {
  const uint32_t world = ctx.r3.u32, object = ctx.r4.u32;
  const uint8_t notify = ctx.r5.u8;
  const uint8_t flags = Byte(base, object, kObjectFlags);
  const bool held = (flags & kObjectHoldFlag) != 0;
  const bool kind_held = Byte(base, object, kObjectKind) == kKindHeld;
  const bool delayed =
      LoadU8(base, kNetSessionHold) != 0 || (flags & kObjectTakenOver) != 0 || (held && !kind_held);
  if (!delayed) {
    ppc::Call(ctx, base, sub_8232B020, world, object);
  } else {
    const ModuleRef pools(world);
    if (kInUseHead.Load(base, pools) == 0) {
      kInUseHead.Store(base, pools, object);
    } else {
      StoreU32(base, kInUseTail.Load(base, pools) + kObjectNext, object);
    }
    kInUseTail.Store(base, pools, object);
    StoreU32(base, object + kObjectNext, 0);
    StoreU8(base, object + kObjectDelay, LoadU8(base, kDelayFrames));
  }
  const uint8_t now = Byte(base, object, kObjectFlags);
  StoreU8(base, object + kObjectFlags, now & ~kObjectInUse);
  if ((!held || kind_held) && (now & kObjectTakenOver) == 0 && notify != 0) {
    ppc::Call(ctx, base, sub_82280BA0, simulation::kRaceWorldState, object);
  }
  StoreU32(base, object + kObjectLeader, 0);
  StoreU32(base, object + kObjectAttached, 0);
  SetMaskBit(base, world, Byte(base, object, kObjectNumber), false);
}

// r3 = an object, r4 = keep the attached object: the object released with its route record and,
// unless kept, its attached object.
PPC_FUNC_IMPL(__imp__sub_8233BF58) {
  const uint32_t object = ctx.r3.u32;
  const uint8_t keep = ctx.r4.u8;
  const ModuleRef world = kWorldModule;
  SetBits(base, object, kObjectReleaseFlags, 1);
  ppc::Call(ctx, base, sub_82334E88, object);
  const uint32_t attached = LoadU32(base, object + kObjectAttached);
  if (attached != 0 && keep == 0) {
    const bool spared = kWholeRouteMode.Load(base, world) == 0 &&
                        (Byte(base, object, kObjectFlags) & kObjectTakenOver) != 0;
    if (!spared) ppc::Call(ctx, base, sub_8233FDE0, attached);
  }
  GiveBack(ctx, base, world.address(), object, 1);
  StoreU8(base, object + kObjectFlags, 0);
}

// r3 = an object taken over by the network session: marked, and released unless whole-route mode
// is on.
PPC_FUNC_IMPL(__imp__sub_82340348) {
  const uint32_t object = ctx.r3.u32;
  SetBits(base, object, kObjectFlags, kObjectTakenOver);
  if (kWholeRouteMode.Load(base, kWorldModule) == 0) ppc::Call(ctx, base, sub_8233FDE0, object);
}

// r3 = a route record being released: its number cleared from the first timed element slot that
// holds it.
PPC_FUNC_IMPL(__imp__sub_82329E30) {
  const uint8_t number = LoadU8(base, ctx.r3.u32 + 69);
  const uint32_t world = kWorldModule.address();
  const int32_t count =
      static_cast<int32_t>(LoadU32(base, kWeightedListTable.Load(base, kWorldModule) + 56));
  for (int32_t t = 0; t < count; ++t) {
    const uint32_t element = world + kTimedElements + kTimedElementSize * uint32_t(t);
    // The slot bytes are four, in front of the element's phase byte.
    const uint32_t slots = std::min<uint32_t>(LoadU8(base, LoadU32(base, element) + 21), 4);
    for (uint32_t j = 0; j < slots; ++j) {
      if (LoadU8(base, element + 16 + j) == number) {
        StoreU8(base, element + 16 + j, 255);
        return;
      }
    }
  }
}

// f1 = a lateral offset: r3 = 1 when it lies strictly inside either window.
PPC_FUNC_IMPL(__imp__sub_8232CBA8) {
  const double x = ctx.f1.f64;
  const auto inside = [&](uint32_t low, uint32_t high) {
    return x > LoadF32(base, low) && x < LoadF32(base, high);
  };
  ctx.r3.u64 = inside(kWindow1Low, kWindow1High) || inside(kWindow2Low, kWindow2High) ? 1 : 0;
}

// r3 = an object: its reaction starts with the timer reset and a random reaction value.
PPC_FUNC_IMPL(__imp__sub_8232CC98) {
  const uint32_t object = ctx.r3.u32;
  const float u = DrawUnit(base);
  StoreU32(base, object + kObjectReactionTimer, LoadU32(base, kReactionTimerStart));
  StoreU8(base, object + kObjectReacting, 1);
  const float scaled = u * LoadF32(base, kReactionScale);
  StoreF32(base, object + kObjectReactionValue, scaled + LoadF32(base, kReactionBase));
}

// r3 = the world module, r4 = kind, r5 = number of variants: a random variant, or 255 (no
// variant, by chance for every kind but the companion kind, always without variants).
PPC_FUNC_IMPL(__imp__sub_8232AB98) {
  const uint8_t kind = ctx.r4.u8;
  const int32_t count = ctx.r5.s32;
  if (count < 1) {
    ctx.r3.u64 = 255;
    return;
  }
  if (DrawUnit(base) < LoadF32(base, kNoVariantChance) && kind != kKindCompanion) {
    ctx.r3.u64 = 255;
    return;
  }
  const float pick = static_cast<float>(count) * DrawUnit(base);
  ctx.r3.u64 = static_cast<uint8_t>(ppc::TruncToS32(pick));
}

// r3 = the world module, r4 = an object: marked as listed and, while tracking is on, appended to
// the tracked-object list and given the definition of its place in that list.
PPC_FUNC_IMPL(__imp__sub_82332DF0) {
  const uint32_t object = ctx.r4.u32;
  SetBits(base, object, kObjectFlags, kObjectListed);
  if (LoadU8(base, main_game::kMainGameObject + kTrackingEnabled) == 0) return;
  ppc::Call(ctx, base, sub_8232E1C8, kTrackedObjects, object);
  const int32_t p = ppc::Call(ctx, base, sub_820AFEC0, kTrackedObjects,
                              uint32_t(Byte(base, object, kObjectNumber)))
                        .s32();
  if (p >= 0) {
    StoreU32(base, object + kObjectDefinition,
             LoadU32(base, kTrackedDefinitions + 4 * uint32_t(p)));
  }
}

// r3 = the tracked-object list, r4 = an object (0: nothing): appended with its id in the word
// after it.
PPC_FUNC_IMPL(__imp__sub_8232E1C8) {
  const uint32_t list = ctx.r3.u32, object = ctx.r4.u32;
  if (object == 0) return;
  const uint32_t n = LoadU32(base, list + kTrackedCount);
  StoreU32(base, list + kTrackedItems + 4 * n, object);
  StoreU32(base, list + kTrackedItems + 4 + 4 * n, LoadU32(base, object + kObjectId));
  StoreU32(base, list + kTrackedCount, n + 1);
}

// r3 = the world module, r4 = kind, r5 = definition name, r6 = companion kind, r7 = companion
// name, r8 = path, f1 = node position, f2 = density, f3 = kind weight; stack bytes: counter value,
// companion counter value, list flag. r3 = the new object, or 0 with the pools as they were.
PPC_FUNC_IMPL(__imp__sub_82338958) {
  const uint32_t world = ctx.r3.u32;
  const uint8_t kind = ctx.r4.u8;
  const uint64_t name = ctx.r5.u64;
  const uint8_t kind2 = ctx.r6.u8;
  const uint64_t name2 = ctx.r7.u64;
  const uint32_t path = ctx.r8.u32;
  const double node_position = ctx.f1.f64;
  const float density = static_cast<float>(ctx.f2.f64);
  const float weight = static_cast<float>(ctx.f3.f64);
  const uint8_t counter = LoadU8(base, ctx.r1.u32 + 95);
  const uint8_t counter2 = LoadU8(base, ctx.r1.u32 + 103);
  const uint8_t listed = LoadU8(base, ctx.r1.u32 + 111);
  const ModuleRef pools(world);

  const uint32_t head = kFreeHead.Load(base, pools);
  const uint8_t in_use = kInUseCount.Load(base, pools);
  const uint8_t limit = kObjectLimit.Load(base, pools);
  const uint32_t room = kind == kKindLong ? 3u : 2u;
  if (kCreationDisabled.Load(base, pools) != 0 || kind == kKindNone || kind == kKindNever ||
      head == 0 || LoadU32(base, head + kObjectNext) == 0 || uint32_t(in_use) + room > limit) {
    ctx.r3.u64 = 0;
    return;
  }

  const uint32_t object = Take(ctx, base, world);
  const uint32_t route = ppc::Call(ctx, base, sub_8232ADE8, world).u32();
  if (route == 0) {
    if (object != 0) GiveBack(ctx, base, world, object, 0);
    ctx.r3.u64 = 0;
    return;
  }
  if (object == 0) {
    ppc::Call(ctx, base, sub_823330A8, world, route);
    ctx.r3.u64 = 0;
    return;
  }
  const auto fail = [&] {
    GiveBack(ctx, base, world, object, 0);
    ppc::Call(ctx, base, sub_823330A8, world, route);
    ctx.r3.u64 = 0;
  };

  ppc::Call(ctx, base, sub_8232A9B8, world, name, object);
  ppc::Call(ctx, base, sub_82333AA8, object, uint32_t(kind));
  StoreF32(base, route + 0, density);
  const uint32_t r = Draw(base);
  const int32_t v = static_cast<int32_t>(r % 1000) - 500;
  const float factor =
      static_cast<float>(v) * LoadF32(base, kSpreadScale) + LoadF32(base, kSpreadBase);
  ctx.r7.u64 = kLinkMode;
  if (ppc::Call(ctx, base, sub_82329988, route, path, node_position, double(factor)).u32() == 0) {
    fail();
    return;
  }

  StoreU32(base, object + kObjectRoute, route);
  StoreU32(base, object + kObjectRouteWord, LoadU32(base, route + 40));
  StoreU8(base, route + 73, kind);
  StoreF32(base, route + 32, weight);
  StoreU8(base, route + 70, Byte(base, object, kObjectNumber));
  const uint32_t definition = LoadU32(base, object + kObjectDefinition);
  if (definition != 0) {
    StoreU32(base, route + 8, LoadU32(base, definition + kDefinitionRouteWord));
    StoreF32(base, route + 12, LoadF32(base, definition + kDefinitionSpeed));
  }

  const uint32_t r2 = Draw(base);
  StoreU8(base, object + kObjectReleaseFlags, 1);
  StoreF32(base, object + kObjectPhase, static_cast<float>(r2 & 255));
  const uint32_t target = world + kRouteTargetTable + 80 * uint32_t(LoadU8(base, route + 69));
  ppc::Call(ctx, base, sub_82329460, route, double(LoadF32(base, route + 44)), target);
  std::memmove(GuestToHost(base, object + kFrame), GuestToHost(base, target), kFrameBytes);
  const float forward = LoadF32(base, object + kObjectForward);
  for (uint32_t i = 0; i < 3; ++i) {
    const float moved = LoadF32(base, object + kUpRow + 4 * i) * forward;
    StoreF32(base, object + kPosition + 4 * i, LoadF32(base, object + kPosition + 4 * i) + moved);
  }

  if ((Byte(base, object, kObjectFlags) & kObjectHoldFlag) == 0 || kind == kKindHeld) {
    ppc::Call(ctx, base, sub_82276290, simulation::kRaceWorldState, object);
  }
  const uint32_t variants = definition != 0 ? LoadU8(base, definition + kDefinitionVariants) : 0;
  StoreU8(base, object + kObjectVariant,
          ppc::Call(ctx, base, sub_8232AB98, world, uint32_t(kind), variants).u8());
  if (listed != 0) ppc::Call(ctx, base, sub_82332DF0, world, object);
  StoreU8(base, object + kObjectCounter, counter);

  if (kind == kKindChained) {
    const uint32_t follower = Take(ctx, base, world);
    if (follower == 0) {
      fail();
      return;
    }
    StoreU32(base, follower + kObjectDefinition, definition);
    StoreU8(base, follower + kObjectDefinitionIndex, Byte(base, object, kObjectDefinitionIndex));
    ppc::Call(ctx, base, sub_82333AA8, follower, uint32_t(kKindChained));
    Attach(base, object, follower);
    StoreU8(base, follower + kObjectCounter, counter);
    AttachedSpeed(base, route, object, follower);
    StartPhase(base, follower);
    CopyFrame(base, object, follower);
    StoreU32(base, follower + kObjectFollowSpacing, LoadU32(base, follower + kObjectSpacing));
  }

  if (kind2 != kKindNone && kind2 != kKindNever) {
    const uint32_t companion = Take(ctx, base, world);
    if (companion == 0) {
      // The object was registered with the simulation by now, and a chained follower taken
      // above goes back with it rather than staying counted as in use.
      const uint32_t follower = LoadU32(base, object + kObjectAttached);
      if (follower != 0) GiveBack(ctx, base, world, follower, 0);
      GiveBack(ctx, base, world, object, 1);
      ppc::Call(ctx, base, sub_823330A8, world, route);
      ctx.r3.u64 = 0;
      return;
    }
    ppc::Call(ctx, base, sub_8232A9B8, world, name2, companion);
    ppc::Call(ctx, base, sub_82333AA8, companion, uint32_t(kind2));
    Attach(base, object, companion);
    AttachedSpeed(base, route, object, companion);
    StartPhase(base, companion);
    CopyFrame(base, object, companion);
    ppc::Call(ctx, base, sub_82276290, simulation::kRaceWorldState, companion);
    const uint32_t own = LoadU32(base, companion + kObjectDefinition);
    const uint32_t own_variants = own != 0 ? LoadU8(base, own + kDefinitionVariants) : 0;
    StoreU8(base, companion + kObjectVariant,
            ppc::Call(ctx, base, sub_8232AB98, world, uint32_t(kKindCompanion), own_variants).u8());
    StoreU8(base, companion + kObjectCounter, counter2);
  }

  if (listed != 0) {
    const int32_t players = static_cast<int32_t>(LoadU32(base, kLocalPlayerCount));
    for (int32_t i = 0; i < players; ++i) {
      const uint32_t view = kViewStateMachines + kViewStateMachineSize * uint32_t(i);
      const uint32_t current = LoadU32(base, view + 4);
      if (current == 0 || LoadU64(base, current + 8) != kTrackingViewKey) continue;
      ppc::CallVirtualOffset(ctx, base, view, 12, 38u, LoadU32(base, object + kObjectId));
    }
  }
  ctx.r3.u64 = object;
}
