// Marking an entry of the flagged award table once by key.
#include <gtest/gtest.h>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

constexpr uint32_t kTable = 0x825E70B0;

TEST_F(ProgressTest, AwardMarkedOnceByKey) {
  // The match test, as described: the flag of the first entry holding the key, else 0.
  GuestDouble matches(0x820F7920, [this](PPCContext& c, uint8_t*) {
    uint32_t flag = 0;
    for (uint32_t i = 0; i < 11; ++i) {
      if (U32(kTable + 24 * i) == c.r4.u32) {
        flag = U8(kTable + 24 * i + 16);
        break;
      }
    }
    SetResult(c, flag);
  });
  const uint32_t keys[] = {7, 9, 7, 0xFFFFFFFF};  // entry 3's key is -1
  for (uint32_t i = 0; i < 4; ++i) PlaceU32(kTable + 24 * i, keys[i]);
  for (uint32_t i = 4; i < 11; ++i) PlaceU32(kTable + 24 * i, 100 + i);
  const auto mark = [&](int32_t key) {
    ctx.r3.u64 = 0x1234;
    ctx.r4.s64 = key;
    sub_820FB130(ctx, base());
    return ctx.r3.u64;
  };
  const auto flags = [&] {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < 11; ++i) out.push_back(U8(kTable + 24 * i + 16));
    return out;
  };
  const std::vector<uint8_t> none(11, 0);
  EXPECT_EQ(mark(-1), 0u);
  EXPECT_EQ(flags(), none);
  EXPECT_EQ(matches.count(), 0u);
  EXPECT_EQ(mark(55), 1u) << "a key no entry holds";
  EXPECT_EQ(flags(), none);
  EXPECT_EQ(mark(7), 1u);
  std::vector<uint8_t> first = none;
  first[0] = 1;
  EXPECT_EQ(flags(), first) << "only the first of two entries with the key";
  EXPECT_EQ(mark(7), 0u);
  EXPECT_EQ(mark(110), 1u);
  first[10] = 1;
  EXPECT_EQ(flags(), first);
  EXPECT_EQ(matches.calls()[0].u32(3), 0x1234u);
  EXPECT_EQ(matches.calls()[0].u32(4), 55u);
}

}  // namespace
