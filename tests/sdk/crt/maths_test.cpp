// The C runtime's maths routines: results against the host C library, the edges callers rely on
// (signed zeros, NaN, infinities, arguments outside a routine's domain), argument order and the
// precision of each result; rand's per-thread sequence.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kArcDomainLimit = 0x8200ED18;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;       // the double nearest pi
constexpr double kHalfPi = 1.5707963267948966;  // the double nearest pi / 2

// Equal as results: both NaN, or the same bits (so +0 and -0 differ).
::testing::AssertionResult Same(double expected, double actual) {
  if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
  if (std::bit_cast<uint64_t>(expected) == std::bit_cast<uint64_t>(actual)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << expected << " (bits " << std::hex << std::bit_cast<uint64_t>(expected)
         << "), got " << actual << " (bits " << std::bit_cast<uint64_t>(actual) << ")";
}

class MathsTest : public GuestTest {
 protected:
  // The image's double "one", the arc routines' domain limit.
  MathsTest() { PlaceF64(kArcDomainLimit, 1.0); }

  double Call1(PPCFunc* f, double x) { return rex::ppc::Call(ctx, base(), f, x).f64(); }
  double Call2(PPCFunc* f, double a, double b) {
    return rex::ppc::Call(ctx, base(), f, a, b).f64();
  }
};

// sinf and cosf round their argument to float, take the sine or cosine of that, and answer a
// float.
TEST_F(MathsTest, SingleSineAndCosineWorkOnTheFloatOfTheAngle) {
  const double angles[] = {0.0, -0.0, 0.5, -1.25, kHalfPi, kPi, 100.0, 1e6, -1e30, kInf, -kInf,
                           kNaN, 1e-30, 0.1,
                           // far from any float: its float is about 3e-4 away, which moves the
                           // sine by far more than a float's step
                           12345.6789};
  for (double x : angles) {
    SCOPED_TRACE(x);
    const double angle = static_cast<float>(x);
    const float sine = static_cast<float>(std::sin(angle));
    const float cosine = static_cast<float>(std::cos(angle));
    const double s = Call1(sub_8259C328, x);
    const double c = Call1(sub_8259C400, x);
    EXPECT_TRUE(Same(sine, s));
    EXPECT_TRUE(Same(cosine, c));
    EXPECT_TRUE(Same(static_cast<float>(s), s));  // a float answer
    EXPECT_TRUE(Same(static_cast<float>(c), c));
  }
  // The sign of zero survives the sine; the cosine of either zero is exactly one.
  EXPECT_TRUE(Same(-0.0, Call1(sub_8259C328, -0.0)));
  EXPECT_TRUE(Same(1.0, Call1(sub_8259C400, -0.0)));
  // The float of the angle, not the angle, is what the sine sees.
  EXPECT_NE(static_cast<float>(std::sin(12345.6789)), Call1(sub_8259C328, 12345.6789));
}

// asin and acos answer the full double; they are exact at the ends of the domain and NaN just
// outside it.
TEST_F(MathsTest, ArcSineAndCosineOverTheirDomainAndJustOutsideIt) {
  const double above_one = std::nextafter(1.0, 2.0);
  struct Case {
    double x, asin, acos;
  } cases[] = {
      {0.0, 0.0, kHalfPi},
      {-0.0, -0.0, kHalfPi},
      {1.0, kHalfPi, 0.0},
      {-1.0, -kHalfPi, kPi},
      {0.5, std::asin(0.5), std::acos(0.5)},
      {-0.3, std::asin(-0.3), std::acos(-0.3)},
      {0.9999999, std::asin(0.9999999), std::acos(0.9999999)},
      {above_one, kNaN, kNaN},
      {-above_one, kNaN, kNaN},
      {1.5, kNaN, kNaN},
      {kInf, kNaN, kNaN},
      {-kInf, kNaN, kNaN},
      {kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(Same(c.asin, Call1(sub_8259C100, c.x)));
    EXPECT_TRUE(Same(c.acos, Call1(sub_8259C108, c.x)));
  }
  // Not rounded to float: the double result keeps bits a float has no room for.
  const double a = Call1(sub_8259C108, 0.5);
  EXPECT_NE(a, static_cast<double>(static_cast<float>(a)));
}

// The shared routine: selector 0 is the arc sine, 1 the arc cosine; any other selector names
// neither and answers NaN. The domain limit is the image's double, read at each call.
TEST_F(MathsTest, ArcRoutineSelectorAndDomainLimit) {
  EXPECT_TRUE(Same(std::asin(0.25), rex::ppc::Call(ctx, base(), sub_8259BE20, 0u, 0.25).f64()));
  EXPECT_TRUE(Same(std::acos(0.25), rex::ppc::Call(ctx, base(), sub_8259BE20, 1u, 0.25).f64()));
  EXPECT_TRUE(std::isnan(rex::ppc::Call(ctx, base(), sub_8259BE20, 2u, 0.25).f64()));
  EXPECT_TRUE(std::isnan(rex::ppc::Call(ctx, base(), sub_8259BE20, 0xFFFFFFFFu, 0.25).f64()));

  PlaceF64(kArcDomainLimit, 0.75);
  EXPECT_TRUE(Same(std::asin(0.75), Call1(sub_8259C100, 0.75)));
  EXPECT_TRUE(std::isnan(Call1(sub_8259C100, 0.8)));
  EXPECT_TRUE(std::isnan(Call1(sub_8259C108, -0.8)));
}

TEST_F(MathsTest, ArcTangentAndTangent) {
  struct Case {
    double x, atan, tan;
  } cases[] = {
      {0.0, 0.0, 0.0},
      {-0.0, -0.0, -0.0},
      {1.0, std::atan(1.0), std::tan(1.0)},
      {-2.5, std::atan(-2.5), std::tan(-2.5)},
      {1e-300, 1e-300, 1e-300},
      {1e300, kHalfPi, std::tan(1e300)},
      {kInf, kHalfPi, kNaN},
      {-kInf, -kHalfPi, kNaN},
      {kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(Same(c.atan, Call1(sub_8259C110, c.x)));
    EXPECT_TRUE(Same(c.tan, Call1(sub_8259ECC0, c.x)));
  }
  // Full double results.
  EXPECT_NE(Call1(sub_8259ECC0, 1.0), static_cast<double>(static_cast<float>(std::tan(1.0))));
}

// atan2 takes y in the first float argument and x in the second, and places the angle in the
// quadrant of (x, y), signed zeros included.
TEST_F(MathsTest, TwoArgumentArcTangentTakesYThenX) {
  struct Case {
    double y, x, angle;
  } cases[] = {
      {1.0, 0.0, kHalfPi},  // swapped it would be 0
      {0.0, 1.0, 0.0},
      {0.0, -1.0, kPi},
      {-0.0, -1.0, -kPi},
      {0.0, -0.0, kPi},
      {-0.0, -0.0, -kPi},
      {0.0, 0.0, 0.0},
      {-0.0, 0.0, -0.0},
      {1.0, -kInf, kPi},
      {-1.0, kInf, -0.0},
      {kInf, kInf, std::atan2(kInf, kInf)},
      {3.0, -4.0, std::atan2(3.0, -4.0)},
      {kNaN, 1.0, kNaN},
      {1.0, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "y " << c.y << " x " << c.x);
    EXPECT_TRUE(Same(c.angle, Call2(sub_8259C1F8, c.y, c.x)));
  }
}

// pow takes x in the first float argument and y in the second.
TEST_F(MathsTest, PowerTakesBaseThenExponent) {
  struct Case {
    double x, y, result;
  } cases[] = {
      {2.0, 10.0, 1024.0},  // swapped it would be 100
      {10.0, 2.0, 100.0},
      {-2.0, 3.0, -8.0},
      {-8.0, 1.0 / 3.0, kNaN},
      {2.0, 0.5, std::sqrt(2.0)},
      {2.0, 1023.0, 0x1p1023},
      {2.0, 1024.0, kInf},
      {2.0, -1022.0, DBL_MIN},
      {10.0, -400.0, 0.0},
      {10.0, 400.0, kInf},
      {0.0, -1.0, kInf},
      {-0.0, -1.0, -kInf},
      {-0.0, 3.0, -0.0},
      {0.5, -kInf, kInf},
      {0.5, kInf, 0.0},
      {-1.0, kInf, 1.0},
      {kNaN, 0.0, 1.0},
      {1.0, kNaN, 1.0},
      {kNaN, 2.0, kNaN},
      {1.1, 7.3, std::pow(1.1, 7.3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x " << c.x << " y " << c.y);
    EXPECT_TRUE(Same(c.result, Call2(sub_8259C6D0, c.x, c.y)));
  }
}

TEST_F(MathsTest, ExponentialAndNaturalLogarithm) {
  struct Case {
    double x, exp, log;
  } cases[] = {
      {0.0, 1.0, -kInf},
      {-0.0, 1.0, -kInf},
      {1.0, std::exp(1.0), 0.0},
      {-1.0, std::exp(-1.0), kNaN},
      {0.5, std::exp(0.5), std::log(0.5)},
      {709.0, std::exp(709.0), std::log(709.0)},
      {710.0, kInf, std::log(710.0)},
      {-1000.0, 0.0, kNaN},
      {1e-300, 1.0, std::log(1e-300)},
      {kInf, kInf, kInf},
      {-kInf, 0.0, kNaN},
      {kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(Same(c.exp, Call1(sub_8259E158, c.x)));
    EXPECT_TRUE(Same(c.log, Call1(sub_8259FF08, c.x)));
  }
}

// floor and ceil work on doubles: values no float can hold keep their integral part, and the
// sign of zero survives.
TEST_F(MathsTest, FloorAndCeilingOfDoubles) {
  const double below_three = std::nextafter(3.0, 0.0);
  struct Case {
    double x, floor, ceil;
  } cases[] = {
      {2.5, 2.0, 3.0},
      {-2.5, -3.0, -2.0},
      {0.5, 0.0, 1.0},
      {-0.5, -1.0, -0.0},
      {0.0, 0.0, 0.0},
      {-0.0, -0.0, -0.0},
      {4.0, 4.0, 4.0},
      {below_three, 2.0, 3.0},  // as a float it would be 3
      {1e10 + 0.5, 1e10, 1e10 + 1.0},
      {4503599627370497.0, 4503599627370497.0, 4503599627370497.0},
      {1e300, 1e300, 1e300},
      {kInf, kInf, kInf},
      {-kInf, -kInf, -kInf},
      {kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(Same(c.floor, Call1(sub_8259D868, c.x)));
    EXPECT_TRUE(Same(c.ceil, Call1(sub_8259DA38, c.x)));
  }
}

TEST_F(MathsTest, SquareRoot) {
  struct Case {
    double x, root;
  } cases[] = {
      {4.0, 2.0},    {2.0, std::sqrt(2.0)}, {0.0, 0.0},   {-0.0, -0.0},   {-1.0, kNaN},
      {-kInf, kNaN}, {kInf, kInf},          {kNaN, kNaN}, {1e300, 1e150}, {0x1p-1022, 0x1p-511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(Same(c.root, Call1(sub_8259E240, c.x)));
  }
  // The double root, not its float.
  EXPECT_NE(Call1(sub_8259E240, 2.0), static_cast<double>(static_cast<float>(std::sqrt(2.0))));
}

// rand: each thread starts as if seeded with 1; state := state * 214013 + 2531011 and the answer
// is bits 16 to 30 of the new state, in the whole of r3.
TEST_F(MathsTest, RandSequenceIsPerThreadAndStartsFromSeedOne) {
  // States after each step: 0x0029E2C0, 0xC823F683, 0x18BE873A, 0xE7847115, 0xCAE1DF84; the
  // second, fourth and fifth have bit 31 set, which the answer drops.
  const std::vector<uint64_t> expected = {0x0029, 0x4823, 0x18BE, 0x6784, 0x4AE1};
  auto draw = [this](PPCContext& c, int n, std::vector<uint64_t>& out) {
    for (int i = 0; i < n; ++i) out.push_back(rex::ppc::Call(c, base(), sub_8259E248).u64());
  };

  // A thread draws two, a thread it starts draws five from its own fresh state, then the first
  // thread draws three more and goes on where it stopped.
  std::vector<uint64_t> first;
  std::vector<uint64_t> second;
  std::thread a([&] {
    PPCContext c = ctx;
    draw(c, 2, first);
    std::thread b([&] {
      PPCContext d = ctx;
      draw(d, 5, second);
    });
    b.join();
    draw(c, 3, first);
  });
  a.join();

  EXPECT_EQ(expected, first);
  EXPECT_EQ(expected, second);
}

}  // namespace
