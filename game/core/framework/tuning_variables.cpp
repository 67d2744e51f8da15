// The framework's 63 named tuning variables: registered with the named-variable registry at
// start-up and removed again at shutdown, each one straight run of registry calls.
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
constexpr uint32_t kRegistryWord = 0x82D14EC0;  // the registry is at this word + 4
constexpr uint32_t kGroupWords = 0x825E7EC0;
constexpr uint32_t kSecondPart = 0x825E7EFC;
constexpr uint32_t kZeroFloat = 0x82000B30;

struct Variable {
  bool is_float;
  uint32_t address, name, group;
};

// In registration order.
constexpr Variable kVariables[63] = {
    {false, 0x825E7F00, 0x82013E58, 0},  {true, 0x825E7F04, 0x82013E38, 0},
    {true, 0x825E7F08, 0x82013E24, 0},   {true, 0x825E7F0C, 0x82013E10, 0},
    {true, 0x825E7F10, 0x82013DE4, 1},   {true, 0x825E7F14, 0x82013DB4, 1},
    {false, 0x825E7F18, 0x82013D8C, 2},  {true, 0x825E7F1C, 0x82013D6C, 2},
    {true, 0x825E7F20, 0x82013D58, 2},   {true, 0x825E7F24, 0x82013D44, 2},
    {false, 0x82825D70, 0x82013D20, 3},  {true, 0x825E7F28, 0x82013D00, 3},
    {true, 0x825E7F2C, 0x82013CEC, 3},   {true, 0x82825D74, 0x82013CD8, 3},
    {true, 0x825E7F30, 0x82013CB8, 4},   {true, 0x825E7F34, 0x82013C98, 4},
    {true, 0x825E7F38, 0x82013C70, 4},   {true, 0x825E7F3C, 0x82013C4C, 4},
    {false, 0x82825D78, 0x82013C28, 5},  {true, 0x825E7F40, 0x82013C00, 5},
    {true, 0x825E7F44, 0x82013BE8, 5},   {true, 0x82825D7C, 0x82013BD0, 5},
    {false, 0x825E7F48, 0x82013BAC, 7},  {true, 0x825E7F4C, 0x82013B8C, 7},
    {true, 0x825E7F50, 0x82013B78, 7},   {true, 0x825E7F54, 0x82013B64, 7},
    {true, 0x825E7F58, 0x82013B4C, 8},   {true, 0x825E7F5C, 0x82013B38, 8},
    {false, 0x82825D80, 0x82013B10, 9},  {true, 0x825E7F60, 0x82013AEC, 9},
    {true, 0x825E7F64, 0x82013AD0, 9},   {true, 0x82825D84, 0x82013AB4, 9},
    {false, 0x82825D88, 0x82013A88, 10}, {true, 0x825E7F68, 0x82013A60, 10},
    {true, 0x825E7F6C, 0x82013A40, 10},  {true, 0x82825D8C, 0x82013A20, 10},
    {false, 0x82825D90, 0x820139F0, 10}, {true, 0x825E7F70, 0x820139C0, 10},
    {true, 0x825E7F74, 0x8201399C, 10},  {true, 0x82825D94, 0x82013978, 10},
    {false, 0x82825D98, 0x8201394C, 11}, {true, 0x825E7F78, 0x82013924, 11},
    {true, 0x825E7F7C, 0x82013908, 11},  {true, 0x82825D9C, 0x820138EC, 11},
    {false, 0x825E7F80, 0x820138B8, 11}, {true, 0x825E7F84, 0x82013888, 11},
    {true, 0x825E7F88, 0x82013864, 11},  {true, 0x82825DA0, 0x82013840, 11},
    {false, 0x82825DA4, 0x82013814, 12}, {true, 0x825E7F8C, 0x820137EC, 12},
    {true, 0x825E7F90, 0x820137D0, 12},  {true, 0x82825DA8, 0x820137B4, 12},
    {true, 0x825E7F94, 0x82013790, 6},   {true, 0x825E7F98, 0x82013774, 6},
    {true, 0x825E7F9C, 0x82013754, 6},   {true, 0x825E7FA0, 0x82013730, 6},
    {true, 0x825E7FA4, 0x82013714, 6},   {true, 0x82825DAC, 0x820136F4, 6},
    {true, 0x825E7FB4, 0x820136DC, 13},  {false, 0x825E7FA8, 0x820136B0, 14},
    {true, 0x825E7FAC, 0x82013688, 14},  {true, 0x825E7FB0, 0x82013668, 14},
    {true, 0x82825DB0, 0x82013648, 14},
};
constexpr uint32_t kLastRemoved = 58;  // row 59 (0-based 58) is removed last

uint32_t Registry(const uint8_t* base) { return LoadU32(base, kRegistryWord) + 4; }
}  // namespace

PPC_FUNC_IMPL(__imp__sub_82109AF0) {
  for (const Variable& v : kVariables) {
    const uint32_t group = LoadU32(base, kGroupWords + 4 * v.group);
    const uint32_t second = LoadU32(base, kSecondPart);
    if (v.is_float) {
      // Both range floats are the image's zero: the entry gets no range. The floats take the
      // positions of r9 and r10, which hold 0; the entry's byte is the ninth argument.
      const double range = LoadF32(base, kZeroFloat);
      ctx.r9.u64 = 0;
      ctx.r10.u64 = 0;
      ppc::Call(ctx, base, sub_82351720, Registry(base), v.address, v.name, group, second, 0u,
                range, range, 0u);
    } else {
      ppc::Call(ctx, base, sub_823514F8, Registry(base), v.address, v.name, group, second, 0u, 0u,
                0u, 0u);
    }
  }
}

PPC_FUNC_IMPL(__imp__sub_8210A7F0) {
  for (uint32_t i = 0; i < 63; ++i) {
    if (i == kLastRemoved) continue;
    ppc::Call(ctx, base, sub_82350C88, Registry(base), kVariables[i].address);
  }
  ppc::Call(ctx, base, sub_82350C88, Registry(base), kVariables[kLastRemoved].address);
}
