// Start values of the HUD globals: floats of the HUD draw and element code, fields of records
// the game image holds, and the class tables of three small object arrays.
#include "game/core/globals/initialiser_families.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
// Fields at +0 and +8 = the step; fields at +16 and +24 = the offset plus the step (the words
// between them are left alone).
void StoreSpacedPairs(uint8_t* base, uint32_t first, uint32_t step, uint32_t offset) {
  CopyFloat(base, first, step);
  CopyFloat(base, first + 8, step);
  StoreSum(base, first + 16, offset, step);
  StoreSum(base, first + 24, offset, step);
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C2830) { StoreWordEvery(base, 0x82A51E20, 68, 2, 0x8202C5B4); }
PPC_FUNC_IMPL(__imp__sub_825C2850) { StoreWordEvery(base, 0x82A51D70, 72, 2, 0x8202C5C0); }
PPC_FUNC_IMPL(__imp__sub_825C2890) { StoreWordEvery(base, 0x82A50EA8, 44, 2, 0x8202C5D8); }
PPC_FUNC_IMPL(__imp__sub_825C2908) {
  StoreFloat(base, 0x82A520B4, (F(base, 0x8202BBE4) - F(base, 0x825F5AC4)) - F(base, 0x82010C4C));
}
PPC_FUNC_IMPL(__imp__sub_825C2938) { StoreProduct(base, 0x82A51EEC, 0x82A520B4, 0x820063D4); }
PPC_FUNC_IMPL(__imp__sub_825C2958) { CopyFloat(base, 0x82A50304, 0x825F5B08); }
PPC_FUNC_IMPL(__imp__sub_825C2990) { StoreSum(base, 0x82A50648, 0x825F5B10, 0x82A51054); }
PPC_FUNC_IMPL(__imp__sub_825C29B0) { StoreSum(base, 0x82A51E00, 0x825F5B14, 0x82A50648); }
PPC_FUNC_IMPL(__imp__sub_825C29D0) { CopyFloat(base, 0x82A520AC, 0x82A50648); }
PPC_FUNC_IMPL(__imp__sub_825C29E8) { CopyFloat(base, 0x82A50634, 0x825F5B18); }
PPC_FUNC_IMPL(__imp__sub_825C2A00) { StoreSum(base, 0x82A50630, 0x825F5B1C, 0x82A50634); }
PPC_FUNC_IMPL(__imp__sub_825C2A20) { StoreSum(base, 0x82A50650, 0x825F5B20, 0x82A50630); }
PPC_FUNC_IMPL(__imp__sub_825C2A60) { StoreDifference(base, 0x82A50640, 0x82A51E00, 0x825F5B28); }
PPC_FUNC_IMPL(__imp__sub_825C2A98) { StoreProduct(base, 0x82A503C8, 0x825F4B90, 0x8202C4E0); }
PPC_FUNC_IMPL(__imp__sub_825C2B00) { CopyFloat(base, 0x82A503DC, 0x825F5B30); }
PPC_FUNC_IMPL(__imp__sub_825C2B18) { StoreDifference(base, 0x82A5063C, 0x82A51E00, 0x82A51074); }
PPC_FUNC_IMPL(__imp__sub_825C2B38) { CopyFloat(base, 0x82A5064C, 0x82A51E00); }
PPC_FUNC_IMPL(__imp__sub_825C2B50) { CopyFloat(base, 0x82A50F04, 0x825F5B34); }
PPC_FUNC_IMPL(__imp__sub_825C2B88) { StoreSum(base, 0x82A51E14, 0x825F5B3C, 0x82A50638); }
PPC_FUNC_IMPL(__imp__sub_825C2BA8) { StoreSum(base, 0x82A50644, 0x825F5B40, 0x82A51E14); }
PPC_FUNC_IMPL(__imp__sub_825C2BE0) { CopyFloat(base, 0x82A51C5C, 0x825F5B44); }
PPC_FUNC_IMPL(__imp__sub_825C2BF8) { StoreDifference(base, 0x82A51068, 0x82A50644, 0x825F5B48); }
PPC_FUNC_IMPL(__imp__sub_825C2C18) { CopyFloat(base, 0x82A50554, 0x82A50644); }
PPC_FUNC_IMPL(__imp__sub_825C2C30) { StoreProduct(base, 0x82A51EC8, 0x825F5B58, 0x8200FA08); }
PPC_FUNC_IMPL(__imp__sub_825C2C50) { StoreDifference(base, 0x82A5065C, 0x82A50304, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C2CD8) { CopyFloat(base, 0x82A4F0A0, 0x825F5C38); }
PPC_FUNC_IMPL(__imp__sub_825C2CF0) {
  StoreFloat(base, 0x825F5C40,
             FusedMultiplyAdd(F(base, 0x825F5C38), F(base, 0x8202C4D4), F(base, 0x8200FDC0)));
}
PPC_FUNC_IMPL(__imp__sub_825C2D30) { StoreSum(base, 0x82A51EC0, 0x825F5C54, 0x82A504B0); }
PPC_FUNC_IMPL(__imp__sub_825C2D50) { StoreSum(base, 0x82A51050, 0x825F5C58, 0x82A51EC0); }
PPC_FUNC_IMPL(__imp__sub_825C2DA8) {
  CopyFloat(base, 0x82A51ED0, 0x825F5C88);
  CopyFloat(base, 0x82A51ED4, 0x825F5C8C);
}
PPC_FUNC_IMPL(__imp__sub_825C2E18) { StoreSum(base, 0x82A51EB0, 0x825F5CA4, 0x82A50550); }
PPC_FUNC_IMPL(__imp__sub_825C2E38) { StoreSum(base, 0x82A520B8, 0x82A512F4, 0x82A51EB0); }
PPC_FUNC_IMPL(__imp__sub_825C2E58) { StoreProduct(base, 0x82A51E04, 0x825F4B90, 0x820063D4); }
PPC_FUNC_IMPL(__imp__sub_825C2E78) { CopyFloat(base, 0x82A51EB8, 0x825F4B90); }
PPC_FUNC_IMPL(__imp__sub_825C2E90) { CopyFloat(base, 0x825F5CA8, 0x82A51E04); }
PPC_FUNC_IMPL(__imp__sub_825C2EA8) { StoreQuotient(base, 0x82A51E08, 0x8202BF18, 0x825F5CB8); }
PPC_FUNC_IMPL(__imp__sub_825C2EC8) { StoreQuotient(base, 0x82A500CC, 0x8202C398, 0x825F5CBC); }
PPC_FUNC_IMPL(__imp__sub_825C2F08) { StoreQuotient(base, 0x82A51E1C, 0x8202C230, 0x825F5CBC); }
// Four floats of the record at 0x825F5CC0; the fields between them keep the image's values.
PPC_FUNC_IMPL(__imp__sub_825C2F48) { StoreSpacedPairs(base, 0x825F5CD4, 0x82A51E08, 0x82A51FE8); }
PPC_FUNC_IMPL(__imp__sub_825C2FB8) { StoreQuotient(base, 0x82A4F0B0, 0x8202C398, 0x825F5D00); }
PPC_FUNC_IMPL(__imp__sub_825C2FF8) { StoreQuotient(base, 0x82A504A0, 0x8202C398, 0x825F5DAC); }
PPC_FUNC_IMPL(__imp__sub_825C3018) { StoreQuotient(base, 0x82A5106C, 0x8202C398, 0x825F5DAC); }
PPC_FUNC_IMPL(__imp__sub_825C3038) { StoreQuotient(base, 0x82A5104C, 0x8201342C, 0x825F5DA8); }
// Four floats of the record at 0x825F5DB0, built like those of 0x825F5CC0.
PPC_FUNC_IMPL(__imp__sub_825C3078) { StoreSpacedPairs(base, 0x825F5DC4, 0x82A50658, 0x82A51EE8); }
// Two 16-byte copies, each as two 8-byte halves.
PPC_FUNC_IMPL(__imp__sub_825C30A8) {
  Copy8(base, 0x825F5FB0, 0x825F4E70);
  Copy8(base, 0x825F5FB8, 0x825F4E78);
  Copy8(base, 0x825F5FC0, 0x825F5F40);
  Copy8(base, 0x825F5FC8, 0x825F5F48);
}
PPC_FUNC_IMPL(__imp__sub_825C30F0) { StoreSum(base, 0x82A51EE4, 0x825F5FE0, 0x82000B34); }
PPC_FUNC_IMPL(__imp__sub_825C3110) { StoreSum(base, 0x82A504B4, 0x825F6058, 0x8200FDC0); }
PPC_FUNC_IMPL(__imp__sub_825C3130) { CopyFloat(base, 0x825F6060, 0x82A504B4); }
PPC_FUNC_IMPL(__imp__sub_825C31B0) { CopyFloat(base, 0x82A500C0, 0x825F60DC); }
PPC_FUNC_IMPL(__imp__sub_825C31C8) { StoreSum(base, 0x825F60EC, 0x825F60D8, 0x8202C6F4); }
PPC_FUNC_IMPL(__imp__sub_825C31F0) { StoreProduct(base, 0x82A5062C, 0x825F60E0, 0x8200FA08); }
