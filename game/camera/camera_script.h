// Camera scripts: the script data (`CameraScript` with its 32-byte `CameraScriptEntry` items),
// the race camera table that names scripts by key, and the per-viewport `CameraScriptPlayer`
// (+932 of a `ViewStateMachine`) and `CameraScriptState` (+864) that play them.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace camera {

struct ViewStateMachine;
struct CameraScript;
// A script entry: key time +0, flag word +20, target slot byte +24. Other camera code calls it
// a view path node.
struct CameraScriptEntry;
struct CameraScriptPlayer;
struct CameraScriptState;
struct RaceCameraTable;

// `CameraScript`.
constexpr rex::Field<CameraScript, uint32_t> kScriptEntryCount{4};
constexpr rex::Field<CameraScript, uint32_t> kScriptEntries{8};

// `CameraScriptEntry`.
constexpr uint32_t kScriptEntrySize = 32;
constexpr rex::Field<CameraScriptEntry, float> kEntryKeyTime{0};
constexpr rex::Field<CameraScriptEntry, uint32_t> kEntryFlags{20};
constexpr rex::Field<CameraScriptEntry, uint8_t> kEntryTargetSlot{24};
constexpr uint32_t kEntryCueShift = 8;  // cue code: bits 8..9 of the flag word
constexpr uint32_t kEntryCueMask = 3;
enum EntryKind : uint32_t {
  kEntryPlain = 0,
  kEntryCut = 1,
  kEntryCutSecondForm = 2,
  kEntrySpline = 3,
};

// `RaceCameraTable` (0x82CC8E80): its first word is the table record.
constexpr uint32_t kRaceCameraTable = 0x82CC8E80;

// `CameraScriptPlayer`.
template <typename T>
using PlayerField = rex::Field<CameraScriptPlayer, T>;
constexpr PlayerField<rex::GuestRef<ViewStateMachine>> kPlayerOwner{0};
constexpr PlayerField<rex::GuestRef<CameraScript>> kLoadedScript{4};
constexpr PlayerField<uint32_t> kPlayerFinishCallback{8};
constexpr PlayerField<uint32_t> kPlayerFinishContext{12};
constexpr PlayerField<float> kPlayerStartTime{16};
constexpr PlayerField<float> kPlayerRateBlendStart{20};
constexpr PlayerField<float> kPlaybackRate{24};
constexpr PlayerField<float> kPlayerRateBlendTime{28};
constexpr PlayerField<float> kPlayerRateBlendDuration{32};
constexpr PlayerField<uint8_t> kPlayerResetDone{36};  // set once by the race set-up's reset
constexpr PlayerField<uint8_t> kStartFlag{37};

// `CameraScriptState`.
template <typename T>
using ScriptStateField = rex::Field<CameraScriptState, T>;
constexpr ScriptStateField<uint32_t> kStateEntries{0};
constexpr ScriptStateField<int32_t> kStateEntryCount{4};
constexpr ScriptStateField<uint32_t> kClockSource{8};
constexpr ScriptStateField<uint8_t> kExternalClock{12};
constexpr uint32_t kControlEntries = 16;  // four entry addresses: before, start, end, after
constexpr uint32_t kEntryView = 32;       // entry count and entries, for the control-point routine
constexpr ScriptStateField<rex::GuestRef<ViewStateMachine>> kScriptOwner{40};
constexpr ScriptStateField<float> kSegmentParam{44};
constexpr ScriptStateField<float> kScriptTime{48};
constexpr ScriptStateField<float> kNextKeyTime{56};
constexpr ScriptStateField<int32_t> kEntryIndex{60};
constexpr ScriptStateField<uint8_t> kPendingCut{64};
// The clock source that takes its time from the followed player's race-world clock.
constexpr uint32_t kClockSourceRaceWorld = 9;

}  // namespace camera
