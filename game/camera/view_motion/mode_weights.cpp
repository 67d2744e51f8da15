// A behaviour's value and weight chosen by its mode: tunables of the game's data, or a ramp of
// its input from a start threshold towards a value of the viewport player's simulation object.
#include <iterator>

#include "game/camera/view_state_machine.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct ModeWeightBehaviour;
template <typename T>
using ModeWeightField = Field<ModeWeightBehaviour, T>;
constexpr ModeWeightField<MachineRef> kModeWeightOwner{4};
constexpr ModeWeightField<float> kModeWeightCleared{20};
constexpr ModeWeightField<float> kModeValue{24};
constexpr ModeWeightField<float> kModeWeight{28};
constexpr ModeWeightField<float> kModeInput{32};
constexpr ModeWeightField<uint32_t> kWeightMode{36};

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kRampEnd = 6484;  // float of the player's simulation object

// Per mode: the value's address and the weight's (0: not written).
struct ModeEntry {
  uint32_t value, weight;
};
constexpr uint32_t kRampA = 4, kRampB = 10;
constexpr ModeEntry kModes[] = {
    {0x82694E34, kOne},  {0x82694BE0, kOne}, {0x8200D098, kZero}, {0x82694C40, kOne},
    {0, 0} /* ramp A */, {0x820063D4, kOne}, {0x8200F9A8, kOne},  {kOne, kOne},
    {0x82694D18, kOne},  {0x82694D48, kOne}, {0, 0} /* ramp B */, {0x82694C88, 0},
    {0x82694DF0, kOne},
};
struct Ramp {
  uint32_t a, b, start, cap;  // cap 0: none
};
constexpr Ramp kRampModeA{0x82694CA0, 0x82694C88, 0x820445C0, 0};
constexpr Ramp kRampModeB{0x82694DC0, 0x82694DA8, 0x82044680, 0x8200F9B8};

void RunRamp(uint8_t* base, GuestRef<ModeWeightBehaviour> o, const Ramp& r) {
  const float a = LoadF32(base, r.a), b = LoadF32(base, r.b);
  kModeValue.Store(base, o, a > b ? a : b);
  const float x = kModeInput.Load(base, o), start = LoadF32(base, r.start);
  if (x < start) {
    const float zero = LoadF32(base, kZero);
    kModeValue.Store(base, o, zero);
    kModeWeight.Store(base, o, zero);
    return;
  }
  const uint32_t viewport = kViewIndex.Load(base, kModeWeightOwner.Load(base, o));
  const uint32_t object =
      LoadU32(base, race_world::kPlayerRecords + race_world::kPlayerRecordSize * viewport +
                        race_world::kSimulationObject.offset);
  float w = (x - start) / (LoadF32(base, object + kRampEnd) - start);
  if (r.cap != 0) {
    const float cap = LoadF32(base, r.cap);
    if (!(w <= cap)) w = cap;
  }
  kModeWeight.Store(base, o, w);
}
}  // namespace

// r3 = behaviour: its value and weight for its mode; answers 1.
PPC_FUNC_IMPL(__imp__sub_822DCE28) {
  const GuestRef<ModeWeightBehaviour> o(ctx.r3.u32);
  kModeWeightCleared.Store(base, o, LoadF32(base, kZero));
  const uint32_t mode = kWeightMode.Load(base, o);
  if (mode == kRampA) {
    RunRamp(base, o, kRampModeA);
  } else if (mode == kRampB) {
    RunRamp(base, o, kRampModeB);
  } else if (mode < std::size(kModes)) {
    kModeValue.Store(base, o, LoadF32(base, kModes[mode].value));
    if (kModes[mode].weight != 0) kModeWeight.Store(base, o, LoadF32(base, kModes[mode].weight));
  }
  ctx.r3.u64 = 1;
}
