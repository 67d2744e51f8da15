// The car showcase controller: after a pause it shows up to three cars one after another,
// blends back to the fixed view and hands the viewport to the next controller; all its
// time-outs count from the enter message.
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct CarShowcaseController;
template <typename T>
using ShowcaseField = rex::Field<CarShowcaseController, T>;
constexpr ShowcaseField<uint32_t> kShowcaseState{24};
constexpr ShowcaseField<uint8_t> kShowcaseStateEntered{32};
constexpr ShowcaseField<uint32_t> kShowcaseStateCounter{36};
constexpr ShowcaseField<float> kShowcaseTimer{44};
constexpr ShowcaseField<uint32_t> kTrackedCar{48};

constexpr uint32_t kShownCarCount = 0x82CE0010;   // count A
constexpr uint32_t kSecondCarCount = 0x82CC80C4;  // count B
constexpr uint32_t kSecondCars = 0x82B67690;
constexpr uint32_t kSecondCarSize = 14720;
constexpr uint32_t kShowable = 15456;  // of the car's `RouteProgress`
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kGameObject = 0x828465E0;
constexpr uint32_t kFrameTimeObject = kGameObject + 92;
constexpr uint32_t kCueOneFlag = 0x828BA585;
constexpr uint32_t kCueTwoFlag = 0x828BA586;
constexpr uint32_t kReturnBlendTime = 0x8200ED80;
constexpr uint64_t kReturnKey = 0xAC61A9EFC4C57F1E;
// Time-outs of states 0 to 6, from the enter message.
constexpr uint32_t kTimeOuts[7] = {0x820063D4, 0x82000B34, 0x82009594, 0x8202C4D4,
                                   0x8200F9A4, 0x8200F9A4, 0x8200F9A4};

using ControllerRef = GuestRef<CarShowcaseController>;

void MoveTo(uint8_t* base, ControllerRef c, uint32_t state) {
  kShowcaseState.Store(base, c, state);
  kShowcaseStateCounter.Store(base, c, 0);
  kShowcaseStateEntered.Store(base, c, 1);
}
bool TakeEntered(uint8_t* base, ControllerRef c) {
  const bool entered = kShowcaseStateEntered.Load(base, c) != 0;
  kShowcaseStateEntered.Store(base, c, 0);
  return entered;
}
// Shows car k of the second car table when it can be shown.
bool ShowCar(PPCContext& ctx, uint8_t* base, ControllerRef c, MachineRef record, uint32_t k) {
  // A car the second table does not hold cannot be shown.
  if (static_cast<int32_t>(LoadU32(base, kSecondCarCount)) < static_cast<int32_t>(k + 1)) {
    return false;
  }
  const TargetRef car(kSecondCars + kSecondCarSize * k);
  if (LoadU8(base, kTargetRouteProgress.Load(base, car) + kShowable) == 0) return false;
  ppc::Call(ctx, base, sub_82312B58, c, car, record);
  return true;
}
}  // namespace

// Message handler. r3 = controller, r4 = message code, r5 = view machine, r6 = event number,
// r7 = event argument.
PPC_FUNC_IMPL(__imp__sub_8231B828) {
  const ControllerRef c(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  switch (code) {
    case kMessageInitialise:
      MoveTo(base, c, 0);
      return;
    case kMessageEnter: {
      const uint32_t view_index = kViewIndex.Load(base, record);
      kTrackedCar.Store(
          base, c,
          static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))
              ? kLocalPlayerRecords + kLocalPlayerRecordSize * view_index
              : 0);
      MoveTo(base, c, 0);
      kShowcaseTimer.Store(base, c, LoadF32(base, image::kZeroFloat));
      return;
    }
    case kMessageEvent:
      if (ctx.r6.u32 == 10) {
        MoveTo(base, c, 5);
      } else if (ctx.r6.u32 == 20) {
        ppc::Call(ctx, base, sub_820A38E8, record, kScriptControllerKey, ctx.r7.u32, 0u);
      }
      return;
    case kMessageFrame:
      break;
    default:
      return;
  }

  const uint32_t state = kShowcaseState.Load(base, c);
  const int32_t shown_cars = static_cast<int32_t>(LoadU32(base, kShownCarCount));
  bool moved = false;
  switch (state) {
    case 1:
    case 3:
    case 4: {
      if (!TakeEntered(base, c)) break;
      const uint32_t car = state == 1 ? 0 : state - 2;
      const uint32_t skip_to = state == 1 ? 7 : 5;
      const uint32_t unshowable_to = state == 1 ? 3 : state + 1;
      if (shown_cars < static_cast<int32_t>(car + 1)) {
        MoveTo(base, c, skip_to);
        moved = true;
      } else if (!ShowCar(ctx, base, c, record, car)) {
        MoveTo(base, c, unshowable_to);
        moved = true;
      } else if (state != 1) {
        ppc::Call(ctx, base, sub_822EE320, c);
      }
      break;
    }
    case 2:
      if (TakeEntered(base, c)) {
        StoreU8(base, kCueOneFlag, 1);
        ppc::Call(ctx, base, sub_822EE320, c);
      }
      break;
    case 5:
      if (TakeEntered(base, c)) {
        StoreU8(base, kCueTwoFlag, 1);
        ppc::Call(ctx, base, sub_822F7448, record + kBlendBehaviour,
                  kCurrentState.Load(base, record), kFixedViewState.Load(base, record),
                  static_cast<double>(LoadF32(base, kReturnBlendTime)));
      }
      break;
    case 7:
      StoreU8(base, kCueTwoFlag, 1);
      ppc::Call(ctx, base, sub_820A38E8, record, kReturnKey, 0u, 0u);
      break;
    default:
      break;
  }
  if (!moved && state < 7) {
    const bool blend_idle = ((kActiveMask.Load(base, record) >> kBlendState) & 1) == 0;
    if ((state == 0 || blend_idle) &&
        kShowcaseTimer.Load(base, c) > LoadF32(base, kTimeOuts[state])) {
      MoveTo(base, c, state + 1);
    }
  }
  const float step = ppc::Call(ctx, base, sub_8210B3C8, kFrameTimeObject).f32();
  kShowcaseTimer.Store(base, c, kShowcaseTimer.Load(base, c) + step);
}
