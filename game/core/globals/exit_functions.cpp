// Exit functions that undo the construction of globals at the program's end: class tables put
// back, heaps and objects torn down, and the references of movie runtime strings dropped.
#include "game/core/globals/initialiser_families.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
constexpr uint32_t kEmptyStringHandle = 0x826A24D0;
constexpr uint32_t kStringHandles = 0x82D3A258;  // 178 handles
constexpr uint32_t kStringHandleCount = 178;
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C66E0) { StoreWord(base, 0x826B06C0, 0x8207BFA4); }
PPC_FUNC_IMPL(__imp__sub_825C6718) { StoreWord(base, 0x82D40F34, 0x8207BFA4); }
// The heap inside the main game object (at +0x4FDC).
PPC_FUNC_IMPL(__imp__sub_825C6748) { rex::ppc::Call(ctx, base, sub_82401918, 0x8284B5BCu); }
PPC_FUNC_IMPL(__imp__sub_825C67A0) { rex::ppc::Call(ctx, base, sub_82152908, 0x825EFA74u); }
PPC_FUNC_IMPL(__imp__sub_825C67E0) {}
PPC_FUNC_IMPL(__imp__sub_825C6808) {}
PPC_FUNC_IMPL(__imp__sub_825C6820) {}
PPC_FUNC_IMPL(__imp__sub_825C6830) {}
PPC_FUNC_IMPL(__imp__sub_825C6848) {}
PPC_FUNC_IMPL(__imp__sub_825C6858) { StoreWord(base, 0x825F11A8, 0x82029814); }
PPC_FUNC_IMPL(__imp__sub_825C6898) {}
PPC_FUNC_IMPL(__imp__sub_825C68A8) {}
PPC_FUNC_IMPL(__imp__sub_825C68B0) {}
PPC_FUNC_IMPL(__imp__sub_825C68D0) { StoreWord(base, 0x825EFA70, 0x82029804); }
PPC_FUNC_IMPL(__imp__sub_825C68F0) {}
// The object at 0x826980B0 and its lock member, whose destructor does nothing.
PPC_FUNC_IMPL(__imp__sub_825C6918) {
  StoreWord(base, 0x826980B0, 0x820469F4);
  rex::ppc::Call(ctx, base, sub_824239D0, 0x826980B4u);
}
PPC_FUNC_IMPL(__imp__sub_825C6990) { rex::ppc::Call(ctx, base, sub_8236B898, 0x826980D8u); }
PPC_FUNC_IMPL(__imp__sub_825C6A30) {}
PPC_FUNC_IMPL(__imp__sub_825C6A48) { ReleaseStringReference(ctx, base, kEmptyStringHandle); }
// Last handle first.
PPC_FUNC_IMPL(__imp__sub_825C6A88) {
  for (uint32_t k = kStringHandleCount; k-- > 0;) {
    ReleaseStringReference(ctx, base, kStringHandles + 4 * k);
  }
}
// The audio library's lock object; its critical section is left as it is.
PPC_FUNC_IMPL(__imp__sub_825C6B10) { StoreWord(base, 0x826AE2B0, 0x82070378); }
PPC_FUNC_IMPL(__imp__sub_825C6B28) { StoreWord(base, 0x826AE6F8, 0x82077894); }

// Initialiser that only registers the exit function of the object at 0x826AE6F8.
PPC_FUNC_IMPL(__imp__sub_825C6668) { RegisterExit(ctx, base, 0x825C6B28); }
