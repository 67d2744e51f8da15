// The id table look-up and the front-end state test.
#include <gtest/gtest.h>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kTable = 0x825E70B0;

using IdTableTest = GuestTest;

TEST_F(IdTableTest, TheFirstRecordWithTheIdAnswers) {
  const uint32_t ids[11] = {7, 8, 9, 8, 10, 11, 12, 13, 14, 15, 16};
  for (uint32_t k = 0; k < 11; ++k) {
    PlaceU32(kTable + 24 * k, ids[k]);
    PlaceU8(kTable + 24 * k + 16, static_cast<uint8_t>(0x40 + k));
  }
  PlaceU32(kTable + 24 * 11, 99);  // past the table
  PlaceU8(kTable + 24 * 11 + 16, 0x77);
  struct Case {
    uint32_t id, answer;
  } const cases[] = {{7, 0x40}, {8, 0x41}, {16, 0x4A}, {99, 0}, {0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Call(ctx, base(), sub_820F7920, 0x8281FA78u, c.id).u64(), c.answer) << c.id;
}

TEST_F(IdTableTest, FrontEndStateTest) {
  struct Case {
    uint64_t state;  // only the low byte counts
    uint8_t front_end;
    uint32_t answer;
  } const cases[] = {{0, 1, 1}, {0x100, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  for (const Case& c : cases) {
    GuestDouble test(0x821041D8, [&](PPCContext& x, uint8_t*) { SetResult(x, c.state); });
    PlaceU8(0x82A52FD3, c.front_end);
    EXPECT_EQ(Call(ctx, base(), sub_820FA958, 0u).u64(), c.answer);
    EXPECT_EQ(test.calls()[0].u32(3), 0x828465E0u);
  }
}

}  // namespace
