// The world effects set's set-up and binding: the values they leave, the colour normalisation,
// the name lookups and the members each routine reaches.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kSet = 0x827A7DD0;
constexpr float kC0 = 0.125f, kC1 = 1.0f, kC2 = -1.0f;

class EffectsSetTest : public GuestTest {
 protected:
  EffectsSetTest() {
    PlaceF32(0x82000B30, kC0);
    PlaceF32(0x82000B34, kC1);
    PlaceF32(0x8200D098, kC2);
    PlaceF32(0x8200F970, 0.25f);
    PlaceF32(0x8200FDBC, 0.5f);
    // Every render routine the life cycle reaches, recorded with its first argument.
    for (uint32_t address :
         {0x8212BB98u, 0x82163FF8u, 0x8214FB30u, 0x82153220u, 0x82173D18u, 0x82183D30u, 0x82173E38u,
          0x8214EC20u, 0x8214D008u, 0x8214F508u, 0x8214DC60u, 0x82143888u, 0x8215F6C8u, 0x820B5B80u,
          0x8214EC60u, 0x820FC018u, 0x8214D468u, 0x8214F610u, 0x8214E128u, 0x8214DDE0u, 0x8215C938u,
          0x8215E6C0u, 0x8215D0A8u, 0x8215D8D0u, 0x82144690u, 0x821858C0u, 0x820CDCA8u, 0x820B5A38u,
          0x82143928u, 0x821446B8u, 0x8214F6B0u, 0x8214DE48u, 0x82173F08u, 0x82185488u, 0x821438F0u,
          0x82144678u, 0x8217E930u}) {
      doubles.push_back(std::make_unique<GuestDouble>(
          address,
          [this, address](PPCContext& c, uint8_t*) { calls[address].push_back(c.r3.u32); }));
    }
    // Names: table A's four entries, tables B and C, the handle tables.
    for (uint32_t k = 0; k < 4; ++k) {
      PlaceU32(0x8200E748 + 8 * k, 0x100 + k);
      PlaceU32(0x8200E748 + 8 * k + 4, 0x83000000 + 0x10 * k);
      PlaceU32(0x825E2010 + 4 * k, 0x83000100 + 0x10 * k);
    }
    PlaceU32(0x825E2020, 0x83000200);
    PlaceU32(0x825E2024, 0x83000210);
    PlaceU32(0x82879670, 0x84000000);
  }
  std::vector<std::unique_ptr<GuestDouble>> doubles;
  std::map<uint32_t, std::vector<uint32_t>> calls;
};

TEST_F(EffectsSetTest, SetUpLeavesItsWordsDirectionsAndClearedHandles) {
  PlaceU32(0x825E20A8 + 12 * 11 + 8, 0x77);
  PlaceU32(0x825E2138 + 8, 0x77);
  PlaceU32(0x825E1FB0 + 8 * 8 + 4, 0x77);
  PlaceU32(0x825E1F8C + 8, 0x77);
  PlaceU32(0x825E1FF8 + 4, 0x77);  // not cleared
  Call(ctx, base(), sub_820DDBE0, kSet);
  EXPECT_EQ(U32(0x825E200C), 0xFFFFFFFFu);
  EXPECT_EQ(U32(kSet + 0x761C8), 0xD08935DFu);
  EXPECT_EQ(U32(kSet + 0x761CC), 0x2F76CA20u);
  EXPECT_EQ(F32(kSet + 0x0), kC0);
  EXPECT_EQ(F32(kSet + 0x76430), kC0);
  const float directions[6][3] = {{kC2, kC0, kC0}, {kC1, kC0, kC0}, {kC0, kC1, kC0},
                                  {kC0, kC2, kC0}, {kC0, kC0, kC1}, {kC0, kC0, kC2}};
  for (uint32_t k = 0; k < 6; ++k) {
    for (uint32_t j = 0; j < 3; ++j)
      EXPECT_EQ(F32(kSet + 0x76350 + 16 * k + 4 * j), directions[k][j]);
  }
  EXPECT_EQ(U32(0x825E20A8 + 12 * 11 + 8), 0u);
  EXPECT_EQ(U32(0x825E2138 + 8), 0u);
  EXPECT_EQ(U32(0x825E1FB0 + 8 * 8 + 4), 0u);
  EXPECT_EQ(U32(0x825E1F8C + 8), 0u);
  EXPECT_EQ(U32(0x825E1FF8 + 4), 0x77u);
  // Every pool, render record and trail record is set up with its own address.
  ASSERT_EQ(calls[0x8214D008].size(), 40u);
  EXPECT_EQ(calls[0x8214D008][39], kSet + 0x50 + 256 * 39);
  ASSERT_EQ(calls[0x8214F508].size(), 5u);
  EXPECT_EQ(calls[0x8214F508][4], kSet + 0x2850 + 57664 * 4);
  ASSERT_EQ(calls[0x8214DC60].size(), 6u);
  EXPECT_EQ(calls[0x8214DC60][5], kSet + 0x48E90 + 240 * 5);
  EXPECT_EQ(calls[0x820B5B80], std::vector<uint32_t>{kSet + 0x761D0});
}

TEST_F(EffectsSetTest, BindingResetsItsStateAndStoresWhatTheLookupsFind) {
  const uint32_t words[10] = {0x825E2028, 0x825E202C, 0x825E2030, 0x825E2034, 0x825E2038,
                              0x825E203C, 0x825E2040, 0x825E2044, 0x825E2048, 0x825E204C};
  for (uint32_t w : words) PlaceU32(w, 0xFFFFFFFF);
  PlaceU32(0x825E2034, 0xFFFFFFFE);
  PlaceU32(kSet + 0x7642C, 55);
  GuestDouble named(0x820A58C8, [](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 0x84000000u);
    // Table B's third name is not found.
    SetResult(c, c.r4.u32 == 0x83000120 ? 0 : c.r4.u32 + 1);
  });
  GuestDouble handle(0x821532E8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  const uint32_t answer = Call(ctx, base(), sub_820DDFC8, kSet).u32();
  EXPECT_EQ(answer, 1u);
  for (uint32_t w : words) EXPECT_EQ(U32(w), w == 0x825E2034 ? 0xFFFFFFFEu : 0u);
  EXPECT_EQ(U32(kSet + 0x763E8), 0xFD462907u);
  EXPECT_EQ(U32(kSet + 0x763EC), 0x02B9D6F8u);
  EXPECT_EQ(U32(kSet + 0x76470), 0xFD462907u);
  EXPECT_EQ(U32(kSet + 0x7642C), 0u);
  EXPECT_EQ(F32(kSet + 0x76420), kC0);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(U32(kSet + 0x763F0 + 4 * k), 0x83000001u + 0x10 * k);
  EXPECT_EQ(U32(kSet + 0x76400 + 8), 0u);
  EXPECT_EQ(U32(kSet + 0x76414), 0x83000211u);
  EXPECT_EQ(U32(0x825E1FF8 + 4), 0u);
  for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(F32(kSet + 0x763C0 + 4 * j), kC0);
  EXPECT_EQ(F32(kSet + 0x763CC), kC1);
  EXPECT_EQ(calls[0x820B5A38], (std::vector<uint32_t>{kSet + 0x761D0, kSet + 0x761D0 + 52}));
  EXPECT_EQ(calls[0x820CDCA8], std::vector<uint32_t>{0x8281E420});
}

TEST_F(EffectsSetTest, TheNormalisedColourScalesItsLargestPartToOne) {
  struct Case {
    const char* name;
    float u[4];
    float expected[3];
  };
  const Case cases[] = {
      // s = 1 + 0.5 + 0.25 = 1.75; (2, 2.25, 2.75) / 4, the largest (z) made 1.
      {"above the threshold", {0.25f, 0.5f, 1.0f, 9.0f}, {2.0f / 2.75f, 2.25f / 2.75f, 1.0f}},
      {"at the threshold", {0.25f, 0.25f, 0.0f, 9.0f}, {kC0, kC0, kC0}},
  };
  GuestDouble named(0x820A58C8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  GuestDouble handle(0x821532E8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t j = 0; j < 4; ++j) PlaceF32(0x8281E2F0 + 4 * j, c.u[j]);
    Call(ctx, base(), sub_820DDFC8, kSet);
    for (uint32_t j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(F32(kSet + 0x763B0 + 4 * j), c.expected[j]);
    EXPECT_EQ(F32(kSet + 0x763BC), kC1);
  }
}

TEST_F(EffectsSetTest, StepAndReleaseReachTheirMembers) {
  Call(ctx, base(), sub_820DE490, kSet);
  EXPECT_EQ(calls[0x82143928], std::vector<uint32_t>{kSet + 0x75BD0});
  EXPECT_EQ(calls[0x821446B8], std::vector<uint32_t>{kSet + 0x762E0});
  EXPECT_EQ(calls[0x8214F6B0].size(), 5u);
  EXPECT_EQ(calls[0x8214DE48].size(), 6u);
  EXPECT_EQ(calls[0x82173F08], std::vector<uint32_t>{kSet + 0x6AA70});
  EXPECT_EQ(calls[0x82185488].size(), 1u);
  Call(ctx, base(), sub_820DDEB0, kSet);
  EXPECT_EQ(calls[0x821438F0], std::vector<uint32_t>{kSet + 0x75BD0});
  EXPECT_EQ(calls[0x82144678], std::vector<uint32_t>{kSet + 0x762E0});
  EXPECT_EQ(calls[0x8217E930], std::vector<uint32_t>{kSet + 0x6AA70});
}

}  // namespace
