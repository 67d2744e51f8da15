// Release of a body part by the damage model: the part prepared by its kind, its sound where
// asked, the release event recorded, and the part marked handled once the body allows it.
#include "game/simulation/sim_entity.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {

// Damage model words: its transform block, the part kinds and its object.
constexpr uint32_t kModelBlock = 580;
constexpr uint32_t kModelPartKinds = 584;
constexpr uint32_t kModelObject = 588;
constexpr uint32_t kModelEventBlock = 512;
constexpr uint32_t kPartKinds = 6192;  // in the part kind table, one word per part
constexpr uint32_t kHingedKind = 4;
// Transform block: the release event, its flags and the handled byte of each part.
constexpr uint32_t kReleaseEvent = 12892;
constexpr uint32_t kReleaseFlags = 12893;
constexpr uint32_t kPartHandled = 12916;
constexpr uint32_t kFastRelease = 0x8200FA08;

void Prepare(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t part) {
  const uint32_t kind =
      LoadU32(base, LoadU32(base, model + kModelPartKinds) + kPartKinds + 4 * part);
  ppc::Call(ctx, base, kind == kHingedKind ? sub_82266558 : sub_8227B780, model, part);
}

void Record(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t part) {
  const uint32_t block = LoadU32(base, model + kModelBlock);
  const EntityRef object(LoadU32(base, model + kModelObject));
  StoreU8(base, block + kReleaseEvent, 2);
  if (LoadF32(base, kFastRelease) <= kSpeed.Load(base, object)) {
    StoreU8(base, block + kReleaseFlags, LoadU8(base, block + kReleaseFlags) | 1);
  }
  if (ppc::Call(ctx, base, sub_82246258, object).boolean()) {
    StoreU8(base, block + kPartHandled + part, 1);
  }
}

bool Handled(const uint8_t* base, uint32_t model, uint32_t part) {
  return LoadU8(base, LoadU32(base, model + kModelBlock) + kPartHandled + part) != 0;
}

}  // namespace

// r3 = damage model, r4 = part, r5 = the sound routine's value.
PPC_FUNC_IMPL(__imp__sub_8228D120) {
  const uint32_t model = ctx.r3.u32, part = ctx.r4.u32, sound = ctx.r5.u32;
  if (Handled(base, model, part)) return;
  Prepare(ctx, base, model, part);
  ppc::Call(ctx, base, sub_822664E0, model, part, sound);
  Record(ctx, base, model, part);
}

// r3 = damage model, r4 = part, r5 = prepare flag (low byte).
PPC_FUNC_IMPL(__imp__sub_8228D1E8) {
  const uint32_t model = ctx.r3.u32, part = ctx.r4.u32;
  const bool prepare = ctx.r5.u8 != 0;
  if (Handled(base, model, part)) return;
  if (prepare) Prepare(ctx, base, model, part);
  Record(ctx, base, model, part);
  ppc::Call(ctx, base, sub_82247E60, model + kModelEventBlock, LoadU32(base, model + kModelBlock),
            LoadU32(base, model + kModelPartKinds));
}
