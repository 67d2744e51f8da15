// Small race-world routines: tests of one field (a key table, kind codes, an option bit, a
// behaviour state, an index range), the member broadcast, a speed gate, two ease curves, the
// per-frame easing of two values and a phase, and the initialiser of a 0x358-byte record.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kRaceWorld = 0x82AB6F80;  // frame-time object

// Tests.
constexpr uint32_t kKeyCount = 0x8201173C;
constexpr uint32_t kKeyTable = 0x825E70B8;
constexpr uint32_t kKeyEntrySize = 24;
constexpr uint8_t kKeyActive = 1;
constexpr uint32_t kKindTable = 0x8200ED6C;
constexpr uint32_t kKindCode = 12;
constexpr uint32_t kOptionFlags = 488;
constexpr uint32_t kActiveStates = 11856;
constexpr uint32_t kIndexLow = 14230, kIndexHigh = 14232;
constexpr uint32_t kMembers = 24, kMemberCount = 56;

// Speed gate.
constexpr uint32_t kGatePlayer = 0x04, kGateLimit = 0x1EC, kGateMode = 0x1F8, kGateBlock = 0x1FC;
constexpr uint32_t kGateFlag = 0x200, kGateValue = 0x2C8;
constexpr uint32_t kGateSpeed = 0x8276F980;  // RaceWorldTuning +0x98

// Easing.
constexpr uint32_t kEasePhase = 0x1C0, kEaseA = 0x1C4, kEaseB = 0x1C8;
constexpr uint32_t kEaseStep1 = 0x8200D6F0, kEaseStep2 = 0x820063D4;
constexpr uint32_t kEaseTargetA = 0x8200D5F0;
constexpr uint32_t kPhaseWrap = 0x8200FBD4;

// K1 - (x - K1)^2, the square subtracted in one rounding.
float EaseCurve(const uint8_t* base, uint32_t x_at) {
  const float one = LoadF32(base, kOne);
  const float d = LoadF32(base, x_at) - one;
  return -std::fma(d, d, -one);
}

// Moves `value` towards `target`: onto it within `snap`, else by `step` from below and by
// `down` from above once past `target + above`.
float Ease(float value, float target, float snap, float up, float above, float down) {
  if (target - snap <= value && value <= target + snap) return target;
  if (value < target - snap) return value + up;
  if (value > target + above) return value - down;
  return value;
}

}  // namespace

// r4 = 64-bit key: 1 when an active entry of the fixed key table has the key.
PPC_FUNC_IMPL(__imp__sub_820A5D98) {
  const uint64_t key = ctx.r4.u64;
  const int32_t count = static_cast<int32_t>(LoadU32(base, kKeyCount));
  uint64_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = kKeyTable + kKeyEntrySize * static_cast<uint32_t>(i);
    if (LoadU8(base, entry + 8) == kKeyActive && LoadU64(base, entry) == key) {
      found = 1;
      break;
    }
  }
  ctx.r3.u64 = found;
}

// r3 = kinded object: 1 for the kind codes 0, 1, 2, 4 and 5.
PPC_FUNC_IMPL(__imp__sub_820A5EA8) {
  const int8_t kind = static_cast<int8_t>(LoadU8(base, ctx.r3.u32 + kKindCode));
  ctx.r3.u64 = (kind & ~2) == 0 || kind == 1 || kind == 4 || kind == 5 ? 1 : 0;
}

// r3 = kinded object: back to the default table and kind 0.
PPC_FUNC_IMPL(__imp__sub_820A5F48) {
  StoreU32(base, ctx.r3.u32, kKindTable);
  StoreU8(base, ctx.r3.u32 + kKindCode, 0);
}

// r3 = object: 1 when its option bit (2) is set.
PPC_FUNC_IMPL(__imp__sub_820A5F00) {
  ctx.r3.u64 = (LoadU8(base, ctx.r3.u32 + kOptionFlags) & 2) != 0 ? 1 : 0;
}

// r3 = ViewStateMachine, r4 = state: 1 when the state (0..63) is active; 64 to 127 never are.
PPC_FUNC_IMPL(__imp__sub_820A5F20) {
  const uint32_t state = ctx.r4.u32 & 127;
  const uint64_t bit = (state & 64) != 0 ? 0 : uint64_t{1} << state;
  ctx.r3.u64 = (LoadU64(base, ctx.r3.u32 + kActiveStates) & bit) != 0 ? 1 : 0;
}

// r3 = object, r4 = index: 1 when the index lies within the object's range.
PPC_FUNC_IMPL(__imp__sub_820A5F60) {
  const uint32_t v = ctx.r4.u32;
  const uint32_t low = LoadU16(base, ctx.r3.u32 + kIndexLow);
  const uint32_t high = LoadU16(base, ctx.r3.u32 + kIndexHigh);
  ctx.r3.u64 = v < low || v > high ? 0 : 1;
}

// r3 = object with a member list, r4 = event code, r5 = event value, f1 = float value: records
// the event with every member.
PPC_FUNC_IMPL(__imp__sub_820A5F88) {
  const uint32_t object = ctx.r3.u32, code = ctx.r4.u32, value = ctx.r5.u32;
  const float amount = static_cast<float>(ctx.f1.f64);
  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, object + kMemberCount)); ++i) {
    const uint32_t member = ppc::Call(ctx, base, sub_82365758, object + kMembers, i).u32();
    if (member != 0) ppc::Call(ctx, base, sub_8221ED90, member, code, value, amount);
  }
}

// r3 = object: its gate flag, set in modes 1 and 2 while its value is below its limit and the
// player moves faster than the tuning threshold.
PPC_FUNC_IMPL(__imp__sub_820AB4A0) {
  const uint32_t object = ctx.r3.u32;
  bool flag = false;
  if (LoadU32(base, object + kGateBlock) == 0) {
    const int32_t mode = static_cast<int32_t>(LoadU32(base, object + kGateMode));
    if (mode == 1 || mode == 2) {
      const PlayerRef player(LoadU32(base, object + kGatePlayer));
      const float speed = kSimSpeedValue.Load(base, kSimulationObject.Load(base, player));
      flag = LoadF32(base, object + kGateValue) < LoadF32(base, object + kGateLimit) &&
             speed > LoadF32(base, kGateSpeed);
    }
  }
  StoreU8(base, object + kGateFlag, flag ? 1 : 0);
}

// r3 = record: the ease curve of its float +0x1C.
PPC_FUNC_IMPL(__imp__sub_820ABA80) { ctx.f1.f64 = EaseCurve(base, ctx.r3.u32 + 0x1C); }

// r3 = record: the ease curve of its float +0x10.
PPC_FUNC_IMPL(__imp__sub_820AC4D8) { ctx.f1.f64 = EaseCurve(base, ctx.r3.u32 + 0x10); }

// r3 = object, r4 = freeze flag: eases value A towards its target and value B towards one, and
// advances the wrapping phase; frozen, nothing changes.
PPC_FUNC_IMPL(__imp__sub_820ACED0) {
  const uint32_t object = ctx.r3.u32;
  const bool frozen = ctx.r4.u32 != 0;
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
  const float s1 = dt * LoadF32(base, kEaseStep1), s2 = dt * LoadF32(base, kEaseStep2);
  if (frozen) return;
  const float a = LoadF32(base, kEaseTargetA), one = LoadF32(base, kOne);
  StoreF32(base, object + kEaseA, Ease(LoadF32(base, object + kEaseA), a, s2, s1, s1, s1));
  StoreF32(base, object + kEaseB, Ease(LoadF32(base, object + kEaseB), one, s2, s2, s2, s2));
  float phase = LoadF32(base, object + kEasePhase) + s1;
  if (phase > LoadF32(base, kPhaseWrap)) phase = phase - LoadF32(base, kPhaseWrap);
  StoreF32(base, object + kEasePhase, phase);
}

// r3 = record: the initial values of the 0x358-byte record; bytes not listed keep theirs.
PPC_FUNC_IMPL(__imp__sub_820ADAF8) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t zero = LoadU32(base, kZero);  // the float K0, copied as a word
  constexpr uint32_t kEntryId = 0x35;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t e = r + 16 * i;
    StoreU32(base, e, 0);
    StoreU32(base, e + 4, kEntryId);
    StoreU32(base, e + 8, 0);
    StoreU32(base, e + 12, zero);
  }
  auto words = [&](uint32_t from, uint32_t count, uint32_t value) {
    for (uint32_t k = 0; k < count; ++k) StoreU32(base, r + from + 4 * k, value);
  };
  auto bytes = [&](uint32_t from, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) StoreU8(base, r + from + k, 0);
  };
  words(0x100, 6, 0);
  bytes(0x118, 4);
  words(0x11C, 2, LoadU32(base, 0x8200D098));
  words(0x124, 1, zero);
  words(0x128, 1, 0);
  for (uint32_t v : {0x130u, 0x140u, 0x150u}) words(v, 3, zero);
  bytes(0x160, 3);
  words(0x164, 6, 0);  // +0x164 and +0x170, three words each
  words(0x17C, 1, 0);
  words(0x180, 6, zero);  // +0x180 and +0x18C, three floats each
  words(0x198, 1, 0);
  words(0x19C, 7, 0);
  words(0x1B8, 1, 0);
  bytes(0x1BC, 3);
  words(0x1C0, 3, zero);
  words(0x1D0, 1, 0);
  words(0x1D4, 2, zero);
  words(0x1E0, 3, zero);
  bytes(0x1F0, 5);
  words(0x1F8, 3, zero);
  words(0x204, 7, 0);
  words(0x220, 1, 0);
  words(0x224, 1, zero);
  words(0x228, 1, kEntryId);
  bytes(0x22C, 1);
  StoreU16(base, r + 0x238, 0xFFFF);
  bytes(0x23A, 1);
  words(0x23C, 64, 0);
  words(0x33C, 7, 0);
}
