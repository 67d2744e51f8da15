// The mounted view: the whole pose taken from a mount record whose frame is fixed in the world,
// carried along by a race object's position or attached to the object's frame.
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct MountedBehaviour;
constexpr rex::Field<MountedBehaviour, uint32_t> kMountRecord{20};
constexpr rex::Field<MountedBehaviour, int32_t> kMountObject{24};
constexpr uint32_t kObjectCount = 0x82CDFFE8;
constexpr uint32_t kObjectMatrix = 516;  // address word of the object record
// Attachment kinds of a mount.
enum MountKind : uint32_t { kWorldFixed = 0, kCarried = 1, kAttached = 2 };
}  // namespace

// Initialiser: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F7AB8) {
  const GuestRef<MountedBehaviour> b(ctx.r3.u32);
  const uint32_t machine = ctx.r4.u32;
  kMountObject.Store(base, b, -1);
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
}

// Pose: r3 = behaviour, r4 = the machine's view. Answers 1. A mount of a kind past the three
// known ones builds no frame and leaves the view as it was.
PPC_FUNC_IMPL(__imp__sub_822F7AC8) {
  const GuestRef<MountedBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  ppc::Call(ctx, base, sub_822E35C0, b);
  int32_t index = kMountObject.Load(base, b);
  if (!(index < static_cast<int32_t>(LoadU32(base, kObjectCount)))) index = 0;
  const uint32_t object = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, index).u32();
  const uint32_t w = LoadU32(base, object + kObjectMatrix);
  const uint32_t mount = kMountRecord.Load(base, b);
  const uint32_t kind = ppc::Call(ctx, base, sub_822D46A0, mount).u32() & 0xF;
  if (kind > kAttached) {
    ctx.r3.u64 = 1;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t l = ppc::Call(ctx, base, sub_822D46D0, frame.local(0), mount).u32();
  Vec3f rows[4];
  for (uint32_t i = 0; i < 4; ++i) rows[i] = LoadVec3(base, l + 16 * i);
  const uint32_t position_word = LoadU32(base, l + 48 + 12);
  const Vec3f wp = LoadVec3(base, w + 48);
  if (kind == kCarried) {
    rows[3] = Add(rows[3], wp);
  } else if (kind == kAttached) {
    const Rows3 turn{{LoadVec3(base, w), LoadVec3(base, w + 16), LoadVec3(base, w + 32)}};
    for (uint32_t i = 0; i < 3; ++i) rows[i] = Turn(rows[i], turn);
    rows[3] = Add(Turn(rows[3], turn), wp);
  }
  StoreF32(base, view + kViewFieldOfView.offset, ppc::Call(ctx, base, sub_822D4968, mount).f32());
  StoreQuaternionFromBasis(base, view + kViewOrientation, Rows3{{rows[0], rows[1], rows[2]}},
                           TraceOrder::kYZX);
  StoreVec3(base, view + kViewPosition, rows[3]);
  if (kind != kAttached) StoreU32(base, view + kViewPosition + 12, position_word);
  ctx.r3.u64 = 1;
}
