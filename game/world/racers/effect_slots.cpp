// Effect slots of contact sides: a slot claimed for a side's attachment point, filled with the
// point's world position and direction, the clock, a random size, and the point registered with
// the table's attachment list; and the per-frame service of a slot in use, which draws its effect
// by the anchor point's speed and frees it when its owner goes or its time is over.
#include <cmath>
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

namespace {

constexpr uint32_t kInUseMask = 1280;  // u64, bit j for record j
constexpr uint32_t kSlotCount = 16;
constexpr uint32_t kSlotRecordSize = 80;
constexpr uint32_t kLowSpeedSquared = 2008;
constexpr uint32_t kSlotAnchor = 16, kSlotAxis = 32, kSlotStart = 64, kSlotAge = 68,
                   kSlotDuration = 72, kSlotDrawByte = 76, kSlotAttachment = 77;
constexpr uint32_t kEntityObject = 8, kEntityKind = 12, kEntityRemoved = 14;
constexpr uint32_t kObjectFrame = 516, kObjectLive = 599, kObjectPair = 1244, kObjectModel = 2660;
constexpr uint32_t kEffectsContext = 0x827A7DD0;
constexpr uint32_t kLowSpeed = 0x825E205C, kHighSpeed = 0x825E2060;
constexpr uint32_t kLowStrength = 0x825E2064, kHighStrength = 0x825E2068;
constexpr uint32_t kAlongScale = 0x827A7D68, kAxisScale = 0x827A7D6C;
constexpr uint32_t kHalf = 0x820063D4, kAgeScale = 0x82009594, kOne = 0x82000B34;
constexpr uint32_t kSlotEffect = 35;

void FreeSlot(uint8_t* base, uint32_t pool, uint32_t record) {
  const uint32_t j = (record - pool) / kSlotRecordSize;
  if (j >= kSlotCount) return;  // not one of the pool's records
  StoreU64(base, pool + kInUseMask, LoadU64(base, pool + kInUseMask) & ~(uint64_t{1} << j));
}

}  // namespace

// One record in use of the effect slot pool: freed when its owner goes or its time is over,
// otherwise drawn with a strength that follows the speed of its anchor point. r3 = pool,
// r4 = record.
PPC_FUNC_IMPL(__imp__sub_820E16C8) {
  const uint32_t pool = ctx.r3.u32, record = ctx.r4.u32;
  const uint32_t entity = LoadU32(base, record);
  const uint8_t kind = LoadU8(base, entity + kEntityKind);
  if (LoadU8(base, entity + kEntityRemoved) != 0 || kind == 3 || kind == 6) {
    FreeSlot(base, pool, record);
    return;
  }
  const uint32_t object = LoadU32(base, entity + kEntityObject);
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t pair = frame.local(0), point = frame.local(16), velocity = frame.local(32),
                 spread = frame.local(48);
  if (ppc::Call(ctx, base, sub_820A5EA8, kind).u32() == 1) {
    if (LoadU8(base, object + kObjectLive) == 0) {
      FreeSlot(base, pool, record);
      return;
    }
    ppc::Call(ctx, base, sub_820BF410, pair, LoadU32(base, object + kObjectModel) + 156);
    if (static_cast<int8_t>(LoadU8(base, record + kSlotAttachment)) >= 0 &&
        ppc::Call(ctx, base, sub_820B5908, pool, record).u32() == 0) {
      return;
    }
  } else if (kind == 8) {
    StoreU64(base, pair, LoadU64(base, object + kObjectPair));
  } else {
    StoreF32(base, pair, LoadF32(base, kHalf));
    StoreF32(base, pair + 4, LoadF32(base, kHalf));
  }
  const uint32_t transform = LoadU32(base, object + kObjectFrame);
  const Vec3f t0 = LoadVec3(base, transform), t1 = LoadVec3(base, transform + 16),
              t2 = LoadVec3(base, transform + 32), t3 = LoadVec3(base, transform + 48);
  const Vec3f p = LoadVec3(base, record + kSlotAnchor);
  StoreVec3(base, point,
            {((p.x * t0.x + p.y * t1.x) + p.z * t2.x) + t3.x,
             ((p.x * t0.y + p.y * t1.y) + p.z * t2.y) + t3.y,
             ((p.x * t0.z + p.y * t1.z) + p.z * t2.z) + t3.z});
  ppc::Call(ctx, base, sub_820A5CE0, velocity, object, point);
  const Vec3f u = LoadVec3(base, velocity);
  const float age = LoadF32(base, 0x82846660) - LoadF32(base, record + kSlotStart);
  const float duration = LoadF32(base, record + kSlotDuration);
  const float yx = u.y * u.y + u.x * u.x;
  const float speed_squared = yx + u.z * u.z;
  if (speed_squared >= LoadF32(base, pool + kLowSpeedSquared)) {
    const float c1 = LoadF32(base, kOne), h = LoadF32(base, kHalf);
    const float a = (age / duration - h) * LoadF32(base, kAgeScale);
    const float s = std::sqrt(speed_squared);
    const float inv = c1 / s;
    const Vec3f n{u.x * inv, u.y * inv, u.z * inv};
    const float low = LoadF32(base, kLowSpeed), high = LoadF32(base, kHighSpeed);
    float sc = s - high >= 0.0f ? high : s;
    sc = sc - low < 0.0f || std::isnan(sc - low) ? low : sc;
    const float rho = (sc - low) / (high - low);
    const Vec3f axis = LoadVec3(base, record + kSlotAxis);
    const Vec3f g{(axis.x * t0.x + axis.y * t1.x) + axis.z * t2.x,
                  (axis.x * t0.y + axis.y * t1.y) + axis.z * t2.y,
                  (axis.x * t0.z + axis.y * t1.z) + axis.z * t2.z};
    const float e = c1 - a * a;
    const float ka = sc * LoadF32(base, kAxisScale), kn = sc * LoadF32(base, kAlongScale);
    StoreVec3(base, spread,
              {e * (g.x * ka + n.x * kn), e * (g.y * ka + n.y * kn), e * (g.z * ka + n.z * kn)});
    const float strength =
        e * ((c1 - rho) * LoadF32(base, kLowStrength) + rho * LoadF32(base, kHighStrength));
    ppc::Call(ctx, base, sub_820B1C70, kEffectsContext, point, spread, spread, kSlotEffect, 0u,
              pair, 0u, record + kSlotDrawByte, uint8_t{1}, uint8_t{0}, strength, c1);
    StoreF32(base, record + kSlotAge, age);
  }
  if (!(age < duration)) FreeSlot(base, pool, record);
}
