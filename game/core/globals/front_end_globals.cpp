// Start values of the front-end globals: floats of the popup and text module, floats, vectors
// and object arrays of the screen and movie manager, and the front-end heap.
#include "game/core/globals/initialiser_families.h"
#include "game/core/platform/game_heap.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
constexpr uint32_t kFrontEndHeap = 0x82A550B0;  // `HeapAllocator`
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C3290) { StoreQuotient(base, 0x82A52798, 0x82000B34, 0x825F68A0); }
PPC_FUNC_IMPL(__imp__sub_825C32D0) { StoreDifference(base, 0x82A5279C, 0x825F68B8, 0x8202D66C); }
PPC_FUNC_IMPL(__imp__sub_825C32F0) { CopyFloat(base, 0x82A52794, 0x825F68C0); }
PPC_FUNC_IMPL(__imp__sub_825C3328) { StoreProduct(base, 0x82A527A0, 0x825F68B8, 0x8202D67C); }
PPC_FUNC_IMPL(__imp__sub_825C3348) { StoreDifference(base, 0x82A52790, 0x825F68B8, 0x82A527A0); }
PPC_FUNC_IMPL(__imp__sub_825C3368) { StoreProduct(base, 0x82A52800, 0x825F70B8, 0x820322F8); }
PPC_FUNC_IMPL(__imp__sub_825C33A8) { StoreSum(base, 0x82A527FC, 0x825F70F4, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C33C8) { StoreDifference(base, 0x82A52804, 0x825F710C, 0x82032380); }
PPC_FUNC_IMPL(__imp__sub_825C33E8) { StoreDifference(base, 0x82A527EC, 0x825F7110, 0x8203239C); }
PPC_FUNC_IMPL(__imp__sub_825C3408) { CopyFloat(base, 0x82A527E4, 0x825F7118); }
PPC_FUNC_IMPL(__imp__sub_825C3420) { StoreProduct(base, 0x82A527F4, 0x825F7110, 0x820323A8); }
PPC_FUNC_IMPL(__imp__sub_825C3480) { StoreQuotient(base, 0x82A527E8, 0x82033928, 0x825F7124); }
PPC_FUNC_IMPL(__imp__sub_825C34A0) { StoreProduct(base, 0x82A5956C, 0x825F79A8, 0x82037AB8); }
PPC_FUNC_IMPL(__imp__sub_825C3500) { StoreDifference(base, 0x82A59E30, 0x825F7A00, 0x8200F9A0); }
PPC_FUNC_IMPL(__imp__sub_825C3520) { StoreDifference(base, 0x82A59258, 0x825F7A04, 0x82036810); }
PPC_FUNC_IMPL(__imp__sub_825C3540) { CopyFloat(base, 0x82A59050, 0x825F7A0C); }
PPC_FUNC_IMPL(__imp__sub_825C3578) { StoreProduct(base, 0x82A5925C, 0x825F7A04, 0x82036820); }
PPC_FUNC_IMPL(__imp__sub_825C3598) { StoreDifference(base, 0x82A532C0, 0x825F7A04, 0x82A5925C); }
PPC_FUNC_IMPL(__imp__sub_825C35B8) { StoreQuotient(base, 0x82A59054, 0x82000B34, 0x825F7A14); }
// The front-end heap's state; torn down at exit.
PPC_FUNC_IMPL(__imp__sub_825C35D8) {
  SetUpHeapState(ctx, base, kFrontEndHeap + game_heap::kAllocatorState);
  RegisterExit(ctx, base, 0x825C6908);
}
PPC_FUNC_IMPL(__imp__sub_825C3650) { StoreWordEvery(base, 0x82A59058, 64, 8, 0x82037B7C); }
PPC_FUNC_IMPL(__imp__sub_825C3688) { StoreWordEvery(base, 0x82A59570, 448, 5, 0x82037D6C); }
PPC_FUNC_IMPL(__imp__sub_825C3700) { CopyFloats(base, 0x825F7B60, 0x825F7B50, 3); }
PPC_FUNC_IMPL(__imp__sub_825C3760) { CopyFloats(base, 0x825F7B80, 0x825F7B70, 3); }
PPC_FUNC_IMPL(__imp__sub_825C3850) { CopyFloats(base, 0x82A532A0, 0x825F7BC0, 3); }
PPC_FUNC_IMPL(__imp__sub_825C3880) { StoreDifference(base, 0x82A532C4, 0x825F7BE4, 0x825F7BE0); }
