// Set-up, reset and release routines of the race world's records: the world slot block, the
// unregistration of ten tuning variables, texture fix-ups of a loaded record, the release of a
// body's effect instances, the trail records' reset, and the aim of a target record.
#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// World slot block.
constexpr uint32_t kSlotEntries = 0x000, kSlotEntryCount = 20, kSlotEntrySize = 24;
constexpr uint32_t kSpacedWords = 0x240, kSpacedWordCount = 5, kSpacedWordStride = 0x70;
constexpr uint32_t kSingleWords = 0x410, kSingleWordCount = 6;
constexpr uint32_t kGroupA = 0x428, kGroupB = 0x468, kGroupCount = 4, kGroupStride = 16;
constexpr uint32_t kPairs = 0x4A8, kPairCount = 12, kPairStride = 8;
constexpr uint32_t kCounterRecord = 0x540;
// Tuning variables released by the world step.
constexpr uint32_t kRegistryWord = 0x82D14EC0;  // the registry is at this word + 4
constexpr uint32_t kReleasedVariables = 0x826B2138;
constexpr uint32_t kReleasedVariableCount = 10;
// Loaded record: eight texture offsets.
constexpr uint32_t kTextureOffsets = 0x98, kTextureOffsetCount = 8;
// Body effect state.
constexpr uint32_t kEffectInstances = 0x32AC, kEffectInstanceCount = 8;
constexpr uint32_t kExtraInstance = 0x32CC;
constexpr uint32_t kUnownedInstance = 0x32D0;
constexpr uint32_t kInstanceHalfword = 0x32D4;
constexpr uint32_t kTrailRecordCount = 6;
// Target aim.
constexpr uint32_t kBodyEffectStateWord = 0xA68;
constexpr uint32_t kPartKinds = 0xA7C;
constexpr uint32_t kPartFloats = 0xAA4;
constexpr uint8_t kAimedPartKind = 3;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kFoundTarget = 0x278;
constexpr uint32_t kAimHeight = 0x8200D098;

}  // namespace

// Resets the world slot block. r3 = block.
PPC_FUNC_IMPL(__imp__sub_820B70F8) {
  const uint32_t block = ctx.r3.u32;
  StoreU8(base, block + 0x708, 0);
  StoreU8(base, block + 0x709, 0);
  StoreU8(base, block + 0x70A, 0);
  StoreU8(base, block + 0x53C, 0);
  StoreU32(base, block + 0x704, 1);
  StoreU32(base, block + 0x6FC, 0);
  for (uint32_t i = 0; i < kSingleWordCount; ++i) {
    ppc::Call(ctx, base, sub_823259A8, block + kSingleWords + 4 * i);
  }
  for (uint32_t group : {kGroupA, kGroupB}) {
    for (uint32_t i = 0; i < kGroupCount; ++i) {
      ppc::Call(ctx, base, sub_823258E8, block + group + kGroupStride * i);
    }
  }
  for (uint32_t i = 0; i < kPairCount; ++i) {
    ppc::Call(ctx, base, sub_823258D8, block + kPairs + kPairStride * i);
  }
  for (uint32_t i = 0; i < kSlotEntryCount; ++i) {
    const uint32_t entry = block + kSlotEntries + kSlotEntrySize * i;
    StoreU32(base, entry, 0);
    StoreU8(base, entry + 0xE, 0);
    StoreU8(base, entry + 0xF, 0);
    StoreU8(base, entry + 0x10, 0xFF);
  }
  for (uint32_t i = 0; i < kSpacedWordCount; ++i) {
    StoreU32(base, block + kSpacedWords + kSpacedWordStride * i, 0);
  }
  ppc::Call(ctx, base, sub_822EBFD0, block + kCounterRecord);
  StoreU32(base, block + 0x6F8, 0);
}

// Unregisters the ten tuning variables from 0x826B2138.
PPC_FUNC_IMPL(__imp__sub_820B5ED8) {
  for (uint32_t k = 0; k < kReleasedVariableCount; ++k) {
    ppc::Call(ctx, base, sub_82350C88, LoadU32(base, kRegistryWord) + 4,
              kReleasedVariables + 4 * k);
  }
}

// Turns a loaded record's texture offsets into addresses and fixes up each texture header.
// r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B5CF8) {
  const uint32_t record = ctx.r3.u32;
  for (uint32_t i = 0; i < kTextureOffsetCount; ++i) {
    const uint32_t word = record + kTextureOffsets + 4 * i;
    const uint32_t offset = LoadU32(base, word);
    if (offset == 0) continue;
    StoreU32(base, word, record + offset);
    ppc::Call(ctx, base, sub_82357738, record + offset);
  }
}

// Releases the effect instances of a body's effect state. r4 = state.
PPC_FUNC_IMPL(__imp__sub_820B5848) {
  const uint32_t state = ctx.r4.u32;
  auto release = [&](uint32_t word) {
    const uint32_t instance = LoadU32(base, word);
    if (instance == 0) return;
    ppc::Call(ctx, base, sub_82184AF0, instance);
    StoreU32(base, word, 0);
  };
  for (uint32_t i = 0; i < kEffectInstanceCount; ++i) release(state + kEffectInstances + 4 * i);
  StoreU16(base, state + kInstanceHalfword, 0);
  release(state + kExtraInstance);
  if (LoadU32(base, state + kUnownedInstance) != 0) StoreU32(base, state + kUnownedInstance, 0);
}

// Resets the six trail records. r3 = render state.
PPC_FUNC_IMPL(__imp__sub_820B58B8) {
  const RenderStateRef state(ctx.r3.u32);
  for (uint32_t i = 0; i < kTrailRecordCount; ++i) {
    ppc::Call(ctx, base, sub_8214DDE0, TrailRecordAt(state, i));
  }
}

// Aims a target at the race world's found record when its body part is of kind 3: 1 when
// aimed or left alone, 0 when nothing was found. r4 = target.
PPC_FUNC_IMPL(__imp__sub_820B5908) {
  const uint32_t target = ctx.r4.u32;
  const uint32_t body = LoadU32(base, LoadU32(base, target) + 8);
  const uint32_t state = LoadU32(base, body + kBodyEffectStateWord);
  const int8_t part = static_cast<int8_t>(LoadU8(base, target + 0x4D));
  if (LoadU8(base, state + kPartKinds + part) != kAimedPartKind) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t found = ppc::Call(ctx, base, sub_8225CB70, kRaceWorldState).u32();
  if (found == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const float c0 = LoadF32(base, image::kZeroFloat);
  StoreU32(base, target, LoadU32(base, found + kFoundTarget));
  StoreF32(base, target + 0x10, c0);
  StoreF32(base, target + 0x14, -LoadF32(base, state + kPartFloats + 4 * part));
  StoreF32(base, target + 0x18, c0);
  StoreF32(base, target + 0x20, c0);
  StoreF32(base, target + 0x24, LoadF32(base, kAimHeight));
  StoreF32(base, target + 0x28, c0);
  ctx.r3.u64 = 1;
}

// The address 0xC0 into a record. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820B6778) { ctx.r3.u64 = ctx.r3.u32 + 0xC0u; }
