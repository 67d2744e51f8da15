// Stick look-around: while the viewport's stick is out of its dead zone the look angle steers
// towards the stick's direction; once the stick has been released for longer than a time-out it
// steers back to zero.
#include <cmath>

#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct LookAroundBehaviour;
template <typename T>
using LookField = rex::Field<LookAroundBehaviour, T>;
constexpr LookField<MachineRef> kLookOwner{4};
constexpr LookField<float> kLookAngle{72};
constexpr LookField<float> kEngagedAt{76};
constexpr uint32_t kStickDirection = 80;  // two floats
constexpr LookField<uint32_t> kEngaged{88};

constexpr uint32_t kControllerSlots = 0x82846FF9;  // signed bytes by viewport
constexpr uint32_t kControllerRecords = 0x82846ED0;
constexpr uint32_t kControllerRecordSize = 360;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kDeadZone = 0x82044704;
constexpr uint32_t kTimeOut = 0x82004638;
constexpr uint32_t kEngagedRate = 0x8200ED80;
constexpr uint32_t kReleasedRate = 0x820063D8;

struct Stick {
  float x, y;
};
Stick ReadStick(PPCContext& ctx, uint8_t* base, int32_t slot) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t record = kControllerRecords + kControllerRecordSize * static_cast<uint32_t>(slot);
  const uint32_t v = ppc::Call(ctx, base, sub_8210BA18, frame.local(0), record, slot).u32();
  return {LoadF32(base, v), LoadF32(base, v + 4)};
}
}  // namespace

// r3 = behaviour.
PPC_FUNC_IMPL(__imp__sub_822FAD78) {
  const GuestRef<LookAroundBehaviour> b(ctx.r3.u32);
  const MachineRef machine = kLookOwner.Load(base, b);
  const int8_t viewport = static_cast<int8_t>(kViewIndex.Load(base, machine) & 0xFF);
  const int32_t slot = static_cast<int8_t>(LoadU8(base, kControllerSlots + viewport));
  const float clock = LoadF32(base, kRaceClock);

  const Stick stick = ReadStick(ctx, base, slot);
  const float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
  if (length > LoadF32(base, kDeadZone)) {
    if (kEngaged.Load(base, b) == 0) {
      kEngaged.Store(base, b, 1);
      kEngagedAt.Store(base, b, clock);
    }
    const Stick again = ReadStick(ctx, base, slot);
    const float zero = LoadF32(base, kCameraZero);
    const Vec3f d = Normalise(base, {again.x, again.y, zero});
    StoreF32(base, b + kStickDirection, d.x);
    StoreF32(base, b + kStickDirection + 4, d.y);
  } else if (kEngaged.Load(base, b) != 0) {
    if (kEngagedAt.Load(base, b) > clock) kEngagedAt.Store(base, b, clock);
    if (clock - kEngagedAt.Load(base, b) > LoadF32(base, kTimeOut)) kEngaged.Store(base, b, 0);
  }

  const float angle = kLookAngle.Load(base, b);
  if (kEngaged.Load(base, b) != 0) {
    const float goal = DirectionAngle(ctx, base, LoadF32(base, b + kStickDirection),
                                      LoadF32(base, b + kStickDirection + 4));
    const float turn =
        ppc::Call(ctx, base, sub_822EE290, static_cast<double>(angle), static_cast<double>(goal))
            .f32();
    kLookAngle.Store(base, b, turn * LoadF32(base, kEngagedRate) + angle);
  } else {
    const float turn = ppc::Call(ctx, base, sub_822EE290, static_cast<double>(angle),
                                 static_cast<double>(LoadF32(base, kCameraZero)))
                           .f32();
    kLookAngle.Store(base, b, turn * LoadF32(base, kReleasedRate) + angle);
  }
}
