// The sequence controller: hands its viewport's camera to the automatic camera sequence of
// moduleA, steps it every frame, stops it when left, and turns events into hand-overs, new
// sequence states and calls on single behaviours.
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct SequenceController;
constexpr rex::Field<SequenceController, uint32_t> kLastEvent{24};
constexpr rex::Field<SequenceController, float> kActivationValue{28};
constexpr rex::Field<SequenceController, uint8_t> kFlag32{32};
constexpr uint32_t kInitialLastEvent = 53;

constexpr uint32_t kFrameTimeStep = 0x828BA578;
constexpr uint32_t kCueTwoFlag = 0x828BA586;
constexpr uint32_t kSessionObjectHolder = 0x828BA538;
constexpr uint32_t kSessionSlot = 108;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kStateImageWanted = 0x82AB6FB0;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kReplayRequest = 5;
constexpr uint32_t kBlendTime = 0x8200F9B8;

constexpr uint64_t kEvent9Key = 0xBA38E873F7DDDE52;
constexpr uint64_t kEvent14Key = 0xBA38E82BC05AEFD0;
constexpr uint64_t kResumeKey = 0xAC61A9EFC4C57F1E;

constexpr uint32_t kBehaviour7Pull = 5016;
constexpr uint32_t kBehaviour19 = 6944;
constexpr uint32_t kBehaviour32 = 9020;

void SwitchController(PPCContext& ctx, uint8_t* base, MachineRef record, uint64_t key,
                      uint32_t arg) {
  ppc::Call(ctx, base, sub_820A38E8, record, key, arg, 0u);
}
void SetSequenceState(uint8_t* base, MachineRef record, uint32_t arg, uint32_t state) {
  kSequenceStateArg.Store(base, record, arg);
  kSequenceState.Store(base, record, state);
  kSequenceStateEntered.Store(base, record, 1);
}
}  // namespace

// Controller entry. r3 = controller, r4 = call kind, r5 = view machine, r6 = event code,
// r7 = argument (the followed target on activation).
PPC_FUNC_IMPL(__imp__sub_82323A40) {
  const GuestRef<SequenceController> controller(ctx.r3.u32);
  const uint32_t kind = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  const uint32_t event = ctx.r6.u32;
  const uint32_t arg = ctx.r7.u32;
  const uint32_t module = record + kModuleA;
  switch (kind) {
    case kMessageInitialise:
      kLastEvent.Store(base, controller, kInitialLastEvent);
      return;
    case kMessageLeave:
      ppc::Call(ctx, base, sub_822EE320, controller);
      ppc::Call(ctx, base, sub_822EFB38, record);
      ppc::Call(ctx, base, sub_822EBDB8, module);
      ppc::Call(ctx, base, sub_82301E08, PerViewRecordOf(kViewIndex.Load(base, record)));
      kFlag32.Store(base, controller, 0);
      StoreU8(base, kCueTwoFlag, 1);
      return;
    case kMessageEnter:
      kFlag32.Store(base, controller, 0);
      kActivationValue.Store(base, controller, LoadF32(base, image::kZeroFloat));
      ppc::Call(ctx, base, sub_823144E0, PerViewRecordOf(kViewIndex.Load(base, record)), arg);
      ppc::Call(ctx, base, sub_82302148, module);
      return;
    case kMessageFrame:
      if (kModuleARunning.Load(base, record) != 0) {
        ppc::Call(ctx, base, sub_82322F98, module,
                  static_cast<double>(LoadF32(base, kFrameTimeStep)));
      }
      return;
    case kMessageEvent:
      break;
    default:
      return;
  }

  kLastEvent.Store(base, controller, event);
  switch (event) {
    case 6:
      ppc::Call(ctx, base, sub_822F50B0, record + kBehaviour32, 0u, 1u);
      return;
    case 9:
      SwitchController(ctx, base, record, kEvent9Key, arg);
      return;
    case 14:
      SetSequenceState(base, record, arg, 13);
      SwitchController(ctx, base, record, kEvent14Key, arg);
      return;
    case 16:
      SwitchController(ctx, base, record, kRaceEventControllerKey, 0);
      return;
    case 17:
      SwitchController(ctx, base, record, kResumeKey, 0);
      return;
    case 20:
      SwitchController(ctx, base, record, kScriptControllerKey, arg);
      return;
    case 26:
      StoreF32(base, record + kBehaviour7Pull,
               LoadF32(base, record + kBehaviour7Pull) + LoadF32(base, arg));
      return;
    case 28: {
      const uint32_t session = LoadU32(base, LoadU32(base, kSessionObjectHolder) + 4);
      const uint32_t p = ppc::CallVirtualSlot(ctx, base, session, kSessionSlot).u32();
      if (LoadU8(base, p + 52) != 0 && LoadU8(base, p + 56) == 0 &&
          LoadU8(base, kStateImageLocked) == 0 && LoadU8(base, kStateImageWanted) != 0) {
        ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, kReplayRequest);
      }
      ppc::Call(ctx, base, sub_822F4C08, record + kBehaviour19, kPlayerSlot.Load(base, record));
      ppc::Call(ctx, base, sub_822F7448, record + kBlendBehaviour, kCurrentState.Load(base, record),
                13u, 0u, 1u, 1u, static_cast<double>(LoadF32(base, kBlendTime)));
      SetSequenceState(base, record, arg, 12);
      return;
    }
    default:
      return;
  }
}
