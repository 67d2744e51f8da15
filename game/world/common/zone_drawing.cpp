// Drawing of a zone box: the four faces of its wedge as textured triangle lists in one colour.
#include "game/world/common/zones.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace zones;

namespace {

constexpr uint32_t kDrawingOff = 0x82D12FE1;
constexpr uint32_t kU0 = 0x82000B30, kU1 = 0x82000B34, kUHalf = 0x820063D4;
// Two constant vectors whose lane-by-lane sum, packed to bytes, is the vertex colour.
constexpr uint32_t kColourA = 0x825E6940, kColourB = 0x825E6C30;

constexpr uint32_t kVertexSize = 32;
constexpr uint32_t kVertexU = 16, kVertexV = 20, kVertexColour = 24;
constexpr uint32_t kMaxVertices = 6;

enum Coord : uint8_t { U0, U1, UH };
struct Vertex {
  uint8_t corner;
  Coord u, v;
};
struct Draw {
  uint32_t count;
  Vertex vertices[kMaxVertices];
};
constexpr Draw kEndA{3, {{5, U1, UH}, {3, U0, U1}, {1, U1, U1}}};
constexpr Draw kEndB{3, {{4, U0, UH}, {0, U0, U1}, {2, U1, U1}}};
constexpr Draw kUpright{
    6, {{5, U0, UH}, {0, U1, U1}, {1, U0, U1}, {0, U1, U1}, {4, U1, UH}, {5, U0, UH}}};
constexpr Draw kSlopeWedge{
    6, {{5, U1, U0}, {2, U0, UH}, {3, U0, U0}, {5, U1, U0}, {4, U1, UH}, {2, U0, UH}}};
constexpr Draw kSlope{
    6, {{5, U1, U0}, {4, U1, UH}, {3, U0, U0}, {4, U1, UH}, {2, U0, UH}, {3, U0, U0}}};
constexpr uint32_t kWedgeType = 2;

// Packs a float lane to a byte with saturation: truncated toward zero, kept within 0..255 (a NaN
// gives 0).
uint32_t PackLane(float x) {
  if (!(x > 0.0f)) return 0;
  if (x >= 255.0f) return 255;
  return static_cast<uint32_t>(x);
}

// The colour word: the last lane of the sum of the two constant vectors packed to bytes (each
// group of four lanes packs into one word, lane 0 in the high byte).
uint32_t Colour(const uint8_t* base) {
  uint32_t word = 0;
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const float sum = LoadF32(base, kColourA + 4 * lane) + LoadF32(base, kColourB + 4 * lane);
    word = (word << 8) | PackLane(sum);
  }
  return word;
}

}  // namespace

// r3 = zone box, r4 = texture record or 0.
PPC_FUNC_IMPL(__imp__sub_820AFAC0) {
  const GuestRef<ZoneBox> box(ctx.r3.u32);
  const uint32_t texture = ctx.r4.u32;
  if (LoadU8(base, kDrawingOff) != 0) return;
  ppc::GuestStackFrame frame(ctx, base, kVertexSize * kMaxVertices);
  const uint32_t vertices = frame.local();
  const uint32_t colour = Colour(base);
  for (uint32_t n = 0; n < kMaxVertices; ++n) {
    StoreU32(base, vertices + kVertexSize * n + kVertexColour, colour);
  }
  const float coord[] = {LoadF32(base, kU0), LoadF32(base, kU1), LoadF32(base, kUHalf)};
  ppc::Call(ctx, base, sub_82169BE8);
  ppc::Call(ctx, base, sub_8214F390, coord[UH]);
  ppc::Call(ctx, base, sub_82169D20, texture);
  const GuestRef<ZoneObject> object = kBoxObject.Load(base, box);
  const bool wedge = kObjectType.Load(base, object) == kWedgeType;
  for (const Draw* draw : {&kEndA, &kEndB, &kUpright, wedge ? &kSlopeWedge : &kSlope}) {
    for (uint32_t n = 0; n < draw->count; ++n) {
      const Vertex& v = draw->vertices[n];
      const uint32_t at = vertices + kVertexSize * n;
      for (uint32_t k = 0; k < 12; k += 4) {
        StoreU32(base, at + k, LoadU32(base, box + kCornerStride * v.corner + k));
      }
      StoreF32(base, at + kVertexU, coord[v.u]);
      StoreF32(base, at + kVertexV, coord[v.v]);
    }
    ppc::Call(ctx, base, sub_8214F440, vertices, draw->count);
  }
  ppc::Call(ctx, base, sub_8214F2E0);
}
