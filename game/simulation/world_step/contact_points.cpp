// The per-frame pass over a body's contact points: each point moves on its spring along the
// body's second axis, points in contact add spring forces and torques, answer hard impacts and
// push against sliding; push-outs and impacts are averaged over the points that had them; then
// every point spins and gets its orientation matrix.
#include <cmath>

#include "game/simulation/sim_entity.h"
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
constexpr uint32_t kLongestFactor = 0x8200FA08;   // of the rest length
constexpr uint32_t kShortestFactor = 0x8200F970;  // of the rest length; also the largest spin step
constexpr uint32_t kZeroDouble = 0x8200F9C0;      // U0
constexpr uint32_t kRiseLimit = 0x8203C7E4;
constexpr uint32_t kLeastOvershoot = 0x8200FDBC;
constexpr uint32_t kRateTimeFactor = 0x82011808;
constexpr uint32_t kStrikeMassFactor = 0x820117C0;
constexpr uint32_t kLowerClamp = 0x8200D098;       // lower test of a cosine or sine
constexpr uint32_t kLowerClampValue = 0x8200ED30;  // double that replaces it
constexpr uint32_t kAngleFactor = 0x8203BE2C;
constexpr uint32_t kAngleLimit = 0x8203C540;
constexpr uint32_t kBendAngle = 0x8203F240;  // double
constexpr uint32_t kPushScale = 0x820063D4;
constexpr uint32_t kLeastSlide = 0x8203BE64;
constexpr uint32_t kLoadVector = 0x8268E5D0;
constexpr uint32_t kSteerScale = 0x8200FBD8;
constexpr uint32_t kSineCoefficients[] = {0x8203CF4C, 0x8203CF48, 0x8203CF44,
                                          0x8203CF40, 0x8203CF3C, 0x8201105C};
constexpr uint32_t kSpinDecay = 0x8203C4FC;
constexpr uint32_t kContactSpinDecay = 0x8203BEE8;
constexpr uint32_t kSpinStep = 0x8203EA28;  // double
constexpr uint32_t kSpinHigh = 0x8203F238;
constexpr uint32_t kSpinLow = 0x8203F23C;
constexpr uint32_t kQuadrantFactor = 0x8203BE40;
constexpr uint32_t kQuadrantPeriod = 0x8203BE38;
constexpr uint32_t kQuadrantHigh = 0x8203BE30;
constexpr uint32_t kQuadrantCosine = 0x8203BE3C;
constexpr uint32_t kPointRows = 0x825F90B0;  // three rows of three floats, 16 bytes apart
constexpr uint32_t kPointOffset = 0x82AA54A0;
// The rate flag's globals.
constexpr uint32_t kRateOverride = 0x82D12F7B;
constexpr uint32_t kRateFlagDefault = 0x82923186;
constexpr uint32_t kRateFlagWord = 0x82AFE4A8;

// `RacerContactPoint`: 192 bytes from +1472; the number of points at +4378.
constexpr uint32_t kPoints = 1472;
constexpr uint32_t kPointSize = 192;
constexpr uint32_t kPointNormal = 32;
constexpr uint32_t kPointSpinAngle = 88;
constexpr uint32_t kPointSpinRate = 92;
constexpr uint32_t kPointOffsetNow = 96;
constexpr uint32_t kPointContactOffset = 100;
constexpr uint32_t kPointRowScale = 108;
constexpr uint32_t kPointFirstRowScale = 112;
constexpr uint32_t kPointLength = 116;
constexpr uint32_t kPointPushCode = 124;
constexpr uint32_t kPointNoPush = 177;  // 40: no traction push
constexpr uint32_t kPointRose = 178;
constexpr uint32_t kPointContact = 180;
constexpr uint32_t kPointStruck = 181;
constexpr uint32_t kMountRecords = 2668;  // one word per point
constexpr uint32_t kMountRest = 48;
// Spring parameters (damping, stiffness, rest length) of points 0 and 1, then of the others.
constexpr uint32_t kSpringFront = 2628;
constexpr uint32_t kSpringRest = 2644;
constexpr uint32_t kImpactScale = 2656;
constexpr uint32_t kBodyState = 2664;
constexpr uint32_t kMassDivisor = 4500;
constexpr uint32_t kSteerAngle = 4372;
constexpr uint32_t kOffsetRate = 384;
constexpr uint32_t kImpulse = 272;
constexpr uint32_t kAngularImpulse = 288;
constexpr uint32_t kPushOut = 304;
// `SimulationBodyState` fields.
constexpr uint32_t kStateProbe = 2048;
constexpr uint32_t kStatePointKinds = 2684;
constexpr uint32_t kStateSpinRates = 2748;
constexpr uint32_t kStateUnscaled = 12915;

constexpr uint32_t kImpulseSlots = 4;

void Add3(uint8_t* base, uint32_t a, V3 v) {
  const V3 now = Load3(base, a);
  Store3(base, a, {now.x + v.x, now.y + v.y, now.z + v.z});
}
void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; k += 4) StoreU32(base, to + k, LoadU32(base, from + k));
}

// The constants and globals the pass reads, read once per call.
struct Constants {
  explicit Constants(const uint8_t* base)
      : zero(LoadF32(base, kZero)),
        one(LoadF32(base, kOne)),
        one_d(LoadF64(base, kOneDouble)),
        zero_d(LoadF64(base, kZeroDouble)),
        half_d(LoadF64(base, kHalfDouble)),
        lower(LoadF32(base, kLowerClamp)),
        lower_value(LoadF64(base, kLowerClampValue)) {}
  float zero, one;
  double one_d, zero_d, half_d;
  float lower;
  double lower_value;

  float RecipSqrt(float x, int steps) const { return ppc::ReciprocalSqrt(x, steps, one_d, half_d); }
  // A value not below one becomes U1; then one below the lower test becomes its replacement.
  double ClampCosine(float x) const {
    const double upper =
        ppc::SelectOnSign(static_cast<double>(x) - one, one_d, static_cast<double>(x));
    return ppc::SelectOnSign(upper - lower, upper, lower_value);
  }
};

float Sine(PPCContext& ctx, uint8_t* base, double angle) {
  return ppc::Call(ctx, base, sub_8259C328, angle).f32();
}
float Cosine(PPCContext& ctx, uint8_t* base, double angle) {
  return ppc::Call(ctx, base, sub_8259C400, angle).f32();
}

// The polynomial sine of the spin pass, every step fused, clamped like a cosine.
float PolynomialSine(const uint8_t* base, const Constants& k, float x) {
  float c[6];
  for (int i = 0; i < 6; ++i) c[i] = LoadF32(base, kSineCoefficients[i]);
  const float y = x * x;
  float p = std::fmaf(c[0], y, -c[1]);
  p = std::fmaf(p, y, c[2]);
  p = std::fmaf(p, y, -c[3]);
  p = std::fmaf(p, y, c[4]);
  p = std::fmaf(p, y, -c[5]);
  const float s = std::fmaf(y * x, p, x);
  return static_cast<float>(k.ClampCosine(s));
}

// w = R u, R the right-handed turn by the angle (cosine c, sine s) about the unit axis a; each
// diagonal term K1 - (K1 - a_k^2)(K1 - c).
V3 Turn(const Constants& k, V3 a, float c, float s, V3 u) {
  const float omc = k.one - c;
  const float xx = k.one - (k.one - a.x * a.x) * omc;
  const float yy = k.one - (k.one - a.y * a.y) * omc;
  const float zz = k.one - (k.one - a.z * a.z) * omc;
  const float xy = omc * a.x * a.y, xz = omc * a.x * a.z, yz = omc * a.y * a.z;
  return {xx * u.x + (xy - s * a.z) * u.y + (xz + s * a.y) * u.z,
          (xy + s * a.z) * u.x + yy * u.y + (yz - s * a.x) * u.z,
          (xz - s * a.y) * u.x + (yz + s * a.x) * u.y + zz * u.z};
}

class ContactPass {
 public:
  ContactPass(PPCContext& ctx, uint8_t* base, EntityRef body, float dt)
      : ctx_(ctx),
        base_(base),
        body_(body),
        dt_(dt),
        k_(base),
        transform_(kMatrix.Load(base, body).address()),
        state_(LoadU32(base, body + kBodyState)),
        frame_(ctx, base, 16 * (kImpulseSlots + 1) + 64 + 64) {}

  void Run() {
    const uint32_t count = kContactCount.Load(base_, body_);
    if (count == 0) return;
    for (uint32_t i = 0; i < count; ++i) {
      if (Kind(i) != 3 && LoadU8(base_, Point(i) + kPointContact) != 0) ++contacts_;
    }
    for (uint32_t k = 0; k < 16 * (kImpulseSlots + 1); k += 4) StoreU32(base_, frame_.local(k), 0);
    push_sum_ = {k_.zero, k_.zero, k_.zero};
    ratio_ = kMass.Load(base_, body_) / LoadF32(base_, body_ + kMassDivisor);

    for (uint32_t i = 0; i < kContactCount.Load(base_, body_); ++i) FirstPass(i);

    if (pushes_ >= 1) {
      const float w = k_.one / static_cast<float>(pushes_);
      Add3(base_, body_ + kPushOut, Scale(w, push_sum_));
    }
    if (impacts_ >= 1) AverageImpacts();
    SecondPass();
  }

 private:
  uint32_t Point(uint32_t i) const { return body_ + kPoints + kPointSize * i; }
  uint8_t Kind(uint32_t i) const { return LoadU8(base_, state_ + kStatePointKinds + i); }
  uint32_t Mount(uint32_t i) const { return LoadU32(base_, body_ + kMountRecords + 4 * i); }
  V3 Row(uint32_t offset) const { return Load3(base_, transform_ + offset); }
  // Points past the four slots the averaging reads share a slot it never reads.
  uint32_t ImpulseSlot(uint32_t i) const { return frame_.local(16 * std::min(i, kImpulseSlots)); }
  uint32_t Scratch(uint32_t offset) const {
    return frame_.local(16 * (kImpulseSlots + 1) + offset);
  }

  // World position of the mount's rest point with its second component replaced.
  void PlacePoint(uint32_t i, float offset) {
    const uint32_t local = Scratch(0);
    CopyWords(base_, local, Mount(i) + kMountRest, 16);
    StoreF32(base_, local + 4, offset);
    ppc::Call(ctx_, base_, sub_820A5B58, body_, local, Point(i));
  }

  void FirstPass(uint32_t i) {
    const uint32_t e = Point(i);
    StoreU8(base_, e + kPointRose, 0);
    StoreU8(base_, e + kPointStruck, 0);
    if (Kind(i) == 3) return;
    const float length = LoadF32(base_, e + kPointLength);
    const uint32_t spring = body_ + (i < 2 ? kSpringFront : kSpringRest);
    const float damping = LoadF32(base_, spring);
    const float stiffness = LoadF32(base_, spring + 4);
    const float rest = LoadF32(base_, spring + 8);

    if (LoadU8(base_, e + kPointContact) == 0) {
      const float longest = rest * LoadF32(base_, kLongestFactor);
      const float shortest = rest * LoadF32(base_, kShortestFactor);
      const float d = length - longest;
      const float t = length - d;
      const float x0 = k_.one - rest / t;
      double x =
          ppc::SelectOnSign(static_cast<double>(x0) - k_.one, k_.one_d, static_cast<double>(x0));
      x = ppc::SelectOnSign(x, x, k_.zero_d);
      const float a = static_cast<float>(stiffness * x);
      const float a2 = (a * dt_) * dt_;
      const float offset = std::fmaf(-a2, dt_, d);
      StoreF32(base_, e + kPointOffsetNow, offset);
      if (length - offset < shortest) {
        StoreF32(base_, e + kPointOffsetNow, length - shortest);
      } else if (length - offset > longest) {
        StoreF32(base_, e + kPointOffsetNow, length - longest);
      }
      PlacePoint(i, LoadF32(base_, e + kPointOffsetNow));
      return;
    }

    const float before = LoadF32(base_, e + kPointOffsetNow);
    if (LoadF32(base_, e + kPointContactOffset) - before > LoadF32(base_, kRiseLimit)) {
      StoreU8(base_, e + kPointRose, 1);
    }
    float compressed = length - LoadF32(base_, e + kPointContactOffset);
    const float shortest = rest * LoadF32(base_, kShortestFactor);
    bool high = false;
    const V3 normal = Load3(base_, e + kPointNormal);
    if (compressed < shortest) {
      const float over = shortest - compressed;
      compressed = shortest;
      StoreF32(base_, e + kPointContactOffset, length - shortest);
      if (kSpeed.Load(base_, body_) > k_.one) high = true;
      if (over > LoadF32(base_, kLeastOvershoot)) {
        const V3 push = Scale(over, normal);
        push_sum_ = {push_sum_.x + push.x, push_sum_.y + push.y, push_sum_.z + push.z};
        ++pushes_;
      }
    }
    bool plain_rate;
    if (LoadU8(base_, kRateOverride) == 0) {
      plain_rate = LoadU8(base_, kRateFlagDefault) == 0;
    } else {
      plain_rate = LoadU32(base_, kRateFlagWord) == 0;
    }
    const float now = LoadF32(base_, e + kPointContactOffset);
    const float rate = plain_rate ? (now - before) / dt_
                                  : (now - before) / (LoadF32(base_, kRateTimeFactor) * dt_);
    StoreF32(base_, e + kPointOffsetNow, now);
    const float spring_force = (compressed - rest) * stiffness;
    const float damp = rate * damping;
    const float m = damp * ratio_ - spring_force * ratio_;
    PlacePoint(i, now);

    const V3 force = Scale(m, normal);
    Add3(base_, kForceSum.at(body_), force);
    const V3 position = Load3(base_, e);
    const V3 origin = Row(kMatrixPositionRow);
    const V3 r = {position.x - origin.x, position.y - origin.y, position.z - origin.z};
    Add3(base_, kTorqueSum.at(body_), Cross(r, force));

    StoreU8(base_, e + kPointStruck, 0);
    if (high) Impact(i);
    TractionPush(i);
  }

  void Impact(uint32_t i) {
    const uint32_t e = Point(i);
    const uint32_t velocity = Scratch(16);
    ppc::Call(ctx_, base_, sub_820A5CE0, velocity, body_, e);
    ctx_.r3.u64 = body_.address();
    ctx_.r4.u64 = e;
    ctx_.r5.u64 = velocity;
    ctx_.r6.u64 = transform_ + 16;
    ctx_.r8.u64 = ImpulseSlot(i);
    ctx_.f1.f64 = -static_cast<double>(LoadF32(base_, body_ + kImpactScale));
    sub_822357D0(ctx_, base_);
    const double j = ctx_.f1.f64;
    if (j <= k_.zero) return;
    ++impacts_;
    StoreU8(base_, e + kPointStruck, 1);
    const float mass = kMass.Load(base_, body_);
    if (kHeld.Load(base_, body_) == 0 || kKind.Load(base_, body_) != 1 ||
        j <= mass * LoadF32(base_, kStrikeMassFactor)) {
      return;
    }
    double strength = ppc::SelectOnSign(j - mass, static_cast<double>(mass), j);
    strength = ppc::SelectOnSign(strength, strength, k_.zero_d);

    const V3 n = Load3(base_, e + kPointNormal);
    const V3 u = Row(16);
    const V3 n_hat = Scale(k_.RecipSqrt(SquaredLength(n), 1), n);
    const V3 u_hat = Scale(k_.RecipSqrt(SquaredLength(u), 1), u);
    const float cosine = u_hat.z * n_hat.z + (u_hat.x * n_hat.x + u_hat.y * n_hat.y);
    const double angle = ppc::Call(ctx_, base_, sub_8259C108, k_.ClampCosine(cosine)).f64();

    const uint32_t probe = Scratch(32);
    if (angle * LoadF32(base_, kAngleFactor) > LoadF32(base_, kAngleLimit)) {
      const V3 axis = Cross(n, u);
      const V3 a_hat = Scale(k_.RecipSqrt(SquaredLength(axis), 2), axis);
      const double bend = LoadF64(base_, kBendAngle);
      const float c = Cosine(ctx_, base_, bend);
      const float s = Sine(ctx_, base_, bend);
      Store3(base_, probe + 16, Turn(k_, a_hat, c, s, u));
      StoreU32(base_, probe + 28, LoadU32(base_, transform_ + 28));
    } else {
      CopyWords(base_, probe + 16, e + kPointNormal, 16);
    }
    const V3 p = Load3(base_, e);
    const V3 origin = Row(48), r0 = Row(0), r1 = Row(16), r2 = Row(32);
    Store3(base_, Scratch(0),
           {origin.x + p.x * r0.x + p.y * r1.x + p.z * r2.x,
            origin.y + p.x * r0.y + p.y * r1.y + p.z * r2.y,
            origin.z + p.x * r0.z + p.y * r1.z + p.z * r2.z});
    const double speed =
        ppc::Call(ctx_, base_, sub_82234C70, body_, 0u, Scratch(0), strength).f64();

    CopyWords(base_, probe, e, 16);
    StoreF32(base_, probe + 32, static_cast<float>(speed));
    StoreF32(base_, probe + 36, static_cast<float>(strength));
    StoreU32(base_, probe + 40, 2);
    StoreU8(base_, probe + 44, 0);
    ppc::Call(ctx_, base_, sub_82290E58, state_ + kStateProbe, probe);
  }

  void TractionPush(uint32_t i) {
    const uint32_t e = Point(i);
    if (kHeld.Load(base_, body_) == 0 || kTrackingMode.Load(base_, body_) != 0 ||
        LoadU8(base_, e + kPointNoPush) == 40) {
      return;
    }
    const int8_t mode = kKind.Load(base_, body_);
    const bool unscaled = mode == 1 || mode == 2 || mode == 3;
    StoreU32(base_, e + kPointPushCode, 5);
    const uint32_t at = e + 16;
    const uint32_t velocity = Scratch(16);
    ppc::Call(ctx_, base_, sub_820A5CE0, velocity, body_, at);
    V3 v = Load3(base_, velocity);
    if (kMarkRequest.Load(base_, body_) != 0) {
      float y = k_.one / dt_;
      for (int step = 0; step < 2; ++step) y = y * (k_.one + (k_.one - dt_ * y));
      const V3 add = Scale(y, Load3(base_, body_ + kOffsetRate));
      v = {v.x + add.x, v.y + add.y, v.z + add.z};
    }
    const float push_scale = LoadF32(base_, kPushScale);
    double ks = std::sqrt(SquaredLength(v)) * push_scale;
    ks = ppc::SelectOnSign(ks - k_.one, k_.one_d, ks);
    ks = ppc::SelectOnSign(ks, ks, k_.zero_d);

    const V3 n = Load3(base_, e + kPointNormal);
    const float vn = n.x * v.x + (v.z * n.z + n.y * v.y);
    const V3 slide = {v.x - n.x * vn, v.y - n.y * vn, v.z - n.z * vn};
    const float slide2 = SquaredLength(slide);
    V3 d = slide;
    float f = k_.zero;
    if (!(slide2 < LoadF32(base_, kLeastSlide))) {
      d = Scale(k_.RecipSqrt(slide2, 2), slide);
      const V3 g = Load3(base_, kLoadVector);
      const float load = kMass.Load(base_, body_) * (g.x * n.x + g.y * n.y + g.z * n.z);
      const V3 r2 = Row(32);
      const float c3 = d.x * r2.x + d.y * r2.y + d.z * r2.z;
      f = load * (k_.one - push_scale * std::fabs(c3));
      if (f > k_.zero) f = k_.zero;
    }
    const float share =
        static_cast<float>(static_cast<float>(f / static_cast<float>(contacts_)) * ks);
    V3 force = Scale(share, d);
    if (!unscaled && LoadU8(base_, state_ + kStateUnscaled) == 0) force = Scale(push_scale, force);
    Store3(base_, Scratch(0), force);
    ppc::Call(ctx_, base_, sub_8226AD58, body_, at, Scratch(0), 22);
  }

  // The impulse accumulator loses its second-axis part, then takes the average impulse of the
  // struck points 0 to 3 with its moment.
  void AverageImpacts() {
    const V3 u = Row(16);
    V3 impulse = Load3(base_, body_ + kImpulse);
    const float along = u.x * impulse.x + (u.z * impulse.z + u.y * impulse.y);
    impulse = {impulse.x - along * u.x, impulse.y - along * u.y, impulse.z - along * u.z};
    Store3(base_, body_ + kImpulse, impulse);
    const float w = k_.one / static_cast<float>(impacts_);
    const V3 origin = Row(48);
    for (uint32_t k = 0; k < kImpulseSlots; ++k) {
      if (LoadU8(base_, Point(k) + kPointStruck) == 0) continue;
      const V3 share = Scale(w, Load3(base_, ImpulseSlot(k)));
      Add3(base_, body_ + kImpulse, share);
      const V3 p = Load3(base_, Point(k));
      const V3 r = {p.x - origin.x, p.y - origin.y, p.z - origin.z};
      Add3(base_, body_ + kAngularImpulse, Cross(r, share));
    }
  }

  void SecondPass() {
    const float steer = LoadF32(base_, body_ + kSteerAngle) * LoadF32(base_, kSteerScale);
    const float steer_sin = PolynomialSine(base_, k_, steer);
    const float steer_cos = std::sqrt(k_.one - steer_sin * steer_sin);
    const int8_t mode = kKind.Load(base_, body_);
    const bool spinning = mode == 1 || mode == 2 || mode == 3 || mode == 6;

    for (uint32_t j = 0; j < kContactCount.Load(base_, body_); ++j) {
      if (Kind(j) == 3) continue;
      const uint32_t e = Point(j);
      const uint32_t m = Mount(j);
      if (kHeld.Load(base_, body_) != 0 || !spinning) {
        StoreF32(base_, e + kPointSpinRate,
                 LoadF32(base_, e + kPointSpinRate) * LoadF32(base_, kSpinDecay));
        if (LoadU8(base_, e + kPointContact) != 0) {
          StoreF32(base_, e + kPointSpinRate,
                   LoadF32(base_, e + kPointSpinRate) * LoadF32(base_, kContactSpinDecay));
        }
      }
      const float step = LoadF32(base_, e + kPointSpinRate) * dt_;
      const double add =
          ppc::SelectOnSign(static_cast<double>(step - LoadF32(base_, kShortestFactor)),
                            LoadF64(base_, kSpinStep), static_cast<double>(step));
      StoreF32(base_, e + kPointSpinAngle,
               static_cast<float>(LoadF32(base_, e + kPointSpinAngle) + add));
      float theta = LoadF32(base_, e + kPointSpinAngle);
      const float high = LoadF32(base_, kSpinHigh);
      if (theta > high) {
        StoreF32(base_, e + kPointSpinAngle, theta - high);
      } else if (theta < LoadF32(base_, kSpinLow)) {
        StoreF32(base_, e + kPointSpinAngle, theta + high);
      }
      theta = LoadF32(base_, e + kPointSpinAngle);

      const int32_t quadrant = ppc::TruncToS32(theta * LoadF32(base_, kQuadrantFactor));
      const float period = LoadF32(base_, kQuadrantPeriod);
      float r = std::fmaf(-static_cast<float>(quadrant), period, theta);
      if (r > LoadF32(base_, kQuadrantHigh)) r = r - period;
      const float s = PolynomialSine(base_, k_, r);
      float c = std::sqrt(k_.one - s * s);
      if (std::fabs(r) > LoadF32(base_, kQuadrantCosine)) c = k_.lower * c;

      const float sigma = j < 2 ? steer_sin : k_.zero;
      const float gamma = j < 2 ? steer_cos : k_.one;
      const float h = LoadF32(base_, e + kPointRowScale);
      const float h3 = (j & 1) ? -h : h;
      const float w = LoadF32(base_, e + kPointFirstRowScale);

      Store3(base_, m + 0, {gamma, k_.zero, sigma});
      Store3(base_, m + 16, {-(s * sigma), c, s * gamma});
      Store3(base_, m + 32, {-(sigma * c), -s, gamma * c});
      StoreU32(base_, m + 52, LoadU32(base_, e + kPointOffsetNow));
      if (Kind(j) == 2) BendMount(m);

      float rows[3][4];
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) rows[row][col] = LoadF32(base_, m + 16 * row + 4 * col);
      }
      float t[4];
      for (int col = 0; col < 4; ++col) t[col] = LoadF32(base_, m + 48 + 4 * col);
      const V3 a0 = Load3(base_, kPointRows), a1 = Load3(base_, kPointRows + 16),
               a2 = Load3(base_, kPointRows + 32), v = Load3(base_, kPointOffset);
      const float coefficients[4][3] = {
          {w, a0.y, a0.z}, {a1.x, h, a1.z}, {a2.x, a2.y, h3}, {v.x, v.y, v.z}};
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
          const float* k = coefficients[row];
          float value = k[0] * rows[0][col] + k[1] * rows[1][col] + k[2] * rows[2][col];
          if (row == 3)
            value = t[col] + k[0] * rows[0][col] + k[1] * rows[1][col] + k[2] * rows[2][col];
          StoreF32(base_, m + 16 * row + 4 * col, value);
        }
      }
      StoreU32(base_, state_ + kStateSpinRates + 4 * j, LoadU32(base_, e + kPointSpinRate));
    }
  }

  // Kind-2 points turn further by the fixed bend angle about their third axis.
  void BendMount(uint32_t m) {
    const float kappa = k_.RecipSqrt(static_cast<float>(k_.one_d), 2);
    const V3 b = {kappa * k_.zero, kappa * k_.zero, kappa * k_.one};
    const double bend = LoadF64(base_, kBendAngle);
    const float c = Cosine(ctx_, base_, bend);
    const float s = Sine(ctx_, base_, bend);
    const float omc = k_.one - c;
    const float t[3][3] = {
        {k_.one - (k_.one - b.x * b.x) * omc, omc * b.x * b.y + s * b.z, omc * b.x * b.z - s * b.y},
        {omc * b.x * b.y - s * b.z, k_.one - (k_.one - b.y * b.y) * omc, omc * b.y * b.z + s * b.x},
        {omc * b.x * b.z + s * b.y, omc * b.y * b.z - s * b.x,
         k_.one - (k_.one - b.z * b.z) * omc}};
    float rows[3][4];
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 4; ++col) rows[row][col] = LoadF32(base_, m + 16 * row + 4 * col);
    }
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 4; ++col) {
        StoreF32(base_, m + 16 * row + 4 * col,
                 t[row][0] * rows[0][col] + t[row][1] * rows[1][col] + t[row][2] * rows[2][col]);
      }
    }
  }

  PPCContext& ctx_;
  uint8_t* base_;
  EntityRef body_;
  float dt_;
  Constants k_;
  uint32_t transform_;
  uint32_t state_;
  ppc::GuestStackFrame frame_;
  uint32_t contacts_ = 0;
  uint32_t pushes_ = 0;
  uint32_t impacts_ = 0;
  V3 push_sum_{};
  float ratio_ = 0;
};

}  // namespace

// The contact-point pass of a body. r3 = the body, f1 = the frame's time step.
PPC_FUNC_IMPL(__imp__sub_82293850) {
  ContactPass(ctx, base, EntityRef(ctx.r3.u32), static_cast<float>(ctx.f1.f64)).Run();
}
