// Speed control of a route record for one world step: the gap to the record ahead and the
// distance to the object it reacts to may put it into a following mode; the speed change then
// comes from the mode, and the record is offered to the contact test against two object lists.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr uint32_t kNegativeReplacement = 0x8200F9C0;  // f64
constexpr uint32_t kReactionReset = 0x8200D098;
constexpr uint32_t kSpeedScale = 0x82044DEC;
constexpr uint32_t kDistanceToSpeed = 0x82044E54;
constexpr uint32_t kDistanceTimesSpeed = 0x820412B4;
constexpr uint32_t kGain = 0x8202C4DC;
constexpr uint32_t kLengthOffset = 0x82044FA0;
constexpr uint32_t kReactionRange = 0x82044E50;
constexpr uint32_t kBandLow = 0x820453D0, kBandHigh = 0x8204502C;
constexpr uint32_t kMode6Factor = 0x8200FDEC, kMode7Factor = 0x820453CC, kMode7Gain = 0x820453C8;
constexpr uint32_t kClampHighTest = 0x82044FD8, kClampHigh = 0x820453C0;  // f32, f64
constexpr uint32_t kClampLowTest = 0x8204509C, kClampLow = 0x820453B8;    // f32, f64
constexpr uint32_t kScanBlocked = 0x828BA571;
constexpr uint32_t kFirstList = 0x82CC7FB8;
constexpr uint32_t kSecondListCount = 0x82CDFFE8;
constexpr uint32_t kSecondList = 0x82CDFFF4;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr world_module::ModuleField<uint8_t> kNoChoiceSpeed{257168};

constexpr RouteField<float> kRouteGap{4};
constexpr RouteField<float> kRouteRearOffset{8};
constexpr RouteField<float> kRouteFrontOffset{12};
constexpr RouteField<float> kRouteReaction{16};
constexpr RouteField<float> kRouteSpeedChange{20};
constexpr RouteField<uint8_t> kRouteReactsTo{60};
constexpr uint8_t kModeHeld = 2, kModeFollowing = 3, kModeYielding = 5, kModeSet6 = 6,
                  kModeSet7 = 7;
constexpr uint8_t kObjectBusy = 0x04;
constexpr uint8_t kObjectQuiet = 0x02;

struct Constants {
  float k0, z, ks, a1, a2, g, l, r;
};

Vec3f Difference(const uint8_t* base, uint32_t a, uint32_t b) {
  const Vec3f p = LoadVec3(base, a), q = LoadVec3(base, b);
  return {p.x - q.x, p.y - q.y, p.z - q.z};
}

// The speed a distance allows, clamped to be non-negative; `speed` is the speed that the
// distance-times-speed term uses.
float Allowed(const Constants& k, float g, float speed) {
  const float t1 = (g * k.a2) * speed;
  const float t2 = g * k.a1;
  const float q = ppc::SelectOnSign(t1 - t2, t1, t2);
  return ppc::SelectOnSign(q, q, k.z);
}

// Takes the nearer reason: mode, reaction distance and speed change.
void Consider(uint8_t* base, RouteRef a, const Constants& k, float g, float q, float v,
              uint8_t mode) {
  const float reaction = kRouteReaction.Load(base, a);
  if (reaction < k.k0 || g < reaction) {
    kRouteReaction.Store(base, a, g);
    kRouteMode.Store(base, a, mode);
    kRouteSpeedChange.Store(base, a, (q - v) * k.g);
  }
}

}  // namespace

// r3 = route record, r4 = length of the first object list, r5 and r6 = the module's two flags,
// r7 = scan flag.
PPC_FUNC_IMPL(__imp__sub_82337F18) {
  const RouteRef a(ctx.r3.u32);
  const int32_t first_count = ctx.r4.s32;
  const uint32_t f1 = ctx.r5.u32 & 0xFF, f2 = ctx.r6.u32 & 0xFF, scan = ctx.r7.u32 & 0xFF;
  const uint8_t mode = kRouteMode.Load(base, a);
  if (mode == 0) return;
  const Constants k{
      LoadF32(base, image::kZeroFloat),   static_cast<float>(LoadF64(base, kNegativeReplacement)),
      LoadF32(base, kSpeedScale),         LoadF32(base, kDistanceToSpeed),
      LoadF32(base, kDistanceTimesSpeed), LoadF32(base, kGain),
      LoadF32(base, kLengthOffset),       LoadF32(base, kReactionRange)};
  const WorldObjectRef owner = WorldObjectAt(kRouteOwner.Load(base, a));
  const uint32_t frame = RouteTargetAt(kRouteIndex.Load(base, a));
  const float b = kRouteBaseSpeed.Load(base, a);
  const float v = kRouteSpeed.Load(base, a);
  const uint8_t owner_flags = kObjectStateFlags.Load(base, owner);
  const bool busy = (owner_flags & kObjectBusy) != 0;
  if (busy && LoadU8(base, owner + 487) != 8) {
    kRouteSpeedChange.Store(base, a, b * k.ks - v);
    return;
  }
  if (mode != kModeHeld && mode != kModeSet6 && mode != kModeSet7) {
    StoreU32(base, kRouteReaction.at(a), LoadU32(base, kReactionReset));
    kRouteMode.Store(base, a, 1);
  }

  const uint8_t ahead = kRouteAhead.Load(base, a);
  if (ahead != kNoIndex && !busy) {
    const RouteRef h = RouteAt(ahead);
    const Vec3f d = Difference(base, RouteTargetAt(ahead) + kFramePosition, frame + kFramePosition);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float g = (kRouteFrontOffset.Load(base, h) - kRouteRearOffset.Load(base, a)) + length - k.l;
    kRouteGap.Store(base, a, g);
    g = ppc::SelectOnSign(g, g, k.z);
    kRouteGap.Store(base, a, g);
    if (g < k.r) {
      const float q = Allowed(k, g, kRouteSpeed.Load(base, h));
      if (q < v) Consider(base, a, k, g, q, v, kModeFollowing);
    }
  }

  if (kRouteReactsTo.Load(base, a) != kNoIndex && !busy) {
    const WorldObjectRef x = WorldObjectAt(kRouteReactsTo.Load(base, a));
    const uint32_t x_route = LoadU32(base, x + 388);
    if (f1 != 0) {
      if (x_route == 0 ||
          static_cast<float>(ppc::Call(ctx, base, sub_8232A708, a, x_route).f64()) > k.r) {
        kRouteReactsTo.Store(base, a, kNoIndex);
      }
    } else if ((LoadU8(base, x + 492) & 1) != 0) {
      kRouteReactsTo.Store(base, a, kNoIndex);
    } else if (LoadU8(base, x + 94) != kRoutePath.Load(base, a)) {
      const Vec3f d = Difference(base, x + 48, frame + kFramePosition);
      const Vec3f side = LoadVec3(base, frame + kFrameSide);
      const float e = side.x * d.x + (side.z * d.z + side.y * d.y);
      if (e < LoadF32(base, kBandLow) || e > LoadF32(base, kBandHigh)) {
        kRouteReactsTo.Store(base, a, kNoIndex);
      }
    }
    if (kRouteReactsTo.Load(base, a) != kNoIndex) {
      float d;
      if (f1 != 0) {
        d = static_cast<float>(ppc::Call(ctx, base, sub_8232A708, a, LoadU32(base, x + 388)).f64());
      } else {
        const Vec3f p = Difference(base, x + 48, frame + kFramePosition);
        d = std::sqrt((p.x * p.x + p.z * p.z) + p.y * p.y) - k.l;
      }
      const float g = ppc::SelectOnSign(d, d, k.z);
      if (g < k.r) {
        const float q = Allowed(k, g, v);
        if (q < v) Consider(base, a, k, g, q, v, kModeYielding);
      }
    }
  }

  switch (kRouteMode.Load(base, a)) {
    case kModeHeld: {
      const float w = kRouteReaction.Load(base, a) * k.a1 - v;
      kRouteSpeedChange.Store(base, a, ppc::SelectOnSign(w, k.z, w));
      break;
    }
    case kModeFollowing:
    case kModeYielding:
      break;
    case kModeSet6:
      kRouteSpeedChange.Store(base, a, (b * k.ks * LoadF32(base, kMode6Factor) - v) * k.g);
      break;
    case kModeSet7: {
      const float w = b * k.ks * LoadF32(base, kMode7Factor) - v;
      const bool own_gain = (kRouteFlags.Load(base, a) & kRouteNoCrossing) != 0;
      kRouteSpeedChange.Store(base, a, w * (own_gain ? LoadF32(base, kMode7Gain) : k.g));
      break;
    }
    default: {
      float s = b * k.ks - v;
      if (kNoChoiceSpeed.Load(base, world_module::kWorldModule) == 0 &&
          kRouteChoice.Load(base, a) != kNoIndex && kRouteChoiceList.Load(base, a) != 0) {
        kRouteSpeedChange.Store(base, a, s);
        s = s + static_cast<float>(ppc::Call(ctx, base, sub_8232A350, a).f64());
      }
      s = ppc::SelectOnSign(s - LoadF32(base, kClampHighTest),
                            static_cast<float>(LoadF64(base, kClampHigh)), s);
      s = ppc::SelectOnSign(s - LoadF32(base, kClampLowTest), s,
                            static_cast<float>(LoadF64(base, kClampLow)));
      kRouteSpeedChange.Store(base, a, s);
      break;
    }
  }

  if (scan == 0 || (kObjectStateFlags.Load(base, owner) & (kObjectBusy | kObjectQuiet)) != 0 ||
      LoadU8(base, kScanBlocked) != 0) {
    return;
  }
  auto offer = [&](uint32_t q, uint32_t second, float value) {
    return ppc::Call(ctx, base, sub_82332558, a, owner, frame, q, second, 0u, f1, f2, value).u8() !=
           0;
  };
  for (int32_t i = 0; i < first_count; ++i) {
    const uint32_t q = LoadU32(base, kFirstList + 4 * uint32_t(i));
    if (offer(q, q + 6416, LoadF32(base, LoadU32(base, q + 6496) + 7480))) return;
  }
  const int32_t second_count = int32_t(LoadU32(base, kSecondListCount));
  for (int32_t i = 0; i < second_count; ++i) {
    const uint32_t y = LoadU32(base, kSecondList + 4 * uint32_t(i));
    if (y == 0 || LoadU8(base, y + 15219) == 0) continue;
    const uint32_t q = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32();
    if (offer(q, y + 64, LoadF32(base, LoadU32(base, y + 144) + 7480))) return;
  }
}
