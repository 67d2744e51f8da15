// Impact effect levels: each impact class has three levels tried in order, each with its own
// effect resource, approach-speed threshold and last firing time, so that a level fires at most
// once per spacing interval.
#include <cmath>

#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

struct ImpactLevel;
struct ImpactEffectSet;
struct ImpactEffectTable;
constexpr Field<ImpactLevel, uint32_t> kLevelClass{0x0};
constexpr Field<ImpactLevel, uint32_t> kLevelIndex{0x4};
constexpr Field<ImpactLevel, uint32_t> kLevelHandle{0x8};
constexpr Field<ImpactLevel, float> kLevelFiredAt{0xC};
constexpr uint32_t kSetLevels = 0x4, kLevelSize = 16, kLevelsPerSet = 3;
constexpr uint32_t kSetSize = 0x34;
constexpr uint32_t kClassSets = 0x68;
constexpr uint32_t kClassCount = 41;
// Set of each class byte: 0 none, 1 the set of class 0, 2 the set of class 1.
constexpr uint8_t kClassSet[kClassCount] = {0, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
                                            2, 0, 2, 1, 2, 0, 1, 2, 0, 1, 1, 0, 1, 0,
                                            1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Game data.
constexpr uint32_t kLevelTable = 0x825E206C;  // 8-byte entries: resource id, threshold
constexpr uint32_t kLevelEntrySize = 8;
constexpr uint32_t kSmallestSpeedSquared = 0x825E209C;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kSpacing = 0x82002C04;
constexpr uint32_t kContactNormal = 0x10, kContactClass = 0x31;

uint32_t LevelEntry(uint32_t set_class, uint32_t level) {
  return kLevelTable + kLevelEntrySize * (3 * set_class + level);
}

}  // namespace

// Builds the table: the two sets with their levels, and the set of each class byte.
// r3 = table.
PPC_FUNC_IMPL(__imp__sub_820B5B80) {
  const uint32_t table = ctx.r3.u32;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t set = table + kSetSize * i;
    StoreU32(base, set, i);
    for (uint32_t k = 0; k < kLevelsPerSet; ++k) {
      const GuestRef<ImpactLevel> level(set + kSetLevels + kLevelSize * k);
      kLevelClass.Store(base, level, i);
      kLevelIndex.Store(base, level, k);
    }
  }
  for (uint32_t c = 0; c < kClassCount; ++c) {
    const uint32_t set = kClassSet[c] == 0 ? 0 : table + kSetSize * (kClassSet[c] - 1);
    StoreU32(base, table + kClassSets + 4 * c, set);
  }
}

// Resolves the effect resources of a set's levels and clears their firing times; answers 1.
// r3 = set.
PPC_FUNC_IMPL(__imp__sub_820B5A38) {
  const uint32_t set = ctx.r3.u32;
  for (uint32_t k = 0; k < kLevelsPerSet; ++k) {
    const GuestRef<ImpactLevel> level(set + kSetLevels + kLevelSize * k);
    kLevelFiredAt.Store(base, level, LoadF32(base, image::kZeroFloat));
    const uint32_t entry = LevelEntry(kLevelClass.Load(base, level), kLevelIndex.Load(base, level));
    kLevelHandle.Store(base, level, ppc::Call(ctx, base, sub_821532E8, entry).u32());
  }
  ctx.r3.u64 = 1;
}

// The first level whose threshold the approach speed reaches, or 0.
// r3 = set, r4 = point velocity, r5 = contact normal.
PPC_FUNC_IMPL(__imp__sub_820B5AC8) {
  const uint32_t set = ctx.r3.u32, v = ctx.r4.u32, n = ctx.r5.u32;
  const float vx = LoadF32(base, v), vy = LoadF32(base, v + 4), vz = LoadF32(base, v + 8);
  const float s = std::fmaf(vz, vz, std::fmaf(vx, vx, vy * vy));
  ctx.r3.u64 = 0;
  if (s < LoadF32(base, kSmallestSpeedSquared)) return;
  const float along =
      (vz * LoadF32(base, n + 8) + vy * LoadF32(base, n + 4)) + vx * LoadF32(base, n);
  const float d = -along;
  if (!(d > LoadF32(base, image::kZeroFloat))) return;
  const uint32_t set_class = LoadU32(base, set);
  for (uint32_t k = 0; k < kLevelsPerSet; ++k) {
    if (d >= LoadF32(base, LevelEntry(set_class, k) + 4)) {
      ctx.r3.u64 = set + kSetLevels + kLevelSize * k;
      return;
    }
  }
}

// Fires a level at the contact point unless it fired within the spacing interval.
// r3 = level, r4 = contact.
PPC_FUNC_IMPL(__imp__sub_820B59C8) {
  const GuestRef<ImpactLevel> level(ctx.r3.u32);
  const uint32_t contact = ctx.r4.u32;
  const uint32_t handle = kLevelHandle.Load(base, level);
  if (handle == 0) return;
  const float clock = LoadF32(base, kWorldClock);
  if (clock - LoadF32(base, kSpacing) < kLevelFiredAt.Load(base, level)) return;
  const uint32_t instance = ppc::Call(ctx, base, sub_821834C8, handle, 1u).u32();
  if (instance != 0) ppc::Call(ctx, base, sub_8216E410, instance, contact);
  kLevelFiredAt.Store(base, level, clock);
}

// A body's contact: fires the level its approach speed picks in its class's set.
// r3 = table, r4 = contact, r5 = body.
PPC_FUNC_IMPL(__imp__sub_820B5C80) {
  const uint32_t table = ctx.r3.u32, contact = ctx.r4.u32, body = ctx.r5.u32;
  const uint8_t impact_class = LoadU8(base, contact + kContactClass);
  // Class bytes past the table have no impact effect.
  if (impact_class >= kClassCount) return;
  const uint32_t set = LoadU32(base, table + kClassSets + 4 * impact_class);
  if (set == 0) return;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t velocity = frame.local(0);
  ppc::Call(ctx, base, sub_820A5CE0, velocity, body, contact);
  const uint32_t level =
      ppc::Call(ctx, base, sub_820B5AC8, set, velocity, contact + kContactNormal).u32();
  if (level != 0) ppc::Call(ctx, base, sub_820B59C8, level, contact);
}
