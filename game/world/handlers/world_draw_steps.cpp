// The world's per-frame draw steps: the guarded re-entry of player slot 0's set-up, the cycle
// record's phase and per-player progress, the render state's timing step with its oscillators
// and pools, the end-of-draw step with its generator, the pass over the effect entry table, and
// the hand-over of the race world's bodies to the object draw routines with their points visited
// in an order that alternates with the frame parity.
#include "game/simulation/sim_entity.h"
#include "game/world/effects/world_render_state.h"
#include "game/world/racers/player_load_slot.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace world_render;
using namespace sim_entity;

namespace {

constexpr uint32_t kWorldDataBase = 0x82AB6F80;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kRenderRecord = 0x8281E420;
constexpr uint32_t kSoundObjects = 0x82682790;

// Game-data constants.
constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kOscillatorRateA = 0x820112A4, kOscillatorRateB = 0x820112A0;
constexpr uint32_t kOscillatorScale = 0x8200D558;
constexpr uint32_t kLabelDistance = 0x8200ED80;
constexpr uint32_t kProgressBase = 0x8200FE04, kProgressScale = 0x82011098;

// The effect entry table: 16 entries of 80 bytes, their in-use mask behind them.
constexpr uint32_t kEntryCount = 16, kEntrySize = 80, kEntryMask = 0x500;
constexpr uint32_t kRangeA = 0x825E205C, kRangeB = 0x825E2060;
constexpr uint32_t kRangeASquared = 0x8281E268, kRangeBSquared = 0x8281E27C;

constexpr uint32_t kParticleGroupCount = 40;
constexpr uint32_t kStreakGroupCount = 5;
constexpr uint32_t kStreakRecord = 300080, kTrailList = 446640;

// The cycle record: phase, rate and the two per-player blocks.
constexpr uint32_t kPhase = 372, kPhaseRate = 376;
constexpr uint32_t kCycleBlocks = 208, kCycleBlockSize = 80;
constexpr uint32_t kPlayersFlagA = 0x82CDFFE1, kPlayersFlagB = 0x82CDFFE0;
constexpr uint32_t kLapRecord = 0x82CDFF64;  // its word +8 is the count
constexpr uint32_t kLocalPlayers = race_world::kParticipantCounts;
constexpr uint32_t kCycleCopies = 0x82923740, kCycleCopyStride = 752;
constexpr uint32_t kProgressDistance = 13664, kProgressLaps = 13668;

// Body fields without a name of their own elsewhere.
constexpr uint32_t kWeightSource = 2660;  // record whose floats +156, +160 give the weights
constexpr uint32_t kBodyState = 2664;     // per-point kind bytes at +2684, flags at +12893
constexpr uint32_t kPointKinds = 2684, kStateFlags = 12893;
constexpr uint32_t kViewPlayer = 14720;
constexpr uint8_t kPointOff = 3;
constexpr uint32_t kRotationRows = 112, kBodyPosition = 160;
// Participant record fields: the drawn-before latch is the item-ready copy, cleared elsewhere.
constexpr uint32_t kLabelRange = 14776;

float WeightedSum(float a, float b, float c, float x, float y, float z) {
  const float ax = a * x, by = b * y, cz = c * z;
  return ax + by + cz;
}

// The body's transform composed with the participant's alternative transform (rows of 16
// bytes: three rotation rows and the position).
void Compose(uint8_t* base, uint32_t body, uint32_t alt, uint32_t out) {
  const auto row = [&](uint32_t at) { return LoadVec3(base, at); };
  const Vec3f m0 = row(alt), m1 = row(alt + 16), m2 = row(alt + 32), lp = row(alt + 48);
  for (uint32_t i = 0; i < 4; ++i) {
    const Vec3f r = row(body + (i < 3 ? kRotationRows + 16 * i : kBodyPosition));
    Vec3f o{WeightedSum(r.x, r.y, r.z, m0.x, m1.x, m2.x),
            WeightedSum(r.x, r.y, r.z, m0.y, m1.y, m2.y),
            WeightedSum(r.x, r.y, r.z, m0.z, m1.z, m2.z)};
    if (i == 3) o = {o.x + lp.x, o.y + lp.y, o.z + lp.z};
    StoreVec3(base, out + 16 * i, o);
    StoreF32(base, out + 16 * i + 12, i == 3 ? 1.0f : 0.0f);
  }
}

// The body's points, visited in the order the frame parity gives (0, 1, 2, ... on even frames,
// 1, 0, 3, 2, ... on odd ones); points whose kind is "off" are skipped. An odd count on an odd
// frame would name the point past the last one: that visit is left out.
void DrawPoints(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t body, uint32_t transform,
                uint32_t weights, uint8_t selector, int32_t view) {
  const uint32_t parity = kEffectFrameCounter.Load(base, RenderStateRef(context)) & 1;
  const EntityRef entity(body);
  for (int32_t i = 0; i < int8_t(kContactCount.Load(base, entity)); ++i) {
    const int32_t k = int32_t(parity ^ uint32_t(i));
    if (k >= int8_t(kContactCount.Load(base, entity))) continue;
    const uint32_t state = LoadU32(base, body + kBodyState);
    if (LoadU8(base, state + kPointKinds + uint32_t(k)) == kPointOff) continue;
    Call(ctx, base, sub_820DECB8, context, body, k, transform, weights, selector, view);
  }
}

void BodyWeights(PPCContext& ctx, uint8_t* base, uint32_t body, uint32_t weights) {
  Call(ctx, base, sub_820BF410, weights, LoadU32(base, body + kWeightSource) + 156);
}

float FrameTimeStep(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_8210B3C8, kWorldDataBase).f32();
}

}  // namespace

// r3 = the player-slot block: while its gate byte is set, slot 0's player takes its current
// item's ready byte and the slot's set-up runs again for that player's viewport.
PPC_FUNC_IMPL(__imp__sub_820E9E78) {
  const uint32_t block = ctx.r3.u32;
  if (LoadU8(base, block + race_world::kSlotBlockReset) == 0) return;
  const rex::GuestRef<race_world::PlayerLoadSlot> slot(block);
  const race_world::PlayerRef player(race_world::kSlotPlayer.Load(base, slot));
  const uint32_t item = race_world::kSlotCurrentItem.Load(base, slot).address();
  const uint8_t ready =
      race_world::kItemReady.Load(base, rex::GuestRef<race_world::PlayerLoadItem>(item));
  race_world::kItemReadyCopy.Store(base, player, ready);
  race_world::kItemReadyCopy2.Store(base, player, ready);
  ctx.r3.u64 =
      Call(ctx, base, sub_820E2CE0, block, race_world::kViewIndex.Load(base, player)).u64();
}

// An empty method.
PPC_FUNC_IMPL(__imp__sub_820E9EA8) {}

// r3 = the render state: end of the frame's drawing. The render record gets the effect time
// step, the effect time follows the world clock, the particle groups are refreshed, the render
// lists step with the frame time, and the effect generator advances once.
PPC_FUNC_IMPL(__imp__sub_820E9EB0) {
  const RenderStateRef state(ctx.r3.u32);
  Call(ctx, base, sub_820CEE38, kRenderRecord, kContactTrailRateScale.Load(base, state));
  StoreU32(base, state + kEffectTime.offset, LoadU32(base, kWorldClock));
  for (uint32_t i = 0; i < kParticleGroupCount; ++i) {
    // The second argument is not the refresh's concern: left as it is.
    ctx.r3.u64 = state + kParticleGroups + kParticleGroupSize * i;
    ctx.r5.u64 = state + kOscillators;
    ctx.f1.f64 = kEffectTime.Load(base, state);
    sub_8214D728(ctx, base);
  }
  Call(ctx, base, sub_82185640, FrameTimeStep(ctx, base));
  const uint32_t draw = world_random::StepRandom(base, kEffectRandom.In(state));
  kEffectDraw.Store(base, state, draw);
}

// r3 = the effect entry table: the squared ranges refreshed, then every entry in use runs.
PPC_FUNC_IMPL(__imp__sub_820EBA80) {
  const uint32_t table = ctx.r3.u32;
  const float a = LoadF32(base, kRangeA), b = LoadF32(base, kRangeB);
  StoreF32(base, kRangeASquared, a * a);
  StoreF32(base, kRangeBSquared, b * b);
  for (uint32_t j = 0; j < kEntryCount; ++j) {
    if ((LoadU64(base, table + kEntryMask) & (uint64_t(1) << j)) == 0) continue;
    Call(ctx, base, sub_820E16C8, table, table + kEntrySize * j);
  }
}

// r3 = the cycle record, f1 = the time step: the phase advances (kept in [0, 1)), and each local
// player's block is stepped with its progress value.
PPC_FUNC_IMPL(__imp__sub_820EBB18) {
  const uint32_t record = ctx.r3.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const float step = LoadF32(base, record + kPhaseRate) * dt;
  float y = step + LoadF32(base, record + kPhase);
  y = y + LoadF32(base, kOne);
  const int32_t whole = ppc::TruncToS32(y);
  StoreF32(base, record + kPhase, y - static_cast<float>(whole));
  const bool each = LoadU8(base, kPlayersFlagA) != 0 || LoadU8(base, kPlayersFlagB) != 0;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t block = record + kCycleBlocks + kCycleBlockSize * i;
    if (each) Call(ctx, base, sub_820E1B90, record, i);
    Call(ctx, base, sub_820B6418, record, block + 64, block + 68, block + 48);
    const uint32_t laps = LoadU32(base, kLapRecord);
    if (laps == 0) {
      StoreF32(base, block + 72, LoadF32(base, kProgressBase));
    } else if (int32_t(i) < int32_t(LoadU32(base, kLocalPlayers))) {
      const uint32_t player = race_world::kPlayerRecords + race_world::kPlayerRecordSize * i;
      const float done = LoadF32(base, player + kProgressDistance) +
                         static_cast<float>(int32_t(LoadU32(base, player + kProgressLaps)));
      const float share = done / static_cast<float>(int32_t(LoadU32(base, laps + 8)));
      const float scaled = share * LoadF32(base, kProgressScale);
      StoreF32(base, block + 72, scaled + LoadF32(base, kProgressBase));
    }
    StoreU32(base, kCycleCopies + kCycleCopyStride * i, LoadU32(base, block + 16));
  }
}

// r3 = the render state: the frame's timing (time step, its inverse, frame counter), the two
// oscillators, and the per-frame steps of its particle groups, streak groups, render lists and
// effect entries.
PPC_FUNC_IMPL(__imp__sub_820F2600) {
  const RenderStateRef state(ctx.r3.u32);
  const float dt = FrameTimeStep(ctx, base);
  kInverseTimeStep.Store(base, state, LoadF32(base, kOne) / dt);
  kContactTrailRateScale.Store(base, state, dt);
  kEffectFrameCounter.Store(base, state, kEffectFrameCounter.Load(base, state) + 1);
  const float t = kEffectTime.Load(base, state);
  const float scale = LoadF32(base, kOscillatorScale);
  const float a = t * LoadF32(base, kOscillatorRateA);
  const float b = t * LoadF32(base, kOscillatorRateB);
  StoreF32(base, state + kOscillators + 4, math::Sin(a * scale));
  StoreF32(base, state + kOscillators, math::Sin(b * scale));
  for (uint32_t k = 0; k < kParticleGroupCount; ++k)
    Call(ctx, base, sub_8212BB98, state + kParticleGroups + kParticleGroupSize * k, t);
  for (uint32_t k = 0; k < kStreakGroupCount; ++k) {
    FrameTimeStep(ctx, base);
    Call(ctx, base, sub_8214F6C8, state + kStreakGroups + kStreakGroupSize * k);
  }
  Call(ctx, base, sub_8214E110);
  Call(ctx, base, sub_8215CC90, state + kStreakRecord);
  Call(ctx, base, sub_8215D148, state + kTrailList);
  Call(ctx, base, sub_820EBA80, state + kEffectEntryTable,
       kContactTrailRateScale.Load(base, state));
}

// r3 = the render state, r4 = a participant's body: drawn from the second frame that reaches
// it, with its points, its model or held-object draw and, while near, its label.
PPC_FUNC_IMPL(__imp__sub_820E9F78) {
  const uint32_t context = ctx.r3.u32, body = ctx.r4.u32;
  const EntityRef entity(body);
  const uint32_t participant = kParticipant.Load(base, entity);
  const race_world::PlayerRef record(participant);
  if (race_world::kItemReadyCopy2.Load(base, record) == 0) {
    race_world::kItemReadyCopy2.Store(base, record, 1);
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 16 + 64);
  const uint32_t weights = frame.local(0), transform = frame.local(16);
  BodyWeights(ctx, base, body, weights);
  int32_t view = -1;
  if (kKind.Load(base, entity) == 1) {
    const race_world::PlayerRef player(LoadU32(base, body + kViewPlayer));
    view = int8_t(uint8_t(race_world::kViewIndex.Load(base, player)));
  }
  uint32_t composed = 0;
  if (race_world::kUseAltMatrix.Load(base, record) != 0) {
    Compose(base, body, participant + race_world::kAltMatrix, transform);
    composed = transform;
  }
  const uint8_t selector = kHeld.Load(base, entity);
  DrawPoints(ctx, base, context, body, composed, weights, selector, view);
  if (kHeld.Load(base, entity) != 0) {
    Call(ctx, base, sub_820DFDA8, context, body, weights);
  } else {
    Call(ctx, base, sub_820C9280, context, participant, weights);
  }
  if (LoadF32(base, participant + kLabelRange) < LoadF32(base, kLabelDistance)) {
    Call(ctx, base, sub_820DE5E0, context, body);
    Call(ctx, base, sub_820B1488, context, body);
  }
}

// r3 = the render state, r4 = a body of the moving-object table: its points and held-object
// draw, then its sound slot.
PPC_FUNC_IMPL(__imp__sub_820EA340) {
  const uint32_t context = ctx.r3.u32, body = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t weights = frame.local(0);
  BodyWeights(ctx, base, body, weights);
  DrawPoints(ctx, base, context, body, 0, weights, 0, -1);
  Call(ctx, base, sub_820DFDA8, context, body, weights);
  Call(ctx, base, sub_822A4FF0, kSoundObjects, body);
}

// r3 = the render state, r4 = a body of the placed-object table: its points under the neutral
// weights, its flagged draw, then its sound slot.
PPC_FUNC_IMPL(__imp__sub_820EA400) {
  const uint32_t context = ctx.r3.u32, body = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t weights = frame.local(0);
  StoreU32(base, weights, LoadU32(base, kZero));
  StoreU32(base, weights + 4, LoadU32(base, kOne));
  DrawPoints(ctx, base, context, body, 0, weights, 0, -1);
  const uint32_t state = LoadU32(base, body + kBodyState);
  if ((LoadU8(base, state + kStateFlags) & 2) != 0) Call(ctx, base, sub_820C9540, context, body);
  Call(ctx, base, sub_822A5150, kSoundObjects, body);
}
