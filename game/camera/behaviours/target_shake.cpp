// The target shake of a look-at view: the tracked object's target point moved along the view's
// right and up axes by nine sine channels, scaled by the part of the object's vector across the
// line of sight, and the frame turned towards the moved point.
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kShakeChannels = 20;  // nine of start time, period, amplitude
constexpr uint32_t kShakeChannelSize = 12;
constexpr uint32_t kShakeStrength = 304;
constexpr uint32_t kTrackedObject = 328;
constexpr uint32_t kObjectAcross = 176;  // the tracked object's vector W
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kShakeAxes = 0x82695290;  // three (right, up) weight pairs
constexpr uint32_t kPhaseToRadians = 0x82029598;
constexpr uint32_t kChannelScale = 0x8200ED80;
}  // namespace

// r3 = the look-at behaviour, r4 = the view frame to turn.
PPC_FUNC_IMPL(__imp__sub_822F9DB8) {
  const uint32_t b = ctx.r3.u32, f = ctx.r4.u32;
  const uint32_t record =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, LoadU32(base, b + kTrackedObject)).u32();
  const Vec3f w = LoadVec3(base, record + kObjectAcross);
  ppc::GuestStackFrame frame(ctx, base, 16);
  ppc::Call(ctx, base, sub_822E43A8, b, frame.local(0));
  const Vec3f t = LoadVec3(base, frame.local(0));

  const Vec3f row0 = LoadVec3(base, f), row1 = LoadVec3(base, f + kFrameRowSize);
  const float a0 = Dot(w, row0), a1 = Dot(w, row1);
  const float across = std::sqrt(a0 * a0 + a1 * a1);

  const float clock = LoadF32(base, kRaceClock);
  const float phase = LoadF32(base, kPhaseToRadians), scale = LoadF32(base, kChannelScale);
  float right = LoadF32(base, kCameraZero), up = right;
  for (uint32_t i = 0; i < 3; ++i) {
    const float ai = LoadF32(base, kShakeAxes + 8 * i), bi = LoadF32(base, kShakeAxes + 8 * i + 4);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t channel = b + kShakeChannels + kShakeChannelSize * (3 * i + k);
      const float x = phase * ((clock - LoadF32(base, channel)) / LoadF32(base, channel + 4));
      const float s = ppc::Call(ctx, base, sub_8259C328, static_cast<double>(x)).f32();
      const float amplitude = LoadF32(base, channel + 8);
      up = up + ((bi * s) * amplitude) * scale;
      right = right + ((ai * s) * amplitude) * scale;
    }
  }
  const float strength = LoadF32(base, b + kShakeStrength);
  const float off_up = (up * strength) * across, off_right = (right * strength) * across;
  const Vec3f moved =
      Add(Add(Scale(Normalise(base, row1), off_up), Scale(Normalise(base, row0), off_right)), t);

  const Rows3 rows =
      Reorthonormalise(base, LookAtRows(base, LoadVec3(base, f + 3 * kFrameRowSize), moved));
  for (int i = 0; i < 3; ++i) StoreVec3(base, f + kFrameRowSize * i, rows.r[i]);
}
