// The 95 race-event tuning variables (thresholds, windows and amounts of the race-event rules)
// registered by name with the named-variable registry, in their fixed order.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kRegistryWord = 0x82D14EC0;  // the registry is at this word + 4
constexpr uint32_t kSectionText = 0x8200E858;   // the same for every variable
constexpr uint32_t kZeroFloat = 0x82000B30;
constexpr uint32_t kOneFloat = 0x82000B34;

enum Kind : uint8_t { kFloat, kInteger };

struct Variable {
  Kind kind;
  uint32_t address;
  uint32_t elements;  // 0 for a single value
  uint32_t name, group;
};

// In registration order.
constexpr Variable kVariables[] = {
    {kFloat, 0x825E21A8, 0, 0x82010BC4, 0x82010BE4},
    {kFloat, 0x825E21AC, 0, 0x82010B9C, 0x82010BE4},
    {kFloat, 0x825E21B0, 0, 0x82010B64, 0x82010B84},
    {kFloat, 0x825E21B4, 0, 0x82010B40, 0x82010B84},
    {kFloat, 0x825E21B8, 0, 0x82010B10, 0x82010B84},
    {kFloat, 0x825E21BC, 0, 0x82010AE0, 0x82010AFC},
    {kFloat, 0x825E21C0, 0, 0x82010AC0, 0x82010AFC},
    {kFloat, 0x825E21C4, 0, 0x82010A94, 0x82010AFC},
    {kFloat, 0x825E21C8, 0, 0x82010A60, 0x82010A7C},
    {kFloat, 0x825E21CC, 0, 0x82010A40, 0x82010A7C},
    {kFloat, 0x825E21D0, 0, 0x82010A1C, 0x82010A7C},
    {kFloat, 0x825E21D4, 0, 0x820109F4, 0x82010A7C},
    {kFloat, 0x825E21D8, 0, 0x820109D4, 0x82010A7C},
    {kFloat, 0x825E21DC, 0, 0x82010978, 0x820109B8},
    {kFloat, 0x825E21E0, 0, 0x82010934, 0x820109B8},
    {kFloat, 0x825E21E4, 0, 0x82010914, 0x820109B8},
    {kFloat, 0x825E21E8, 0, 0x820108E4, 0x820108F8},
    {kFloat, 0x825E21EC, 0, 0x820108B8, 0x820108F8},
    {kFloat, 0x825E21F0, 0, 0x82010890, 0x820108F8},
    {kFloat, 0x825E21F4, 0, 0x8201086C, 0x820108F8},
    {kFloat, 0x825E21F8, 0, 0x82010840, 0x820108F8},
    {kFloat, 0x825E2200, 0, 0x820107F4, 0x82010828},
    {kFloat, 0x825E2208, 0, 0x820107CC, 0x82010828},
    {kFloat, 0x825E2204, 0, 0x820107A4, 0x82010828},
    {kFloat, 0x825E2244, 0, 0x8201077C, 0x82010828},
    {kFloat, 0x825E220C, 0, 0x8201073C, 0x82010764},
    {kFloat, 0x825E2210, 0, 0x82010700, 0x82010724},
    {kFloat, 0x825E2218, 0, 0x820106DC, 0x82010724},
    {kFloat, 0x825E2220, 0, 0x820106B0, 0x82010724},
    {kFloat, 0x825E2224, 0, 0x82010674, 0x82010724},
    {kFloat, 0x825E222C, 0, 0x82010634, 0x82010724},
    {kFloat, 0x825E2214, 0, 0x82010610, 0x82010724},
    {kFloat, 0x825E2230, 0, 0x820105DC, 0x82010724},
    {kFloat, 0x825E2234, 0, 0x820105A8, 0x82010724},
    {kFloat, 0x825E2238, 0, 0x8201056C, 0x82010724},
    {kFloat, 0x825E223C, 0, 0x82010538, 0x82010558},
    {kFloat, 0x825E2240, 0, 0x82010514, 0x82010558},
    {kFloat, 0x825E21FC, 0, 0x820104DC, 0x820104FC},
    {kInteger, 0x825E2248, 0, 0x820104D0, 0x8200FE1C},
    {kInteger, 0x825E224C, 0, 0x820104C4, 0x8200FE1C},
    {kInteger, 0x825E2250, 0, 0x820104B0, 0x8200FE1C},
    {kInteger, 0x825E2254, 0, 0x820104A0, 0x8200FE1C},
    {kInteger, 0x825E2258, 0, 0x82010490, 0x8200FE1C},
    {kInteger, 0x825E2274, 0, 0x82010484, 0x8200FE1C},
    {kInteger, 0x825E2278, 0, 0x82010468, 0x8200FE1C},
    {kInteger, 0x825E227C, 0, 0x82010458, 0x8200FE1C},
    {kInteger, 0x825E2284, 0, 0x82010444, 0x8200FE1C},
    {kInteger, 0x825E2288, 0, 0x82010430, 0x8200FE1C},
    {kInteger, 0x825E2280, 0, 0x82010418, 0x8200FE1C},
    {kInteger, 0x825E228C, 0, 0x820103FC, 0x8200FE1C},
    {kInteger, 0x825E2294, 0, 0x820103E0, 0x8200FE1C},
    {kInteger, 0x825E2298, 0, 0x820103C4, 0x8200FE1C},
    {kInteger, 0x825E229C, 0, 0x820103B0, 0x8200FE1C},
    {kInteger, 0x825E2290, 0, 0x820103A0, 0x8200FE1C},
    {kInteger, 0x825E22A0, 4, 0x82010390, 0x8200FE1C},
    {kInteger, 0x825E225C, 3, 0x82010380, 0x8200FE1C},
    {kInteger, 0x825E2268, 3, 0x8201036C, 0x8200FE1C},
    {kInteger, 0x825E22B0, 4, 0x82010354, 0x8200FE1C},
    {kInteger, 0x825E22C0, 4, 0x82010340, 0x8200FE1C},
    {kInteger, 0x825E22D0, 3, 0x82010328, 0x8200FE1C},
    {kInteger, 0x825E22DC, 3, 0x82010314, 0x8200FE1C},
    {kInteger, 0x825E22E8, 3, 0x820102FC, 0x8200FE1C},
    {kInteger, 0x825E22F4, 4, 0x820102E4, 0x8200FE1C},
    {kInteger, 0x825E2304, 4, 0x820102D0, 0x8200FE1C},
    {kInteger, 0x825E2314, 4, 0x820102BC, 0x8200FE1C},
    {kInteger, 0x825E2324, 3, 0x820102A8, 0x8200FE1C},
    {kFloat, 0x825E2350, 4, 0x82010274, 0x82010294},
    {kFloat, 0x825E2360, 4, 0x82010250, 0x82010294},
    {kFloat, 0x825E2370, 4, 0x82010230, 0x82010294},
    {kFloat, 0x825E2380, 3, 0x8201020C, 0x82010294},
    {kFloat, 0x825E238C, 3, 0x820101E8, 0x82010294},
    {kFloat, 0x825E2398, 3, 0x820101C4, 0x82010294},
    {kFloat, 0x825E23A4, 4, 0x820101A0, 0x82010294},
    {kFloat, 0x825E23C4, 0, 0x82010160, 0x8201018C},
    {kFloat, 0x825E23C8, 0, 0x82010134, 0x8201018C},
    {kFloat, 0x825E23CC, 0, 0x82010108, 0x8201018C},
    {kFloat, 0x825E23D0, 0, 0x820100F0, 0x8201018C},
    {kFloat, 0x825E23D4, 0, 0x820100B4, 0x8201018C},
    {kFloat, 0x825E23D8, 0, 0x820100F0, 0x820100A4},
    {kFloat, 0x825F8DB4, 0, 0x82010078, 0x82010094},
    {kFloat, 0x825F8DB8, 0, 0x82010060, 0x82010094},
    {kFloat, 0x825F8DBC, 0, 0x82010040, 0x82010094},
    {kFloat, 0x825F8DD4, 0, 0x8201001C, 0x82010094},
    {kFloat, 0x825F8DD8, 0, 0x8200FFF4, 0x82010094},
    {kFloat, 0x825F8AF0, 0, 0x8200FFD0, 0x82010094},
    {kFloat, 0x825F8AF4, 0, 0x8200FFAC, 0x82010094},
    {kInteger, 0x825E23F0, 0, 0x8200FF88, 0x82010094},
    {kFloat, 0x825E23EC, 0, 0x8200FF68, 0x82010094},
    {kFloat, 0x825F8DB0, 0, 0x8200FF54, 0x82010094},
    {kFloat, 0x825F8DE4, 0, 0x8200FF2C, 0x82010094},
    {kFloat, 0x825F8DE8, 0, 0x8200FF0C, 0x82010094},
    {kFloat, 0x825F8DDC, 0, 0x8200FEE8, 0x82010094},
    {kFloat, 0x825F8ACC, 0, 0x8200FEAC, 0x8200FED8},
    {kFloat, 0x825F8DCC, 0, 0x8200FE74, 0x8200FE98},
    {kFloat, 0x825E23DC, 0, 0x8200FE3C, 0x8200FE68},
};
static_assert(sizeof(kVariables) / sizeof(kVariables[0]) == 95);

// The one registration with flag byte 2 and the range up to the image's one.
constexpr uint32_t kRangedVariable = 0x825E21FC;

}  // namespace

// Registers the race-event tuning variables; r3 is not used.
PPC_FUNC_IMPL(__imp__sub_820B85A8) {
  for (const Variable& v : kVariables) {
    const uint32_t registry = LoadU32(base, kRegistryWord) + 4;
    // The element count goes in the first stack argument word.
    ppc::GuestStackFrame frame(ctx, base, 0, 1);
    if (v.kind == kFloat) {
      const bool ranged = v.address == kRangedVariable;
      const double low = LoadF32(base, kZeroFloat);
      const double high = LoadF32(base, ranged ? kOneFloat : kZeroFloat);
      ppc::Call(ctx, base, sub_82351720, registry, v.address, v.name, v.group, kSectionText,
                ranged ? 2u : 0u, low, high, v.elements);
    } else {
      ppc::Call(ctx, base, sub_823514F8, registry, v.address, v.name, v.group, kSectionText, 0u, 0u,
                0u, v.elements);
    }
  }
}
