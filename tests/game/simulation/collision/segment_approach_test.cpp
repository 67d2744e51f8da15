// Closest approach of two planar segments.
#include <gtest/gtest.h>

#include <cmath>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

class SegmentApproachTest : public GuestTest {
 protected:
  SegmentApproachTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200ED28, -0.25f);  // refused direction products: -0.25..0.25
    PlaceF32(0x8203BE44, 0.25f);
    PlaceF32(0x8203C3D4, 999.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    in_ = Alloc(32);
    out_ = Alloc(32);
  }
  struct Result {
    float distance;
    float p1[2], p2[2], t1, t2;
  };
  Result Run(float p0x, float p0y, float p1x, float p1y, float q0x, float q0y, float q1x,
             float q1y) {
    const float in[8] = {p0x, p0y, p1x, p1y, q0x, q0y, q1x, q1y};
    for (uint32_t i = 0; i < 8; ++i) PlaceF32(in_ + 4 * i, in[i]);
    for (uint32_t i = 0; i < 6; ++i) PlaceF32(out_ + 4 * i, -77.0f);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = in_;
    ctx.r4.u64 = in_ + 8;
    ctx.r5.u64 = in_ + 16;
    ctx.r6.u64 = in_ + 24;
    ctx.r7.u64 = out_;
    ctx.r8.u64 = out_ + 8;
    ctx.r9.u64 = out_ + 16;
    ctx.r10.u64 = out_ + 20;
    sub_8223B8E8(ctx, base());
    return {static_cast<float>(ctx.f1.f64),
            {F32(out_), F32(out_ + 4)},
            {F32(out_ + 8), F32(out_ + 12)},
            F32(out_ + 16),
            F32(out_ + 20)};
  }
  uint32_t in_ = 0, out_ = 0;
};

TEST_F(SegmentApproachTest, NearlyPerpendicularPairsAreRefusedWritingNothing) {
  const Result r = Run(0, 0, 2, 0, 1, 1, 1, 3);
  EXPECT_EQ(r.distance, 999.0f);
  EXPECT_EQ(r.p1[0], -77.0f);
  EXPECT_EQ(r.t2, -77.0f);
}

TEST_F(SegmentApproachTest, ParallelSideBySideKeepsTheFirstCandidate) {
  const Result r = Run(0, 0, 2, 0, 0, 1, 2, 1);
  EXPECT_EQ(r.distance, 1.0f);
  // Candidate 1 (Q0 against segment 1) wins the tie with candidate 3.
  EXPECT_EQ(r.p1[0], 0.0f);
  EXPECT_EQ(r.p2[1], 1.0f);
  EXPECT_EQ(r.t1, 0.0f);
  EXPECT_EQ(r.t2, 0.0f);
}

TEST_F(SegmentApproachTest, ProjectionsAreClampedToTheEnds) {
  // Segment 2 lies beyond P1 along x, offset by 1: Q0 projects past the end of segment 1.
  const Result r = Run(0, 0, 2, 0, 3, 1, 5, 2);
  EXPECT_EQ(r.p1[0], 2.0f);
  EXPECT_EQ(r.p1[1], 0.0f);
  EXPECT_EQ(r.t1, 1.0f);
  EXPECT_FLOAT_EQ(r.distance, std::sqrt(2.0f));
}

TEST_F(SegmentApproachTest, CrossingSegmentsReportTheNearestEndDistance) {
  // They cross at (1, 0); the nearest end is Q0 = (1, -0.5) against segment 1 after a slant.
  const Result r = Run(0, 0, 2, 0, 1, -0.5f, 2, 2);
  EXPECT_GT(r.distance, 0.0f);
  EXPECT_EQ(r.distance, 0.5f);
  EXPECT_EQ(r.p1[0], 1.0f);
  EXPECT_EQ(r.t1, 0.5f);
}

}  // namespace
