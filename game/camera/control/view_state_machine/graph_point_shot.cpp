// The graph-point shot of the automatic sequence: a camera point at one end of the route section
// around the car, the free-camera search when both ends are hidden, no repeat of the picture
// already shown, then behaviour 7 at that point.
#include <cmath>

#include "game/camera/camera_rig.h"
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "game/world/graph/link_graph.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kSpeedScale = 0x82044398;
constexpr uint32_t kFastSpeed = 0x8204476C;
constexpr uint32_t kRaise = 0x82009594;
constexpr uint32_t kRaiseAxis = 0x8268E620;
constexpr uint32_t kShortest = 0x820443D8;
constexpr uint32_t kSameDirection = 0x82010CBC;
constexpr uint32_t kSameDistance = 0x82018488;
constexpr uint32_t kSoundQueue = 0x82682608;
constexpr uint32_t kNewShotSound = 2;
constexpr uint32_t kSearchP2 = 0x8200F9A0;
constexpr uint32_t kSearchP3 = 0x820117A4;
constexpr uint32_t kShotA = 0x8200F9B8;
constexpr uint32_t kShotB = 0x82002C04;
constexpr uint32_t kShotC = 0x820446C4;
constexpr uint32_t kBehaviour7 = 4768;
constexpr uint32_t kWalkSteps = 5;
constexpr uint8_t kSectionEnd = link_graph::kEndKindBits;  // node kind bits 0 and 2

float SquaredYZX(const Vec3f& a, const Vec3f& p) {
  const float dy = a.y - p.y, dz = a.z - p.z, dx = a.x - p.x;
  return dy * dy + dz * dz + dx * dx;
}
// The kind bits of the node a handle names.
uint8_t NodeKind(const uint8_t* base, uint32_t handle) {
  const link_graph::HandleRef ref(handle);
  const auto node = link_graph::NodeAt(base, link_graph::ChainOf(base, ref),
                                       link_graph::kHandleNode.Load(base, ref));
  return link_graph::kNodeKind.Load(base, node);
}
// Steps a handle in one direction until a section end or the end of the walk.
void WalkToSectionEnd(PPCContext& ctx, uint8_t* base, uint32_t handle, uint32_t direction) {
  for (;;) {
    ppc::Call(ctx, base, sub_820A8720, handle, direction, handle, 0u);
    if ((NodeKind(base, handle) & kSectionEnd) == kSectionEnd) return;
    if ((LoadU8(base, handle + 6) & 1) == 0) return;
  }
}
// A vector with its length, scaled to unit length unless it is too short.
Vec3f Unit(const uint8_t* base, const Vec3f& v, float* length) {
  const float l2 = v.x * v.x + v.y * v.y + v.z * v.z;
  if (!(l2 >= LoadF32(base, kShortest))) {
    *length = LoadF32(base, image::kZeroFloat);
    return v;
  }
  *length = std::sqrt(l2);
  return Scale(v, LoadF32(base, image::kOneFloat) / *length);
}
}  // namespace

// Graph-point shot. r3 = moduleA; returns 1 when state 7 was switched to, 0 when refused.
PPC_FUNC_IMPL(__imp__sub_82320150) {
  const uint32_t module = ctx.r3.u32;
  const MachineRef record = kModuleOwner.Load(base, GuestRef<ViewModule>(module));
  const uint32_t view_index = kViewIndex.Load(base, record);
  ctx.r3.u64 = 0;
  // The shot is placed round the viewport's car; without one there is nothing to place.
  if (static_cast<int32_t>(view_index) >= static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))) {
    return;
  }
  const TargetRef car(kLocalPlayerRecords + kLocalPlayerRecordSize * view_index);
  const uint32_t car_position = kTargetBody.Load(base, car) + kFramePosition;
  const Vec3f p = LoadVec3(base, car_position);

  ppc::GuestStackFrame frame(ctx, base, 96 + kRigSize);
  const uint32_t h = frame.local(0), h1 = frame.local(8), h2 = frame.local(16);
  const uint32_t a = frame.local(32), b = frame.local(48), pc = frame.local(64);
  const uint32_t score = frame.local(80), rig = frame.local(96);
  StoreU64(base, h, LoadU64(base, CurrentLinkHandle(base, kTargetRouteProgress.Load(base, car))));
  Copy16(base, pc, car_position);
  ppc::Call(ctx, base, sub_820AAD38, h, h, pc);
  if (kTargetSpeed.Load(base, car) * LoadF32(base, kSpeedScale) > LoadF32(base, kFastSpeed)) {
    ppc::Call(ctx, base, sub_820C37C8, h, kWalkSteps, h, 1u, 1u);
  }
  StoreU64(base, h1, LoadU64(base, h));
  StoreU64(base, h2, LoadU64(base, h));
  WalkToSectionEnd(ctx, base, h1, 0);
  WalkToSectionEnd(ctx, base, h2, 1);
  ppc::Call(ctx, base, sub_820A8688, h1, a);
  ppc::Call(ctx, base, sub_820A86D8, h2, b);

  const bool hidden_a = ppc::Call(ctx, base, sub_82303500, a, pc, view_index).u8() != 0;
  const Vec3f va = LoadVec3(base, a), vb = LoadVec3(base, b);
  Vec3f c;
  if (SquaredYZX(va, p) > SquaredYZX(vb, p) && !hidden_a) {
    c = va;
  } else if (ppc::Call(ctx, base, sub_82303500, b, pc, view_index).u8() == 0) {
    c = vb;
  } else if (!hidden_a) {
    c = va;
  } else {
    const uint32_t entry = ppc::Call(ctx, base, sub_82301EA8, LoadU32(base, module)).u32();
    ppc::Call(ctx, base, sub_8231FB08, module, rig, score, entry, 0u, 0u, 0u, 0u,
              static_cast<double>(LoadF32(base, image::kOneFloat)),
              static_cast<double>(LoadF32(base, kSearchP2)),
              static_cast<double>(LoadF32(base, kSearchP3)));
    c = LoadVec3(base, rig + kRigEye);
  }
  c = Add(c, Scale(LoadVec3(base, kRaiseAxis), LoadF32(base, kRaise)));

  if ((kActiveMask.Load(base, record) >> 7) & 1) {
    float lu, lw;
    const Vec3f u = Unit(base, Sub(c, p), &lu);
    const Vec3f w = Unit(base, Sub(LoadVec3(base, record + kView + kViewPosition), p), &lw);
    if (u.x * w.x + u.y * w.y + u.z * w.z > LoadF32(base, kSameDirection) &&
        std::fabs(lw - lu) < LoadF32(base, kSameDistance)) {
      ctx.r3.u64 = 0;
      return;
    }
    ppc::Call(ctx, base, sub_822BDE00, kSoundQueue, kNewShotSound,
              static_cast<double>(LoadF32(base, image::kZeroFloat)));
  }
  StoreVec3(base, a, c);
  const double one = LoadF32(base, image::kOneFloat);
  const double shot_a = LoadF32(base, kShotA), shot_b = LoadF32(base, kShotB);
  ppc::Call(ctx, base, sub_822E28D8, record + kBehaviour7, a, car_position, pc, one, shot_a, shot_b,
            static_cast<double>(LoadF32(base, kFastSpeed)),
            static_cast<double>(LoadF32(base, kShotC)),
            static_cast<double>(LoadF32(base, kSearchP2)), shot_b, shot_a);
  ppc::Call(ctx, base, sub_822EFBC0, record, 7u);
  ctx.r3.u64 = 1;
}
