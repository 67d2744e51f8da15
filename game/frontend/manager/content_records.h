// The records of the game-drawn content of menu movies, inside `FrontEndData`: four
// `InterfaceFillSlot`s, eight `OutlineMarker`s and five `TextLabel`s, with the outline-callback
// convention of their request routines.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace front_end_manager {

// `InterfaceFillSlot`, 192 bytes.
constexpr uint32_t kFillSlots = 0x82A59260, kFillSlotSize = 192, kFillSlotCount = 4;
constexpr uint32_t kFillX = 8, kFillY = 12, kFillWidth = 16, kFillHeight = 20;
constexpr uint32_t kFillGeneratorA = 24, kFillGeneratorB = 28;
constexpr uint32_t kFillColour = 32;
constexpr uint32_t kFillFrameTextures = 48, kFillFrameTextureCount = 25;
constexpr uint32_t kFillNamedTextures = 148;  // four: +148, +152, +156, +160
constexpr uint32_t kFillTarget = 164, kFillLevel = 168, kFillDuration = 176, kFillTimer = 180,
                   kFillRiseRate = 184, kFillRestart = 188;

// `OutlineMarker`, 64 bytes.
constexpr uint32_t kMarkers = 0x82A59058, kMarkerSize = 64, kMarkerCount = 8;
constexpr uint32_t kMarkerX = 8, kMarkerY = 12, kMarkerWidth = 16, kMarkerHeight = 20,
                   kMarkerCurrentWidth = 32, kMarkerCurrentHeight = 36, kMarkerWidthStep = 40,
                   kMarkerHeightStep = 44, kMarkerOpening = 48, kMarkerClosing = 52,
                   kMarkerCounter = 56, kMarkerState = 60;
constexpr uint32_t kMarkerNew = 0, kMarkerOpeningState = 1, kMarkerOpen = 2,
                   kMarkerClosingState = 3, kMarkerFree = 4;

// `TextLabel`, 448 bytes.
constexpr uint32_t kLabels = 0x82A59570, kLabelSize = 448, kLabelCount = 5;

// The start-up record of the content (guest 0x82A52CD4, `FrontEndManager` +1060): +4 its step.
constexpr uint32_t kContentStartup = 0x82A52CD4;

// The bounding box of an outline (points at +0, signed 16-bit count at +4) under a transform
// (a, b, c, d, tx, ty); point 0 is always read.
struct Box {
  float min_x, min_y, max_x, max_y;
};
Box OutlineBox(const uint8_t* base, uint32_t outline, uint32_t transform);

// Frees all eight outline markers and puts their sizes at rest.
void ResetMarkers(uint8_t* base);

}  // namespace front_end_manager
