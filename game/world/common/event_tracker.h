// The entity event tracker (`EntityEventTracker`): follows one world entity through a race and
// records what it does as 16-byte events (`TrackerEvent`) in a 16-slot ring, with the contact
// list, the group tallies and the state of its per-frame steps.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"
#include "rex/ppc/context.h"

namespace event_tracker {

struct EntityEventTracker;
struct TrackerEvent;

using TrackerRef = rex::GuestRef<EntityEventTracker>;
template <typename T>
using TrackerField = rex::Field<EntityEventTracker, T>;

// One ring slot.
constexpr uint32_t kEventSize = 16;
constexpr uint32_t kRingSlots = 16;
constexpr rex::Field<TrackerEvent, uint32_t> kEventSubject{0};  // contacted entity (kind 1)
constexpr rex::Field<TrackerEvent, uint32_t> kEventKind{4};
constexpr rex::Field<TrackerEvent, uint32_t> kEventCount{8};
constexpr rex::Field<TrackerEvent, float> kEventValue{12};

// The ring and its bookkeeping.
constexpr TrackerField<uint32_t> kPushCount{256};
constexpr TrackerField<int32_t> kTail{260};  // oldest valid slot
constexpr TrackerField<int32_t> kHead{264};  // slot the next push fills
constexpr TrackerField<uint32_t> kLastPushed{268};
constexpr TrackerField<uint32_t> kOpenRunEvent{272};          // open distance-run event, or 0
constexpr TrackerField<uint32_t> kOpenUnsupportedEvent{276};  // open unsupported-time event
constexpr TrackerField<uint8_t> kPushed{280};
constexpr TrackerField<uint8_t> kStopRequest{281};
constexpr TrackerField<uint8_t> kActive{282};
constexpr TrackerField<float> kStopTime{288};
constexpr TrackerField<float> kHoldTime{292};

// Per-frame step state.
constexpr uint32_t kPreviousPosition = 320;  // 16 bytes: the entity's position row last update
constexpr uint32_t kLastRotationStep = 336;  // 3 floats: rate x dt per body axis
constexpr uint32_t kRotationTurns = 356;     // 3 words: turns in the current rotation
constexpr uint32_t kAxisTurns = 368;         // 3 words: turns since the tracker began
constexpr TrackerField<uint32_t> kAllTurns{380};
constexpr uint32_t kSignTime = 384;       // 3 floats
constexpr uint32_t kRotationAngle = 396;  // 3 floats: angle accumulated in the rotation
constexpr TrackerField<int32_t> kOrientationClass{408};
constexpr uint32_t kEpisodeTurns = 412;  // 7 words: axis-1 turns during episodes, by class
constexpr TrackerField<uint32_t> kBackTurns{440};
constexpr TrackerField<uint8_t> kEpisodeActive{444};
constexpr TrackerField<uint8_t> kEpisodeStarted{445};
constexpr TrackerField<uint8_t> kUnsupported{446};
constexpr TrackerField<float> kUnsupportedTime{448};
constexpr TrackerField<float> kSupportedTime{452};
constexpr TrackerField<float> kTotalUnsupportedTime{456};
constexpr TrackerField<int32_t> kFastestStartClass{464};
constexpr TrackerField<float> kFastestStartSpeed{468};
constexpr TrackerField<float> kEpisodeStartSpeed{472};
constexpr uint32_t kRunStart = 480;  // 16 bytes: position row where the run began
constexpr TrackerField<uint8_t> kRunBroken{497};
constexpr TrackerField<uint8_t> kRunActive{498};
constexpr TrackerField<uint8_t> kFlagEventPosted{499};   // the kind-27 event
constexpr TrackerField<uint8_t> kStateEventPosted{500};  // the kind-26 event
constexpr TrackerField<float> kRunDistance{504};
constexpr TrackerField<float> kRunTime{508};
constexpr TrackerField<float> kTotalRunDistance{512};
constexpr uint32_t kClassDistance = 516;  // 7 floats, by orientation class
constexpr TrackerField<int32_t> kPreviousClass{544};

// The latest announced event and the tracked entity.
constexpr TrackerField<uint32_t> kAnnouncedKind{552};
constexpr TrackerField<uint8_t> kAnnouncement{556};
constexpr TrackerField<uint32_t> kEntity{564};

// Contacts and the group tallies.
constexpr uint32_t kContacts = 572;  // 64 words
constexpr uint32_t kContactCapacity = 64;
constexpr TrackerField<uint32_t> kContactCount{828};
constexpr TrackerField<uint32_t> kPendingContacts{832};
constexpr TrackerField<uint32_t> kTallyTotal{836};
constexpr TrackerField<uint32_t> kTallyState5{840};
constexpr TrackerField<uint32_t> kTallyState1{844};
constexpr TrackerField<uint32_t> kTallyState4{848};
constexpr TrackerField<uint32_t> kTallyTable{852};

// Event kinds the steps post.
constexpr uint32_t kContactKind = 1;
constexpr uint32_t kHardContactKind = 24;
constexpr uint32_t kUnsupportedKind = 25;
constexpr uint32_t kStateFlagKind = 26;
constexpr uint32_t kEntityFlagKind = 27;

// Constants of the game data that all steps share.
constexpr uint32_t kZero = 0x82000B30;    // the tracker's zero value
constexpr uint32_t kUpAxis = 0x8268E5F0;  // reference axis

// Takes the next ring slot (the push): closes an open event about to be overwritten.
uint32_t PushSlot(uint8_t* base, TrackerRef tracker);
// Pushes through the push routine, fills the slot and, when asked, announces its kind.
uint32_t PostEvent(PPCContext& ctx, uint8_t* base, TrackerRef tracker, uint32_t kind,
                   uint32_t count, float value, bool announce = true);
// The tilt of a frame row from the reference axis: acos of the clamped dot product of both
// normalised, times the angle scale.
float RowTilt(PPCContext& ctx, uint8_t* base, uint32_t row);

}  // namespace event_tracker
