// The per-viewport target record (`PerViewRecord`, 5440 bytes at 0x82CDC280 + 5440 * viewport):
// a pool of ten `TargetGroup` records, 48 `TargetSlot` entries (the things a camera may look
// at) and the camera state words that travel through the race-state stream. Other camera code
// calls this record the view subject list or the view marker set, and its slots subjects or
// markers.
#pragma once

#include <cstdint>

#include "game/core/platform/containers.h"
#include "rex/memory/field.h"

namespace camera {

struct PerViewRecord;
struct TargetSlot;
struct TargetGroup;
struct TargetEntity;

using PerViewRef = rex::GuestRef<PerViewRecord>;
template <typename T>
using PerViewField = rex::Field<PerViewRecord, T>;

constexpr uint32_t kFirstPerViewRecord = 0x82CDC280;
constexpr uint32_t kPerViewRecordSize = 5440;
inline PerViewRef PerViewRecordOf(uint32_t viewport) {
  return PerViewRef(kFirstPerViewRecord + kPerViewRecordSize * viewport);
}

// The pool of target groups (+0 .. +107) is a `SphereTree` whose ten nodes are the groups.
constexpr rex::SubRecord<PerViewRecord, containers::SphereTree> kTargetPool{0};
constexpr uint32_t kPoolHeadSize = 108;
// The ten `TargetGroup` records (64 bytes each, `SphereTreeNode` headers) and their scores.
constexpr uint32_t kTargetGroups = 112;
constexpr uint32_t kTargetGroupCount = 10;
constexpr uint32_t kTargetGroupSize = 64;
constexpr uint32_t kGroupScores = 5360;  // ten f32
// The 48 `TargetSlot` entries (96 bytes each).
constexpr uint32_t kTargetSlots = 752;
constexpr uint32_t kTargetSlotCount = 48;
constexpr uint32_t kTargetSlotSize = 96;
// The followed target: a pointer into the two 37344-byte records at 0x82B552D0, or 0.
constexpr PerViewField<uint32_t> kDefaultTarget{5400};
// Camera state words (+5404 .. +5424) and bytes (+5428 .. +5430) kept with the race state.
constexpr uint32_t kStateWords = 5404;
constexpr uint32_t kStateWordCount = 6;
constexpr uint32_t kStateBytes = 5428;
constexpr uint32_t kStateByteCount = 3;
constexpr PerViewField<int32_t> kCurrentEntry{5404};  // -1: none
constexpr PerViewField<int32_t> kSlotCount{5408};     // slots in use, in table order
constexpr PerViewField<uint32_t> kStateWord5412{5412};
constexpr PerViewField<int32_t> kRefreshCount{5416};
constexpr PerViewField<uint32_t> kSlotCursor{5420};
constexpr PerViewField<uint32_t> kDisabledSlotCount{5424};
constexpr PerViewField<uint8_t> kTargetTag{5428};
constexpr PerViewField<uint8_t> kAltTuning{5429};
constexpr PerViewField<uint8_t> kRecordActive{5430};

// `TargetSlot`: a point (+0), its interest, id, flags and the entity it stands for.
template <typename T>
using SlotField = rex::Field<TargetSlot, T>;
constexpr SlotField<float> kSlotInterest{68};
constexpr SlotField<int32_t> kSlotId{72};
constexpr SlotField<uint8_t> kSlotDisabled{76};
constexpr SlotField<uint8_t> kSlotCounted{77};
constexpr SlotField<rex::GuestRef<TargetEntity>> kSlotEntity{80};

// `TargetEntity`: the race object (a `CameraTarget`) a slot stands for, its kind and whether it
// is inactive.
constexpr rex::Field<TargetEntity, uint32_t> kEntityTarget{8};
constexpr rex::Field<TargetEntity, int8_t> kEntityKind{12};
constexpr rex::Field<TargetEntity, uint8_t> kEntityInactive{14};

}  // namespace camera
