// `LineBatch`: the shared list of world-space line segments that the overlays append to and
// draw as one line list, and `ColouredVertex`, its 32-byte vertex.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/context.h"

namespace utilities {

constexpr uint32_t kLineBatchCapacity = 0x82821714;  // s32, vertices
constexpr uint32_t kLineBatchCount = 0x82825B84;     // s32, vertices in the list
constexpr uint32_t kLineBatchVertices = 0x828265E0;  // ColouredVertex[4096]

// ColouredVertex: x, y, z floats at +0, and the packed colour word at +24.
constexpr uint32_t kVertexSize = 32;
constexpr uint32_t kVertexColour = 24;

// Colour-packing vector of the line batch.
constexpr uint32_t kLineColourBias = 0x825EBCD0;

// Packs the colour vector (four floats in the 16-byte block holding `colour`) into one word:
// each lane is added to the bias vector's lane in single precision, and the low half of the
// sum's bits, saturated to a byte, is the lane's byte (most significant byte first).
uint32_t PackColour(const uint8_t* base, uint32_t colour, uint32_t bias);
// The same packing of four lanes already summed.
uint32_t PackColourLanes(const float (&lanes)[4]);

// Draws what the batch holds as a line list and empties it: an odd count first drops its last,
// unpaired vertex; nothing is drawn (and the count is left) when no vertex remains.
void FlushLineBatch(PPCContext& ctx, uint8_t* base);

}  // namespace utilities
