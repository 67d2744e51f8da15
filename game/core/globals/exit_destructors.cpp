// Exit destructors of the game's globals, run from the exit list after main: class tables put
// back to their base classes, start-up blocks freed, heaps torn down, a string reference
// released and the movie runtime's buffers returned. Many have nothing to release.
#include "game/core/globals/initialiser_families.h"
#include "skarvel_pch.h"

using namespace globals;

PPC_FUNC_IMPL(__imp__sub_825C66F8) {}
PPC_FUNC_IMPL(__imp__sub_825C6700) { StoreWord(base, 0x826B0860, 0x8207BFA8); }
PPC_FUNC_IMPL(__imp__sub_825C6730) { StoreWord(base, 0x82D41170, 0x8207BFA4); }
// The two blocks allocated at start-up, the second first; their address words stay.
PPC_FUNC_IMPL(__imp__sub_825C6758) {
  rex::ppc::Call(ctx, base, sub_821FE818, rex::LoadU32(base, 0x82A4894C), 0u);
  rex::ppc::Call(ctx, base, sub_821FE818, rex::LoadU32(base, 0x82A48948), 0u);
}
PPC_FUNC_IMPL(__imp__sub_825C67B0) { StoreWord(base, 0x825F0F68, 0x82029854); }
PPC_FUNC_IMPL(__imp__sub_825C67C8) {}
PPC_FUNC_IMPL(__imp__sub_825C67D0) {}
PPC_FUNC_IMPL(__imp__sub_825C67D8) {}
PPC_FUNC_IMPL(__imp__sub_825C67E8) {}
PPC_FUNC_IMPL(__imp__sub_825C67F0) {}
PPC_FUNC_IMPL(__imp__sub_825C67F8) {}
PPC_FUNC_IMPL(__imp__sub_825C6800) {}
PPC_FUNC_IMPL(__imp__sub_825C6810) {}
PPC_FUNC_IMPL(__imp__sub_825C6818) {}
PPC_FUNC_IMPL(__imp__sub_825C6828) {}
PPC_FUNC_IMPL(__imp__sub_825C6838) {}
PPC_FUNC_IMPL(__imp__sub_825C6840) {}
PPC_FUNC_IMPL(__imp__sub_825C6850) {}
PPC_FUNC_IMPL(__imp__sub_825C6870) { StoreWord(base, 0x825F11B0, 0x82029814); }
PPC_FUNC_IMPL(__imp__sub_825C6888) {}
PPC_FUNC_IMPL(__imp__sub_825C6890) {}
PPC_FUNC_IMPL(__imp__sub_825C68A0) {}
PPC_FUNC_IMPL(__imp__sub_825C68B8) {}
PPC_FUNC_IMPL(__imp__sub_825C68C0) { rex::ppc::Call(ctx, base, sub_82401918, 0x82A49328u); }
PPC_FUNC_IMPL(__imp__sub_825C68E8) {}
PPC_FUNC_IMPL(__imp__sub_825C68F8) { rex::ppc::Call(ctx, base, sub_82401918, 0x82A53394u); }
PPC_FUNC_IMPL(__imp__sub_825C6908) { rex::ppc::Call(ctx, base, sub_82401918, 0x82A550B8u); }
// The heap pool: its allocator destroyed (which tears its heap state down), the state's own
// tear-down (then a no-op), and the base class table last.
PPC_FUNC_IMPL(__imp__sub_825C6938) {
  StoreWord(base, 0x82697B94, 0x82046B48);
  rex::ppc::Call(ctx, base, sub_82347860, 0x82697B98u);
  rex::ppc::Call(ctx, base, sub_82401918, 0x82697BA0u);
  StoreWord(base, 0x82697B94, 0x8204698C);
}
// The system services' two heap states, the higher one first.
PPC_FUNC_IMPL(__imp__sub_825C69A0) {
  rex::ppc::Call(ctx, base, sub_82401918, 0x82D2B3A8u);
  rex::ppc::Call(ctx, base, sub_82401918, 0x82D2AE90u);
}
PPC_FUNC_IMPL(__imp__sub_825C69F8) { ReleaseStringReference(ctx, base, 0x826A1E84); }
PPC_FUNC_IMPL(__imp__sub_825C6A38) { rex::ppc::Call(ctx, base, sub_8244F0F8, 0x82D3A1B0u); }
PPC_FUNC_IMPL(__imp__sub_825C6A80) {}
PPC_FUNC_IMPL(__imp__sub_825C6B68) {}
