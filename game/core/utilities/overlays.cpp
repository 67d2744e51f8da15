// World-space overlays of the overlay controller: the footprint rectangles, the quad strips,
// the reset of the controller's sub-object and the gate of the box-volume overlay.
#include "game/core/utilities/line_batch.h"
#include "game/core/utilities/overlay_controller.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;

namespace {
constexpr uint32_t kK0 = 0x82000B30;
constexpr uint32_t kK1 = 0x82000B34;

// Appends the segment from `a` to `b` (x, y, z each) through the line batch.
void Segment(PPCContext& ctx, uint8_t* base, uint32_t points, uint32_t colour, const float* a,
             const float* b) {
  for (int i = 0; i < 3; ++i) {
    StoreF32(base, points + 4 * i, a[i]);
    StoreF32(base, points + 16 + 4 * i, b[i]);
  }
  ppc::Call(ctx, base, sub_821020C8, kOverlayController, points, colour);
}

void PlaceColour(uint8_t* base, uint32_t at, float c0, float c1, float c2, float c3) {
  StoreF32(base, at, c0);
  StoreF32(base, at + 4, c1);
  StoreF32(base, at + 8, c2);
  StoreF32(base, at + 12, c3);
}

// Rows R0, R1, R2 and position P of a matrix at `m`; corner (u, w) = P + u*R0 + K0*R1 + w*R2.
struct Frame {
  float r[4][3];
  uint32_t w;  // P's fourth word, carried into both points
};

Frame ReadFrame(const uint8_t* base, uint32_t m) {
  Frame f;
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 3; ++i) f.r[row][i] = LoadF32(base, m + 16 * row + 4 * i);
  f.w = LoadU32(base, m + 60);
  return f;
}

void Corner(const Frame& f, float k0, float u, float w, float* out) {
  for (int i = 0; i < 3; ++i) {
    float v = f.r[3][i] + u * f.r[0][i];
    v = v + k0 * f.r[1][i];
    out[i] = v + w * f.r[2][i];
  }
}

// Rectangle (a, b), (a, d), (c, d), (c, b) in the frame, four segments end to end.
void Rectangle(PPCContext& ctx, uint8_t* base, uint32_t points, uint32_t colour, const Frame& f,
               float a, float b, float c, float d) {
  const float k0 = LoadF32(base, kK0);
  float q[4][3];
  Corner(f, k0, a, b, q[0]);
  Corner(f, k0, a, d, q[1]);
  Corner(f, k0, c, d, q[2]);
  Corner(f, k0, c, b, q[3]);
  StoreU32(base, points + 12, f.w);
  StoreU32(base, points + 28, f.w);
  for (int s = 0; s < 4; ++s) Segment(ctx, base, points, colour, q[s], q[(s + 1) % 4]);
}

// Box record extents.
constexpr uint32_t kBoxMinX = 7472;
constexpr uint32_t kBoxMinZ = 7480;
constexpr uint32_t kBoxMaxX = 7488;
constexpr uint32_t kBoxMaxZ = 7496;

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kListedObjects = 0x82ACF140;  // 512-byte records
constexpr uint32_t kListedObjectSize = 512;
constexpr uint32_t kFootprintList = 0x82AFAB1E;   // bytes: indexes into kListedObjects
constexpr uint32_t kFootprintCount = 0x82AFABCC;  // byte
constexpr uint32_t kFootprintInset = 0x825E21C8;

// Quad strips.
constexpr uint32_t kStripTable = 0x82AB73B4;  // 76-byte entries, word +0 the strip
constexpr uint32_t kStripEntrySize = 76;
constexpr uint32_t kStripCount = 0x82CDFF60;
constexpr uint32_t kStripColour = 0x825E7320;
constexpr uint32_t kFilledLift = 0x820117C8;
constexpr uint32_t kFilledColourBias = 0x825E7380;
constexpr uint32_t kTriangleStripVertices = 4;
}  // namespace

// Footprint overlay: (flags, not read).
PPC_FUNC_IMPL(__imp__sub_820F7F10) {
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t colour_a = frame.local(0);
  const uint32_t colour_b = frame.local(16);
  const uint32_t points = frame.local(32);
  const float k0 = LoadF32(base, kK0);
  const float k1 = LoadF32(base, kK1);
  PlaceColour(base, colour_a, k0, k1, k0, k1);
  PlaceColour(base, colour_b, k1, k0, k0, k1);

  const uint32_t primary = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, 0u).u32();
  const uint32_t box = LoadU32(base, primary + 144);
  Rectangle(ctx, base, points, colour_a, ReadFrame(base, primary + 16),
            LoadF32(base, box + kBoxMinX), LoadF32(base, box + kBoxMinZ),
            LoadF32(base, box + kBoxMaxX), LoadF32(base, box + kBoxMaxZ));

  const uint32_t n = LoadU8(base, kFootprintCount);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t object = kListedObjects + kListedObjectSize * LoadU8(base, kFootprintList + i);
    const uint32_t listed_box = LoadU32(base, object + 240);
    const float e = LoadF32(base, kFootprintInset);
    Rectangle(ctx, base, points, colour_b, ReadFrame(base, object + 112),
              LoadF32(base, listed_box + kBoxMinX) + e, LoadF32(base, listed_box + kBoxMinZ) + e,
              LoadF32(base, listed_box + kBoxMaxX) - e, LoadF32(base, listed_box + kBoxMaxZ) - e);
  }
}

// Quad-strip walker: (first, passed on). Every quad of every listed strip, in outline.
PPC_FUNC_IMPL(__imp__sub_820FC230) {
  const uint32_t first = ctx.r3.u32;
  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, kStripCount)); ++i) {
    const uint32_t strip = LoadU32(base, kStripTable + kStripEntrySize * static_cast<uint32_t>(i));
    for (int32_t j = 0; j < static_cast<int32_t>(LoadU32(base, strip + 16)); ++j) {
      ppc::Call(ctx, base, sub_820F91A8, first, strip, j, kStripColour, 0u, 0u, LoadF32(base, kK0));
    }
  }
}

// One quad of a strip: (first, strip, quad, colour, -, filled, lift in f1).
PPC_FUNC_IMPL(__imp__sub_820F91A8) {
  const uint32_t strip = ctx.r4.u32;
  const uint32_t quad = ctx.r5.u32;
  const uint32_t colour = ctx.r6.u32;
  const bool filled = (ctx.r8.u32 & 0xFF) != 0;
  const float lift = static_cast<float>(ctx.f1.f64);
  const uint32_t indexes = LoadU32(base, strip + 0);
  const uint32_t point_array = LoadU32(base, strip + 12);
  float p[4][3];
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t at = point_array + 16 * LoadU16(base, indexes + 4 * quad + 2 * k);
    for (int i = 0; i < 3; ++i) p[k][i] = LoadF32(base, at + 4 * i);
  }

  ppc::GuestStackFrame frame(ctx, base, 4 * kVertexSize);
  if (!filled) {
    for (auto& q : p) q[1] = q[1] + lift;
    const uint32_t points = frame.local(0);
    Segment(ctx, base, points, colour, p[0], p[1]);
    Segment(ctx, base, points, colour, p[0], p[2]);
    Segment(ctx, base, points, colour, p[1], p[3]);
    Segment(ctx, base, points, colour, p[2], p[3]);
    return;
  }
  const float raised = lift + LoadF32(base, kFilledLift);
  const uint32_t packed = PackColour(base, colour, kFilledColourBias);
  const int order[4] = {0, 2, 1, 3};
  const uint32_t vertices = frame.local(0);
  for (uint32_t v = 0; v < 4; ++v) {
    const float* q = p[order[v]];
    const uint32_t at = vertices + kVertexSize * v;
    StoreF32(base, at + 0, q[0]);
    StoreF32(base, at + 4, q[1] + raised);
    StoreF32(base, at + 8, q[2]);
    StoreU32(base, at + kVertexColour, packed);
  }
  ppc::Call(ctx, base, sub_82169BE8);
  ppc::Call(ctx, base, sub_82169D20, 0u);
  ppc::Call(ctx, base, sub_8214F3E0, vertices, kTriangleStripVertices);
  ppc::Call(ctx, base, sub_8214F2E0);
}

// Reset of the controller's sub-object at +7088, then its class's sixth method with the first
// view state machine; answers what that method answers.
PPC_FUNC_IMPL(__imp__sub_820F79D0) {
  const uint32_t o = ctx.r3.u32;
  StoreU8(base, o + 336, 1);
  StoreU32(base, o + 144, LoadU32(base, 0x8200D098));
  for (uint32_t at : {338u, 364u, 365u, 337u, 339u}) StoreU8(base, o + at, 1);
  for (uint32_t at : {156u, 157u, 158u, 340u, 341u, 342u, 343u, 344u, 345u, 366u, 368u, 380u})
    StoreU8(base, o + at, 0);
  for (uint32_t at : {152u, 208u, 216u, 220u, 224u, 228u, 240u}) StoreU32(base, o + at, 0);
  for (uint32_t k = 0; k < 18; ++k) StoreU8(base, o + 346 + k, 0);
  StoreU8(base, o + 159, 0);
  ppc::CallVirtualOffset(ctx, base, o, 20, kFirstViewStateMachine);
}

// Gate of the box-volume overlay: (toggle byte address).
PPC_FUNC_IMPL(__imp__sub_820FC218) {
  const uint32_t toggle = ctx.r3.u32;
  if (LoadU8(base, toggle) != 0) ppc::Call(ctx, base, sub_820F7A88, toggle);
}
