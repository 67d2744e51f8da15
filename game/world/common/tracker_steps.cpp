// The entity event tracker's per-frame steps: how the entity lies, its support timers and
// episodes, distance runs in one orientation, posted contacts, the long unsupported time, the
// two one-shot flags and the kind of an episode start.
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
constexpr uint32_t kRaceClock = 0x82AB6FA4;

// Tilt of a row from the reference axis.
constexpr uint32_t kDotHigh = 0x82000B34;
constexpr uint32_t kDotLow = 0x8200D098;
constexpr uint32_t kAngleScale = 0x8200D55C;
constexpr uint32_t kNormaliseOne = 0x8200ED18;   // f64
constexpr uint32_t kNormaliseHalf = 0x8200ED20;  // f64
// Orientation classes: a row nearer the axis than kNearTilt, or further than kFarTilt.
constexpr uint32_t kNearTilt = 0x8200F998;
constexpr uint32_t kFarTilt = 0x8200FD00;

constexpr uint32_t kSupportAngle = 0x8200F9A0;
constexpr uint32_t kEpisodeEndTime = 0x8202C4F0;
constexpr uint32_t kRunMinSpeed = 0x8200F9B8;
constexpr uint32_t kRunMinDistance = 0x8200F990;
constexpr uint32_t kLongUnsupportedTime = 0x8200D8B4;
constexpr uint32_t kEpisodeMinSpeed = 0x82009594;
constexpr uint32_t kEpisodeKinds = 0x8200FD10;  // words, by orientation class

// Entity fields.
constexpr uint32_t kEntityFlag = 597;
constexpr uint32_t kEntityStateRecord = 2664;
constexpr uint32_t kStateFlags = 12893;
constexpr uint32_t kStateBits = 12894;
constexpr uint32_t kHardContactWord = 12928;

constexpr int32_t kClasses = 7;

float Dt(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
}

uint32_t Frame(const uint8_t* base, TrackerRef tracker) {
  return body_frame::kWorldFrame.Load(base, body_frame::BodyRef(kEntity.Load(base, tracker)))
      .address();
}

void AddFloat(uint8_t* base, uint32_t a, float amount) {
  StoreF32(base, a, LoadF32(base, a) + amount);
}

bool ValidClass(int32_t c) { return c >= 0 && c < kClasses; }

}  // namespace

namespace event_tracker {

float RowTilt(PPCContext& ctx, uint8_t* base, uint32_t row) {
  const double one = LoadF64(base, kNormaliseOne), half = LoadF64(base, kNormaliseHalf);
  const Vec3f v = LoadVec3(base, row), r = LoadVec3(base, kUpAxis);
  const float sv = ppc::ReciprocalSqrt(v.x * v.x + v.y * v.y + v.z * v.z, 1, one, half);
  const float sr = ppc::ReciprocalSqrt(r.x * r.x + r.y * r.y + r.z * r.z, 1, one, half);
  float dot = (v.x * sv) * (r.x * sr) + (v.y * sv) * (r.y * sr) + (v.z * sv) * (r.z * sr);
  const float high = LoadF32(base, kDotHigh), low = LoadF32(base, kDotLow);
  if (dot > high) dot = high;
  if (dot < low) dot = low;
  const float angle = ppc::Call(ctx, base, sub_8259C108, static_cast<double>(dot)).f32();
  return angle * LoadF32(base, kAngleScale);
}

}  // namespace event_tracker

// r3 = the entity's world frame: its orientation class. Rows Y, Z and X in turn: near the
// reference axis gives 1, 3 or 6, far from it 2, 4 or 5; the first row that decides wins.
PPC_FUNC_IMPL(__imp__sub_820ADF48) {
  const uint32_t frame = ctx.r3.u32;
  struct RowClasses {
    uint32_t row;
    int32_t near_class, far_class;
  };
  static constexpr RowClasses kRows[] = {{16, 1, 2}, {32, 3, 4}, {0, 6, 5}};
  int32_t result = 0;
  for (const RowClasses& r : kRows) {
    const float a = RowTilt(ctx, base, frame + r.row);
    if (a < LoadF32(base, kNearTilt)) {
      result = r.near_class;
      break;
    }
    if (a > LoadF32(base, kFarTilt)) {
      result = r.far_class;
      break;
    }
  }
  ctx.r3.u64 = static_cast<uint32_t>(result);
}

// r3 = tracker: the support timers; an episode starts when support returns while none is
// active, and ends after a long unsupported time.
PPC_FUNC_IMPL(__imp__sub_820AEE20) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t entity = kEntity.Load(base, tracker);
  const bool supported =
      ppc::Call(ctx, base, sub_822457E0, entity, 1, LoadF32(base, kSupportAngle)).boolean();
  kUnsupported.Store(base, tracker, supported ? 0 : 1);
  const float zero = LoadF32(base, kZero);
  if (!supported) {
    AddFloat(base, kTotalUnsupportedTime.at(tracker), Dt(ctx, base));
    AddFloat(base, kUnsupportedTime.at(tracker), Dt(ctx, base));
    kSupportedTime.Store(base, tracker, zero);
  } else {
    kUnsupportedTime.Store(base, tracker, zero);
    AddFloat(base, kSupportedTime.at(tracker), Dt(ctx, base));
  }
  kEpisodeStarted.Store(base, tracker, 0);
  if (!supported) {
    if (kEpisodeActive.Load(base, tracker) != 0 &&
        kUnsupportedTime.Load(base, tracker) > LoadF32(base, kEpisodeEndTime)) {
      kEpisodeActive.Store(base, tracker, 0);
    }
  } else if (kEpisodeActive.Load(base, tracker) == 0) {
    const float speed = -body_frame::kLinearRate.y(base, body_frame::BodyRef(entity));
    if (speed > kFastestStartSpeed.Load(base, tracker)) {
      kFastestStartSpeed.Store(base, tracker, speed);
      kFastestStartClass.Store(base, tracker, kOrientationClass.Load(base, tracker));
    }
    if (speed > kEpisodeStartSpeed.Load(base, tracker)) {
      kEpisodeStartSpeed.Store(base, tracker, speed);
    }
    kEpisodeActive.Store(base, tracker, 1);
    kEpisodeStarted.Store(base, tracker, 1);
  }
}

// r3 = tracker: the run flags. An episode start begins a new run; once the hold time has
// passed, a run breaks on a long unsupported time, a stop request, the entity's flag or low
// speed, and becomes active otherwise.
PPC_FUNC_IMPL(__imp__sub_820AEF78) {
  const TrackerRef tracker(ctx.r3.u32);
  if (kEpisodeStarted.Load(base, tracker) != 0) {
    world_common::CopyVector(base, tracker + kRunStart,
                             Frame(base, tracker) + body_frame::kTranslationRow);
    kRunBroken.Store(base, tracker, 0);
    kRunActive.Store(base, tracker, 0);
    kPreviousClass.Store(base, tracker, kOrientationClass.Load(base, tracker));
    return;
  }
  if (kHoldTime.Load(base, tracker) > LoadF32(base, kRaceClock)) return;
  if (kRunBroken.Load(base, tracker) != 0 ||
      kUnsupportedTime.Load(base, tracker) > LoadF32(base, kEpisodeEndTime) ||
      kStopRequest.Load(base, tracker) != 0) {
    kRunBroken.Store(base, tracker, 1);
    return;
  }
  const body_frame::BodyRef entity(kEntity.Load(base, tracker));
  const float x = body_frame::kLinearRate.x(base, entity);
  const float y = body_frame::kLinearRate.y(base, entity);
  const float z = body_frame::kLinearRate.z(base, entity);
  const float speed = std::sqrt(z * z + y * y + x * x);
  if (LoadU8(base, entity + kEntityFlag) != 0 || speed < LoadF32(base, kRunMinSpeed)) {
    kRunBroken.Store(base, tracker, 1);
  } else {
    kRunActive.Store(base, tracker, 1);
  }
}

// r3 = tracker: distance runs. The distance of this update counts for the current class; a run
// in one of the classes 1 to 6 that is long enough posts (or extends) its run event.
PPC_FUNC_IMPL(__imp__sub_820AEB00) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t position = Frame(base, tracker) + body_frame::kTranslationRow;
  const int32_t current = kOrientationClass.Load(base, tracker);
  if (kRunActive.Load(base, tracker) == 0) {
    world_common::CopyVector(base, tracker + kRunStart, position);
    kPreviousClass.Store(base, tracker, current);
    return;
  }
  const float zero = LoadF32(base, kZero);
  if (kStopRequest.Load(base, tracker) != 0 || kRunBroken.Load(base, tracker) != 0 ||
      current != kPreviousClass.Load(base, tracker) || kPendingContacts.Load(base, tracker) != 0) {
    world_common::CopyVector(base, tracker + kRunStart, position);
    kRunDistance.Store(base, tracker, zero);
    kRunBroken.Store(base, tracker, 0);
    kRunActive.Store(base, tracker, 0);
  }
  AddFloat(base, kRunTime.at(tracker), Dt(ctx, base));
  const Vec3f before = LoadVec3(base, tracker + kPreviousPosition);
  const Vec3f now = LoadVec3(base, position);
  const float dx = before.x - now.x, dy = before.y - now.y, dz = before.z - now.z;
  const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
  // The class comes from the orientation routine (0..6); another value adds to no class.
  if (ValidClass(current)) AddFloat(base, tracker + kClassDistance + 4 * current, d);
  AddFloat(base, kRunDistance.at(tracker), d);
  AddFloat(base, kTotalRunDistance.at(tracker), d);

  static constexpr uint32_t kRunKinds[] = {0, 15, 14, 18, 17, 16, 16};
  const int32_t previous = kPreviousClass.Load(base, tracker);
  if (previous >= 1 && previous <= 6 &&
      kRunDistance.Load(base, tracker) >= LoadF32(base, kRunMinDistance)) {
    const uint32_t kind = kRunKinds[previous];
    const GuestRef<TrackerEvent> open(kOpenRunEvent.Load(base, tracker));
    if (current == previous && open && kEventKind.Load(base, open) == kind) {
      kEventValue.Store(base, open, kEventValue.Load(base, open) + d);
      kOpenUnsupportedEvent.Store(base, tracker, 0);
    } else {
      const uint32_t slot =
          PostEvent(ctx, base, tracker, kind, 0, kRunDistance.Load(base, tracker));
      kOpenUnsupportedEvent.Store(base, tracker, 0);
      kOpenRunEvent.Store(base, tracker, slot);
    }
  }
  kPreviousClass.Store(base, tracker, current);
}

// r3 = tracker: posts every contact recorded since the last update, in the order recorded, and
// a hard-contact event for each contacted entity whose state asks for one.
PPC_FUNC_IMPL(__imp__sub_820AE2D8) {
  const TrackerRef tracker(ctx.r3.u32);
  for (uint32_t pending = kPendingContacts.Load(base, tracker); pending != 0;
       pending = kPendingContacts.Load(base, tracker)) {
    const uint32_t index = kContactCount.Load(base, tracker) - pending;
    const uint32_t contact = LoadU32(base, tracker + kContacts + 4 * index);
    const GuestRef<TrackerEvent> slot(PushSlot(base, tracker));
    kEventSubject.Store(base, slot, contact);
    kEventKind.Store(base, slot, kContactKind);
    kEventCount.Store(base, slot, 0);
    const uint32_t state = LoadU32(base, contact + kEntityStateRecord);
    if (LoadU32(base, state + kHardContactWord) != 0) {
      PostEvent(ctx, base, tracker, kHardContactKind, 0, LoadF32(base, kZero));
    }
    kPendingContacts.Store(base, tracker, pending - 1);
  }
}

// r3 = tracker: a long unsupported time posts one event and then raises its value while the
// event stays open.
PPC_FUNC_IMPL(__imp__sub_820AED40) {
  const TrackerRef tracker(ctx.r3.u32);
  const float time = kUnsupportedTime.Load(base, tracker);
  if (kUnsupported.Load(base, tracker) == 0 || !(time > LoadF32(base, kLongUnsupportedTime))) {
    return;
  }
  const GuestRef<TrackerEvent> last(kLastPushed.Load(base, tracker));
  if (kOpenUnsupportedEvent.Load(base, tracker) == 0 && last &&
      kEventKind.Load(base, last) == kUnsupportedKind) {
    kOpenUnsupportedEvent.Store(base, tracker, last.address());
  }
  const GuestRef<TrackerEvent> open(kOpenUnsupportedEvent.Load(base, tracker));
  if (open && kEventKind.Load(base, open) == kUnsupportedKind) {
    if (time > kEventValue.Load(base, open)) kEventValue.Store(base, open, time);
    return;
  }
  const uint32_t slot = PostEvent(ctx, base, tracker, kUnsupportedKind, 0, time);
  kOpenUnsupportedEvent.Store(base, tracker, slot);
}

// r3 = tracker: the two one-shot events from the entity's state record.
PPC_FUNC_IMPL(__imp__sub_820AF060) {
  const TrackerRef tracker(ctx.r3.u32);
  const uint32_t state = LoadU32(base, kEntity.Load(base, tracker) + kEntityStateRecord);
  if ((LoadU8(base, state + kStateFlags) & 0x10) != 0 &&
      kFlagEventPosted.Load(base, tracker) == 0) {
    PostEvent(ctx, base, tracker, kEntityFlagKind, 0, LoadF32(base, kZero));
    kFlagEventPosted.Store(base, tracker, 1);
  }
  if ((LoadU8(base, state + kStateBits) & 0xF0) != 0 &&
      kStateEventPosted.Load(base, tracker) == 0) {
    PostEvent(ctx, base, tracker, kStateFlagKind, 0, LoadF32(base, kZero));
    kStateEventPosted.Store(base, tracker, 1);
  }
}

// r3 = tracker: an episode that started fast enough in a non-zero class posts that class's
// event; the episode's start speed is cleared in every case.
PPC_FUNC_IMPL(__imp__sub_820AF120) {
  const TrackerRef tracker(ctx.r3.u32);
  const int32_t current = kOrientationClass.Load(base, tracker);
  if (current != 0 && ValidClass(current) &&
      kEpisodeStartSpeed.Load(base, tracker) >= LoadF32(base, kEpisodeMinSpeed)) {
    const uint32_t kind = LoadU32(base, kEpisodeKinds + 4 * current);
    PostEvent(ctx, base, tracker, kind, 0, LoadF32(base, kZero));
    kOpenUnsupportedEvent.Store(base, tracker, 0);
  }
  kEpisodeStartSpeed.Store(base, tracker, LoadF32(base, kZero));
}
