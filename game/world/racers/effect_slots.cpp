// Effect slots of contact sides: a slot claimed for a side's attachment point, filled with the
// point's world position and direction, the clock, a random size, and the point registered with
// the table's attachment list.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kSeed = 1288, kStep = 1292, kAttachments = 1296;
constexpr uint32_t kSlotPosition = 0x10, kSlotDirection = 0x20, kSlotPoint = 0x30;
constexpr uint32_t kSlotTime = 0x40, kSlotLife = 0x44, kSlotSize = 0x48;
constexpr uint32_t kSlotByte4C = 0x4C, kSlotByte4D = 0x4D;
constexpr uint32_t kSideObject = 8, kSideKind = 0xC;
constexpr uint32_t kObjectMatrix = 112, kAttachPoint = 352;

constexpr uint32_t kClock = 0x82846660;
constexpr uint32_t kLife = 0x8200FDF8;
constexpr uint32_t kDrawScale = 0x8200D594;
constexpr uint32_t kSizeLow = 0x825E2050, kSizeHigh = 0x825E2054;
constexpr uint32_t kFlowMode = 0x828BA56F;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;

// One draw of the table's generator: the value in 64-bit signed arithmetic, the seed and step
// moved on.
int64_t Draw(uint8_t* base, uint32_t table) {
  const uint32_t s = LoadU32(base, table + kSeed);
  const uint32_t k = LoadU32(base, table + kStep);
  const int64_t v = (static_cast<int64_t>(s & 0xFFFF) << 16) +
                    static_cast<int64_t>(static_cast<int16_t>(s >> 16)) + static_cast<int64_t>(k);
  StoreU32(base, table + kSeed, static_cast<uint32_t>(v));
  StoreU32(base, table + kStep, static_cast<uint32_t>(v + k));
  return v;
}

}  // namespace

// r3 = effect slot table, r4 = side record.
PPC_FUNC_IMPL(__imp__sub_820E1410) {
  const uint32_t table = ctx.r3.u32, side = ctx.r4.u32;
  const float a = LoadF32(base, 0x825E205C), b = LoadF32(base, 0x825E2060);
  StoreF32(base, 0x8281E268, a * a);
  StoreF32(base, 0x8281E27C, b * b);
  const uint32_t object = LoadU32(base, side + kSideObject);
  const uint32_t point = object + kAttachPoint;
  const uint32_t slot = ppc::Call(ctx, base, sub_820CCDE0, table, side).u32();
  if (slot != 0) {
    const Vec3f r0 = LoadVec3(base, object + kObjectMatrix),
                r1 = LoadVec3(base, object + kObjectMatrix + 16),
                r2 = LoadVec3(base, object + kObjectMatrix + 32),
                r3 = LoadVec3(base, object + kObjectMatrix + 48);
    const Vec3f p = LoadVec3(base, point);
    const Vec3f world{((r3.x + p.x * r0.x) + p.y * r1.x) + p.z * r2.x,
                      ((r3.y + p.x * r0.y) + p.y * r1.y) + p.z * r2.y,
                      ((r3.z + p.x * r0.z) + p.y * r1.z) + p.z * r2.z};
    const uint32_t w = LoadU32(base, object + kObjectMatrix + 60);
    for (uint32_t at : {kSlotPosition, kSlotDirection}) {
      StoreVec3(base, slot + at, world);
      StoreU32(base, slot + at + 12, w);
    }
    const float xx = world.x * world.x, yy = world.y * world.y, zz = world.z * world.z;
    const float k =
        ppc::ReciprocalSqrt((xx + yy) + zz, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
    StoreVec3(base, slot + kSlotDirection, {world.x * k, world.y * k, world.z * k});
    StoreF32(base, slot + kSlotTime, LoadF32(base, kClock));
    StoreF32(base, slot + kSlotLife, LoadF32(base, kLife));
    const float u = static_cast<float>(Draw(base, table)) * LoadF32(base, kDrawScale);
    const float lo = LoadF32(base, kSizeLow), hi = LoadF32(base, kSizeHigh);
    StoreF32(base, slot + kSlotSize, lo + (hi - lo) * u);
    StoreU8(base, slot + kSlotByte4C, 0);
    for (uint32_t c = 0; c < 16; c += 4)
      StoreU32(base, slot + kSlotPoint + c, LoadU32(base, point + c));
    StoreU8(base, slot + kSlotByte4D, 0xFF);
  }
  if (LoadU8(base, kFlowMode) != 0 || LoadU8(base, side + kSideKind) <= 2) {
    ppc::Call(ctx, base, sub_820B5C80, table + kAttachments, point, object);
  }
}
