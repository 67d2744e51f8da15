// Start-up of the race world's tuning block: every word gets its initial value, then 71 of them
// are registered as named variables, each under its own name and group.
#include "game/world/racers/race_world_tuning.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kRegistryWord = 0x82D14EC0;  // the registry is at this word + 4
constexpr uint32_t kGroupWords = 0x825E1EDC;    // eight group texts
constexpr uint32_t kCommonText = 0x825E1EFC;    // the text common to every registration
constexpr uint32_t kZeroFloat = 0x82000B30;     // both range floats equal to it: no range
constexpr uint32_t kOneFloat = 0x82000B34;

enum Kind : uint8_t { kFloat, kInteger };

struct Variable {
  uint32_t offset, name, group;
  Kind kind;
  // Float words: the address of the image constant giving the initial value. Integer words:
  // the value itself.
  uint32_t initial;
};

// In registration order.
constexpr Variable kVariables[] = {
    {0, 0x8200F94C, 3, kFloat, 0x8200F9BC},   {4, 0x8200F930, 3, kFloat, 0x82000B34},
    {8, 0x8200F914, 3, kFloat, 0x8200F9A0},   {12, 0x8200F904, 3, kFloat, 0x8200F994},
    {16, 0x8200F8F4, 3, kFloat, 0x8200F990},  {20, 0x8200F8D4, 3, kFloat, 0x8202C4F0},
    {24, 0x8200F8B4, 3, kFloat, 0x8200D5D0},  {28, 0x8200F898, 3, kFloat, 0x8200F9B4},
    {32, 0x8200F878, 3, kFloat, 0x8200F9A4},  {36, 0x8200F868, 0, kFloat, 0x8200F9A4},
    {40, 0x8200F850, 0, kFloat, 0x8200F9A4},  {44, 0x8200F838, 0, kFloat, 0x8200F9A4},
    {48, 0x8200F820, 0, kFloat, 0x8200F9A4},  {52, 0x8200F804, 0, kFloat, 0x8200F9A4},
    {56, 0x8200F7E4, 0, kFloat, 0x8200F9A4},  {60, 0x8200F7C4, 1, kFloat, 0x8200F990},
    {64, 0x8200F7A4, 1, kFloat, 0x8200F9B0},  {68, 0x8200F780, 1, kFloat, 0x8200F9AC},
    {116, 0x8200F758, 1, kFloat, 0x8200F9A8}, {120, 0x8200F730, 1, kFloat, 0x820063D4},
    {72, 0x8200F718, 1, kFloat, 0x82000B30},  {76, 0x8200F6FC, 1, kFloat, 0x8200F99C},
    {80, 0x8200F6CC, 1, kFloat, 0x8200F998},  {84, 0x8200F6A0, 1, kFloat, 0x8200F9B8},
    {88, 0x8200F67C, 1, kFloat, 0x820063D4},  {92, 0x8200F660, 1, kFloat, 0x8200F990},
    {96, 0x8200F644, 1, kFloat, 0x8200D6F0},  {100, 0x8200F628, 1, kFloat, 0x8200F998},
    {104, 0x8200F60C, 1, kFloat, 0x8200F990}, {108, 0x8200F5F4, 1, kFloat, 0x8200F9A0},
    {112, 0x8200F5D4, 1, kFloat, 0x8200F9A4}, {124, 0x8200F5B0, 1, kFloat, 0x82000B34},
    {128, 0x8200F58C, 1, kFloat, 0x8200F990}, {132, 0x8200F568, 1, kFloat, 0x82009594},
    {136, 0x8200F544, 1, kFloat, 0x8200F990}, {140, 0x8200F51C, 2, kFloat, 0x8200F98C},
    {152, 0x8200F504, 2, kFloat, 0x8200F9A0}, {144, 0x8200F4E8, 2, kFloat, 0x82004638},
    {148, 0x8200F4C8, 2, kFloat, 0x8200ED80}, {156, 0x8200F4A0, 2, kFloat, 0x8200F988},
    {160, 0x8200F460, 2, kFloat, 0x82000B30}, {164, 0x8200F428, 2, kInteger, 0},
    {172, 0x8200F3E0, 2, kInteger, 0},        {168, 0x8200F398, 2, kInteger, 5},
    {176, 0x8200F340, 2, kInteger, 0},        {180, 0x8200F2E0, 2, kFloat, 0x82000B30},
    {184, 0x8200F290, 4, kFloat, 0x8200F990}, {188, 0x8200F240, 4, kFloat, 0x8200F990},
    {192, 0x8200F204, 4, kFloat, 0x8200F998}, {196, 0x8200F1D8, 5, kFloat, 0x82000B30},
    {200, 0x8200F1AC, 5, kFloat, 0x820063D4}, {204, 0x8200F180, 5, kFloat, 0x82009594},
    {208, 0x8200F138, 5, kFloat, 0x8200D6F0}, {212, 0x8200F0F0, 5, kFloat, 0x8200F984},
    {216, 0x8200F0BC, 5, kFloat, 0x8200F9BC}, {220, 0x8200F068, 5, kFloat, 0x8200F980},
    {232, 0x8200F010, 5, kFloat, 0x8200F974}, {236, 0x8200EFD0, 5, kFloat, 0x8200D6E8},
    {240, 0x8200EFA4, 6, kFloat, 0x8200D6E8}, {244, 0x8200EF78, 6, kFloat, 0x8200D5D0},
    {248, 0x8200EF44, 6, kFloat, 0x8200F9B8}, {252, 0x8200EF00, 6, kFloat, 0x8200F9A4},
    {256, 0x8200EEC4, 6, kFloat, 0x8200F9A0}, {260, 0x8200EE94, 6, kFloat, 0x8200F9B8},
    {264, 0x8200EE74, 6, kFloat, 0x8200F990}, {268, 0x8200EE58, 6, kFloat, 0x82000B34},
    {272, 0x8200EE3C, 6, kFloat, 0x8200F970}, {276, 0x8200EE28, 6, kFloat, 0x8200D6E8},
    {280, 0x8200EE00, 6, kFloat, 0x82002C04}, {284, 0x8200EDB8, 6, kFloat, 0x8200ED80},
    {288, 0x8200ED84, 7, kFloat, 0x82000B34},
};
static_assert(sizeof(kVariables) / sizeof(kVariables[0]) == 71);

// Float words that get an initial value but are not registered: offset, constant.
constexpr uint32_t kUnregistered[][2] = {
    {224, 0x8200F97C},
    {228, 0x8200F978},
};

// The one registration with a range and flag 2.
constexpr uint32_t kRangedOffset = 284;

}  // namespace

// r3 = the tuning block.
PPC_FUNC_IMPL(__imp__sub_820A63B8) {
  const uint32_t block = ctx.r3.u32;
  for (const Variable& v : kVariables) {
    const uint32_t value = v.kind == kFloat ? LoadU32(base, v.initial) : v.initial;
    StoreU32(base, block + v.offset, value);
  }
  for (const auto& [offset, constant] : kUnregistered) {
    StoreU32(base, block + offset, LoadU32(base, constant));
  }
  for (const Variable& v : kVariables) {
    const uint32_t registry = LoadU32(base, kRegistryWord) + 4;
    const uint32_t group = LoadU32(base, kGroupWords + 4 * v.group);
    const uint32_t common = LoadU32(base, kCommonText);
    if (v.kind == kFloat) {
      const bool ranged = v.offset == kRangedOffset;
      const double low = LoadF32(base, kZeroFloat);
      const double high = LoadF32(base, ranged ? kOneFloat : kZeroFloat);
      ppc::Call(ctx, base, sub_82351720, registry, block + v.offset, v.name, group, common,
                ranged ? 2u : 0u, low, high, 0u);
    } else {
      ppc::Call(ctx, base, sub_823514F8, registry, block + v.offset, v.name, group, common, 0u, 0u,
                0u, 0u);
    }
  }
}
