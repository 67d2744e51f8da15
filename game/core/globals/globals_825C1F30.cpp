// Start values of the globals that the initialisers from 0x825C1F30 to 0x825C39D8 set: single
// floats and short expressions over constants of the game data, copies of floats, double words,
// vectors and a record, a table of 14 floats, class tables of static arrays, the heap at
// 0x82A53394 and the online-flow object.
#include <cmath>

#include "game/core/globals/initialiser_families.h"
#include "game/core/globals/rounded_copy.h"
#include "game/core/main_game_object.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
constexpr uint32_t kHeapState = 0x82A53394;
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C1F30) { StoreQuotient(base, 0x82A502FC, 0x8201342C, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1FB0) { StoreQuotient(base, 0x82A504A4, 0x820063D4, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1FD0) { StoreQuotient(base, 0x82A51070, 0x8202C4D4, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1FF0) { StoreQuotient(base, 0x82A50204, 0x8202C468, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C2050) { StoreQuotient(base, 0x82A50208, 0x8202C400, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C2070) { StoreQuotient(base, 0x82A50DC4, 0x8202C248, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C2090) { StoreQuotient(base, 0x82A50F00, 0x8202C230, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C2128) { CopyFloat(base, 0x82A4F0B4, 0x825F4D9C); }
PPC_FUNC_IMPL(__imp__sub_825C2190) {
  StoreFloat(base, 0x82A500C8, (F(base, 0x82000B34) - F(base, 0x825F4DAC)) * F(base, 0x820063D4));
}
PPC_FUNC_IMPL(__imp__sub_825C2278) {
  const float a = F(base, 0x825F4F18) - F(base, 0x825F4F10);
  const float b = F(base, 0x825F4F1C) - F(base, 0x825F4F14);
  const float c = a * F(base, 0x8202BF14);
  const float d = b * F(base, 0x8202BF18);
  const float e = c * F(base, 0x8202BC38);
  StoreFloat(base, 0x82A4F2BC, e / d);
}
PPC_FUNC_IMPL(__imp__sub_825C22C8) { StoreQuotient(base, 0x82A5105C, 0x82000B34, 0x825F4F20); }
PPC_FUNC_IMPL(__imp__sub_825C22E8) {
  StoreFloat(base, 0x82A503D8, F(base, 0x82A4F2BC) * F(base, 0x82A5105C) * F(base, 0x8200FDFC));
}
PPC_FUNC_IMPL(__imp__sub_825C2348) { CopyFloat(base, 0x82A51EBC, 0x82A5105C); }
// The float table at 0x82A50210 from five floats, each loaded once: words 0 and 7 as loaded,
// the others through a rounding.
PPC_FUNC_IMPL(__imp__sub_825C23F0) {
  constexpr uint32_t kTable = 0x82A50210;
  constexpr uint32_t kSources[14] = {0x825F4F8C, 0x825F4F90, 0x825F4F88, 0x825F4F90, 0x825F4F8C,
                                     0x825F4F90, 0x825F4F88, 0x82A51BB4, 0x825F4F8C, 0x825F4F94,
                                     0x825F4F88, 0x825F4F94, 0x825F4F8C, 0x825F4F94};
  for (uint32_t k = 0; k < 14; ++k) {
    if (k == 0 || k == 7) {
      CopyFloat(base, kTable + 4 * k, kSources[k]);
    } else {
      CopyFloatRounded(base, kTable + 4 * k, kSources[k]);
    }
  }
}
PPC_FUNC_IMPL(__imp__sub_825C2458) { StoreDifference(base, 0x82A501FC, 0x82000B34, 0x825F4FF4); }
PPC_FUNC_IMPL(__imp__sub_825C2478) { StoreProduct(base, 0x82A50DBC, 0x825F4FF0, 0x820063D8); }
PPC_FUNC_IMPL(__imp__sub_825C2498) { StoreProduct(base, 0x82A503CC, 0x825F4FF0, 0x8202C7B8); }
PPC_FUNC_IMPL(__imp__sub_825C24F0) { StoreDifference(base, 0x82A4F08C, 0x825F4B94, 0x8202C038); }
PPC_FUNC_IMPL(__imp__sub_825C2518) {
  Copy8(base, 0x82A51BC0, 0x825F4E90);
  Copy8(base, 0x82A51BC8, 0x825F4E98);
}
PPC_FUNC_IMPL(__imp__sub_825C25D8) { StoreWordEvery(base, 0x82A50308, 96, 2, 0x8202C6BC); }
PPC_FUNC_IMPL(__imp__sub_825C25F8) { StoreWordEvery(base, 0x82A50144, 92, 2, 0x8202C50C); }
PPC_FUNC_IMPL(__imp__sub_825C2710) { StoreWordEvery(base, 0x82A503E0, 96, 2, 0x8202C548); }
PPC_FUNC_IMPL(__imp__sub_825C2750) { StoreWordEvery(base, 0x82A504B8, 76, 2, 0x8202C560); }
PPC_FUNC_IMPL(__imp__sub_825C27D0) { StoreWordEvery(base, 0x82A51FF0, 92, 2, 0x8202C590); }
PPC_FUNC_IMPL(__imp__sub_825C27F0) { StoreWordEvery(base, 0x82A50250, 84, 2, 0x8202C59C); }
PPC_FUNC_IMPL(__imp__sub_825C2810) { StoreWordEvery(base, 0x82A4F16C, 168, 2, 0x8202C5A8); }
PPC_FUNC_IMPL(__imp__sub_825C2870) { StoreWordEvery(base, 0x82A4F0E4, 68, 2, 0x8202C5CC); }
PPC_FUNC_IMPL(__imp__sub_825C28B0) { StoreProduct(base, 0x82A4F0C8, 0x825F5ABC, 0x8200F9B8); }
PPC_FUNC_IMPL(__imp__sub_825C28D0) {
  const float inner = F(base, 0x825F5AC4) - F(base, 0x8202C210);
  StoreFloat(base, 0x82A51BD0, (F(base, 0x8202C2C8) - inner) + F(base, 0x8200F9B8));
}
PPC_FUNC_IMPL(__imp__sub_825C2970) { StoreSum(base, 0x82A51054, 0x825F5B0C, 0x82A50304); }
PPC_FUNC_IMPL(__imp__sub_825C2A40) { StoreSum(base, 0x82A51BBC, 0x825F5B24, 0x82A50650); }
PPC_FUNC_IMPL(__imp__sub_825C2A80) { CopyFloat(base, 0x82A512F8, 0x82A51E00); }
PPC_FUNC_IMPL(__imp__sub_825C2AB8) {
  StoreFloat(base, 0x82A4F0D8, (F(base, 0x825F5B2C) + F(base, 0x8202C244)) * F(base, 0x820063D4));
}
PPC_FUNC_IMPL(__imp__sub_825C2AE8) { CopyFloat(base, 0x82A51074, 0x825F5B30); }
PPC_FUNC_IMPL(__imp__sub_825C2B68) { StoreSum(base, 0x82A50638, 0x825F5B38, 0x82A50F04); }
PPC_FUNC_IMPL(__imp__sub_825C2BC8) { CopyFloat(base, 0x82A51BB8, 0x82A51E14); }
PPC_FUNC_IMPL(__imp__sub_825C2C70) { StoreSum(base, 0x82A520A8, 0x82A5065C, 0x8202C7BC); }
// A multiply-add fused in double precision, then rounded to single for the store.
PPC_FUNC_IMPL(__imp__sub_825C2C90) {
  const double sum =
      std::fma(static_cast<double>(F(base, 0x825F5C00)), static_cast<double>(F(base, 0x820063D4)),
               static_cast<double>(F(base, 0x8202C4D4)));
  StoreFloat(base, 0x82A51EC4, static_cast<float>(sum));
}
PPC_FUNC_IMPL(__imp__sub_825C2CB8) { StoreProduct(base, 0x82A50EA0, 0x825F5C00, 0x8200F970); }
PPC_FUNC_IMPL(__imp__sub_825C2D18) { CopyFloat(base, 0x82A504B0, 0x825F5C50); }
PPC_FUNC_IMPL(__imp__sub_825C2D70) { StoreSum(base, 0x82A51E10, 0x825F5C58, 0x825F5C54); }
PPC_FUNC_IMPL(__imp__sub_825C2D90) { CopyFloat(base, 0x82A5020C, 0x82A504B0); }
PPC_FUNC_IMPL(__imp__sub_825C2DD0) { Copy8(base, 0x82A503D0, 0x825F5C98); }
PPC_FUNC_IMPL(__imp__sub_825C2DE8) { CopyFloat(base, 0x82A512F4, 0x825F5CA0); }
PPC_FUNC_IMPL(__imp__sub_825C2E00) { CopyFloat(base, 0x82A50550, 0x825F5CA0); }
PPC_FUNC_IMPL(__imp__sub_825C2EE8) { StoreQuotient(base, 0x82A50300, 0x8201342C, 0x825F5CB8); }
PPC_FUNC_IMPL(__imp__sub_825C2F28) { StoreQuotient(base, 0x82A51FE8, 0x8202BC38, 0x825F5CB8); }
PPC_FUNC_IMPL(__imp__sub_825C2F78) { StoreQuotient(base, 0x82A4F0D0, 0x8202C398, 0x825F5D00); }
PPC_FUNC_IMPL(__imp__sub_825C2F98) { StoreQuotient(base, 0x82A5055C, 0x8202C398, 0x825F5D00); }
PPC_FUNC_IMPL(__imp__sub_825C2FD8) { StoreQuotient(base, 0x82A50658, 0x8202BF18, 0x825F5DA8); }
PPC_FUNC_IMPL(__imp__sub_825C3058) { StoreQuotient(base, 0x82A51EE8, 0x8202BC38, 0x825F5DA8); }
PPC_FUNC_IMPL(__imp__sub_825C3148) { CopyFloats(base, 0x82A520BC, 0x82A4A42C, 6); }
PPC_FUNC_IMPL(__imp__sub_825C3190) { StoreDifference(base, 0x82A51FEC, 0x8200FA08, 0x825F60DC); }
PPC_FUNC_IMPL(__imp__sub_825C3210) { StoreSum(base, 0x82A51EA8, 0x825F60D8, 0x8202C44C); }
PPC_FUNC_IMPL(__imp__sub_825C3230) { StoreProduct(base, 0x82A527B0, 0x825F6858, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C3250) { StoreProduct(base, 0x82A527A8, 0x825F6858, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C3270) { StoreSum(base, 0x82A527AC, 0x825F6894, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C32B0) { StoreDifference(base, 0x82A527B4, 0x825F68B4, 0x8202D650); }
PPC_FUNC_IMPL(__imp__sub_825C3308) { StoreProduct(base, 0x82A527A4, 0x825F68B8, 0x8202D678); }
PPC_FUNC_IMPL(__imp__sub_825C3388) { StoreProduct(base, 0x82A527F8, 0x825F70B8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C3440) { StoreProduct(base, 0x82A527F0, 0x825F7110, 0x820323AC); }
PPC_FUNC_IMPL(__imp__sub_825C3460) { StoreDifference(base, 0x82A527E0, 0x825F7110, 0x82A527F0); }
PPC_FUNC_IMPL(__imp__sub_825C34C0) { StoreProduct(base, 0x82A59564, 0x825F79A8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C34E0) { StoreSum(base, 0x82A59568, 0x825F79E4, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C3558) { StoreProduct(base, 0x82A59560, 0x825F7A04, 0x8203681C); }
PPC_FUNC_IMPL(__imp__sub_825C3628) { StoreWordEvery(base, 0x82A59260, 192, 4, 0x82037CCC); }
// The heap at 0x82A53394, set up empty; the exit function tears it down.
PPC_FUNC_IMPL(__imp__sub_825C36B0) {
  SetUpHeapState(ctx, base, kHeapState);
  RegisterExit(ctx, base, 0x825C68F8);
}
PPC_FUNC_IMPL(__imp__sub_825C3730) { CopyFloats(base, 0x82A53280, 0x825F7B50, 3); }
PPC_FUNC_IMPL(__imp__sub_825C3790) { CopyFloats(base, 0x825F7BA0, 0x825F7B90, 3); }
PPC_FUNC_IMPL(__imp__sub_825C37C0) { CopyFloats(base, 0x82A53290, 0x825F7B90, 3); }
PPC_FUNC_IMPL(__imp__sub_825C37F0) { CopyFloats(base, 0x825F7BB0, 0x825F7B90, 3); }
PPC_FUNC_IMPL(__imp__sub_825C3820) { CopyFloats(base, 0x825F7BD0, 0x825F7BC0, 3); }
PPC_FUNC_IMPL(__imp__sub_825C3900) { StoreDifference(base, 0x82A5C80C, 0x825F80A0, 0x8203852C); }
PPC_FUNC_IMPL(__imp__sub_825C3958) { StoreProduct(base, 0x82A5C7FC, 0x825F80A4, 0x82038590); }
PPC_FUNC_IMPL(__imp__sub_825C39B8) { StoreQuotient(base, 0x82A5C7F0, 0x82000B34, 0x825F80B4); }
PPC_FUNC_IMPL(__imp__sub_825C39D8) {
  rex::ppc::Call(ctx, base, sub_822146E0, main_game::kOnlineFlowObject);
}
