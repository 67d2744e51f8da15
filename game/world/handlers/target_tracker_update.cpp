// A route object's target tracker advanced by one frame: whether its owner may track at all,
// the forced drop of a target the owner has just touched, the eight-state machine on the world
// clock, and the proximity flags (another player near, a recent contact).
#include <cmath>
#include <cstdint>

#include "game/world/racers/player_record.h"
#include "game/world/racers/target_tracker.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

constexpr uint32_t kWorldClock = 0x82AB6FA4, kMarker = 0x8200D098;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kContactWindow = 0x8200D858, kLateralLimit = 0x8200D6E8;
constexpr uint32_t kSearchDuration = 0x8276F9E8, kChaseLow = 0x8276F9D8, kChaseHigh = 0x8276F9DC;
constexpr uint32_t kFollowDuration = 0x8276F9FC, kBesideDuration = 0x8276F9F8;
constexpr uint32_t kBesideReach = 0x8202C4B8, kBesideOffset = 0x8276F9F4;
constexpr uint32_t kNearDistance = 0x825E24F8, kContactWindowLong = 0x8276F9D4;
constexpr uint32_t kSideAxis = 16, kForwardAxis = 48;
constexpr uint32_t kBodySpeed = 188, kSlotEntryTaken = 6901;

// Sets a state and arms the timer: armed now, expiring after `duration` (never with the marker).
void Enter(uint8_t* base, TrackerRef tracker, uint32_t state, float duration) {
  kTargetState.Store(base, tracker, state);
  const float now = LoadF32(base, kWorldClock);
  kTimerArmed.Store(base, tracker, now);
  kTimerExpiry.Store(base, tracker, duration == LoadF32(base, kMarker) ? duration : now + duration);
}

void Forced(PPCContext& ctx, uint8_t* base, TrackerRef tracker, uint32_t a, uint32_t b) {
  Call(ctx, base, sub_820E46E0, tracker, a, b);
}

// The target's lateral measure is above the limit.
bool Wide(const uint8_t* base, TrackerRef tracker) {
  return kTargetLateral.Load(base, tracker) > LoadF32(base, kLateralLimit);
}

// With a built target: follow it when wide, else go beside it.
void FollowOrBeside(uint8_t* base, TrackerRef tracker) {
  if (Wide(base, tracker)) {
    Enter(base, tracker, 4, LoadF32(base, kFollowDuration));
  } else {
    Enter(base, tracker, 3, LoadF32(base, kBesideDuration));
  }
}

// Aims ahead of the owner and to one side by a fixed offset; the side is the target's (`away` 0)
// or the one opposite to the stored side sign (`away` 1, the sign left as it is).
void AimBeside(PPCContext& ctx, uint8_t* base, TrackerRef tracker, bool away) {
  const uint32_t p = kTrackerOwner.Load(base, tracker).address();
  const Vec3f t = LoadVec3(base, p + kPosition.offset);
  const Vec3f side = LoadVec3(base, p + kSideAxis), forward = LoadVec3(base, p + kForwardAxis);
  float s;
  if (away) {
    s = std::signbit(kSideSign.Load(base, tracker)) ? 1.0f : -1.0f;
  } else {
    const Vec3f q = LoadVec3(base, kTrackerTarget.Load(base, tracker).address() + kPosition.offset);
    const float dot = (side.x * (t.x - q.x) + side.y * (t.y - q.y)) + side.z * (t.z - q.z);
    s = std::signbit(dot) ? -1.0f : 1.0f;
    kSideSign.Store(base, tracker, s);
  }
  const uint32_t body = kSimulationObject.Load(base, PlayerRef(p)).address();
  const float k = LoadF32(base, body + kBodySpeed) * LoadF32(base, kBesideReach);
  const float sc = s * LoadF32(base, kBesideOffset);
  StoreVec3(base, tracker.address() + kAimPoint,
            {(t.x + k * forward.x) + sc * side.x, (t.y + k * forward.y) + sc * side.y,
             (t.z + k * forward.z) + sc * side.z});
  kAimReady.Store(base, tracker, Call(ctx, base, sub_820C0C80, tracker).u8());
}

// The proximity flags of a handled update.
void Proximity(uint8_t* base, TrackerRef tracker, PlayerRef p) {
  const int32_t players = int32_t(LoadU32(base, kParticipantCounts));
  const Vec3f at = LoadVec3(base, p.address() + kPosition.offset);
  const float near = LoadF32(base, kNearDistance);
  for (int32_t i = 0; i < players; ++i) {
    const Vec3f other = LoadVec3(base, kPlayerRecords + kPlayerRecordSize * uint32_t(i) + 64);
    const float dx = at.x - other.x, dy = at.y - other.y, dz = at.z - other.z;
    if ((dx * dx + dy * dy) + dz * dz < near) {
      kNearPlayer.Store(base, tracker, 1);
      break;
    }
  }
  kRecentContact.Store(base, tracker, 0);
  const float clock = kRacerClock.Load(base, p), window = LoadF32(base, kContactWindowLong);
  for (int32_t i = 0; i < players; ++i) {
    const PlayerRef other(kPlayerRecords + kPlayerRecordSize * uint32_t(i));
    const int32_t slot = kRacerSlot.Load(base, other);
    const float contact = LoadF32(base, p.address() + kContactTimes + uint32_t(4 * slot));
    if (clock < window + contact) kRecentContact.Store(base, tracker, 1);
  }
}

}  // namespace

// r3 = the tracker.
PPC_FUNC_IMPL(__imp__sub_820F2E48) {
  const TrackerRef tracker(ctx.r3.u32);
  const PlayerRef p = kTrackerOwner.Load(base, tracker);
  if (kStampsSuppressed.Load(base, p) != 0) {
    Forced(ctx, base, tracker, 0, 0);
    return;
  }
  const uint32_t activity = kEventExclusion.Load(base, p);
  if (activity == 0 || (kParticipantKind.Load(base, p) == 0 && activity != 3)) {
    kAimReady.Store(base, tracker, 0);
    kEndClear.Store(base, tracker, 0);
    return;
  }
  Call(ctx, base, sub_820A62B0, tracker);
  const float marker = LoadF32(base, kMarker);
  const float expiry = kTimerExpiry.Load(base, tracker);
  const bool expired = expiry != marker && !(LoadF32(base, kWorldClock) < expiry);
  const uint32_t q = kTrackerTarget.Load(base, tracker).address();
  if (q != 0) {
    const float contact = kLastContactStamp.Load(base, p);
    const uint32_t reference = LoadU32(base, p.address() + kPlayerEventRecord);
    const bool touched =
        contact != marker &&
        !(contact + LoadF32(base, kContactWindow) < kRacerClock.Load(base, PlayerRef(reference))) &&
        kLastContactRacer.Load(base, p) == q;
    if (kStampsSuppressed.Load(base, PlayerRef(q)) != 0 || touched)
      Forced(ctx, base, tracker, 0, 1);
  }
  kStartClear.Store(base, tracker, 0);
  Call(ctx, base, sub_820D6F70, tracker);

  const uint32_t state = kTargetState.Load(base, tracker);
  const auto built = [&] { return kTargetTest.Load(base, tracker) != 0; };
  const auto copy_class = [&] {
    kStateDisplay.Store(base, tracker, kTargetClass.Load(base, tracker));
  };
  switch (state) {
    case 0:
      kAimReady.Store(base, tracker, 0);
      if (Call(ctx, base, sub_820E41E8, tracker).u8() == 1) {
        kEngaged.Store(base, tracker, 1);
        Enter(base, tracker, 1, LoadF32(base, kSearchDuration));
      }
      break;
    case 1:
      copy_class();
      if (!built()) {
        if (Call(ctx, base, sub_820EEBC8, tracker).u8() != 0 &&
            Call(ctx, base, sub_820D6AA0, tracker).u8() == 1) {
          const float k1 = LoadF32(base, kChaseLow), k2 = LoadF32(base, kChaseHigh);
          Enter(base, tracker, 7, k1 + (k2 - k1) * kTrackerWeight.Load(base, p));
        }
      } else {
        FollowOrBeside(base, tracker);
      }
      break;
    case 2:
      Call(ctx, base, sub_820C0D10, tracker);
      copy_class();
      if (!expired && !built()) {
        Call(ctx, base, sub_820EEBC8, tracker);
      } else if (!built()) {
        Forced(ctx, base, tracker, 0, 0);
      } else {
        FollowOrBeside(base, tracker);
      }
      break;
    case 3:
      copy_class();
      Call(ctx, base, sub_820C0D10, tracker);
      if (!expired) {
        AimBeside(ctx, base, tracker, false);
      } else if (Wide(base, tracker)) {
        const int32_t slot = kRacerSlot.Load(base, kTrackerTarget.Load(base, tracker));
        const uint32_t entry = Call(ctx, base, sub_8223D0B0, kRaceWorldState, slot).u32();
        StoreU8(base, entry + kSlotEntryTaken, 0);
        Enter(base, tracker, 4, LoadF32(base, kFollowDuration));
      } else {
        Enter(base, tracker, 1, LoadF32(base, kFollowDuration));
      }
      break;
    case 4:
      kStateDisplay.Store(base, tracker, 1);
      kEngagedDisplay.Store(base, p, 1);
      Call(ctx, base, sub_820C0D10, tracker);
      if (!expired) {
        Call(ctx, base, sub_820EE948, tracker);
      } else {
        Forced(ctx, base, tracker, 0, 0);
      }
      break;
    case 5:
      if (expired) {
        kTargetState.Store(base, tracker, 0);
        StoreU32(base, tracker.address() + kTimerArmed.offset, LoadU32(base, kWorldClock));
        kTimerExpiry.Store(base, tracker, LoadF32(base, kMarker));
        kAimReady.Store(base, tracker, 0);
        kEngaged.Store(base, tracker, 0);
        kStateDisplay.Store(base, tracker, 0);
        kEngagedDisplay.Store(base, p, 0);
        kTrackerTarget.Store(base, tracker, PlayerRef(0));
        Call(ctx, base, sub_820D6F70, tracker);
      }
      break;
    case 6:
      kStateDisplay.Store(base, tracker, 0);
      if (expired || kPulseBlocked.Load(base, p) != 0) {
        Forced(ctx, base, tracker, 0, 0);
      } else {
        AimBeside(ctx, base, tracker, true);
      }
      break;
    case 7:
      kStateDisplay.Store(base, tracker, 0);
      kEngaged.Store(base, tracker, 1);
      if (expired || Call(ctx, base, sub_820D6BE8, tracker).u8() == 0 ||
          kPulseBlocked.Load(base, p) != 0) {
        Enter(base, tracker, 1, LoadF32(base, kSearchDuration));
      } else if (built()) {
        FollowOrBeside(base, tracker);
      }
      break;
    default:
      break;
  }

  if (state > 6 || kEventExclusion.Load(base, p) == 3) {
    kNearPlayer.Store(base, tracker, 1);
    kEndClear.Store(base, tracker, 0);
    return;
  }
  Proximity(base, tracker, p);
  kEndClear.Store(base, tracker, 0);
}
