// Start values of the camera floats and neighbouring floats, and construction of the world data
// block.
#include "game/core/globals/initialiser_families.h"
#include "game/core/main_game_object.h"
#include "skarvel_pch.h"

using namespace globals;

PPC_FUNC_IMPL(__imp__sub_825C43C8) { StoreProduct(base, 0x82AB1E24, 0x8268E4F8, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C43E8) { StoreProduct(base, 0x82AB1E1C, 0x8268E4F8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C4428) { StoreDifference(base, 0x82AB1E28, 0x8268E550, 0x820439BC); }
PPC_FUNC_IMPL(__imp__sub_825C4480) { StoreProduct(base, 0x82AB1E18, 0x8268E554, 0x82043A04); }
PPC_FUNC_IMPL(__imp__sub_825C44A0) { StoreProduct(base, 0x82AB1E14, 0x8268E554, 0x82043A08); }
PPC_FUNC_IMPL(__imp__sub_825C44E0) { StoreQuotient(base, 0x82AB1E08, 0x82000B34, 0x8268E564); }
PPC_FUNC_IMPL(__imp__sub_825C5E78) { StoreSum(base, 0x82AB2048, 0x82695124, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C5E98) { StoreDifference(base, 0x82AB2054, 0x82695140, 0x8200F9A0); }
PPC_FUNC_IMPL(__imp__sub_825C5EB8) { StoreDifference(base, 0x82AB202C, 0x82695144, 0x820444A4); }
PPC_FUNC_IMPL(__imp__sub_825C5ED8) { CopyFloat(base, 0x82AB2018, 0x8269514C); }
PPC_FUNC_IMPL(__imp__sub_825C5EF0) { StoreProduct(base, 0x82AB2038, 0x82695144, 0x820063D8); }
PPC_FUNC_IMPL(__imp__sub_825C5F30) { StoreDifference(base, 0x82AB2010, 0x82695144, 0x82AB2034); }
PPC_FUNC_IMPL(__imp__sub_825C5F50) { StoreQuotient(base, 0x82AB2028, 0x82000B34, 0x82695154); }
PPC_FUNC_IMPL(__imp__sub_825C5F70) { StoreQuotient(base, 0x82AB2040, 0x82000B34, 0x826951B4); }
PPC_FUNC_IMPL(__imp__sub_825C5F90) { StoreProduct(base, 0x82AB2024, 0x82694E54, 0x82694E54); }
PPC_FUNC_IMPL(__imp__sub_825C5FA8) { StoreSum(base, 0x82AB2020, 0x8201790C, 0x8202C4F4); }
PPC_FUNC_IMPL(__imp__sub_825C5FC8) { CopyFloat(base, 0x82AB2044, 0x82AB2020); }
PPC_FUNC_IMPL(__imp__sub_825C5FF8) { CopyFloat(base, 0x82AB2030, 0x82695820); }
PPC_FUNC_IMPL(__imp__sub_825C6050) { StoreProduct(base, 0x82D13070, 0x82695AD8, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C6090) { StoreSum(base, 0x82D1306C, 0x82695B1C, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C60F0) { CopyFloat(base, 0x82AB6F74, 0x82695B3C); }
PPC_FUNC_IMPL(__imp__sub_825C6108) { StoreProduct(base, 0x82D13064, 0x82695B34, 0x820063D8); }
PPC_FUNC_IMPL(__imp__sub_825C6128) { StoreProduct(base, 0x82D13060, 0x82695B34, 0x82044F00); }
PPC_FUNC_IMPL(__imp__sub_825C6168) { StoreQuotient(base, 0x82AB6F78, 0x82000B34, 0x82695B44); }
// The world data block (the race world's top-level record, with `RaceWorldState` inside).
PPC_FUNC_IMPL(__imp__sub_825C61B8) {
  rex::ppc::Call(ctx, base, sub_823470A8, main_game::kRaceWorld);
}
