// Start values of the HUD layout floats and the class tables of the HUD object arrays. Most
// floats derive from the scale at 0x82A50140, which an earlier row computes.
#include "game/core/globals/initialiser_families.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
constexpr uint32_t kEmptyMemberFunction = 0x8212BB98;
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C1CB8) { StoreDifference(base, 0x82A520B0, 0x825F4B90, 0x8202BC24); }
PPC_FUNC_IMPL(__imp__sub_825C1CD8) { StoreDifference(base, 0x82A50DC0, 0x825F4B94, 0x8202BB50); }
PPC_FUNC_IMPL(__imp__sub_825C1D30) { StoreProduct(base, 0x82A51064, 0x825F4B94, 0x8200FD88); }
PPC_FUNC_IMPL(__imp__sub_825C1D50) { StoreDifference(base, 0x82A500C4, 0x825F4B94, 0x82A51064); }
PPC_FUNC_IMPL(__imp__sub_825C1D70) { StoreQuotient(base, 0x82A50DB0, 0x82000B34, 0x825F4BA4); }
// The product minus the constant in one fused step: the scale that most HUD rows below read.
PPC_FUNC_IMPL(__imp__sub_825C1D90) {
  StoreFloat(base, 0x82A50140,
             FusedMultiplySubtract(F(base, 0x825F4B90), F(base, 0x820063D4), F(base, 0x8202BC24)));
}
PPC_FUNC_IMPL(__imp__sub_825C1DB8) { CopyFloat(base, 0x825F4BA8, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1DD0) { StoreQuotient(base, 0x825F4BB0, 0x82000B34, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1E10) { StoreProduct(base, 0x82A51BD8, 0x82A50140, 0x8202BBAC); }
PPC_FUNC_IMPL(__imp__sub_825C1E50) { StoreQuotient(base, 0x82A50EA4, 0x8202C398, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1E70) { StoreQuotient(base, 0x82A50DC8, 0x82009594, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1E90) { StoreQuotient(base, 0x82A5024C, 0x8200F9DC, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1EB0) { StoreQuotient(base, 0x82A51FE0, 0x8202C230, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1ED0) { StoreQuotient(base, 0x82A504A8, 0x8202BF18, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1F10) { StoreQuotient(base, 0x82A51EB4, 0x8200F9A4, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1F50) { StoreQuotient(base, 0x82A502F8, 0x8202BC80, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1F70) { StoreQuotient(base, 0x82A51ECC, 0x8200FDC0, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1F90) { StoreQuotient(base, 0x82A51EE0, 0x82000B30, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C2010) { StoreQuotient(base, 0x82A51BB0, 0x8202BC9C, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C2030) { StoreQuotient(base, 0x82A4F0E0, 0x8202C7B4, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C20B0) { StoreSum(base, 0x82A50200, 0x825F4D6C, 0x8202C4D4); }
PPC_FUNC_IMPL(__imp__sub_825C20D8) { CopyFloat(base, 0x82A51ED8, 0x825F4D70); }
PPC_FUNC_IMPL(__imp__sub_825C20F0) {
  StoreQuotient(base, 0x82A50620, 0x82000B34, 0x825F4D90);
  StoreQuotient(base, 0x82A50624, 0x82000B34, 0x825F4D94);
}
PPC_FUNC_IMPL(__imp__sub_825C2140) {
  StoreFloat(base, 0x82A51048, (F(base, 0x82000B34) - F(base, 0x825F4DA8)) * F(base, 0x820063D4));
}
PPC_FUNC_IMPL(__imp__sub_825C2170) { StoreDifference(base, 0x82A50654, 0x82000B34, 0x82A51048); }
PPC_FUNC_IMPL(__imp__sub_825C21C0) { StoreDifference(base, 0x82A50DB8, 0x82000B34, 0x82A500C8); }
PPC_FUNC_IMPL(__imp__sub_825C21E0) { StoreQuotient(base, 0x82A50558, 0x82000B34, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C2200) { StoreQuotient(base, 0x825F4DF0, 0x8202C44C, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C2220) {
  StoreFloat(base, 0x825F4DF8, F(base, 0x8202BC68) / F(base, 0x82A50140) + F(base, 0x82000B34));
}
// Raw 8-byte copies, byte order kept.
PPC_FUNC_IMPL(__imp__sub_825C2250) {
  Copy8(base, 0x82A4F0B8, 0x82A4F060);
  Copy8(base, 0x82A4F0C0, 0x825F4E60);
}
PPC_FUNC_IMPL(__imp__sub_825C2318) { CopyFloat(base, 0x82A50DCC, 0x82A503D8); }
PPC_FUNC_IMPL(__imp__sub_825C2330) { CopyFloat(base, 0x82A51EAC, 0x82A503D8); }
// One minus (one over the scale) times the factor, the multiply-subtract fused.
PPC_FUNC_IMPL(__imp__sub_825C2360) {
  const float inverse = F(base, 0x82000B34) / F(base, 0x82A503D8);
  StoreFloat(base, 0x82A51E0C,
             FusedSubtractProduct(F(base, 0x82000B34), inverse, F(base, 0x820063D4)));
}
PPC_FUNC_IMPL(__imp__sub_825C2390) {
  const float inverse = F(base, 0x82000B34) / F(base, 0x82A503D8);
  StoreFloat(base, 0x82A51060,
             FusedSubtractProduct(F(base, 0x82000B34), inverse, F(base, 0x8202C4E0)));
}
// A blend between two constants: the difference rounded, then scaled and added in one step.
PPC_FUNC_IMPL(__imp__sub_825C23C0) {
  const float span = F(base, 0x825F4F94) - F(base, 0x825F4F90);
  StoreFloat(base, 0x82A51BB4, FusedMultiplyAdd(span, F(base, 0x8202BFD0), F(base, 0x825F4F90)));
}
PPC_FUNC_IMPL(__imp__sub_825C24B8) { StoreProduct(base, 0x82A4F0DC, 0x825F4B90, 0x82010C2C); }
PPC_FUNC_IMPL(__imp__sub_825C24D8) { CopyFloat(base, 0x825F5008, 0x825F4B90); }
PPC_FUNC_IMPL(__imp__sub_825C2540) { StoreDifference(base, 0x82A512FC, 0x82000B34, 0x825F5010); }
PPC_FUNC_IMPL(__imp__sub_825C2560) { StoreFloat(base, 0x82A504AC, -F(base, 0x825F5068)); }
PPC_FUNC_IMPL(__imp__sub_825C2578) { StoreSum(base, 0x82A51058, 0x825F5078, 0x82000B34); }
PPC_FUNC_IMPL(__imp__sub_825C2598) { StoreSum(base, 0x82A50DB4, 0x82A51058, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C25B8) { StoreSum(base, 0x82A4F0CC, 0x82A50DB4, 0x8200F970); }
PPC_FUNC_IMPL(__imp__sub_825C2618) { StoreWordEvery(base, 0x82A4F2C0, 1792, 2, 0x8202C728); }
PPC_FUNC_IMPL(__imp__sub_825C2638) { StoreWordEvery(base, 0x82A50DD0, 104, 2, 0x8202C518); }
PPC_FUNC_IMPL(__imp__sub_825C2658) { StoreWordEvery(base, 0x82A51BDC, 64, 2, 0x8202C524); }
PPC_FUNC_IMPL(__imp__sub_825C2678) { StoreWordEvery(base, 0x82A51F00, 112, 2, 0x8202C530); }
// Class tables of the two elements; each element's two 56-byte members go through the array
// iterator with an empty member function.
PPC_FUNC_IMPL(__imp__sub_825C2698) {
  for (uint32_t element : {0x82A50BD0u, 0x82A50CC0u}) {
    StoreWord(base, element, 0x8202C6C8);
    ConstructArray(ctx, base, element + 32, 56, 2, kEmptyMemberFunction);
  }
}
PPC_FUNC_IMPL(__imp__sub_825C26F0) { StoreWordEvery(base, 0x82A5107C, 316, 2, 0x8202C53C); }
PPC_FUNC_IMPL(__imp__sub_825C2730) { StoreWordEvery(base, 0x82A51C60, 136, 2, 0x8202C554); }
PPC_FUNC_IMPL(__imp__sub_825C2770) { StoreWordEvery(base, 0x82A50660, 696, 2, 0x8202C56C); }
PPC_FUNC_IMPL(__imp__sub_825C2790) { StoreWordEvery(base, 0x82A50F08, 88, 2, 0x8202C578); }
PPC_FUNC_IMPL(__imp__sub_825C27B0) { StoreWordEvery(base, 0x82A50FB8, 72, 2, 0x8202C584); }
