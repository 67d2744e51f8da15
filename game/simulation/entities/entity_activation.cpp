// Activation of a dormant world entity: a touched kind-6 id entry gets a live record from the pool
// of 128 active entity records, set up from the entry, and the entry is re-bound to it as kind 7.
// A full pool gives up its cheapest evictable record unless eviction is switched off.
#include "game/simulation/race_world_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;

namespace {

constexpr uint32_t kEvictionLimit = 0x8203F108;  // image constant: keys at or above it stay
constexpr uint32_t kResourceService = 0x82CCB1B0;
constexpr uint32_t kInUseBitmap = 1874440;  // 4 words, record i is bit (i & 31) of word i / 32

// Active entity record fields.
constexpr uint32_t kResetWordPointer = 512;
constexpr uint32_t kHeldByte = 599;
constexpr uint32_t kActiveByte = 600;
constexpr uint32_t kResourceHandle = 640;
constexpr uint32_t kEvictionKey = 644;
constexpr uint32_t kStateByte = 1904;

// Id entry of a dormant entity.
constexpr uint32_t kDormantTransform = 0;
constexpr uint32_t kDormantWord4 = 4;
constexpr uint32_t kDormantPlacement = 8;

constexpr int32_t kNone = -1;

// The record a full pool gives up: among records with a resource handle that are not held, the
// smallest key below the limit, the first of equals. None when no record qualifies.
int32_t EvictionChoice(const uint8_t* base, WorldRef world) {
  float best = LoadF32(base, kEvictionLimit);
  int32_t chosen = kNone;
  for (uint32_t j = 0; j < kActiveEntities.count; ++j) {
    const uint32_t record = kActiveEntities.At(world, j);
    if (LoadU32(base, record + kResourceHandle) == 0 || LoadU8(base, record + kHeldByte) != 0)
      continue;
    const float key = LoadF32(base, record + kEvictionKey);
    if (key < best) {
      best = key;
      chosen = static_cast<int32_t>(j);
    }
  }
  return chosen;
}

}  // namespace

// r3 = the race world state, r4 = the touched id entry, r5 = the owner index. r3 = 1 when a
// record was activated, 0 when the pool could not make room.
PPC_FUNC_IMPL(__imp__sub_82280E98) {
  const WorldRef world(ctx.r3.u32);
  const uint32_t entry = ctx.r4.u32;
  const uint32_t owner = ctx.r5.u32;
  const uint32_t bitmap = world.address() + kInUseBitmap;

  int32_t i = ppc::Call(ctx, base, sub_8226ACF0, bitmap).s32();
  // Anything outside the pool counts as "all taken", so a stray answer never indexes past it.
  if (i < 0 || i >= static_cast<int32_t>(kActiveEntities.count)) {
    if (kStepInProgress.Load(base, world) != 0) {  // eviction switched off
      ctx.r3.u64 = 0;
      return;
    }
    i = EvictionChoice(base, world);
    // No record may be evicted: the pool cannot make room, as when eviction is off.
    if (i == kNone) {
      ctx.r3.u64 = 0;
      return;
    }
    const uint32_t victim = kActiveEntities.At(world, static_cast<uint32_t>(i));
    ppc::Call(ctx, base, sub_820BC6D0, kResourceService, LoadU32(base, victim + kResourceHandle));
  }
  const uint32_t index = static_cast<uint32_t>(i);
  const uint32_t word = bitmap + 4 * (index / 32);
  StoreU32(base, word, LoadU32(base, word) | (1u << (index & 31)));

  const uint32_t record = kActiveEntities.At(world, index);
  ppc::Call(ctx, base, sub_82278038, record, LoadU32(base, entry + kDormantPlacement),
            LoadU32(base, entry + kDormantTransform), LoadU32(base, entry + kDormantWord4), owner);
  StoreU32(base, LoadU32(base, record + kResetWordPointer), 0xFFFFFFFFu);
  StoreU8(base, record + kStateByte, 5);
  StoreU8(base, record + kActiveByte, 1);
  ppc::Call(ctx, base, sub_8224F110, kIdTable.In(world).address(), entry, index & 0xFFu, record);
  ctx.r3.u64 = 1;
}
