// Per-frame updates reached through the bodies' class tables: a kind-C participant's requests,
// driving steps and steering; a player's body with its controller rumble; and the nearest-player
// proximity update of a body.
#include <cmath>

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

// Globals.
constexpr uint32_t kViewStateMachines = 0x82873940;
constexpr uint32_t kViewStateMachineSize = 11920;
constexpr uint32_t kControllers = 0x82846670;
constexpr uint32_t kRegionLists = 0x82CDED20;
constexpr uint32_t kRegionListSize = 704;

// `PlayerRecordC` fields of the kind-C update.
constexpr uint32_t kReceived = 15488;
constexpr uint32_t kRequest2 = 15587;
constexpr uint32_t kModeRequest = 15588;
constexpr uint32_t kModeCode = 15592;
constexpr uint32_t kSetMark = 15596;
constexpr uint32_t kSetFlag = 15597;
constexpr uint32_t kSetWord = 15600;
constexpr uint32_t kDriveResult = 15632;
constexpr uint32_t kFallbackCount = 15712;
constexpr uint32_t kRequest1 = 15716;
constexpr uint32_t kStateByte = 15732;

uint32_t GameModeObject(const uint8_t* base) {
  return LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
}

}  // namespace

// The per-frame update of a kind-C body. r3 = the body, f1 = the frame time.
PPC_FUNC_IMPL(__imp__sub_8229D228) {
  const EntityRef body(ctx.r3.u32);
  const double dt = ctx.f1.f64;
  auto x = [&] { return LoadU32(base, body + 14656); };
  ppc::CallVirtualSlot(ctx, base, body.address(), 21);
  if (LoadU8(base, kParticipant.Load(base, body) + 15456) == 0) return;
  const uint32_t y = LoadU32(base, x() + 15724);
  StoreU8(base, body + 597, LoadU8(base, y + 1354) != 0 ? 1 : 0);
  ppc::GuestStackFrame frame(ctx, base, 128);
  const uint32_t scratch = frame.local();
  auto block_c = [&] {
    if (LoadU8(base, x() + kSetMark) != 0) StoreU8(base, body + 6824, 1);
    StoreU8(base, body + 6614, LoadU8(base, x() + kSetFlag) != 0 ? 1 : 0);
    StoreU32(base, body + 6820, LoadU32(base, x() + kSetWord));
  };
  auto drive = [&] {
    ctx.r3.u64 = body.address();
    ctx.r5.u64 = scratch;
    ctx.f1.f64 = dt;
    sub_8229D0D8(ctx, base);
    return ctx.r3.u8;
  };
  auto mode_step = [&] { return ppc::Call(ctx, base, sub_8223B5A0, body, scratch).u8(); };
  bool check = false;
  const bool held = LoadU8(base, body + 14660) != 0;
  if (LoadU8(base, x() + kRequest1) != 0) {
    StoreU8(base, x() + kRequest1, 0);
    ppc::Call(ctx, base, sub_8225A7C8, body);
    block_c();
    const bool m = LoadU8(base, x() + kModeRequest) != 0;
    const bool d = kHeld.Load(base, body) != 0;
    if (held) {
      if (!m) {
        StoreU8(base, body + 14660, 0);
        ppc::Call(ctx, base, sub_8225A7C8, body);
        drive();
        StoreU8(base, x() + kDriveResult, 0);
      }
    } else if (m && !d) {
      ppc::Call(ctx, base, sub_8227FBB8, kRaceGroupState, body,
                uint32_t{LoadU8(base, kParticipant.Load(base, body) + 15480)}, 0);
      mode_step();
      StoreU8(base, x() + kDriveResult, 0);
    } else if (m && d) {
      StoreU8(base, x() + kDriveResult, mode_step());
    } else if (!m && d) {
      ppc::Call(ctx, base, sub_8228ABB8, kRaceGroupState, uint32_t{kGroupId.Load(base, body)}, 0,
                0);
      ppc::CallVirtualSlot(ctx, base, body.address(), 3);
      ppc::Call(ctx, base, sub_8225A7C8, body);
      drive();
      StoreU8(base, x() + kDriveResult, 0);
    } else {
      StoreU8(base, x() + kDriveResult, drive());
    }
    check = true;
  } else if (LoadU8(base, x() + kRequest2) != 0) {
    if (!held) {
      StoreU8(base, x() + kRequest2, 0);
      ppc::Call(ctx, base, sub_8225A7C8, body);
      block_c();
      StoreU8(base, x() + kDriveResult, mode_step());
      check = true;
    }
  } else if (static_cast<int32_t>(LoadU32(base, x() + kFallbackCount)) >= 1 && !held) {
    ppc::Call(ctx, base, sub_8223A8D8, body);
  }
  if (check) {
    if (LoadU8(base, x() + kDriveResult) != 0 && LoadU8(base, x() + kStateByte) != 0) {
      ppc::Call(ctx, base, sub_8223A8D8, body);
    } else if (LoadU8(base, body + 14660) == 0) {
      StoreU32(base, x() + kFallbackCount, 0);
      ppc::Call(ctx, base, sub_8223A6C0, body, scratch);
    }
  }

  const bool ready = ppc::Call(ctx, base, sub_8223A798, body).u8() != 0;
  if (LoadU8(base, x() + kStateByte) != 0 && !ready) {
    StoreU8(base, x() + kStateByte, 0);
    ppc::Call(ctx, base, sub_8223B7A0, body);
  } else if (LoadU8(base, x() + kStateByte) == 0 && ready) {
    ppc::Call(ctx, base, sub_8223A6C0, body, x() + kReceived);
    StoreU8(base, x() + kStateByte, 1);
    ppc::Call(ctx, base, sub_8223B890, body);
    if (kHeld.Load(base, body) != 0 || LoadU8(base, x() + kModeRequest) != 0) {
      ppc::Call(ctx, base, sub_82297AD8, body);
    } else {
      ppc::Call(ctx, base, sub_82296958, body, 0, 0);
      ctx.r3.u64 = body.address();
      ctx.r5.u64 = 1;
      ctx.f1.f64 = kSpeed.Load(base, body);
      sub_822589B0(ctx, base);
    }
  }
  if (LoadU8(base, x() + kStateByte) != 0) ppc::Call(ctx, base, sub_8229C730, body, dt);
  if (kHeld.Load(base, body) != 0 || LoadU32(base, x() + kModeCode) == 3) return;
  const uint32_t settings = ppc::CallVirtualSlot(ctx, base, GameModeObject(base), 108).u32();
  ctx.r3.u64 = body.address();
  ctx.r4.u64 = LoadU32(base, x() + kModeCode);
  ctx.r5.u64 = 1;
  ctx.r6.u64 = x();
  ctx.f1.f64 = LoadF32(base, settings + 32);
  ctx.f2.f64 = LoadF32(base, settings + 36);
  sub_8225F9B8(ctx, base);
}

namespace {

// Rumble tuning of the player body update.
constexpr uint32_t kEffectId = 0x825E7F00;
constexpr uint32_t kEffectA = 0x825E7F04;
constexpr uint32_t kEffectB = 0x825E7F08;
constexpr uint32_t kEffectC = 0x825E7F0C;
constexpr uint32_t kMotorLow = 0x825E7F10;
constexpr uint32_t kMotorHigh = 0x825E7F14;
constexpr uint32_t kPointEffectA = 0x825E7F28;
constexpr uint32_t kPointEffectB = 0x825E7F2C;
constexpr uint32_t kPointEffectId = 0x82825D70;
constexpr uint32_t kWeightClass4 = 0x825E7F30;
constexpr uint32_t kWeightClass3 = 0x825E7F34;
constexpr uint32_t kWeightGroup2 = 0x825E7F38;
constexpr uint32_t kWeightGroup3 = 0x825E7F3C;
constexpr uint32_t kRumbleScale = 0x8203F018;
constexpr uint32_t kSpeedScale = 0x8203BE20;
constexpr uint32_t kEffectSpeed = 0x8203C540;
constexpr uint32_t kEvenSide = 0x8200D098;
constexpr uint32_t kPointEffectD = 0x8202C4F0;
constexpr uint32_t kBothMotors = 0xFFFF;

int SurfaceGroup(uint8_t code) {
  switch (code) {
    case 1:
    case 2:
    case 12:
    case 13:
      return 1;
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
      return 2;
    case 7:
    case 11:
    case 14:
    case 15:
    case 16:
    case 18:
    case 20:
      return 3;
    default:
      return 0;
  }
}

void Motor(PPCContext& ctx, uint8_t* base, uint32_t viewport, uint32_t motor, float strength) {
  ctx.r3.u64 = kControllers;
  ctx.r4.u64 = viewport;
  ctx.r6.u64 = motor;
  ctx.f1.f64 = strength;
  sub_8210F5E0(ctx, base);
}

void Effect(PPCContext& ctx, uint8_t* base, uint32_t mode, uint32_t viewport, uint32_t r8, float f1,
            float f2, float f3, float f4) {
  ctx.r3.u64 = kControllers;
  ctx.r4.u64 = mode;
  ctx.r5.u64 = viewport;
  ctx.r8.u64 = r8;
  ctx.r10.u64 = kBothMotors;
  ctx.f1.f64 = f1;
  ctx.f2.f64 = f2;
  ctx.f3.f64 = f3;
  ctx.f4.f64 = f4;
  sub_8210F560(ctx, base);
}

void StateEffect(PPCContext& ctx, uint8_t* base, uint32_t viewport) {
  Effect(ctx, base, LoadU32(base, kEffectId), viewport, 0, LoadF32(base, kEffectA),
         LoadF32(base, kZero), LoadF32(base, kEffectB), LoadF32(base, kEffectC));
}

}  // namespace

// The per-frame update of a player's body and its controller rumble. r3 = the body, f1 = the
// frame time.
PPC_FUNC_IMPL(__imp__sub_8229ECA0) {
  const EntityRef body(ctx.r3.u32);
  const double dt = ctx.f1.f64;
  const uint32_t player = LoadU32(base, body + 14720);
  const uint32_t viewport = LoadU32(base, player + 19168);
  if (LoadU8(base, kViewStateMachines + kViewStateMachineSize * viewport + 11914) != 0) return;
  if (LoadU32(base, player + 13520) == 3) {
    StoreU32(base, body + 24192, 0);
  } else {
    ppc::Call(ctx, base, sub_8233D330, body + 14736, viewport);
  }
  ppc::Call(ctx, base, LoadU8(base, player + 19176) != 0 ? sub_8229CD40 : sub_8229C730, body, dt);
  ppc::Call(ctx, base, sub_822820B0, body);
  ppc::CallVirtualSlot(ctx, base, body.address(), 21);

  const float zero = LoadF32(base, kZero);
  const float speed = kSpeed.Load(base, body);
  float sum = zero;
  for (int32_t i = 0; i < static_cast<int8_t>(kContactCount.Load(base, body)); ++i) {
    const uint32_t point = body + 1472 + 192 * static_cast<uint32_t>(i);
    if (LoadU8(base, point + 180) == 0) continue;
    const float n = static_cast<float>(static_cast<int8_t>(kContactCount.Load(base, body)));
    const float share = (speed * LoadF32(base, kRumbleScale)) / n;
    const uint32_t cls = LoadU32(base, point + 124);
    const bool weighted = cls == 3 || cls == 4;
    const float weight = cls == 3 ? LoadF32(base, kWeightClass3) : LoadF32(base, kWeightClass4);
    switch (SurfaceGroup(LoadU8(base, point + 177))) {
      case 1:
        if (weighted) sum = sum + (share * weight) * LoadF32(base, kHalf);
        break;
      case 2:
        if (weighted) sum = sum + share * weight;
        sum = sum + share * LoadF32(base, kWeightGroup2);
        break;
      case 3:
        if (weighted) sum = sum + share * weight;
        sum = sum + share * LoadF32(base, kWeightGroup3);
        break;
      default:
        break;
    }
    if (LoadU8(base, point + 178) != 0 &&
        speed * LoadF32(base, kSpeedScale) > LoadF32(base, kEffectSpeed)) {
      Effect(ctx, base, LoadU32(base, kPointEffectId), viewport, static_cast<uint32_t>(i & 1),
             LoadF32(base, kPointEffectA), LoadF32(base, (i & 1) ? kOne : kEvenSide),
             LoadF32(base, kPointEffectB), LoadF32(base, kPointEffectD));
      break;
    }
  }
  Motor(ctx, base, viewport, 1, sum);
  Motor(ctx, base, viewport, 2, sum);

  const uint32_t latch = body + 37281;
  if (LoadU32(base, kParticipant.Load(base, body) + 14804) != 1) {
    if (LoadU8(base, body + 6614) != 0) {
      if (LoadU8(base, latch) == 0) {
        StateEffect(ctx, base, viewport);
        StoreU8(base, latch, 1);
      }
    } else {
      StoreU8(base, latch, 0);
      float strength = zero;
      if (LoadU8(base, body + 6825) != 0) {
        if (LoadU8(base, body + 6826) == 0) {
          strength = LoadF32(base, kMotorLow);
        } else if (LoadU8(base, body + 6827) == 0) {
          strength = LoadF32(base, kMotorHigh);
        }
      }
      Motor(ctx, base, viewport, kBothMotors, strength);
    }
  }
  if (kHeld.Load(base, body) == 0 && ppc::Call(ctx, base, sub_82239C08, body).u8() != 0 &&
      speed * LoadF32(base, kSpeedScale) > LoadF32(base, kEffectSpeed)) {
    if (LoadU8(base, latch) == 0) {
      StateEffect(ctx, base, viewport);
      StoreU8(base, latch, 1);
      StoreU32(base, body + 24244, 0);
    }
  } else {
    StoreU8(base, latch, 0);
    StoreU32(base, body + 24244, 0);
  }
  ppc::Call(ctx, base, sub_82241650, body);
}

// The nearest-player proximity update of a body. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_8229AE58) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t record = LoadU32(base, body + kControlRecord);
  const int32_t kind = static_cast<int32_t>(LoadU32(base, record + 15328));
  const uint32_t transform = kMatrix.Load(base, body).address();
  const float zero = LoadF32(base, kZero), one = LoadF32(base, kOne);
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t answer = frame.local(0), place = frame.local(16);
  StoreF32(base, answer, zero);
  StoreF32(base, answer + 4, zero);
  StoreU8(base, answer + 8, 0);
  StoreU8(base, answer + 9, 0);
  StoreU8(base, answer + 10, 0);
  float best = LoadF32(base, 0x8200F9F4);
  uint32_t nearest = 0;
  uint8_t in_range, f1, f2;
  float a, b;

  if (kind == 0 && LoadU8(base, record + 19179) == 0) {
    a = b = one;
    in_range = f1 = f2 = 1;
  } else {
    StoreU32(base, body + 14668, 0);
    StoreF32(base, body + 14672, one);
    // One squared distance per player record; the array holds two.
    for (int32_t i = 0;
         i < static_cast<int32_t>(LoadU32(base, race_world::kParticipantCounts)) && i < 2; ++i) {
      const uint32_t player = race_world::kPlayerRecords + race_world::kPlayerRecordSize * i;
      // Slot 5 of the record's class table: r3 = a result area, r4 = the record; answers the
      // address of the player's position.
      const uint32_t p =
          ppc::CallAddress(ctx, base, ppc::VirtualSlot(base, player, 5), place, player).u32();
      const float dy = LoadF32(base, p + 4) - LoadF32(base, transform + 52);
      const float dz = LoadF32(base, p + 8) - LoadF32(base, transform + 56);
      const float dx = LoadF32(base, p) - LoadF32(base, transform + 48);
      float d = dy * dy;
      d = std::fmaf(dz, dz, d);
      d = std::fmaf(dx, dx, d);
      StoreF32(base, body + 14676 + 4 * i, d);
      const int32_t region =
          ppc::Call(ctx, base, sub_820C0170,
                    kRegionLists + kRegionListSize * static_cast<uint32_t>(i), transform + 48)
              .s32();
      if (region != -1 && d < best) {
        best = d;
        nearest = player;
      }
    }
    if (nearest != 0) {
      const int8_t slot = race_world::kRacerSlot.Load(base, race_world::PlayerRef(nearest));
      const uint32_t slot_body =
          LoadU32(base, kRaceWorldState + kSlotTable + 4 * static_cast<uint32_t>(slot));
      StoreU8(base, body + 626, static_cast<uint8_t>(LoadU32(base, slot_body + 37288)));
      for (uint32_t k = 0; k < 16; k += 4) {
        StoreU32(base, body + 608 + k, LoadU32(base, transform + 48 + k));
      }
      StoreU8(base, body + 625,
              ppc::Call(ctx, base, sub_820C0170,
                        kRegionLists + kRegionListSize * uint32_t{LoadU8(base, body + 626)},
                        transform + 48)
                  .u8());
    } else {
      StoreU8(base, body + 625, 255);
    }
    if (kind != 0 && kHeld.Load(base, body) != 0 &&
        ppc::Call(ctx, base, sub_82257C98, kRaceGroupState, uint32_t{kGroupId.Load(base, body)})
                .u8() != 0) {
      best = zero;
    }
    ctx.r3.u64 = body.address();
    ctx.r4.u64 = nearest;
    ctx.r6.u64 = answer;
    ctx.f1.f64 = best;
    sub_82233620(ctx, base);
    a = LoadF32(base, answer);
    b = LoadF32(base, answer + 4);
    in_range = LoadU8(base, answer + 8);
    f1 = LoadU8(base, answer + 9);
    f2 = LoadU8(base, answer + 10);
    if (kind != 0 && nearest != 0 && LoadU32(base, record + 18256) == 1) {
      const float own = ppc::Call(ctx, base, sub_820D0018, record + 13488).f32();
      const float theirs = ppc::Call(ctx, base, sub_820D0018, nearest + 13488).f32();
      if (own - theirs < LoadF32(base, 0x8200F978)) f1 = f2 = 0;
    }
  }

  uint8_t g;
  if (LoadU8(base, record + 14600) != 0) {
    g = 1;
  } else if (LoadU8(base, record + 18269) != 0 || LoadU8(base, record + 15955) == 0) {
    g = 0;
  } else {
    g = f2;
  }
  StoreU8(base, record + 18269, 0);
  if (in_range != 0) {
    StoreF32(base, record + 16380, one - a);
    StoreU8(base, record + 17560, a != one ? 1 : 0);
    StoreF32(base, body + 6888,
             LoadU8(base, record + 14600) != 0
                 ? LoadF32(base, 0x82010C20)
                 : std::fmaf(b, LoadF32(base, 0x8203E52C), LoadF32(base, 0x82010C20)));
  } else {
    StoreF32(base, record + 16380, zero);
    StoreU8(base, record + 17560, 1);
    StoreU32(base, body + 6888, LoadU32(base, 0x82000C20));
  }
  uint8_t flags = kResponseFlags.Load(base, body);
  if (f1 == 0) flags |= 0x02;
  if (LoadU8(base, body + 14660) != 0 && in_range != 0) {
    StoreU8(base, body + 14660, 0);
  } else if (g == 0) {
    flags |= 0x38;
  } else if (LoadU8(base, record + 15956) == 0) {
    flags |= 0x08;
  }
  kResponseFlags.Store(base, body, flags);
  if (in_range == LoadU8(base, body + 14657)) return;
  ppc::Call(ctx, base, in_range != 0 ? sub_822989E8 : sub_8228F430, body);
}
