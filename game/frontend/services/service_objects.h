// The front-end services: one small runtime object per area of the front end (kind 37), made by
// the front-end service table on first use and published to the menu movies under its name.
// Beside each class sits its data slot, the guest address of the record its natives act on.
#pragma once

#include <array>
#include <cstdint>

#include "rex/memory/field.h"

namespace front_end_services {

// `FrontEndService` (16 bytes from the object heap): class table, header word, the address of
// its member table (a 20-byte MovieHashTable of the general heap, 0 when none could be had) and
// a copy of the runtime word pim::kNextObjectSize.
struct FrontEndService;
constexpr uint32_t kFrontEndServiceSize = 16;
constexpr rex::Field<FrontEndService, uint32_t> kServiceMembers{8};
constexpr rex::Field<FrontEndService, uint32_t> kServiceRuntimeWord{12};
constexpr uint32_t kServiceKind = 37;

// `ServiceKindInfo`: two image words per class; word 0 is what the class's static getter answers,
// word 1 the capacity of its member table.
struct ServiceKindInfo;
// `ServiceDataSlot`: one word per class in 0x82A52260..0x82A52770, the record its natives act on;
// 0 from construction until the class's setter stores one. (Also called ServiceTargetPointer,
// the screen context word and the instance word.)
struct ServiceDataSlot;

struct ServiceClass {
  uint32_t kind_info;    // ServiceKindInfo word 0
  uint32_t class_table;  // its class table in the image
  uint32_t data_slot;    // its ServiceDataSlot
};
constexpr uint32_t kServiceClassCount = 28;
// By index of the front-end service table; index 10 has no class.
constexpr std::array<ServiceClass, kServiceClassCount> kServiceClasses = {{
    {0x825F62D4, 0x8202D8C8, 0x82A522F4},  // 0
    {0x825F6140, 0x8202D7B8, 0x82A52268},  // 1
    {0x825F6158, 0x8202D800, 0x82A52288},  // 2
    {0x825F62CC, 0x8202D880, 0x82A522A0},  // 3
    {0x825F6740, 0x8202DE20, 0x82A5263C},  // 4
    {0x825F662C, 0x8202DC70, 0x82A52540},  // 5
    {0x825F65A4, 0x8202DBE0, 0x82A524EC},  // 6
    {0x825F65D8, 0x8202DC28, 0x82A5250C},  // 7: the online flow interface word
    {0x825F6750, 0x8202DEC8, 0x82A526B4},  // 8
    {0x825F6748, 0x8202DE68, 0x82A52668},  // 9
    {0, 0, 0},                             // 10
    {0x825F668C, 0x8202DDD8, 0x82A52608},  // 11
    {0x825F6644, 0x8202DCB8, 0x82A52558},  // 12
    {0x825F664C, 0x8202DD00, 0x82A52568},  // 13: the soundtrack record's holder
    {0x825F6654, 0x8202DD48, 0x82A525D8},  // 14
    {0x825F6758, 0x8202DF10, 0x82A52704},  // 15
    {0x825F659C, 0x8202DB98, 0x82A524BC},  // 16
    {0x825F6674, 0x8202DD90, 0x82A525E4},  // 17: stored by the online flow itself
    {0x825F62DC, 0x8202D910, 0x82A522FC},  // 18
    {0x825F6364, 0x8202D958, 0x82A52304},  // 19
    {0x825F64D0, 0x8202DA30, 0x82A523C4},  // 20
    {0x825F6540, 0x8202DB08, 0x82A52470},  // 21
    {0x825F63E4, 0x8202D9A0, 0x82A52358},  // 22
    {0x825F6530, 0x8202DAC0, 0x82A52260},  // 23
    {0x825F64D8, 0x8202DA78, 0x82A52444},  // 24
    {0x825F63EC, 0x8202D9E8, 0x82A523A4},  // 25
    {0x825F656C, 0x8202DB50, 0x82A52264},  // 26
    {0x825F67D8, 0x8202DF58, 0x82A52758},  // 27
}};

// The capacity word of a class's ServiceKindInfo.
constexpr uint32_t CapacityWord(const ServiceClass& c) { return c.kind_info + 4; }
constexpr uint32_t ServiceDataSlotOf(uint32_t index) { return kServiceClasses[index].data_slot; }

}  // namespace front_end_services
