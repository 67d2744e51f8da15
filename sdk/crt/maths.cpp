// The C runtime's maths routines. Each takes its argument in f1 (a second one in f2) and answers
// in f1, through the program's one maths library (rex::math). The single-precision sine and
// cosine work on the float of their argument and answer a float; every other routine works on
// the full double and answers a full double, which its callers round where they store floats.
// rand keeps its state per thread and answers in r3.
#include <cmath>
#include <cstdint>
#include <limits>

#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace {

// The largest magnitude the arc sine and arc cosine accept (the image's double "one").
constexpr uint32_t kArcDomainLimit = 0x8200ED18;

// Selectors of the shared arc sine and arc cosine routine.
constexpr uint32_t kArcSine = 0;
constexpr uint32_t kArcCosine = 1;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// rand's generator state: one per thread, starting as if seeded with 1.
thread_local uint32_t g_rand_state = 1;

}  // namespace

// Shared arc sine and arc cosine: r3 = selector (0 arc sine, 1 arc cosine), f1 = x. An argument
// whose magnitude exceeds the limit is a domain error and answers NaN; so does a selector that
// names neither routine.
PPC_FUNC_IMPL(__imp__sub_8259BE20) {
  rex::ppc::ArgReader args(ctx, base);
  const uint32_t selector = args.u32();
  const double x = args.f64();
  const double limit = rex::LoadF64(base, kArcDomainLimit);
  if (std::fabs(x) > limit) {
    ctx.f1.f64 = kNaN;
  } else if (selector == kArcSine) {
    ctx.f1.f64 = rex::math::Asin(x);
  } else if (selector == kArcCosine) {
    ctx.f1.f64 = rex::math::Acos(x);
  } else {
    ctx.f1.f64 = kNaN;
  }
}

// asin: f1 = x; enters the shared routine with selector 0.
PPC_FUNC_IMPL(__imp__sub_8259C100) {
  rex::ppc::ArgReader args(ctx, base);
  rex::ppc::Call(ctx, base, sub_8259BE20, kArcSine, args.f64());
}

// acos: f1 = x; enters the shared routine with selector 1.
PPC_FUNC_IMPL(__imp__sub_8259C108) {
  rex::ppc::ArgReader args(ctx, base);
  rex::ppc::Call(ctx, base, sub_8259BE20, kArcCosine, args.f64());
}

// atan: f1 = x.
PPC_FUNC_IMPL(__imp__sub_8259C110) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Atan(args.f64());
}

// atan2: f1 = y, f2 = x; the angle of the point (x, y).
PPC_FUNC_IMPL(__imp__sub_8259C1F8) {
  rex::ppc::ArgReader args(ctx, base);
  const double y = args.f64();
  const double x = args.f64();
  ctx.f1.f64 = rex::math::Atan2(y, x);
}

// sinf: f1 = the angle in radians, taken as a float; answers a float.
PPC_FUNC_IMPL(__imp__sub_8259C328) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Sin(args.f32());
}

// cosf: f1 = the angle in radians, taken as a float; answers a float.
PPC_FUNC_IMPL(__imp__sub_8259C400) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Cos(args.f32());
}

// pow: f1 = x, f2 = y; x raised to the power y.
PPC_FUNC_IMPL(__imp__sub_8259C6D0) {
  rex::ppc::ArgReader args(ctx, base);
  const double x = args.f64();
  const double y = args.f64();
  ctx.f1.f64 = rex::math::Pow(x, y);
}

// floor: f1 = x; the largest integral value not above x.
PPC_FUNC_IMPL(__imp__sub_8259D868) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Floor(args.f64());
}

// ceil: f1 = x; the smallest integral value not below x.
PPC_FUNC_IMPL(__imp__sub_8259DA38) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Ceil(args.f64());
}

// exp: f1 = x; e raised to the power x.
PPC_FUNC_IMPL(__imp__sub_8259E158) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Exp(args.f64());
}

// sqrt: f1 = x.
PPC_FUNC_IMPL(__imp__sub_8259E240) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Sqrt(args.f64());
}

// rand: state := state * 214013 + 2531011 (mod 2^32); answers bits 16 to 30 of the new state,
// 0 to 32767, in r3.
PPC_FUNC_IMPL(__imp__sub_8259E248) {
  g_rand_state = g_rand_state * 214013u + 2531011u;
  ctx.r3.u64 = (g_rand_state >> 16) & 0x7FFF;
}

// fmod: f1 = x, f2 = y; the remainder of x / y with the sign of x (NaN for an infinite x or a
// zero y).
PPC_FUNC_IMPL(__imp__sub_8259EB38) {
  rex::ppc::ArgReader args(ctx, base);
  const double x = args.f64();
  const double y = args.f64();
  ctx.f1.f64 = rex::math::Fmod(x, y);
}

// tan: f1 = x in radians.
PPC_FUNC_IMPL(__imp__sub_8259ECC0) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Tan(args.f64());
}

// log: f1 = x; the natural logarithm.
PPC_FUNC_IMPL(__imp__sub_8259FF08) {
  rex::ppc::ArgReader args(ctx, base);
  ctx.f1.f64 = rex::math::Log(args.f64());
}
