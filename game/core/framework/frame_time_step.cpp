// Frame time step of a frame timer: the step it holds, or a fixed step while the state-image
// store asks for one and the timer allows it.
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

struct FrameTimer;
constexpr Field<FrameTimer, int32_t> kStepDivisor{28};
constexpr Field<FrameTimer, float> kTimeStep{32};
constexpr Field<FrameTimer, uint8_t> kFixedStepSwitch{49};

// State-image store fields.
constexpr uint32_t kFixedStepFlag1 = 0x82AFE664;
constexpr uint32_t kFixedStepFlag2 = 0x82AFE665;
constexpr uint32_t kNumeratorSelector = 0x82AFE4A8;
constexpr uint32_t kNumeratorWhenZero = 0x8200FE34;
constexpr uint32_t kNumeratorOtherwise = 0x8202C4E4;

}  // namespace

// r3 = `FrameTimer`. f1 = the frame time step in seconds.
PPC_FUNC_IMPL(__imp__sub_8210B3C8) {
  const GuestRef<FrameTimer> timer(ctx.r3.u32);
  if (kFixedStepSwitch.Load(base, timer) != 0 && LoadU8(base, kFixedStepFlag1) != 0 &&
      LoadU8(base, kFixedStepFlag2) != 0) {
    const float k = LoadF32(
        base, LoadU32(base, kNumeratorSelector) == 0 ? kNumeratorWhenZero : kNumeratorOtherwise);
    const float n = static_cast<float>(static_cast<double>(kStepDivisor.Load(base, timer)));
    ctx.f1.f64 = static_cast<double>(k / n);
    return;
  }
  ctx.f1.f64 = static_cast<double>(kTimeStep.Load(base, timer));
}
