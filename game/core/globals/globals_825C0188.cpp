// Start values of the globals that the initialisers from 0x825C0188 to 0x825C0FF0 set: cleared
// records, a 16-byte copy and single floats computed from constants of the game data.
#include "game/core/globals/initialiser_families.h"
#include "skarvel_pch.h"

using namespace globals;

// Clears the record at 0x826B06C0; its exit function puts its class table back at the end.
PPC_FUNC_IMPL(__imp__sub_825C0188) {
  FillWords(base, 0x826B06C0, 39, 0);
  RegisterExit(ctx, base, 0x825C66E0);
}
PPC_FUNC_IMPL(__imp__sub_825C0208) { FillWords(base, 0x826B09A0, 6, 0); }
// Three runs of one record; the 8 bytes from 0x826B0A3C keep the image's values.
PPC_FUNC_IMPL(__imp__sub_825C0230) {
  FillWords(base, 0x826B0A28, 5, 0);
  FillWords(base, 0x826B0A44, 3, 0);
  StoreByte(base, 0x826B0A50, 0);
  StoreByte(base, 0x826B0A51, 0);
}
PPC_FUNC_IMPL(__imp__sub_825C0448) { FillWords(base, 0x826B1058, 27, 0); }
PPC_FUNC_IMPL(__imp__sub_825C0490) { FillWords(base, 0x826B10F0, 28, 0); }
PPC_FUNC_IMPL(__imp__sub_825C0530) { StoreProduct(base, 0x826B11B8, 0x825E0AC8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0550) { StoreSum(base, 0x826B11BC, 0x825E0B0C, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C0570) { StoreDifference(base, 0x826B11C4, 0x825E0B20, 0x82000A88); }
PPC_FUNC_IMPL(__imp__sub_825C06A8) { StoreProduct(base, 0x826B1200, 0x825E0C68, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0708) { StoreProduct(base, 0x826B1244, 0x825E0DE8, 0x820045E8); }
PPC_FUNC_IMPL(__imp__sub_825C0788) { StoreProduct(base, 0x826B1284, 0x825E0F68, 0x820064F0); }
PPC_FUNC_IMPL(__imp__sub_825C07A8) { StoreProduct(base, 0x826B1280, 0x825E0F68, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C07C8) { StoreProduct(base, 0x826B12A4, 0x825E1028, 0x82009E70); }
PPC_FUNC_IMPL(__imp__sub_825C07E8) { StoreProduct(base, 0x826B12A0, 0x825E1028, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0808) { StoreProduct(base, 0x826B12C4, 0x825E10E8, 0x8200B4C0); }
PPC_FUNC_IMPL(__imp__sub_825C0868) { StoreProduct(base, 0x826B12E0, 0x825E11A8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0928) { CopyFloat(base, 0x826B1304, 0x825E140C); }
PPC_FUNC_IMPL(__imp__sub_825C09E0) { StoreSum(base, 0x826B13B8, 0x825E1634, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C0A40) { CopyFloat(base, 0x826B13A4, 0x825E165C); }
PPC_FUNC_IMPL(__imp__sub_825C0AD8) { StoreProduct(base, 0x826B13F8, 0x825E1838, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0AF8) { StoreSum(base, 0x826B13FC, 0x825E1874, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C0B18) { StoreDifference(base, 0x826B1404, 0x825E188C, 0x8200CF44); }
PPC_FUNC_IMPL(__imp__sub_825C0B38) { StoreDifference(base, 0x826B13EC, 0x825E1890, 0x8200CF58); }
PPC_FUNC_IMPL(__imp__sub_825C0B70) { StoreProduct(base, 0x826B13F4, 0x825E1890, 0x8200CF64); }
PPC_FUNC_IMPL(__imp__sub_825C0B90) { StoreProduct(base, 0x826B13F0, 0x825E1890, 0x8200CF68); }
PPC_FUNC_IMPL(__imp__sub_825C0BB0) { StoreDifference(base, 0x826B13E0, 0x825E1890, 0x826B13F0); }
PPC_FUNC_IMPL(__imp__sub_825C0BD0) { StoreQuotient(base, 0x826B13E8, 0x82000B34, 0x825E18A4); }
PPC_FUNC_IMPL(__imp__sub_825C0C10) { StoreProduct(base, 0x826B1438, 0x825E1A78, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0C70) { StoreDifference(base, 0x826B142C, 0x825E1AD4, 0x8200D074); }
PPC_FUNC_IMPL(__imp__sub_825C0DA8) { StoreDifference(base, 0x826B146C, 0x825E1D10, 0x8200D188); }
PPC_FUNC_IMPL(__imp__sub_825C0E20) { StoreDifference(base, 0x826B1460, 0x825E1D10, 0x826B1470); }
PPC_FUNC_IMPL(__imp__sub_825C0EC0) { StoreDifference(base, 0x8281E41C, 0x825E24E0, 0x8200F9A0); }
PPC_FUNC_IMPL(__imp__sub_825C0F00) { CopyFloat(base, 0x827A7DC4, 0x825E24EC); }
PPC_FUNC_IMPL(__imp__sub_825C0F98) { StoreProduct(base, 0x8281E268, 0x825E205C, 0x825E205C); }
PPC_FUNC_IMPL(__imp__sub_825C0FB0) { StoreProduct(base, 0x8281E27C, 0x825E2060, 0x825E2060); }
PPC_FUNC_IMPL(__imp__sub_825C0FC8) {
  Copy8(base, 0x827A7DB0, 0x825E6B20);
  Copy8(base, 0x827A7DB8, 0x825E6B28);
}
PPC_FUNC_IMPL(__imp__sub_825C0FF0) { StoreDifference(base, 0x8281E260, 0x825E6BB0, 0x8200D6F0); }
