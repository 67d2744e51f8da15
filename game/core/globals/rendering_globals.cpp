// Start values of the rendering and view globals: view floats, the cosine table, and the exit
// registrations of the render-side modules (some put an object's base class table back).
#include <bit>

#include "game/core/globals/initialiser_families.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
constexpr uint32_t kCosineTableOwner = 0x8292269C;  // object of the module that owns the table
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C1818) { StoreDifference(base, 0x82A49858, 0x825EC7F4, 0x825EC7F8); }
PPC_FUNC_IMPL(__imp__sub_825C1838) { StoreDifference(base, 0x82A47EF8, 0x825EC7FC, 0x825EC800); }
PPC_FUNC_IMPL(__imp__sub_825C1858) { StoreProduct(base, 0x82921E94, 0x825EC7F8, 0x825EC7F8); }
PPC_FUNC_IMPL(__imp__sub_825C1870) { StoreProduct(base, 0x82A49314, 0x825EC800, 0x825EC800); }
PPC_FUNC_IMPL(__imp__sub_825C1940) { FillFloat(base, 0x82A49B70, 4, 0x825EF95C); }
// Only the floats at offsets 4 and 12 of the group at 0x82A49B90.
PPC_FUNC_IMPL(__imp__sub_825C1978) {
  CopyFloat(base, 0x82A49B94, 0x825EC904);
  CopyFloat(base, 0x82A49B9C, 0x825EC904);
}
// One over the square, the square rounded first; the same quotient in all four words.
PPC_FUNC_IMPL(__imp__sub_825C1998) {
  const float square = F(base, 0x825EC7F0) * F(base, 0x825EC7F0);
  FillWords(base, 0x82A49B60, 4, std::bit_cast<uint32_t>(F(base, 0x82000B34) / square));
}
PPC_FUNC_IMPL(__imp__sub_825C1A28) { FillFloat(base, 0x829D6160, 3, 0x825EC92C); }
PPC_FUNC_IMPL(__imp__sub_825C1A68) { RegisterExit(ctx, base, 0x825C67B0); }
PPC_FUNC_IMPL(__imp__sub_825C1AA8) { RegisterExit(ctx, base, 0x825C67E0); }
PPC_FUNC_IMPL(__imp__sub_825C1AD8) { RegisterExit(ctx, base, 0x825C67F8); }
// Fills the cosine table; the owner object is left as it is.
PPC_FUNC_IMPL(__imp__sub_825C1AF8) { rex::ppc::Call(ctx, base, sub_821536D8, kCosineTableOwner); }
PPC_FUNC_IMPL(__imp__sub_825C1B08) { RegisterExit(ctx, base, 0x825C6808); }
PPC_FUNC_IMPL(__imp__sub_825C1B18) { RegisterExit(ctx, base, 0x825C6810); }
PPC_FUNC_IMPL(__imp__sub_825C1B28) { RegisterExit(ctx, base, 0x825C6818); }
PPC_FUNC_IMPL(__imp__sub_825C1B38) { RegisterExit(ctx, base, 0x825C6820); }
PPC_FUNC_IMPL(__imp__sub_825C1B58) { RegisterExit(ctx, base, 0x825C68E8); }
PPC_FUNC_IMPL(__imp__sub_825C1B68) { RegisterExit(ctx, base, 0x825C6830); }
PPC_FUNC_IMPL(__imp__sub_825C1B78) { RegisterExit(ctx, base, 0x825C68F0); }
PPC_FUNC_IMPL(__imp__sub_825C1B88) { RegisterExit(ctx, base, 0x825C6838); }
PPC_FUNC_IMPL(__imp__sub_825C1BC8) { RegisterExit(ctx, base, 0x825C6858); }
PPC_FUNC_IMPL(__imp__sub_825C1BD8) { RegisterExit(ctx, base, 0x825C6870); }
PPC_FUNC_IMPL(__imp__sub_825C1C18) { RegisterExit(ctx, base, 0x825C68A0); }
PPC_FUNC_IMPL(__imp__sub_825C1C28) { RegisterExit(ctx, base, 0x825C68A8); }
