// A racer's graph tracker: its own link-graph handle, four tracked points with the handles of
// the nodes under them, and the lateral fraction and limit value the race world's handlers read.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace graph_tracker {

struct GraphTracker;
using TrackerRef = rex::GuestRef<GraphTracker>;
template <typename T>
using TrackerField = rex::Field<GraphTracker, T>;

constexpr TrackerField<uint32_t> kTrackerPlayer{4};  // the owning PlayerRecord
constexpr TrackerField<float> kLimitValue{464};
constexpr uint32_t kOwnHandle = 468;
constexpr TrackerField<float> kLateralFraction{476};
constexpr TrackerField<uint8_t> kTrackerByte499{499};
constexpr TrackerField<uint32_t> kTrackerWord500{500};
constexpr TrackerField<uint32_t> kSkipDistanceTerm{504};
constexpr TrackerField<uint32_t> kPlayerLimitOnly{508};
constexpr TrackerField<uint8_t> kAlternateFactor{513};
constexpr uint32_t kResetFloats = 528;  // three floats
constexpr uint32_t kResetCounts = 544;  // three words
constexpr uint32_t kResetCount = 16;
// `TrackedPoint`s of 32 bytes: the point, then the handle at +16.
constexpr uint32_t kTrackedPointA = 560;
constexpr uint32_t kTrackedPointB = 592;
constexpr uint32_t kTrackedPointC = 624;
constexpr uint32_t kTrackedPointD = 656;
constexpr uint32_t kTrackedHandle = 16;
constexpr TrackerField<float> kBaseQuantity{712};
constexpr uint32_t kExtraHandles[2] = {724, 732};

}  // namespace graph_tracker
