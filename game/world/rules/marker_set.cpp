// The race world's marker set for one view: the textured quad lists the game mode's flags and
// the view player's counters switch on, the diamond billboards and the larger markers.
#include <algorithm>
#include <cstring>

#include "game/image_constants.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// `CourseRecord` (0x82CC8940) fields read as the marker set.
constexpr uint32_t kDiamonds = 0, kDiamondSize = 24;
constexpr uint32_t kMarkers = 480, kMarkerSize = 112;
constexpr uint32_t kQuadList1 = 1064, kQuadList2 = 1128, kQuadSize = 16;
constexpr uint32_t kQuadList3 = 1192, kSmallQuadSize = 8;
constexpr uint32_t kMarkerArgument = 1336, kCountsLive = 1752, kCountRecord = 1764;
constexpr uint32_t kList2Count = 1164, kDiamondCount = 1176, kMarkerCount = 1180;

// Diamond entry fields.
constexpr uint32_t kDiamondPosition = 0, kDiamondHidden = 14, kDiamondTexture = 20;

// The view's player record and its counters.
constexpr uint32_t kPlayerRecords = 0x82CE0030, kPlayerRecordSize = 19200;
constexpr uint32_t kPlayerP = 13508, kPlayerQ = 13544, kPlayerM = 13636, kPlayerH = 15219;

constexpr uint32_t kModeByte = 0x828BA56F, kModeHolder = 0x828BA538;
constexpr uint32_t kFlagsSlot = 87;

constexpr uint32_t kColourA = 0x825E6920, kColourB = 0x825E6C30;
constexpr uint32_t kViewStates = 0x82873940, kViewStateSize = 11920, kViewAxis = 2768;
constexpr uint32_t kAxisScale = 0x8200D56C, kWidthScale = 0x8200D82C, kLift = 0x825E68F0;
constexpr uint32_t kTexTop = 0x827A7DA0, kTexLeft = 0x825E6910, kTexBottom = 0x825E6900;
constexpr uint32_t kTexRight = 0x825E6908;
constexpr uint32_t kLineWidth = 0x8200DB38;
constexpr uint32_t kVertexSize = 32, kVertexTexture = 16, kVertexColour = 24;

uint32_t ModeObject(const uint8_t* base) {
  const uint32_t holder = LoadU32(base, kModeHolder);
  return holder != 0 ? LoadU32(base, holder + 4) : 0;
}
int32_t S32(const uint8_t* base, uint32_t a) { return static_cast<int32_t>(LoadU32(base, a)); }

// The two colour vectors added lane by lane, then packed twice: each byte of the colour is the
// low half of a sum lane's bits, saturated to a byte.
uint32_t PackedColour(const uint8_t* base) {
  uint32_t colour = 0;
  for (uint32_t lane = 0; lane < 4; ++lane) {
    const float sum = LoadF32(base, kColourA + 4 * lane) + LoadF32(base, kColourB + 4 * lane);
    uint32_t bits;
    std::memcpy(&bits, &sum, 4);
    colour = (colour << 8) | std::min<uint32_t>(bits & 0xFFFF, 0xFF);
  }
  return colour;
}

}  // namespace

// One diamond billboard. r3 = diamond entry, r4 = view slot.
PPC_FUNC_IMPL(__imp__sub_820C77D0) {
  const uint32_t entry = ctx.r3.u32, slot = ctx.r4.u32;
  const uint32_t position = LoadU32(base, entry + kDiamondPosition);
  if (LoadU8(base, entry + kDiamondHidden) != 0 || position == 0) return;
  const Vec3f c = LoadVec3(base, position);
  const uint32_t colour = PackedColour(base);
  const uint32_t axis = kViewStates + kViewStateSize * slot + kViewAxis;
  const float k = LoadF32(base, kAxisScale);
  const float a = k * LoadF32(base, axis), b = k * LoadF32(base, axis + 4);
  const float cz = k * LoadF32(base, axis + 8), d = k * LoadF32(base, axis + 12);
  const float one = LoadF32(base, image::kOneFloat), w = LoadF32(base, kWidthScale);
  const Vec3f xs{((one - b * b) - cz * cz) * w, (cz * d + a * b) * w, (a * cz - b * d) * w};
  const Vec3f h = LoadVec3(base, kLift);
  const Vec3f top{c.x + h.x, c.y + h.y, c.z + h.z}, bottom{c.x - h.x, c.y - h.y, c.z - h.z};
  const Vec3f left{c.x - xs.x, c.y - xs.y, c.z - xs.z}, right{c.x + xs.x, c.y + xs.y, c.z + xs.z};
  struct Corner {
    Vec3f at;
    uint32_t texture;
  };
  const Corner corners[6] = {{top, kTexTop}, {left, kTexLeft},     {bottom, kTexBottom},
                             {top, kTexTop}, {bottom, kTexBottom}, {right, kTexRight}};
  ppc::GuestStackFrame frame(ctx, base, 6 * kVertexSize);
  const uint32_t vertices = frame.local();
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t v = vertices + kVertexSize * i;
    StoreVec3(base, v, corners[i].at);
    StoreU64(base, v + kVertexTexture, LoadU64(base, corners[i].texture));
    StoreU32(base, v + kVertexColour, colour);
  }
  ppc::Call(ctx, base, sub_82169BE8);
  ppc::Call(ctx, base, sub_8214F390, double{LoadF32(base, kLineWidth)});
  ppc::Call(ctx, base, sub_82169D20, LoadU32(base, entry + kDiamondTexture));
  ppc::Call(ctx, base, sub_8214F440, vertices, 6u);
  ppc::Call(ctx, base, sub_8214F2E0);
}

// r3 = marker set, r4 = view slot.
PPC_FUNC_IMPL(__imp__sub_820CFD60) {
  const uint32_t set = ctx.r3.u32, slot = ctx.r4.u32;
  const uint8_t mode_byte = LoadU8(base, kModeByte);
  uint32_t flags = 0;
  if (const uint32_t mode = ModeObject(base); mode != 0) {
    ctx.r3.u64 = mode;
    ctx.r4.u64 = slot;
    ppc::CallIndirect(ctx, base, ppc::VirtualSlot(base, mode, kFlagsSlot));
    flags = ctx.r3.u32;
  }
  const uint8_t mode_byte_after = LoadU8(base, kModeByte);
  const uint32_t counts = LoadU32(base, set + kCountRecord);
  int32_t n1 = LoadU32(base, set + kCountsLive) == 0 ? 0 : S32(base, counts + kList2Count);
  if (mode_byte != 0) n1 = 0;
  const uint32_t player = kPlayerRecords + kPlayerRecordSize * slot;
  const int32_t p = S32(base, player + kPlayerP), q = S32(base, player + kPlayerQ);
  const int32_t m = S32(base, player + kPlayerM);
  const uint8_t h = LoadU8(base, player + kPlayerH);

  bool t = (flags & 2) != 0 && q >= 1 && m >= 1 && p >= m - 1;
  if ((flags & 1) != 0 && (p < 0 || (mode_byte_after != 0 && h == 0))) {
    for (int32_t i = 0; i < ppc::Call(ctx, base, sub_820B7590, set).s32(); ++i)
      ppc::Call(ctx, base, sub_8232FD58, set + kQuadList1 + kQuadSize * static_cast<uint32_t>(i),
                0u);
  }
  if ((flags & 0x18) != 0 && q >= 1 && p >= 0) {
    t = true;
    if (m >= 1 && p >= m - 1) flags = (flags & ~0x18u) | 2;
  }
  if (t && n1 >= 1) {
    for (int32_t i = 0; i < n1; ++i)
      ppc::Call(ctx, base, sub_8232FD58, set + kQuadList2 + kQuadSize * static_cast<uint32_t>(i),
                flags);
  }
  if ((flags & 4) != 0) {
    for (int32_t i = 0; i < ppc::Call(ctx, base, sub_820B75D0, set).s32(); ++i)
      ppc::Call(ctx, base, sub_82336AC0,
                set + kQuadList3 + kSmallQuadSize * static_cast<uint32_t>(i));
  }
  if (ModeObject(base) == 0) return;
  for (uint32_t i = 0; i < LoadU32(base, counts + kDiamondCount); ++i)
    ppc::Call(ctx, base, sub_820C77D0, set + kDiamonds + kDiamondSize * i, slot);
  for (uint32_t i = 0; i < LoadU32(base, counts + kMarkerCount); ++i)
    ppc::Call(ctx, base, sub_820AFAC0, set + kMarkers + kMarkerSize * i,
              LoadU32(base, set + kMarkerArgument));
}
