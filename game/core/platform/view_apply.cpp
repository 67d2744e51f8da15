// Applying a view: the view matrix from the camera transform, the projection matrix from the
// view's parameters, their product, the viewport of the view's first region, and the current
// view in the presentation record.
#include "game/core/presentation.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace presentation;

namespace {

// Element (row, column) of the 4 x 4 float matrix at `matrix`.
uint32_t Element(uint32_t matrix, uint32_t row, uint32_t column) {
  return matrix + 16 * row + 4 * column;
}

// The viewport record the device takes: x, y, width, height, then two floats.
struct Viewport {
  be<int32_t> x;
  be<int32_t> y;
  be<uint32_t> width;
  be<uint32_t> height;
  be<float> min_z;
  be<float> max_z;
};
static_assert(sizeof(Viewport) == 24);

}  // namespace

// r3 = `RenderView`; r3 stays the view.
PPC_FUNC_IMPL(__imp__sub_8234B0C8) {
  const GuestRef<RenderView> view(ctx.r3.u32);
  const auto ps = kPresent;
  const float k0 = LoadF32(base, image::kZeroFloat);
  const float k1 = LoadF32(base, image::kOneFloat);

  // The camera transform: rows 0 to 2 its axes, row 3 its position.
  const uint32_t camera = kViewTransform.Load(base, view) + kTransformCopy;
  float m[4][3];
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 3; ++c) m[r][c] = LoadF32(base, Element(camera, r, c));
  }
  auto dot_t = [&](int r) { return m[3][0] * m[r][0] + m[3][1] * m[r][1] + m[3][2] * m[r][2]; };

  // The view matrix: the inverse of the rigid transform with the x axis reversed.
  float v[4][4];
  for (int c = 0; c < 3; ++c) {
    v[c][0] = -m[0][c];
    v[c][1] = m[1][c];
    v[c][2] = m[2][c];
    v[c][3] = k0;
  }
  v[3][0] = dot_t(0);
  v[3][1] = -dot_t(1);
  v[3][2] = -dot_t(2);
  v[3][3] = k1;

  // The projection matrix: only the listed entries are written.
  const uint32_t p = ps + kProjectionMatrix;
  const float sx = kViewScaleX.Load(base, view);
  const float sy = kViewScaleY.Load(base, view);
  const float ox = kViewOffsetX.Load(base, view);
  const float oy = kViewOffsetY.Load(base, view);
  const float n = kViewNear.Load(base, view);
  const float f = kViewFar.Load(base, view);
  const bool ortho = kViewMode.Load(base, view) == 2;
  const float depth = f - n;
  const float z = (ortho ? k1 : f) / depth;
  StoreF32(base, Element(p, 0, 0), sx);
  StoreF32(base, Element(p, 1, 1), sy);
  StoreF32(base, Element(p, 2, 0), ox * sx);
  StoreF32(base, Element(p, 2, 1), sy * oy);
  StoreF32(base, Element(p, 2, 2), z);
  StoreF32(base, Element(p, 2, 3), ortho ? k0 : k1);
  StoreF32(base, Element(p, 3, 0), -(ox * sx));
  StoreF32(base, Element(p, 3, 1), -(oy * sy));
  StoreF32(base, Element(p, 3, 2), -(z * n));
  StoreF32(base, Element(p, 3, 3), ortho ? k1 : k0);

  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) StoreF32(base, Element(ps + kViewMatrix, r, c), v[r][c]);
  }
  for (uint32_t i = 0; i < 64; i += 4)
    StoreU32(base, ps + kProjectionCopy + i, LoadU32(base, p + i));

  // The combined matrix, projection applied first, both taken as affine transforms.
  float pm[4][3];
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 3; ++c) pm[r][c] = LoadF32(base, Element(p, r, c));
  }
  const uint32_t combined = ps + kCombinedMatrix;
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 3; ++c) {
      float sum = pm[r][0] * v[0][c] + pm[r][1] * v[1][c] + pm[r][2] * v[2][c];
      if (r == 3) sum = sum + v[3][c];
      StoreF32(base, Element(combined, r, c), sum);
    }
  }
  for (uint32_t r = 0; r < 3; ++r) StoreF32(base, Element(combined, r, 3), k0);

  // The viewport of the first region.
  const SurfaceRegion& region = *kViewRegion.Load(base, view).get(base);
  {
    ppc::GuestStackFrame frame(ctx, base, sizeof(Viewport));
    const GuestRef<Viewport> viewport(frame.local());
    Viewport& vp = *viewport.get(base);
    vp.x = region.offset_x.get();
    vp.y = region.offset_y.get();
    vp.width = region.width.get();
    vp.height = region.height.get();
    vp.min_z = k1;
    vp.max_z = k0;
    ppc::Call(ctx, base, sub_8237D520, Device(base), viewport);
  }

  kCurrentView.Store(base, ps, view);
  ctx.r3.u64 = view.address();
}

// Forgets the current view.
PPC_FUNC_IMPL(__imp__sub_8234B508) { kCurrentView.Store(base, kPresent, GuestRef<RenderView>()); }
