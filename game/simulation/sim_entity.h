// The simulation's object record (`SimObject`), big-endian in guest memory: every body the
// simulation moves, tests for contact or registers in the id table. Other names the same record
// goes by: `SimulationBody`, `SimEntityBase`, `RacerObject`, `SimulationObject` (the latter also
// in race_world::SimulationObject, whose fields at +188, +6820, +14657 and +14668 are this
// record's). The kind byte at +624 selects the class and the pool it lives in (see
// race_world_state.h): 0 the camera bodies, 1 the players' vehicles (body kind "A"), 2 and 3 the
// bindable vehicles ("B", "C"), 4 the bodies from placements ("D"), 6 the owned bodies ("E"),
// 7 the woken world entities, 8 the auxiliary records. Known by fragments: each field is
// declared once here with its record type; later simulation code adds the fields it uses.
#pragma once

#include "rex/memory/field.h"

namespace sim_entity {

struct SimObject;  // the object record
struct Matrix4;    // a 4x4 float matrix, row-major; row 3 (+48) is the position

using EntityRef = rex::GuestRef<SimObject>;
template <typename T>
using EntityField = rex::Field<SimObject, T>;

// Word +0: the class table. Slot 4 is the object's per-step method (r4 = its id-table index),
// slot 10 answers the ordering code of a kind-4 pair, slot 13 runs the object's own activation
// step and slot 20 attaches a participant record.
constexpr uint32_t kStepSlot = 4;
constexpr uint32_t kPairOrderSlot = 10;
constexpr uint32_t kActivateSlot = 13;
constexpr uint32_t kAttachSlot = 20;

// Body-frame inverse inertia, 3x3 in the x, y, z words of three 16-byte rows.
constexpr uint32_t kBodyInverseInertia = 16;
// World-frame inverse inertia, three rows, written from the body-frame one.
constexpr uint32_t kWorldInverseInertia = 64;
// World to entity frame (the inverse of the matrix at kMatrix); handed to shape tests.
constexpr uint32_t kWorldToEntity = 112;
constexpr rex::Vec3Field<SimObject> kVelocity{176};
constexpr EntityField<float> kSpeed{188};  // the length of kVelocity
constexpr rex::Vec3Field<SimObject> kForceSum{240};
constexpr rex::Vec3Field<SimObject> kTorqueSum{256};
// The entity's box in its own frame: corner c0, then corner c1.
constexpr rex::Vec3Field<SimObject> kBoxCorner0{464};
constexpr rex::Vec3Field<SimObject> kBoxCorner1{480};
constexpr EntityField<float> kMass{496};
// The entity-to-world matrix.
constexpr EntityField<rex::GuestRef<Matrix4>> kMatrix{516};
constexpr uint32_t kMatrixPositionRow = 48;
// Non-zero: the world step skips the object's step method (unless its entry kind is 8).
constexpr EntityField<uint8_t> kStepHold{597};
constexpr EntityField<uint8_t> kHeld{599};
// Set by every answered contact, cleared after the object's step.
constexpr EntityField<uint8_t> kTouched{600};
// Non-zero: the world step enters the object's index in the mark set.
constexpr EntityField<uint8_t> kMarkRequest{601};
// Non-zero once the simulation step has run on the object: its transform is then the one saved
// at kStepStartTransform (64 bytes) at the step's start.
constexpr EntityField<uint8_t> kStepped{605};
constexpr uint32_t kStepStartTransform = 528;
constexpr EntityField<int8_t> kKind{624};
// Group id in the 15-entry group list (15 = none).
constexpr EntityField<uint8_t> kGroupId{627};
// The object's id-table entry (0 = not registered).
constexpr uint32_t kIdEntry = 632;
// Shared 24-byte block of every body, cleared by the simulation reset.
constexpr uint32_t kMountBlock = 2668;
constexpr uint32_t kMountBlockSize = 24;
// Number of contact entries (4 after set-up) and its companion byte.
constexpr EntityField<uint8_t> kContactCount{4378};
constexpr EntityField<uint8_t> kContactCountB{4379};
constexpr EntityField<uint8_t> kTrackingMode{4380};
constexpr EntityField<float> kActivationHeight{4388};
constexpr EntityField<float> kStoredMass{4504};
constexpr EntityField<float> kImpactScaleA{4528};
constexpr EntityField<float> kImpactScaleB{4532};
// Class 8: the id-table entry the record stands for; class 7: a participant slot byte.
constexpr EntityField<uint32_t> kAuxIdEntry{800};
constexpr EntityField<uint8_t> kActiveSlot{1905};
// Contact event block handed the pairs that hit the object.
constexpr uint32_t kContactEvents = 4944;
// Flag bits: 0x01 and 0x04 skip the world collision, 0x02 no pair response, 0x08 never a crash,
// 0x10 no hit event.
constexpr EntityField<uint8_t> kResponseFlags{6336};
constexpr EntityField<float> kHitTimer{6880};
// The object's slot record of the slot table (0 = none).
constexpr EntityField<uint32_t> kSimSlot{6532};
// Participant record the body is attached to (a `PlayerRecord` or one of the records after it).
constexpr EntityField<uint32_t> kParticipant{6912};

// Address of the control or participant record used by the step tail and the restart.
constexpr uint32_t kControlRecord = 14684;
// Kinds 2 and 3: the start latch; for kind 3 the same word holds the bound record.
constexpr EntityField<uint8_t> kStartLatch{14656};
constexpr EntityField<uint32_t> kBoundRecord{14656};
constexpr EntityField<uint8_t> kBoundFlag{14660};  // kind 3, cleared by its bind
constexpr EntityField<int8_t> kRegionSet{626};
constexpr EntityField<uint8_t> kBindClearByte{6536};

// Kind 4: the tracking record and the body flags.
constexpr EntityField<float> kTrackingA{19652};
constexpr EntityField<float> kTrackingB{19656};
constexpr EntityField<uint32_t> kTrackingWord{19660};
constexpr EntityField<uint32_t> kBodyFlags{19664};
constexpr EntityField<uint32_t> kCoupledBody{19636};
constexpr EntityField<int8_t> kOwnerKey{19643};
// Owner key of the last tagging hit (-1 at spawn) and the tag timer.
constexpr EntityField<int32_t> kTagOwner{19648};
constexpr EntityField<float> kTagTimer{19668};

// Kind 6: race clock at spawn and the slot number of the owning participant.
constexpr EntityField<float> kSpawnClock{20328};
constexpr EntityField<int8_t> kOwnerSlot{20362};

// Length of kBoxCorner0 (the camera bodies keep it with their box).
constexpr EntityField<float> kBoxCorner0Length{460};
constexpr EntityField<float> kSetUpFloat500{500};
// The object's `TriangleTable` (the shared default one, or a table of its own).
constexpr EntityField<uint32_t> kTriangleTable{512};
constexpr EntityField<uint32_t> kPresetWord520{520};
// The object's shape record and its class (1 allows the sphere shortcut of a contact query).
constexpr EntityField<uint32_t> kObjectShape{592};
constexpr EntityField<uint8_t> kShapeClass{596};
constexpr EntityField<uint8_t> kPresetByte636{636};
// Vehicle kinds: the model record and the object's 13024-byte damage and transform block.
constexpr EntityField<uint32_t> kModelRecordRef{2660};
constexpr EntityField<uint32_t> kDamageStateRef{2664};

}  // namespace sim_entity
