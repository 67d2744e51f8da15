// The tiled pass and the frame present: begin the tiled pass, resolve each tile into the scene
// texture and further targets, copy the render target into the scene texture, make the
// full-size render target current, and present through two alternating front-buffer textures.
#include <algorithm>

#include "game/core/presentation.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace presentation;

namespace {

constexpr uint32_t kResolveRenderTarget0 = 0x100;
constexpr uint32_t kResolveDepthStencil = 0x14;

uint32_t Device(const uint8_t* base) { return LoadU32(base, kPresentState + kDevice); }

// Resolve of the current target into a texture: flags, source rectangle (0: all), destination
// point (0: origin); then 0, 0, 0, the image's zero constant as the float (in f1, at the ninth
// position), and 0, 0 as the tenth and eleventh arguments.
void Resolve(PPCContext& ctx, uint8_t* base, uint32_t flags, uint32_t rect, uint32_t texture,
             uint32_t point) {
  ppc::Call(ctx, base, sub_82387920, Device(base), flags, rect, texture, point, 0u, 0u, 0u,
            LoadF32(base, image::kZeroFloat), 0u, 0u);
}

void SelectTiles(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  ctx.r3.u64 = Device(base);
  ctx.r4.u64 = mask;
  sub_82383588(ctx, base);
}

void WriteRegister(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b, uint32_t c) {
  ctx.r3.u64 = Device(base);
  ctx.r4.u64 = a;
  ctx.r5.u64 = b;
  ctx.r6.u64 = c;
  sub_8237AAB0(ctx, base);
}

}  // namespace

// Begins the tiled pass: binds the tile-sized colour and depth surfaces, starts tiling over the
// tile table and resets the tile selection.
PPC_FUNC_IMPL(__imp__sub_8234ACC8) {
  const uint32_t ps = kPresentState;
  ctx.r3.u64 = Device(base);
  ctx.r4.u64 = 0;
  ctx.r5.u64 = LoadU32(base, ps + kTileColourSurface);
  sub_8237E308(ctx, base);
  ctx.r3.u64 = Device(base);
  ctx.r4.u64 = LoadU32(base, ps + kTileDepthSurface);
  sub_8237E138(ctx, base);
  ppc::Call(ctx, base, D3DDevice_BeginTiling, Device(base), 1u,
            uint32_t{LoadU8(base, ps + kTileCount)}, ps + kTileTable, 0u, 0u, 0u,
            LoadF32(base, image::kZeroFloat));
  SelectTiles(ctx, base, 0);
}

// Intersection of two rectangles: r3 = a, r4 = b, r5 = output. r3 = 1 with the output written
// when they overlap; 0 with the output untouched when they do not (touching edges do not).
PPC_FUNC_IMPL(__imp__sub_8234AD40) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32, out = ctx.r5.u32;
  auto s = [&](uint32_t rect, uint32_t field) {
    return static_cast<int32_t>(LoadU32(base, rect + field));
  };
  if (!(s(a, kRectLeft) < s(b, kRectRight)) || !(s(b, kRectLeft) < s(a, kRectRight)) ||
      !(s(a, kRectTop) < s(b, kRectBottom)) || !(s(b, kRectTop) < s(a, kRectBottom))) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t left = std::max(s(a, kRectLeft), s(b, kRectLeft));
  const int32_t top = std::max(s(a, kRectTop), s(b, kRectTop));
  const int32_t right = std::min(s(a, kRectRight), s(b, kRectRight));
  const int32_t bottom = std::min(s(a, kRectBottom), s(b, kRectBottom));
  StoreU32(base, out + kRectLeft, static_cast<uint32_t>(left));
  StoreU32(base, out + kRectTop, static_cast<uint32_t>(top));
  StoreU32(base, out + kRectRight, static_cast<uint32_t>(right));
  StoreU32(base, out + kRectBottom, static_cast<uint32_t>(bottom));
  ctx.r3.u64 = 1;
}

// Resolves every tile's part of the request's area into the scene texture, the extra render
// targets and the depth destination, then ends the tiled pass. r3 = `TileResolveRequest`.
PPC_FUNC_IMPL(__imp__sub_8234ADE8) {
  const uint32_t request = ctx.r3.u32;
  const uint32_t ps = kPresentState;
  // Resolve flags of render targets 1 to 3.
  static constexpr uint32_t kTargetFlags[3] = {1, 2, 3};
  const uint8_t tiles = LoadU8(base, ps + kTileCount);
  {
    ppc::GuestStackFrame frame(ctx, base, 32);
    const uint32_t clip = frame.local();
    const uint32_t point = frame.local(16);
    for (uint8_t i = 0; i < tiles; ++i) {
      SelectTiles(ctx, base, 3u << (2 * i));
      ctx.r3.u64 = ps + kTileTable + 16u * i;
      ctx.r4.u64 = request + kResolveArea;
      ctx.r5.u64 = clip;
      sub_8234AD40(ctx, base);
      if ((ctx.r3.u32 & 0xFF) == 0) continue;
      StoreU32(base, point, LoadU32(base, clip + kRectLeft));
      StoreU32(base, point + 4, LoadU32(base, clip + kRectTop));
      Resolve(ctx, base, kResolveRenderTarget0, clip, LoadU32(base, ps + kSceneTexture), point);
      const uint8_t targets = LoadU8(base, request + kResolveTargetCount);
      for (uint32_t j = 0; j < targets && j < 3; ++j) {
        Resolve(ctx, base, kTargetFlags[j] | kResolveRenderTarget0, clip,
                LoadU32(base, request + kResolveDestinations + 4 * j), point);
      }
      if (LoadU8(base, request + kResolveDepth) != 0) {
        Resolve(ctx, base, kResolveDepthStencil, clip,
                LoadU32(base, request + kResolveDepthDestination), point);
      }
    }
  }
  SelectTiles(ctx, base, 0);
  ppc::Call(ctx, base, D3DDevice_EndTiling, Device(base), 0u, 0u, 0u, 0u, 0u, 0u,
            LoadF32(base, image::kOneFloat));
}

// Copies the whole current render target into the scene texture. r3 = resolve flags.
PPC_FUNC_IMPL(__imp__sub_8234B028) {
  Resolve(ctx, base, ctx.r3.u32, 0, LoadU32(base, kPresentState + kSceneTexture), 0);
}

// Makes the full-size render target current, without a depth-stencil surface.
PPC_FUNC_IMPL(__imp__sub_8234B080) {
  ctx.r3.u64 = Device(base);
  ctx.r4.u64 = 0;
  ctx.r5.u64 = LoadU32(base, kPresentState + kFullRenderTarget);
  sub_8237E308(ctx, base);
  ctx.r3.u64 = Device(base);
  ctx.r4.u64 = 0;
  sub_8237E138(ctx, base);
}

// Presents the frame: resolves the render target into the front-buffer texture of this frame,
// swaps to it and switches to the other texture for the next frame. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8234B520) {
  const uint32_t ps = kPresentState;
  auto front = [&] {
    return LoadU32(base, ps + kFrontBufferTextures + 4u * LoadU8(base, ps + kFrontBufferIndex));
  };
  Resolve(ctx, base, kResolveRenderTarget0, 0, front(), 0);
  WriteRegister(ctx, base, 0, 0, 0);
  ctx.r3.u64 = Device(base);
  sub_823889E8(ctx, base);
  ctx.r3.u64 = Device(base);
  ctx.r4.u64 = front();
  ctx.r5.u64 = 0;
  D3DDevice_Swap(ctx, base);
  WriteRegister(ctx, base, 0, 0x20, 0x60);
  StoreU8(base, ps + kFrontBufferIndex, LoadU8(base, ps + kFrontBufferIndex) == 0 ? 1 : 0);
  ctx.r3.u64 = 0;
}
