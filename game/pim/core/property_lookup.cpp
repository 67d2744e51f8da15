// Property lookup: an object's own member table (at +8), the walk along its prototype links
// (+28), the reserved-name values and the prototype setter, and the operations that start from
// the current activation or the receiver's scope link. A walk gives up after 1024 links, so a
// prototype cycle made by a movie's scripts ends as "not found".
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;

namespace {

constexpr uint32_t kScopeLink = 40;
constexpr uint32_t kMaxChainLinks = 1024;
// The current activation stands in for the receiver's scope link when set (ScopeOverrideObject).
constexpr uint32_t kScopeOverrideObject = kMovieActivationWord;

uint32_t FindOwn(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name) {
  return Call(ctx, base, sub_82456D90, object + kMemberTable, name).u32();
}

// The first object of the chain from `object` that holds the name, or 0.
uint32_t Holder(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name, uint32_t* value) {
  for (uint32_t i = 0; object != 0 && i < kMaxChainLinks; ++i) {
    const uint32_t found = FindOwn(ctx, base, object, name);
    if (found != 0) {
      *value = found;
      return object;
    }
    object = LoadU32(base, object + kPrototypeObjectLink);
  }
  return 0;
}

uint32_t FindChain(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name) {
  uint32_t value = 0;
  return Holder(ctx, base, object, name, &value) != 0 ? value : 0;
}

uint32_t AssignChain(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t name,
                     uint32_t value) {
  uint32_t found = 0;
  const uint32_t holder = Holder(ctx, base, object, name, &found);
  if (holder == 0) return 0;
  Call(ctx, base, sub_82456ED8, holder + kMemberTable, name, value);
  return 1;
}

uint32_t ScopeStart(const uint8_t* base, uint32_t object) {
  const uint32_t override_object = LoadU32(base, kScopeOverrideObject);
  return override_object != 0 ? override_object : LoadU32(base, object + kScopeLink);
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_824250F0) { ctx.r3.u64 = FindOwn(ctx, base, ctx.r3.u32, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_824251E8) {
  ctx.r3.u64 = FindOwn(ctx, base, ctx.r3.u32, ctx.r4.u32) != 0 ? 1 : 0;
}
PPC_FUNC_IMPL(__imp__sub_824251D8) {
  Call(ctx, base, sub_82456ED8, ctx.r3.u32 + kMemberTable, ctx.r4.u32, ctx.r5.u32);
}
// Empty the own table: the further arguments pass through unchanged.
PPC_FUNC_IMPL(__imp__sub_824251E0) {
  ctx.r3.u64 = ctx.r3.u32 + kMemberTable;
  Call(ctx, base, sub_82455DE0);
}
PPC_FUNC_IMPL(__imp__sub_824250F8) {
  Call(ctx, base, sub_82424D00, ctx.r3.u32 + kMemberTable, ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__sub_82425168) {
  Call(ctx, base, sub_82424DC0, ctx.r3.u32 + kMemberTable, ctx.r4.u32);
}

PPC_FUNC_IMPL(__imp__sub_82425288) { ctx.r3.u64 = FindChain(ctx, base, ctx.r3.u32, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_82425220) {
  ctx.r3.u64 = AssignChain(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}
PPC_FUNC_IMPL(__imp__sub_82425080) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kPrototypeObjectLink);
}
// Set prototype: written first, then the new one taken and the old one dropped.
PPC_FUNC_IMPL(__imp__sub_82425088) {
  const uint32_t field = ctx.r3.u32 + kPrototypeObjectLink;
  const uint32_t value = ctx.r4.u32;
  const uint32_t old = LoadU32(base, field);
  StoreU32(base, field, value);
  if (value != 0) builtins::AddRef(ctx, base, value);
  if (old != 0) builtins::DropRef(ctx, base, old);
}

PPC_FUNC_IMPL(__imp__sub_824253B0) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kScopeLink); }
PPC_FUNC_IMPL(__imp__sub_824252E8) {
  const uint32_t start = ScopeStart(base, ctx.r3.u32);
  ctx.r3.u64 = start != 0 && FindOwn(ctx, base, start, ctx.r4.u32) != 0 ? 1 : 0;
}
PPC_FUNC_IMPL(__imp__sub_82425380) {
  const uint32_t start = ScopeStart(base, ctx.r3.u32);
  ctx.r3.u64 = start == 0 ? 0 : FindChain(ctx, base, start, ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__sub_82425350) {
  const uint32_t start = ScopeStart(base, ctx.r3.u32);
  ctx.r3.u64 = start == 0 ? 0 : AssignChain(ctx, base, start, ctx.r4.u32, ctx.r5.u32);
}
