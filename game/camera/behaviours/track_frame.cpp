// The track frame behaviour: the view beside a followed race object, placed from the track's
// orientation on the link graph at the object's position, and its frame handed to the viewport's
// player record.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct TrackFrameBehaviour;
template <typename T>
using TrackField = rex::Field<TrackFrameBehaviour, T>;
constexpr TrackField<MachineRef> kTrackOwner{4};
constexpr TrackField<uint8_t> kTrackFlag{9};
constexpr TrackField<float> kTrackWord12{12};
constexpr TrackField<float> kTrackWord16{16};
constexpr uint32_t kTrackFrame = 32;
constexpr uint32_t kViewOffset = 96;
constexpr uint32_t kTrackTarget = 112;
constexpr TrackField<uint32_t> kFollowedObject{128};
constexpr uint32_t kBehaviourSlot8 = 8;

constexpr MachineField<uint32_t> kPosePlayerRecord{1300};  // the hook result
constexpr MachineField<uint32_t> kPoseBehaviour{1304};     // the hook owner

// The followed object: its height, its position record and its link-graph locations.
constexpr uint32_t kObjectHeight = 468;
constexpr uint32_t kObjectPositionRecord = 516;
constexpr uint32_t kPositionRow = 48;
constexpr uint32_t kObjectRaceRecord = 6912;
constexpr uint32_t kLinkLocations = 15124;  // 8-byte handles
constexpr uint32_t kCurrentLink = 41;       // byte

constexpr uint32_t kSideScale = 0x8200D098;      // k0
constexpr uint32_t kForwardOffset = 0x8201342C;  // k1
constexpr uint32_t kTargetAhead = 0x8200F9A8;    // k2
constexpr uint32_t kTargetBelow = 0x8202C4D4;    // k3
constexpr uint32_t kHookScale = 0x8202C4E8;      // a
constexpr uint32_t kHookOffset = 0x8203E584;     // b
}  // namespace

// Set-up: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822EFC90) {
  const GuestRef<TrackFrameBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  kFollowedObject.Store(base, b, 0);
}

// Tear-down: r3 = behaviour. Reaches slot 8 on player 0's machine and forgets the object.
PPC_FUNC_IMPL(__imp__sub_822EFCC8) {
  const GuestRef<TrackFrameBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b);
  if (kViewIndex.Load(base, kTrackOwner.Load(base, b)) == 0) {
    ppc::CallVirtualSlot(ctx, base, b.address(), kBehaviourSlot8);
  }
  kFollowedObject.Store(base, b, 0);
}

// Enter: r3 = behaviour. Places the view point and target from the track's frame at the followed
// object and hands the behaviour's frame over; answers 1.
PPC_FUNC_IMPL(__imp__sub_822EFD40) {
  const GuestRef<TrackFrameBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_820FC018, b);
  const float zero = LoadF32(base, kCameraZero), one = LoadF32(base, kCameraOne);
  kTrackFlag.Store(base, b, 0);
  kTrackWord12.Store(base, b, zero);
  kTrackWord16.Store(base, b, zero);

  const uint32_t object = kFollowedObject.Load(base, b);
  const uint32_t links = LoadU32(base, object + kObjectRaceRecord) + kLinkLocations;
  const uint32_t handle = links + 8 * LoadU8(base, links + kCurrentLink);
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t forward = frame.local(0), side = frame.local(16);
  const uint32_t hook_offset = frame.local(32), hook_scale = frame.local(48);
  Copy16(base, forward, kDefaultFrameRows[2]);
  Copy16(base, side, kDefaultFrameRows[0]);
  ppc::Call(ctx, base, sub_820A8B20, handle, forward);
  ppc::Call(ctx, base, sub_820A9340, handle, side);
  const float k0 = LoadF32(base, kSideScale);
  const Vec3f c = LoadVec3(base, forward);
  const Vec3f a = Scale(LoadVec3(base, side), k0);
  const Rows3 rows = Reorthonormalise(base, Rows3{{a, Cross(c, a), c}});
  const Vec3f& right = rows.r[0];
  const Vec3f& up = rows.r[1];
  const Vec3f& ahead = rows.r[2];

  const float height = LoadF32(base, object + kObjectHeight);
  const Vec3f p = Add(Add(Scale(ahead, LoadF32(base, kForwardOffset)), Scale(right, zero)),
                      Scale(up, one + height));
  StoreVec3(base, b + kViewOffset, p);
  const uint32_t position = LoadU32(base, object + kObjectPositionRecord) + kPositionRow;
  const Vec3f t =
      Sub(Sub(Add(LoadVec3(base, position), p), Scale(ahead, LoadF32(base, kTargetAhead))),
          Scale(up, LoadF32(base, kTargetBelow)));
  StoreVec3(base, b + kTrackTarget, t);
  StoreU32(base, b + kTrackTarget + 12, LoadU32(base, position + 12));

  const MachineRef machine = kTrackOwner.Load(base, b);
  const float hb = LoadF32(base, kHookOffset), ha = LoadF32(base, kHookScale);
  StoreVec3(base, hook_offset, {hb, hb, k0});
  StoreVec3(base, hook_scale, {ha, ha, one});
  kPoseBehaviour.Store(base, machine, b.address());
  kPosePlayerRecord.Store(
      base, machine,
      ppc::Call(ctx, base, sub_82280BE8, kRaceWorldState, kViewIndex.Load(base, machine),
                b + kTrackFrame, hook_offset, hook_scale)
          .u32());
  ctx.r3.u64 = 1;
}

// Leave: r3 = behaviour. Common leave, byte +9 cleared, the hook given back to the owning machine,
// and only then the followed object forgotten.
PPC_FUNC_IMPL(__imp__sub_822F0A18) {
  const GuestRef<TrackFrameBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b);
  kTrackFlag.Store(base, b, 0);
  ppc::Call(ctx, base, sub_822D9E80, kTrackOwner.Load(base, b), b);
  kFollowedObject.Store(base, b, 0);
}
