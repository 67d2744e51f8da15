// Derived float constants of the game's modules: each initialiser computes one float (or copies
// a run of them) from constants of the game data, before main. Rows that read a global rely on
// the initialiser that sets it running earlier.
#include "game/core/globals/initialiser_families.h"
#include "skarvel_pch.h"

using namespace globals;

PPC_FUNC_IMPL(__imp__sub_825C0510) { StoreProduct(base, 0x826B11C0, 0x825E0AC8, 0x82000A1C); }
PPC_FUNC_IMPL(__imp__sub_825C0590) { StoreDifference(base, 0x826B11AC, 0x825E0B24, 0x82000AC4); }
PPC_FUNC_IMPL(__imp__sub_825C05B0) { CopyFloat(base, 0x826B11A4, 0x825E0B2C); }
PPC_FUNC_IMPL(__imp__sub_825C05C8) { StoreProduct(base, 0x826B11B4, 0x825E0B24, 0x82000AD0); }
PPC_FUNC_IMPL(__imp__sub_825C05E8) { StoreProduct(base, 0x826B11B0, 0x825E0B24, 0x82000AD4); }
PPC_FUNC_IMPL(__imp__sub_825C0608) { StoreDifference(base, 0x826B11A0, 0x825E0B24, 0x826B11B0); }
PPC_FUNC_IMPL(__imp__sub_825C0628) { StoreQuotient(base, 0x826B11A8, 0x82000B34, 0x825E0B34); }
PPC_FUNC_IMPL(__imp__sub_825C0648) { StoreProduct(base, 0x826B11E4, 0x825E0BD8, 0x82000B80); }
PPC_FUNC_IMPL(__imp__sub_825C0668) { StoreProduct(base, 0x826B11E0, 0x825E0BD8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0688) { StoreProduct(base, 0x826B1204, 0x825E0C68, 0x82002BB0); }
PPC_FUNC_IMPL(__imp__sub_825C06C8) { StoreProduct(base, 0x826B1224, 0x825E0D28, 0x82003794); }
PPC_FUNC_IMPL(__imp__sub_825C06E8) { StoreProduct(base, 0x826B1220, 0x825E0D28, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0728) { StoreProduct(base, 0x826B1240, 0x825E0DE8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0748) { StoreProduct(base, 0x826B1264, 0x825E0EA8, 0x82006384); }
PPC_FUNC_IMPL(__imp__sub_825C0768) { StoreProduct(base, 0x826B1260, 0x825E0EA8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0828) { StoreProduct(base, 0x826B12C0, 0x825E10E8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0848) { StoreProduct(base, 0x826B12E4, 0x825E11A8, 0x8200CABC); }
PPC_FUNC_IMPL(__imp__sub_825C0888) { StoreProduct(base, 0x826B131C, 0x825E13A8, 0x8200CB5C); }
PPC_FUNC_IMPL(__imp__sub_825C08A8) { StoreProduct(base, 0x826B1314, 0x825E13A8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C08C8) { StoreSum(base, 0x826B1318, 0x825E13E4, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C08E8) { StoreDifference(base, 0x826B1320, 0x825E1400, 0x8200CBF0); }
PPC_FUNC_IMPL(__imp__sub_825C0908) { StoreDifference(base, 0x826B1308, 0x825E1404, 0x8200CC04); }
PPC_FUNC_IMPL(__imp__sub_825C0940) { StoreProduct(base, 0x826B1310, 0x825E1404, 0x8200CC10); }
PPC_FUNC_IMPL(__imp__sub_825C0960) { StoreProduct(base, 0x826B130C, 0x825E1404, 0x8200CC14); }
PPC_FUNC_IMPL(__imp__sub_825C0980) { StoreDifference(base, 0x826B1300, 0x825E1404, 0x826B130C); }
PPC_FUNC_IMPL(__imp__sub_825C09A0) { StoreProduct(base, 0x826B13BC, 0x825E15F8, 0x8200CDB0); }
PPC_FUNC_IMPL(__imp__sub_825C09C0) { StoreProduct(base, 0x826B13B4, 0x825E15F8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0A00) { StoreDifference(base, 0x826B13C0, 0x825E1650, 0x8200CE44); }
PPC_FUNC_IMPL(__imp__sub_825C0A20) { StoreDifference(base, 0x826B13A8, 0x825E1654, 0x8200CE58); }
PPC_FUNC_IMPL(__imp__sub_825C0A58) { StoreProduct(base, 0x826B13B0, 0x825E1654, 0x8200CE64); }
PPC_FUNC_IMPL(__imp__sub_825C0A78) { StoreProduct(base, 0x826B13AC, 0x825E1654, 0x8200CE68); }
PPC_FUNC_IMPL(__imp__sub_825C0A98) { StoreDifference(base, 0x826B13A0, 0x825E1654, 0x826B13AC); }
PPC_FUNC_IMPL(__imp__sub_825C0AB8) { StoreProduct(base, 0x826B1400, 0x825E1838, 0x8200CEBC); }
PPC_FUNC_IMPL(__imp__sub_825C0B58) { CopyFloat(base, 0x826B13E4, 0x825E1898); }
PPC_FUNC_IMPL(__imp__sub_825C0BF0) { StoreProduct(base, 0x826B1440, 0x825E1A78, 0x8200CFCC); }
PPC_FUNC_IMPL(__imp__sub_825C0C30) { StoreSum(base, 0x826B143C, 0x825E1AB4, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C0C50) { StoreDifference(base, 0x826B1444, 0x825E1AD0, 0x8200D060); }
PPC_FUNC_IMPL(__imp__sub_825C0C90) { CopyFloat(base, 0x826B1424, 0x825E1ADC); }
PPC_FUNC_IMPL(__imp__sub_825C0CA8) { StoreProduct(base, 0x826B1434, 0x825E1AD4, 0x8200D080); }
PPC_FUNC_IMPL(__imp__sub_825C0CC8) { StoreProduct(base, 0x826B1430, 0x825E1AD4, 0x8200D084); }
PPC_FUNC_IMPL(__imp__sub_825C0CE8) { StoreDifference(base, 0x826B1420, 0x825E1AD4, 0x826B1430); }
PPC_FUNC_IMPL(__imp__sub_825C0D08) { StoreQuotient(base, 0x826B1428, 0x82000B34, 0x825E1AE4); }
PPC_FUNC_IMPL(__imp__sub_825C0D28) { StoreProduct(base, 0x826B1480, 0x825E1CB8, 0x8200D0EC); }
PPC_FUNC_IMPL(__imp__sub_825C0D48) { StoreProduct(base, 0x826B1478, 0x825E1CB8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C0D68) { StoreSum(base, 0x826B147C, 0x825E1CF4, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C0D88) { StoreDifference(base, 0x826B1484, 0x825E1D0C, 0x8200D174); }
PPC_FUNC_IMPL(__imp__sub_825C0DC8) { CopyFloat(base, 0x826B1464, 0x825E1D18); }
PPC_FUNC_IMPL(__imp__sub_825C0DE0) { StoreProduct(base, 0x826B1474, 0x825E1D10, 0x8200D194); }
PPC_FUNC_IMPL(__imp__sub_825C0E00) { StoreProduct(base, 0x826B1470, 0x825E1D10, 0x8200D198); }
PPC_FUNC_IMPL(__imp__sub_825C0E40) { StoreQuotient(base, 0x826B1468, 0x82000B34, 0x825E1D24); }
PPC_FUNC_IMPL(__imp__sub_825C0E60) { StoreProduct(base, 0x8281E418, 0x825E2488, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C0E80) { StoreProduct(base, 0x8281E410, 0x825E2488, 0x8200D878); }
PPC_FUNC_IMPL(__imp__sub_825C0EA0) { StoreSum(base, 0x8281E414, 0x825E24C4, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C0EE0) { StoreDifference(base, 0x8281E250, 0x825E24E4, 0x8200D684); }
PPC_FUNC_IMPL(__imp__sub_825C0F18) { StoreProduct(base, 0x8281E274, 0x825E24E4, 0x820063D8); }
PPC_FUNC_IMPL(__imp__sub_825C0F38) { StoreProduct(base, 0x8281E26C, 0x825E24E4, 0x8200FD88); }
PPC_FUNC_IMPL(__imp__sub_825C0F58) { StoreDifference(base, 0x827A7DC0, 0x825E24E4, 0x8281E26C); }
PPC_FUNC_IMPL(__imp__sub_825C0F78) { StoreQuotient(base, 0x827A7DCC, 0x82000B34, 0x825E24F4); }
// Fused: the product is not rounded before the subtraction.
PPC_FUNC_IMPL(__imp__sub_825C1088) {
  StoreFloat(base, 0x827A7DC8,
             FusedSubtractProduct(F(base, 0x82009594), F(base, 0x825E6BC0), F(base, 0x825E6BC8)));
}
PPC_FUNC_IMPL(__imp__sub_825C10B0) { StoreProduct(base, 0x827A7DAC, 0x825E6BCC, 0x8200FA08); }
PPC_FUNC_IMPL(__imp__sub_825C10F0) { CopyFloat(base, 0x8281E278, 0x827A7DAC); }
PPC_FUNC_IMPL(__imp__sub_825C1108) { StoreSum(base, 0x8281E254, 0x8281E270, 0x8281E278); }
PPC_FUNC_IMPL(__imp__sub_825C1148) { StoreProduct(base, 0x828215F8, 0x825E7298, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C1168) { StoreSum(base, 0x828215FC, 0x825E72DC, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C1188) { StoreDifference(base, 0x82821604, 0x825E72F0, 0x8200F9A0); }
PPC_FUNC_IMPL(__imp__sub_825C11A8) { StoreDifference(base, 0x828215EC, 0x825E72F4, 0x8201170C); }
PPC_FUNC_IMPL(__imp__sub_825C11C8) { CopyFloat(base, 0x828215E4, 0x825E72FC); }
PPC_FUNC_IMPL(__imp__sub_825C11E0) { StoreProduct(base, 0x828215F4, 0x825E72F4, 0x82011718); }
PPC_FUNC_IMPL(__imp__sub_825C1200) { StoreProduct(base, 0x828215F0, 0x825E72F4, 0x8201171C); }
PPC_FUNC_IMPL(__imp__sub_825C1220) { StoreDifference(base, 0x828215E0, 0x825E72F4, 0x828215F0); }
PPC_FUNC_IMPL(__imp__sub_825C1240) { StoreQuotient(base, 0x828215E8, 0x82000B34, 0x825E7304); }
PPC_FUNC_IMPL(__imp__sub_825C12A0) { StoreSum(base, 0x828E3E1C, 0x825E808C, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C12C0) { StoreDifference(base, 0x828E3E24, 0x825E80A0, 0x8200F9A0); }
PPC_FUNC_IMPL(__imp__sub_825C1300) { CopyFloat(base, 0x82825DD4, 0x825E80AC); }
PPC_FUNC_IMPL(__imp__sub_825C1338) { StoreProduct(base, 0x828265D8, 0x825E80A4, 0x82012E70); }
PPC_FUNC_IMPL(__imp__sub_825C1378) { StoreQuotient(base, 0x828265D0, 0x82000B34, 0x825E80B4); }
PPC_FUNC_IMPL(__imp__sub_825C1450) { StoreProduct(base, 0x828E47FC, 0x825EC2A8, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C1470) { StoreSum(base, 0x828E4800, 0x825EC2E4, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C1490) { StoreDifference(base, 0x828E4808, 0x825EC300, 0x820178D4); }
PPC_FUNC_IMPL(__imp__sub_825C14B0) { StoreDifference(base, 0x828E47F0, 0x825EC304, 0x82017738); }
PPC_FUNC_IMPL(__imp__sub_825C14D0) { CopyFloat(base, 0x828E47E4, 0x825EC30C); }
PPC_FUNC_IMPL(__imp__sub_825C14E8) { StoreProduct(base, 0x828E47F8, 0x825EC304, 0x82017744); }
PPC_FUNC_IMPL(__imp__sub_825C1508) { StoreProduct(base, 0x828E47F4, 0x825EC304, 0x82017748); }
PPC_FUNC_IMPL(__imp__sub_825C1528) { StoreDifference(base, 0x828E47E0, 0x825EC304, 0x828E47F4); }
PPC_FUNC_IMPL(__imp__sub_825C1548) { StoreQuotient(base, 0x828E47EC, 0x82000B34, 0x825EC314); }
PPC_FUNC_IMPL(__imp__sub_825C15E0) { StoreDifference(base, 0x82A49B54, 0x825EF390, 0x8201BF88); }
PPC_FUNC_IMPL(__imp__sub_825C1620) { CopyFloat(base, 0x82922698, 0x825EF39C); }
PPC_FUNC_IMPL(__imp__sub_825C1638) { StoreProduct(base, 0x82A49310, 0x825EF394, 0x820063D8); }
PPC_FUNC_IMPL(__imp__sub_825C1678) { StoreDifference(base, 0x82921E90, 0x825EF394, 0x82A47EFC); }
PPC_FUNC_IMPL(__imp__sub_825C16B8) { StoreProduct(base, 0x82A49850, 0x825EF3B4, 0x8202A7B0); }
PPC_FUNC_IMPL(__imp__sub_825C16D8) {
  StoreFloat(base, 0x82A47EF4, (F(base, 0x82000B34) - F(base, 0x825EF3B0)) - F(base, 0x825EF3C0));
}
// Two rounded subtractions, then the product taken away in one fused step.
PPC_FUNC_IMPL(__imp__sub_825C1708) {
  const float d = (F(base, 0x82000B34) - F(base, 0x825EF3C4)) - F(base, 0x825EF3C0);
  StoreFloat(base, 0x82A49B50, FusedSubtractProduct(d, F(base, 0x825EF3BC), F(base, 0x8200FA08)));
}
PPC_FUNC_IMPL(__imp__sub_825C1748) { StoreSum(base, 0x82A48940, 0x825EF3E0, 0x8200F970); }
PPC_FUNC_IMPL(__imp__sub_825C1768) { StoreSum(base, 0x829230B0, 0x82A48940, 0x8200F970); }
PPC_FUNC_IMPL(__imp__sub_825C17A8) { CopyFloat(base, 0x825F1890, 0x82A49318); }
PPC_FUNC_IMPL(__imp__sub_825C17C0) { CopyFloats(base, 0x829230A0, 0x825EF440, 4); }
PPC_FUNC_IMPL(__imp__sub_825C17F8) { StoreQuotient(base, 0x82A4983C, 0x82000B34, 0x825EF950); }
