// The graphics helper library: matrices and vectors, rectangle copies between locked levels,
// and the file and codec routines, which fail: effect files, the picture codec and image files
// come in formats this runtime does not read, and each caller handles the failure.
#include <cmath>

#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "sdk/graphics/d3d_internal.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace d3d_runtime;

namespace {

constexpr uint32_t kFailure = 0x80004005;

std::atomic<bool> g_warned_effect{false}, g_warned_effect_file{false}, g_warned_codec{false},
    g_warned_image_file{false}, g_warned_image_buffer{false}, g_warned_jpeg{false},
    g_warned_copy{false};

void LoadMatrix(const uint8_t* base, uint32_t address, float m[16]) {
  for (uint32_t i = 0; i < 16; ++i) m[i] = LoadF32(base, address + 4 * i);
}
void StoreMatrix(uint8_t* base, uint32_t address, const float m[16]) {
  for (uint32_t i = 0; i < 16; ++i) StoreF32(base, address + 4 * i, m[i]);
}

// Copies the rectangle {left, top, right, bottom} at `rect` (0: nothing) of a linear source to
// a linear destination at the point {x, y} at `point` (0: the origin).
void CopyRect(uint8_t* base, uint32_t dest, uint32_t dest_pitch, uint32_t point, uint32_t source,
              uint32_t source_pitch, uint32_t rect, uint32_t bytes_per_texel) {
  if (rect == 0 || dest == 0 || source == 0) return;
  const int32_t left = int32_t(LoadU32(base, rect)), top = int32_t(LoadU32(base, rect + 4));
  const int32_t right = int32_t(LoadU32(base, rect + 8)),
                bottom = int32_t(LoadU32(base, rect + 12));
  const uint32_t x = point ? LoadU32(base, point) : 0, y = point ? LoadU32(base, point + 4) : 0;
  if (left < 0 || top < 0 || right <= left || bottom <= top) {
    WarnOnce(g_warned_copy, "graphics: copy rectangle with left {} is empty or negative; skipped",
             uint32_t(left));
    return;
  }
  const uint64_t row = uint64_t(right - left) * bytes_per_texel;
  for (int32_t r = 0; r < bottom - top; ++r) {
    const uint64_t from =
        source + uint64_t(top + r) * source_pitch + uint64_t(left) * bytes_per_texel;
    const uint64_t to = dest + uint64_t(y + r) * dest_pitch + uint64_t(x) * bytes_per_texel;
    if (from + row > 0x100000000ull || to + row > 0x100000000ull) {
      WarnOnce(g_warned_copy, "graphics: copy rows run past guest memory (row {}); stopped",
               uint32_t(r));
      return;
    }
    CopyGuestBytes(base, uint32_t(to), uint32_t(from), uint32_t(row));
  }
}

}  // namespace

// 4 x 4 product: (result, left, right) stores left x right; the result may be an operand.
PPC_FUNC_IMPL(__imp__sub_823BF7A0) {
  const uint32_t out = ctx.r3.u32;
  float a[16], b[16], r[16];
  LoadMatrix(base, ctx.r4.u32, a);
  LoadMatrix(base, ctx.r5.u32, b);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = a[4 * i] * b[j];
      for (int k = 1; k < 4; ++k) sum = sum + a[4 * i + k] * b[4 * k + j];
      r[4 * i + j] = sum;
    }
  }
  StoreMatrix(base, out, r);
  ctx.r3.u64 = out;
}

// 4 x 4 transpose: (result, source); in place allowed.
PPC_FUNC_IMPL(__imp__sub_823BF980) {
  const uint32_t out = ctx.r3.u32;
  float m[16], t[16];
  LoadMatrix(base, ctx.r4.u32, m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[4 * j + i] = m[4 * i + j];
  StoreMatrix(base, out, t);
  ctx.r3.u64 = out;
}

// Normalises a three-float vector: (result, source); in place allowed. A zero vector gives zero.
PPC_FUNC_IMPL(__imp__sub_823BF6F0) {
  const uint32_t out = ctx.r3.u32, in = ctx.r4.u32;
  const float x = LoadF32(base, in), y = LoadF32(base, in + 4), z = LoadF32(base, in + 8);
  const float length = std::sqrt(x * x + y * y + z * z);
  const float scale = length > 0.0f ? 1.0f / length : 0.0f;
  StoreF32(base, out, x * scale);
  StoreF32(base, out + 4, y * scale);
  StoreF32(base, out + 8, z * scale);
  ctx.r3.u64 = out;
}

// Perspective projection for row vectors: (result, f1 vertical field of view in radians,
// f2 aspect ratio (width / height), f3 near, f4 far). Depth runs from 0 at the near plane to 1
// at the far plane; w takes the view-space z.
PPC_FUNC_IMPL(__imp__sub_823BFAD0) {
  const uint32_t out = ctx.r3.u32;
  const float fov = static_cast<float>(ctx.f1.f64), aspect = static_cast<float>(ctx.f2.f64);
  const float zn = static_cast<float>(ctx.f3.f64), zf = static_cast<float>(ctx.f4.f64);
  const float ys = 1.0f / std::tan(fov * 0.5f);
  const float xs = ys / aspect;
  const float q = zf / (zf - zn);
  const float m[16] = {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0};
  StoreMatrix(base, out, m);
  ctx.r3.u64 = out;
}

// Rectangle copy into a linear layout: (destination, width, height, destination point, source,
// pitch of both, source rectangle, bytes per texel). Textures here are stored linearly, so the
// in-place rearrangement the game asks for after a copy leaves the texels as they are.
PPC_FUNC_IMPL(__imp__sub_82399940) {
  const uint32_t dest = ctx.r3.u32, point = ctx.r6.u32, source = ctx.r7.u32;
  const uint32_t pitch = ctx.r8.u32, rect = ctx.r9.u32, bytes_per_texel = ctx.r10.u32;
  if (dest == source &&
      (point == 0 || (LoadU32(base, point) == 0 && LoadU32(base, point + 4) == 0)))
    return;
  CopyRect(base, dest, pitch, point, source, pitch, rect, bytes_per_texel);
}

// Surface copy: (destination bits, destination pitch, width, height, destination format,
// destination point, source bits, source pitch, source format, source rectangle, flags, f1).
// Texels are copied as they are, four bytes each; a format change is not converted (logged).
PPC_FUNC_IMPL(__imp__sub_8239A0C0) {
  ppc::ArgReader args(ctx, base);
  const uint32_t dest = args.u32(), dest_pitch = args.u32();
  args.u32(), args.u32();
  const uint32_t dest_format = args.u32(), point = args.u32(), source = args.u32();
  const uint32_t source_pitch = args.u32(), source_format = args.u32(), rect = args.u32();
  if (dest_format != source_format)
    WarnOnce(g_warned_copy, "graphics: surface copy to format {:08X} is not converted",
             dest_format);
  CopyRect(base, dest, dest_pitch, point, source, source_pitch, rect, 4);
  ctx.r3.u64 = 0;
}

// Effects from a file's bytes: (device, data, 0, address of the effect word). No effect format
// is read here: the word gets 0 (not loaded) and r3 a failure code.
PPC_FUNC_IMPL(__imp__sub_82396C30) {
  WarnOnce(g_warned_effect, "graphics: effect files are not read; effect at {:08X} not loaded",
           ctx.r4.u32);
  if (ctx.r6.u32 != 0) StoreU32(base, ctx.r6.u32, 0);
  ctx.r3.u64 = kFailure;
}

// Effect loading of the helper library: fails likewise.
PPC_FUNC_IMPL(__imp__sub_82393368) {
  WarnOnce(g_warned_effect_file, "graphics: effect files are not read ({:08X})", ctx.r3.u32);
  ctx.r3.u64 = kFailure;
}

// The picture codec. Encode: (address of the buffer word, address of the size word, texels,
// pitch, width, height, format, 0, quality). Encodes nothing: no buffer, size 0, so the caller's
// size test passes at once and it copies nothing.
PPC_FUNC_IMPL(__imp__sub_823970B0) {
  WarnOnce(g_warned_codec,
           "graphics: the picture codec is not available; a {}-wide picture is not kept",
           ctx.r7.u32);
  if (ctx.r3.u32 != 0) StoreU32(base, ctx.r3.u32, 0);
  if (ctx.r4.u32 != 0) StoreU32(base, ctx.r4.u32, 0);
  ctx.r3.u64 = kFailure;
}

// Release of an encoded buffer: the encoder hands none out.
PPC_FUNC_IMPL(__imp__sub_82397480) {}

// Decode: (texels, pitch, A, B, format, 0, data, size). Nothing is decoded; the texels stay.
PPC_FUNC_IMPL(__imp__sub_82397488) {
  WarnOnce(g_warned_codec, "graphics: the picture codec is not available ({}-byte picture)",
           ctx.r10.u32);
  ctx.r3.u64 = kFailure;
}

// Picture information: (data, size, three addresses of words that receive it). All 0.
PPC_FUNC_IMPL(__imp__sub_82397850) {
  for (const uint32_t out : {ctx.r5.u32, ctx.r6.u32, ctx.r7.u32})
    if (out != 0) StoreU32(base, out, 0);
  ctx.r3.u64 = kFailure;
}

// Image files: saving a texture as a file, loading a texture from file data, and the buffer an
// image file is saved into, all fail with a failure code and write nothing.
PPC_FUNC_IMPL(__imp__sub_823BE4E8) {
  WarnOnce(g_warned_image_file, "graphics: image files are not written ({:08X})", ctx.r3.u32);
  ctx.r3.u64 = kFailure;
}
PPC_FUNC_IMPL(__imp__sub_823BF160) {
  WarnOnce(g_warned_image_file, "graphics: image files are not read ({:08X})", ctx.r4.u32);
  ctx.r3.u64 = kFailure;
}
PPC_FUNC_IMPL(__imp__sub_823BF4F8) {
  WarnOnce(g_warned_image_buffer, "graphics: no image file buffer of {} bytes", ctx.r3.u32);
  ctx.r3.u64 = kFailure;
}

// The JPEG texture loader: fails.
PPC_FUNC_IMPL(__imp__sub_823C2CF0) {
  WarnOnce(g_warned_jpeg, "graphics: JPEG textures are not read ({:08X})", ctx.r3.u32);
  ctx.r3.u64 = kFailure;
}
