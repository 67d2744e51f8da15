// Reset of the simulation part of an object: when the common set-up rebuilt its entity part, the
// contact, part and accumulator areas are cleared and given their defaults; the impact scales,
// the three contact event queues and a block of floats are reset in every case.
#include "game/image_constants.h"
#include "game/simulation/sim_entity.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {

constexpr uint32_t kC0 = image::kZeroFloat;
constexpr uint32_t kC1 = image::kOneFloat;
constexpr uint32_t kActivationDefault = 0x8203E544;
constexpr uint32_t kLowDefault = 0x8200D098;
constexpr uint32_t kHalfDefault = 0x820063D4;

// The contact event queues' count, read index and write index.
constexpr uint32_t kQueueWords[] = {4964, 4972, 4976, 5508, 5516, 5520, 6052, 6060, 6064};
constexpr uint32_t kNeutralFloats[] = {6340, 6344, 6348, 6352, 6356, 6360, 6364, 4932};

void Clear(uint8_t* base, uint32_t address, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k) StoreU8(base, address + k, 0);
}

void RebuildAreas(uint8_t* base, uint32_t o) {
  const float c0 = LoadF32(base, kC0);
  Clear(base, o + 640, 832);
  Clear(base, o + 1472, 1152);
  Clear(base, o + 2624, 32);
  StoreU32(base, o + 2656, 0);
  Clear(base, o + 2668, 24);
  Clear(base, o + 2704, 1664);
  StoreF32(base, o + 4372, c0);
  StoreU16(base, o + 4368, 0);
  StoreF32(base, o + 4500, c0);
  StoreF32(base, o + 4504, c0);
  StoreF32(base, o + 496, c0);
  Clear(base, o + 4376, 5);
  StoreF32(base, o + 4388, LoadF32(base, kActivationDefault));
  Clear(base, o + 4400, 64);
  Clear(base, o + 4464, 32);
  Clear(base, o + 4544, 384);
  Clear(base, o + 4928, 2);
  StoreU32(base, o + 592, o + 640);
  StoreU8(base, o + 6336, 0);
  StoreF32(base, o + 4508, LoadF32(base, kLowDefault));
  StoreF32(base, o + 4520, LoadF32(base, kLowDefault));
  StoreU8(base, o + 596, 2);
  StoreU8(base, o + 6337, 0);
  StoreU8(base, o + 4524, 0);
  StoreF32(base, o + 4512, LoadF32(base, kHalfDefault));
  StoreF32(base, o + 4516, LoadF32(base, kHalfDefault));
}

}  // namespace

// r3 = the object; r3 = the common set-up's answer, passed through.
PPC_FUNC_IMPL(__imp__sub_822845D8) {
  const uint32_t o = ctx.r3.u32;
  const uint64_t rebuilt = ppc::Call(ctx, base, sub_82254420, EntityRef(o)).u64();
  if ((rebuilt & 0xFF) != 0) RebuildAreas(base, o);
  StoreU16(base, o + 4526, 0);
  kImpactScaleA.Store(base, EntityRef(o), LoadF32(base, kC1));
  kImpactScaleB.Store(base, EntityRef(o), LoadF32(base, kC1));
  for (uint32_t at : kQueueWords) StoreU32(base, o + at, 0);
  for (uint32_t at : kNeutralFloats) StoreF32(base, o + at, LoadF32(base, kC0));
  ctx.r3.u64 = rebuilt;
}
