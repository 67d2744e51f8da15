// Per-frame updates of bodies: the player body's regular chain with its contact query and event
// checks, the settling update with its sub-steps, rest counting and timers, and the racer body
// step with optional sub-steps.
#include <cmath>
#include <vector>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kMovingLimit = 0x82009594;  // also restores the frame time
constexpr uint32_t kForceLimit = 0x8200ED80;
constexpr uint32_t kStateScale = 0x8203CF58;
constexpr uint32_t kSpeedForce = 0x8200D098;  // also the incident timer's reset value
constexpr uint32_t kContinueSpeed = 0x8200F9B8;
constexpr uint32_t kRestDamp = 0x8203C6D4;
constexpr uint32_t kLoadLimit = 0x820117C8;
constexpr uint32_t kNormalLimit = 0x8203F348;
constexpr uint32_t kSpinDamp = 0x8203BEE4;
constexpr uint32_t kMassScale = 0x8203CF50;
constexpr uint32_t kGroupStart = 0x8200F9B0;
// Tuning floats.
constexpr uint32_t kRestSpin = 0x825F9288;
constexpr uint32_t kIncidentScale = 0x825F9160;
constexpr uint32_t kRestLimit = 0x825F8963;  // signed byte
// Globals.
constexpr uint32_t kSettingsSlot = 108;

// Body fields.
constexpr uint32_t kDamageState = 2664;
constexpr uint32_t kPartRecord = 2660;
constexpr uint32_t kPoints = 1472;
constexpr uint32_t kPointSize = 192;
constexpr EntityField<uint8_t> kAtRest{597};
constexpr EntityField<int8_t> kRestCount{6337};

void ScaleFloats(uint8_t* base, uint32_t first, uint32_t count, float k) {
  for (uint32_t i = 0; i < count; ++i)
    StoreF32(base, first + 4 * i, LoadF32(base, first + 4 * i) * k);
}
void StoreZeros(uint8_t* base, EntityRef body, std::initializer_list<uint32_t> offsets) {
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t offset : offsets) StoreU32(base, body + offset, zero);
}
void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

// Whether any player body is settling, and the state record's previous-frame copies.
void PlayerScanAndCopies(PPCContext& ctx, uint8_t* base, uint32_t state) {
  bool settling = false;
  const int32_t players = static_cast<int32_t>(LoadU32(base, race_world::kParticipantCounts));
  const int32_t created = kCreatedCount1.Load(base, kRaceWorldState);
  for (int32_t i = 0; i < players; ++i) {
    if (i < created && i < static_cast<int32_t>(kKind1Bodies.count) &&
        LoadU8(base, kKind1Bodies.At(kRaceWorldState, static_cast<uint32_t>(i)) + 599) != 0) {
      settling = true;
      break;
    }
  }
  Copy(base, state + 384, state, 384);
  Copy(base, state + 1280, state + 768, 512);
  if (settling) ppc::Call(ctx, base, sub_8228D000, state + 2048);
}

uint32_t SettingsRecord(PPCContext& ctx, uint8_t* base) {
  const uint32_t object = LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
  if (object == 0) return 0;
  return ppc::CallVirtualSlot(ctx, base, object, kSettingsSlot).u32();
}

}  // namespace

// The per-frame update of a player's body. r3 = the body, f1 = the frame time.
PPC_FUNC_IMPL(__imp__sub_82299418) {
  const EntityRef body(ctx.r3.u32);
  const double dt = ctx.f1.f64;
  if (kHeld.Load(base, body) != 0) {
    ppc::Call(ctx, base, sub_822981E0, body, dt);
    return;
  }
  const uint32_t state = LoadU32(base, body + kDamageState);
  StoreZeros(base, body, {6564, 6552, 6548, 6544});
  StoreU8(base, state + 12893, 0);
  ppc::Call(ctx, base, sub_82239720, body, 0, 0);
  ctx.r3.u64 = body + 20256;
  ctx.r5.u64 = body.address();
  ctx.r6.u64 = body + 6536;
  ctx.f1.f64 = dt;
  sub_820E9938(ctx, base);
  StoreU8(base, state + 12893, LoadU8(base, state + 12893) | 2);
  ppc::Call(ctx, base, sub_82239860, body, 1, 0);
  ppc::CallVirtualSlot(ctx, base, body.address(), 18);
  ppc::Call(ctx, base, sub_82273978, body, dt);
  StoreU8(base, body + 602, 0);
  kMarkRequest.Store(base, body, 0);

  if (ppc::Call(ctx, base, sub_82295848, body).u32() != 0) {
    StoreU32(base, body + 6820, 3);
    kMarkRequest.Store(base, body, 1);
    return;
  }
  ppc::Call(ctx, base, sub_82243DD8, body);
  ppc::Call(ctx, base, sub_82293850, body, dt);
  if (kSpeed.Load(base, body) < LoadF32(base, kHalf) &&
      !(LoadF32(base, body + 6544) > LoadF32(base, kForceLimit))) {
    StoreZeros(base, body, {176, 180, 184, 188, 240, 248});
  }
  ppc::Call(ctx, base, sub_82279888, body, dt);
  PlayerScanAndCopies(ctx, base, state);

  const uint32_t parts = LoadU32(base, body + kPartRecord);
  for (int32_t i = 0; i < static_cast<int8_t>(LoadU8(base, LoadU32(base, parts + 128) + 8)); ++i) {
    if (LoadU8(base, state + 2690 + i) == 2) {
      ppc::Call(ctx, base, sub_82286868, body, i);
      ppc::Call(ctx, base, sub_82285020, body, i, dt);
    }
  }
  StoreU32(base, parts + 148, LoadU32(base, kSpeed.at(body)));
  StoreU32(base, state + 12932, LoadU32(base, body + 6732));
  StoreU32(base, state + 12936,
           static_cast<uint32_t>(
               ppc::TruncToS32(LoadF32(base, body + 6708) * LoadF32(base, kStateScale))));
  StoreU8(base, state + 12940, LoadU8(base, body + 4376));
  const uint32_t mode = LoadU32(base, body + 6820);
  StoreU8(base, state + 12942, mode == 1 || mode == 2 ? 1 : 0);
  StoreU8(base, state + 12941, LoadU8(base, body + 6612));
  StoreU8(base, state + 12943, LoadU8(base, body + 6614));
  ppc::Call(ctx, base, sub_822393E8, body, 0, 0);

  const float elapsed = LoadF32(base, kRaceClock) - LoadF32(base, body + 20328);
  if (LoadU8(base, body + 20364) != 0) {
    ctx.r3.u64 = body.address();
    ctx.f2.f64 = elapsed;
    sub_82234310(ctx, base);
  } else {
    Copy(base, body + 20192, kMatrix.Load(base, body).address(), 64);
  }
  if (elapsed > LoadF32(base, body + 20332)) {
    ppc::Call(ctx, base, sub_822957A8, body);
    return;
  }
  const race_world::PlayerRef record(
      ppc::Call(ctx, base, sub_8232DA90, kWorldData, int32_t{kOwnerSlot.Load(base, body)}).u32());
  if (race_world::kParticipantKind.Load(base, record) == 2) return;
  const uint32_t own = kMatrix.Load(base, body).address() + 48;
  const uint32_t followed = LoadU32(base, LoadU32(base, body + 20320) + 516) + 48;
  const float dy = LoadF32(base, followed + 4) - LoadF32(base, own + 4);
  const float dz = LoadF32(base, followed + 8) - LoadF32(base, own + 8);
  const float dx = LoadF32(base, followed) - LoadF32(base, own);
  const float distance = std::sqrt(dy * dy + dz * dz + dx * dx);
  if (distance > LoadF32(base, body + 20336)) ppc::Call(ctx, base, sub_822957A8, body);
}

// The contact query of a player's body. r3 = the body. Answers the hit count.
PPC_FUNC_IMPL(__imp__sub_82295848) {
  const EntityRef body(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 256 + 64);
  const uint32_t query = frame.local();
  Copy(base, query, body + 112, 64);
  for (uint32_t j = 0; j < 7; ++j) {
    for (uint32_t k = 0; k < 12; k += 4)
      StoreU32(base, query + 64 + 16 * j + k, LoadU32(base, kZero));
  }
  Copy(base, query + 176, body + 464, 32);
  StoreU32(base, query + 208, 0);
  StoreU32(base, query + 212, 0);
  StoreU32(base, query + 216, body.address());
  StoreU8(base, query + 221, 0);

  const uint32_t list = LoadU32(base, body + 512);
  for (int32_t k = 0; k < static_cast<int32_t>(LoadU32(base, list)); ++k) {
    ppc::Call(ctx, base, sub_822380B8, body,
              LoadU32(base, list + 4) + 64 * static_cast<uint32_t>(k),
              LoadU32(base, list + 8) + 2 * static_cast<uint32_t>(k), query);
  }
  StoreU32(base, body + 408, 0);
  const int8_t slot = kOwnerSlot.Load(base, body);
  const race_world::PlayerRef record(
      ppc::Call(ctx, base, sub_8232DA90, kWorldData, int32_t{slot}).u32());
  const uint32_t hits = LoadU32(base, query + 208);
  if (race_world::kParticipantKind.Load(base, record) != 2 && hits != 0) {
    ctx.r3.u64 = kRaceGroupState.address();
    ctx.r4.u64 = static_cast<uint8_t>(slot);
    ctx.r6.u64 = 0;
    ctx.f1.f64 = LoadF32(base, kGroupStart);
    sub_82237D60(ctx, base);
    const uint32_t group = ctx.r3.u32;
    if (ppc::Call(ctx, base, sub_822920D0, kRaceWorldState, body, group).u8() == 0) {
      ppc::Call(ctx, base, sub_82237F68, kRaceGroupState, group);
    }
    ctx.r3.u64 = hits;
    return;
  }
  const uint32_t touching = LoadU32(base, query + 212);
  if (touching == 0) {
    ctx.r3.u64 = hits;
    return;
  }
  StoreU32(base, body + 408, 2);
  const float factor = LoadF32(base, kOne) / static_cast<float>(touching);
  const uint32_t average = frame.local(256);
  for (uint32_t k = 0; k < 12; k += 4) {
    StoreF32(base, average + k, LoadF32(base, query + 80 + k) * factor);
  }
  ppc::Call(ctx, base, sub_820A5B58, body, average, body + 352);
  Copy(base, body + 416, body + 352, 16);
  Copy(base, body + 432, body + 352, 16);
  const float nx = LoadF32(base, query + 96), ny = LoadF32(base, query + 100),
              nz = LoadF32(base, query + 104);
  const float k = ppc::ReciprocalSqrt(nx * nx + ny * ny + nz * nz, 2, LoadF64(base, kOneDouble),
                                      LoadF64(base, kHalfDouble));
  StoreF32(base, body + 368, nx * k);
  StoreF32(base, body + 372, ny * k);
  StoreF32(base, body + 376, nz * k);
  StoreU16(base, body + 400, LoadU16(base, query + 220));
  const uint32_t position = kMatrix.Load(base, body).address() + 48;
  float d[3], w[3], v[3];
  for (uint32_t c = 0; c < 3; ++c) {
    d[c] = LoadF32(base, body + 352 + 4 * c) - LoadF32(base, position + 4 * c);
    w[c] = LoadF32(base, body + 208 + 4 * c);
    v[c] = LoadF32(base, body + 176 + 4 * c);
  }
  const uint32_t velocity = frame.local(272), scratch = frame.local(288);
  StoreF32(base, velocity, v[0] + (w[1] * d[2] - w[2] * d[1]));
  StoreF32(base, velocity + 4, v[1] + (w[2] * d[0] - w[0] * d[2]));
  StoreF32(base, velocity + 8, v[2] + (w[0] * d[1] - w[1] * d[0]));
  ctx.r3.u64 = body.address();
  ctx.r4.u64 = body + 352;
  ctx.r5.u64 = velocity;
  ctx.r6.u64 = body + 368;
  ctx.r8.u64 = scratch;
  ctx.f1.f64 = LoadF32(base, kZero);
  sub_822357D0(ctx, base);
  StoreF32(base, body + 404, static_cast<float>(ctx.f1.f64));
  ctx.r3.u64 = hits;
}

// The settling update of a body. r3 = the body, f1 = the frame time.
PPC_FUNC_IMPL(__imp__sub_822981E0) {
  const EntityRef body(ctx.r3.u32);
  const float dt = static_cast<float>(ctx.f1.f64);
  if (kTouched.Load(base, body) != 0) {
    kAtRest.Store(base, body, 0);
    kRestCount.Store(base, body, 0);
  }
  if (kAtRest.Load(base, body) != 0) return;
  const uint32_t settings = SettingsRecord(ctx, base);
  const bool two = settings != 0 && LoadU32(base, settings + 16) == 1;
  ppc::Call(ctx, base, sub_8227A4A0, body);

  const uint32_t state = LoadU32(base, body + kDamageState);
  const int8_t points = static_cast<int8_t>(kContactCount.Load(base, body));
  StoreU8(base, body + 4376, 1);
  bool all_in_contact = true;
  int counted = 0;
  for (int32_t i = 0; i < points; ++i) {
    if (LoadU8(base, state + 2684 + i) == 3) continue;
    ++counted;
    if (LoadU8(base, body + kPoints + kPointSize * i + 180) == 0) {
      all_in_contact = false;
    } else {
      StoreU8(base, body + 4376, 0);
      StoreU8(base, body + 4377, 0);
    }
  }
  if (counted == 0) all_in_contact = false;

  const float speed = kSpeed.Load(base, body);
  const float push = (speed * speed) * LoadF32(base, kSpeedForce);
  for (uint32_t c = 0; c < 3; ++c) {
    StoreF32(base, body + 240 + 4 * c,
             LoadF32(base, body + 240 + 4 * c) + push * LoadF32(base, body + 192 + 4 * c));
  }
  PlayerScanAndCopies(ctx, base, state);
  if (LoadU8(base, body + 4380) != 0) {
    if (LoadU8(base, state + 2684) == 0 && LoadU8(base, state + 2685) == 0 &&
        speed > LoadF32(base, kContinueSpeed)) {
      ppc::Call(ctx, base, sub_82279BE0, body);
    } else {
      StoreU8(base, body + 4380, 0);
    }
  }

  const float step = two ? dt * LoadF32(base, kHalf) : dt;
  const int8_t limit = static_cast<int8_t>(LoadU8(base, kRestLimit));
  const uint32_t transform = kMatrix.Load(base, body).address();
  for (int sub = 0; sub < (two ? 2 : 1); ++sub) {
    if (LoadU8(base, body + 4376) != 0) {
      if (kTouched.Load(base, body) == 0) {
        ScaleFloats(base, body + 224, 3, LoadF32(base, kRestDamp));
      } else {
        ScaleFloats(base, body + 176, 4, LoadF32(base, kRestDamp));
      }
    }
    bool tail_only = !(speed < LoadF32(base, kMovingLimit));
    if (!tail_only && ppc::Call(ctx, base, sub_82245720, body, 1).u8() == 0 &&
        kAtRest.Load(base, body) == 0) {
      tail_only = true;
    }
    if (tail_only) {
      kAtRest.Store(base, body, 0);
      kRestCount.Store(base, body, 0);
    } else {
      if (!(kRestCount.Load(base, body) > limit)) {
        kRestCount.Store(base, body, static_cast<int8_t>(kRestCount.Load(base, body) + 1));
      }
      bool q = true;
      if (kMarkRequest.Load(base, body) == 0) {
        int loaded = 0;
        for (int32_t i = 0; i < points; ++i) {
          const uint8_t s = LoadU8(base, state + 2684 + i);
          if (s != 3 && s != 4 &&
              LoadF32(base, body + kPoints + kPointSize * i + 120) > LoadF32(base, kLoadLimit)) {
            ++loaded;
          }
        }
        if (loaded >= 2) q = false;
      } else {
        const float nx = LoadF32(base, body + 368), ny = LoadF32(base, body + 372),
                    nz = LoadF32(base, body + 376);
        auto along = [&](uint32_t row) {
          return std::fabs(nx * LoadF32(base, transform + row) +
                           ny * LoadF32(base, transform + row + 4) +
                           nz * LoadF32(base, transform + row + 8));
        };
        const float limit_n = LoadF32(base, kNormalLimit);
        const float a = along(16), b = along(32), c = along(0);
        if (a <= limit_n && b <= limit_n && c <= limit_n) q = false;
      }
      const float wx = LoadF32(base, body + 208), wy = LoadF32(base, body + 212),
                  wz = LoadF32(base, body + 216);
      const float rest_spin = LoadF32(base, kRestSpin);
      if (kRestCount.Load(base, body) > limit &&
          wy * wy + wx * wx + wz * wz < rest_spin * LoadF32(base, kMovingLimit)) {
        ScaleFloats(base, body + 208, 3, LoadF32(base, kSpinDamp));
      }
      if (speed < LoadF32(base, kHalf) && wx * wx + wz * wz + wy * wy < rest_spin &&
          LoadF32(base, kRaceClock) - LoadF32(base, state + 12860) > LoadF32(base, kOne)) {
        if (!(!q && !all_in_contact) && kRestCount.Load(base, body) > limit) {
          for (int32_t i = 0; i < points; ++i) {
            StoreU32(base, body + kPoints + kPointSize * i + 92, LoadU32(base, kZero));
          }
          kAtRest.Store(base, body, 1);
        }
      }
    }
    if (kAtRest.Load(base, body) != 0)
      ppc::Call(ctx, base, sub_82293850, body, static_cast<double>(step));
    ppc::Call(ctx, base, sub_822617F0, body);
    ppc::Call(ctx, base, sub_82279888, body, static_cast<double>(step));
  }

  const float frame_time = two ? step * LoadF32(base, kMovingLimit) : dt;
  ppc::Call(ctx, base, sub_8228C0E0, body, static_cast<double>(frame_time));
  const float p = LoadF32(base, 0x825F9004), a = LoadF32(base, 0x825F9008),
              b = LoadF32(base, 0x825F900C), c = LoadF32(base, 0x825F9010);
  StoreF32(base, 0x82AA54D8, p - a);
  StoreF32(base, 0x82AA54D0, b - c);
  StoreF32(base, 0x82AA54CC, p * p);
  StoreF32(base, 0x82AA8C10, a * a);
  StoreF32(base, 0x82AA54C8, b * b);
  StoreF32(base, 0x82AA8BFC, c * c);
  for (uint32_t offset : {5508u, 5516u, 5520u}) StoreU32(base, body + offset, 0);

  if (LoadU8(base, kModeByte) != 0) {
    const float zero = LoadF32(base, kZero);
    if (LoadF32(base, body + 4508) > zero) {
      StoreF32(base, body + 4508, LoadF32(base, body + 4508) - frame_time);
      if (LoadU8(base, body + 4524) != 0 && LoadF32(base, body + 4508) <= zero) {
        const float m = kMass.Load(base, body) * LoadF32(base, kMassScale);
        const double x = ppc::SelectOnSign(static_cast<double>(m - LoadF32(base, kOne)),
                                           LoadF64(base, kOneDouble), static_cast<double>(m));
        const float f =
            static_cast<float>(LoadF32(base, kIncidentScale) * x + LoadF32(base, kHalf));
        ctx.r3.u64 = body.address();
        ctx.r5.u64 = 0;
        ctx.r6.u64 = 1;
        ctx.f1.f64 = f;
        ctx.f2.f64 = LoadF32(base, kOne);
        sub_82290CE8(ctx, base);
        StoreU8(base, body + 4524, 0);
        StoreU32(base, body + 4508, LoadU32(base, kSpeedForce));
      }
    } else {
      StoreU8(base, state + 12894, 0);
    }
    if (LoadF32(base, body + 4520) > zero) {
      StoreF32(base, body + 4520, LoadF32(base, body + 4520) - frame_time);
      if (LoadF32(base, body + 4520) <= zero) {
        int32_t slot = -1;
        switch (kKind.Load(base, body)) {
          case 1:
          case 2:
          case 3:
            slot = race_world::kRacerSlot.Load(
                base, race_world::PlayerRef(kParticipant.Load(base, body)));
            break;
          case 4:
          case 5:
            slot = kOwnerKey.Load(base, body);
            break;
          case 6:
            slot = kOwnerSlot.Load(base, body);
            break;
          default:
            break;
        }
        ppc::GuestStackFrame frame(ctx, base, 16);
        Copy(base, frame.local(), transform + 48, 16);
        ctx.r3.u64 = kPlayerEvents.In(kRaceWorldState).address();
        ctx.r4.u64 = frame.local();
        ctx.r6.u64 = static_cast<uint64_t>(static_cast<int64_t>(slot));
        ctx.r7.u64 = kGroupId.Load(base, body);
        ctx.f1.f64 = LoadF32(base, body + 460) * LoadF32(base, kMovingLimit);
        sub_82292ED8(ctx, base);
      }
    }
  }
  StoreU32(base, LoadU32(base, body + kPartRecord) + 148, LoadU32(base, kSpeed.at(body)));
  ppc::Call(ctx, base, sub_822462C0, body);
}

// The racer body step with optional sub-steps. r3 = the body, r5 = two sub-steps when non-zero,
// f1 = the frame time.
PPC_FUNC_IMPL(__imp__sub_8229A0F8) {
  const EntityRef body(ctx.r3.u32);
  const bool two = ctx.r5.u8 != 0;
  const double dt = ctx.f1.f64;
  if (LoadU8(base, body + 14654) != 0) {
    StoreZeros(base, body, {208, 212, 216, 224, 228, 232, 176, 180, 184, 188});
    Copy(base, body + 192, kMatrix.Load(base, body).address() + 32, 16);
    StoreZeros(base, body,
               {240, 244, 248, 256, 260, 264, 272, 276, 280, 288, 292, 296, 304, 308, 312});
    ppc::Call(ctx, base, sub_82254988, body, dt);
    StoreU8(base, body + 14654, 0);
    return;
  }
  const uint32_t record = kParticipant.Load(base, body);
  const double step = two ? static_cast<float>(static_cast<float>(dt) * LoadF32(base, kHalf)) : dt;
  const int8_t points = static_cast<int8_t>(kContactCount.Load(base, body));
  std::vector<uint32_t> kept;
  auto keep = [&](uint32_t from, uint32_t bytes) {
    for (uint32_t k = 0; k < bytes; k += 4) kept.push_back(LoadU32(base, from + k));
  };
  if (two) {
    keep(record + 16, 64);
    keep(record + 256, 384);
    keep(record + 1024, 512);
    for (int32_t i = 0; i < points; ++i) keep(body + kPoints + kPointSize * i, 32);
  }
  for (int sub = 0; sub < (two ? 2 : 1); ++sub) {
    ppc::Call(ctx, base, sub_82273978, body, step);
    ppc::Call(ctx, base, sub_82243DD8, body);
    ppc::Call(ctx, base, sub_82293850, body, step);
    const int32_t mode = static_cast<int32_t>(LoadU32(base, record + 14804));
    if ((kSpeed.Load(base, body) < LoadF32(base, kHalf) &&
         !(LoadF32(base, body + 6544) > LoadF32(base, kForceLimit))) ||
        mode == 0 || mode == 2) {
      StoreZeros(base, body, {176, 184, 240, 248});
      const float zero = LoadF32(base, kZero), vy = LoadF32(base, body + 180);
      kSpeed.Store(base, body, std::sqrt(zero * zero + vy * vy + zero * zero));
    }
    ppc::Call(ctx, base, sub_82279888, body, step);
  }
  if (two) {
    size_t at = 0;
    auto restore = [&](uint32_t to, uint32_t bytes) {
      for (uint32_t k = 0; k < bytes; k += 4) StoreU32(base, to + k, kept[at++]);
    };
    restore(record + 80, 64);
    restore(record + 640, 384);
    restore(record + 1536, 512);
    for (int32_t i = 0; i < points; ++i) restore(body + kPoints + kPointSize * i + 48, 32);
  }
}
