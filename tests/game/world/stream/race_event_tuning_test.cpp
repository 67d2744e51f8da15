// Registration of the race-event tuning variables with the named-variable registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

class RaceEventTuningTest : public GuestTest {};

TEST_F(RaceEventTuningTest, NinetyFiveVariablesInOrderWithTheirCounts) {
  PlaceU32(0x82D14EC0, 0x40001000);
  PlaceF32(0x82000B30, 0.125f);
  PlaceF32(0x82000B34, 0.875f);
  struct Seen {
    bool is_float;
    uint32_t variable, name, group, section, flag, count;
    double low, high;
  };
  std::vector<Seen> seen;
  auto record = [&](bool is_float) {
    return [&, is_float](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, 0x40001004u);
      if (!is_float) {
        EXPECT_EQ(c.r9.u32 | c.r10.u32, 0u);
      }
      seen.push_back({is_float, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32, c.r8.u32,
                      rex::ppc::StackArgU32(c, b, 9), c.f1.f64, c.f2.f64});
    };
  };
  GuestDouble floats(0x82351720, record(true));
  GuestDouble integers(0x823514F8, record(false));
  ctx.r3.u64 = 0x1234;
  sub_820B85A8(ctx, base());
  ASSERT_EQ(seen.size(), 95u);
  EXPECT_EQ(floats.count(), 66u);
  EXPECT_EQ(integers.count(), 29u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.section, 0x8200E858u);
    if (s.is_float) {
      EXPECT_EQ(s.low, 0.125);
      EXPECT_EQ(s.flag, s.variable == 0x825E21FC ? 2u : 0u);
      EXPECT_EQ(s.high, s.variable == 0x825E21FC ? 0.875 : 0.125);
    } else {
      EXPECT_EQ(s.flag, 0u);
    }
  }
  struct Row {
    uint32_t index, variable, count, name, group;
  } rows[] = {
      {0, 0x825E21A8, 0, 0x82010BC4, 0x82010BE4},  {23, 0x825E2204, 0, 0x820107A4, 0x82010828},
      {37, 0x825E21FC, 0, 0x820104DC, 0x820104FC}, {54, 0x825E22A0, 4, 0x82010390, 0x8200FE1C},
      {55, 0x825E225C, 3, 0x82010380, 0x8200FE1C}, {72, 0x825E23A4, 4, 0x820101A0, 0x82010294},
      {86, 0x825E23F0, 0, 0x8200FF88, 0x82010094}, {94, 0x825E23DC, 0, 0x8200FE3C, 0x8200FE68},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(seen[r.index].variable, r.variable);
    EXPECT_EQ(seen[r.index].count, r.count);
    EXPECT_EQ(seen[r.index].name, r.name);
    EXPECT_EQ(seen[r.index].group, r.group);
  }
  EXPECT_FALSE(seen[86].is_float);
  EXPECT_EQ(ctx.r1.u32, stack_top());
}

}  // namespace
