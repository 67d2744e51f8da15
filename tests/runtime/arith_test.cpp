// The shared arithmetic helpers over tables of edge values.
#include "rex/ppc/arith.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "rex/logging.h"

namespace {

using namespace rex::ppc;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Arith, TruncationSaturatesAndSendsNaNToTheMostNegative) {
  struct Case {
    double in;
    int32_t s32;
    int64_t s64;
  } cases[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {1.9, 1, 1},
      {-1.9, -1, -1},
      {2147483647.0, INT32_MAX, 2147483647},
      {2147483647.9, INT32_MAX, 2147483647},
      {2147483648.0, INT32_MAX, 2147483648LL},
      {-2147483648.0, INT32_MIN, -2147483648LL},
      {-2147483648.9, INT32_MIN, -2147483648LL},
      {-2147483649.0, INT32_MIN, -2147483649LL},
      {9223372036854775808.0, INT32_MAX, INT64_MAX},
      {-9223372036854775808.0, INT32_MIN, INT64_MIN},
      {-1e300, INT32_MIN, INT64_MIN},
      {kInf, INT32_MAX, INT64_MAX},
      {-kInf, INT32_MIN, INT64_MIN},
      {kNaN, INT32_MIN, INT64_MIN},
      {DBL_TRUE_MIN, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(TruncToS32(c.in), c.s32);
    EXPECT_EQ(TruncToS64(c.in), c.s64);
  }
}

TEST(Arith, SelectOnSignAndSignBitDisagreeOnNegativeZeroAndNaN) {
  struct Case {
    double x;
    int select;  // 1: a, 2: b
    bool sign_bit;
  } cases[] = {
      {1.0, 1, false},  {0.0, 1, false},  {-0.0, 1, true},
      {-1.0, 2, true},  {kNaN, 2, false}, {-kNaN, 2, true},
      {kInf, 1, false}, {-kInf, 2, true}, {-DBL_TRUE_MIN, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(SelectOnSign(c.x, 1, 2), c.select);
    EXPECT_EQ(SignBit(c.x), c.sign_bit);
  }
}

TEST(Arith, ReciprocalSqrtRefinesTheFloatEstimateInDouble) {
  // Expected bits worked out in exact rational arithmetic, rounding where the guest rounds: the
  // estimate is the float nearest 1/sqrt(x); a step is e = x*y*y - one (x*y rounded to double,
  // then one rounding), y = y - (half*y)*e (half*y rounded, then one rounding); the result is
  // rounded to float. With one = 1 and half = 0.5 a step leaves a correctly rounded estimate as
  // it is, so the other constants show whether the steps run and with which constants.
  struct Case {
    float x;
    int steps;
    double one, half;
    uint32_t bits;
  } cases[] = {
      {3.0f, 0, 1.0, 0.5, 0x3F13CD3A},    {10.0f, 1, 1.0, 0.5, 0x3EA1E89B},
      {0.1f, 2, 1.0, 0.5, 0x404A62C2},    {3.0f, 1, 1.25, 0.375, 0x3F21A878},
      {3.0f, 2, 1.25, 0.375, 0x3F24EA04}, {10.0f, 1, 0.9, 0.6, 0x3E9831B1},
      {7.0f, 1, 1.1, 0.45, 0x3ECA39E2},   {2.0f, 1, 1.0000001, 0.5, 0x3F3504F4},
  };
  for (const Case& c : cases) {
    const float y = ReciprocalSqrt(c.x, c.steps, c.one, c.half);
    uint32_t bits;
    std::memcpy(&bits, &y, 4);
    EXPECT_EQ(bits, c.bits) << c.x << " steps " << c.steps << " one " << c.one << " half "
                            << c.half;
  }
  // Edge values.
  EXPECT_TRUE(std::isinf(ReciprocalSqrt(0.0f, 0, 1.0, 0.5)));
  EXPECT_TRUE(std::isnan(ReciprocalSqrt(-1.0f, 2, 1.0, 0.5)));
  EXPECT_EQ(ReciprocalSqrt(std::numeric_limits<float>::infinity(), 0, 1.0, 0.5), 0.0f);
}

TEST(Arith, DivisionsTheGuestTrapsOnGiveZeroAndAWarning) {
  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  sink->set_pattern("%n|%l|%v");
  rex::AddSink(sink);
  rex::GetLogger("cpu")->set_level(spdlog::level::trace);

  EXPECT_EQ(DivS32(7, 2), 3);
  EXPECT_EQ(DivS32(-7, 2), -3);
  EXPECT_EQ(DivU32(7u, 2u), 3u);
  EXPECT_EQ(out.str(), "");

  EXPECT_EQ(DivS32(7, 0), 0);
  EXPECT_EQ(DivS32(INT32_MIN, -1), 0);
  EXPECT_EQ(DivU32(7u, 0u), 0u);
  EXPECT_EQ(DivS64(INT64_MIN, -1), 0);
  EXPECT_EQ(DivU64(1, 0), 0u);
  rex::RemoveSink(sink);
  std::string text = out.str();
  size_t lines = 0;
  for (size_t p = 0;
       (p = text.find("cpu|warning|tw/td trap hit (type 6)\n", p)) != std::string::npos; ++p)
    ++lines;
  EXPECT_EQ(lines, 5u) << text;
}

TEST(Arith, MathsLibraryRoundsFloatResults) {
  EXPECT_EQ(rex::math::Sin(1.0f), static_cast<float>(std::sin(1.0)));
  EXPECT_EQ(rex::math::Cos(0.5f), static_cast<float>(std::cos(0.5)));
  EXPECT_EQ(rex::math::Atan2(1.0f, -1.0f), static_cast<float>(std::atan2(1.0, -1.0)));
  EXPECT_EQ(rex::math::Pow(2.0f, 10.0f), 1024.0f);
  EXPECT_EQ(rex::math::Floor(-0.5f), -1.0f);
  EXPECT_EQ(rex::math::Ceil(-0.5f), -0.0f);
  EXPECT_TRUE(std::signbit(rex::math::Ceil(-0.5f)));
  EXPECT_EQ(rex::math::Fmod(-7.0f, 3.0f), -1.0f);
  EXPECT_TRUE(std::isnan(rex::math::Asin(2.0f)));
}

TEST(Arith, GuestFloatModeFlushesDenormalsAndIsInheritedByNewThreads) {
  std::thread([] {
    volatile float tiny = FLT_MIN;
    volatile float half = 0.5f;
    EXPECT_NE(tiny * half, 0.0f) << "host default keeps denormals";
    SetGuestFloatMode();
    EXPECT_TRUE(GuestFloatModeActive());
    EXPECT_EQ(tiny * half, 0.0f);
    bool inherited = false;
    std::thread([&] { inherited = GuestFloatModeActive(); }).join();
    EXPECT_TRUE(inherited);
  }).join();
}

}  // namespace
