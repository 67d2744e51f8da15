// A player object's countdown, run down by the frame time step at the global rate; on expiry
// the object's method is called and the game object is told the player's view and category.
#include <cmath>

#include "game/simulation/sim_entity.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kSpent = 0x8200D098;
// Globals.
constexpr uint32_t kWorldData = 0x82AB6F80;
constexpr uint32_t kCountdownRate = 0x82AB6F9C;  // s32
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kNotifyHolder = 0x828BA538;

// Player object fields.
constexpr uint32_t kKindIndex = 6916;
constexpr uint32_t kPlayerRecordRef = 14720;
constexpr uint32_t kCountdownStart = 24228;
constexpr uint32_t kCountdownValue = 24232;
constexpr uint32_t kCountdownExtra = 24236;
constexpr uint32_t kCountdownLatch = 37285;
constexpr uint32_t kCountdown = 37312;
// The player record's view index.
constexpr uint32_t kViewIndex = 19168;

}  // namespace

// r3 = player object.
PPC_FUNC_IMPL(__imp__sub_82241650) {
  const EntityRef p(ctx.r3.u32);
  const float z = LoadF32(base, kZero);
  float t = LoadF32(base, p + kCountdown);
  if (t == z) return;
  if (kHeld.Load(base, p) == 0) {
    StoreF32(base, p + kCountdown, z);
    StoreF32(base, p + kCountdownValue, z);
    StoreF32(base, p + kCountdownExtra, z);
    StoreU32(base, p + kCountdownStart, LoadU32(base, kSpent));
    StoreU8(base, p + kCountdownLatch, 0);
    return;
  }
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kWorldData).f32();
  const float k = static_cast<float>(static_cast<int32_t>(LoadU32(base, kCountdownRate)));
  t = std::fmaf(-k, dt, t);
  StoreF32(base, p + kCountdown, t);
  if (!(t <= z)) return;
  StoreF32(base, p + kCountdown, z);
  StoreU32(base, p + kCountdownStart, LoadU32(base, kRaceClock));
  StoreU8(base, p + kCountdownLatch, 0);
  ppc::CallVirtualOffset(ctx, base, p.address(), 88,
                         static_cast<double>(LoadF32(base, p + kCountdownValue)));
  const uint32_t v = LoadU32(base, p + kKindIndex);
  const uint32_t category = v <= 3 ? 0 : (v <= 9 ? 1 : 4);
  const uint32_t view = LoadU32(base, LoadU32(base, p + kPlayerRecordRef) + kViewIndex);
  const uint32_t n = LoadU32(base, LoadU32(base, kNotifyHolder) + 4);
  ppc::CallVirtualOffset(ctx, base, n, 224, view, category);
}
