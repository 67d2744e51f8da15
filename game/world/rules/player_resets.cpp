// Player resets at race start, the ageing of a tracking entry, the burst of an object whose
// measure passes zero, and a table handler that flags an object.
#include "game/world/common/meter.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34, kHalf = 0x820063D4;
constexpr uint32_t kNeverTime = 0x8200D098;
// The behaviour objects of a view state machine whose value is reset.
constexpr uint32_t kBehaviourWords[] = {2944, 2932};

constexpr uint32_t kFirstResetDone = 0x827A7D56;
constexpr uint32_t kTuningRegistered = 0x827A7D57;
constexpr uint32_t kEventRecord = 13696;
constexpr uint32_t kTrackingEntries = 13840, kTrackingEntrySize = 20;
constexpr uint32_t kTrackingMisses = 16;
constexpr int32_t kMaxMisses = 3;
constexpr uint32_t kTrackedSeen = 600;

constexpr uint32_t kBurstRecord = 0x8281E420;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kBodyFrame = 516;  // the object's frame block; its row 3 is the position

constexpr uint32_t kFlagCode = 2;
constexpr uint32_t kFlaggedRegistry = 0x825E5A18;
constexpr uint32_t kFlaggedValue = 0x825E5820;
constexpr uint32_t kObjectFlag = 484;

}  // namespace

// r3 = player record: the view behaviours' values and the race-start fields.
PPC_FUNC_IMPL(__imp__sub_820D28D0) {
  const uint32_t p = ctx.r3.u32;
  const uint32_t v = race_world::kViewIndex.Load(base, race_world::PlayerRef(p));
  const uint32_t machine = race_world::kViewStateMachines + race_world::kViewStateMachineSize * v;
  for (uint32_t word : kBehaviourWords)
    ppc::Call(ctx, base, sub_82349730, LoadU32(base, machine + word));
  StoreU32(base, p + 148, LoadU32(base, kZero));
  StoreU8(base, p + 15459, 0);
  StoreU32(base, p + 156, LoadU32(base, kZero));
  StoreU8(base, p + 15219, 1);
  StoreU32(base, p + 152, LoadU32(base, kOne));
  StoreU32(base, p + 160, LoadU32(base, kOne));
}

// r3 = player record: the identity, counters, event record fields and flags of a new race; the
// race-event tuning variables are registered the first time in the program's run.
PPC_FUNC_IMPL(__imp__sub_820D36A0) {
  const uint32_t p = ctx.r3.u32;
  StoreU64(base, p + 15408, 0);
  StoreU32(base, p + 144, 0);
  ppc::Call(ctx, base, sub_82269150, p + 2304);
  for (uint32_t w : {15332u, 13588u, 13592u, 13548u, 13552u}) StoreU32(base, p + w, 0);
  if (LoadU8(base, kFirstResetDone) == 0) StoreU8(base, kFirstResetDone, 1);
  if (LoadU8(base, kTuningRegistered) == 0) {
    ppc::Call(ctx, base, sub_820B85A8, p + kEventRecord);
    StoreU8(base, kTuningRegistered, 1);
  }
  StoreU32(base, p + kEventRecord + 1072, 0);
  for (uint32_t b = 1076; b <= 1079; ++b) StoreU8(base, p + kEventRecord + b, 0);
  StoreU8(base, p + 13473, 0);
  StoreU32(base, p + 13412, LoadU32(base, kNeverTime));
  StoreU32(base, p + 13416, LoadU32(base, kNeverTime));
  StoreU8(base, p + 15458, 1);
  for (uint32_t w : {15064u, 15420u, 15484u}) StoreU32(base, p + w, 0);
  StoreU32(base, p + 15416, 1);
  StoreU8(base, p + 15483, 0);
}

// r3 = record with tracking entries, r4 = entry index: the entry is dropped when its object is
// gone or has not been seen on more than three calls in a row.
PPC_FUNC_IMPL(__imp__sub_820D35F8) {
  const uint32_t entry = ctx.r3.u32 + kTrackingEntries + kTrackingEntrySize * ctx.r4.u32;
  const uint32_t object = ppc::Call(ctx, base, sub_820BCD08, entry).u32();
  if (object == 0) {
    StoreU32(base, entry, 0xFFFFFFFF);
    return;
  }
  if (LoadU8(base, object + kTrackedSeen) != 0) {
    StoreU32(base, entry + kTrackingMisses, 0);
    return;
  }
  const int32_t misses = static_cast<int32_t>(LoadU32(base, entry + kTrackingMisses)) + 1;
  StoreU32(base, entry + kTrackingMisses, static_cast<uint32_t>(misses));
  if (misses > kMaxMisses) StoreU32(base, entry, 0xFFFFFFFF);
}

// r4 = world object: a burst at the object's position when its measure is above zero.
PPC_FUNC_IMPL(__imp__sub_820C91E8) {
  const uint32_t object = ctx.r4.u32;
  const float v = ppc::Call(ctx, base, sub_822339E0, object).f32();
  if (!(LoadF32(base, kZero) < v)) return;
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t position = LoadU32(base, object + kBodyFrame) + 48;
  for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, frame.local(i), LoadU32(base, position + i));
  ppc::Call(ctx, base, sub_820B6780, kBurstRecord, frame.local(), v, LoadF32(base, kHalf), dt);
}

// r3 = code, r4 = object: code 2 registers the flagged value and flags the object.
PPC_FUNC_IMPL(__imp__sub_820C6E58) {
  const uint32_t code = ctx.r3.u32, object = ctx.r4.u32;
  if (code != kFlagCode) return;
  ppc::Call(ctx, base, sub_820BBEC0, kFlaggedRegistry, LoadU64(base, kFlaggedValue));
  StoreU32(base, object + kObjectFlag, 1);
}
