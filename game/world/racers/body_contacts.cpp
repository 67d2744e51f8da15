// Effects of a contact between two racer bodies: its bursts by strength and mode, the ramp
// effect, the contact marks, the vibration of the local players involved and one sound.
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kContactMagnitude = 0x20, kContactFirst = 0x24, kContactSecond = 0x28,
                   kContactMode = 0x2D;
constexpr uint32_t kSideObject = 8, kSideKind = 0xC;
constexpr uint32_t kBodySpeed = 188, kBodyFrame = 516, kBodyMarked = 599, kBodyViewMode = 624,
                   kBodyModel = 2660, kBodyAux = 2664, kBodyRacer = 6912;
constexpr uint32_t kBurstTable = 0x8268E5F0;
constexpr uint32_t kRampRecord = 0x825E6BE0;
constexpr uint32_t kModeTwoOffset = 0x825E6970;
constexpr uint32_t kBurstScale = 0x825E6EE8;
constexpr uint32_t kFlowMode = 0x828BA56F;
constexpr uint32_t kSoundSource = 0x8267E0A0;
constexpr uint32_t kControllers = 0x82846670;
constexpr uint32_t kVibrationKind = 0x82825D80;
constexpr uint32_t kAudioManager = 0x8267E5F0;
constexpr uint32_t kRequestClass = 0x8200FDD8, kRequestText = 0x8200ED6C;
constexpr uint32_t kSoundRequestSize = 112;

float C(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
double D(const uint8_t* base, uint32_t a) { return LoadF64(base, a); }

}  // namespace

// r3 = effects set, r4 = first body, r5 = second body, r6 = contact record.
PPC_FUNC_IMPL(__imp__sub_820E0288) {
  const uint32_t set = ctx.r3.u32, b1 = ctx.r4.u32, b2 = ctx.r5.u32, contact = ctx.r6.u32;
  const float m = C(base, contact + kContactMagnitude);
  const float c0 = C(base, image::kZeroFloat), c1 = C(base, image::kOneFloat);
  ppc::GuestStackFrame frame(ctx, base, 96 + kSoundRequestSize + 16);
  const uint32_t w = frame.local(0), q1 = frame.local(16), q2 = frame.local(32),
                 factors = frame.local(48), moved = frame.local(64);
  const uint32_t request = frame.local(96), id = frame.local(96 + kSoundRequestSize);
  for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, w + k, LoadU32(base, contact + k));
  ppc::Call(ctx, base, sub_820A5CE0, q1, b1, w);
  ppc::Call(ctx, base, sub_820A5CE0, q2, b2, w);

  const uint8_t kind1 = LoadU8(base, LoadU32(base, contact + kContactFirst) + kSideKind);
  const uint8_t kind2 = LoadU8(base, LoadU32(base, contact + kContactSecond) + kSideKind);
  const bool side2 = kind1 == 2 || kind2 == 2;
  const bool marked = LoadU8(base, b1 + kBodyMarked) != 0 || LoadU8(base, b2 + kBodyMarked) != 0;

  float s2 = c0;
  if (marked && m > C(base, 0x8200FA80)) {
    s2 = m < C(base, 0x8200DBF0) ? (m - C(base, 0x8200FA80)) * C(base, 0x8200FD30)
                                 : C(base, 0x8200D6F0);
  }
  int32_t n = 0;
  if (m > C(base, 0x8200DBEC)) {
    n = m < C(base, 0x8200DBF0) ? ppc::TruncToS32((m - C(base, 0x8200DBEC)) * C(base, 0x8200FD2C))
                                : 24;
  }
  ppc::Call(ctx, base, sub_820BF410, factors, LoadU32(base, b1 + kBodyModel) + 0x9C);

  const uint8_t mode = LoadU8(base, contact + kContactMode);
  if (mode == 1) {
    ppc::Call(ctx, base, sub_820B1C70, set, w, q1, q2, 5u, 0u, factors, 0u, 0u, uint8_t{0},
              uint8_t{0}, C(base, 0x8200DB58), c1);
    n = 0;
  } else if (mode == 2) {
    const Vec3f p = LoadVec3(base, w), off = LoadVec3(base, kModeTwoOffset);
    StoreVec3(base, w, {p.x + off.x, p.y + off.y, p.z + off.z});
    n += 10;
  }

  const float y = C(base, w + 4);
  const float ha = (y + C(base, LoadU32(base, b1 + kBodyAux) + 2668)) -
                   C(base, LoadU32(base, b1 + kBodyModel) + 52);
  const float hb = (y + C(base, LoadU32(base, b2 + kBodyAux) + 2668)) -
                   C(base, LoadU32(base, b2 + kBodyModel) + 52);
  const float limit = C(base, 0x8200FA40);
  const float h = ha > limit ? hb : hb > limit ? ha : (ha + hb) * C(base, 0x820063D4);

  if (n != 0) {
    ppc::Call(ctx, base, sub_820B3600, set, w, q1, q2, kBurstTable, n, factors, marked ? 1u : 0u,
              static_cast<float>(n) * C(base, kBurstScale), h);
  }
  if (s2 > c0) {
    ppc::Call(ctx, base, sub_820B1C70, set, w, q1, q2, 2u, 0u, factors, 0u, 0u, uint8_t{0},
              uint8_t{1}, s2, c1);
  }
  if (side2) {
    const uint32_t x = LoadU8(base, b1 + kBodyViewMode) == 1 ? b1 : b2;
    if (LoadU8(base, kFlowMode) != 0) ppc::Call(ctx, base, sub_822A93A0, kSoundSource, w, x);
    const uint32_t result = ppc::Call(ctx, base, sub_820B0AE0, moved, w, x).u32();
    for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, w + k, LoadU32(base, result + k));
  }
  ppc::Call(ctx, base, sub_820CCD28, set, w, q1, q2, kRampRecord, marked ? 1u : 0u, h, c1);
  ppc::Call(ctx, base, sub_8215FAC8, set + world_render::kContactMarks, b1, b2, contact,
            C(base, set + world_render::kEffectTime.offset));

  const Vec3f p1 = LoadVec3(base, q1), p2 = LoadVec3(base, q2);
  const Vec3f dv{p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
  const float xx = dv.x * dv.x, yy = dv.y * dv.y;
  const float s = (xx + yy) + dv.z * dv.z;
  if (s >= C(base, 0x8200D594)) {
    const float root = std::sqrt(s) * C(base, 0x8200D6EC);
    double v = root * root;
    if (static_cast<float>(v - c1) >= 0.0f) v = D(base, 0x8200ED18);
    if (v < 0.0) v = D(base, 0x8200F9C0);
    const float r = ppc::ReciprocalSqrt(s, 2, D(base, 0x8200ED18), D(base, 0x8200ED20));
    const Vec3f normal{dv.x * r, dv.y * r, dv.z * r};
    const auto shake = [&](uint32_t body, float sign) {
      const PlayerRef racer(LoadU32(base, body + kBodyRacer));
      if (kParticipantKind.Load(base, racer) != 0) return;
      const Vec3f f1 = LoadVec3(base, LoadU32(base, body + kBodyFrame));
      const float yz = f1.y * (sign * normal.y) + f1.z * (sign * normal.z);
      double a = -(yz + f1.x * (sign * normal.x));
      if (static_cast<float>(a - c1) >= 0.0f) a = D(base, 0x8200ED18);
      if (static_cast<float>(a - C(base, 0x8200D098)) < 0.0f) a = D(base, 0x8200ED30);
      const int8_t view = static_cast<int8_t>(kViewIndex.Load(base, racer) & 0xFF);
      ppc::Call(ctx, base, sub_8210F560, kControllers, LoadU32(base, kVibrationKind), view, 0u, 0u,
                0u, 0u, 0xFFFFu, C(base, 0x825E7F64), a,
                static_cast<float>(v * C(base, 0x825E7F60)), C(base, 0x82825D84));
    };
    shake(b1, 1.0f);
    shake(b2, -1.0f);
  }

  StoreU32(base, request, kRequestClass);
  StoreU32(base, request + 0x20, kRequestText);
  StoreU8(base, request + 0x2C, 0);
  StoreU32(base, request + 0x30, kRequestText);
  StoreU8(base, request + 0x3C, 0);
  const bool both2 = kind1 == 2 && kind2 == 2;
  const uint32_t sound = both2 ? (marked ? 15 : 3) : side2 ? (marked ? 16 : 4) : (marked ? 18 : 7);
  StoreU32(base, id, sound);
  const uint32_t object1 = LoadU32(base, LoadU32(base, contact + kContactFirst) + kSideObject);
  const uint32_t object2 = LoadU32(base, LoadU32(base, contact + kContactSecond) + kSideObject);
  const bool flagged = (kind1 == 2 && LoadU8(base, object1 + kBodyMarked) != 0) ||
                       (kind2 == 2 && LoadU8(base, object2 + kBodyMarked) != 0);
  const float threshold = C(base, 0x82009594);
  if (C(base, b1 + kBodySpeed) > threshold || C(base, b2 + kBodySpeed) > threshold) {
    ppc::Call(ctx, base, sub_822BB310, request, id, w, flagged ? 1u : 0u, C(base, b1 + kBodySpeed),
              m);
    ppc::Call(ctx, base, sub_822CE270, kAudioManager, request);
  }
}
