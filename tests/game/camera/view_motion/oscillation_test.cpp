// The oscillating offset with its attack and decay envelope.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr float kAngleFactor = 0.75f;

class OscillationTest : public GuestTest {
 protected:
  OscillationTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820443A8, kAngleFactor);
    params = Alloc(24);
  }
  float Run(float x, float start, float ramp, float amplitude, float frequency, float frequency2,
            float exponent) {
    const float p[6] = {start, ramp, amplitude, frequency, frequency2, exponent};
    for (int i = 0; i < 6; ++i) PlaceF32(params + 4 * i, p[i]);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.f1.f64 = x;
    ctx.r5.u64 = params;
    sub_822DD070(ctx, base());
    return static_cast<float>(ctx.f1.f64);
  }
  uint32_t params = 0;
};

TEST_F(OscillationTest, EnvelopeAndTerms) {
  // Reference: amplitude * envelope * sin(x f w) [* sin(x f2 w)].
  auto wave = [](float x, float f) { return std::sin(static_cast<double>(x) * f * kAngleFactor); };
  const struct {
    const char* name;
    float x, start, ramp, amplitude, frequency, frequency2, exponent;
    double expected;
  } cases[] = {
      {"before the start", 0.99f, 1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 2.0f, 0.0},
      {"rising envelope at the start is zero", 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 0.0f, -2.0f, 0.0},
      {"falling envelope at the start is full", 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 2.0f,
       3.0 * wave(1.0f, 1.0f)},
      {"rising envelope half way", 2.0f, 1.0f, 2.0f, 3.0f, 1.0f, 0.0f, -2.0f,
       3.0 * 0.25 * wave(2.0f, 1.0f)},
      {"falling envelope half way", 2.0f, 1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 3.0f,
       3.0 * 0.125 * wave(2.0f, 1.0f)},
      {"zero ramp: full amplitude", 5.0f, 1.0f, 0.0f, 3.0f, 1.0f, 0.0f, 2.0f,
       3.0 * wave(5.0f, 1.0f)},
      {"negative ramp: full amplitude", 5.0f, 1.0f, -1.0f, 3.0f, 1.0f, 0.0f, -2.0f,
       3.0 * wave(5.0f, 1.0f)},
      {"second term multiplies", 2.0f, 1.0f, 0.0f, 3.0f, 1.0f, 0.5f, 2.0f,
       3.0 * wave(2.0f, 1.0f) * wave(2.0f, 0.5f)},
      {"tiny second frequency still multiplies", 2.0f, 1.0f, 0.0f, 3.0f, 1.0f, 1e-6f, 2.0f,
       3.0 * wave(2.0f, 1.0f) * wave(2.0f, 1e-6f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Run(c.x, c.start, c.ramp, c.amplitude, c.frequency, c.frequency2, c.exponent),
                c.expected, 1e-6);
  }
}

TEST_F(OscillationTest, PastTheRampAFractionalFallingExponentGivesNotANumber) {
  EXPECT_TRUE(std::isnan(Run(4.0f, 1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.5f)));
}

}  // namespace
