// Putting a bound object down on the world's surface: motion cleared, the region of its position
// found (or a saved or computed position taken instead), a probe cast down, the matrix rebuilt
// on the hit with the surface normal as up axis and orthonormalised, a start speed or a stop,
// the closing steps and the history shift; and the restart of a kind-2 object behind its player.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kProbeLift = 0x8200F9A4;
constexpr uint32_t kStartSpeedFloor = 0x825F9258;
constexpr uint32_t kStartSpeedDrop = 0x8203C4F0;
constexpr uint32_t kFallbackDistance = 0x8203BEE0;
constexpr uint32_t kRestartSpeedAdd = 0x825F91B0;
constexpr uint32_t kIdentityRows = 0x825F90B0;  // three rows, 16 bytes apart
constexpr uint32_t kIdentityPosition = 0x82AA54A0;
// Globals.
constexpr uint32_t kRegionSets = 0x82CDED20;
constexpr uint32_t kRegionSetSize = 704;
constexpr uint32_t kRestartSlot = 0x82CDFFE2;
constexpr uint32_t kGameState = 0x82CE000C;
constexpr uint32_t kLeaderSpeed = 0x82CE00D4;

// Object fields.
constexpr EntityField<int8_t> kRegion{625};
constexpr EntityField<uint8_t> kActive{14657};
constexpr uint32_t kHistory = 2660;
constexpr uint32_t kDamageState = 2664;
// Bound record fields.
constexpr uint32_t kHandles = 15124;
constexpr uint32_t kCurrentHandle = 15165;
constexpr uint32_t kSavedMatrix = 15264;
constexpr uint32_t kStateWord = 15328;

V3 Normalise(const uint8_t* base, V3 v) {
  const float k = ppc::ReciprocalSqrt(v.x * v.x + v.y * v.y + v.z * v.z, 2,
                                      LoadF64(base, kOneDouble), LoadF64(base, kHalfDouble));
  return Scale(k, v);
}

// Scales the three rows of a matrix to unit length and rebuilds two of them from the third.
void Orthonormalise(uint8_t* base, uint32_t m) {
  V3 r[3] = {Load3(base, m), Load3(base, m + 16), Load3(base, m + 32)};
  const float zero = LoadF32(base, kZero), one = LoadF32(base, kOne);
  float l[3];
  for (int i = 0; i < 3; ++i) {
    l[i] = std::sqrt(r[i].x * r[i].x + r[i].y * r[i].y + r[i].z * r[i].z);
  }
  for (int i = 0; i < 3; ++i) r[i] = Scale(one / l[i], r[i]);
  auto keep1 = [&] {
    r[0] = Normalise(base, Cross(r[1], r[2]));
    r[2] = Normalise(base, Cross(r[0], r[1]));
  };
  auto keep2 = [&] {
    r[1] = Normalise(base, Cross(r[2], r[0]));
    r[0] = Normalise(base, Cross(r[1], r[2]));
  };
  auto keep0 = [&] {
    r[2] = Normalise(base, Cross(r[0], r[1]));
    r[1] = Normalise(base, Cross(r[2], r[0]));
  };
  if (!(l[0] > zero)) {
    keep1();
  } else if (!(l[1] > zero)) {
    keep2();
  } else if (!(l[2] > zero)) {
    keep0();
  } else {
    const float d01 = std::fabs(Dot(r[0], r[1]));
    const float d02 = std::fabs(Dot(r[0], r[2]));
    const float d12 = std::fabs(Dot(r[1], r[2]));
    if (d12 < d02 && d12 < d01) {
      keep1();
    } else if (d12 < d02 && !(d01 > d12)) {
      keep0();
    } else if (!(d12 < d02) && d02 < d01) {
      keep2();
    } else {
      keep0();
    }
  }
  for (int i = 0; i < 3; ++i) Store3(base, m + 16 * i, r[i]);
}

void ZeroVectors(uint8_t* base, EntityRef object, std::initializer_list<uint32_t> offsets) {
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t offset : offsets) {
    for (uint32_t k = 0; k < 12; k += 4) StoreU32(base, object + offset + k, zero);
  }
}

void SetSpeed(PPCContext& ctx, uint8_t* base, EntityRef object, double speed) {
  ctx.r3.u64 = object.address();
  ctx.r5.u64 = 1;
  ctx.f1.f64 = speed;
  sub_822589B0(ctx, base);
}

void Stop(PPCContext& ctx, uint8_t* base, EntityRef object, uint32_t scratch) {
  for (uint32_t k = 0; k < 12; k += 4) StoreU32(base, scratch + k, LoadU32(base, kZero));
  ppc::Call(ctx, base, sub_822588F0, object, scratch);
}

// The closing steps of a placement.
void Tail(PPCContext& ctx, uint8_t* base, EntityRef object, uint32_t bound) {
  ppc::Call(ctx, base, sub_82239860, object, 0, LoadU32(base, bound + kStateWord) == 0 ? 1 : 0);
  ppc::Call(ctx, base, sub_82243DD8, object);
  const int8_t entries = static_cast<int8_t>(kContactCount.Load(base, object));
  for (int32_t k = 0; k < entries; ++k) {
    StoreU32(base, object + 1568 + 192 * k, LoadU32(base, object + 1572 + 192 * k));
  }
  ZeroVectors(base, object, {240, 256, 272, 288, 304});
  const double dt = ppc::Call(ctx, base, sub_8210B3C8, kWorldData).f64();
  ppc::Call(ctx, base, sub_82293850, object, dt);
}

void CopyBytes(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

}  // namespace

// Puts an object down on the surface. r3 = the object, r4 = give a start speed, r5 = a record
// whose +188 gives it (or 0). Answers 1 when the object was put down.
PPC_FUNC_IMPL(__imp__sub_82296958) {
  const EntityRef object(ctx.r3.u32);
  const bool with_speed = ctx.r4.u8 != 0;
  const uint32_t speed_record = ctx.r5.u32;
  const uint32_t bound = kParticipant.Load(base, object);
  const uint32_t m = kMatrix.Load(base, object).address();
  const uint32_t zero = LoadU32(base, kZero);
  ppc::GuestStackFrame frame(ctx, base, 96);

  for (uint32_t offset : {6572u, 6576u, 6580u, 6584u, 6588u, 6596u, 6600u, 6604u}) {
    StoreU32(base, object + offset, zero);
  }
  StoreU32(base, object + 6592, LoadU32(base, object + 6416));
  StoreU32(base, object + 6608, LoadU32(base, object + 6416));
  for (uint32_t offset : {6612u, 6613u, 6614u}) StoreU8(base, object + offset, 0);
  StoreU32(base, object + 6820, 0);
  ZeroVectors(base, object, {208, 224, 240, 256, 272, 288});
  CopyBytes(base, object + 192, m + 32, 16);
  StoreU8(base, object + 604, 0);
  CopyBytes(base, object + 608, m + 48, 16);

  const uint32_t regions =
      kRegionSets + kRegionSetSize * static_cast<uint32_t>(kRegionSet.Load(base, object));
  kRegion.Store(base, object,
                static_cast<int8_t>(ppc::Call(ctx, base, sub_820C0170, regions, m + 48).u32()));
  const int8_t kind = kKind.Load(base, object);
  if (kRegion.Load(base, object) == -1) {
    if (kind == 2 || kind == 3) {
      ctx.r3.u64 = 0;
      return;
    }
    kRegion.Store(
        base, object,
        static_cast<int8_t>(
            ppc::Call(ctx, base, sub_820C0170, regions, bound + kSavedMatrix + 48).u32()));
    if (kRegion.Load(base, object) != -1) {
      CopyBytes(base, m, bound + kSavedMatrix, 64);
      for (uint32_t row = 0; row < 3; ++row) {
        CopyBytes(base, bound + kSavedMatrix + 16 * row, kIdentityRows + 16 * row, 16);
      }
      CopyBytes(base, bound + kSavedMatrix + 48, kIdentityPosition, 16);
    }
  }
  if (kRegion.Load(base, object) == -1 && kind == 1) {
    const uint32_t replacement = frame.local(0);
    ppc::Call(ctx, base, sub_82242128, replacement, uint32_t{LoadU8(base, object + 626)},
              kFallbackDistance);
    CopyBytes(base, m + 48, replacement, 16);
    CopyBytes(base, object + 608, m + 48, 16);
    kRegion.Store(base, object,
                  static_cast<int8_t>(ppc::Call(ctx, base, sub_820C0170, regions, m + 48).u32()));
  }

  const uint32_t start = frame.local(16), hit = frame.local(32);
  CopyBytes(base, start, m + 48, 16);
  StoreF32(base, start + 4, LoadF32(base, start + 4) + LoadF32(base, kProbeLift));
  const bool found =
      ppc::Call(ctx, base, sub_823374B8, regions, int32_t{kRegion.Load(base, object)}, start, hit)
          .u32() != 0;
  if (!found) {
    Stop(ctx, base, object, frame.local(64));
    Tail(ctx, base, object, bound);
    ctx.r3.u64 = 0;
    return;
  }

  const V3 normal = Load3(base, hit + 16);
  const V3 side = Normalise(base, Cross(normal, Load3(base, m + 32)));
  Store3(base, m, side);
  Store3(base, m + 16, normal);
  Store3(base, m + 32, Cross(side, normal));
  const float height = LoadF32(base, object + 1552);
  const V3 h = Load3(base, hit);
  Store3(base, m + 48, {h.x + normal.x * height, h.y + normal.y * height, h.z + normal.z * height});
  StoreU32(base, m + 60, LoadU32(base, hit + 12));
  Orthonormalise(base, m);

  ppc::Call(ctx, base, sub_82234D58, object, m);
  CopyBytes(base, object + 192, m + 32, 16);
  if (with_speed) {
    double speed = LoadF32(base, kStartSpeedFloor);
    if (speed_record != 0) {
      const float d = LoadF32(base, speed_record + 188) - LoadF32(base, kStartSpeedDrop);
      speed = ppc::SelectOnSign(static_cast<double>(d - LoadF32(base, kStartSpeedFloor)),
                                static_cast<double>(d), speed);
    }
    SetSpeed(ctx, base, object, speed);
  } else {
    Stop(ctx, base, object, frame.local(64));
  }
  Tail(ctx, base, object, bound);

  const uint32_t history = LoadU32(base, object + kHistory);
  CopyBytes(base, history + 64, history, 64);
  const uint32_t damage = LoadU32(base, object + kDamageState);
  CopyBytes(base, damage + 384, damage, 384);
  CopyBytes(base, damage + 1280, damage + 768, 512);
  ctx.r3.u64 = 1;
}

// Restarts a kind-2 object behind its player. r3 = the object.
PPC_FUNC_IMPL(__imp__sub_822989E8) {
  const EntityRef object(ctx.r3.u32);
  const uint32_t bound = kParticipant.Load(base, object);
  const uint32_t player = LoadU32(base, object + kControlRecord);
  const uint32_t handle = bound + kHandles + 8 * uint32_t{LoadU8(base, bound + kCurrentHandle)};
  if (LoadU8(base, handle + 6) & 1) {
    const uint32_t nodes = LoadU32(base, LoadU32(base, LoadU32(base, handle)) + 8);
    const uint32_t node = nodes + 10 * uint32_t{LoadU16(base, handle + 4)};
    if ((LoadU8(base, node + 3) & 0x05) == 0x05) {
      ppc::Call(ctx, base, sub_820EF148, player, uint32_t{LoadU8(base, kRestartSlot)}, 1, 0);
      return;
    }
  }
  float s = LoadF32(base, player + 17536);
  if (LoadU32(base, kGameState) == 1) {
    const float leader = LoadF32(base, kLeaderSpeed);
    if (!(s - leader >= 0)) s = leader;
  }
  const float speed = s + LoadF32(base, kRestartSpeedAdd);
  ppc::Call(ctx, base, sub_82234D58, object, kMatrix.Load(base, object));
  ZeroVectors(base, object, {240, 256, 272, 288, 304});
  if (ppc::Call(ctx, base, sub_82296958, object, 0, 0).u32() != 0) {
    SetSpeed(ctx, base, object, speed);
    kActive.Store(base, object, 1);
  }
}
