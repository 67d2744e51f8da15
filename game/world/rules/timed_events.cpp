// The two timed events of a player: while its condition holds an event's duration runs on a keyed
// timer; past the threshold it feeds the player's meter and tells the race-event handler every
// frame; when it ends it is reported, counted into the viewport's statistics and the global
// totals and, for event A, may ask for a controller vibration.
#include "game/world/racers/player_record.h"
#include "game/world/rules/progress_rules.h"
#include "game/world/stream/race_event_handler.h"
#include "game/world/stream/stage_timer.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using progress_rules::Notice;

namespace {

constexpr uint32_t kSegmentTimer = 13280;
constexpr uint32_t kFinishCode = 13496;
constexpr uint32_t kSimObject = 18240;
constexpr uint32_t kSimSpeed = 188;
constexpr uint32_t kSpeedScale = 0x8200D550;
constexpr uint32_t kModeByte = 0x828BA56F;
constexpr uint32_t kPlaybackByte = 0x82D12F7B;
constexpr uint32_t kGlobalTotals = 0x8281E608;
constexpr uint32_t kViewportStats = 0x8276FB28;
constexpr uint32_t kViewportStatsSize = 200;

// Controller vibration at the end of event A.
constexpr uint32_t kControllers = 0x82846670;
constexpr uint32_t kVibrationMode = 0x82825D78;
constexpr uint32_t kVibrationMinSpeed = 0x8200F9A8;
constexpr uint32_t kVibrationScale = 0x825E7F44, kVibrationB = 0x825E7F40;
constexpr uint32_t kVibrationC = 0x82825D7C;
constexpr uint32_t kZero = 0x82000B30;

struct TimedEvent {
  uint32_t timer;    // the keyed timer in the event record
  uint32_t counted;  // byte: the event passed its threshold
  uint32_t forcing;  // byte that keeps the event active, 0 for none
  uint32_t threshold, rate, notice_table;
  uint32_t notice_kind;            // r7 of the progress notice
  uint32_t end_slot;               // the handler's slot at the end of a counted event
  uint32_t longest, total, count;  // statistics fields, count 0 for none
  bool mode_byte_gates;            // the mode byte stops the meter, statistics and vibration
  bool vibrates;
};

constexpr TimedEvent kEventA{4,  116, 119, 0x825E21A8, 0x825E21AC, 0x825E22A0, 5,
                             24, 44,  60,  72,         true,       true};
constexpr TimedEvent kEventB{60, 118, 0,  0x825E21C0, 0x825E21C4, 0x825E22C0, 1,
                             26, 36,  52, 0,          false,      false};

void Run(PPCContext& ctx, uint8_t* base, const TimedEvent& e, uint32_t w, float increment,
         bool condition) {
  const race_world::PlayerRef own(LoadU32(base, w));
  const uint32_t timer = w + e.timer;
  const bool active = condition || (e.forcing != 0 && LoadU8(base, w + e.forcing) != 0);
  stage_timer::TimerAt(base, timer).running = active ? 1 : 0;
  const bool mode = LoadU8(base, kModeByte) != 0;
  const bool reports = race_world::kParticipantKind.Load(base, own) == 0;
  const uint32_t view = race_world::kViewIndex.Load(base, own);
  if (active) {
    ppc::Call(ctx, base, sub_820B8000, timer,
              static_cast<float>(stage_timer::TimerAt(base, timer).value) + increment);
    const float time = stage_timer::TimerAt(base, timer).value;
    if (!(time > LoadF32(base, e.threshold))) return;
    const float rate = LoadF32(base, e.rate);
    if (!(e.mode_byte_gates && mode)) {
      const float amount = LoadU8(base, w + e.counted) == 0 ? time * rate : rate * increment;
      ppc::Call(ctx, base, sub_820AC718, own.address() + kSegmentTimer, amount);
    }
    if (reports) {
      const stage_timer::StageTimer& t = stage_timer::TimerAt(base, timer);
      const float key1 = LoadF32(base, t.thresholds + 4);
      const int32_t n = static_cast<int32_t>(
          LoadU32(base, e.notice_table + 4 * static_cast<uint32_t>(t.threshold_count - 1)));
      progress_rules::ProgressNotice(ctx, base, view, e.notice_kind,
                                     (increment / key1) * static_cast<float>(n));
    }
    StoreU8(base, w + e.counted, 1);
    return;
  }
  if (LoadU8(base, w + e.counted) != 0 && reports) {
    const float time = stage_timer::TimerAt(base, timer).value;
    const int8_t key = stage_timer::TimerAt(base, timer).stage;
    if (key >= 0) Notice(ctx, base, e.end_slot, timer, view);
    const uint32_t stats = kViewportStats + kViewportStatsSize * view;
    if (!(e.mode_byte_gates && mode) && LoadU32(base, stats) == 0) {
      if (time > LoadF32(base, stats + e.longest)) StoreF32(base, stats + e.longest, time);
      StoreF32(base, stats + e.total, LoadF32(base, stats + e.total) + time);
      if (e.count != 0) StoreU32(base, stats + e.count, LoadU32(base, stats + e.count) + 1);
    }
    if (!ppc::Call(ctx, base, sub_821041A8, 0x828465E0u).boolean() &&
        LoadU8(base, kPlaybackByte) == 0 && LoadU32(base, own.address() + kFinishCode) == 0)
      ppc::Call(ctx, base, e.vibrates ? sub_820FB498 : sub_820FB478, kGlobalTotals, time);
    const uint32_t sim = LoadU32(base, own.address() + kSimObject);
    if (e.vibrates && race_world::kParticipantKind.Load(base, own) == 0 && key >= 0 && !mode &&
        LoadF32(base, kSpeedScale) * LoadF32(base, sim + kSimSpeed) >
            LoadF32(base, kVibrationMinSpeed)) {
      ctx.r3.u64 = kControllers;
      ctx.r4.u64 = LoadU32(base, kVibrationMode);
      ctx.r5.s64 = static_cast<int8_t>(view & 0xFF);
      ctx.r6.s64 = key;
      ctx.r10.u64 = 0xFFFF;
      ctx.f1.f64 = static_cast<float>(key) * LoadF32(base, kVibrationScale);
      ctx.f2.f64 = LoadF32(base, kZero);
      ctx.f3.f64 = LoadF32(base, kVibrationB);
      ctx.f4.f64 = LoadF32(base, kVibrationC);
      sub_8210F560(ctx, base);
    }
  }
  stage_timer::RestartTimer(base, timer);
  StoreU8(base, w + e.counted, 0);
}

}  // namespace

// r3 = a player's event record, f1 = the frame's time increment: event A.
PPC_FUNC_IMPL(__imp__sub_820D12A8) {
  const uint32_t w = ctx.r3.u32;
  const race_world::PlayerRef own(LoadU32(base, w));
  const bool condition = LoadU8(base, own.address() + 13196) != 0 &&
                         race_world::kStampsSuppressed.Load(base, own) == 0;
  Run(ctx, base, kEventA, w, static_cast<float>(ctx.f1.f64), condition);
}

// r3 = a player's event record, f1 = the frame's time increment: event B.
PPC_FUNC_IMPL(__imp__sub_820D18D8) {
  const uint32_t w = ctx.r3.u32;
  const race_world::PlayerRef own(LoadU32(base, w));
  const bool condition = LoadU8(base, own.address() + 13198) != 0 &&
                         LoadF32(base, own.address() + 164) * LoadF32(base, kSpeedScale) >=
                             LoadF32(base, 0x825E21BC) &&
                         race_world::kStampsSuppressed.Load(base, own) == 0;
  Run(ctx, base, kEventB, w, static_cast<float>(ctx.f1.f64), condition);
}
