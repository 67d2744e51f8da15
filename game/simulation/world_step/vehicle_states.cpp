// Player vehicles: entry into state 5 (the throw with its camera, network, sound and message),
// binding to a player record, the motion reset, the per-step control update and an impact at a
// point of the vehicle's box.
#include <cmath>
#include <cstdlib>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/packed_start_word.h"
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
constexpr uint32_t kLowerCosine = 0x8200D098;
constexpr uint32_t kLowerCosineValue = 0x8200ED30;  // double
constexpr uint32_t kZeroDouble = 0x8200F9C0;

// The kind-1 state block.
constexpr EntityField<uint32_t> kStateNumber{37292};
constexpr EntityField<uint8_t> kStateEntered{37300};
constexpr EntityField<uint32_t> kStateCounter{37304};
constexpr EntityField<uint32_t> kPlayerRecordOf{14720};
constexpr uint32_t kDamageState = 2664;

uint32_t Handler(const uint8_t* base) { return LoadU32(base, LoadU32(base, kGameModeHolder) + 4); }

void EnterState(uint8_t* base, EntityRef object, uint32_t state) {
  kStateNumber.Store(base, object, state);
  kStateEntered.Store(base, object, 1);
  kStateCounter.Store(base, object, 0);
}

void ResetCouplingBlock(uint8_t* base, EntityRef object) {
  for (uint32_t k = 0; k < 96; k += 8) StoreU64(base, object + 352 + k, 0);
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t offset : {352u, 356u, 360u, 368u, 372u, 376u, 404u}) {
    StoreU32(base, object + offset, zero);
  }
  StoreU16(base, object + 400, 0);
  StoreU32(base, object + 408, 0);
}

}  // namespace

// The packed default direction word of a body, computed from game-data constants only: a
// magnitude in the low ten bits and a code from the cosine and sine of a fixed angle above.
uint32_t PackedStartWord(PPCContext& ctx, uint8_t* base) {
  const float magnitude_f =
      static_cast<float>(std::fabs(LoadF64(base, kOneDouble)) * LoadF32(base, 0x8203CF34));
  const int32_t magnitude = ppc::TruncToS32(magnitude_f);
  const uint32_t packed_magnitude =
      static_cast<uint32_t>(magnitude) < 1024 ? static_cast<uint32_t>(magnitude) : 1023;
  const float a = static_cast<float>(std::fabs(LoadF64(base, kZeroDouble)));
  const float a2 = a * a;
  const float length = std::sqrt(a2 + a2 + a2);
  float c, s;
  if (length < LoadF32(base, 0x8200FDBC)) {
    c = LoadF32(base, 0x8203BE34);
    s = LoadF32(base, kZero);
  } else {
    const float x0 = a * (LoadF32(base, kOne) / length);
    double x = ppc::SelectOnSign(static_cast<double>(x0 - LoadF32(base, kOne)),
                                 LoadF64(base, kOneDouble), static_cast<double>(x0));
    x = ppc::SelectOnSign(x - LoadF32(base, kLowerCosine), x, LoadF64(base, kLowerCosineValue));
    c = ppc::Call(ctx, base, sub_8259C108, x).f32();
    s = ppc::Call(ctx, base, sub_8259C100, x).f32();
  }
  const float scale = LoadF32(base, 0x8203CF30);
  const float cs = c * scale, ss = s * scale;
  const int32_t i = ppc::TruncToS32(LoadF32(base, 0x82029A60) * cs);
  const int32_t j = ppc::TruncToS32(ss * static_cast<float>(2 * i));
  const uint32_t square = static_cast<uint32_t>(i) * static_cast<uint32_t>(i);
  return (((square + static_cast<uint32_t>(j)) & 0x3FFFF) << 14) | packed_magnitude;
}

// Entry into state 5. r3 = the player's vehicle, r5 = a flag (0: count the event for the
// viewport), f1 = the event strength.
PPC_FUNC_IMPL(__imp__sub_82299D20) {
  const EntityRef vehicle(ctx.r3.u32);
  const uint8_t flag = ctx.r5.u8;
  const double strength = ctx.f1.f64;
  constexpr uint32_t kCentreFactor = 0x8203BEE4;
  constexpr uint32_t kLiftScale = 0x8200ED80;
  constexpr uint32_t kLiftLimit = 0x8203C3F8;
  constexpr uint32_t kLiftFloor = 0x8203F358;  // double
  constexpr uint32_t kLiftImpulse = 0x8200F9B0;
  constexpr uint32_t kClockHash = 0x8200F988;
  constexpr uint32_t kHashWords = 0x82AA4018;
  constexpr uint32_t kViewStateMachines = 0x82873940;
  constexpr uint32_t kViewStateMachineSize = 11920;
  constexpr uint32_t kNetSession = 0x82A66880;
  constexpr uint32_t kHudMessages = 0x82A51300;
  constexpr uint32_t kHudMessageSize = 1104;
  constexpr uint32_t kViewportCounts = 0x82CDF3A8;
  constexpr uint32_t kSoundPlayer = 0x82682420;
  constexpr uint32_t kAudioManager = 0x8267E5F0;
  constexpr uint32_t kRequestType = 0x8200FD6C;
  constexpr uint32_t kRequestPartType = 0x8200ED6C;

  EnterState(base, vehicle, 5);
  const float factor = LoadF32(
      base, ppc::Call(ctx, base, sub_821041A8, 0x828465E0u).u32() != 0 ? kOne : kCentreFactor);
  const float throw_strength = factor * static_cast<float>(strength);

  ppc::GuestStackFrame frame(ctx, base, 160);
  const uint32_t up = frame.local(0);
  StoreU32(base, up, LoadU32(base, kZero));
  StoreU32(base, up + 4, LoadU32(base, kOne));
  StoreU32(base, up + 8, LoadU32(base, kZero));
  const uint32_t state = LoadU32(base, vehicle + kDamageState);
  const float h0 = LoadF32(base, kOne) - LoadF32(base, kLiftScale) * LoadF32(base, state + 2668);
  const double h = ppc::SelectOnSign(static_cast<double>(LoadF32(base, kLiftLimit) - h0),
                                     LoadF64(base, kLiftFloor), static_cast<double>(h0));
  ppc::Call(
      ctx, base, sub_82261D70, vehicle, 16, state, up, 1,
      static_cast<double>(static_cast<float>(h * throw_strength) * LoadF32(base, kLiftImpulse)));

  // A corner chosen from the race clock.
  const int32_t n = ppc::TruncToS32(LoadF32(base, kRaceClock) * LoadF32(base, kClockHash));
  const uint32_t m = ~static_cast<uint32_t>(n);
  StoreU32(base, kHashWords, m);
  const int32_t high = static_cast<int16_t>(LoadU16(base, kHashWords));
  const uint32_t a = static_cast<uint32_t>(n) + ((m & 0xFFFF) << 16) + static_cast<uint32_t>(high);
  StoreU32(base, kHashWords, a);
  StoreU32(base, kHashWords + 4, static_cast<uint32_t>(n) + a);
  const uint32_t corner = ((a & 1) ? 1u : 2u) | ((a & 2) ? 4u : 8u);
  ctx.r3.u64 = vehicle.address();
  ctx.r4.u64 = corner;
  ctx.r6.u64 = 1;
  ctx.f1.f64 = throw_strength;
  sub_82262128(ctx, base);

  const uint32_t viewport = LoadU32(base, kPlayerRecordOf.Load(base, vehicle) + 19168);
  ppc::CallVirtualSlot(ctx, base, kViewStateMachines + kViewStateMachineSize * viewport, 3, 6, 0);
  ppc::Call(ctx, base, sub_820A5F88, kNetSession, 3, 0, strength);
  ctx.r3.u64 = vehicle.address();
  ctx.r5.u64 = flag;
  ctx.f1.f64 = strength;
  sub_82297C88(ctx, base);

  if (LoadU8(base, kModeByte) != 0) {
    ppc::Call(ctx, base, sub_822C9A28, kSoundPlayer, 24, 0);
    const uint32_t record = kParticipant.Load(base, vehicle);
    ppc::Call(ctx, base, sub_820C5900, record + 13280,
              static_cast<double>(LoadF32(base, record + 13376)));
  } else {
    ppc::Call(ctx, base, sub_8219C750, kHudMessages + kHudMessageSize * viewport, 0, 0, 0xFFFFFFFFu,
              1, 0, 0xFFFFFFFFu, 1, static_cast<double>(LoadF32(base, kZero)));
  }
  if (flag == 0) ppc::Call(ctx, base, sub_820C85E0, kViewportCounts, viewport);

  const uint32_t request = frame.local(16), id = frame.local(128);
  StoreU32(base, request, kRequestType);
  StoreU32(base, request + 32, kRequestPartType);
  StoreU8(base, request + 44, 0);
  StoreU32(base, request + 48, kRequestPartType);
  StoreU8(base, request + 60, 0);
  StoreU32(base, id, 31);
  ppc::Call(ctx, base, sub_822BC1D0, request, id, vehicle, strength);
  ppc::Call(ctx, base, sub_822C8720, kAudioManager, request);
}

// Binds a player object to its player record and resets its event state. r3 = the object,
// r4 = the record (may be 0).
PPC_FUNC_IMPL(__imp__sub_822903B0) {
  const EntityRef object(ctx.r3.u32);
  const uint32_t record = ctx.r4.u32;
  const uint32_t zero = LoadU32(base, kZero);
  kPlayerRecordOf.Store(base, object, record);
  ppc::Call(ctx, base, sub_8228F0D8, object, record);
  ppc::Call(ctx, base, sub_8232DE18, object + 14736);
  StoreU32(base, object + 24224, LoadU32(base, kOne));
  if (kPlayerRecordOf.Load(base, object) != 0) {
    kRegionSet.Store(base, object, record == race_world::kPlayerRecords ? 0 : 1);
  }
  StoreU32(base, object + 24244, 0);
  StoreU8(base, object + 6536, 0);
  StoreU32(base, object + 24228, LoadU32(base, kLowerCosine));
  for (uint32_t offset : {37280u, 37281u, 37284u, 37285u, 37286u, 37287u, 37324u, 37327u}) {
    StoreU8(base, object + offset, 0);
  }
  for (uint32_t offset : {37312u, 24232u, 24236u, 24240u, 6944u}) {
    StoreU32(base, object + offset, zero);
  }
  StoreU32(base, object + 6916, 10);
  StoreU8(base, object + 37328, 1);
  StoreU32(base, object + 37288, LoadU8(base, object + 626));
  ppc::Call(ctx, base, sub_8259D300, object + 24256, 0, 13024);
  for (uint32_t k = 0; k < 32; k += 8) StoreU64(base, object + 6536 + k, 0);
  StoreU32(base, object + 6568, 0);

  StoreU32(base, object + 6568, PackedStartWord(ctx, base));

  EnterState(base, object, 0);
  StoreU8(base, object + 14653, 0);
  StoreU8(base, object + 37325, 1);
}

// Motion reset of a player object. r3 = the object.
PPC_FUNC_IMPL(__imp__sub_8228F430) {
  const EntityRef object(ctx.r3.u32);
  const uint32_t record = LoadU32(base, object + kControlRecord);
  StoreU8(base, object + 14657, 0);
  if (kHeld.Load(base, object) != 0) {
    ppc::Call(ctx, base, sub_8228ABB8, kRaceGroupState, uint32_t{kGroupId.Load(base, object)}, 0,
              0);
  } else {
    const uint32_t settings = ppc::CallVirtualSlot(ctx, base, Handler(base), 108).u32();
    if (LoadU8(base, settings + 54) != 0) {
      ppc::Call(ctx, base, sub_82277588, kRaceWorldState,
                int32_t{race_world::kRacerSlot.Load(base, race_world::PlayerRef(record))}, record);
    }
  }
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t vector : {240u, 256u, 272u, 288u, 304u}) {
    for (uint32_t k = 0; k < 12; k += 4) StoreU32(base, object + vector + k, zero);
  }
  StoreU16(base, object + 4368, 0);
  StoreU32(base, object + 408, 0);
  kMarkRequest.Store(base, object, 0);
  kTouched.Store(base, object, 0);
  const uint32_t entries = kContactCount.Load(base, object);
  for (uint32_t e = 0; e < entries; ++e) {
    StoreU8(base, object + 1652 + 192 * e, 0);
    StoreU16(base, object + 1648 + 192 * e, 0);
    StoreU32(base, object + 1596 + 192 * e, 0);
  }
  kMarkRequest.Store(base, object, 0);
  kResponseFlags.Store(base, object, kResponseFlags.Load(base, object) | 0x3F);
  ResetCouplingBlock(base, object);
  StoreU32(base, object + 6820, 0);
  ppc::Call(ctx, base, sub_820A7B10, record);
}

// The per-step control update of a player vehicle. r3 = the vehicle, f1 = the step length.
PPC_FUNC_IMPL(__imp__sub_82299FE8) {
  const EntityRef vehicle(ctx.r3.u32);
  const double dt = ctx.f1.f64;
  StoreF32(base, vehicle + 6884, LoadF32(base, vehicle + 6884) + static_cast<float>(dt));
  if (LoadU32(base, vehicle + 6732) != 0) {
    StoreU32(base, vehicle + 6712, LoadU32(base, vehicle + 6680));
    StoreU32(base, vehicle + 6732, 0);
    StoreU8(base, vehicle + 6716, 1);
  }
  ctx.r3.u64 = vehicle + 6616;
  ctx.r7.u64 = 0;
  ctx.r8.u64 = 0;
  ctx.f1.f64 = LoadF32(base, kZero);
  ctx.f2.f64 = LoadF32(base, kZero);
  ctx.f3.f64 = kSpeed.Load(base, vehicle) * LoadF32(base, 0x8203BE20);
  sub_82243260(ctx, base);
  const int32_t state = race_world::kParticipantKind.Load(
      base, race_world::PlayerRef(kParticipant.Load(base, vehicle)));
  if (state == 0) {
    ppc::Call(ctx, base, sub_82277A90, vehicle);
  } else if (state == 2) {
    ppc::Call(ctx, base, sub_82275FD0, vehicle);
  }
  ppc::Call(ctx, base, sub_822981E0, vehicle, dt);
  ppc::Call(ctx, base, sub_82258868, vehicle);
  if (LoadU8(base, kModeByte) != 0 &&
      (kMarkRequest.Load(base, vehicle) != 0 || kTouched.Load(base, vehicle) != 0)) {
    StoreU8(base, vehicle + 6905, 0);
  }
}

// An impact at a point of the vehicle's box. r3 = the vehicle, r4 = three fractions of the box,
// r5 = a direction in body axes, f1 = the strength.
PPC_FUNC_IMPL(__imp__sub_822952C8) {
  const EntityRef vehicle(ctx.r3.u32);
  const uint32_t fractions = ctx.r4.u32;
  const uint32_t direction = ctx.r5.u32;
  const float strength = static_cast<float>(ctx.f1.f64);
  const uint32_t body = kMatrix.Load(base, vehicle).address();
  float p[3], d[3];
  for (uint32_t k = 0; k < 3; ++k) {
    const float a = LoadF32(base, vehicle + 464 + 4 * k);
    const float b = LoadF32(base, vehicle + 480 + 4 * k);
    p[k] = b + LoadF32(base, fractions + 4 * k) * (a - b);
    d[k] = LoadF32(base, direction + 4 * k);
  }
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t record = frame.local();
  for (uint32_t c = 0; c < 3; ++c) {
    const float r0 = LoadF32(base, body + 4 * c), r1 = LoadF32(base, body + 16 + 4 * c),
                r2 = LoadF32(base, body + 32 + 4 * c);
    StoreF32(base, record + 4 * c,
             p[0] * r0 + p[1] * r1 + p[2] * r2 + LoadF32(base, body + 48 + 4 * c));
    StoreF32(base, record + 16 + 4 * c, d[0] * r0 + d[1] * r1 + d[2] * r2);
  }
  StoreU32(base, record + 12, LoadU32(base, body + 60));
  StoreU32(base, record + 28, LoadU32(base, vehicle + 476));
  StoreF32(base, record + 32, strength);
  StoreF32(base, record + 36, strength * LoadF32(base, 0x8203F248));
  StoreU32(base, record + 40, 1);
  StoreU8(base, record + 44, 1);
  const uint32_t model = LoadU32(base, vehicle + kDamageState) + 2048;
  ppc::Call(ctx, base, sub_82290E58, model, record);
  if (LoadU8(base, kModeByte) == 0) {
    ctx.r3.u64 = model;
    ctx.r5.u64 = 1;
    ctx.r6.u64 = 1;
    ctx.f1.f64 = LoadF32(base, kOne);
    sub_822888C0(ctx, base);
  }
}
