// The shared view tuning block: its claim, the 34 named variables of its view tuning set, the six
// keyed tuning sets with their start values and names, and their release.
#include "game/camera/view_tuning.h"

#include "game/camera/view_motion/tuning_registry.h"
#include "game/camera/view_state_machine.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;
using namespace camera::tuning;

namespace {

constexpr uint32_t kStateSlots = 0x825EACE8;  // slot 0 holds the block
constexpr uint32_t kSetNamePrefix = 0x820444BC;
constexpr uint32_t kViewSetNameSuffix = 0x82044BD0;
constexpr uint32_t kTuningSetNameSuffix = 0x82010C10;

void StoreVector(uint8_t* base, uint32_t at, uint32_t x, uint32_t y, uint32_t z) {
  StoreF32(base, at, LoadF32(base, x));
  StoreF32(base, at + 4, LoadF32(base, y));
  StoreF32(base, at + 8, LoadF32(base, z));
}

// The view tuning set's variables in registration order: eleven groups by second name.
struct ViewVariable {
  uint32_t offset;
  bool scalar;
  uint32_t name1, name2;
  uint32_t start[3];  // addresses of the start values (a scalar uses the first)
};
constexpr uint32_t kPosition = 0x820449EC, kTarget = 0x82044BB8, kOffset = 0x82044B70;
constexpr uint32_t D1 = 0x82018488, D2 = 0x8200F990, Z = kZero, D3 = 0x8200F9A8, D4 = 0x8200F984,
                   D5 = 0x82010DDC, D6 = 0x82000B34, D7 = 0x82010DE0, D8 = 0x8200ED80,
                   D9 = 0x820063D4;
constexpr ViewVariable kViewVariables[] = {
    {0x00, false, kPosition, 0x82044BC0, {D1, D1, D1}},
    {0x10, false, kTarget, 0x82044BC0, {D2, D2, D2}},
    {0x20, true, 0x82044BA8, 0x82044BC0, {D8, D8, D8}},
    {0x24, true, 0x82044B98, 0x82044BC0, {D9, D9, D9}},
    {0x30, false, kPosition, 0x82044B78, {D1, D1, D1}},
    {0x40, false, kTarget, 0x82044B78, {D2, D2, D2}},
    {0x50, false, kOffset, 0x82044B78, {Z, Z, D4}},
    {0x60, false, kPosition, 0x82044B50, {D5, D5, D5}},
    {0x70, false, kTarget, 0x82044B50, {D6, D6, D6}},
    {0x80, false, kOffset, 0x82044B50, {Z, Z, Z}},
    {0x90, false, kPosition, 0x82044B30, {D1, D1, D1}},
    {0xA0, false, kTarget, 0x82044B30, {D2, D2, D2}},
    {0xB0, false, kOffset, 0x82044B30, {Z, Z, D3}},
    {0xC0, false, kPosition, 0x82044B10, {D1, D1, D1}},
    {0xD0, false, kTarget, 0x82044B10, {D2, D2, D2}},
    {0xE0, false, kOffset, 0x82044B10, {Z, Z, D3}},
    {0xF0, false, kPosition, 0x82044AF0, {D1, D1, D1}},
    {0x100, false, kTarget, 0x82044AF0, {D2, D2, D2}},
    {0x110, false, kOffset, 0x82044AF0, {Z, Z, D7}},
    {0x120, false, kPosition, 0x82044AD0, {D1, D1, D1}},
    {0x130, false, kTarget, 0x82044AD0, {D2, D2, D2}},
    {0x140, false, kOffset, 0x82044AD0, {Z, Z, D3}},
    {0x150, false, kPosition, 0x82044AB0, {D1, D1, D1}},
    {0x160, false, kTarget, 0x82044AB0, {D2, D2, D2}},
    {0x170, false, kOffset, 0x82044AB0, {Z, Z, Z}},
    {0x180, false, kPosition, 0x82044A94, {D1, D1, D1}},
    {0x190, false, kTarget, 0x82044A94, {D2, D2, D2}},
    {0x1A0, false, kOffset, 0x82044A94, {Z, Z, D3}},
    {0x1B0, false, kPosition, 0x82044A74, {D1, D1, D1}},
    {0x1C0, false, kTarget, 0x82044A74, {D2, D2, D2}},
    {0x1D0, false, kOffset, 0x82044A74, {Z, Z, Z}},
    {0x1E0, false, kPosition, 0x82044A54, {D1, D1, D1}},
    {0x1F0, false, kTarget, 0x82044A54, {D2, D2, D2}},
    {0x200, false, kOffset, 0x82044A54, {Z, Z, D3}},
};
constexpr uint32_t kViewSetNameEnd = kViewTuningBlockArea - kViewTuningSetOffset;

// The tuning set's variables: its unregistration order.
constexpr uint32_t kTuningSetVariables[] = {kTuningSetVector2, kTuningSetVector0, kTuningSetVector4,
                                            kTuningSetVector5, kTuningSetVector6, kTuningSetScalar};
constexpr uint32_t kSetGroupName = 0x82044A34;

}  // namespace

// Claims the block on the first call that finds slot 0 free: the six sets marked free and the
// view tuning set's variables registered. r3 = 1 while a block exists, 0 when none could be had.
PPC_FUNC_IMPL(__imp__sub_822D9BE0) {
  StoreU8(base, kViewTuningClaimed, 1);
  if (LoadU32(base, kBehaviourMachineWord) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t block = ppc::Call(ctx, base, sub_8210CF48, kStateSlots, 0u, 0u).u32();
  StoreU32(base, kBehaviourMachineWord, block);
  if (block == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  for (uint32_t k = 0; k < kTuningSetCount; ++k)
    StoreU64(base, LoadU32(base, kBehaviourMachineWord) + kTuningSetKey + kTuningSetSize * k, 0);
  ppc::Call(ctx, base, sub_822D9260, LoadU32(base, kBehaviourMachineWord) + kViewTuningSetOffset);
  ctx.r3.u64 = 1;
}

// r3 = view tuning set: names it, gives each variable its start value and registers it.
PPC_FUNC_IMPL(__imp__sub_822D9260) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t name = set + kViewTuningSetName;
  CopyText(base, name, set + kViewSetNameEnd, kSetNamePrefix);
  AppendText(base, name, set + kViewSetNameEnd, kViewSetNameSuffix);
  for (const ViewVariable& v : kViewVariables) {
    if (v.scalar) {
      StoreF32(base, set + v.offset, LoadF32(base, v.start[0]));
      RegisterScalar(ctx, base, set + v.offset, v.name1, v.name2, name);
    } else {
      StoreVector(base, set + v.offset, v.start[0], v.start[1], v.start[2]);
      RegisterVector(ctx, base, set + v.offset, v.name1, v.name2, name);
    }
  }
}

// r3 = view tuning set: withdraws its 34 variables (the ten groups of three first).
PPC_FUNC_IMPL(__imp__sub_822D9988) {
  const uint32_t set = ctx.r3.u32;
  for (uint32_t o = 0x30; o <= 0x200; o += 0x10) Unregister(ctx, base, set + o);
  for (uint32_t o : {0x00u, 0x10u, 0x20u, 0x24u}) Unregister(ctx, base, set + o);
}

// r3 = tuning set: withdraws its six variables.
PPC_FUNC_IMPL(__imp__sub_822D91C8) {
  const uint32_t set = ctx.r3.u32;
  for (uint32_t o : kTuningSetVariables) Unregister(ctx, base, set + o);
}

// r3 = tuning set: its name text, the prefix, the decoded packed name and the suffix, cut to the
// set's text area.
PPC_FUNC_IMPL(__imp__sub_822D8F48) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t text = set + kTuningSetNameText, end = set + kTuningSetSize;
  ppc::GuestStackFrame frame(ctx, base, 16);  // the decoded name: 12 characters and NUL
  const uint32_t decoded = frame.local(0);
  ppc::Call(ctx, base, sub_82347540, LoadU64(base, set + kTuningSetKey), decoded);
  CopyText(base, text, end, kSetNamePrefix);
  AppendText(base, text, end, decoded);
  AppendText(base, text, end, kTuningSetNameSuffix);
}

// r3 = tuning set with its packed name stored: its name, start values and six registrations.
PPC_FUNC_IMPL(__imp__sub_822D9010) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t name = set + kTuningSetNameText;
  ppc::Call(ctx, base, sub_822D8F48, set);
  StoreVector(base, set + kTuningSetVector2, kZero, kZero, kZero);
  StoreVector(base, set + kTuningSetVector3, kZero, kZero, kZero);
  RegisterVector(ctx, base, set + kTuningSetVector2, kSetGroupName, 0x82044A44, name);
  StoreVector(base, set + kTuningSetVector0, kZero, kZero, kZero);
  StoreVector(base, set + kTuningSetVector1, kZero, kZero, kZero);
  RegisterVector(ctx, base, set + kTuningSetVector0, kSetGroupName, 0x82044A20, name);
  StoreVector(base, set + kTuningSetVector4, kZero, 0x8200F980, 0x82044A1C);
  StoreVector(base, set + kTuningSetVector5, kZero, 0x8202C4E8, 0x82009594);
  StoreVector(base, set + kTuningSetVector6, 0x820163A4, 0x8200ED80, 0x8200F9B8);
  StoreF32(base, set + kTuningSetScalar, LoadF32(base, 0x8203EFB4));
  RegisterVector(ctx, base, set + kTuningSetVector4, kSetGroupName, 0x82044A0C, name);
  RegisterVector(ctx, base, set + kTuningSetVector5, 0x820449FC, 0x82044A0C, name);
  RegisterVector(ctx, base, set + kTuningSetVector6, 0x820449EC, 0x82044A0C, name);
  RegisterScalar(ctx, base, set + kTuningSetScalar, 0x820449E0, 0x82044A0C, name);
}

// Frees the six tuning sets and withdraws their variables; nothing without a block.
PPC_FUNC_IMPL(__imp__sub_822D9C98) {
  if (LoadU32(base, kBehaviourMachineWord) == 0) return;
  for (uint32_t k = 0; k < kTuningSetCount; ++k) {
    const uint32_t set = LoadU32(base, kBehaviourMachineWord) + kTuningSetSize * k;
    StoreU64(base, set + kTuningSetKey, 0);
    ppc::Call(ctx, base, sub_822D91C8, set);
  }
}

// Releases the block: the view tuning set's variables withdrawn, slot 0 given back, the word
// cleared; nothing without a block.
PPC_FUNC_IMPL(__imp__sub_822D9CF0) {
  const uint32_t block = LoadU32(base, kBehaviourMachineWord);
  if (block == 0) return;
  ppc::Call(ctx, base, sub_822D9988, block + kViewTuningSetOffset);
  ppc::Call(ctx, base, sub_8210D230, kStateSlots, 0u, 0u);
  StoreU32(base, kBehaviourMachineWord, 0);
}
