// Sphere outlines and box wireframes for the line batch: a ring of segments about a sphere's
// centre in the plane facing the first view, and the twelve edges of a box in a matrix's frame.
#include <array>
#include <cmath>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
using Vec = std::array<float, 3>;

constexpr uint32_t kViewOrientation = 0x82874410;  // first view state machine +2768
constexpr uint32_t kViewPosition = 0x82874420;     // +2784
constexpr uint32_t kZ = 0x82000B30;
constexpr uint32_t kO = 0x82000B34;
constexpr uint32_t kQuaternionScale = 0x82012D7C;
constexpr uint32_t kAngleFactor = 0x82012D68;
constexpr uint32_t kSegmentAngle = 0x82013414;
constexpr uint32_t kStep = 0x82013418;
constexpr uint32_t kLimit = 0x8200FBD4;
constexpr uint32_t kMaxDistance = 0x82012EFC;
constexpr uint32_t kAxisLength = 0x8200ED18;    // double
constexpr uint32_t kNewtonFactor = 0x8200ED20;  // double

Vec Load3(const uint8_t* base, uint32_t at) {
  return {LoadF32(base, at), LoadF32(base, at + 4), LoadF32(base, at + 8)};
}

// Appends one segment; the points' fourth words keep what the block held.
void Emit(PPCContext& ctx, uint8_t* base, uint32_t tag, uint32_t points, uint32_t colour,
          const Vec& a, const Vec& b) {
  for (int i = 0; i < 3; ++i) {
    StoreF32(base, points + 4 * i, a[i]);
    StoreF32(base, points + 16 + 4 * i, b[i]);
  }
  ppc::Call(ctx, base, sub_821020C8, tag, points, colour);
}

float Sine(PPCContext& ctx, uint8_t* base, float angle) {
  return static_cast<float>(ppc::Call(ctx, base, sub_8259C328, static_cast<double>(angle)).f64());
}
float Cosine(PPCContext& ctx, uint8_t* base, float angle) {
  return static_cast<float>(ppc::Call(ctx, base, sub_8259C400, static_cast<double>(angle)).f64());
}
}  // namespace

// Sphere outline: (tag, sphere bounds, colour).
PPC_FUNC_IMPL(__imp__sub_821021C8) {
  const uint32_t tag = ctx.r3.u32;
  const uint32_t sphere = ctx.r4.u32;
  const uint32_t colour = ctx.r5.u32;
  const float Z = LoadF32(base, kZ), O = LoadF32(base, kO);
  const float k = LoadF32(base, kQuaternionScale);
  const float xs = k * LoadF32(base, kViewOrientation);
  const float ys = k * LoadF32(base, kViewOrientation + 4);
  const float zs = k * LoadF32(base, kViewOrientation + 8);
  const float ws = k * LoadF32(base, kViewOrientation + 12);
  const Vec R0 = {(O - ys * ys) - zs * zs, ws * zs + xs * ys, xs * zs - ws * ys};
  const Vec R1 = {xs * ys - ws * zs, (O - xs * xs) - zs * zs, ws * xs + ys * zs};
  const Vec R2 = {ws * ys + xs * zs, ys * zs - ws * xs, (O - xs * xs) - ys * ys};
  const Vec c = Load3(base, sphere);
  const float r = LoadF32(base, sphere + 12);
  const Vec p = Load3(base, kViewPosition);
  const Vec d = {c[0] - p[0], c[1] - p[1], c[2] - p[2]};

  const float depth = std::fma(R2[0], d[0], std::fma(R2[2], d[2], R2[1] * d[1]));
  if (Z > depth) return;
  const float distance = std::sqrt(std::fma(d[0], d[0], std::fma(d[2], d[2], d[1] * d[1])));
  if (distance > LoadF32(base, kMaxDistance)) return;

  // The axis (Z, Z, O) scaled by two Newton steps from the estimate of 1/sqrt(X).
  const double X = LoadF64(base, kAxisLength), Y = LoadF64(base, kNewtonFactor);
  double y = static_cast<float>(1.0 / std::sqrt(X));
  for (int step = 0; step < 2; ++step) y = y - (y * y - X) * (y * Y);
  const float n = static_cast<float>(y);
  const Vec u = {Z * n, Z * n, O * n};

  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t points = frame.local(0);
  auto endpoint = [&](float theta) {
    const float sn = Sine(ctx, base, theta), cs = Cosine(ctx, base, theta);
    const float t = O - cs;
    const Vec G0 = {O - (O - u[0] * u[0]) * t, u[0] * u[1] * t + sn * u[2],
                    u[0] * u[2] * t - sn * u[1]};
    const Vec G1 = {u[0] * u[1] * t - sn * u[2], O - (O - u[1] * u[1]) * t,
                    sn * u[0] + u[1] * u[2] * t};
    const Vec G2 = {sn * u[1] + u[0] * u[2] * t, u[1] * u[2] * t - sn * u[0],
                    O - (O - u[2] * u[2]) * t};
    const Vec L = {(r * G0[0] + Z * G1[0]) + Z * G2[0], ((r * G0[1] + Z) + Z * G1[1]) + Z * G2[1],
                   ((r * G0[2] + Z) + Z * G1[2]) + Z * G2[2]};
    Vec P;
    for (int i = 0; i < 3; ++i) {
      P[i] = (((p[i] + L[0] * R0[i]) + L[1] * R1[i]) + L[2] * R2[i]) + d[i];
    }
    return P;
  };
  float a = Z;
  do {
    const float theta1 = a * LoadF32(base, kAngleFactor);
    const float theta2 = theta1 + LoadF32(base, kSegmentAngle);
    const Vec first = endpoint(theta1);
    const Vec second = endpoint(theta2);
    Emit(ctx, base, tag, points, colour, first, second);
    a = a + LoadF32(base, kStep);
  } while (a < LoadF32(base, kLimit));
}

// Box wireframe: (tag, matrix, box corners, colour).
PPC_FUNC_IMPL(__imp__sub_821030D0) {
  const uint32_t tag = ctx.r3.u32;
  const uint32_t matrix = ctx.r4.u32;
  const uint32_t box = ctx.r5.u32;
  const uint32_t colour = ctx.r6.u32;
  Vec M[4];
  for (int row = 0; row < 4; ++row) M[row] = Load3(base, matrix + 16 * row);
  const Vec corner[2] = {Load3(base, box), Load3(base, box + 16)};  // a, b
  // A corner named by three letters: for x, y and z, 0 takes corner a, 1 corner b.
  auto world = [&](int cx, int cy, int cz) {
    Vec w;
    for (int i = 0; i < 3; ++i) {
      w[i] =
          ((M[3][i] + corner[cx][0] * M[0][i]) + corner[cy][1] * M[1][i]) + corner[cz][2] * M[2][i];
    }
    return w;
  };
  // Edges along z, then y, then x; the first endpoint takes corner b on the edge's own axis.
  constexpr int kEdges[12][2][3] = {
      {{1, 1, 1}, {1, 1, 0}}, {{0, 1, 1}, {0, 1, 0}}, {{1, 0, 1}, {1, 0, 0}},
      {{0, 0, 1}, {0, 0, 0}}, {{1, 1, 1}, {1, 0, 1}}, {{0, 1, 1}, {0, 0, 1}},
      {{1, 1, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 0, 0}}, {{1, 1, 1}, {0, 1, 1}},
      {{1, 0, 1}, {0, 0, 1}}, {{1, 1, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 0}}};
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t points = frame.local(0);
  for (const auto& edge : kEdges) {
    Emit(ctx, base, tag, points, colour, world(edge[0][0], edge[0][1], edge[0][2]),
         world(edge[1][0], edge[1][1], edge[1][2]));
  }
}
