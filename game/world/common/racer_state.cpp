// Per-racer routines: the place of a racer in the racer order, a two-phase countdown, two
// cleared vectors, the simulation object's flag, the side flags of a race block and its request
// latch.
#include "game/world/common/racer_state.h"

#include <cmath>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kRaceWorld = 0x82AB6F80;  // also the frame-time object
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kRacerCount = 0x82CDFFE8;
constexpr uint32_t kRacerSlotRecordCount = 0x82CDFF80;

// The racer order list: 12-byte entries, at most six.
constexpr uint32_t kOrderEntrySize = 12;
constexpr int32_t kOrderCapacity = 6;
constexpr uint32_t kEntrySlot = 0, kEntryKey = 4, kEntryFirst = 8;
constexpr int32_t kFirstState = 1;
constexpr uint32_t kOrderCompare = 0x820A7E20;

constexpr uint32_t kCountdownReload = 0x8200F984;
constexpr uint32_t kNoDeadline = 0x8200D098;
constexpr uint32_t kUpAxis = 0x8268E5F0;
// RaceWorldTuning words.
constexpr uint32_t kTuning = 0x8276F8E8;
constexpr uint32_t kSideValueLimit = 24;
constexpr uint32_t kSideRatioLimit = 160;

Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// r3, r4 = two racer order entries: racers in state 1 first, then by key, then by slot.
PPC_FUNC_IMPL(__imp__sub_820A7E20) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  const uint8_t first_a = LoadU8(base, a + kEntryFirst), first_b = LoadU8(base, b + kEntryFirst);
  int32_t result;
  if (first_a != first_b) {
    result = first_a == 0 ? 1 : -1;
  } else if (LoadU32(base, a + kEntryKey) != LoadU32(base, b + kEntryKey)) {
    result = static_cast<int32_t>(LoadU32(base, a + kEntryKey) - LoadU32(base, b + kEntryKey));
  } else {
    result = static_cast<int32_t>(LoadU32(base, a + kEntrySlot) - LoadU32(base, b + kEntrySlot));
  }
  ctx.r3.s64 = result;
}

// r3 = PlayerRaceBlock: the racer's place in the sorted racer order (0 first); 0 too when its
// slot is not in the list. The list holds six racers: any further ones are left out.
PPC_FUNC_IMPL(__imp__sub_820A7E70) {
  const RaceBlockRef block(ctx.r3.u32);
  const int32_t slot = kRacerSlot.Load(base, kBlockOwner.Load(base, block));
  ppc::GuestStackFrame frame(ctx, base, kOrderEntrySize * kOrderCapacity);
  const uint32_t list = frame.local();
  auto racers = [&] {
    const int32_t n = static_cast<int32_t>(LoadU32(base, kRacerCount));
    return n < kOrderCapacity ? n : kOrderCapacity;
  };
  int32_t count = racers();
  for (int32_t i = 0; i < count; count = racers(), ++i) {
    const uint32_t entry = list + kOrderEntrySize * static_cast<uint32_t>(i);
    StoreU32(base, entry + kEntrySlot, static_cast<uint32_t>(i));
    uint32_t key = 0;
    if (i < static_cast<int32_t>(LoadU32(base, kRacerSlotRecordCount))) {
      const GuestRef<RacerSlotRecord> record(LoadU32(base, kRacerSlotRecordsWord) +
                                             kRacerSlotRecordSize * static_cast<uint32_t>(i));
      key = kSlotOrderKey.Load(base, record);
    }
    StoreU32(base, entry + kEntryKey, key);
    const PlayerRef player(ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32());
    StoreU8(base, entry + kEntryFirst, kParticipantKind.Load(base, player) == kFirstState ? 1 : 0);
  }
  ppc::Call(ctx, base, sub_8259CD88, list, static_cast<uint32_t>(count), kOrderEntrySize,
            kOrderCompare);
  uint32_t place = 0;
  const int32_t n = racers();
  for (int32_t i = 0; i < n; ++i) {
    if (static_cast<int32_t>(LoadU32(base, list + kOrderEntrySize * static_cast<uint32_t>(i))) ==
        slot) {
      place = static_cast<uint32_t>(i);
      break;
    }
  }
  ctx.r3.u64 = place;
}

// r3 = PlayerRecord: counts the current phase down by the frame time; below zero the other
// phase starts with a full countdown.
PPC_FUNC_IMPL(__imp__sub_820A7908) {
  const PlayerRef player(ctx.r3.u32);
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
  const float zero = LoadF32(base, kZero);
  const bool second = kCountdownPhase.Load(base, player) != 0;
  const auto& running = second ? kPhase1Countdown : kPhase0Countdown;
  const auto& other = second ? kPhase0Countdown : kPhase1Countdown;
  const float left = running.Load(base, player) - dt;
  running.Store(base, player, left);
  if (left < zero) {
    other.Store(base, player, LoadF32(base, kCountdownReload));
    kCountdownPhase.Store(base, player, second ? 0 : 1);
  }
}

// r3 = PlayerRecord: clears two vectors.
PPC_FUNC_IMPL(__imp__sub_820A7B10) {
  const PlayerRef player(ctx.r3.u32);
  const float zero = LoadF32(base, kZero);
  StoreVec3(base, player + kClearedVectorA, {zero, zero, zero});
  StoreVec3(base, player + kClearedVectorB, {zero, zero, zero});
}

// r3 = PlayerRecord: the simulation object's flag byte, 0 without a simulation object.
PPC_FUNC_IMPL(__imp__sub_820A7B38) {
  const auto sim = kSimulationObject.Load(base, PlayerRef(ctx.r3.u32));
  ctx.r3.u64 = sim ? kSimFollowFlag.Load(base, sim) : 0;
}

// r3 = PlayerRaceBlock: the side flags. In state 4 with a value below zero, or state 2 with one
// above, the block is on that side; when it is not on the owner's far side, the near flag says
// whether it is close for its speed or the value is far past the limit.
PPC_FUNC_IMPL(__imp__sub_820A7B58) {
  const RaceBlockRef block(ctx.r3.u32);
  kSideLeft.Store(base, block, 0);
  kSideRight.Store(base, block, 0);
  if (kSideFlagsOn.Load(base, block) == 0) return;
  const PlayerRef owner = kBlockOwner.Load(base, block);
  const Vec3f position = LoadVec3(base, kBlockPosition.at(block));
  const Vec3f at = LoadVec3(base, kPosition.at(owner));
  const Vec3f d{position.x - at.x, position.y - at.y, position.z - at.z};
  const Vec3f axis = LoadVec3(base, owner + kPulseDirectionW);
  const Vec3f up = LoadVec3(base, kUpAxis);
  const float zero = LoadF32(base, kZero);
  const float value = kLimitInput.Load(base, block);
  float t;
  switch (kBlockState.Load(base, block)) {
    case 4:
      if (!(value < zero)) return;
      kSideRight.Store(base, block, 0);
      kSideLeft.Store(base, block, 1);
      t = Dot(axis, Cross(d, up));
      break;
    case 2:
      if (!(value > zero)) return;
      kSideLeft.Store(base, block, 0);
      kSideRight.Store(base, block, 1);
      t = Dot(axis, Cross(up, d));
      break;
    default:
      return;
  }
  if (t > zero) {
    kSideNear.Store(base, block, 0);
    return;
  }
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float q = distance / kSimSpeedValue.Load(base, kSimulationObject.Load(base, owner));
  const bool near = q < LoadF32(base, kTuning + kSideRatioLimit) ||
                    value < -LoadF32(base, kTuning + kSideValueLimit);
  kSideNear.Store(base, block, near ? 1 : 0);
}

// r3 = PlayerRaceBlock: folds the two request bytes into this frame's flag. Request B is raised
// again until its deadline passes; while it is up the owner's accumulator advances.
PPC_FUNC_IMPL(__imp__sub_820A7D90) {
  const RaceBlockRef block(ctx.r3.u32);
  const float none = LoadF32(base, kNoDeadline);
  const float deadline = kRequestDeadline.Load(base, block);
  if (deadline != none) {
    kRequestB.Store(base, block, 1);
    if (LoadF32(base, kRaceClock) > deadline) kRequestDeadline.Store(base, block, none);
  }
  bool any;
  if (kRequestB.Load(base, block) != 0) {
    const PlayerRef owner = kBlockOwner.Load(base, block);
    const float input = kAccumulatorInput.Load(base, owner);
    kAccumulatorLast.Store(base, owner, input);
    kAccumulatorSum.Store(base, owner, input + kAccumulatorSum.Load(base, owner));
    any = true;
  } else {
    any = kRequestA.Load(base, block) != 0;
  }
  kAnyRequest.Store(base, block, any ? 1 : 0);
  kRequestA.Store(base, block, 0);
  kRequestB.Store(base, block, 0);
}
