// Ground probe: where an entity meets the ground. The probe record is filled from the entity and
// probed once against the entity's own section block, or three times against the global section
// records with the hits averaged.
#include <cstring>

#include "game/simulation/world_step/step_globals.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30;  // C0
constexpr uint32_t kOne = 0x82000B34;   // C1
constexpr uint32_t kLeastNormal = 0x8203BE64;
constexpr uint32_t kProbeCleared = 0x82AA5162;  // u8 cleared before each probe
constexpr uint32_t kProbeContext = 0x82AA7920;
constexpr uint32_t kGlobalSections[] = {0x82AA54E0, 0x82AA6260, 0x82AA7280};

// Entity fields.
constexpr uint32_t kEntityWorldToEntity = 112;
constexpr uint32_t kEntityVelocity = 176;
constexpr uint32_t kEntityBlock192 = 192;
constexpr uint32_t kEntityFallback = 320;
constexpr uint32_t kEntityWord512 = 512;
constexpr uint32_t kEntityMatrix = 516;
constexpr uint32_t kEntitySections = 592;
constexpr uint32_t kEntityFallbackSet = 603;
constexpr uint32_t kEntityKind = 624;

// Probe record.
constexpr uint32_t kProbeSections = 0;
constexpr uint32_t kProbeMatrix = 48;
constexpr uint32_t kProbeWorldToEntity = 112;
constexpr uint32_t kProbeHitPoint = 176;
constexpr uint32_t kProbeNormal = 192;
constexpr uint32_t kProbeFurther = 208;
constexpr uint32_t kProbeWord304 = 304;
constexpr uint32_t kProbeFallback = 320;
constexpr uint32_t kProbeFallbackSet = 336;
constexpr uint32_t kProbeHitFlags = 337;
constexpr uint32_t kProbeVelocity = 384;
constexpr uint32_t kProbeBlock400 = 400;

// Hit sums of the three-probe average.
constexpr uint32_t kSumPoints = 0;
constexpr uint32_t kSumNormals = 16;
constexpr uint32_t kSumFurther = 32;
constexpr uint32_t kSumCount = 64;
constexpr uint32_t kSumFlags = 68;
constexpr uint32_t kSumsSize = 80;

void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(base + to, base + from, size);
}

bool ProbesOwnSections(uint8_t kind) { return kind == 0 || kind == 7 || kind == 8; }

}  // namespace

// r3 = the probe record, r4 = the entity. r3 = 1 when the ground was found.
PPC_FUNC_IMPL(__imp__sub_8228A740) {
  const uint32_t probe = ctx.r3.u32, entity = ctx.r4.u32;
  StoreU32(base, probe + kProbeSections, LoadU32(base, entity + kEntitySections));
  Copy(base, probe + kProbeMatrix, LoadU32(base, entity + kEntityMatrix), 64);
  Copy(base, probe + kProbeWorldToEntity, entity + kEntityWorldToEntity, 64);
  StoreU32(base, probe + kProbeWord304, LoadU32(base, entity + kEntityWord512));
  StoreVec3(base, probe + kProbeVelocity, LoadVec3(base, entity + kEntityVelocity));
  Copy(base, probe + kProbeBlock400, entity + kEntityBlock192, 16);
  const bool own = ProbesOwnSections(LoadU8(base, entity + kEntityKind));
  ctx.r3.u64 = ppc::Call(ctx, base, own ? sub_8226E8C8 : sub_8227EB50, probe, entity).u64();
}

// r3 = the probe record with its section record set, r4 = the entity. r3 = the probe's answer.
PPC_FUNC_IMPL(__imp__sub_8226E8C8) {
  const uint32_t probe = ctx.r3.u32, entity = ctx.r4.u32;
  const uint8_t fallback_set = LoadU8(base, entity + kEntityFallbackSet);
  if (fallback_set != 0) {
    Copy(base, probe + kProbeFallback, entity + kEntityFallback, 16);
  } else {
    const Vec3f row2 = LoadVec3(base, LoadU32(base, entity + kEntityMatrix) + 32);
    StoreVec3(base, probe + kProbeFallback, Vec3f{-row2.x, -row2.y, -row2.z});
  }
  StoreU8(base, probe + kProbeFallbackSet, fallback_set);
  StoreU8(base, kProbeCleared, 0);
  ctx.r3.u64 = ppc::Call(ctx, base, sub_822566C8, probe, kProbeContext).u64();
}

// r3 = the probe record, r4 = the entity. Three probes against the global section records, the
// hits averaged. r3 = 1 when any probe hit.
PPC_FUNC_IMPL(__imp__sub_8227EB50) {
  const uint32_t probe = ctx.r3.u32, entity = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, kSumsSize);
  const uint32_t sums = frame.local();
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t k = 0; k < 12; ++k) StoreU32(base, sums + 4 * k, zero);
  StoreU32(base, sums + kSumCount, 0);
  StoreU8(base, sums + kSumFlags, 0);

  ppc::Call(ctx, base, sub_82236BC8, 0u, LoadU32(base, entity + kEntitySections));
  for (uint32_t sections : kGlobalSections) {
    StoreU32(base, probe + kProbeSections, sections);
    ppc::Call(ctx, base, sub_8227DB58, probe, entity, sums);
  }
  const int32_t hits = static_cast<int32_t>(LoadU32(base, sums + kSumCount));
  if (hits < 1) {
    StoreU8(base, probe + kProbeHitFlags, 0);
    ctx.r3.u64 = 0;
    return;
  }
  const float scale = LoadF32(base, kOne) / static_cast<float>(hits);
  const Vec3f p = LoadVec3(base, sums + kSumPoints);
  StoreVec3(base, probe + kProbeHitPoint, Vec3f{p.x * scale, p.y * scale, p.z * scale});
  Copy(base, probe + kProbeFurther, sums + kSumFurther, 16);
  StoreU8(base, probe + kProbeHitFlags, LoadU8(base, sums + kSumFlags));
  const Vec3f s = LoadVec3(base, sums + kSumNormals);
  const float length_squared = s.x * s.x + s.y * s.y + s.z * s.z;
  if (length_squared < LoadF32(base, kLeastNormal)) {
    Copy(base, probe + kProbeNormal, probe + kProbeFallback, 16);
  } else {
    const float r =
        ppc::ReciprocalSqrt(length_squared, 2, LoadF64(base, simulation::step_globals::kOneDouble),
                            LoadF64(base, simulation::step_globals::kHalfDouble));
    StoreVec3(base, probe + kProbeNormal, Vec3f{s.x * r, s.y * r, s.z * r});
  }
  ctx.r3.u64 = 1;
}
