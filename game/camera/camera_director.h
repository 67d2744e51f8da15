// The camera director (`CameraDirector`): the controller that picks fixed views, the repeated
// view of state 35 or automatic shots for a viewport, with its own random generator.
#pragma once

#include <cstdint>

#include "game/core/platform/containers.h"
#include "rex/memory/field.h"

namespace camera {

struct CameraDirector;
using DirectorRef = rex::GuestRef<CameraDirector>;
template <typename T>
using DirectorField = rex::Field<CameraDirector, T>;

constexpr DirectorField<int32_t> kZoneIndex{24};
constexpr rex::SubRecord<CameraDirector, containers::RandomWordPair> kDirectorRandom{32};
constexpr DirectorField<float> kPhaseStartTime{40};
constexpr DirectorField<uint32_t> kShotPhase{44};
constexpr DirectorField<uint8_t> kShotPhaseEntered{52};
constexpr DirectorField<uint32_t> kShotPhaseCounter{56};
constexpr DirectorField<uint32_t> kViewMode{64};
constexpr DirectorField<uint8_t> kViewModeEntered{72};
constexpr DirectorField<uint32_t> kViewModeCounter{76};
constexpr DirectorField<uint8_t> kShotBroken{84};
constexpr DirectorField<uint8_t> kZoneChanged{85};

enum ShotPhase : uint32_t {
  kShotIdle = 0,
  kShotGraph = 1,
  kShotState35 = 2,
  kShotState37 = 3,
  kShotFallbackWait = 4,
};
enum ViewMode : uint32_t {
  kViewFixed12 = 0,
  kViewFixed9 = 1,
  kViewRepeated35 = 2,
  kViewAutomatic = 3,
};

// One step of the director's generator, as a number in the unit interval: the step's word as a
// float times the image's scale.
constexpr uint32_t kRandomScale = 0x820443D8;
inline float DirectorUnitRandom(uint8_t* base, DirectorRef director) {
  const uint32_t word = containers::StepRandom(*kDirectorRandom.In(director).get(base));
  return static_cast<float>(static_cast<double>(word)) * rex::LoadF32(base, kRandomScale);
}

// The seeds of the director's generator.
constexpr uint32_t kDirectorSeed0 = 0xFD462907;
constexpr uint32_t kDirectorSeed1 = 0x02B9D6F8;

// State-35 fields of the view machine (behaviour 35 at +10048).
constexpr uint32_t kState35Done = 10057;
constexpr uint32_t kState35Param = 10164;
constexpr uint32_t kState35Option0 = 10332;
constexpr uint32_t kState35Option1 = 10333;
constexpr uint32_t kState35Option3 = 10335;
// Other behaviours' fields the shot sequencer reads or writes.
constexpr uint32_t kState7Done = 4777;
constexpr uint32_t kState30Done = 9193;
// Behaviour 32 (+9020) links a second view machine's state to its own.
constexpr uint32_t kLinkedMachine = 9024;
constexpr uint32_t kNearestCarWeight = 9048;
constexpr uint32_t kLinkMode = 9056;
constexpr uint32_t kLinkFlag = 9060;
constexpr uint32_t kLinkedState = 9064;

}  // namespace camera
