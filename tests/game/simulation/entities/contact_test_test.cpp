// Contact test of a filled query: the sphere rejection, the pre-test and the narrow phase.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class ContactTestTest : public GuestTest {
 protected:
  ContactTestTest() {
    query_ = Alloc(656);
    // Side A at the origin with its identity rows; side B moved along x with its rows scaled
    // by 2, so its local centre (1, 0, 0) lies at x = position + 2.
    for (uint32_t side : {0u, 304u}) {
      const float k = side ? 2.0f : 1.0f;
      PlaceVec3(query_ + side + 48, k, 0, 0);
      PlaceVec3(query_ + side + 64, 0, k, 0);
      PlaceVec3(query_ + side + 80, 0, 0, k);
    }
    PlaceVec3(query_ + 304 + 240, 1.0f, 0.0f, 0.0f);
  }
  uint32_t Test() {
    ctx.r3.u64 = query_;
    sub_8227EDB0(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t query_;
  bool pre_test_ = true;
  GuestDouble pre_test_double_{
      0x822535E8, [this](PPCContext& c, uint8_t*) { SetResult(c, pre_test_ ? 0x101 : 0x100); }};
  GuestDouble narrow_{0x8226E970, [](PPCContext& c, uint8_t*) { SetResult(c, 0x5A); }};
};

TEST_F(ContactTestTest, SphereRejectionPreTestAndNarrowPhase) {
  struct Case {
    const char* what;
    uint8_t spheres, pre;
    float b_x, ra, rb;
    bool pre_answer;
    uint32_t result;
    size_t narrow_calls;
  } cases[] = {
      // B's centre at 3 + 2 = 5: the radii 2 + 3 touch exactly.
      {"spheres touching exactly", 1, 0, 3.0f, 2.0f, 3.0f, true, 0x5A, 1},
      {"spheres apart", 1, 0, 3.0f, 2.0f, 2.5f, true, 0, 0},
      {"zero radii, coincident centres", 1, 0, -2.0f, 0.0f, 0.0f, true, 0x5A, 1},
      {"switches off: straight to the narrow phase", 0, 0, 100.0f, 0.0f, 0.0f, false, 0x5A, 1},
      {"pre-test says no", 0, 1, 0.0f, 0.0f, 0.0f, false, 0, 0},
      {"pre-test says yes", 0, 1, 0.0f, 0.0f, 0.0f, true, 0x5A, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(0x825E8B09, c.spheres);
    PlaceU8(0x825E8B0A, c.pre);
    PlaceVec3(query_ + 304 + 96, c.b_x, 0.0f, 0.0f);
    PlaceF32(query_ + 252, c.ra);
    PlaceF32(query_ + 304 + 252, c.rb);
    pre_test_ = c.pre_answer;
    const size_t before = narrow_.count();
    EXPECT_EQ(Test() & 0xFF, c.result);
    EXPECT_EQ(narrow_.count(), before + c.narrow_calls);
  }
  const auto& pre = pre_test_double_.calls().back();
  EXPECT_EQ(pre.u32(3), query_ + 256);
  EXPECT_EQ(pre.u32(4), query_ + 48);
  EXPECT_EQ(pre.u32(5), query_ + 560);
  EXPECT_EQ(pre.u32(6), query_ + 352);
  EXPECT_EQ(pre.u32(7), query_ + 416);
  EXPECT_EQ(narrow_.calls().back().u32(3), query_);
}

}  // namespace
