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

using RequestRef = GuestRef<TileResolveRequest>;
using RectRef = GuestRef<GuestRect>;

// Resolve of the current target into a texture: flags, source rectangle (0: all), destination
// point (0: origin); then 0, 0, 0, the image's zero constant as the float (in f1, at the ninth
// position), and 0, 0 as the tenth and eleventh arguments.
void Resolve(PPCContext& ctx, uint8_t* base, uint32_t flags, uint32_t rect, uint32_t texture,
             uint32_t point) {
  ppc::Call(ctx, base, sub_82387920, Device(base), flags, rect, texture, point, 0u, 0u, 0u,
            LoadF32(base, image::kZeroFloat), 0u, 0u);
}

void SelectTiles(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  ppc::Call(ctx, base, sub_82383588, Device(base), mask);
}

void WriteRegister(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b, uint32_t c) {
  ppc::Call(ctx, base, sub_8237AAB0, Device(base), a, b, c);
}

}  // namespace

// Begins the tiled pass: binds the tile-sized colour and depth surfaces, starts tiling over the
// tile table and resets the tile selection.
PPC_FUNC_IMPL(__imp__sub_8234ACC8) {
  const GuestRef<TileTable> tiles = kTileTable.In(kPresent);
  ppc::Call(ctx, base, sub_8237E308, Device(base), 0u, kTileColourSurface.Load(base, kPresent));
  ppc::Call(ctx, base, sub_8237E138, Device(base), kTileDepthSurface.Load(base, kPresent));
  ppc::Call(ctx, base, D3DDevice_BeginTiling, Device(base), 1u, tiles.get(base)->count.get(), tiles,
            0u, 0u, 0u, LoadF32(base, image::kZeroFloat));
  SelectTiles(ctx, base, 0);
}

// Intersection of two rectangles: r3 = a, r4 = b, r5 = output. r3 = 1 with the output written
// when they overlap; 0 with the output untouched when they do not (touching edges do not).
PPC_FUNC_IMPL(__imp__sub_8234AD40) {
  const GuestRect& a = *RectRef(ctx.r3.u32).get(base);
  const GuestRect& b = *RectRef(ctx.r4.u32).get(base);
  const RectRef out(ctx.r5.u32);
  if (!(a.left < b.right) || !(b.left < a.right) || !(a.top < b.bottom) || !(b.top < a.bottom)) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t left = std::max<int32_t>(a.left, b.left);
  const int32_t top = std::max<int32_t>(a.top, b.top);
  const int32_t right = std::min<int32_t>(a.right, b.right);
  const int32_t bottom = std::min<int32_t>(a.bottom, b.bottom);
  GuestRect& o = *out.get(base);
  o.left = left;
  o.top = top;
  o.right = right;
  o.bottom = bottom;
  ctx.r3.u64 = 1;
}

// Resolves every tile's part of the request's area into the scene texture, the extra render
// targets and the depth destination, then ends the tiled pass. r3 = `TileResolveRequest`.
PPC_FUNC_IMPL(__imp__sub_8234ADE8) {
  const RequestRef request(ctx.r3.u32);
  // Resolve flags of render targets 1 to 3.
  static constexpr uint32_t kTargetFlags[3] = {1, 2, 3};
  const GuestRef<TileTable> table = kTileTable.In(kPresent);
  const uint8_t tiles = table.get(base)->count;
  {
    ppc::GuestStackFrame frame(ctx, base, 32);
    const RectRef clip(frame.local());
    const uint32_t point = frame.local(16);
    for (uint8_t i = 0; i < tiles; ++i) {
      SelectTiles(ctx, base, 3u << (2 * i));
      const uint32_t tile = table + static_cast<uint32_t>(sizeof(GuestRect)) * i;
      if (!ppc::Call(ctx, base, sub_8234AD40, tile, kResolveArea.In(request), clip).boolean())
        continue;
      StoreU32(base, point, static_cast<uint32_t>(clip.get(base)->left.get()));
      StoreU32(base, point + 4, static_cast<uint32_t>(clip.get(base)->top.get()));
      Resolve(ctx, base, kResolveRenderTarget0, clip.address(), kSceneTexture.Load(base, kPresent),
              point);
      const uint8_t targets = kResolveTargetCount.Load(base, request);
      for (uint32_t j = 0; j < targets && j < 3; ++j) {
        Resolve(ctx, base, kTargetFlags[j] | kResolveRenderTarget0, clip.address(),
                ResolveDestination(j).Load(base, request), point);
      }
      if (kResolveDepth.Load(base, request) != 0) {
        Resolve(ctx, base, kResolveDepthStencil, clip.address(),
                kResolveDepthDestination.Load(base, request), point);
      }
    }
  }
  SelectTiles(ctx, base, 0);
  ppc::Call(ctx, base, D3DDevice_EndTiling, Device(base), 0u, 0u, 0u, 0u, 0u, 0u,
            LoadF32(base, image::kOneFloat));
}

// Copies the whole current render target into the scene texture. r3 = resolve flags.
PPC_FUNC_IMPL(__imp__sub_8234B028) {
  Resolve(ctx, base, ctx.r3.u32, 0, kSceneTexture.Load(base, kPresent), 0);
}

// Makes the full-size render target current, without a depth-stencil surface.
PPC_FUNC_IMPL(__imp__sub_8234B080) {
  ppc::Call(ctx, base, sub_8237E308, Device(base), 0u, kFullRenderTarget.Load(base, kPresent));
  ppc::Call(ctx, base, sub_8237E138, Device(base), 0u);
}

// Presents the frame: resolves the render target into the front-buffer texture of this frame,
// swaps to it and switches to the other texture for the next frame. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8234B520) {
  auto front = [&] {
    return FrontBufferTexture(kFrontBufferIndex.Load(base, kPresent)).Load(base, kPresent);
  };
  Resolve(ctx, base, kResolveRenderTarget0, 0, front(), 0);
  WriteRegister(ctx, base, 0, 0, 0);
  ppc::Call(ctx, base, sub_823889E8, Device(base));
  ppc::Call(ctx, base, D3DDevice_Swap, Device(base), front(), 0u);
  WriteRegister(ctx, base, 0, 0x20, 0x60);
  kFrontBufferIndex.Store(base, kPresent, kFrontBufferIndex.Load(base, kPresent) == 0 ? 1 : 0);
  ctx.r3.u64 = 0;
}
