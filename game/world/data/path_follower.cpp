// One frame of a world object following its path: the target from its route entry, the step
// length and the limited turn of its heading, its two contact points moved and kept on their
// segments, its frame rebuilt, its phase advanced and its two tilts smoothed.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kA = 0x82044E70, kB = 0x8200ED80, kC = 0x82045360, kD = 0x8204535C;
constexpr uint32_t kE = 0x82044FD4, kEps = 0x82044E28, kUp = 0x8200F9D8, kDn = 0x82045090;
constexpr uint32_t kT1 = 0x82045358, kT2 = 0x8203F004;
constexpr uint32_t kR1 = 0x8200ED18, kR2 = 0x8200ED20;
constexpr uint32_t kWrap = 0x8203F238, kLow = 0x8203F23C;
constexpr uint32_t kG1 = 0x820450A0, kD1 = 0x8202C504, kG2 = 0x8204509C, kD2 = 0x8200F980;
constexpr uint8_t kCentredMode = 9;
constexpr uint8_t kNoTilt = 0x04;

// Object fields.
constexpr uint32_t kFront = 0, kRear = 48, kTarget = 96, kSide = 112, kUpRow = 128;
constexpr uint32_t kForward = 144, kTrail = 160;

struct V3 {
  float v[3];
  float& operator[](int i) { return v[i]; }
  float operator[](int i) const { return v[i]; }
};
V3 Load3(const uint8_t* base, uint32_t a) {
  return {{LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)}};
}
void Store3(uint8_t* base, uint32_t a, const V3& x) {
  for (int i = 0; i < 3; ++i) StoreF32(base, a + 4 * uint32_t(i), x[i]);
}
V3 Add(const V3& a, const V3& b) { return {{a[0] + b[0], a[1] + b[1], a[2] + b[2]}}; }
V3 Sub(const V3& a, const V3& b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }
V3 Scale(const V3& a, float s) { return {{a[0] * s, a[1] * s, a[2] * s}}; }
float Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b) {
  return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}

class Follower {
 public:
  explicit Follower(const uint8_t* base) : base_(base) {}
  float K(uint32_t a) const { return LoadF32(base_, a); }
  float k0() const { return K(image::kZeroFloat); }
  float k1() const { return K(image::kOneFloat); }

  // Division by the length; a zero length leaves the axis component 1 and the others 0.
  V3 ByLength(V3 v, int axis) const {
    const float length = std::sqrt(Dot(v, v));
    if (length == k0()) {
      V3 r{{k0(), k0(), k0()}};
      r[axis] = k1();
      return r;
    }
    return Scale(v, k1() / length);
  }
  V3 N1(V3 v, int axis) const {
    if (Dot(v, v) < K(kEps)) {
      v[axis] = k1();
      return v;
    }
    return ByLength(v, axis);
  }
  V3 N2(const V3& v, int axis) const { return ByLength(v, axis); }
  V3 N3(V3 v, int axis) const {
    if (Dot(v, v) < K(kEps)) v[axis] = k1();
    const float s = Dot(v, v);
    return Scale(v, ppc::ReciprocalSqrt(s, 2, LoadF64(base_, kR1), LoadF64(base_, kR2)));
  }

 private:
  const uint8_t* base_;
};

}  // namespace

// r3 = world object, r5 = track the contact points' segments, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_82333DE8) {
  const uint32_t o = ctx.r3.u32;
  const bool tracking = ctx.r5.u8 != 0;
  const float dt = static_cast<float>(ctx.f1.f64);
  const Follower f(base);
  const float k0 = f.k0(), k1 = f.k1();
  const uint32_t route = LoadU32(base, o + 388);
  const uint32_t entry = world_records::RouteTargetAt(LoadU8(base, route + 69));
  const float v = LoadF32(base, o + 260), height = LoadF32(base, o + 400);

  // Target, offsets and approach.
  for (uint32_t b = 0; b < 16; b += 4)
    StoreU32(base, o + kTarget + b, LoadU32(base, entry + 64 + b));
  const V3 target = Add(Load3(base, o + kTarget), Scale(Load3(base, o + kUpRow), height));
  Store3(base, o + kTarget, target);
  const V3 p = Load3(base, o + kFront);
  const V3 d_vec = Sub(target, p);
  const float dist = std::sqrt(Dot(d_vec, d_vec));
  const V3 a32 = Load3(base, entry + 32);
  const float d = Dot(a32, d_vec);
  const float dp = LoadF32(base, route + 36) * Dot(Load3(base, entry + 0), d_vec);
  V3 lateral;
  float sp;
  if (d < k0) {
    lateral = Scale(a32, -d);
    sp = (d - k1) * f.K(kB) + d * f.K(kA);
  } else {
    lateral = d_vec;
    sp = (d - k1) * f.K(kB);
  }
  float step = dt * (sp + v);
  if (dist < step) step = dist;
  if (step < k0) step = k0;
  const float g = dp > k0 ? f.K(kA) : k1 / (f.K(kA) * LoadF32(base, o + 404));
  const float push = v * step < dt * f.K(kC) ? (g * dt) * f.K(kD) : ((f.K(kE) * step) * v) * g;
  const V3 n = f.N1(Add(Scale(a32, push), lateral), 2);

  // Turn value, limited in its change.
  const V3 u_old = Load3(base, o + kForward);
  const V3 c_vec = Cross(n, u_old);
  const float c_len = std::sqrt(Dot(c_vec, c_vec));
  float h = c_vec[1] > k0 ? c_len : -c_len;
  const float h0 = LoadF32(base, o + 416);
  const float change = h - h0;
  if (h0 > k0) {
    if (change > f.K(kUp)) h = h0 + f.K(kUp);
    if (change < f.K(kT1)) h = h0 - f.K(kDn);
  } else {
    if (change > f.K(kDn)) h = h0 + f.K(kDn);
    if (change < f.K(kT2)) h = h0 - f.K(kUp);
  }
  StoreF32(base, o + 416, h);

  // Contact points.
  const float c = std::sqrt(k1 - h * h);
  V3 front = p;
  front[0] = p[0] + step * (c * u_old[0] - h * u_old[2]);
  front[1] = p[1] + step * n[1];
  front[2] = p[2] + step * (c * u_old[2] + h * u_old[0]);
  Store3(base, o + kFront, front);
  Store3(base, o + kRear, Add(Load3(base, o + kTrail), Scale(u_old, LoadF32(base, o + 444))));
  if (LoadU8(base, o + 487) == kCentredMode) {
    ppc::Call(ctx, base, sub_82327CA0, o + kFront, o + kTarget);
    ppc::GuestStackFrame frame(ctx, base, 16);
    for (uint32_t b = 0; b < 12; b += 4)
      StoreU32(base, frame.local(b), LoadU32(base, o + kFront + b));
    ppc::Call(ctx, base, sub_82327CA0, o + kRear, frame.local());
  }
  const float trail = LoadF32(base, o + 448);
  V3 u = f.N1(Sub(Load3(base, o + kFront), Load3(base, o + kRear)), 2);
  Store3(base, o + kForward, u);
  Store3(base, o + kTrail, Sub(Load3(base, o + kFront), Scale(u, trail)));
  if (tracking) {
    if (ppc::Call(ctx, base, sub_82331F40, o + kFront).u32() == 0) {
      for (uint32_t b = 0; b < 16; b += 4)
        StoreU32(base, o + 16 + b, LoadU32(base, entry + 16 + b));
    }
    if (ppc::Call(ctx, base, sub_82331F40, o + kRear).u32() == 0) {
      for (uint32_t b = 0; b < 16; b += 4) StoreU32(base, o + 64 + b, LoadU32(base, o + 16 + b));
    }
  }
  u = f.N3(Sub(Load3(base, o + kFront), Load3(base, o + kRear)), 2);
  Store3(base, o + kForward, u);
  const float turn = Dot(Load3(base, o + kSide), u);
  Store3(base, o + kTrail, Sub(Load3(base, o + kFront), Scale(u, trail)));

  // Frame from the contact points' up vectors.
  V3 w = f.N2(Add(Load3(base, o + 16), Load3(base, o + 64)), 1);
  Store3(base, o + kUpRow, w);
  const V3 side = f.N2(Cross(w, u), 0);
  Store3(base, o + kSide, side);
  w = f.N2(Cross(u, side), 1);
  Store3(base, o + kUpRow, w);

  // Phase.
  if (static_cast<int8_t>(LoadU8(base, LoadU32(base, o + 240) + 9)) > 0) {
    float phase = LoadF32(base, o + 408) + step / height;
    if (phase > f.K(kWrap)) {
      phase = phase - f.K(kWrap);
    } else if (phase < f.K(kLow)) {
      phase = phase + f.K(kWrap);
    }
    StoreF32(base, o + 408, phase);
  }

  // Tilts.
  if ((LoadU8(base, o + 488) & kNoTilt) == 0) {
    const float limit = LoadF32(base, o + 460);
    const auto clamp = [&](float x) { return x > limit ? limit : (x < -limit ? -limit : x); };
    const float s1 = clamp(((turn * LoadF32(base, o + 452)) * v) * v * f.K(kG1) +
                           LoadF32(base, o + 244) * f.K(kD1));
    const float s2 = clamp((LoadF32(base, o + 456) * LoadF32(base, route + 20)) * f.K(kG2) +
                           LoadF32(base, o + 252) * f.K(kD2));
    StoreF32(base, o + 244, s1);
    StoreF32(base, o + 252, s2);
    StoreF32(base, o + 248, std::sqrt(k1 - s1 * s1));
    StoreF32(base, o + 256, std::sqrt(k1 - s2 * s2));
  }
}
