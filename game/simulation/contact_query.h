// The contact query of two sides (`ContactQuery`, 656 bytes on the caller's guest stack): each
// side (`ContactQuerySide`, 304 bytes; side B at +304) carries its shape, its motion, its world
// transform and the inverse; the tests write the contact word, normal and position.
#pragma once

#include <cstdint>

namespace simulation {

constexpr uint32_t kContactQuerySize = 656;
constexpr uint32_t kQuerySideB = 304;
// Side fields.
constexpr uint32_t kSideShape = 0;
constexpr uint32_t kSideVelocity = 16;
constexpr uint32_t kSideSpin = 32;
constexpr uint32_t kSideTransform = 48;  // position row at +96
constexpr uint32_t kSidePosition = 96;
constexpr uint32_t kSideInverse = 112;
constexpr uint32_t kSideProbe = 288;
// The side's bounding sphere in its own frame (centre, then radius) and its pre-test block.
constexpr uint32_t kSideSphereCentre = 240;
constexpr uint32_t kSideSphereRadius = 252;
constexpr uint32_t kSidePreTest = 256;
// Query fields.
constexpr uint32_t kQueryMode = 608;
constexpr uint32_t kQueryContact = 612;
constexpr uint32_t kQueryNormal = 624;
constexpr uint32_t kQueryPosition = 640;

}  // namespace simulation
