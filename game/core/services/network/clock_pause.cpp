// Pause and resume of a frame clock, and small services placed among the online-manager code: a
// front-end state reset, a service object's entry array, a lazy loader and an empty method.
#include <cstdint>

#include "game/core/services/tick_timer.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using rex::ppc::Call;

namespace {

constexpr uint32_t kLoaderArgument = 0x82697950;  // u32 handed to the loader
constexpr uint32_t kLoaded = 35620;               // loader object: 0 while nothing is loaded
constexpr uint32_t kLoadTarget = 35568;
constexpr uint32_t kEntryArray = 272;  // service object: address of its 56-byte entries
constexpr uint32_t kEntrySize = 56;
constexpr uint32_t kEntryIndex = 48;

// Counts the time up to the change in the state in force, then changes it.
void SetPaused(PPCContext& ctx, uint8_t* base, uint32_t clock, bool paused) {
  const uint32_t flag = clock + offsetof(TickTimer, running);
  if ((rex::LoadU8(base, flag) != 0) == paused) return;
  Call(ctx, base, sub_8236BE50, clock);
  rex::StoreU8(base, flag, paused ? 1 : 0);
}

}  // namespace

// r3 = frame clock: pauses it unless already paused.
PPC_FUNC_IMPL(__imp__sub_82370C88) { SetPaused(ctx, base, ctx.r3.u32, true); }

// r3 = frame clock: resumes it unless already running.
PPC_FUNC_IMPL(__imp__sub_82370CC0) { SetPaused(ctx, base, ctx.r3.u32, false); }

// r3 = front-end state record: clears its state bytes and words. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82370488) {
  const uint32_t record = ctx.r3.u32;
  for (uint32_t off : {4u, 104u, 204u, 212u, 213u, 214u, 240u}) rex::StoreU8(base, record + off, 0);
  for (uint32_t off : {208u, 216u, 220u, 224u, 228u, 232u, 236u, 244u}) {
    rex::StoreU32(base, record + off, 0);
  }
  ctx.r3.u64 = 1;
}

// r3 = service object, r4 = entry count, r5 = entry array, r7 = name text: every entry starts
// with no index, then the base initialiser runs; its result is the result.
PPC_FUNC_IMPL(__imp__sub_823704D8) {
  const uint32_t object = ctx.r3.u32;
  const int32_t count = ctx.r4.s32;
  const uint32_t entries = ctx.r5.u32;
  const uint32_t name = ctx.r7.u32;
  rex::StoreU32(base, object + kEntryArray, entries);
  for (int32_t i = 0; i < count; ++i) {
    rex::StoreU32(base, entries + kEntrySize * static_cast<uint32_t>(i) + kEntryIndex, 0xFFFFFFFF);
  }
  ctx.r3.u64 = Call(ctx, base, sub_8236B5D8, object, count, name).u32();
}

// r3 = loader object: loads once, while nothing is loaded.
PPC_FUNC_IMPL(__imp__sub_82370708) {
  const uint32_t object = ctx.r3.u32;
  if (rex::LoadU32(base, object + kLoaded) != 0) return;
  Call(ctx, base, sub_8236A5C8, object, object + kLoadTarget, rex::LoadU32(base, kLoaderArgument),
       0u);
}

// Empty method.
PPC_FUNC_IMPL(__imp__sub_82370734) {}
