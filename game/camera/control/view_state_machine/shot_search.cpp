// The free-camera shot search: sixteen candidate rigs round a base frame, each tried through
// behaviour 22 against moduleA's scratch view and tested for sight of the car, then scored; the
// chosen rig goes to the caller.
#include <array>

#include "game/camera/camera_rig.h"
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kCandidateCount = 16;
constexpr uint32_t kFirstStep = 0x8202C710;
constexpr uint32_t kGivenStep = 0x82044DBC;
constexpr uint32_t kTargetRaise = 0x8204481C;
constexpr uint32_t kNoScore = 0x8200D098;
constexpr uint32_t kAltReach = 0x82010BF4;
constexpr uint32_t kAltLow = 0x8200F97C;
constexpr uint32_t kAltHigh = 0x820446F8;
constexpr uint32_t kAltScale = 0x82009594;
constexpr uint32_t kCandidateParameter = 176;  // f32 of a candidate rig
constexpr uint32_t kGroundQueryIndex = 626;    // byte of a `CameraTarget`
constexpr uint32_t kLineTestHeight = 116;
constexpr uint32_t kBehaviourEnterSlot = 2;
// The search's own parameter area that the candidate builder reads: the base frame, its
// inverse and the viewport index at +100, +108 and +124 of the search's frame.
constexpr uint32_t kParameterArea = 48;
constexpr uint32_t kParameterFrame = 100;
constexpr uint32_t kParameterInverse = 108;
constexpr uint32_t kParameterViewIndex = 124;
// Scoring visits 0 to 8, then 15 down to 9.
constexpr std::array<uint32_t, kCandidateCount> kVisitOrder = {0, 1,  2,  3,  4,  5,  6,  7,
                                                               8, 15, 14, 13, 12, 11, 10, 9};

void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; i += 4) StoreU32(base, to + i, LoadU32(base, from + i));
}
}  // namespace

// Free-camera shot search. r3 = moduleA, r4 = output rig (the input rig with the given-frame
// flag), r5 = score output or 0, r6 = target slot, r10 = given-frame flag, f1 to f3 = tuning.
// Returns 1 when a candidate after a hidden one was chosen, else 0.
PPC_FUNC_IMPL(__imp__sub_8231FB08) {
  const uint32_t module = ctx.r3.u32;
  const uint32_t out = ctx.r4.u32;
  const uint32_t score_out = ctx.r5.u32;
  const uint32_t slot = ctx.r6.u32;
  const bool given = ctx.r10.u8 != 0;
  const double p1 = ctx.f1.f64, p2 = ctx.f2.f64, p3 = ctx.f3.f64;
  // Without a target slot there is no car to search round: nothing is chosen.
  if (slot == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const MachineRef record = kModuleOwner.Load(base, GuestRef<ViewModule>(module));
  const PerViewRef per_view(LoadU32(base, module));
  const uint32_t view = record + kView;
  const uint32_t view_index = kViewIndex.Load(base, record);
  const TargetRef car(LoadU32(base, LoadU32(base, slot + 80) + 8));
  const uint32_t car_position = kTargetBody.Load(base, car) + kFramePosition;
  const uint8_t ground_index = LoadU8(base, car + kGroundQueryIndex);

  const uint32_t locals = kParameterArea + 64 + 64 + 16 + kCandidateCount * kRigSize;
  ppc::GuestStackFrame frame(ctx, base, locals);
  const uint32_t frame_at = frame.local(kParameterArea);
  const uint32_t inverse = frame_at + 64;
  const uint32_t raised = inverse + 64;
  const uint32_t candidates = raised + 16;
  auto candidate = [&](uint32_t i) { return candidates + kRigSize * i; };

  float t;
  float step;
  if (!given) {
    ppc::Call(ctx, base, sub_8231CF20, frame_at, car);
    t = LoadF32(base, image::kZeroFloat);
    step = LoadF32(base, kFirstStep);
  } else {
    CopyWords(base, frame_at, out, 64);
    step = LoadF32(base, kGivenStep);
    t = LoadF32(base, out + kCandidateParameter) + step;
  }
  // The inverse of the rigid frame: rows transposed, the position turned back and negated.
  const Vec3f r0 = LoadVec3(base, frame_at), r1 = LoadVec3(base, frame_at + 16);
  const Vec3f r2 = LoadVec3(base, frame_at + 32), p = LoadVec3(base, frame_at + 48);
  StoreVec3(base, inverse, {r0.x, r1.x, r2.x});
  StoreVec3(base, inverse + 16, {r0.y, r1.y, r2.y});
  StoreVec3(base, inverse + 32, {r0.z, r1.z, r2.z});
  StoreVec3(base, inverse + 48,
            {-(p.x * r0.x + p.y * r0.y + p.z * r0.z), -(p.x * r1.x + p.y * r1.y + p.z * r1.z),
             -(p.x * r2.x + p.y * r2.y + p.z * r2.z)});
  // moduleA's scratch view starts as the machine's view.
  const uint32_t scratch = module + kModuleOwnView;
  for (uint32_t off : {16u, 20u, 64u, 68u, 72u})
    StoreU32(base, scratch + off, LoadU32(base, view + off));
  CopyWords(base, scratch + 32, view + 32, 32);
  StoreU8(base, scratch + 76, LoadU8(base, view + 76));

  const uint32_t line_test = kViewCameraObject.Load(base, GuestRef<ViewObject>(view));
  const uint32_t behaviour22 = record + kRigBehaviour22;
  std::array<bool, kCandidateCount> usable{};
  bool all_usable = true, none_usable = true;
  for (uint32_t i = 0; i < kCandidateCount; ++i) {
    StoreU32(base, ctx.r1.u32 + kParameterFrame, frame_at);
    StoreU32(base, ctx.r1.u32 + kParameterInverse, inverse);
    StoreU32(base, ctx.r1.u32 + kParameterViewIndex, view_index);
    // The builder reads this frame's parameter area, so it is called from this frame as is.
    ctx.r3.u64 = candidate(i);
    ctx.r4.u64 = 0;
    ctx.r5.u64 = 4;
    ctx.r6.u64 = slot;
    ctx.r7.u64 = frame_at;
    ctx.r8.u64 = line_test;
    ctx.r9.u64 = slot;
    ctx.r10.u64 = inverse;
    ctx.f1.f64 = p1;
    ctx.f2.f64 = t;
    ctx.f3.f64 = p2;
    ctx.f4.f64 = p3;
    ctx.f5.f64 = LoadF32(base, image::kZeroFloat);
    ctx.f6.f64 = LoadF32(base, line_test + kLineTestHeight);
    sub_82307858(ctx, base);
    t = t + step;
    Vec3f q = LoadVec3(base, car_position);
    q.y = q.y + LoadF32(base, kTargetRaise);
    StoreVec3(base, raised, q);
    const bool hidden =
        ppc::Call(ctx, base, sub_82303500, candidate(i) + kRigEye, raised, ground_index).u8() != 0;
    CopyWords(base, behaviour22 + kRig, candidate(i), kRigSize);
    for (uint32_t k = 0; k < 12; k += 4) {
      StoreF32(base, behaviour22 + kInstallValues + k, LoadF32(base, image::kZeroFloat));
    }
    ppc::CallVirtualSlot(ctx, base, behaviour22, kBehaviourEnterSlot, scratch);
    bool ok = !hidden && kSightFlag.Load(base, GuestRef<RigBehaviour>(behaviour22)) == 0;
    ok = ppc::Call(ctx, base, sub_823035D0, candidate(i) + kRigEye, car_position, ground_index,
                   kPlayerSlot.Load(base, record), 0u, ok ? 1u : 0u)
                 .u8() != 0 &&
         ok;
    usable[i] = ok;
    all_usable = all_usable && ok;
    none_usable = none_usable && !ok;
  }
  (void)all_usable;

  const float no_score = LoadF32(base, kNoScore);
  std::array<float, kCandidateCount> scores{};
  int32_t best = -1, best_after_gap = -1;
  float b = no_score, g = no_score;
  bool gap = false;
  for (uint32_t n = 0; n < kCandidateCount; ++n) {
    const uint32_t i = kVisitOrder[n];
    if (n == 9) gap = false;
    if (usable[i] || none_usable) {
      float score = ppc::Call(ctx, base, sub_82302040, module, candidate(i)).f32();
      const float d = LoadF32(base, kAltReach) - LoadF32(base, candidate(i) + kCandidateParameter);
      if (kAltTuning.Load(base, per_view) != 0 && LoadF32(base, kAltLow) <= d &&
          d <= LoadF32(base, kAltHigh)) {
        score = score * LoadF32(base, kAltScale);
      }
      scores[i] = score;
      if (score > b) {
        best = static_cast<int32_t>(i);
        b = score;
      }
      if (usable[i] && !none_usable && gap && score > g) {
        best_after_gap = static_cast<int32_t>(i);
        g = score;
      }
    } else {
      scores[i] = LoadF32(base, image::kZeroFloat);
      if (given) gap = true;
    }
  }
  if (static_cast<uint32_t>(best) >= kCandidateCount) best = 0;
  uint32_t chosen;
  float chosen_score;
  uint32_t result = 0;
  if (none_usable) {
    chosen = static_cast<uint32_t>(best);
    chosen_score = b;
  } else if (given && static_cast<uint32_t>(best_after_gap) < kCandidateCount) {
    chosen = static_cast<uint32_t>(best_after_gap);
    chosen_score = g;
    result = 1;
  } else {
    // Without a given frame no gap is ever seen: the first usable candidate, as with one.
    chosen = 0;
    while (!usable[chosen]) ++chosen;
    chosen_score = scores[chosen];
  }
  CopyWords(base, out, candidate(chosen), kRigSize);
  if (score_out != 0) StoreF32(base, score_out, chosen_score);
  ctx.r3.u64 = result;
}
