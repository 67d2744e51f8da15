// Small routines around the per-viewport camera record: the wiring of its behaviour table, the
// hand-off of the viewport's view to the per-player simulation, the view-record test, the scaled
// track position and two accessors for other subsystems.
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/world/data/section_streaming.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kTrackPositionScale = 0x820443C8;
constexpr uint32_t kCameraConstant = 0x8200F984;
constexpr uint32_t kPlayerTrackBlock = 0x1B00;  // word of the player object
constexpr uint32_t kTrackRecord = 0x34B0;       // within that block
// Keys of the view records that count as the player's own view; the third counts only while
// state 9 or 12 is active.
constexpr uint64_t kOwnViewNames[2] = {0xBA38E5FB73BF9888, 0xBA38E687F15C922C};
constexpr uint64_t kStateDependentViewName = 0xAC61A9EFC4C57F1E;
constexpr uint64_t kStatesNineAndTwelve = (1ull << 9) | (1ull << 12);

// Hands the view to the simulation and keeps the player record it answers.
void HandOff(PPCContext& ctx, uint8_t* base, MachineRef m) {
  kHandOffOwner.Store(base, m, 0);
  const uint32_t record =
      ppc::Call(ctx, base, sub_82280BE8, kRaceWorldState, kViewIndex.Load(base, m),
                m + kHandOffPose, m + kHandOffOffset, m + kHandOffScale)
          .u32();
  kHandOffPlayerRecord.Store(base, m, record);
}
}  // namespace

// r3 = machine: each behaviour pointer k gets the address of the behaviour object of state k.
PPC_FUNC_IMPL(__imp__sub_822D9D48) {
  const MachineRef m(ctx.r3.u32);
  for (uint32_t k = 0; k < kBehaviourCount; ++k)
    StoreU32(base, m + kBehaviourTable + 4 * k, m + kBehaviourOffsets[k]);
}

// r3 = machine, r4 = behaviour: hands the view off when that behaviour holds the hand-off;
// answers 1 then, else 0 with nothing changed.
PPC_FUNC_IMPL(__imp__sub_822D9E80) {
  const MachineRef m(ctx.r3.u32);
  if (kHandOffOwner.Load(base, m) != ctx.r4.u32) {
    ctx.r3.u64 = 0;
    return;
  }
  HandOff(ctx, base, m);
  ctx.r3.u64 = 1;
}

// r3 = machine: hands the view off whoever holds it; answers the player record.
PPC_FUNC_IMPL(__imp__sub_822D9F08) {
  const MachineRef m(ctx.r3.u32);
  HandOff(ctx, base, m);
  ctx.r3.u64 = kHandOffPlayerRecord.Load(base, m);
}

// r3 = machine: f1 = the track position of the machine's player slot, scaled.
PPC_FUNC_IMPL(__imp__sub_822D9F60) {
  const MachineRef m(ctx.r3.u32);
  const uint32_t player = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                                    static_cast<uint32_t>(kPlayerSlot.Load(base, m)))
                              .u32();
  const float v =
      ppc::Call(ctx, base, sub_820D0018, LoadU32(base, player + kPlayerTrackBlock) + kTrackRecord)
          .f32();
  ctx.f1.f64 = static_cast<float>(v * LoadF32(base, kTrackPositionScale));
}

// r3 = machine: 1 when the current view record is one of the player's own views.
PPC_FUNC_IMPL(__imp__sub_822DA008) {
  const MachineRef m(ctx.r3.u32);
  const uint32_t record = kCurrentComponent.Load(base, m);
  bool own = false;
  if (record != 0) {
    const uint64_t name = LoadU64(base, record + kControllerKey.offset);
    if (name == kOwnViewNames[0] || name == kOwnViewNames[1]) {
      own = true;
    } else if (name == kStateDependentViewName) {
      own = (kActiveMask.Load(base, m) & kStatesNineAndTwelve) != 0;
    }
  }
  ctx.r3.u64 = own ? 1 : 0;
}

// f1 = a camera constant of the image.
PPC_FUNC_IMPL(__imp__sub_822DA0C8) { ctx.f1.f64 = LoadF32(base, kCameraConstant); }

// r3 = a loaded record: its words +12 and +16 hold offsets from the record and become addresses.
PPC_FUNC_IMPL(__imp__sub_822DA0D8) {
  const uint32_t a = ctx.r3.u32;
  for (uint32_t o : {12u, 16u}) StoreU32(base, a + o, LoadU32(base, a + o) + a);
}

// r3 = machine: r3 = the ring index of the viewport's geometry block entry that holds the view's
// position, or -1.
PPC_FUNC_IMPL(__imp__sub_822D9FB0) {
  const MachineRef m(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t position = frame.local(0);
  Copy16(base, position, m + kView + kViewPosition);
  const uint32_t block =
      sections::kViewSectionRecords + sections::kViewSectionRecordSize * kViewIndex.Load(base, m);
  ctx.r3.u64 = ppc::Call(ctx, base, sub_820C0170, block, position).u64();
}
