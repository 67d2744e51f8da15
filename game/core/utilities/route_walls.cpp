// Walls along the route graph from the selected node onwards: a vertical wall between a node's
// two points, or short stubs at its linked ends for nodes of kind 5.
#include <array>
#include <cmath>

#include "game/core/utilities/line_batch.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;
using rex::ppc::Call;

namespace {

constexpr uint32_t kWorldGate = 0x82ABBF70;
constexpr uint32_t kSuppress = 0x82AFAC00;    // u8
constexpr uint32_t kSelected = 0x82AFABF0;    // u16
constexpr uint32_t kEntryCount = 0x82CDFF88;  // s32
constexpr uint32_t kLinkTable = 0x82AB6FB4;   // 8-byte entries, word 0 the graph table
constexpr uint32_t kPointArray = 0x82CDFF74;  // word: 16-byte point records
constexpr uint32_t kBaseColour = 0x825E7380;
constexpr uint32_t kOffset0 = 0x82000B30;
constexpr uint32_t kOffset1 = 0x820063D4;
constexpr uint32_t kDepth = 0x8200F9B8;
constexpr uint32_t kHeight = 0x8200F9A8;
constexpr uint32_t kStubScale = 0x82000B34;
constexpr uint32_t kNodeSize = 10;
constexpr uint8_t kNoLink = 0xFF;
constexpr uint32_t kStubKind = 5;
// Cyclic graph data would walk forever: no chain is followed further than this.
constexpr uint32_t kMaxWalk = 0x10000;

struct Vec {
  float x, y, z;
};
Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

struct Node {
  uint32_t table;  // graph table
  uint32_t index;
  uint32_t address(const uint8_t* base) const {
    return LoadU32(base, table + 8) + kNodeSize * index;
  }
};

uint32_t LinkTable(const uint8_t* base, uint32_t link) {
  return LoadU32(base, kLinkTable + 8 * link);
}

class Walls {
 public:
  Walls(PPCContext& ctx, uint8_t* base) : ctx_(ctx), base_(base) {
    const float k0 = LoadF32(base, kOffset0), k1 = LoadF32(base, kOffset1);
    float c[4];
    for (uint32_t i = 0; i < 4; ++i) c[i] = LoadF32(base, kBaseColour + 4 * i);
    const float a[4] = {c[0] + k0, c[1] + k1, c[2] + k0, c[3] + k0};
    const float b[4] = {c[0] + k0, c[1] + k1, c[2] + k0, c[3] + k1};
    colour_a_ = PackColourLanes(a);
    colour_b_ = PackColourLanes(b);
    depth_ = LoadF32(base, kDepth);
    height_ = LoadF32(base, kHeight);
    scale_ = LoadF32(base, kStubScale);
    k0_ = k0;
  }

  // Draws node e of its table; the selected node's first stub vertex takes colour A.
  void Draw(Node node, bool selected) {
    const uint32_t n = node.address(base_);
    const uint32_t pair = LoadU32(base_, node.table) + 4 * node.index;
    const Vec p0 = Point(LoadU16(base_, pair));
    const Vec p1 = Point(LoadU16(base_, pair + 2));
    const Vec l0{p0.x, p0.y - depth_, p0.z}, h0{p0.x, p0.y + height_, p0.z};
    const Vec l1{p1.x, p1.y - depth_, p1.z}, h1{p1.x, p1.y + height_, p1.z};
    const uint32_t a = colour_a_, b = colour_b_;
    if ((LoadU8(base_, n + 3) & 7) != kStubKind) {
      Emit({l0, l1, h0, h0, l1, h1}, {b, b, b, b, b, b});
      return;
    }
    if (LoadU8(base_, n + 4) != kNoLink) {
      const Vec o = StubOffset(p0, p1);
      Emit({l0, Add(l0, o), h0, h0, Add(l0, o), Add(h0, o)}, {selected ? a : b, a, b, b, a, a});
    }
    if (LoadU8(base_, n + 5) != kNoLink) {
      const Vec o = StubOffset(p1, p0);
      Emit({Add(l1, o), l1, Add(h1, o), Add(h1, o), l1, h1}, {a, b, a, a, b, b});
    }
  }

 private:
  Vec Point(uint32_t index) const {
    const uint32_t p = LoadU32(base_, kPointArray) + 16 * index;
    return {LoadF32(base_, p), LoadF32(base_, p + 4), LoadF32(base_, p + 8)};
  }

  // Offset of a stub at `from` towards `to`: g / len along the horizontal direction, scaled by
  // the length capped at the depth.
  Vec StubOffset(Vec from, Vec to) const {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // Points that coincide horizontally give the stub no direction: it is drawn with no extent
    // rather than with coordinates that are not finite.
    if (!(len > 0.0f)) return {0.0f, 0.0f, 0.0f};
    const float s = scale_ / len;
    const float m = depth_ < len ? depth_ : len;
    return {dx * s * m, k0_ * s * m, dz * s * m};
  }

  void Emit(const std::array<Vec, 6>& v, const std::array<uint32_t, 6>& colours) {
    ppc::GuestStackFrame frame(ctx_, base_, 6 * kVertexSize);
    const uint32_t vertices = frame.local(0);
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t p = vertices + kVertexSize * i;
      StoreF32(base_, p, v[i].x);
      StoreF32(base_, p + 4, v[i].y);
      StoreF32(base_, p + 8, v[i].z);
      StoreU32(base_, p + kVertexColour, colours[i]);
    }
    Call(ctx_, base_, sub_8214F440, vertices, 6);
  }

  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t colour_a_, colour_b_;
  float depth_, height_, scale_, k0_;
};

}  // namespace

PPC_FUNC_IMPL(__imp__sub_820F86E8) {
  if (LoadU32(base, kWorldGate) == 0 || LoadU8(base, kSuppress) != 0) return;
  Walls walls(ctx, base);
  Call(ctx, base, sub_82169BE8);
  Call(ctx, base, sub_82169D20, 0);
  Call(ctx, base, sub_8214F2F0, 0);
  const uint32_t selected = LoadU16(base, kSelected);
  if (static_cast<int32_t>(LoadU32(base, kEntryCount)) > static_cast<int32_t>(selected)) {
    // Back to the start of the chain.
    Node node{LinkTable(base, 0), 0};
    for (uint32_t step = 0; step < kMaxWalk; ++step) {
      const uint32_t n = node.address(base);
      const uint8_t link = LoadU8(base, n + 4);
      if (link == kNoLink) break;
      node = Node{LinkTable(base, link), LoadU16(base, n + 6)};
    }
    const int16_t first = static_cast<int16_t>(LoadU16(base, node.address(base)));
    node.index = selected + node.index - static_cast<uint32_t>(static_cast<int32_t>(first));
    walls.Draw(node, true);
    for (uint32_t step = 0; step < kMaxWalk; ++step) {
      const uint32_t n = node.address(base);
      const uint8_t link = LoadU8(base, n + 5);
      if (link == kNoLink) break;
      node = Node{LinkTable(base, link), LoadU16(base, n + 8)};
      walls.Draw(node, false);
    }
  }
  Call(ctx, base, sub_8214F2E0);
}
