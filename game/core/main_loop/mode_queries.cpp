// Small state queries reached through the class tables of the game-mode and race-event
// objects: each tests one state word of the object it is given, or returns a constant or an
// address inside it. r3 = the object; the result in r3.
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// State words the race-event and game-mode handlers write.
constexpr uint32_t kEventState = 0x950;
constexpr uint32_t kEventPaused = 0xB4C;  // byte
constexpr uint32_t kRaceState = 0xBB0;
constexpr uint32_t kRaceStateAlt = 0xBCC;
constexpr uint32_t kFinishState = 0xBF0;
constexpr uint32_t kResultState = 0xDA0;

void WordIs(PPCContext& ctx, const uint8_t* base, uint32_t offset, uint32_t value) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + offset) == value ? 1 : 0;
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_82115270) { WordIs(ctx, base, kEventState, 1); }
PPC_FUNC_IMPL(__imp__sub_82115148) { WordIs(ctx, base, kEventState, 6); }
PPC_FUNC_IMPL(__imp__sub_82115188) { WordIs(ctx, base, kEventState, 17); }
PPC_FUNC_IMPL(__imp__sub_82115168) { WordIs(ctx, base, kEventState, 18); }
PPC_FUNC_IMPL(__imp__sub_821151A8) {
  const uint32_t o = ctx.r3.u32;
  ctx.r3.u64 = LoadU32(base, o + kEventState) == 12 && LoadU8(base, o + kEventPaused) == 0 ? 1 : 0;
}
PPC_FUNC_IMPL(__imp__sub_821151D0) { WordIs(ctx, base, kRaceState, 5); }
PPC_FUNC_IMPL(__imp__sub_82115210) { WordIs(ctx, base, kRaceState, 9); }
PPC_FUNC_IMPL(__imp__sub_821151F0) { WordIs(ctx, base, kRaceStateAlt, 6); }
PPC_FUNC_IMPL(__imp__sub_82115238) { WordIs(ctx, base, kFinishState, 6); }
PPC_FUNC_IMPL(__imp__sub_82115290) { WordIs(ctx, base, kResultState, 4); }
PPC_FUNC_IMPL(__imp__sub_821152B0) { WordIs(ctx, base, kResultState, 12); }
PPC_FUNC_IMPL(__imp__sub_82115258) { ctx.r3.u64 = 6; }
PPC_FUNC_IMPL(__imp__sub_82115260) { ctx.r3.u64 = 5; }
PPC_FUNC_IMPL(__imp__sub_82115230) { ctx.r3.u64 = ctx.r3.u32 + 0x1710u; }
PPC_FUNC_IMPL(__imp__sub_82115268) { ctx.r3.u64 = ctx.r3.u32 + 0x13D8u; }
