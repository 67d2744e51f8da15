// The held-condition timer of a player's event record: while the condition holds the stage
// timer runs, and past the award threshold the meter is paid every frame with a notice; when it
// stops holding, the run is reported, the viewport's best and sum and the global total take its
// value, and the timer restarts.
#include "game/world/racers/player_record.h"
#include "game/world/rules/progress_rules.h"
#include "game/world/stream/race_event_handler.h"
#include "game/world/stream/stage_timer.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kTimer = 32;          // the stage timer of the event record
constexpr uint32_t kAwardRunning = 117;  // byte
// The current mode entry of the mode controller must allow the award.
constexpr uint32_t kModeList = 8, kModeIndex = 8;
constexpr uint32_t kModeEntrySize = 584, kModeAllowsAward = 590;

constexpr uint32_t kConditionFlag = 15221;  // byte of the player record
constexpr uint32_t kConditionValue = 164;   // float of the player record
constexpr uint32_t kValueScale = 0x8200D550;
constexpr uint32_t kConditionThreshold = 0x825E21B0;
constexpr uint32_t kAwardThreshold = 0x825E21B4;
constexpr uint32_t kAwardRate = 0x825E21B8;
constexpr uint32_t kNoticeValues = 0x825E22B0;  // words by threshold count - 1
constexpr uint32_t kSegmentTimer = 13280;
constexpr uint32_t kAwardNoticeKind = 1;
constexpr uint32_t kRunEndedSlot = 28;

constexpr uint32_t kViewportStats = 0x8276FB28;
constexpr uint32_t kViewportStatsSize = 200;
constexpr uint32_t kStatsBest = 40, kStatsSum = 56;
constexpr uint32_t kGlobalTotals = 0x8281E608;
constexpr uint32_t kPlaybackByte = 0x82D12F7B;
constexpr uint32_t kFinishCode = 13496;

}  // namespace

// r3 = a player's event record, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_820D1618) {
  const uint32_t record = ctx.r3.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const uint32_t mode = LoadU32(base, race_events::kModeControllerHolder);
  const uint32_t list = LoadU32(base, mode + kModeList);
  const uint32_t j = LoadU32(base, list + kModeIndex);
  if (LoadU8(base, list + kModeAllowsAward + kModeEntrySize * j) == 0) return;

  const PlayerRef pr(LoadU32(base, record));
  const uint32_t view = kViewIndex.Load(base, pr);
  const bool reports = kParticipantKind.Load(base, pr) == 0;
  const uint32_t timer = record + kTimer;
  const bool holds = LoadU8(base, pr.address() + kConditionFlag) != 0 &&
                     LoadF32(base, pr.address() + kConditionValue) * LoadF32(base, kValueScale) >=
                         LoadF32(base, kConditionThreshold) &&
                     kStampsSuppressed.Load(base, pr) == 0;
  stage_timer::TimerAt(base, timer).running = holds ? 1 : 0;

  if (holds) {
    const float value = stage_timer::TimerAt(base, timer).value;
    ppc::Call(ctx, base, sub_820B8000, timer, value + dt);
    const float now = stage_timer::TimerAt(base, timer).value;
    if (!(now > LoadF32(base, kAwardThreshold))) return;
    const float rate = LoadF32(base, kAwardRate);
    const float amount = LoadU8(base, record + kAwardRunning) == 0 ? now * rate : dt * rate;
    ppc::Call(ctx, base, sub_820AC718, pr.address() + kSegmentTimer, amount);
    if (reports) {
      const stage_timer::StageTimer& t = stage_timer::TimerAt(base, timer);
      const int32_t n = t.threshold_count;
      const float second = LoadF32(base, t.thresholds + 4);
      const float notice = static_cast<float>(static_cast<int32_t>(
                               LoadU32(base, kNoticeValues + 4 * static_cast<uint32_t>(n - 1)))) *
                           (dt / second);
      progress_rules::ProgressNotice(ctx, base, view, kAwardNoticeKind, notice);
    }
    StoreU8(base, record + kAwardRunning, 1);
    return;
  }
  if (LoadU8(base, record + kAwardRunning) == 0) return;
  const float value = stage_timer::TimerAt(base, timer).value;
  if (reports) {
    if (stage_timer::TimerAt(base, timer).stage >= 0)
      ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base), kRunEndedSlot, timer,
                           view);
    const uint32_t stats = kViewportStats + kViewportStatsSize * view;
    if (LoadU32(base, stats) == 0) {
      if (LoadF32(base, stats + kStatsBest) < value) StoreF32(base, stats + kStatsBest, value);
      StoreF32(base, stats + kStatsSum, LoadF32(base, stats + kStatsSum) + value);
    }
    if (!ppc::Call(ctx, base, sub_821041A8, 0x828465E0u).boolean() &&
        LoadU8(base, kPlaybackByte) == 0 && LoadU32(base, pr.address() + kFinishCode) == 0)
      ppc::Call(ctx, base, sub_820FB488, kGlobalTotals, value);
  }
  stage_timer::RestartTimer(base, timer);
  StoreU8(base, record + kAwardRunning, 0);
}
