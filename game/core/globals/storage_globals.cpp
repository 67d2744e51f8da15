// Start values of the storage, sign-in and save-data records, and construction of the main game
// object and the framework object, before main.
#include "game/core/globals/initialiser_families.h"
#include "game/core/main_game_object.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
constexpr uint32_t kFrameworkObject = 0x828D1DA4;
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C01B8) { RegisterExit(ctx, base, 0x825C66F8); }
PPC_FUNC_IMPL(__imp__sub_825C01C8) { RegisterExit(ctx, base, 0x825C6700); }
PPC_FUNC_IMPL(__imp__sub_825C01D8) { FillWords(base, 0x826B0908, 12, 0); }
// The three bytes after 0x826B0AC8 keep the image's values.
PPC_FUNC_IMPL(__imp__sub_825C0268) {
  StoreWord(base, 0x826B0A80, 0);
  StoreByte(base, 0x826B0AC8, 0);
  FillWords(base, 0x826B0ACC, 5, 0);
}
PPC_FUNC_IMPL(__imp__sub_825C0298) {
  StoreByte(base, 0x826B0B10, 0);
  FillWords(base, 0x826B0B14, 6, 0);
}
PPC_FUNC_IMPL(__imp__sub_825C02C8) {
  FillWords(base, 0x826B0B98, 6, 0);
  StoreByte(base, 0x826B0BB8, 0);
  StoreByte(base, 0x826B0BB9, 0);
}
PPC_FUNC_IMPL(__imp__sub_825C02F8) {
  FillWords(base, 0x826B0BF0, 6, 0);
  StoreWord(base, 0x826B0C08, 1);
  FillWords(base, 0x826B0C14, 12, 0);
  StoreWord(base, 0x826B0C44, 12);
  FillWords(base, 0x826B0C48, 6, 0);
  StoreByte(base, 0x826B0CA8, 0);
  StoreByte(base, 0x826B0CA9, 0);
  StoreByte(base, 0x826B0CAA, 1);
}
PPC_FUNC_IMPL(__imp__sub_825C0378) { FillWords(base, 0x826B0DEC, 29, 0); }
PPC_FUNC_IMPL(__imp__sub_825C03C8) { FillWords(base, 0x826B0ECC, 18, 0); }
PPC_FUNC_IMPL(__imp__sub_825C03F0) { FillWords(base, 0x826B0F40, 18, 0); }
PPC_FUNC_IMPL(__imp__sub_825C0418) {
  FillWords(base, 0x826B0FB4, 5, 0);
  StoreWord(base, 0x826B0FC8, 1);
}
// The record starts cleared, its first word too; at exit that word gets a class table.
PPC_FUNC_IMPL(__imp__sub_825C04E0) {
  FillWords(base, 0x82D40F34, 39, 0);
  RegisterExit(ctx, base, 0x825C6718);
}
PPC_FUNC_IMPL(__imp__sub_825C1398) {
  rex::ppc::Call(ctx, base, sub_8211CAC0, main_game::kGame);
  RegisterExit(ctx, base, 0x825C6748);
}
PPC_FUNC_IMPL(__imp__sub_825C13D0) { rex::ppc::Call(ctx, base, sub_821163C0, kFrameworkObject); }
