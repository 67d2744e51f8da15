// Race-event steps of a racer's event record: its set-up for a race, the event counter window,
// the pursuit timer, the tailing timers towards the other racers and the classification of a
// contact between two racers.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "game/world/stream/player_event_record.h"
#include "game/world/stream/race_event_handler.h"
#include "game/world/stream/stage_timer.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_events;
using race_world::PlayerRef;
using stage_timer::RestartTimer;
using stage_timer::TimerAt;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kFrameTimeObject = 0x828465E0 + 92;  // the main game object's
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kStartQ = 0x8200FE38;
constexpr uint32_t kPairTimeVariable = 0x8276F9D4;  // negated: the start of the pair mark times
constexpr uint32_t kGameState = 0x82CE000C;
constexpr uint32_t kWorldName = 0x82CDFFD8;
constexpr uint32_t kNameList = 0x8287B690;
constexpr uint32_t kZoneTable = 0x8281FBD1;

// Race-event tuning variables.
constexpr uint32_t kCounterPayment = 0x825E21DC;
constexpr uint32_t kCounterWindow = 0x825E21E4;
constexpr uint32_t kPursuitRate = 0x825E23D8;
constexpr uint32_t kMarkGrace = 0x825E2220;
constexpr uint32_t kTailingThreshold = 0x825E2204;
constexpr uint32_t kTailingRate = 0x825E2208;
constexpr uint32_t kContactPayment = 0x825E2244;

// Race-event handler methods.
constexpr uint32_t kPursuitEndedSlot = 14;
constexpr uint32_t kTailingEndedSlot = 16;
constexpr uint32_t kContactSlot = 22;
constexpr uint32_t kCounterRoseSlot = 30;

PlayerRef Owner(const uint8_t* base, EventRef r) { return kEventOwner.Load(base, r); }
int32_t StateOf(const uint8_t* base, PlayerRef p) {
  return race_world::kParticipantKind.Load(base, p);
}
float TimeOf(const uint8_t* base, PlayerRef p) { return race_world::kRacerClock.Load(base, p); }
uint32_t ViewOf(const uint8_t* base, PlayerRef p) { return race_world::kViewIndex.Load(base, p); }
EventRef EventsOf(PlayerRef p) { return EventRef(p.address() + race_world::kPlayerEventRecord); }
PlayerRef PlayerAt(PPCContext& ctx, uint8_t* base, uint32_t i) {
  return PlayerRef(ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32());
}
void PayMeter(PPCContext& ctx, uint8_t* base, PlayerRef p, float amount) {
  ppc::Call(ctx, base, sub_820AC718, race_world::kMeter.In(p), amount);
}
float FrameStep(PPCContext& ctx, uint8_t* base, uint32_t object) {
  return ppc::Call(ctx, base, sub_8210B3C8, object).f32();
}
void UpdateTimer(PPCContext& ctx, uint8_t* base, uint32_t timer, float value) {
  ppc::Call(ctx, base, sub_820B8000, timer, value);
}
uint32_t Handler(const uint8_t* base) { return race_events::RaceEventHandler(base); }

// The set-up's timers: offset, threshold table, threshold count and timer number.
struct TimerSetUp {
  uint32_t offset, table;
  int8_t count;
  uint32_t number;
};
constexpr TimerSetUp kTimers[] = {
    {4, 0x825E2350, 4, 0},   {32, 0x825E2360, 4, 1},  {60, 0x825E2370, 4, 2},
    {88, 0x8200E8B0, 3, 8},  {196, 0x825E23A4, 4, 6}, {224, 0x825E23B4, 4, 7},
    {828, 0x825E238C, 3, 3}, {872, 0x825E2380, 3, 4}, {924, 0x825E2398, 3, 5},
};

// Start values: a run of bytes, of words, or of floats copied from an image constant.
enum class Fill : uint8_t { kBytes, kWords, kFloats };
struct StartValue {
  uint32_t offset, count;
  Fill fill;
  uint32_t value;  // byte or word value, or the address of the float constant
};
constexpr uint32_t kNever = kNeverTime;
constexpr StartValue kStartValues[] = {
    {116, 4, Fill::kBytes, 0},       {120, 3, Fill::kWords, 0},
    {132, 2, Fill::kFloats, kZero},  {140, 2, Fill::kFloats, kNever},
    {148, 8, Fill::kBytes, 0xFF},    {156, 8, Fill::kFloats, kZero},
    {188, 8, Fill::kBytes, 0},       {252, 1, Fill::kWords, 0},
    {260, 1, Fill::kFloats, kZero},  {264, 1, Fill::kFloats, kNever},
    {268, 1, Fill::kWords, 0},       {272, 6, Fill::kBytes, 0},
    {288, 6, Fill::kFloats, kNever}, {348, 6, Fill::kFloats, kStartQ},
    {408, 6, Fill::kWords, 0},       {468, 6, Fill::kFloats, kNever},
    {528, 6, Fill::kFloats, kNever}, {588, 6, Fill::kWords, 0},
    {612, 1, Fill::kWords, 0},       {616, 6, Fill::kFloats, kNever},
    {640, 1, Fill::kFloats, kZero},  {644, 1, Fill::kFloats, kNever},
    {648, 2, Fill::kWords, 0},       {656, 1, Fill::kFloats, kZero},
    {660, 1, Fill::kFloats, kNever}, {664, 1, Fill::kBytes, 0},
    {668, 2, Fill::kWords, 0},       {676, 6, Fill::kFloats, kNever},
    {700, 6, Fill::kWords, 9},       {724, 1, Fill::kFloats, kNever},
    {728, 4, Fill::kBytes, 0},       {732, 2, Fill::kWords, 0},
    {764, 6, Fill::kFloats, kZero},  {788, 6, Fill::kFloats, kNever},
    {812, 13, Fill::kBytes, 0},      {856, 1, Fill::kWords, 0xFFFFFFFF},
    {860, 1, Fill::kFloats, kNever}, {864, 1, Fill::kWords, 0},
    {868, 1, Fill::kFloats, kNever}, {900, 1, Fill::kWords, 0xFFFFFFFF},
    {904, 14, Fill::kBytes, 0},      {920, 1, Fill::kFloats, kNever},
    {952, 1, Fill::kWords, 0},       {956, 4, Fill::kBytes, 0},
    {960, 1, Fill::kFloats, kNever}, {1024, 8, Fill::kWords, 0},
    {1056, 1, Fill::kWords, 0},      {1060, 2, Fill::kFloats, kNever},
    {1068, 1, Fill::kWords, 0},      {1079, 1, Fill::kBytes, 0},
    {1080, 1, Fill::kFloats, kOne},  {1084, 1, Fill::kWords, 0xFFFFFFFF},
    {1088, 2, Fill::kWords, 0},      {1096, 1, Fill::kFloats, kNever},
};
constexpr uint32_t kPairTimes = 740;
constexpr uint32_t kSubRecord976 = 976;

}  // namespace

// Set-up for a race: binds the record to the slot's racer and gives every field, timer and zone
// flag its start value. r3 = record, r4 = slot; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820B8078) {
  const EventRef r(ctx.r3.u32);
  const uint32_t slot = ctx.r4.u32;
  const PlayerRef pr = PlayerAt(ctx, base, slot);
  kEventOwner.Store(base, r, pr);
  ppc::Call(ctx, base, sub_822347E0, r + kSubRecord976, slot);

  const uint32_t progress = race_world::kProgressRecord.In(pr).address();
  for (const TimerSetUp& t : kTimers) {
    stage_timer::StageTimer& timer = TimerAt(base, r + t.offset);
    timer.source = progress;
    timer.value = LoadF32(base, kZero);
    timer.source_value = LoadF32(base, progress + stage_timer::kSourceValueField);
    timer.previous_value = LoadF32(base, kZero);
    timer.thresholds = t.table;
    timer.running = 0;
    timer.stage = -1;
    timer.previous_stage = -1;
    timer.threshold_count = t.count;
    StoreU32(base, r + t.offset + sizeof(stage_timer::StageTimer), t.number);
  }
  for (const StartValue& v : kStartValues) {
    for (uint32_t i = 0; i < v.count; ++i) {
      switch (v.fill) {
        case Fill::kBytes:
          StoreU8(base, r + v.offset + i, static_cast<uint8_t>(v.value));
          break;
        case Fill::kWords:
          StoreU32(base, r + v.offset + 4 * i, v.value);
          break;
        case Fill::kFloats:
          StoreU32(base, r + v.offset + 4 * i, LoadU32(base, v.value));
          break;
      }
    }
  }
  const float pair_start = -LoadF32(base, kPairTimeVariable);
  for (uint32_t i = 0; i < kPlayerEntries; ++i) StoreF32(base, r + kPairTimes + 4 * i, pair_start);

  const uint64_t name = LoadU64(base, kWorldName);
  if (LoadU32(base, kGameState) != 1 || name == 0) {
    for (uint32_t i = 0; i < 3; ++i) StoreU8(base, r + kZoneMarks + i, 0);
  } else {
    const uint32_t k = ppc::Call(ctx, base, sub_822D2C68, kNameList, name).u32();
    for (uint32_t i = 0; i < 3; ++i) {
      StoreU8(base, r + kZoneMarks + i, ppc::Call(ctx, base, sub_820FBFC0, kZoneTable, k, i).u8());
    }
  }
  ctx.r3.u64 = 1;
}

// Counter window: each rise of the event counter pays the meter, advances the counter timer,
// notifies the handler and pushes the deadline; the chain ends at the deadline or the last
// stage. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BA018) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = Owner(base, r);
  const uint32_t timer = r + kCounterTimer;
  const int32_t count = static_cast<int32_t>(kEventCounter.Load(base, r));
  const int32_t seen = static_cast<int32_t>(kCounterSeen.Load(base, r));
  const float clock = LoadF32(base, kWorldClock);
  if (count >= 1 && StateOf(base, pr) == 0 && seen != count) {
    PayMeter(ctx, base, pr, LoadF32(base, kCounterPayment));
    UpdateTimer(ctx, base, timer, static_cast<float>(count));
    TimerAt(base, timer).running = 1;
    if (seen < count) {
      kCounterDeadline.Store(base, r, clock + LoadF32(base, kCounterWindow));
      ppc::CallVirtualSlot(ctx, base, Handler(base), kCounterRoseSlot, ViewOf(base, pr), timer,
                           static_cast<uint32_t>(count));
    }
  }
  const stage_timer::StageTimer& t = TimerAt(base, timer);
  if (kCounterDeadline.Load(base, r) <= clock || t.stage >= t.threshold_count - 1) {
    kEventCounter.Store(base, r, 0);
    RestartTimer(base, timer);
    kCounterDeadline.Store(base, r, LoadF32(base, kNeverTime));
  }
  const uint32_t now_count = kEventCounter.Load(base, r);
  if (kCounterSeen.Load(base, r) != now_count) kCounterSeen.Store(base, r, now_count);
}

// Pursuit timer: runs while the owner raises the active byte every frame, paying the meter;
// at its last stage past a fixed time it hands events to the partner's simulation object. When
// the byte is not raised, the handler hears of the end and the timer restarts. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B9DC8) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = Owner(base, r);
  const uint32_t timer = r + kPursuitTimer;
  if (kPursuitActive.Load(base, r) == 0) {
    if (TimerAt(base, timer).running == 0) return;
    if (StateOf(base, pr) == 0) {
      ppc::CallVirtualSlot(ctx, base, Handler(base), kPursuitEndedSlot, ViewOf(base, pr),
                           kPursuitPartner.Load(base, r), timer);
    }
    RestartTimer(base, timer);
    return;
  }
  const float dt = FrameStep(ctx, base, kRaceWorld);
  UpdateTimer(ctx, base, timer, TimerAt(base, timer).value + dt);
  const float dt2 = FrameStep(ctx, base, kRaceWorld);
  PayMeter(ctx, base, pr, dt2 * LoadF32(base, kPursuitRate));
  kPursuitActive.Store(base, r, 0);
  TimerAt(base, timer).running = 1;

  const PlayerRef partner(kPursuitPartner.Load(base, r));
  if (!partner) return;
  const stage_timer::StageTimer& t = TimerAt(base, timer);
  if (race_world::kStampsSuppressed.Load(base, partner) != 0 || StateOf(base, partner) != 1 ||
      t.stage != t.threshold_count - 1 || !(t.value >= LoadF32(base, kHalf))) {
    return;
  }
  const Vec3f p = LoadVec3(base, pr.address() + 64), q = LoadVec3(base, partner.address() + 64);
  const Vec3f f = LoadVec3(base, pr.address() + 16);
  const float dy = (p.y - q.y) * f.y, dz = (p.z - q.z) * f.z, dx = (p.x - q.x) * f.x;
  const float d = (dy + dz) + dx;
  const uint32_t body = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                                  static_cast<int32_t>(race_world::kRacerSlot.Load(base, partner)))
                            .u32();
  if (LoadU8(base, body + 6336) & 0x20) return;
  ppc::Call(ctx, base, sub_822620E0, body, d < LoadF32(base, kZero) ? 4u : 8u, 0u, 1u,
            LoadF32(base, 0x82010070));
  ppc::Call(ctx, base, sub_8227FB28, 0x82AFE018u, body, 15u, 0u, 0u, 0u, 0u, 0u);
}

// Tailing timers towards every other racer: each runs while the pair is marked and no recent
// event names either of them; past the threshold the racer is tailing, which advances the
// tailing timer, pays the meter and stamps the tailed racer. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BA9B8) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = Owner(base, r);
  const float now = TimeOf(base, pr);
  const float zero = LoadF32(base, kZero), never = LoadF32(base, kNeverTime);
  const float window = LoadF32(base, kHalf);
  const double event_window = LoadF64(base, 0x8200ED20);
  // The racer named by a record's latest event while that event is recent.
  auto named = [&](EventRef events, float time) -> uint32_t {
    const float t = kNamedTime.Load(base, events);
    if (t == never || static_cast<float>(t + event_window) < time) return 0;
    return kNamedPlayer.Load(base, events);
  };
  auto recent = [&](EventRef events, const EventField<float>& field, float time) {
    const float t = field.Load(base, events);
    return t >= zero && t + window >= time;
  };
  bool found = false;
  for (uint32_t i = 0; i < LoadU32(base, kPlayerCount) && i < kPlayerEntries; ++i) {
    const PlayerRef q = PlayerAt(ctx, base, i);
    const uint32_t timer_at = r + kTailingTimers + 4 * i;
    float a = LoadF32(base, timer_at);
    if (LoadU8(base, r + kPairMarks + i) == 0) {
      if (a > zero && LoadF32(base, r + kPairMarkTimes + 4 * i) + LoadF32(base, kMarkGrace) < now) {
        StoreF32(base, timer_at, zero);
      }
      continue;
    }
    const EventRef theirs_record = EventsOf(q);
    const float q_time = TimeOf(base, kEventOwner.Load(base, theirs_record));
    const uint32_t mine = named(r, now);
    const uint32_t theirs = named(theirs_record, q_time);
    bool blocked = false;
    if (theirs == pr.address()) {
      blocked = recent(theirs_record, kStampedElsewhere, q_time) ||
                recent(theirs_record, kContactTime, q_time);
    }
    if (mine == q.address() && (ppc::Call(ctx, base, sub_820BA8F8, r, window).u32() != 0 ||
                                ppc::Call(ctx, base, sub_820BA938, r, window).u32() != 0)) {
      blocked = true;
    }
    if (blocked) {
      StoreF32(base, timer_at, zero);
      continue;
    }
    if (a == zero) StoreF32(base, r + kTailingStarts + 4 * i, now);
    a = a + FrameStep(ctx, base, kFrameTimeObject);
    StoreF32(base, timer_at, a);
    if (a >= LoadF32(base, kTailingThreshold)) {
      found = true;
      kTailedPlayer.Store(base, r, static_cast<int32_t>(i));
    }
  }
  const uint32_t timer = r + kTailingTimer;
  if (found) {
    const float dt = FrameStep(ctx, base, kRaceWorld);
    UpdateTimer(ctx, base, timer, TimerAt(base, timer).value + dt);
    const float dt2 = FrameStep(ctx, base, kRaceWorld);
    PayMeter(ctx, base, pr, dt2 * LoadF32(base, kTailingRate));
    TimerAt(base, timer).running = 1;
    const PlayerRef tailed =
        PlayerAt(ctx, base, static_cast<uint32_t>(kTailedPlayer.Load(base, r)));
    if (StateOf(base, tailed) == 1)
      kLastTailedTime.Store(base, EventsOf(tailed), TimeOf(base, tailed));
    return;
  }
  if (TimerAt(base, timer).running == 0) return;
  if (StateOf(base, pr) == 0) {
    const PlayerRef tailed =
        PlayerAt(ctx, base, static_cast<uint32_t>(kTailedPlayer.Load(base, r)));
    ppc::CallVirtualSlot(ctx, base, Handler(base), kTailingEndedSlot, ViewOf(base, pr), tailed,
                         timer);
  }
  RestartTimer(base, timer);
}

namespace {

constexpr uint32_t kBodyRecord = 516;   // of a simulation object: its matrix
constexpr uint32_t kBodyPlayer = 6912;  // of a simulation object: its `PlayerRecord`
constexpr uint32_t kContactEventBlock = 15920;
constexpr uint32_t kAngleScale = 0x8200D55C;
constexpr uint32_t kHeadingLimit = 0x82010BFC;
constexpr uint32_t kSideLimit = 0x82010BF8;
constexpr uint32_t kSideSpan = 0x82010BF4;
constexpr uint32_t kBehindLimit = 0x8200F9A0;
constexpr uint32_t kSideMargin = 0x825E6DA8;
constexpr uint32_t kClampHigh = 0x8200ED18;  // double
constexpr uint32_t kClampLowAt = 0x8200D098;
constexpr uint32_t kClampLow = 0x8200ED30;  // double

Vec3f Unit(const Vec3f& v) {
  const float xx = v.x * v.x, yy = v.y * v.y, zz = v.z * v.z;
  const float r = 1.0f / std::sqrt(xx + yy + zz);
  return {v.x * r, v.y * r, v.z * r};
}
float Dot(const Vec3f& a, const Vec3f& b) {
  const float xx = a.x * b.x, yy = a.y * b.y, zz = a.z * b.z;
  return xx + yy + zz;
}
float ArcCosine(PPCContext& ctx, uint8_t* base, double x) {
  return static_cast<float>(ppc::Call(ctx, base, sub_8259C108, x).f64() *
                            LoadF32(base, kAngleScale));
}
// The angle of two vectors, their unit dot product kept within the arc cosine's range.
float Angle(PPCContext& ctx, uint8_t* base, const Vec3f& a, const Vec3f& b) {
  double d = Dot(Unit(a), Unit(b));
  if (d >= LoadF32(base, kOne)) d = LoadF64(base, kClampHigh);
  if (d < LoadF32(base, kClampLowAt)) d = LoadF64(base, kClampLow);
  return ArcCosine(ctx, base, d);
}

}  // namespace

// Contact class of two racers' bodies: 1 from behind along the same heading, 2 from the side,
// else 0. r3 = simulation object A, r4 = simulation object B.
PPC_FUNC_IMPL(__imp__sub_820BA460) {
  const uint32_t ma = LoadU32(base, ctx.r3.u32 + kBodyRecord);
  const uint32_t mb = LoadU32(base, ctx.r4.u32 + kBodyRecord);
  const Vec3f a_forward = LoadVec3(base, ma + 32), b_forward = LoadVec3(base, mb + 32);
  const float t1 = Angle(ctx, base, a_forward, b_forward);
  uint64_t result = 0;
  if (t1 < LoadF32(base, kHeadingLimit)) {
    const Vec3f pa = LoadVec3(base, ma + 48), pb = LoadVec3(base, mb + 48);
    const float t2 = Angle(ctx, base, a_forward, {pb.x - pa.x, pb.y - pa.y, pb.z - pa.z});
    result = t2 < LoadF32(base, kBehindLimit) ? 1 : 0;
  } else if (t1 < LoadF32(base, kSideLimit)) {
    const float t3 = ArcCosine(ctx, base, Dot(b_forward, LoadVec3(base, ma)));
    const float margin = LoadF32(base, kSideMargin);
    result = (t3 < margin || t3 > LoadF32(base, kSideSpan) - margin) ? 2 : 0;
  }
  ctx.r3.u64 = result;
}

// Contact report: the handler hears of it, the meters are paid (B's unless from behind), both
// contact times are stamped and a side contact between a racing and a state-1 racer passes an
// event to the latter. r3 = simulation object A, r4 = simulation object B; r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820BA760) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  const PlayerRef pa(LoadU32(base, a + kBodyPlayer)), pb(LoadU32(base, b + kBodyPlayer));
  const uint32_t c = ppc::Call(ctx, base, sub_820BA460, a, b).u32();
  if (StateOf(base, pa) == 0) {
    ppc::CallVirtualSlot(ctx, base, Handler(base), kContactSlot, ViewOf(base, pa), pb,
                         c == 1 ? 1u : 0u);
  }
  PayMeter(ctx, base, pa, LoadF32(base, kContactPayment));
  if (c != 1) PayMeter(ctx, base, pb, LoadF32(base, kContactPayment));
  kContactTime.Store(base, EventsOf(pa), TimeOf(base, pa));
  kContactTime.Store(base, EventsOf(pb), TimeOf(base, pb));
  if (c != 1) {
    if (StateOf(base, pa) == 0 && StateOf(base, pb) == 1) {
      ppc::Call(ctx, base, sub_820A6138, pb + kContactEventBlock, 1u);
    } else if (StateOf(base, pa) == 1 && StateOf(base, pb) == 0) {
      ppc::Call(ctx, base, sub_820A6138, pa + kContactEventBlock, 1u);
    }
  }
  ctx.r3.u64 = 1;
}
