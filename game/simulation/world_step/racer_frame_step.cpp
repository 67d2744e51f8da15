// The per-frame step of a racer body: its fixed order of movement, contact and driving routines,
// the derived tuning values, and the upside-down and position notices.
#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kTimerLimit = 0x820117C0;
constexpr uint32_t kCountDownFloor = 0x8203F364;
constexpr uint32_t kUpsideDown = 0x820063D4;
// Globals.
constexpr uint32_t kNoticeCode = 15;
constexpr uint32_t kPositionNoticeKind = 38;

}  // namespace

// r3 = the racer body, f1 = the frame time.
PPC_FUNC_IMPL(__imp__sub_8229C730) {
  const EntityRef body(ctx.r3.u32);
  const double dt = ctx.f1.f64;
  const uint32_t record = kParticipant.Load(base, body);
  if (LoadU8(base, record + 15456) == 0) return;
  if (kHeld.Load(base, body) != 0) {
    ppc::Call(ctx, base, sub_82287CE8, body + 6960, dt);
    ppc::Call(ctx, base, sub_82299FE8, body, dt);
    return;
  }
  ppc::Call(ctx, base, sub_822462C0, body);
  if (LoadU8(base, body + 6903) != 0) {
    if (LoadF32(base, kRaceClock) - LoadF32(base, body + 6892) > LoadF32(base, kTimerLimit)) {
      StoreU8(base, body + 6903, 0);
    } else {
      kResponseFlags.Store(base, body, kResponseFlags.Load(base, body) | 0x10);
    }
  }
  if (LoadU8(base, kOnline) != 0) ppc::Call(ctx, base, sub_82241B60, body);
  const int32_t kind = race_world::kParticipantKind.Load(base, race_world::PlayerRef(record));
  ppc::Call(ctx, base, sub_82239860, body, 0, kind == 0 ? 1 : 0);
  ppc::CallVirtualSlot(ctx, base, body.address(), 18);
  const uint32_t mode = (kind == 1 || (kind == 0 && LoadU8(base, record + 19176) != 0))
                            ? LoadU8(base, body + 14659)
                            : 0;
  ppc::Call(ctx, base, sub_82239720, body, mode, uint32_t{LoadU8(base, record + 15227)});

  bool two = kind == 0;
  if (kind == 2) {
    const uint32_t object = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
    if (object != 0) {
      const uint32_t settings = ppc::CallVirtualSlot(ctx, base, object, 108).u32();
      two = LoadU32(base, settings + 16) == 1;
    }
  }
  const float p = LoadF32(base, 0x825F9004), a = LoadF32(base, 0x825F9008),
              b = LoadF32(base, 0x825F900C), c = LoadF32(base, 0x825F9010);
  StoreF32(base, 0x82AA54C8, b * b);
  StoreF32(base, 0x82AA54CC, p * p);
  StoreF32(base, 0x82AA54D0, b - c);
  StoreF32(base, 0x82AA54D8, p - a);
  StoreF32(base, 0x82AA8BFC, c * c);
  StoreF32(base, 0x82AA8C10, a * a);
  for (uint32_t offset : {5508u, 5516u, 5520u}) StoreU32(base, body + offset, 0);
  ctx.r3.u64 = body.address();
  ctx.r5.u64 = two ? 1 : 0;
  ctx.f1.f64 = dt;
  sub_8229A0F8(ctx, base);

  if (!(LoadF32(base, body + 6880) < LoadF32(base, kCountDownFloor))) {
    StoreF32(base, body + 6880, LoadF32(base, body + 6880) - static_cast<float>(dt));
  }
  const uint32_t state = LoadU32(base, body + 2664);
  const uint32_t counts = LoadU32(base, LoadU32(base, body + 2660) + 128);
  for (int32_t i = 0; i < static_cast<int8_t>(LoadU8(base, counts + 8)); ++i) {
    if (LoadU8(base, state + 2690 + i) == 2) {
      ppc::Call(ctx, base, sub_82286868, body, i);
      ppc::Call(ctx, base, sub_82285020, body, i, dt);
    }
  }
  ppc::Call(ctx, base, sub_820BCF10, record);
  ppc::Call(ctx, base, sub_82258868, body);
  ppc::Call(ctx, base, sub_822393E8, body, uint32_t{LoadU8(base, record + 15459)},
            LoadU32(base, record + 14804) == 0 ? 1 : 0);

  const uint32_t transform = kMatrix.Load(base, body).address();
  if (LoadF32(base, transform + 20) < LoadF32(base, kUpsideDown) && kKind.Load(base, body) != 3 &&
      (kResponseFlags.Load(base, body) & 0x20) == 0) {
    ppc::Call(ctx, base, sub_8227FB28, kRaceGroupState, body, kNoticeCode, 0, 0, 0, 0, 0);
  }
  ppc::Call(ctx, base, sub_82278510, body);
  if (LoadU8(base, body + 604) != 0 && (kind == 0 || kind == 1)) {
    ppc::GuestStackFrame frame(ctx, base, 48);
    const uint32_t notice = frame.local();
    for (uint32_t k = 0; k < 16; k += 4)
      StoreU32(base, notice + k, LoadU32(base, transform + 48 + k));
    StoreU32(base, notice + 16, kPositionNoticeKind);
    for (uint32_t k = 20; k < 36; k += 4) StoreU32(base, notice + k, 0);
    StoreU8(base, notice + 36, 0);
    StoreU8(base, notice + 37, 1);
    StoreU8(base, notice + 38, 0);
    ppc::Call(ctx, base, sub_8227FB28, kRaceGroupState, body, kNoticeCode, 0, 0, 0, notice, 1);
  }
}
