// Drawing helpers of the race world: the timed name sequences of animated geometry entries, a
// stored triangle list, and a flat quad below an object that fades with its height.
#include <cmath>
#include <cstdlib>

#include "game/image_constants.h"
#include "game/world/data/world_data.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kWorldTime = 0x82AB6FA4;
constexpr uint16_t kBackAndForth = 0x100, kAccumulate = 0x200;

constexpr uint32_t kHeightLimit = 0x82044E70, kFadeRate = 0x82044E78, kGrowth = 0x82044FAC;
constexpr uint32_t kScaleX = 0x82044F94, kScaleZ = 0x82044F98, kFactorScale = 0x82029F80;
constexpr uint32_t kFactorGlobal = 0x82695D00;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;

// The number written after name 0's length in name k, as a signed byte.
int8_t Stamp(PPCContext& ctx, uint8_t* base, uint32_t names, int32_t k) {
  const uint32_t first = LoadU32(base, names);
  uint32_t length = 0;
  while (LoadU8(base, first + length) != 0) ++length;
  const uint32_t name = LoadU32(base, names + 4 * uint32_t(k));
  return static_cast<int8_t>(ppc::Call(ctx, base, sub_8259DBD0, name + length).u32());
}

// Sets the time the current name stays: the unit times the stamp difference.
void Hold(uint8_t* base, uint32_t e, int32_t difference) {
  StoreF32(base, e + 24, LoadF32(base, e + 20) * static_cast<float>(difference));
}

float Rsqrt(const uint8_t* base, float x) {
  return ppc::ReciprocalSqrt(x, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
}

}  // namespace

// r3 = world data slot: the animated geometry entries step through their names as the world
// time passes.
PPC_FUNC_IMPL(__imp__sub_82325AD8) {
  const uint32_t slot = ctx.r3.u32;
  const float now = LoadF32(base, kWorldTime);
  for (int32_t i = 0;; ++i) {
    const uint32_t layout = LoadU32(base, slot + 4);
    if (layout == 0) return;
    const GuestRef<world_data::SectionLayout> file(layout);
    if (i >= world_data::kAnimatedCount.Load(base, file)) return;
    const int32_t k = static_cast<int16_t>(
        LoadU16(base, world_data::kAnimatedIndexes.Load(base, file) + 2 * uint32_t(i)));
    const uint32_t e = world_data::kAnimatedEntries.Load(base, file) +
                       world_data::kAnimatedEntrySize * uint32_t(k);
    const int32_t c = static_cast<int8_t>(LoadU8(base, e + 17));
    const uint16_t flags = LoadU16(base, e + 36);
    const uint32_t names = LoadU32(base, e + 12);
    if (c >= 2) {
      if (!(now > LoadF32(base, e + 28) + LoadF32(base, e + 24))) continue;
      StoreF32(base, e + 28, now);
      const int32_t last = static_cast<int8_t>(LoadU8(base, e + 18));
      if (flags & kBackAndForth) {
        const int32_t step = static_cast<int8_t>(LoadU8(base, e + 19));
        StoreU8(base, e + 16, uint8_t(LoadU8(base, e + 16) + step));
        const int32_t cur = static_cast<int8_t>(LoadU8(base, e + 16));
        if (step == 1 && cur >= c - 1) {
          StoreU8(base, e + 19, 0xFF);
        } else if (step == -1 && cur <= 0) {
          StoreU8(base, e + 19, 1);
          StoreU8(base, e + 18, 1);
        }
        const int32_t m = static_cast<int8_t>(uint8_t((cur + 1) % c));
        const int32_t mark = static_cast<int8_t>(LoadU8(base, e + 18));
        if (LoadU8(base, e + 19) == 0xFF) {
          if (m == 0) {
            StoreU32(base, e + 24, LoadU32(base, e + 20));
          } else {
            const int8_t s = Stamp(ctx, base, names, cur);
            Hold(base, e, mark - s);
            StoreU8(base, e + 18, uint8_t(s));
          }
        } else {
          const int8_t s = Stamp(ctx, base, names, m);
          Hold(base, e, s - mark);
          StoreU8(base, e + 18, uint8_t(s));
        }
      } else {
        const int32_t next = (static_cast<int8_t>(LoadU8(base, e + 16)) + 1) % c;
        StoreU8(base, e + 16, uint8_t(next));
        const int32_t m = (next + 1) % c;
        if (m == 0) {
          StoreU32(base, e + 24, LoadU32(base, e + 20));
          StoreU8(base, e + 18, 1);
        } else {
          const int8_t s = Stamp(ctx, base, names, m);
          Hold(base, e, s - last);
          StoreU8(base, e + 18, uint8_t(s));
        }
      }
    } else if (flags & kAccumulate) {
      const float a = std::fabs(LoadF32(base, e + 20)) * now;
      const float sum = LoadF32(base, e + 24) + LoadF32(base, e + 28);
      if (sum > a || std::isnan(sum) || std::isnan(a)) continue;
      StoreF32(base, e + 28, LoadF32(base, e + 24) != LoadF32(base, image::kZeroFloat) ? sum : a);
    }
  }
}

// r3 = a record with a stored triangle list: drawn with the fixed untextured material.
PPC_FUNC_IMPL(__imp__sub_8232E098) {
  const uint32_t record = ctx.r3.u32;
  if (LoadU8(base, record + 9472) == 0) return;
  const int32_t count = int32_t(LoadU32(base, record + 9460));
  if (count < 1) return;
  ppc::Call(ctx, base, sub_82169BE8, record);
  ppc::Call(ctx, base, sub_82169D20, 0u);
  ppc::Call(ctx, base, sub_8214F360, 0u);
  ppc::Call(ctx, base, sub_8214F328, 0u);
  ppc::Call(ctx, base, sub_8214F2F0, 0u);
  ppc::Call(ctx, base, sub_8214F440, record + 5424, count);
  ppc::Call(ctx, base, sub_8214F2E0);
}

// r4 = object, r5 = up vector, f1 = height, f2 = passed on: a flat quad below the object,
// growing and fading with the height.
PPC_FUNC_IMPL(__imp__sub_823254A8) {
  const uint32_t object = ctx.r4.u32, up = ctx.r5.u32;
  const float h = static_cast<float>(ctx.f1.f64);
  const double t = ctx.f2.f64;
  const float one = LoadF32(base, image::kOneFloat), zero = LoadF32(base, image::kZeroFloat);
  if (h > LoadF32(base, kHeightLimit)) return;
  const float a = h * LoadF32(base, kFadeRate);
  const float m = ppc::SelectOnSign(a - one, one, a);
  const float fade = one - m;
  if (!(fade > zero)) return;
  const float c = LoadF32(base, kFactorGlobal) * LoadF32(base, kFactorScale);
  const float g = ppc::SelectOnSign(one - c, c, static_cast<float>(LoadF64(base, kRsqrtOne)));

  Vec3f d = LoadVec3(base, object + 32);
  const Vec3f p = LoadVec3(base, up);
  const float dr = Rsqrt(base, std::fmaf(d.x, d.x, std::fmaf(d.y, d.y, d.z * d.z)));
  d = {d.x * dr, d.y * dr, d.z * dr};
  const Vec3f s{p.y * d.z - d.y * p.z, p.z * d.x - d.z * p.x, p.x * d.y - d.x * p.y};
  const float sr = Rsqrt(base, std::fmaf(s.x, s.x, std::fmaf(s.z, s.z, s.y * s.y)));
  const Vec3f sn{s.x * sr, s.y * sr, s.z * sr};
  const Vec3f u{p.z * sn.y - p.y * sn.z, p.x * sn.z - p.z * sn.x, p.y * sn.x - p.x * sn.y};

  const uint32_t extent = LoadU32(base, object + 128);
  const int8_t k = static_cast<int8_t>(LoadU8(base, extent + 9));
  const float grow = h * LoadF32(base, kGrowth) + one;
  const float sx = LoadF32(base, kScaleX), sz = LoadF32(base, kScaleZ);
  const Vec3f va = LoadVec3(base, extent + 7488), vb = LoadVec3(base, extent + 7472);
  ppc::GuestStackFrame frame(ctx, base, 64 + 64);
  const uint32_t matrix = frame.local(0), corners = frame.local(64);
  const uint32_t d_fourth = LoadU32(base, object + 44);
  StoreVec3(base, matrix, sn);
  StoreU32(base, matrix + 12, d_fourth);
  for (uint32_t w = 0; w < 16; w += 4) StoreU32(base, matrix + 16 + w, LoadU32(base, up + w));
  StoreVec3(base, matrix + 32, u);
  StoreU32(base, matrix + 44, d_fourth);
  for (uint32_t w = 0; w < 16; w += 4)
    StoreU32(base, matrix + 48 + w, LoadU32(base, object + 48 + w));
  StoreF32(base, matrix + 52, LoadF32(base, object + 52) - h);
  auto corner = [&](uint32_t at, float x, float z) {
    StoreVec3(base, at, {grow * (sx * x), grow * zero, grow * (sz * z)});
  };
  corner(corners, vb.x, vb.z);
  StoreU32(base, corners + 12, LoadU32(base, extent + 7472 + 12));
  corner(corners + 16, va.x, va.z);
  StoreU32(base, corners + 28, LoadU32(base, extent + 7488 + 12));
  corner(corners + 32, vb.x, LoadF32(base, extent + 6696));
  corner(corners + 48, va.x, LoadF32(base, extent + 6504 + 64 * int32_t(k)));
  ppc::Call(ctx, base, sub_8214F000, matrix, corners, corners + 32, fade, g, t);
}
