// The HUD's twelve tuning variables leave the named-variable registry when the game shuts down.
#include <cstdint>

#include "game/core/platform/named_registry.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

// The HUD's tuning words, registered at start-up in this order, one word each.
constexpr uint32_t kHudVariables = 0x828E4748;
constexpr uint32_t kHudVariableCount = 12;

}  // namespace

// Unregisters the twelve variables, in their registration order.
PPC_FUNC_IMPL(__imp__sub_82123688) {
  using namespace named_registry;
  for (uint32_t k = 0; k < kHudVariableCount; ++k) {
    const rex::GuestRef<RegistryHolder> holder(rex::LoadU32(base, kHolderWord));
    rex::ppc::Call(ctx, base, sub_82350C88, kHolderRegistry.In(holder), kHudVariables + 4 * k);
  }
}
