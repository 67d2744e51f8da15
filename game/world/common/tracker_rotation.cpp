// The entity event tracker's rotation step: the entity's angular rate in its own axes is
// integrated per axis, whole turns are counted, and when the rotation about an axis ends (its
// direction reverses, or the tracker is reset) one event for that axis is posted.
#include <cmath>

#include "game/world/common/event_tracker.h"
#include "game/world/common/vector_copy.h"
#include "game/world/graph/body_frame.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace event_tracker;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;  // frame-time object
constexpr uint32_t kSignLimit = 0x8200F9D8;
constexpr uint32_t kTurnAngle = 0x8200D560;
constexpr uint32_t kBackTurnAngle = 0x8200FD0C;
constexpr uint32_t kTiltLimitA = 0x8200F984;
constexpr uint32_t kTiltLimitB = 0x8200FD04;
// The turn margin: a static filled once from the game data, bit 0 of its guard word set then.
constexpr uint32_t kMarginSource = 0x8200FD08;
constexpr uint32_t kMarginGuard = 0x8281E524;
constexpr uint32_t kMargin = 0x8281E528;

constexpr uint32_t kSpinKind = 6, kBackSpinKind = 7;
constexpr uint32_t kTiltedRollKind = 9, kAirRollKind = 8, kGroundRollKind = 13;
constexpr uint32_t kMultiTurnKind = 5, kTurnKindClass1 = 4, kTurnKindClass2 = 3;

float Margin(uint8_t* base) {
  const uint32_t guard = LoadU32(base, kMarginGuard);
  if ((guard & 1) == 0) {
    StoreU32(base, kMarginGuard, guard | 1);
    StoreF32(base, kMargin, LoadF32(base, kMarginSource));
  }
  return LoadF32(base, kMargin);
}

uint32_t Slot(uint32_t field, int k) { return field + 4 * static_cast<uint32_t>(k); }

}  // namespace

// r3 = tracker.
PPC_FUNC_IMPL(__imp__sub_820AE3F8) {
  const TrackerRef tracker(ctx.r3.u32);
  const body_frame::BodyRef entity(kEntity.Load(base, tracker));
  float rate[3];
  {
    ppc::GuestStackFrame frame(ctx, base, 32);
    const uint32_t buffer = frame.local(0), out = frame.local(16);
    world_common::CopyVector(base, buffer, body_frame::kAngularRate.at(entity));
    ppc::Call(ctx, base, sub_820A5C20, entity, buffer, out);
    for (int k = 0; k < 3; ++k) rate[k] = LoadF32(base, out + 4 * k);
  }
  const bool reset = kStopRequest.Load(base, tracker) != 0 ||
                     static_cast<int32_t>(kPendingContacts.Load(base, tracker)) >= 1;
  bool ended[3];
  for (int k = 0; k < 3; ++k) {
    const float last = LoadF32(base, tracker + Slot(kLastRotationStep, k));
    ended[k] = reset || std::signbit(rate[k]) != std::signbit(last);
  }
  for (int k = 0; k < 3; ++k) {
    if (std::copysign(1.0f, rate[k]) > LoadF32(base, kSignLimit)) {
      const uint32_t timer = tracker + Slot(kSignTime, k);
      StoreF32(base, timer,
               LoadF32(base, timer) + ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32());
    }
  }

  const float zero = LoadF32(base, kZero);
  const float turn = LoadF32(base, kTurnAngle), back_turn = LoadF32(base, kBackTurnAngle);
  const int32_t orientation = kOrientationClass.Load(base, tracker);
  const bool in_class_range = orientation >= 0 && orientation < 7;
  for (int k = 2; k >= 0; --k) {
    const uint32_t angle_at = tracker + Slot(kRotationAngle, k);
    const float angle = LoadF32(base, angle_at);
    bool counted = false;
    if (ended[k]) {
      counted = std::fabs(angle) >= turn - Margin(base);
    } else if (angle >= turn) {
      StoreF32(base, angle_at, angle - turn);
      counted = true;
    } else if (angle <= back_turn) {
      StoreF32(base, angle_at, angle + turn);
      counted = true;
    }
    if (!counted) continue;
    for (uint32_t field : {Slot(kRotationTurns, k), Slot(kAxisTurns, k), kAllTurns.offset}) {
      StoreU32(base, tracker + field, LoadU32(base, tracker + field) + 1);
    }
    if (k == 1 && kEpisodeActive.Load(base, tracker) != 0 && in_class_range) {
      const uint32_t at = tracker + Slot(kEpisodeTurns, orientation);
      StoreU32(base, at, LoadU32(base, at) + 1);
    }
    if (k == 0 && LoadF32(base, tracker + kLastRotationStep) < zero) {
      kBackTurns.Store(base, tracker, kBackTurns.Load(base, tracker) + 1);
    }
  }

  const bool unsupported = kUnsupported.Load(base, tracker) != 0;
  for (int k = 2; k >= 0; --k) {
    if (!ended[k]) continue;
    const int32_t turns = static_cast<int32_t>(LoadU32(base, tracker + Slot(kRotationTurns, k)));
    if (turns >= 1) {
      uint32_t kind = 0, count = static_cast<uint32_t>(turns);
      bool post = true;
      if (k == 0) {
        kind = LoadF32(base, tracker + kLastRotationStep) > zero ? kSpinKind : kBackSpinKind;
      } else if (k == 1) {
        const uint32_t row = body_frame::kWorldFrame.Load(base, entity).address() + 16;
        const float tilt = RowTilt(ctx, base, row);
        if (tilt > LoadF32(base, kTiltLimitA) && tilt > LoadF32(base, kTiltLimitB)) {
          kind = kTiltedRollKind;
        } else if (unsupported && (orientation == 1 || orientation == 2)) {
          kind = kAirRollKind;
        } else if (!unsupported && orientation == 2) {
          kind = kGroundRollKind;
        } else {
          post = false;
        }
      } else if (turns >= 2) {
        kind = kMultiTurnKind;
        count = static_cast<uint32_t>(turns / 2);
      } else if (orientation == 1 || orientation == 2) {
        kind = orientation == 1 ? kTurnKindClass1 : kTurnKindClass2;
        count = 0;
      } else {
        post = false;
      }
      if (post) PostEvent(ctx, base, tracker, kind, count, zero);
    }
    StoreU32(base, tracker + Slot(kRotationTurns, k), 0);
    StoreF32(base, tracker + Slot(kRotationAngle, k), zero);
  }

  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
  for (int k = 0; k < 3; ++k) {
    const float step = dt * rate[k];
    const uint32_t angle_at = tracker + Slot(kRotationAngle, k);
    StoreF32(base, angle_at, LoadF32(base, angle_at) + step);
    StoreF32(base, tracker + Slot(kLastRotationStep, k), step);
  }
}
