// The overlay controller's update step and draw pass, the dispatcher of its draw flags, the
// flags' initialiser and update-time effect, the overlay request byte and the reset of the
// sub-record at +0x1BB0.
#include "game/core/utilities/overlay_controller.h"

#include "game/core/utilities/line_batch.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;
using rex::ppc::Call;

namespace {

constexpr uint32_t kOverlayMode = 0x825E7E3C;        // s32, kept in -1..3
constexpr uint32_t kOverlayModeMirror = 0x826B404C;  // HUD record 0x826B4040 +0xC
constexpr uint32_t kColourValueCopy = 0x82825BC8;
constexpr uint32_t kWorldGate = 0x82ABBF70;
constexpr uint32_t kStageRaceByteCopy = 0x82AFAC04;
constexpr uint32_t kColourComponents = 16;

using FlagsRef = GuestRef<OverlayDrawFlags>;

}  // namespace

// Update step, once per fixed logic step.
PPC_FUNC_IMPL(__imp__sub_82101E18) {
  const GuestRef<OverlayController> controller(ctx.r3.u32);
  Call(ctx, base, sub_8212BB98, controller + kOverlayFirstSub);
  Call(ctx, base, sub_8225DD08, controller + kOverlayObjectSub);
  Call(ctx, base, sub_8212BB98, kOverlaySubObject.In(controller));
  Call(ctx, base, sub_820F7EE8, kOverlayDrawFlags.In(controller));
  Call(ctx, base, sub_8212BB98, controller + kOverlayBoxToggle);
  Call(ctx, base, sub_82143748);
  // ((v + 1) mod 5) - 1 with truncating divisions: the mode stays in -1..3.
  // 32-bit arithmetic wraps as the guest's does.
  const int32_t n = static_cast<int32_t>(LoadU32(base, kOverlayMode) + 1u);
  const int32_t m = static_cast<int32_t>(static_cast<uint32_t>(n) + 5u -
                                         5u * static_cast<uint32_t>(ppc::DivS32(n, 5)));
  const int32_t mode = static_cast<int32_t>(static_cast<uint32_t>(m) -
                                            5u * static_cast<uint32_t>(ppc::DivS32(m, 5)) - 1u);
  StoreU32(base, kOverlayMode, static_cast<uint32_t>(mode));
  StoreU32(base, kOverlayModeMirror, static_cast<uint32_t>(mode));
  if (kOverlayColourClamp.Load(base, controller) != 0) {
    for (uint32_t i = 0; i < kColourComponents; ++i) {
      const uint32_t word = controller + (kOverlayColourTable + 4 * i);
      if (LoadU32(base, word) >= 256) StoreU32(base, word, 255);
    }
    StoreU32(base, kColourValueCopy, kOverlayColourValue.Load(base, controller));
  }
}

// Draw pass: the simulation's overlays, the flag-selected drawings, the box volumes, then the
// line batch is drawn and emptied.
PPC_FUNC_IMPL(__imp__sub_82101FE0) {
  const GuestRef<OverlayController> controller(ctx.r3.u32);
  Call(ctx, base, sub_8212BB98, controller + kOverlayFirstSub);
  Call(ctx, base, sub_82277930, controller + kOverlayObjectSub);
  Call(ctx, base, sub_8212BB98, kOverlaySubObject.In(controller));
  Call(ctx, base, sub_820FE7E0, kOverlayDrawFlags.In(controller));
  Call(ctx, base, sub_820FC218, controller + kOverlayBoxToggle);
  FlushLineBatch(ctx, base);
}

// Flag dispatcher, gated by the world word.
PPC_FUNC_IMPL(__imp__sub_820FE7E0) {
  const FlagsRef flags(ctx.r3.u32);
  if (LoadU32(base, kWorldGate) == 0) return;
  if (kDrawQuadStrips.Load(base, flags) != 0) Call(ctx, base, sub_820FC230, flags);
  if (kDrawMarkers.Load(base, flags) != 0) Call(ctx, base, sub_820F8FD8, flags);
  if (kDrawFootprints.Load(base, flags) != 0) Call(ctx, base, sub_820F7F10, flags);
  if (kDrawRouteWalls.Load(base, flags) != 0) Call(ctx, base, sub_820F86E8, flags);
}

// Flag initialiser: every drawing off, the stage byte kept.
PPC_FUNC_IMPL(__imp__sub_820F7EC0) {
  const FlagsRef flags(ctx.r3.u32);
  for (auto field :
       {kDrawFootprints, kDrawRouteWalls, kDrawFlag2, kDrawFlag3, kDrawQuadStrips, kDrawMarkers}) {
    field.Store(base, flags, 0);
  }
  kKeepStageByte.Store(base, flags, 1);
}

// Update-time effect of the flags: the stage byte is cleared while flag +4 is 0.
PPC_FUNC_IMPL(__imp__sub_820F7EE8) {
  if (kKeepStageByte.Load(base, FlagsRef(ctx.r3.u32)) == 0) StoreU8(base, kStageRaceByteCopy, 0);
}

// Raises the one-shot overlay request byte B.
PPC_FUNC_IMPL(__imp__sub_821020B8) { StoreU8(base, kOverlayRequestBytes, 1); }

// Reset of the sub-record at +0x1BB0: its fields, its third virtual routine with 0, then the
// fields that routine must not keep.
PPC_FUNC_IMPL(__imp__sub_820FC100) {
  const uint32_t r = ctx.r3.u32;
  const float zero = LoadF32(base, 0x82000B30);
  StoreF32(base, r + 0x94, zero);
  StoreU32(base, r + 0x98, 0);
  StoreU8(base, r + 0x9E, 0);
  StoreU8(base, r + 0xA0, 0);
  for (uint32_t o : {0xB0u, 0xB4u, 0xB8u, 0xC0u, 0xC4u, 0xC8u}) StoreF32(base, r + o, zero);
  StoreU8(base, r + 0x16F, 0);
  for (uint32_t o = 0x171; o <= 0x178; ++o) StoreU8(base, r + o, 0);
  StoreU8(base, r + 0x17A, 0);
  StoreU8(base, r + 0x17D, 15);
  StoreU8(base, r + 0x17E, 15);
  StoreF32(base, r + 0x180, LoadF32(base, 0x8200F984));
  ppc::CallVirtualOffset(ctx, base, r, 8, 0);
  StoreU8(base, r + 0x100, 0);
  for (uint32_t o : {0x101u, 0x102u, 0x103u}) StoreU8(base, r + o, 1);
  const float scale = LoadF32(base, 0x82010000 + 0x1728);
  for (uint32_t o : {0x104u, 0x108u, 0x10Cu}) StoreF32(base, r + o, scale);
  StoreU8(base, r + 0x110, 0);
  StoreU8(base, r + 0x111, 0);
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t col = 0; col < 3; ++col) StoreF32(base, r + (0x120 + 16 * row + 4 * col), zero);
  }
}
