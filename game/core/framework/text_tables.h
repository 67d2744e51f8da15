// The language text tables: two table slots of the start-up loader record (`StartupLoader`,
// guest 0x82825BD0; main_game::TextTableObject is the same record), the load step that reads a
// language file into a slot's region and relocates it, and the current language.
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"
#include "rex/memory/field.h"

namespace framework {

using StartupLoader = main_game::TextTableObject;
using LoaderRef = rex::GuestRef<StartupLoader>;
struct TextTable;  // a relocated language file

constexpr rex::Field<StartupLoader, uint32_t> kTextSlot[2] = {{8}, {12}};
constexpr rex::Field<StartupLoader, uint32_t> kTextTail[2] = {{16}, {20}};
constexpr rex::Field<StartupLoader, uint32_t> kFontWord{28};  // font of the unreadable-disc notice
constexpr rex::Field<StartupLoader, int32_t> kLanguageSetting{48};  // 0..13, 14 = console's choice
constexpr rex::Field<StartupLoader, uint8_t> kTextLoadDone{53};     // the file reader's byte
constexpr rex::Field<StartupLoader, uint32_t> kTextLoadState{64};   // 0 idle, 1 loading, 2 done
constexpr int32_t kLanguageFromConsole = 14;

constexpr uint32_t kCurrentLanguage = 0x82825BCC;  // u32: the language code in use

constexpr rex::Field<TextTable, int32_t> kTextCount{8};
constexpr rex::Field<TextTable, uint32_t> kTextEntries{12};  // entry-offset array

// Image data of the tables: per slot i the path format, region code and tail size; per language
// code the file suffix; the answer of a lookup that finds nothing.
constexpr uint32_t kSlotPathFormats = 0x82012F60;
constexpr uint32_t kSlotRegionCodes = 0x82012F68;
constexpr uint32_t kSlotTailSizes = 0x82012F70;
constexpr uint32_t kLanguageSuffixes = 0x82012FA0;
constexpr uint32_t kMissingText = 0x82012FD8;

}  // namespace framework
