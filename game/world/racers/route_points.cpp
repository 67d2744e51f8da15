// Route points of a racer's route object (the object that also keeps the racer's graph
// tracker): initialisation, the start, middle and end points set from two graph handles, the
// choice of the current point, the hand-over to the next-marker search and the reset of the
// object's target tracker.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "game/world/racers/target_tracker.h"
#include "game/world/stream/graph_handles.h"
#include "game/world/stream/graph_tracker.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kBlock10 = 0x10;
constexpr uint32_t kTracker = 0x170;
constexpr uint32_t kOwnHandle = graph_tracker::kOwnHandle;    // 0x1D4
constexpr uint32_t kStart = graph_tracker::kTrackedPointA;    // 0x230
constexpr uint32_t kMiddle = graph_tracker::kTrackedPointB;   // 0x250
constexpr uint32_t kEnd = graph_tracker::kTrackedPointC;      // 0x270
constexpr uint32_t kCurrent = graph_tracker::kTrackedPointD;  // 0x290
constexpr uint32_t kPointHandle = graph_tracker::kTrackedHandle;
constexpr uint32_t kPointSize = 32;
constexpr uint32_t kEndDirection = 0x210;
constexpr uint32_t kWord1F4 = 0x1F4, kSelector = 0x1F8, kComplete = 0x1FC;
constexpr uint32_t kLimitA = 0x2C8, kLimitB = 0x2CC, kLimitC = 0x2D0;
constexpr uint32_t kResetByte = 0x2C6;

constexpr uint32_t kMarker = 0x8200D098;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kLimitValue = 0x8200D65C;
constexpr uint32_t kThirdValue = 0x8200ED80;

void CopyPoint(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t k = 0; k < kPointSize; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

}  // namespace

// Initialisation. r3 = the route object; answers 1.
PPC_FUNC_IMPL(__imp__sub_820E7460) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t owner = LoadU32(base, object + 4);
  ppc::Call(ctx, base, sub_820AB520, object + kBlock10, owner);
  ppc::Call(ctx, base, sub_820E40E8, object + kTracker, owner);
  const float c0 = LoadF32(base, image::kZeroFloat);
  for (uint32_t at : {0x1D0u, 0x1DCu, 0x1E0u, 0x1E4u, 0x1E8u, 0x1ECu, 0x210u, 0x214u, 0x218u,
                      0x290u, 0x294u, 0x298u, 0x2B0u, 0x2B4u, 0x2B8u, 0x2C8u, 0x2CCu, 0x2D0u}) {
    StoreF32(base, object + at, c0);
  }
  for (uint32_t at : {0x1F0u, 0x1F2u, 0x2C1u, 0x2C2u, 0x2C3u, 0x2C6u})
    StoreU8(base, object + at, 1);
  for (uint32_t at : {0x1F1u, 0x1F3u, 0x200u, 0x201u, 0x2C4u, 0x2C5u})
    StoreU8(base, object + at, 0);
  for (uint32_t at : {0x1D4u, 0x2A0u, 0x2D4u, 0x2DCu}) {
    StoreU32(base, object + at, 0);
    StoreU16(base, object + at + 4, 0);
    StoreU8(base, object + at + 6, 0);
  }
  ppc::Call(ctx, base, sub_820C4680, object);
  ctx.r3.u64 = 1;
}

// Start, middle and end points from two handles. r3 = object, r4 = handle A, r5 = handle B,
// r6 = node count n (the middle lies n nodes before B).
PPC_FUNC_IMPL(__imp__sub_820E77B0) {
  const uint32_t object = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32;
  const int32_t n = ctx.r6.s32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t middle = frame.local(0);
  ppc::Call(ctx, base, sub_820D8568, b, static_cast<int16_t>(-n), middle, 0u);
  if (ppc::Call(ctx, base, sub_820AAF40, a, middle).u32() == 0) {
    graph_handles::CopyHandle(base, link_graph::HandleRef(a), link_graph::HandleRef(middle));
  }
  const std::initializer_list<std::pair<uint32_t, uint32_t>> points = {
      {a, kStart}, {b, kEnd}, {middle, kMiddle}};
  for (const auto& [handle, point] : points) {
    ppc::Call(ctx, base, sub_820AAB50, handle, object + point);
    graph_handles::CopyHandle(base, link_graph::HandleRef(handle),
                              link_graph::HandleRef(object + point + kPointHandle));
  }
  StoreF32(base, object + kLimitA, LoadF32(base, kLimitValue));
  StoreF32(base, object + kLimitB, LoadF32(base, kLimitValue));
  StoreU32(base, object + kWord1F4, 0);
  StoreU32(base, object + kComplete, 1);
  StoreU32(base, object + kSelector, 0);
  StoreF32(base, object + kLimitC, LoadF32(base, kThirdValue));
  for (uint32_t point : {kStart, kMiddle, kEnd}) {
    ppc::Call(ctx, base, sub_820D9DA8, object, object + point);
  }
}

// Makes the selected point current, completing it or taking the end direction. r3 = object.
PPC_FUNC_IMPL(__imp__sub_820E7568) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t complete = LoadU32(base, object + kComplete);
  const uint32_t selector = LoadU32(base, object + kSelector);
  if (selector > 2) return;
  const uint32_t chosen[3] = {kStart, kMiddle, kEnd};
  CopyPoint(base, object + kCurrent, object + chosen[selector]);
  if (complete != 0) {
    ppc::Call(ctx, base, sub_820D9DA8, object, object + kCurrent);
    return;
  }
  if (selector != 2) return;
  const uint32_t direction = object + kEndDirection;
  if (graph_handles::Moved(base, link_graph::HandleRef(object + kEnd + kPointHandle))) {
    ppc::Call(ctx, base, sub_820C3418, object + kEnd + kPointHandle, direction);
    const Vec3f v = LoadVec3(base, direction);
    const float xx = v.x * v.x, yy = v.y * v.y, zz = v.z * v.z;
    const float k = ppc::ReciprocalSqrt((xx + yy) + zz, 2, LoadF64(base, 0x8200ED18),
                                        LoadF64(base, 0x8200ED20));
    StoreVec3(base, direction, {v.x * k, v.y * k, v.z * k});
  } else {
    const float c0 = LoadF32(base, image::kZeroFloat);
    StoreVec3(base, direction, {c0, c0, c0});
  }
}

// Hands the object's points and fields to the next-marker search. r3 = object.
PPC_FUNC_IMPL(__imp__sub_820E78C0) {
  const uint32_t object = ctx.r3.u32;
  const bool current_placed =
      graph_handles::Moved(base, link_graph::HandleRef(object + kCurrent + kPointHandle));
  const uint32_t handle = current_placed ? object + kCurrent + kPointHandle : object + kOwnHandle;
  ppc::Call(ctx, base, sub_820D8E88, object, handle, object + kStart, object + kMiddle,
            object + kEnd, object + kLimitA, object + kLimitB, object + kLimitC, object + kWord1F4,
            object + kComplete, object + 0x201, object + 0x1F3);
}

// Reset of the object's target tracker. r3 = object.
PPC_FUNC_IMPL(__imp__sub_820E80E0) {
  const uint32_t object = ctx.r3.u32;
  graph_handles::ClearMoved(base, link_graph::HandleRef(object + kOwnHandle));
  StoreU8(base, object + kResetByte, 1);
  ppc::Call(ctx, base, sub_820C4680, object);
  const TrackerRef tracker(object + kTracker);
  kTargetState.Store(base, tracker, 0);
  StoreU32(base, tracker.address() + kTimerArmed.offset, LoadU32(base, kWorldClock));
  kAimReady.Store(base, tracker, 0);
  kEngaged.Store(base, tracker, 0);
  kStateDisplay.Store(base, tracker, 0);
  kTimerExpiry.Store(base, tracker, LoadF32(base, kMarker));
  kEngagedDisplay.Store(base, kTrackerOwner.Load(base, tracker), 0);
  kTrackerTarget.Store(base, tracker, PlayerRef(0));
  ppc::Call(ctx, base, sub_820D6F70, tracker);
}
