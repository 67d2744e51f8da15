// The followed car as the camera reads it (`CameraTarget`): its speed, its body record (a
// 64-byte frame whose row 3 is the position) and its route progress record.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace camera {

struct CameraTarget;
struct CameraFrame;    // four 16-byte rows: side, up, forward, position
struct RouteProgress;  // the target's place on the route

using TargetRef = rex::GuestRef<CameraTarget>;

constexpr rex::Field<CameraTarget, float> kTargetSpeed{188};
constexpr rex::Field<CameraTarget, rex::GuestRef<CameraFrame>> kTargetBody{516};
constexpr uint32_t kTargetVelocity = 176;         // three f32
constexpr uint32_t kTargetTravelDirection = 192;  // 16 bytes
constexpr rex::Field<CameraTarget, uint8_t> kTargetPositionFixed{597};
// 1: progress along the current link is stored; 2, 3: solved from the position; else off route.
constexpr rex::Field<CameraTarget, int8_t> kTargetRouteMode{624};  // non-zero: not moved
constexpr rex::Field<CameraTarget, uint8_t> kTargetTagByte{627};
constexpr rex::Field<CameraTarget, rex::GuestRef<RouteProgress>> kTargetRouteProgress{6912};
constexpr uint32_t kTargetGoneSlot = 6;  // class-table slot: non-zero byte when gone from view

// `RouteProgress` fields the camera reads.
constexpr rex::Field<RouteProgress, float> kRouteLength{13372};
constexpr rex::Field<RouteProgress, float> kRouteCovered{13376};
constexpr rex::Field<RouteProgress, uint32_t> kRouteWord15328{15328};
constexpr uint32_t kRouteHandles = 15124;  // 8-byte link-graph handles
constexpr rex::Field<RouteProgress, uint8_t> kRouteCurrentHandle{15165};
constexpr rex::Field<RouteProgress, float> kRouteLinkProgress{15168};
// The handle of the target's current link.
inline uint32_t CurrentLinkHandle(const uint8_t* base, rex::GuestRef<RouteProgress> route) {
  return route + kRouteHandles + 8 * kRouteCurrentHandle.Load(base, route);
}

// Rows of a `CameraFrame`.
constexpr uint32_t kFrameSide = 0;
constexpr uint32_t kFrameUp = 16;
constexpr uint32_t kFrameForward = 32;
constexpr uint32_t kFramePosition = 48;
constexpr uint32_t kFrameSize = 64;

// The race-world records a camera finds its car through.
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;  // `RaceWorldState`: its car table
constexpr uint32_t kRaceWorldData = 0x82AB6F80;   // the race-world data base

}  // namespace camera
