// The contact step of a body: its contact with the world turned into a normal force (with the
// state sub-record's answer for a full response), a tangential force or damping, the rest test
// and the correction; and the three per-body steps around it that gather the geometry the body
// may touch.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kZeroDouble = 0x8200F9C0;
constexpr uint32_t kDamp = 0x8200F980;
constexpr uint32_t kResponseBase = 0x820117C8;
constexpr uint32_t kSlideScale = 0x8200D098;
constexpr uint32_t kOtherSlide = 0x82029FA4;
constexpr uint32_t kDampKind7 = 0x82010CBC;
constexpr uint32_t kDampKind8 = 0x8203BEE4;
constexpr uint32_t kDampOther = 0x8200FD88;
constexpr uint32_t kRestSpeed = 0x8200F9B8;
constexpr uint32_t kOffAxis = 0x8203F228;
constexpr uint32_t kRestKind7 = 0x8203BEE8;
constexpr uint32_t kQuerySideScale = 0x82009594;
// Tuning variables.
constexpr uint32_t kResponseScale = 0x825F9454;
constexpr uint32_t kLeastSlide = 0x825F9218;
constexpr uint32_t kRestSpin7 = 0x825F9214;
constexpr uint32_t kRestSpin8 = 0x825F9210;
constexpr uint32_t kQueryMargin = 0x825F8DD0;
// Globals.
constexpr uint32_t kAlternativeQuery = 0x825E8B06;
constexpr uint32_t kGlobalQuery = 0x82AAB030;
constexpr uint32_t kGlobalEntries = kGlobalQuery + 16;
constexpr uint32_t kGlobalCodes = kGlobalQuery + 6160;
constexpr uint32_t kSequence = 0x82D2AE48;
constexpr uint32_t kSequenceBaseA = 0x82AB6F8C;
constexpr uint32_t kSequenceBaseB = 0x82AB6F98;
constexpr uint32_t kHeldSteps = 0x82B16DF0;
constexpr uint32_t kAllSteps = 0x82B16DF4;
constexpr uint32_t kSurfaceWorldCall = 38;
constexpr uint32_t kCopiedLimit = 12;
// Class-table slots.
constexpr uint32_t kOwnCheckSlot = 5;
constexpr uint32_t kHeldCheckSlot = 12;

// Body fields.
constexpr uint32_t kContactPoint = 352;
constexpr uint32_t kContactNormal = 368;
constexpr uint32_t kCorrectionCopy = 384;
constexpr uint32_t kContactCode = 400;
constexpr uint32_t kContactValue = 404;
constexpr uint32_t kContactDone = 408;
constexpr uint32_t kContactSource = 512;
constexpr uint32_t kCorrection = 304;
constexpr EntityField<uint8_t> kAlternative{596};
constexpr EntityField<uint8_t> kAtRest{597};
constexpr EntityField<uint8_t> kForceApplied{602};
constexpr EntityField<uint8_t> kSurfaceLatch{604};
constexpr uint32_t kDamageState = 2664;

void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}
void ScaleFloats(uint8_t* base, uint32_t first, uint32_t count, float k) {
  for (uint32_t i = 0; i < count; ++i)
    StoreF32(base, first + 4 * i, LoadF32(base, first + 4 * i) * k);
}

// Whether the step runs this frame: every frame while woken, else one frame in four.
bool Throttled(const uint8_t* base, uint8_t wake, uint32_t stagger) {
  if (wake != 0) return false;
  const uint32_t d =
      LoadU32(base, kSequence) - LoadU32(base, kSequenceBaseA) - LoadU32(base, kSequenceBaseB);
  return ((d ^ stagger) & 3) != 0;
}

void PointAtGlobalQuery(uint8_t* base, EntityRef body) {
  StoreU32(base, body + kContactSource, kGlobalQuery);
  StoreU32(base, kGlobalQuery, 0);
  StoreU32(base, kGlobalQuery + 4, kGlobalEntries);
  StoreU32(base, kGlobalQuery + 8, kGlobalCodes);
}

}  // namespace

// The contact step of a body. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_82291188) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t zero_bits = LoadU32(base, kZero);
  const float zero = LoadF32(base, kZero), one = LoadF32(base, kOne);
  StoreU32(base, body + kContactValue, zero_bits);
  kMarkRequest.Store(base, body, 0);
  kForceApplied.Store(base, body, 0);
  StoreU32(base, body + kContactDone, 0);

  ppc::GuestStackFrame frame(ctx, base, 416 + 160);
  const uint32_t record = frame.local(0);
  const uint32_t v = frame.local(416), l = frame.local(432), d = frame.local(448),
                 pb = frame.local(464), force = frame.local(528);
  const uint32_t source = LoadU32(base, body + kContactSource);
  if (static_cast<int32_t>(LoadU32(base, source)) >= 1) {
    if (kAlternative.Load(base, body) == 1 && LoadU8(base, kAlternativeQuery) != 0) {
      for (uint32_t k = 0; k < 96; k += 4) StoreU32(base, body + kContactPoint + k, 0);
      const uint8_t found =
          ppc::Call(ctx, base, sub_82252D90, body + 464, kMatrix.Load(base, body), body + 112,
                    source, body + kContactPoint, body + kContactNormal, body + kContactCode,
                    body + 416, body + 432, v)
              .u8();
      kMarkRequest.Store(base, body, found);
    } else {
      for (uint32_t k = 0; k < 416; k += 4) StoreU32(base, record + k, 0);
      kMarkRequest.Store(base, body, ppc::Call(ctx, base, sub_8228A740, record, body).u8());
      StoreU8(base, body + 603, LoadU8(base, record + 336));
      StoreU16(base, body + kContactCode, LoadU16(base, record + 224));
      Copy(base, body + 320, record + 320, 16);
      Copy(base, body + kContactPoint, record + 176, 16);
      Copy(base, body + kContactNormal, record + 192, 16);
      Copy(base, body + 416, record + 352, 16);
      Copy(base, body + 432, record + 368, 16);
      Copy(base, v, record + 208, 16);
    }
  }
  if (kMarkRequest.Load(base, body) != 0) {
    kMarkRequest.Store(base, body,
                       ppc::CallVirtualSlot(ctx, base, body.address(), kOwnCheckSlot, v).u8());
  }
  if (kMarkRequest.Load(base, body) != 0 &&
      LoadU8(base, body + kContactCode + 1) == kSurfaceWorldCall &&
      kSurfaceLatch.Load(base, body) == 0) {
    kSurfaceLatch.Store(base, body, 1);
    ppc::Call(ctx, base, sub_822468E0, kRaceWorldState, source);
    kMarkRequest.Store(base, body, 0);
  }
  if (kMarkRequest.Load(base, body) == 0) {
    StoreU32(base, body + kContactValue, zero_bits);
    return;
  }

  // Normal force.
  ppc::Call(ctx, base, sub_820A5CE0, l, body, body + kContactPoint);
  ctx.r3.u64 = body.address();
  ctx.r4.u64 = body + kContactPoint;
  ctx.r5.u64 = l;
  ctx.r6.u64 = body + kContactNormal;
  ctx.r8.u64 = d;
  ctx.f1.f64 = LoadF32(base, body + 504);
  sub_822357D0(ctx, base);
  const double r = ctx.f1.f64;
  const V3 n = Load3(base, body + kContactNormal);
  const V3 correction = Load3(base, v);
  if (r > zero) {
    const int8_t kind = kKind.Load(base, body);
    V3 f = Load3(base, d);
    float recorded = static_cast<float>(r);
    if (kind != 0 && kind != 7 && kind != 8 && kHeld.Load(base, body) != 0) {
      const float t = LoadF32(base, kResponseScale);
      const float scaled = static_cast<float>(r) * t;
      f = Scale(t, f);
      const double m = ppc::Call(ctx, base, sub_82234C70, body, 0u, body + kContactPoint,
                                 static_cast<double>(scaled))
                           .f64();
      const V3 point = Load3(base, body + kContactPoint);
      Store3(base, pb, {point.x - correction.x, point.y - correction.y, point.z - correction.z});
      StoreU32(base, pb + 12, LoadU32(base, body + kContactPoint + 12));
      Copy(base, pb + 16, body + kContactNormal, 16);
      StoreF32(base, pb + 32, static_cast<float>(m));
      StoreF32(base, pb + 36, scaled);
      StoreU32(base, pb + 40, 1);
      StoreU8(base, pb + 44, 0);
      const float k =
          ppc::Call(ctx, base, sub_82290E58, LoadU32(base, body + kDamageState) + 2048, pb).f32();
      float p16 = one - k;
      for (int i = 0; i < 4; ++i) p16 = p16 * p16;
      const float g = std::fmaf(p16, LoadF32(base, kDamp), LoadF32(base, kResponseBase));
      f = Scale(g, f);
      recorded = scaled * g;
      const V3 e = {LoadF32(base, pb) - LoadF32(base, pb + 48),
                    LoadF32(base, pb + 4) - LoadF32(base, pb + 52),
                    LoadF32(base, pb + 8) - LoadF32(base, pb + 56)};
      const float s = LoadF32(base, kHalf) * std::sqrt(Dot(correction, correction));
      const float p = -Dot(n, e);
      double q = ppc::SelectOnSign(static_cast<double>(p - s), static_cast<double>(s),
                                   static_cast<double>(p));
      q = ppc::SelectOnSign(q, q, LoadF64(base, kZeroDouble));
      const V3 c = Load3(base, body + kCorrection);
      const float qf = static_cast<float>(q);
      Store3(base, body + kCorrection, {c.x - qf * n.x, c.y - qf * n.y, c.z - qf * n.z});
    }
    Store3(base, force, f);
    ppc::Call(ctx, base, sub_8224E158, body, body + kContactPoint, force, 30);
    StoreF32(base, body + kContactValue, recorded);
    kForceApplied.Store(base, body, 1);
  } else {
    StoreU32(base, body + kContactValue, zero_bits);
  }

  // Tangential force.
  const V3 lv = Load3(base, l);
  const float along = n.y * lv.y + n.z * lv.z + n.x * lv.x;
  const V3 t0 = {lv.x - n.x * along, lv.y - n.y * along, lv.z - n.z * along};
  V3 t = Scale(kMass.Load(base, body), t0);
  const int8_t kind = kKind.Load(base, body);
  if (kind == 1 || kind == 2 || kind == 3) {
    const float s = std::sqrt(t0.z * t0.z + t0.x * t0.x + t0.y * t0.y);
    double capped = ppc::SelectOnSign(static_cast<double>(s - one), LoadF64(base, kOneDouble),
                                      static_cast<double>(s));
    capped = ppc::SelectOnSign(capped, capped, LoadF64(base, kZeroDouble));
    const float k = static_cast<float>(LoadF32(base, kSlideScale) * capped);
    Store3(base, force, Scale(k, t));
    ppc::Call(ctx, base, sub_8226AD58, body, body + kContactPoint, force, 29);
  } else {
    t = Scale(LoadF32(base, kOtherSlide), t);
    if (Dot(t, t) > LoadF32(base, kLeastSlide)) {
      Store3(base, force, t);
      ppc::Call(ctx, base, sub_8226AD58, body, body + kContactPoint, force, 29);
    } else {
      const uint32_t factor = kind == 7 ? kDampKind7 : kind == 8 ? kDampKind8 : kDampOther;
      ScaleFloats(base, body + 176, 4, LoadF32(base, factor));
    }
  }
  if (kind == 7 || kind == 8) {
    ScaleFloats(base, body + 224, 3, LoadF32(base, kDamp));
    ScaleFloats(base, body + 176, 4, LoadF32(base, kDamp));
  }

  // Rest test.
  if (kSpeed.Load(base, body) < LoadF32(base, kRestSpeed)) {
    const uint32_t transform = kMatrix.Load(base, body).address();
    const float limit = LoadF32(base, kOffAxis);
    const bool off_axis = std::fabs(Dot(n, Load3(base, transform + 16))) > limit ||
                          std::fabs(Dot(n, Load3(base, transform + 32))) > limit ||
                          std::fabs(Dot(n, Load3(base, transform))) > limit;
    if (off_axis) {
      ScaleFloats(base, body + 224, 3, LoadF32(base, kDamp));
      bool test = false;
      float a = 0, b = 0;
      if (kind == 7) {
        if (LoadF32(base, body + 644) + LoadF32(base, kHalf) < LoadF32(base, kRaceClock)) {
          test = true;
          a = LoadF32(base, kRestKind7);
          b = LoadF32(base, kRestSpin7);
        }
      } else if (kind == 8) {
        test = true;
        a = LoadF32(base, kHalf);
        b = LoadF32(base, kRestSpin8);
      }
      const V3 spin = Load3(base, body + 208);
      if (test && kSpeed.Load(base, body) < a && Dot(spin, spin) < b) {
        kAtRest.Store(base, body, 1);
        if (kind == 7) ppc::Call(ctx, base, sub_8225BBE8, kRaceWorldState, body);
      }
    }
  }

  Copy(base, body + kCorrectionCopy, v, 16);
  const V3 c = Load3(base, body + kCorrection);
  Store3(base, body + kCorrection, {c.x + correction.x, c.y + correction.y, c.z + correction.z});
  StoreU32(base, body + kContactDone, 1);
}

// The step of a held body: its own check, the extra entries of a player vehicle, the contact
// step and its follow-ups. r3 = the body.
PPC_FUNC_IMPL(__imp__sub_82293548) {
  const EntityRef body(ctx.r3.u32);
  if (kHeld.Load(base, body) == 0 || (kResponseFlags.Load(base, body) & 0x05) != 0) return;
  if (ppc::CallVirtualSlot(ctx, base, body.address(), kHeldCheckSlot).u8() == 0) {
    ppc::Call(ctx, base, sub_82245C40, body, static_cast<double>(LoadF32(base, kQuerySideScale)));
  } else {
    StoreU32(base, kHeldSteps, LoadU32(base, kHeldSteps) + 1);
  }
  StoreU32(base, kAllSteps, LoadU32(base, kAllSteps) + 1);

  if (kKind.Load(base, body) == 1) {
    const uint32_t source = LoadU32(base, body + kContactSource);
    const int32_t capacity = LoadU8(base, body + 636);
    for (const auto& [entries, count_at] : {std::pair{14784u, 24192u}, std::pair{17472u, 24200u}}) {
      for (int32_t k = 0; k < static_cast<int32_t>(LoadU32(base, body + count_at)); ++k) {
        const int32_t count = static_cast<int32_t>(LoadU32(base, source));
        if (count >= capacity) break;
        Copy(base, LoadU32(base, source + 4) + 64 * static_cast<uint32_t>(count),
             body + entries + 64 * static_cast<uint32_t>(k), 64);
        StoreU16(base, LoadU32(base, source + 8) + 2 * static_cast<uint32_t>(count), 0x21);
        StoreU32(base, source, static_cast<uint32_t>(count + 1));
      }
    }
  }
  ppc::Call(ctx, base, sub_82291188, body);

  const uint32_t model = LoadU32(base, LoadU32(base, body + 2660) + 128);
  const int8_t parts = static_cast<int8_t>(LoadU8(base, model + 8));
  const uint32_t state = LoadU32(base, body + kDamageState);
  for (int32_t i = 0; i < parts; ++i) {
    if (LoadU8(base, state + 2690 + i) == 2) ppc::Call(ctx, base, sub_82286868, body, i);
  }
  if (kContactCount.Load(base, body) != 0) ppc::Call(ctx, base, sub_82243DD8, body);
  if (kMarkRequest.Load(base, body) != 0) {
    ppc::Call(ctx, base, sub_8228F6A0, kRaceGroupState, body);
    if (kMarkRequest.Load(base, body) != 0) {
      ppc::Call(ctx, base, sub_822870F8, body + kContactEvents, body + kContactPoint);
    }
  }
}

// The step of a body that caches the world query around it. r3 = the body, r4 = the number
// that staggers its frames.
PPC_FUNC_IMPL(__imp__sub_82292C70) {
  const EntityRef body(ctx.r3.u32);
  const uint32_t stagger = ctx.r4.u32;
  const uint32_t own = LoadU32(base, body + kContactSource);
  if (Throttled(base, LoadU8(base, body + 1904), stagger)) return;
  const int8_t region_before = static_cast<int8_t>(LoadU8(base, body + 625));
  const uint32_t position = kMatrix.Load(base, body).address() + 48;
  const V3 at = Load3(base, position);
  if (static_cast<int16_t>(LoadU16(base, body + 656)) != -1) {
    const V3 centre = Load3(base, body + 1472);
    const V3 gap = {centre.x - at.x, centre.y - at.y, centre.z - at.z};
    if (std::sqrt(Dot(gap, gap)) + LoadF32(base, body + 460) > LoadF32(base, body + 1484)) {
      StoreU16(base, body + 656, 0xFFFF);
    }
  }
  if (static_cast<int16_t>(LoadU16(base, body + 656)) == -1) {
    Store3(base, body + 1472, at);
    const uint32_t old_radius = LoadU32(base, body + 460);
    const float radius = LoadF32(base, body + 460) + LoadF32(base, kQueryMargin);
    StoreF32(base, body + 1484, radius);
    StoreF32(base, body + 460, radius);
    PointAtGlobalQuery(base, body);
    ppc::GuestStackFrame frame(ctx, base, 16);
    Store3(base, frame.local(), at);
    StoreF32(base, frame.local(12), radius);
    ppc::Call(ctx, base, sub_82256058, body, frame.local());
    const uint32_t found = LoadU32(base, kGlobalQuery);
    if (found <= kCopiedLimit) {  // a larger (or negative) count is not copied
      StoreU32(base, own, found);
      Copy(base, LoadU32(base, own + 4), kGlobalEntries, 64 * found);
      for (uint32_t k = 0; k < found; ++k) {
        StoreU16(base, LoadU32(base, own + 8) + 2 * k, LoadU16(base, kGlobalCodes + 2 * k));
      }
    }
    StoreU32(base, body + 460, old_radius);
  } else {
    ppc::Call(ctx, base, sub_82234998, body);
  }
  const int8_t region = static_cast<int8_t>(LoadU8(base, body + 625));
  if (region_before == -1 && region != -1) {
    for (uint32_t vector : {240u, 256u, 272u, 288u, 304u}) {
      for (uint32_t k = 0; k < 12; k += 4) StoreU32(base, body + vector + k, LoadU32(base, kZero));
    }
  }
  if (region != -1) ppc::Call(ctx, base, sub_82291188, body);
  if (kMarkRequest.Load(base, body) != 0) StoreU8(base, body + 1904, 5);
  StoreU32(base, body + kContactSource, own);
}

// The step of a body that queries the world around it every time it runs. r3 = the body, r4 =
// the number that staggers its frames.
PPC_FUNC_IMPL(__imp__sub_822955B0) {
  const EntityRef body(ctx.r3.u32);
  if (kAtRest.Load(base, body) != 0) return;
  if (Throttled(base, LoadU8(base, body + 1232), ctx.r4.u32)) return;
  const uint32_t own = LoadU32(base, body + kContactSource);
  PointAtGlobalQuery(base, body);
  ppc::Call(ctx, base, sub_8226E880, body);
  if (LoadU8(base, body + 810) != 0) {
    ppc::Call(ctx, base, sub_82291188, body);
  } else {
    ppc::Call(ctx, base, sub_8226C428, body);
  }
  StoreU32(base, body + kContactSource, own);
  if (kMarkRequest.Load(base, body) != 0) StoreU8(base, body + 1232, 5);
}
