// Start values of the online globals: floats of the login flow and the network session layer,
// and construction of the network session object.
#include "game/core/globals/initialiser_families.h"
#include "game/online/net_session_fields.h"
#include "skarvel_pch.h"

using namespace globals;

PPC_FUNC_IMPL(__imp__sub_825C38A0) { StoreProduct(base, 0x82A5C808, 0x825F8048, 0x82038490); }
PPC_FUNC_IMPL(__imp__sub_825C38C0) { StoreProduct(base, 0x82A5C800, 0x825F8048, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C38E0) { StoreSum(base, 0x82A5C804, 0x825F8084, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C3920) { StoreDifference(base, 0x82A5C7F4, 0x825F80A4, 0x82038584); }
PPC_FUNC_IMPL(__imp__sub_825C3940) { CopyFloat(base, 0x82A59E94, 0x825F80AC); }
PPC_FUNC_IMPL(__imp__sub_825C3978) { StoreProduct(base, 0x82A5C7F8, 0x825F80A4, 0x82038594); }
PPC_FUNC_IMPL(__imp__sub_825C3998) { StoreDifference(base, 0x82A59E90, 0x825F80A4, 0x82A5C7F8); }
PPC_FUNC_IMPL(__imp__sub_825C3A08) { StoreProduct(base, 0x82A5C884, 0x825F8318, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C3A48) { StoreSum(base, 0x82A5C888, 0x825F836C, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C3A88) { StoreProduct(base, 0x82A6682C, 0x825F8808, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C3AA8) { StoreSum(base, 0x82AA33D0, 0x825F8844, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C3AE8) { StoreDifference(base, 0x82A66820, 0x825F8864, 0x82039F7C); }
PPC_FUNC_IMPL(__imp__sub_825C3B08) { CopyFloat(base, 0x82A66814, 0x825F886C); }
PPC_FUNC_IMPL(__imp__sub_825C3B20) { StoreProduct(base, 0x82A66828, 0x825F8864, 0x82039F88); }
PPC_FUNC_IMPL(__imp__sub_825C3B40) { StoreProduct(base, 0x82A66824, 0x825F8864, 0x82039F8C); }
PPC_FUNC_IMPL(__imp__sub_825C3B80) { StoreQuotient(base, 0x82A6681C, 0x82000B34, 0x825F8874); }
// Constructs the network session; r3 is what the constructor answers.
PPC_FUNC_IMPL(__imp__sub_825C3BA0) {
  rex::ppc::Call(ctx, base, sub_8222CDD0, net_session::kNetSession);
}
// A whole word, not a float.
PPC_FUNC_IMPL(__imp__sub_825C3BB0) { CopyWord(base, 0x82A66818, 0x825F8784); }
