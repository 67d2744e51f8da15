// Small per-player rules: the second player's controller claim, the gate side test, the meter's
// level step-down, the racer text line refresh and the player record notice to the view state
// machines.
#include <cmath>

#include "game/world/common/meter.h"
#include "game/world/racers/player_record.h"
#include "game/world/rules/segment_levels.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kControllers = 0x82846670;
constexpr uint32_t kPlayerMode = 0x825E6870;
constexpr uint32_t kSessionKind = 0x82A52E8C, kSessionSub = 0x82A52E94;
constexpr uint32_t kPolledPort = 2440;

constexpr uint32_t kEpsilon = 0x8200D594;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOneF64 = 0x8200ED18, kHalfF64 = 0x8200ED20;

constexpr uint32_t kNameList = 0x82879690;

constexpr uint32_t kViewportCount = 0x82CE000C;
constexpr int32_t kViewStateMachineCount = 2;
constexpr uint32_t kViewNoticeSlot = 3;
constexpr uint32_t kPlayerNotice = 25;

struct Vec {
  float x, y, z;
};
Vec LoadVec(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}
Vec Cross(Vec p, Vec q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
float LengthSquared(Vec v) { return (v.y * v.y + v.z * v.z) + v.x * v.x; }

}  // namespace

// Player slot 1's controller in the two-player mode. r3 := 1 when the mode needs no more or slot
// 1 has one, 0 otherwise.
PPC_FUNC_IMPL(__imp__sub_820C6CF0) {
  uint32_t mode = LoadU32(base, kPlayerMode);
  const uint32_t sub = LoadU32(base, kSessionSub);
  if (LoadU32(base, kSessionKind) == 2 && (sub == 2 || sub == 4)) mode = 0;
  if (mode == 0) {
    ppc::Call(ctx, base, sub_82104600, kControllers, 0u);
    ctx.r3.u64 = 1;
    return;
  }
  if (mode != 1) {
    ctx.r3.u64 = 0;
    return;
  }
  if (ppc::Call(ctx, base, sub_82104600, kControllers, 1u).u8() != 0xFF) {
    ctx.r3.u64 = 1;
    return;
  }
  ppc::Call(ctx, base, sub_821156B8, kControllers, 1u);
  const int8_t found = static_cast<int8_t>(LoadU8(base, kControllers + kPolledPort));
  const uint8_t first = ppc::Call(ctx, base, sub_82104600, kControllers, 0u).u8();
  if (first == static_cast<uint8_t>(found) || found == -1) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::Call(ctx, base, sub_821045E8, kControllers, 1u, static_cast<int32_t>(found));
  ctx.r3.u64 = 1;
}

// r4 = gate record (vectors a at +0, b at +32, c at +48), r5 = vector: r3 := 1 when the vector
// points against the gate's side normal.
PPC_FUNC_IMPL(__imp__sub_820C7280) {
  const uint32_t gate = ctx.r4.u32;
  const Vec a = LoadVec(base, gate), b = LoadVec(base, gate + 32), c = LoadVec(base, gate + 48);
  const Vec v = LoadVec(base, ctx.r5.u32);
  Vec n = Cross(b, a);
  if (LengthSquared(n) < LoadF32(base, kEpsilon)) n = Cross(b, c);
  const Vec m = Cross(n, b);
  const float r =
      ppc::ReciprocalSqrt(LengthSquared(m), 2, LoadF64(base, kOneF64), LoadF64(base, kHalfF64));
  const Vec u{m.x * r, m.y * r, m.z * r};
  const float d = std::fmaf(v.z, u.z, std::fmaf(v.y, u.y, v.x * u.x));
  ctx.r3.u64 = d < LoadF32(base, kZero) ? 1 : 0;
}

// r3 = a player's segment timer: one level down with that level's values, the remaining time
// held to the new full time.
PPC_FUNC_IMPL(__imp__sub_820C59E8) {
  const race_world::MeterRef t(ctx.r3.u32);
  const int32_t n = race_world::kTopLevel.Load(base, t);
  if (n < 1) return;
  segment_levels::LoadLevel(base, t, static_cast<uint32_t>(n - 1));
  const float top = race_world::kMaxCharge.Load(base, t);
  if (race_world::kCharge.Load(base, t) > top) race_world::kCharge.Store(base, t, top);
}

// r3 = a racer's text line record: its display fields refreshed, then the line drawn.
PPC_FUNC_IMPL(__imp__sub_820C6DE8) {
  const uint32_t r = ctx.r3.u32;
  StoreU32(base, r + 1024, LoadU32(base, kZero));
  StoreU32(base, r + 1028, LoadU32(base, kZero));
  StoreU8(base, r + 1040, static_cast<uint8_t>(LoadU32(base, r + 4484)));
  StoreU32(base, r + 1016, LoadU32(base, r));
  const uint32_t value =
      ppc::Call(ctx, base, sub_822D2810, kNameList, LoadU64(base, r + 544)).u32();
  StoreU8(base, r + 1042, static_cast<uint8_t>(value));
  ppc::Call(ctx, base, sub_820AD618, r);
}

// r3 = player record: marked, and told to every active view state machine with its slot.
PPC_FUNC_IMPL(__imp__sub_820D3928) {
  const race_world::PlayerRef p(ctx.r3.u32);
  StoreU8(base, p.address() + 15220, 1);
  race_world::kStampsSuppressed.Store(base, p, 0);
  ppc::GuestStackFrame frame(ctx, base, 16);
  StoreU32(base, frame.local(),
           static_cast<uint32_t>(static_cast<int32_t>(race_world::kRacerSlot.Load(base, p))));
  // Only two view state machines exist, whatever the viewport count says.
  for (int32_t i = 0;
       i < static_cast<int32_t>(LoadU32(base, kViewportCount)) && i < kViewStateMachineCount; ++i) {
    const uint32_t machine = race_world::kViewStateMachines +
                             race_world::kViewStateMachineSize * static_cast<uint32_t>(i);
    ppc::CallVirtualSlot(ctx, base, machine, kViewNoticeSlot, kPlayerNotice, frame.local());
  }
}
