// The shared view tuning block (`ViewTuningBlock`, also called the tuning-set pool), reached
// through the word at `kBehaviourMachineWord` (0x82AB1E40, 0 while none is claimed): six keyed
// tuning sets, then the view tuning set of 34 named variables, then an area of other camera code.
#pragma once

#include <cstdint>

namespace camera {

constexpr uint32_t kTuningSetCount = 6;
constexpr uint32_t kViewTuningSetOffset = 2592;  // `ViewTuningSet`
constexpr uint32_t kViewTuningSetName = 576;     // its name text, within the set
constexpr uint32_t kViewTuningBlockArea = 6144;  // 30720 bytes used by other camera code

// `TuningSet` (432 bytes; also called `KeyedViewRecord`): registered vectors and a scalar, the
// packed name of its owner (0 = free) and the name text its variables are registered under.
constexpr uint32_t kTuningSetSize = 432;
constexpr uint32_t kTuningSetVector0 = 0;
constexpr uint32_t kTuningSetVector1 = 16;
constexpr uint32_t kTuningSetVector2 = 48;
constexpr uint32_t kTuningSetVector3 = 64;
constexpr uint32_t kTuningSetVector4 = 96;
constexpr uint32_t kTuningSetVector5 = 112;
constexpr uint32_t kTuningSetVector6 = 128;
constexpr uint32_t kTuningSetScalar = 144;
constexpr uint32_t kTuningSetKey = 160;       // u64 packed name
constexpr uint32_t kTuningSetNameText = 168;  // to the end of the set
constexpr uint32_t kTuningSetNameRoom = kTuningSetSize - kTuningSetNameText;

// Set by every call of the block's claim.
constexpr uint32_t kViewTuningClaimed = 0x82AB1F93;

}  // namespace camera
