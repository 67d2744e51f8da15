// Draws from the world module's generator: a weighted pick from the current list table, a
// category from six weights, a random spread of a value, the spread of a route record's base
// speed and a three-way weighted choice; and the type key lookups.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_module;

namespace {

constexpr GuestRef<world_random::RandomState> kGenerator{0x82AFABB8};
constexpr uint32_t kSpreadA = 0x82045068, kDrawScale = 0x82044E28, kSpreadC = 0x82045064;
constexpr uint32_t kSpreadD = 0x82044E78, kSpreadE = 0x82044E70, kSpeedSpread = 0x82045040;
constexpr uint32_t kWeightScale = 0x8200F9D8;
constexpr uint32_t kEntrySize = 24;
constexpr uint32_t kEntryWeight = 16;
constexpr ModuleField<uint8_t> kNoSpread1{257168};
constexpr ModuleField<uint8_t> kNoSpread2{257169};

uint32_t Step(uint8_t* base) { return world_random::StepRandom(base, kGenerator); }

float DrawFloat(uint8_t* base) { return static_cast<float>(Step(base)); }

// Descriptor offset of a weighted list kind, 0 for kinds without a list.
uint32_t DescriptorOf(uint32_t kind) {
  switch (kind) {
    case 1:
      return 92;
    case 2:
      return 104;
    case 3:
      return 128;
    case 4:
      return 140;
    case 5:
      return 116;
    case 11:
      return 152;
    default:
      return 0;
  }
}

uint32_t WeightArray(const uint8_t* base, uint32_t source, uint32_t i) {
  return LoadU32(base, source + 16 + 4 * i);
}

}  // namespace

// r4 = list kind: an entry of that list picked by weight, or 0.
PPC_FUNC_IMPL(__imp__sub_8232AA18) {
  const uint32_t descriptor = DescriptorOf(ctx.r4.u32);
  uint32_t entries = 0, total = 0;
  int32_t count = 0;
  if (descriptor != 0) {
    const uint32_t table = kWeightedListTable.Load(base, kWorldModule) + descriptor;
    entries = LoadU32(base, table);
    count = static_cast<int32_t>(LoadU32(base, table + 4));
    total = LoadU32(base, table + 8);
  }
  if (count == 1) {
    ctx.r3.u64 = entries;
    return;
  }
  const uint32_t draw = Step(base);
  const uint32_t r = draw - ppc::DivU32(draw, total + 1) * (total + 1);
  ctx.r3.u64 = 0;
  int32_t sum = 0;
  for (int32_t j = 0; j < count; ++j) {
    const uint32_t entry = entries + kEntrySize * uint32_t(j);
    sum += static_cast<int32_t>(LoadU32(base, entry + kEntryWeight));
    if (static_cast<int32_t>(r) <= sum) {
      ctx.r3.u64 = entry;
      return;
    }
  }
}

// r3 = source record, r4 = weight array number, f1 = scale: a category 0..5 (1 when none).
PPC_FUNC_IMPL(__imp__sub_8232BFB0) {
  const float r = DrawFloat(base);
  const float threshold = static_cast<float>(ctx.f1.f64) * (r * LoadF32(base, kDrawScale));
  const uint32_t weights = WeightArray(base, ctx.r3.u32, ctx.r4.u32);
  float sum = LoadF32(base, image::kZeroFloat);
  for (uint32_t j = 0; j < 6; ++j) {
    sum = sum + LoadF32(base, weights + 4 * j);
    if (sum > threshold) {
      ctx.r3.u64 = j;
      return;
    }
  }
  ctx.r3.u64 = 1;
}

// r3 = source record, r4 = weight array number, r5 = element, f1 = base: base plus a spread.
PPC_FUNC_IMPL(__imp__sub_8232BE08) {
  const float r = DrawFloat(base);
  const float x = LoadF32(base, WeightArray(base, ctx.r3.u32, ctx.r4.u32) + 4 * ctx.r5.u32);
  const float q = LoadF32(base, kSpreadA) / x;
  float s = std::fmaf(-r, LoadF32(base, kDrawScale), LoadF32(base, kSpreadD));
  s = s * LoadF32(base, kSpreadE);
  s = s * q;
  const float w = std::fmaf(s, LoadF32(base, kSpreadC), q);
  ctx.f1.f64 = static_cast<float>(static_cast<float>(ctx.f1.f64) + w);
}

// r3 = route record: its base speed spread by a random factor, unless it follows a choice list
// or spreads are off.
PPC_FUNC_IMPL(__imp__sub_8232A278) {
  const uint32_t record = ctx.r3.u32;
  if (LoadU32(base, record + 52) != 0 || kNoSpread1.Load(base, kWorldModule) != 0 ||
      kNoSpread2.Load(base, kWorldModule) != 0) {
    return;
  }
  const float r = DrawFloat(base);
  const float x =
      (r * LoadF32(base, kDrawScale) - LoadF32(base, kSpreadD)) * LoadF32(base, kSpreadE);
  const float b = LoadF32(base, record);
  StoreF32(base, record, b * x * LoadF32(base, kSpeedSpread) + b);
}

// r3 = address of the weight table's address, r4 = byte B1, r5 = byte B0, r6 = column (from 1),
// r7 = record whose +32 is scaled by the chosen weight. r3 = 0 for the first outcome, else 1.
PPC_FUNC_IMPL(__imp__sub_8232A7E0) {
  const uint32_t table = LoadU32(base, ctx.r3.u32);
  const uint32_t b1 = ctx.r4.u32, b0 = ctx.r5.u32, column = ctx.r6.u32, record = ctx.r7.u32;
  const float r = DrawFloat(base) * LoadF32(base, kDrawScale);
  const float scale = LoadF32(base, kWeightScale);
  auto weight = [&](uint32_t row) {
    return scale * static_cast<float>(
                       static_cast<int32_t>(LoadU32(base, table + 24 * row + 4 * column - 4)));
  };
  auto scale_record = [&](float p) { StoreF32(base, record + 32, LoadF32(base, record + 32) * p); };
  const float p0 = weight(0);
  if (r < p0) {
    scale_record(p0);
    StoreU8(base, b0, 0);
    ctx.r3.u64 = 0;
    return;
  }
  const float p1 = weight(1);
  if (r < p0 + p1) {
    scale_record(p1);
    StoreU8(base, b0, 1);
    StoreU8(base, b1, 1);
  } else {
    scale_record(weight(2));
    StoreU8(base, b0, 1);
    StoreU8(base, b1, 0);
  }
  ctx.r3.u64 = 1;
}

// r3 = world module, r4 = type key, r5 = world object: bound to the first type with that key.
PPC_FUNC_IMPL(__imp__sub_8232A9B8) {
  const ModuleRef pools(ctx.r3.u32);
  const uint64_t key = ctx.r4.u64;
  const uint32_t object = ctx.r5.u32;
  for (int32_t i = 0; i < kTypeCount.Load(base, pools); ++i) {
    if (LoadU64(base, pools + kTypeKeys + 8 * uint32_t(i)) != key) continue;
    const uint32_t data = LoadU32(base, pools + kTypeData + 4 * uint32_t(i));
    StoreU8(base, object + 490, uint8_t(i));
    StoreU32(base, object + 240, data);
    ctx.r3.u64 = data;
    return;
  }
}

// r3 = source record: the list table's key chosen by the lowest of flag bits 0..4, or 0.
PPC_FUNC_IMPL(__imp__sub_8232BEC0) {
  const uint32_t table = kWeightedListTable.Load(base, kWorldModule);
  const uint8_t flags = LoadU8(base, LoadU32(base, ctx.r3.u32 + 64) + 13);
  ctx.r3.u64 = 0;
  for (uint32_t bit = 0; bit < 5; ++bit) {
    if (flags & (1u << bit)) {
      ctx.r3.u64 = LoadU64(base, table + 8 * bit);
      return;
    }
  }
}
