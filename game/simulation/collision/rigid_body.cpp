// Rigid-body state of a simulation object: its transform with the cached rigid inverse, the
// pending offset and motion resets, directions into world axes, the relative speed of two bodies
// at a point, the inverse inertia brought into world axes, the restitution impulse of two bodies
// and of one body along a direction, a diagonal matrix carried into a body's frame, and the
// object's transform as of its last step.
#include <cmath>
#include <cstring>

#include "game/simulation/sim_entity.h"
#include "game/simulation/world_step/vector_math.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Image constants: the "one" of the impulse's mass and restitution terms, the value every reset
// stores, and the scale of a relative speed.
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kSpeedScale = 0x820063D4;

// Object fields of the motion state (three-float vectors; their fourth words are left alone).
constexpr uint32_t kMotionDirection = 192;  // 16 bytes, the body's row 2 after a reset
constexpr uint32_t kAngularVelocity = 208;
constexpr uint32_t kAngularMomentum = 224;
constexpr uint32_t kLinearImpulseSum = 272;
constexpr uint32_t kAngularImpulseSum = 288;
constexpr uint32_t kPendingOffset = 304;

V3 Row(const uint8_t* base, uint32_t at, uint32_t r) { return Load3(base, at + 16 * r); }

// c.x·row0 + c.y·row1 + c.z·row2 of the 3 × 3 rows at `at`.
V3 Combine(const uint8_t* base, uint32_t at, V3 c) {
  const V3 r0 = Row(base, at, 0), r1 = Row(base, at, 1), r2 = Row(base, at, 2);
  return {c.x * r0.x + c.y * r1.x + c.z * r2.x, c.x * r0.y + c.y * r1.y + c.z * r2.y,
          c.x * r0.z + c.y * r1.z + c.z * r2.z};
}

void StoreZero3(uint8_t* base, uint32_t at) {
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t i = 0; i < 3; ++i) StoreU32(base, at + 4 * i, zero);
}

// The four sums and the pending offset back to the reset value.
void ClearSums(uint8_t* base, EntityRef object) {
  for (uint32_t at : {kForceSum.offset, kTorqueSum.offset, kLinearImpulseSum, kAngularImpulseSum,
                      kPendingOffset}) {
    StoreZero3(base, object + at);
  }
}

// The cached world-to-body transform at +112 rebuilt from the body transform: the 3 × 3 part
// transposed, the row-3 words the negated products with the position, the fourth word of row 3
// taken from m23.
void RebuildInverse(uint8_t* base, EntityRef object) {
  const uint32_t body = kMatrix.Load(base, object).address();
  const uint32_t c = object + kWorldToEntity;
  std::memmove(GuestToHost(base, c), GuestToHost(base, body), 64);
  auto m = [&](uint32_t i, uint32_t j) { return LoadF32(base, body + 16 * i + 4 * j); };
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) StoreF32(base, c + 16 * i + 4 * j, m(j, i));
  }
  const float px = m(3, 0), py = m(3, 1), pz = m(3, 2);
  for (uint32_t r = 0; r < 3; ++r) {
    StoreF32(base, c + 48 + 4 * r, -(m(r, 0) * px + m(r, 1) * py + m(r, 2) * pz));
  }
  StoreU32(base, c + 60, LoadU32(base, body + 16 * 2 + 12));
}

V3 Position(const uint8_t* base, EntityRef object) {
  return Load3(base, kMatrix.Load(base, object).address() + kMatrixPositionRow);
}

}  // namespace

// r3 = object, r4 = source transform: the body takes it and the cached inverse is rebuilt.
PPC_FUNC_IMPL(__imp__sub_82234D58) {
  const EntityRef object(ctx.r3.u32);
  std::memmove(GuestToHost(base, kMatrix.Load(base, object).address()),
               GuestToHost(base, ctx.r4.u32), 64);
  RebuildInverse(base, object);
}

// r3 = object: the pending offset moves the body and is cleared; the cached inverse is rebuilt.
PPC_FUNC_IMPL(__imp__sub_82234820) {
  const EntityRef object(ctx.r3.u32);
  const uint32_t position = kMatrix.Load(base, object).address() + kMatrixPositionRow;
  for (uint32_t i = 0; i < 3; ++i) {
    StoreF32(base, position + 4 * i,
             LoadF32(base, position + 4 * i) + LoadF32(base, object + kPendingOffset + 4 * i));
  }
  StoreZero3(base, object + kPendingOffset);
  RebuildInverse(base, object);
}

// r3 = object: motion reset. Velocities, momentum and speed cleared, the direction of motion set
// to the body's row 2, the sums and the pending offset cleared.
PPC_FUNC_IMPL(__imp__sub_82235458) {
  const EntityRef object(ctx.r3.u32);
  StoreZero3(base, object + kAngularVelocity);
  StoreZero3(base, object + kAngularMomentum);
  StoreZero3(base, object + kVelocity.offset);
  StoreU32(base, object + kSpeed.offset, LoadU32(base, kZero));
  std::memmove(GuestToHost(base, object + kMotionDirection),
               GuestToHost(base, kMatrix.Load(base, object).address() + 32), 16);
  ClearSums(base, object);
}

// r3 = object: the sums and the pending offset cleared.
PPC_FUNC_IMPL(__imp__sub_822354E8) { ClearSums(base, EntityRef(ctx.r3.u32)); }

// r3 = object, r4 = direction in body coordinates, r5 = output: the direction in world axes.
PPC_FUNC_IMPL(__imp__sub_82231618) {
  const uint32_t body = kMatrix.Load(base, EntityRef(ctx.r3.u32)).address();
  const V3 d = Load3(base, ctx.r4.u32);
  const V3 r0 = Row(base, body, 0), r1 = Row(base, body, 1), r2 = Row(base, body, 2);
  const uint32_t out = ctx.r5.u32;
  Store3(base, out,
         {d.z * r2.x + (d.y * r1.x + d.x * r0.x), d.z * r2.y + (d.y * r1.y + d.x * r0.y),
          d.z * r2.z + (d.y * r1.z + d.x * r0.z)});
  StoreU32(base, out + 12, 0);
}

// r3 = body A, r4 = body B or 0 (the static world), r5 = world point, f1 = scale: the scaled
// speed of B's point relative to A's.
PPC_FUNC_IMPL(__imp__sub_82234C70) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32, point = ctx.r5.u32;
  const float s = static_cast<float>(ctx.f1.f64);
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t va_at = frame.local(0), vb_at = frame.local(16);
  ppc::Call(ctx, base, sub_820A5CE0, va_at, a, point);
  if (b != 0) {
    ppc::Call(ctx, base, sub_820A5CE0, vb_at, b, point);
  } else {
    StoreZero3(base, vb_at);
  }
  const V3 va = Load3(base, va_at), vb = Load3(base, vb_at);
  const V3 d{vb.x - va.x, vb.y - va.y, vb.z - va.z};
  float q = d.y * d.y;
  q = std::fmaf(d.z, d.z, q);
  q = std::fmaf(d.x, d.x, q);
  ctx.f1.f64 = (std::sqrt(q) * s) * LoadF32(base, kSpeedScale);
}

// r3 = object: world-axes inverse inertia W = Rᵀ·M·R from the body-axes one and the body's axes,
// through R̂ᵀ·M stored in the same rows first.
PPC_FUNC_IMPL(__imp__sub_82235968) {
  const EntityRef object(ctx.r3.u32);
  const uint32_t body = kMatrix.Load(base, object).address();
  const uint32_t m = object + kBodyInverseInertia;
  const uint32_t w = object + kWorldInverseInertia;
  float r[3][3], mm[3][3], t[3][3];
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) {
      r[i][j] = LoadF32(base, body + 16 * i + 4 * j);
      mm[i][j] = LoadF32(base, m + 16 * i + 4 * j);
    }
  }
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) {
      t[i][j] = r[0][i] * mm[0][j] + r[1][i] * mm[1][j] + r[2][i] * mm[2][j];
      StoreF32(base, w + 16 * i + 4 * j, t[i][j]);
    }
  }
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) {
      StoreF32(base, w + 16 * i + 4 * j, t[i][0] * r[0][j] + t[i][1] * r[1][j] + t[i][2] * r[2][j]);
    }
  }
}

// r3 = A, r4 = B, r5 = contact point on A, r6 = on B, r7 = relative velocity, r8 = normal,
// r10 = output, f1 = restitution. Answers j in f1 and writes -|j|·n.
PPC_FUNC_IMPL(__imp__sub_82235530) {
  const EntityRef a(ctx.r3.u32), b(ctx.r4.u32);
  const V3 pa = Load3(base, ctx.r5.u32), pb = Load3(base, ctx.r6.u32);
  const V3 v = Load3(base, ctx.r7.u32), n = Load3(base, ctx.r8.u32);
  const uint32_t out = ctx.r10.u32;
  const float e = static_cast<float>(ctx.f1.f64);
  const float k = LoadF32(base, kOne);

  const V3 posa = Position(base, a), posb = Position(base, b);
  const V3 ra{pa.x - posa.x, pa.y - posa.y, pa.z - posa.z};
  const V3 rb{pb.x - posb.x, pb.y - posb.y, pb.z - posb.z};
  const V3 ua = Cross(Combine(base, a + kWorldInverseInertia, Cross(ra, n)), ra);
  const V3 ub = Cross(Combine(base, b + kWorldInverseInertia, Cross(rb, n)), rb);
  const float den = (k / kMass.Load(base, b) + k / kMass.Load(base, a)) +
                    (n.x * (ua.x + ub.x) + (n.y * (ua.y + ub.y) + n.z * (ua.z + ub.z)));
  const float num = -((e + k) * Dot(v, n));
  const float j = num / den;
  const float m = -std::fabs(j);
  Store3(base, out, Scale(m, n));
  ctx.f1.f64 = j;
}

// r3 = object, r4 = contact point, r5 = velocity, r6 = direction, r8 = output, f1 = factor e:
// the impulse of one body along the direction, |j|·B, with j = -(1 + e)(V·B) / (1/m + u·B).
PPC_FUNC_IMPL(__imp__sub_822357D0) {
  const EntityRef object(ctx.r3.u32);
  const V3 pc = Load3(base, ctx.r4.u32), v = Load3(base, ctx.r5.u32), d = Load3(base, ctx.r6.u32);
  const uint32_t out = ctx.r8.u32;
  const float e = static_cast<float>(ctx.f1.f64);
  const float k = LoadF32(base, kOne);
  const V3 x = Position(base, object);
  const V3 r{pc.x - x.x, pc.y - x.y, pc.z - x.z};
  const V3 u = Cross(Combine(base, object + kWorldInverseInertia, Cross(r, d)), r);
  const float den = k / kMass.Load(base, object) + Dot(u, d);
  const float num = -((k + e) * Dot(v, d));
  const float j = std::fabs(num / den);
  Store3(base, out, Scale(j, d));
  StoreU32(base, out + 12, 0);
}

// r3 = record, f1..f3 = diagonal: stores A = diag(f1, f2, f3) (off-diagonal the image's zero)
// at +0 and Mᵀ·(A·M) at +48, with M the 3 × 3 part of the matrix the record's word +204 names.
PPC_FUNC_IMPL(__imp__sub_82239C90) {
  const uint32_t record = ctx.r3.u32;
  const float z = LoadF32(base, kZero);
  const float d[3] = {static_cast<float>(ctx.f1.f64), static_cast<float>(ctx.f2.f64),
                      static_cast<float>(ctx.f3.f64)};
  float a[3][3], m[3][3], am[3][3];
  const uint32_t matrix = LoadU32(base, record + 204);
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) {
      a[i][j] = i == j ? d[i] : z;
      StoreF32(base, record + 16 * i + 4 * j, a[i][j]);
      m[i][j] = LoadF32(base, matrix + 16 * i + 4 * j);
    }
  }
  for (uint32_t k = 0; k < 3; ++k) {
    for (uint32_t j = 0; j < 3; ++j) {
      am[k][j] = a[k][0] * m[0][j] + a[k][1] * m[1][j] + a[k][2] * m[2][j];
    }
  }
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = 0; j < 3; ++j) {
      StoreF32(base, record + 48 + 16 * i + 4 * j,
               m[0][i] * am[0][j] + m[1][i] * am[1][j] + m[2][i] * am[2][j]);
    }
    StoreU32(base, record + 48 + 16 * i + 12, 0);
  }
}

// r3 = object, r4 = destination: the transform saved at the start of its last step once it has
// been stepped (answers 1), else its body's current transform (answers 0).
PPC_FUNC_IMPL(__imp__sub_82235CF0) {
  const EntityRef object(ctx.r3.u32);
  const bool stepped = kStepped.Load(base, object) != 0;
  const uint32_t from =
      stepped ? object + kStepStartTransform : kMatrix.Load(base, object).address();
  std::memmove(GuestToHost(base, ctx.r4.u32), GuestToHost(base, from), 64);
  ctx.r3.u64 = stepped ? 1 : 0;
}
