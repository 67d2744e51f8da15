// The burst record's set-up: generator words, stamp and the resolved effect names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x8281E420;
constexpr uint32_t kTable = 0x825E20A8;
constexpr uint32_t kEntries = 18;

class BurstSetupTest : public GuestTest {
 protected:
  BurstSetupTest() {
    names = Alloc(kEntries * 8);
    for (uint32_t i = 0; i < kEntries; ++i) {
      const std::string n = "fx" + std::to_string(i);
      PlaceBytes(names + 8 * i, n.c_str(), n.size() + 1);
      PlaceU32(kTable + 12 * i, names + 8 * i);
      PlaceU32(kTable + 12 * i + 4, 0x5A5A5A5A);
      PlaceU32(kTable + 12 * i + 8, 0xDEADBEEF);
    }
    PlaceF32(0x8200D098, 3.75f);
  }
  uint32_t names = 0;
  // Resolves "fxN" to 0x100 + N, except that the name "fx5" is unknown.
  GuestDouble resolve{0x821532E8, [](PPCContext& c, uint8_t* b) {
                        const uint32_t n = c.r3.u32;
                        std::string s;
                        for (uint32_t a = n; rex::LoadU8(b, a) != 0; ++a)
                          s.push_back(static_cast<char>(rex::LoadU8(b, a)));
                        SetResult(c, s == "fx5" ? 0 : 0x100 + std::stoul(s.substr(2)));
                      }};
};

TEST_F(BurstSetupTest, SeedsTheGeneratorAndResolvesEveryNameInOrder) {
  PlaceU32(kRecord + 240, 1);
  PlaceU32(kRecord + 244, 2);
  EXPECT_EQ(rex::ppc::Call(ctx, base(), sub_820CDCA8, kRecord).u32(), 1u);
  EXPECT_EQ(U32(kRecord + 240), 0xFD462907u);
  EXPECT_EQ(U32(kRecord + 244), 0x02B9D6F8u);
  EXPECT_EQ(F32(kRecord + 248), 3.75f);
  ASSERT_EQ(resolve.count(), kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) {
    EXPECT_EQ(resolve.calls()[i].u32(3), names + 8 * i) << "entry " << i;
    EXPECT_EQ(U32(kTable + 12 * i + 8), i == 5 ? 0u : 0x100 + i) << "an unknown name stores 0";
    EXPECT_EQ(U32(kTable + 12 * i + 4), 0x5A5A5A5Au) << "the middle word is not touched";
  }
}

TEST_F(BurstSetupTest, ASecondCallRestartsTheGenerator) {
  rex::ppc::Call(ctx, base(), sub_820CDCA8, kRecord);
  PlaceU32(kRecord + 240, 77);
  PlaceU32(kRecord + 244, 78);
  rex::ppc::Call(ctx, base(), sub_820CDCA8, kRecord);
  EXPECT_EQ(U32(kRecord + 240), 0xFD462907u);
  EXPECT_EQ(U32(kRecord + 244), 0x02B9D6F8u);
}

}  // namespace
