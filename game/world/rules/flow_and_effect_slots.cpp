// The flow-step queue at the head of the flow step record (advance and start), and the effect
// slot pool: records taken per owner key and filled per attachment point of an object.
#include <cstring>

#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kFlowStepRecord = 0x825E5600;
constexpr uint32_t kFlowStateMachine = 0x82A59E98;
constexpr uint32_t kSteps = 6;
constexpr uint32_t kStepKeys = 8, kStepParameters = 56, kStepCount = 80, kWord84 = 84;
constexpr uint32_t kStepWordsA = 104, kStepWordsB = 128;
constexpr uint32_t kByte152 = 152, kByte153 = 153, kStepIndex = 154;

constexpr uint32_t kPoolRecords = 16, kRecordSize = 80;
constexpr uint32_t kMask = 1280;
constexpr uint32_t kMaxPerKey = 7;
constexpr uint32_t kSquaredA = 2008, kSquaredB = 2028;
constexpr uint32_t kRadiusA = 0x825E205C, kRadiusB = 0x825E2060;
constexpr uint32_t kDirectionY = 0x82010CC4, kZero = 0x82000B30;
constexpr uint32_t kOneF64 = 0x8200ED18, kHalfF64 = 0x8200ED20;
constexpr uint32_t kNow = 0x82846660;
constexpr uint32_t kParameterA = 0x8200FDF8, kParameterB = 0x825E2058;
// Object fields.
constexpr uint32_t kTransform = 516, kOwnerKey = 632, kModel = 2660, kAux = 2664;
constexpr uint32_t kAttachments = 2668, kHeightOffsets = 2724;

}  // namespace

// r3 = flow step record: enters the next step (r3 := 1) or, after the last, empties the queue
// (r3 := 0).
PPC_FUNC_IMPL(__imp__sub_820C5C88) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t i = LoadU8(base, q + kStepIndex);
  const uint32_t n = LoadU32(base, q + kStepCount);
  if (i == n - 1) {
    for (uint32_t k = 0; k < kSteps; ++k) {
      StoreU64(base, q + kStepKeys + 8 * k, 0);
      StoreU32(base, q + kStepParameters + 4 * k, 0);
    }
    StoreU32(base, q + kStepCount, 0);
    StoreU32(base, q + kWord84, 0);
    StoreU32(base, q, 1);
    for (uint32_t k = 0; k < kSteps; ++k) {
      StoreU32(base, q + kStepWordsA + 4 * k, 0);
      StoreU32(base, q + kStepWordsB + 4 * k, 0);
    }
    StoreU8(base, q + kStepIndex, 0);
    StoreU8(base, q + kByte152, 0);
    StoreU8(base, q + kByte153, 0);
    StoreU32(base, q, 1);
    ctx.r3.u64 = 0;
    return;
  }
  // The queue holds six steps: an index at the last entry has no next one to enter.
  if (i + 1 >= kSteps) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::Call(ctx, base, sub_820A38E8, kFlowStateMachine, LoadU64(base, q + 16 + 8 * i),
            LoadU32(base, q + 60 + 4 * i), 1u);
  StoreU8(base, q + kStepIndex, static_cast<uint8_t>(i + 1));
  ctx.r3.u64 = 1;
}

// r3 = a request record: the queue starts from it.
PPC_FUNC_IMPL(__imp__sub_820C5C68) {
  const uint32_t request = ctx.r3.u32;
  ctx.r4.u64 = LoadU64(base, request + 48);
  ctx.r5.u64 = LoadU32(base, request + 56);
  ctx.r6.u64 = LoadU32(base, request + 40);
  ctx.r7.u64 = 0;
  ctx.r3.u64 = kFlowStepRecord;
  sub_820AD830(ctx, base);
}

// r3 = effect slot pool, r4 = owner key: r3 := the highest free record, taken for the key, or 0
// when none is free or the key holds seven already.
PPC_FUNC_IMPL(__imp__sub_820CCDE0) {
  const uint32_t pool = ctx.r3.u32, key = ctx.r4.u32;
  const uint64_t mask = LoadU64(base, pool + kMask);
  int32_t free = -1;
  uint32_t held = 0;
  for (uint32_t j = 0; j < kPoolRecords; ++j) {
    if ((mask >> j & 1) != 0) {
      if (LoadU32(base, pool + kRecordSize * j) == key) ++held;
    } else {
      free = static_cast<int32_t>(j);
    }
  }
  if (free < 0 || held >= kMaxPerKey) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t record = pool + kRecordSize * static_cast<uint32_t>(free);
  StoreU32(base, record, key);
  StoreU64(base, pool + kMask, mask | (uint64_t{1} << free));
  ctx.r3.u64 = record;
}

// r3 = effect slot pool, r4 = object: one record per attachment point of the object.
PPC_FUNC_IMPL(__imp__sub_820CCF70) {
  const uint32_t pool = ctx.r3.u32, object = ctx.r4.u32;
  const float a = LoadF32(base, kRadiusA), b = LoadF32(base, kRadiusB);
  StoreF32(base, pool + kSquaredA, a * a);
  StoreF32(base, pool + kSquaredB, b * b);
  const uint32_t def = LoadU32(base, LoadU32(base, object + kModel) + 128);
  const int32_t n = static_cast<int8_t>(LoadU8(base, def + 9));
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t s =
        ppc::Call(ctx, base, sub_820CCDE0, pool, LoadU32(base, object + kOwnerKey)).u32();
    if (s == 0) continue;
    const uint32_t anchor =
        LoadU32(base, object + kAttachments + 4 * static_cast<uint32_t>(i)) + 48;
    std::memmove(base + s + 16, base + anchor, 16);
    std::memmove(base + s + 32, base + anchor, 16);
    const float height =
        LoadF32(base, LoadU32(base, object + kAux) + kHeightOffsets + 4 * static_cast<uint32_t>(i));
    StoreF32(base, s + 20, LoadF32(base, s + 20) - height);
    StoreU32(base, s + 36, LoadU32(base, kDirectionY));
    StoreU32(base, s + 40, LoadU32(base, kZero));
    const float x = LoadF32(base, s + 32), y = LoadF32(base, s + 36), z = LoadF32(base, s + 40);
    const float r = ppc::ReciprocalSqrt((x * x + y * y) + z * z, 2, LoadF64(base, kOneF64),
                                        LoadF64(base, kHalfF64));
    StoreF32(base, s + 32, x * r);
    StoreF32(base, s + 36, y * r);
    StoreF32(base, s + 40, z * r);
    StoreU32(base, s + 64, LoadU32(base, kNow));
    StoreU32(base, s + 68, LoadU32(base, kParameterA));
    StoreU32(base, s + 72, LoadU32(base, kParameterB));
    StoreU8(base, s + 76, 0);
    const uint32_t m = LoadU32(base, object + kTransform);
    const float px = LoadF32(base, s + 16), py = LoadF32(base, s + 20), pz = LoadF32(base, s + 24);
    for (uint32_t c = 0; c < 3; ++c) {
      const float v = ((LoadF32(base, m + 48 + 4 * c) + px * LoadF32(base, m + 4 * c)) +
                       py * LoadF32(base, m + 16 + 4 * c)) +
                      pz * LoadF32(base, m + 32 + 4 * c);
      StoreF32(base, s + 48 + 4 * c, v);
    }
    StoreU32(base, s + 60, LoadU32(base, m + 60));
    StoreU8(base, s + 77, static_cast<uint8_t>(i));
  }
}
