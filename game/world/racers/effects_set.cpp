// Life cycle of the world's effects set: set-up of its pools, render records and sub-objects,
// binding by name with the reset of its dynamic state (seeds, counters, colours), the per-run
// step and the release.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

constexpr uint32_t kMarkerValue = 0x8200D098;  // float
constexpr uint32_t kSetUpWord = 0x825E200C;
constexpr uint32_t kNameTableA = 0x8200E748;      // 8-byte entries: size word, name address
constexpr uint32_t kNameTableB = 0x825E2010;      // four name addresses
constexpr uint32_t kNameTableC = 0x825E2020;      // two name addresses
constexpr uint32_t kHandleRecord = 0x825E1FF8;    // name at +0, handle at +4
constexpr uint32_t kHandles8 = 0x825E1FB0;        // nine 8-byte entries, handle at +4
constexpr uint32_t kHandles12 = 0x825E1F8C;       // three 12-byte entries, handle at +8
constexpr uint32_t kEffectHandlesA = 0x825E20A8;  // twelve 12-byte entries, handle at +8
constexpr uint32_t kEffectHandlesB = 0x825E2138;  // six 12-byte entries, handle at +8
constexpr uint32_t kEffectRecord = 0x8281E420;
constexpr uint32_t kColourSource = 0x8281E2F0;  // four floats
constexpr uint32_t kColourThreshold = 0x8200FDBC;
constexpr uint32_t kColourScale = 0x8200F970;
constexpr uint32_t kNamedRecordTable = 0x82879670;  // word: the table searched by name
constexpr uint32_t kSetPair[2] = {0xD08935DF, 0x2F76CA20};
constexpr uint32_t kSeed[2] = {0xFD462907, 0x02B9D6F8};
// Words the binding turns from -1 into 0, in its order.
constexpr uint32_t kUnsetWords[10] = {0x825E2028, 0x825E2034, 0x825E2038, 0x825E203C, 0x825E2040,
                                      0x825E204C, 0x825E2048, 0x825E2044, 0x825E202C, 0x825E2030};

constexpr uint32_t kSegments = 4, kPools = 40, kStreaks = 5, kTrails = 6;

void Empty(PPCContext& ctx, uint8_t* base, uint32_t member) {
  ppc::Call(ctx, base, sub_8212BB98, member);
}

uint32_t RecordNamed(PPCContext& ctx, uint8_t* base, uint32_t name) {
  return ppc::Call(ctx, base, sub_820A58C8, LoadU32(base, kNamedRecordTable), name).u32();
}

void BindHandle(PPCContext& ctx, uint8_t* base, uint32_t entry, uint32_t handle_offset) {
  StoreU32(base, entry + handle_offset,
           ppc::Call(ctx, base, sub_821532E8, LoadU32(base, entry)).u32());
}

void ClearHandles(uint8_t* base, uint32_t first, uint32_t count, uint32_t stride,
                  uint32_t handle_offset) {
  for (uint32_t k = 0; k < count; ++k) StoreU32(base, first + stride * k + handle_offset, 0);
}

}  // namespace

// Set-up. r3 = the set.
PPC_FUNC_IMPL(__imp__sub_820DDBE0) {
  const uint32_t set = ctx.r3.u32;
  const float c0 = LoadF32(base, image::kZeroFloat);
  const float c1 = LoadF32(base, image::kOneFloat);
  const float c2 = LoadF32(base, kMarkerValue);
  StoreU32(base, kSetUpWord, 0);
  Empty(ctx, base, 0);
  ppc::Call(ctx, base, sub_82163FF8);
  Empty(ctx, base, 0);
  ppc::Call(ctx, base, sub_8214FB30);
  Empty(ctx, base, 0);
  ppc::Call(ctx, base, sub_82153220);
  Empty(ctx, base, 0);
  Empty(ctx, base, 0);
  ppc::Call(ctx, base, sub_82173D18, set + kRenderSideObject);
  ppc::Call(ctx, base, sub_82183D30, set + kEffectPool);
  ppc::Call(ctx, base, sub_82173E38, set + kRenderObjectB);
  StoreU32(base, set + 0x8, 0);
  StoreU8(base, set + 0xC, 0);
  StoreF32(base, set + 0x0, c0);
  StoreF32(base, set + 0x4, c0);
  for (uint32_t k = 0; k < kSegments; ++k) {
    ppc::Call(ctx, base, sub_8214EC20, set + kDrawItemLists + kDrawItemListSize * k,
              LoadU32(base, kNameTableA + 8 * k));
  }
  for (uint32_t k = 0; k < kSegments; ++k) Empty(ctx, base, set + kByteMembers + k);
  for (uint32_t k = 0; k < kPools; ++k) {
    ppc::Call(ctx, base, sub_8214D008, set + kParticleGroups + kParticleGroupSize * k, k);
  }
  for (uint32_t k = 0; k < kStreaks; ++k) {
    ppc::Call(ctx, base, sub_8214F508, set + kStreakGroups + kStreakGroupSize * k, k);
  }
  for (uint32_t k = 0; k < kTrails; ++k) {
    ppc::Call(ctx, base, sub_8214DC60, set + kTrailRecords + kTrailRecordSize * k, k);
  }
  ClearHandles(base, kEffectHandlesA, 12, 12, 8);
  ClearHandles(base, kEffectHandlesB, 6, 12, 8);
  ppc::Call(ctx, base, sub_82143888, set + kRenderObjectC);
  ppc::Call(ctx, base, sub_8215F6C8, set + kContactMarks);
  const float directions[6][3] = {{c2, c0, c0}, {c1, c0, c0}, {c0, c1, c0},
                                  {c0, c2, c0}, {c0, c0, c1}, {c0, c0, c2}};
  for (uint32_t k = 0; k < 6; ++k) {
    for (uint32_t j = 0; j < 3; ++j) {
      StoreF32(base, set + kBoxFaceDirections + 16 * k + 4 * j, directions[k][j]);
    }
  }
  kEffectsValue76430.Store(base, RenderStateRef(set), c0);
  kEffectsWord761C0.Store(base, RenderStateRef(set), 0);
  StoreU32(base, kSetUpWord, 0xFFFFFFFF);
  StoreU32(base, set + kEffectsSetPair, kSetPair[0]);
  StoreU32(base, set + kEffectsSetPair + 4, kSetPair[1]);
  ppc::Call(ctx, base, sub_820B5B80, set + kLookupRecords);
  ClearHandles(base, kHandles8, 9, 8, 4);
  ClearHandles(base, kHandles12, 3, 12, 8);
}

// Binding by name and reset of the dynamic state. r3 = the set; answers 1.
PPC_FUNC_IMPL(__imp__sub_820DDFC8) {
  const uint32_t set = ctx.r3.u32;
  const RenderStateRef state(set);
  const float c0 = LoadF32(base, image::kZeroFloat);
  const float c1 = LoadF32(base, image::kOneFloat);
  StoreU32(base, set + kSeedCopy, kSeed[0]);
  StoreU32(base, set + kSeedCopy + 4, kSeed[1]);
  for (uint32_t word : kUnsetWords) {
    if (LoadU32(base, word) == 0xFFFFFFFF) StoreU32(base, word, 0);
  }
  kEffectTime.Store(base, state, c0);
  kEffectFrameCounter.Store(base, state, 0);

  // The normalised colour: the source colour plus its sum, scaled so its largest part is c1.
  const float u0 = LoadF32(base, kColourSource), u1 = LoadF32(base, kColourSource + 4),
              u2 = LoadF32(base, kColourSource + 8);
  const float s = (u2 + u1) + u0;
  float colour[3] = {c0, c0, c0};
  if (!(s <= LoadF32(base, kColourThreshold))) {
    const float k = LoadF32(base, kColourScale);
    const float x = (u0 + s) * k, y = (u1 + s) * k, z = (u2 + s) * k;
    const float t = (x - y >= 0.0f) ? x : y;
    const float m = (t - z >= 0.0f) ? t : z;
    const float r = c1 / m;
    colour[0] = x * r;
    colour[1] = y * r;
    colour[2] = z * r;
  }
  for (uint32_t j = 0; j < 3; ++j) StoreF32(base, set + kNormalisedColour + 4 * j, colour[j]);
  StoreF32(base, set + kNormalisedColour + 12, c1);
  const float blend[4] = {c0, c0, c0, c1};
  for (uint32_t j = 0; j < 4; ++j) StoreF32(base, set + kBlendColour + 4 * j, blend[j]);

  for (uint32_t k = 0; k < kSegments; ++k) {
    ppc::Call(ctx, base, sub_8214EC60, set + kDrawItemLists + kDrawItemListSize * k);
    StoreU32(base, set + kNamedRecordsA + 4 * k,
             RecordNamed(ctx, base, LoadU32(base, kNameTableA + 8 * k + 4)));
  }
  for (uint32_t k = 0; k < 4; ++k) {
    StoreU32(base, set + kNamedRecordsB + 4 * k,
             RecordNamed(ctx, base, LoadU32(base, kNameTableB + 4 * k)));
  }
  for (uint32_t k = 0; k < 2; ++k) {
    StoreU32(base, set + kNamedRecordsC + 4 * k,
             RecordNamed(ctx, base, LoadU32(base, kNameTableC + 4 * k)));
  }
  for (uint32_t k = 0; k < kSegments; ++k)
    ppc::Call(ctx, base, sub_820FC018, set + kByteMembers + k);
  for (uint32_t k = 0; k < kPools; ++k) {
    ppc::Call(ctx, base, sub_8214D468, set + kParticleGroups + kParticleGroupSize * k);
  }
  for (uint32_t k = 0; k < kStreaks; ++k) {
    ppc::Call(ctx, base, sub_8214F610, set + kStreakGroups + kStreakGroupSize * k);
  }
  ppc::Call(ctx, base, sub_8214E128);
  for (uint32_t k = 0; k < kTrails; ++k) {
    ppc::Call(ctx, base, sub_8214DDE0, set + kTrailRecords + kTrailRecordSize * k);
  }
  ppc::Call(ctx, base, sub_8215C938, set + kRenderSideObject);
  ppc::Call(ctx, base, sub_8215E6C0, set + kEffectPool);
  ppc::Call(ctx, base, sub_8215D0A8, set + kRenderObjectB);
  world_random::kLastDraw.Store(base, kEffectRandom.In(state), kSeed[0]);
  world_random::kRunningSum.Store(base, kEffectRandom.In(state), kSeed[1]);
  kEffectsValue76430.Store(base, state, c0);
  kEffectsWord76434.Store(base, state, 0);
  ppc::Call(ctx, base, sub_8215D8D0, set + kRenderObjectC);
  ppc::Call(ctx, base, sub_82144690, set + kContactMarks);
  ppc::Call(ctx, base, sub_821858C0);
  ppc::Call(ctx, base, sub_820CDCA8, kEffectRecord);
  kEffectsWord761C0.Store(base, state, 0);
  ppc::Call(ctx, base, sub_820B5A38, set + kLookupRecords);
  ppc::Call(ctx, base, sub_820B5A38, set + kLookupRecords + kLookupRecordSize);
  BindHandle(ctx, base, kHandleRecord, 4);
  for (uint32_t k = 0; k < 9; ++k) BindHandle(ctx, base, kHandles8 + 8 * k, 4);
  for (uint32_t k = 0; k < 3; ++k) BindHandle(ctx, base, kHandles12 + 12 * k, 8);
  ctx.r3.u64 = 1;
}

// Step: clears what the binding bound. r3 = the set.
PPC_FUNC_IMPL(__imp__sub_820DE490) {
  const uint32_t set = ctx.r3.u32;
  ppc::Call(ctx, base, sub_82143928, set + kRenderObjectC);
  ppc::Call(ctx, base, sub_821446B8, set + kContactMarks);
  for (uint32_t k = 0; k < kSegments; ++k) Empty(ctx, base, set + kByteMembers + k);
  for (uint32_t k = 0; k < kPools; ++k)
    Empty(ctx, base, set + kParticleGroups + kParticleGroupSize * k);
  for (uint32_t k = 0; k < kStreaks; ++k) {
    ppc::Call(ctx, base, sub_8214F6B0, set + kStreakGroups + kStreakGroupSize * k);
  }
  for (uint32_t k = 0; k < kTrails; ++k) {
    ppc::Call(ctx, base, sub_8214DE48, set + kTrailRecords + kTrailRecordSize * k);
  }
  Empty(ctx, base, set + kRenderSideObject);
  ppc::Call(ctx, base, sub_82173F08, set + kEffectPool);
  Empty(ctx, base, set + kRenderObjectB);
  ppc::Call(ctx, base, sub_82185488);
}

// Release. r3 = the set.
PPC_FUNC_IMPL(__imp__sub_820DDEB0) {
  const uint32_t set = ctx.r3.u32;
  ppc::Call(ctx, base, sub_821438F0, set + kRenderObjectC);
  ppc::Call(ctx, base, sub_82144678, set + kContactMarks);
  for (uint32_t k = 0; k < kSegments; ++k) {
    Empty(ctx, base, set + kDrawItemLists + kDrawItemListSize * k);
  }
  for (uint32_t k = 0; k < kSegments; ++k) Empty(ctx, base, set + kByteMembers + k);
  for (uint32_t k = 0; k < kPools; ++k)
    Empty(ctx, base, set + kParticleGroups + kParticleGroupSize * k);
  for (uint32_t k = 0; k < kStreaks; ++k)
    Empty(ctx, base, set + kStreakGroups + kStreakGroupSize * k);
  for (uint32_t k = 0; k < kTrails; ++k)
    Empty(ctx, base, set + kTrailRecords + kTrailRecordSize * k);
  Empty(ctx, base, set + kRenderSideObject);
  ppc::Call(ctx, base, sub_8217E930, set + kEffectPool);
  Empty(ctx, base, set + kRenderObjectB);
  for (uint32_t k = 0; k < 8; ++k) Empty(ctx, base, 0);
}
