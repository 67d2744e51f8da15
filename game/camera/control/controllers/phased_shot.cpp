// The phased shot controller: three directed shots, each waiting for the blend or a running
// time, then the return to the fixed view and the hand-over; the sound side hears which phase
// it is in.
#include "game/camera/camera_director.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct PhasedShotController;
template <typename T>
using PhasedField = rex::Field<PhasedShotController, T>;
constexpr PhasedField<uint32_t> kPhase{24};
constexpr PhasedField<uint8_t> kPhaseEntered{32};
constexpr PhasedField<uint32_t> kPhaseArg{36};
constexpr uint32_t kParameterSlots = 44;
constexpr uint32_t kParameterSlotSize = 24;
constexpr rex::SubRecord<PhasedShotController, containers::RandomWordPair> kShotRandom{288};
constexpr PhasedField<float> kPhaseClock{296};
constexpr PhasedField<uint32_t> kWord300{300};
constexpr PhasedField<int32_t> kActivationWord{304};
constexpr PhasedField<uint32_t> kStateAtStart{308};
constexpr PhasedField<uint8_t> kByte312{312};

// The ten parameter slots: constants a and b of each; c and d are the same for all.
constexpr uint32_t kSlotA[10] = {0x82010BFC, 0x820446C4, 0x8200F9D0, 0x8203CFAC, 0x8200FD40,
                                 0x82044DA8, 0x82013630, 0x82044DA4, 0x820117A8, 0x82044DA0};
constexpr uint32_t kSlotB[10] = {0x8200F9A8, 0x8200F990, 0x82018488, 0x8200F9A8, 0x8203EFE8,
                                 0x8200FDC0, 0x8200F990, 0x8200FDC0, 0x8202C638, 0x8203EFE8};
constexpr uint32_t kSlotC = 0x820446C4;
constexpr uint32_t kSlotMode = 3;

constexpr uint32_t kSoundPhase = 0x8281E204;
constexpr uint32_t kShortShots = 0x828BA572;
constexpr uint32_t kFrameTimeObject = 0x828465E0 + 92;
constexpr uint32_t kPhase2Limit = 0x8200F9B0;
constexpr uint32_t kShotLimit = 0x8202C4F4;
constexpr uint32_t kBehaviour15Ready = 6225;
constexpr uint64_t kEvent19Key = 0xBA38E687F15C922C;
constexpr uint64_t kReturnKey = 0xAC61A9EFC4C57F1E;

using ControllerRef = GuestRef<PhasedShotController>;

void SetPhase(uint8_t* base, ControllerRef c, uint32_t phase) {
  kPhaseArg.Store(base, c, 0);
  kPhaseEntered.Store(base, c, 1);
  kPhase.Store(base, c, phase);
}
bool TakeEntered(uint8_t* base, ControllerRef c) {
  const bool entered = kPhaseEntered.Load(base, c) != 0;
  kPhaseEntered.Store(base, c, 0);
  return entered;
}
bool Active(const uint8_t* base, MachineRef record, uint32_t state) {
  return (kActiveMask.Load(base, record) >> state) & 1;
}
bool CurrentBehaviourDone(const uint8_t* base, MachineRef record) {
  const uint32_t behaviour =
      LoadU32(base, record + kBehaviourTable + 4 * kCurrentState.Load(base, record));
  return LoadU8(base, behaviour + 9) != 0;
}
}  // namespace

// Controller entry. r3 = controller, r4 = call kind, r5 = view machine, r6 = event code,
// r7 = argument (on activation the address of the race object's index).
PPC_FUNC_IMPL(__imp__sub_8231BE18) {
  const ControllerRef c(ctx.r3.u32);
  const uint32_t kind = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  const uint32_t event = ctx.r6.u32;
  const uint32_t arg = ctx.r7.u32;
  switch (kind) {
    case kMessageInitialise: {
      containers::RandomWordPair& random = *kShotRandom.In(c).get(base);
      random.s0 = kDirectorSeed0;
      random.s1 = kDirectorSeed1;
      kPhase.Store(base, c, 0);
      kPhaseEntered.Store(base, c, 1);
      kPhaseArg.Store(base, c, 0);
      for (uint32_t j = 0; j < 10; ++j) {
        const uint32_t slot = c + kParameterSlots + kParameterSlotSize * j;
        StoreF32(base, slot, LoadF32(base, kSlotA[j]));
        StoreF32(base, slot + 4, LoadF32(base, kSlotB[j]));
        StoreF32(base, slot + 8, LoadF32(base, kSlotC));
        StoreF32(base, slot + 12, LoadF32(base, image::kZeroFloat));
        StoreU32(base, slot + 16, kSlotMode);
        StoreU8(base, slot + 20, 0);
      }
      kByte312.Store(base, c, 0);
      kActivationWord.Store(base, c, -1);
      return;
    }
    case kMessageLeave:
      ppc::Call(ctx, base, sub_822EFB38, record);
      kByte312.Store(base, c, 0);
      return;
    case kMessageEnter:
      kPhaseClock.Store(base, c, LoadF32(base, image::kZeroFloat));
      kWord300.Store(base, c, 0);
      kByte312.Store(base, c, 0);
      // Without an argument there is no race object to show.
      kActivationWord.Store(base, c, arg ? static_cast<int32_t>(LoadU32(base, arg)) : -1);
      SetPhase(base, c, 1);
      return;
    case kMessageEvent:
      if (event == 10) {
        SetPhase(base, c, 7);
      } else if (event == 19) {
        ppc::Call(ctx, base, sub_820A38E8, record, kEvent19Key, arg, 0u);
      } else if (event == 20) {
        ppc::Call(ctx, base, sub_820A38E8, record, kScriptControllerKey, arg, 0u);
      }
      return;
    case kMessageFrame:
      break;
    default:
      return;
  }

  const float clock = kPhaseClock.Load(base, c);
  const bool short_shots = LoadU8(base, kShortShots) != 0;
  switch (kPhase.Load(base, c)) {
    case 1:
      if (TakeEntered(base, c)) {
        ppc::Call(ctx, base, sub_82313190, c, record);
        StoreU32(base, kSoundPhase, 1);
        kStateAtStart.Store(base, c, kCurrentState.Load(base, record));
      }
      if (!Active(base, record, kBlendState)) SetPhase(base, c, 2);
      break;
    case 2:
      if (TakeEntered(base, c)) StoreU32(base, kSoundPhase, 3);
      if (CurrentBehaviourDone(base, record) && !short_shots) {
        SetPhase(base, c, 3);
      } else if (clock > LoadF32(base, kPhase2Limit)) {
        SetPhase(base, c, short_shots ? 7 : 4);
      }
      break;
    case 3:
      if (TakeEntered(base, c)) StoreU32(base, kSoundPhase, 3);
      SetPhase(base, c, 4);
      break;
    case 4:
      if (TakeEntered(base, c)) {
        ppc::Call(ctx, base, sub_823133C0, c, record);
        StoreU32(base, kSoundPhase, 3);
      }
      if (!Active(base, record, kBlendState)) {
        SetPhase(base, c, 5);
        StoreU32(base, kSoundPhase, 3);
      }
      break;
    case 5:
      if (TakeEntered(base, c)) StoreU32(base, kSoundPhase, 3);
      if (clock > LoadF32(base, kShotLimit)) {
        SetPhase(base, c, 7);
      } else if (Active(base, record, 15) && LoadU8(base, record + kBehaviour15Ready) != 0) {
        SetPhase(base, c, 6);
      }
      break;
    case 6:
      if (TakeEntered(base, c)) ppc::Call(ctx, base, sub_82300B90, c, record);
      if (clock > LoadF32(base, kShotLimit)) SetPhase(base, c, 7);
      break;
    case 7:
      if (TakeEntered(base, c)) {
        ppc::Call(ctx, base, sub_822EFBC0, record, kFixedViewState.Load(base, record));
        StoreU32(base, kSoundPhase, 2);
      }
      if (!Active(base, record, kBlendState)) {
        ppc::Call(ctx, base, sub_820A38E8, record, kReturnKey, 0u, 0u);
      }
      break;
    default:
      break;
  }
  const float step = ppc::Call(ctx, base, sub_8210B3C8, kFrameTimeObject).f32();
  kPhaseClock.Store(base, c, kPhaseClock.Load(base, c) + step);
}
