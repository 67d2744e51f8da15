// Arithmetic shared by all translated code, so that every routine rounds, converts, traps and
// calls the maths library the same way the guest does.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace rex {

// Reports a guest trap instruction (an integer division the guest would trap on) to the "cpu"
// log: "tw/td trap hit (type {})".
void ppc_trap(uint32_t type);

namespace ppc {

// Trap type the guest's compiler emits in front of a division (divisor zero or overflow).
inline constexpr uint32_t kDivideTrapType = 6;

// Reciprocal square root: the estimate 1/sqrt(x) rounded to float, then `steps` Newton steps
// in double, y <- y - (c2*y)*(x*y*y - c1) with x*y a plain product and the two outer steps
// fused, then rounded to float. c1 and c2 are the image's constants ("one" and "half").
inline float ReciprocalSqrt(float x, int steps, double c1, double c2) {
  double y = static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
  for (int i = 0; i < steps; ++i) {
    double xy = static_cast<double>(x) * y;
    double error = std::fma(xy, y, -c1);
    y = std::fma(-(c2 * y), error, y);
  }
  return static_cast<float>(y);
}

// Select on sign: x >= 0 ? a : b. A NaN takes b; -0 takes a.
template <typename T>
inline T SelectOnSign(double x, T a, T b) {
  return x >= 0.0 ? a : b;
}

// Test of the sign bit itself: -0 and negative NaNs count as negative.
inline bool SignBit(double x) { return std::signbit(x); }
inline bool SignBit(float x) { return std::signbit(x); }

// Float to integer, truncating toward zero and saturating; NaN and values below the range give
// the most negative value, values at or above 2^31 (2^63) the most positive.
inline int32_t TruncToS32(double x) {
  if (x != x) return std::numeric_limits<int32_t>::min();
  if (x >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

inline int64_t TruncToS64(double x) {
  if (x != x) return std::numeric_limits<int64_t>::min();
  if (x >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (x < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

// Integer divisions where the guest traps on a zero divisor (and on INT_MIN / -1): the trap is
// reported and the quotient is 0.
inline int32_t DivS32(int32_t a, int32_t b) {
  if (b == 0 || (a == std::numeric_limits<int32_t>::min() && b == -1)) {
    ppc_trap(kDivideTrapType);
    return 0;
  }
  return a / b;
}
inline uint32_t DivU32(uint32_t a, uint32_t b) {
  if (b == 0) {
    ppc_trap(kDivideTrapType);
    return 0;
  }
  return a / b;
}
inline int64_t DivS64(int64_t a, int64_t b) {
  if (b == 0 || (a == std::numeric_limits<int64_t>::min() && b == -1)) {
    ppc_trap(kDivideTrapType);
    return 0;
  }
  return a / b;
}
inline uint64_t DivU64(uint64_t a, uint64_t b) {
  if (b == 0) {
    ppc_trap(kDivideTrapType);
    return 0;
  }
  return a / b;
}

// Sets flush-to-zero and denormals-are-zero on the calling thread's floating-point unit, as the
// game asks of its C runtime at start-up. Threads created afterwards by this thread inherit it.
void SetGuestFloatMode();
// Whether the calling thread currently flushes denormals.
bool GuestFloatModeActive();

}  // namespace ppc

// The maths library of the whole program: one host implementation each. Float versions take
// the double of the float argument and round the result to float.
namespace math {
inline float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float Tan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
inline float Asin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
inline float Acos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
inline float Atan(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
inline float Atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Pow(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
inline float Exp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float Log(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }
inline float Floor(float x) { return std::floor(x); }
inline float Ceil(float x) { return std::ceil(x); }
inline float Fmod(float x, float y) { return std::fmod(x, y); }
inline double Sin(double x) { return std::sin(x); }
inline double Cos(double x) { return std::cos(x); }
inline double Tan(double x) { return std::tan(x); }
inline double Asin(double x) { return std::asin(x); }
inline double Acos(double x) { return std::acos(x); }
inline double Atan(double x) { return std::atan(x); }
inline double Atan2(double y, double x) { return std::atan2(y, x); }
inline double Pow(double x, double y) { return std::pow(x, y); }
inline double Exp(double x) { return std::exp(x); }
inline double Log(double x) { return std::log(x); }
inline double Floor(double x) { return std::floor(x); }
inline double Ceil(double x) { return std::ceil(x); }
inline double Fmod(double x, double y) { return std::fmod(x, y); }
inline double Sqrt(double x) { return std::sqrt(x); }
}  // namespace math

}  // namespace rex
