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

namespace {

constexpr uint32_t kSideObjectHeight = 164;
constexpr uint32_t kObjectKind = 19632;
constexpr uint32_t kRampRecordB = 0x825E6BD0;
constexpr uint32_t kClock = 0x82846660;
constexpr uint32_t kHitTimes = 0x82CD31A0;
constexpr uint32_t kPlacedManager = 0x82CCB1B0;
constexpr uint32_t kMatrixRecordWord = 0x82CCB1DC;
constexpr uint32_t kEffectRecord = 0x8281E420;
constexpr uint32_t kHitRequestClass = 0x8200FDC4;
constexpr uint32_t kHitSound = 33;

// The height of a contact point over a body's model.
float BodyHeight(const uint8_t* base, uint32_t body, float y) {
  return (y - C(base, LoadU32(base, body + kBodyModel) + 52)) +
         C(base, LoadU32(base, body + kBodyAux) + 2668);
}

void FillRequest(uint8_t* base, uint32_t request, uint32_t kind) {
  StoreU32(base, request, kind);
  StoreU32(base, request + 0x20, kRequestText);
  StoreU8(base, request + 0x2C, 0);
  StoreU32(base, request + 0x30, kRequestText);
  StoreU8(base, request + 0x3C, 0);
}

}  // namespace

// A body against an object of kind 3 or 4. r3 = effects set, r4 = body, r5 = the other side's
// record, r6 = contact record.
PPC_FUNC_IMPL(__imp__sub_820E09A0) {
  const uint32_t set = ctx.r3.u32, b1 = ctx.r4.u32, side = ctx.r5.u32, contact = ctx.r6.u32;
  const int8_t k = static_cast<int8_t>(LoadU8(base, side + kSideKind));
  const uint32_t x2 = LoadU32(base, side + kSideObject);
  const float m = C(base, contact + kContactMagnitude);
  const float c0 = C(base, image::kZeroFloat), c1 = C(base, image::kOneFloat);
  ppc::GuestStackFrame frame(ctx, base, 96 + kSoundRequestSize + 16);
  const uint32_t w = frame.local(0), q1 = frame.local(16), q2 = frame.local(32),
                 factors = frame.local(48), moved = frame.local(64);
  const uint32_t request = frame.local(96), id = frame.local(96 + kSoundRequestSize);
  for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, w + i, LoadU32(base, contact + i));
  ppc::Call(ctx, base, sub_820A5CE0, q1, b1, w);
  ppc::Call(ctx, base, sub_822318B8, q2, w, side);
  const PlayerRef racer(LoadU32(base, b1 + kBodyRacer));
  const bool local = kParticipantKind.Load(base, racer) == 0;
  const bool marked = LoadU8(base, b1 + kBodyMarked) != 0;
  float s2 = c0;
  if (marked && m > C(base, 0x8200FA80)) {
    s2 = m < C(base, 0x8200DBF0) ? (m - C(base, 0x8200FA80)) * C(base, 0x8200FD30)
                                 : C(base, 0x8200D6F0);
  }
  const uint32_t count = k == 4 ? ppc::Call(ctx, base, sub_820B0A80, m).u32() : 0;
  const float h = k == 3 ? C(base, w + 4) - C(base, x2 + kSideObjectHeight)
                         : (C(base, w + 4) + C(base, LoadU32(base, b1 + kBodyAux) + 2668)) -
                               C(base, LoadU32(base, b1 + kBodyModel) + 52);
  if (k == 4) {
    ppc::Call(ctx, base, sub_8215FAC8, set + world_render::kContactMarks, b1, x2, contact,
              C(base, set + world_render::kEffectTime.offset));
  }
  if (count != 0 || s2 >= c1) {
    ppc::Call(ctx, base, sub_820BF410, factors, LoadU32(base, b1 + kBodyModel) + 0x9C);
    if (count != 0) {
      ppc::Call(ctx, base, sub_820B3600, set, w, q1, q2, kBurstTable, count, factors,
                marked ? 1u : 0u, C(base, 0x82009594) * static_cast<float>(count), h);
    }
    if (s2 > c0) {
      ppc::Call(ctx, base, sub_820B1C70, set, w, q1, q2, 2u, 0u, factors, 0u, 0u, uint8_t{0},
                uint8_t{1}, s2, c1);
    }
  }
  if (local) {
    if (LoadU8(base, kFlowMode) != 0) ppc::Call(ctx, base, sub_822A93A0, kSoundSource, w, b1);
    const uint32_t result = ppc::Call(ctx, base, sub_820B0AE0, moved, w, b1).u32();
    for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, w + i, LoadU32(base, result + i));
  }
  ppc::Call(ctx, base, sub_820CCD28, set, w, q1, q2, kRampRecord, marked ? 1u : 0u, h, c1);

  const Vec3f p1 = LoadVec3(base, q1), p2 = LoadVec3(base, q2);
  const Vec3f dv{p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
  const float s = (dv.x * dv.x + dv.y * dv.y) + dv.z * dv.z;
  if (local && s >= C(base, 0x8200D594)) {
    const float root = std::sqrt(s) * C(base, 0x8200D6EC);
    double v = root * root;
    if (static_cast<float>(v - c1) >= 0.0f) v = D(base, 0x8200ED18);
    if (v < 0.0) v = D(base, 0x8200F9C0);
    const bool out = kStampsSuppressed.Load(base, racer) != 0;
    const int8_t view = static_cast<int8_t>(kViewIndex.Load(base, racer) & 0xFF);
    ppc::Call(ctx, base, sub_8210F560, kControllers, LoadU32(base, out ? 0x82825D90 : 0x82825D88),
              view, 0u, 0u, 0u, 0u, 0xFFFFu, C(base, out ? 0x825E7F74 : 0x825E7F6C), c0,
              static_cast<float>(v * C(base, out ? 0x825E7F70 : 0x825E7F68)),
              C(base, out ? 0x82825D94 : 0x82825D8C));
  }

  FillRequest(base, request, kRequestClass);
  uint32_t sound = marked ? 19 : 8;
  uint32_t flag = 0;
  if (local) {
    sound = marked ? 17 : 6;
    flag = marked ? 1 : 0;
    const uint32_t kind = LoadU32(base, x2 + kObjectKind);
    if (marked && LoadU8(base, 0x8268278D) == 0 && k == 4 && (kind == 4 || kind == 11)) {
      ppc::Call(ctx, base, sub_822ABC18, 0x82682608u, 1u);
    }
  }
  StoreU32(base, id, sound);
  const float f = k == 4 ? C(base, x2 + kBodySpeed) : c0;
  const float threshold = C(base, 0x82009594);
  if (C(base, b1 + kBodySpeed) > threshold || f > threshold) {
    float magnitude = m;
    if (!marked) {
      const uint32_t sel = LoadU8(base, kFlowMode) != 0 ? 1 : 0;
      magnitude = m * C(base, (k == 3 ? 0x8267E148 : 0x8267E158) + 4 * sel);
    }
    ppc::Call(ctx, base, sub_822BB310, request, id, w, flag, C(base, b1 + kBodySpeed), magnitude);
    ppc::Call(ctx, base, sub_822CE270, kAudioManager, request);
  }
}

// A body against a placed object of kind 7. r3 = effects set, r4 = body, r5 = object,
// r6 = contact record, r7 = the object's table entry.
PPC_FUNC_IMPL(__imp__sub_820E0FB0) {
  const uint32_t set = ctx.r3.u32, b1 = ctx.r4.u32, object = ctx.r5.u32, contact = ctx.r6.u32,
                 entry = ctx.r7.u32;
  const uint32_t def = LoadU32(base, object + 640);
  const uint32_t number = LoadU16(base, def + 0x40);
  const float now = C(base, kClock);
  const uint32_t hit_time = kHitTimes + 4 * number;
  const bool hit = C(base, 0x8200D550) * C(base, b1 + kBodySpeed) >= C(base, 0x8200F984) &&
                   C(base, hit_time) + C(base, image::kOneFloat) <= now;
  ppc::GuestStackFrame frame(ctx, base, 112 + kSoundRequestSize + 16);
  const uint32_t q = frame.local(0), shape = frame.local(16), point = frame.local(48),
                 translation = frame.local(64), column = frame.local(80);
  const uint32_t request = frame.local(112), id = frame.local(112 + kSoundRequestSize);
  FillRequest(base, request, kHitRequestClass);
  StoreU32(base, id, kHitSound);
  const uint32_t sound_entry =
      ppc::Call(ctx, base, sub_822D4E40, entry, LoadU8(base, def + 0x43)).u32();
  ppc::Call(ctx, base, sub_822BC0B0, request, id, contact, kHitSound, sound_entry, hit ? 1u : 0u,
            C(base, contact + kContactMagnitude));
  ppc::Call(ctx, base, sub_822C8768, kAudioManager, request);
  if (!hit) return;

  const uint8_t state = LoadU8(base, def + 0x43) != 0 ? 2 : 1;
  StoreU8(base, def + 0x43, state);
  const uint32_t hit_entry = ppc::Call(ctx, base, sub_822D4E40, entry, state).u32();
  ppc::Call(ctx, base, sub_820A5CE0, q, b1, contact);
  const float height = BodyHeight(base, b1, C(base, contact + 4));
  if (LoadU8(base, kFlowMode) != 0 && ppc::Call(ctx, base, sub_822D4DC8, hit_entry).u32() != 0) {
    for (uint32_t i = 0; i < 32; i += 4) StoreU32(base, shape + i, LoadU32(base, object + 464 + i));
    StoreVec3(base, point, LoadVec3(base, object + 176));
    ppc::Call(ctx, base, sub_820CDD50, kEffectRecord, LoadU32(base, object + kBodyFrame), shape,
              point, 0u, 0u, height, C(base, 0x825E6EEC));
    ppc::Call(ctx, base, sub_820BC6D0, kPlacedManager, def);
  }
  if (ppc::Call(ctx, base, sub_822D4DE8, hit_entry).u32() != 0) {
    const uint32_t matrices = LoadU32(base, LoadU32(base, kMatrixRecordWord) + 12);
    const uint32_t matrix = matrices + 64 * number;
    StoreVec3(base, translation, LoadVec3(base, matrix + 0x30));
    StoreVec3(base, column,
              {C(base, matrix + 0x0C), C(base, matrix + 0x1C), C(base, matrix + 0x2C)});
    ppc::Call(ctx, base, sub_8215D740, set + world_render::kRenderObjectC, translation, q, column,
              def, 1u, height, C(base, set + world_render::kEffectTime.offset));
    ppc::Call(ctx, base, sub_820BC6D0, kPlacedManager, def);
  }
  StoreF32(base, hit_time, now);
}

// A body against an object of kind 8. r3 = effects set, r4 = body, r5 = object, r6 = contact.
PPC_FUNC_IMPL(__imp__sub_820E12E8) {
  const uint32_t set = ctx.r3.u32, b1 = ctx.r4.u32, object = ctx.r5.u32, contact = ctx.r6.u32;
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t q1 = frame.local(0), q2 = frame.local(16);
  ppc::Call(ctx, base, sub_820A5CE0, q1, b1, contact);
  ppc::Call(ctx, base, sub_820A5CE0, q2, object, contact);
  const bool local = kParticipantKind.Load(base, PlayerRef(LoadU32(base, b1 + kBodyRacer))) == 0;
  ppc::Call(ctx, base, sub_820CCD28, set, contact, q1, q2, kRampRecordB,
            LoadU8(base, b1 + kBodyMarked) != 0 ? 1u : 0u,
            BodyHeight(base, b1, C(base, contact + 4)),
            C(base, local ? 0x8200F9B0 : image::kOneFloat));
  const uint32_t index = ppc::Call(ctx, base, sub_82233990, object).u32();
  ppc::Call(ctx, base, sub_820B5710, set, LoadU8(base, object + 810), index, contact,
            C(base, contact + kContactMagnitude));
}
