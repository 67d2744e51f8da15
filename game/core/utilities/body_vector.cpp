// A simulation body's vector stored with its length and unit direction; below a minimum length
// the direction comes from the body's orientation record.
#include <cmath>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kMinimumSquared = 0x82011800;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kVector = 0xB0;
constexpr uint32_t kLength = 0xBC;
constexpr uint32_t kDirection = 0xC0;
constexpr uint32_t kOrientation = 0x204;  // word: the orientation record
constexpr uint32_t kFallbackRow = 0x20;

}  // namespace

// (body, address of a 16-byte vector).
PPC_FUNC_IMPL(__imp__sub_820FC020) {
  const uint32_t body = ctx.r3.u32;
  const uint32_t input = ctx.r4.u32;
  const float x = LoadF32(base, input), y = LoadF32(base, input + 4), z = LoadF32(base, input + 8);
  StoreF32(base, body + kVector, x);
  StoreF32(base, body + kVector + 4, y);
  StoreF32(base, body + kVector + 8, z);
  const float squared = x * x + y * y + z * z;
  if (squared < LoadF32(base, kMinimumSquared)) {
    StoreF32(base, body + kLength, LoadF32(base, kZero));
    const uint32_t row = LoadU32(base, body + kOrientation) + kFallbackRow;
    StoreU64(base, body + kDirection, LoadU64(base, row));
    StoreU64(base, body + kDirection + 8, LoadU64(base, row + 8));
    return;
  }
  for (uint32_t o = 0; o < 16; o += 4)
    StoreU32(base, body + kDirection + o, LoadU32(base, input + o));
  const float cx = LoadF32(base, body + kDirection);
  const float cy = LoadF32(base, body + kDirection + 4);
  const float cz = LoadF32(base, body + kDirection + 8);
  const float d = std::sqrt(cx * cx + cy * cy + cz * cz);
  const float f = LoadF32(base, kOne) / d;
  StoreF32(base, body + kDirection, cx * f);
  StoreF32(base, body + kDirection + 4, cy * f);
  StoreF32(base, body + kDirection + 8, cz * f);
  StoreF32(base, body + kLength, d);
}
