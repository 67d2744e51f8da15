// The object curve behaviour: the view of a followed race object along a three-point curve laid
// out from the object's dimensions (and, when known, the heights of the first two entries of its
// track's list), mirrored across the object's long axis for the way back.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct ObjectCurveBehaviour;
template <typename T>
using CurveField = rex::Field<ObjectCurveBehaviour, T>;
constexpr CurveField<MachineRef> kCurveOwner{4};
constexpr CurveField<uint8_t> kCurveFlag{9};
constexpr CurveField<float> kCurveWord12{12};
constexpr CurveField<float> kCurveWord16{16};
constexpr uint32_t kMotionRecordA = 32;
constexpr uint32_t kMotionRecordB = 128;
constexpr uint32_t kCurveFrame = 224;
constexpr uint32_t kCurveOffset = 288;  // three floats
constexpr uint32_t kCurveStart = 304;
constexpr uint32_t kCurveMiddle = 320;  // x, y, z and the object's fourth dimension
constexpr uint32_t kCurveEnd = 336;
constexpr uint32_t kMirroredMiddle = 352;
constexpr uint32_t kMirroredStart = 368;
constexpr CurveField<uint32_t> kFollowedTransform{384};
constexpr CurveField<uint32_t> kOffsetAddress{388};
constexpr CurveField<uint32_t> kStartWord{392};
constexpr CurveField<uint32_t> kCurveObject{396};
constexpr CurveField<uint32_t> kCurveMode{404};
constexpr CurveField<uint8_t> kCurveByte412{412};
constexpr CurveField<uint8_t> kCurveByte413{413};
constexpr CurveField<uint8_t> kCurveByte414{414};
constexpr CurveField<uint8_t> kCurveByte415{415};
constexpr CurveField<uint8_t> kCurveByte416{416};
constexpr uint32_t kCurveStartMode = 2;
constexpr uint32_t kCurveTallMode = 3;

constexpr MachineField<uint32_t> kPosePlayerRecord{1300};  // the hook result
constexpr MachineField<uint32_t> kPoseBehaviour{1304};     // the hook owner

// The followed object: its dimension block, its transform and its track's entry list.
constexpr uint32_t kObjectDimensions = 464;
constexpr uint32_t kObjectTransform = 516;
constexpr uint32_t kObjectTrackOwner = 2660;
constexpr uint32_t kTrackOwnerRecord = 128;
constexpr uint32_t kTrackEntries = 8624;  // 48-byte entries
constexpr uint32_t kTrackEntryCount = 8675;
constexpr uint32_t kTrackEntrySize = 48;

constexpr uint32_t kHookScale = 0x8202C4E8;   // a
constexpr uint32_t kHookOffset = 0x8203E584;  // b
constexpr uint32_t kTallScale = 0x8203F11C;   // c
constexpr uint32_t kTallOffset = 0x8200F9CC;  // d
constexpr uint32_t kCurveFieldOfView = 0x820446C4;
constexpr uint32_t kStartBack = 0x820117C0;    // k1
constexpr uint32_t kHeightScale = 0x82044498;  // k2
constexpr uint32_t kEndAbove = 0x82004638;     // k3

void ResetFrameAndOffset(uint8_t* base, uint32_t b) {
  for (uint32_t i = 0; i < 4; ++i) Copy16(base, b + kCurveFrame + 16 * i, kDefaultFrameRows[i]);
  const float zero = LoadF32(base, kCameraZero);
  StoreVec3(base, b + kCurveOffset, {zero, zero, zero});
}

float Lerp(float p, float q, float h) { return p + h * (q - p); }
}  // namespace

// Set-up: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F0A68) {
  const GuestRef<ObjectCurveBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  ResetFrameAndOffset(base, b.address());
  kFollowedTransform.Store(base, b, 0);
  kOffsetAddress.Store(base, b, 0);
  kStartWord.Store(base, b, 0);
  kCurveByte412.Store(base, b, 0);
  kCurveByte414.Store(base, b, 1);
  kCurveByte415.Store(base, b, 1);
  ppc::Call(ctx, base, sub_82242830, b + kMotionRecordA);
  ppc::Call(ctx, base, sub_82242830, b + kMotionRecordB);
}

// Enter: r3 = behaviour, r4 = the machine's view. Hands the frame over (with taller limits in
// mode 3) and sets the curve's field of view; answers 1.
PPC_FUNC_IMPL(__imp__sub_822F0B40) {
  const GuestRef<ObjectCurveBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  ppc::Call(ctx, base, sub_820FC018, b);
  const float zero = LoadF32(base, kCameraZero);
  kCurveWord12.Store(base, b, zero);
  kCurveWord16.Store(base, b, zero);
  kCurveFlag.Store(base, b, 0);

  const float a = LoadF32(base, kHookScale), bb = LoadF32(base, kHookOffset);
  const bool tall = kCurveMode.Load(base, b) == kCurveTallMode;
  const float c = tall ? LoadF32(base, kTallScale) : a;
  const float d = tall ? LoadF32(base, kTallOffset) : bb;
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t l1 = frame.local(0), l2 = frame.local(16);
  StoreVec3(base, l1, {a, a, c});
  StoreVec3(base, l2, {bb, bb, d});
  const MachineRef machine = kCurveOwner.Load(base, b);
  kPoseBehaviour.Store(base, machine, b.address());
  kPosePlayerRecord.Store(base, machine,
                          ppc::Call(ctx, base, sub_82280BE8, kRaceWorldState,
                                    kViewIndex.Load(base, machine), b + kCurveFrame, l2, l1)
                              .u32());
  StoreU32(base, view + kViewFieldOfView.offset, LoadU32(base, kCurveFieldOfView));
  kCurveByte413.Store(base, b, 0);
  ctx.r3.u64 = 1;
}

// Leave: r3 = behaviour. Gives the hook back and returns to the set-up values; answers 1.
PPC_FUNC_IMPL(__imp__sub_822F0C30) {
  const GuestRef<ObjectCurveBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b);
  kCurveFlag.Store(base, b, 0);
  ppc::Call(ctx, base, sub_822D9E80, kCurveOwner.Load(base, b), b);
  ResetFrameAndOffset(base, b.address());
  kFollowedTransform.Store(base, b, 0);
  kOffsetAddress.Store(base, b, 0);
  kStartWord.Store(base, b, 0);
  kCurveByte412.Store(base, b, 0);
  kCurveByte413.Store(base, b, 0);
  kCurveByte414.Store(base, b, 1);
  kCurveByte416.Store(base, b, 0);
  kCurveByte415.Store(base, b, 1);
  ctx.r3.u64 = 1;
}

// Start: r3 = behaviour, r4 = word kept at +392, r5 = the object to follow, r6 and r7 = the bytes
// kept at +414 and +416. Lays out the curve and starts its follower.
PPC_FUNC_IMPL(__imp__sub_822F0D10) {
  const GuestRef<ObjectCurveBehaviour> b(ctx.r3.u32);
  const uint32_t word = ctx.r4.u32, object = ctx.r5.u32;
  const uint8_t u = static_cast<uint8_t>(ctx.r6.u32), v = static_cast<uint8_t>(ctx.r7.u32);
  const float zero = LoadF32(base, kCameraZero), h = LoadF32(base, kQuaternionHalf);
  StoreVec3(base, b + kCurveOffset, {zero, zero, zero});
  kOffsetAddress.Store(base, b, b + kCurveOffset);
  kStartWord.Store(base, b, word);
  kCurveByte414.Store(base, b, 1);
  kCurveByte416.Store(base, b, 0);
  kFollowedTransform.Store(base, b, LoadU32(base, object + kObjectTransform));
  kCurveFlag.Store(base, b, 0);
  kCurveMode.Store(base, b, kCurveStartMode);
  kCurveObject.Store(base, b, object);

  const uint32_t dims = object + kObjectDimensions;
  const float k2 = LoadF32(base, kHeightScale);
  Vec3f s{LoadF32(base, dims + 16) - LoadF32(base, kStartBack), LoadF32(base, dims + 4) * h,
          LoadF32(base, dims + 8) * k2};
  Vec3f e{zero, LoadF32(base, dims + 4) + LoadF32(base, kEndAbove), LoadF32(base, dims + 8) * k2};
  const uint32_t track =
      LoadU32(base, LoadU32(base, object + kObjectTrackOwner) + kTrackOwnerRecord);
  if (LoadU8(base, track + kTrackEntryCount) >= 2) {
    const uint32_t first = LoadU32(base, track + kTrackEntries), second = first + kTrackEntrySize;
    const bool ascending = LoadF32(base, first) < LoadF32(base, second);
    s.z = LoadF32(base, (ascending ? second : first) + 8);
    e.z = LoadF32(base, (ascending ? first : second) + 8);
  }
  StoreVec3(base, b + kCurveStart, s);
  StoreVec3(base, b + kCurveEnd, e);
  StoreVec3(base, b + kMirroredStart, {-s.x, s.y, s.z});

  const Vec3f m{s.x, e.y, h * (s.z + e.z)};
  const auto bezier = [h](float p, float q, float r) {
    return Lerp(Lerp(p, q, h), Lerp(q, r, h), h);
  };
  const Vec3f c{bezier(s.x, m.x, e.x), bezier(s.y, m.y, e.y), bezier(s.z, m.z, e.z)};
  StoreVec3(base, b + kCurveMiddle, c);
  StoreU32(base, b + kCurveMiddle + 12, LoadU32(base, dims + 12));
  StoreVec3(base, b + kMirroredMiddle, {-c.x, c.y, c.z});

  ppc::Call(ctx, base, sub_822DA370, b);
  const MachineRef machine = kCurveOwner.Load(base, b);
  StoreU32(base, machine + kView + kViewFieldOfView.offset, LoadU32(base, kCurveFieldOfView));
  kCurveByte414.Store(base, b, u);
  kCurveByte416.Store(base, b, v);
  kCurveFlag.Store(base, b, 0);
}
