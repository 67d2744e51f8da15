// The free-camera shot search.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kModule = kRecord + 32;
constexpr uint32_t kPerView = 0x82CDC280;

class ShotSearchTest : public GuestTest {
 protected:
  ShotSearchTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8202C710, 0.5f);
    PlaceF32(0x82044DBC, 0.25f);
    PlaceF32(0x8204481C, 1.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceU32(kModule, kPerView);
    PlaceU32(kModule + 4, kRecord);
    PlaceU32(kRecord + 11892, 1);
    PlaceU32(kRecord + 11896, 3);
    PlaceU8(kPerView + 5429, 0);
    const uint32_t line_test = Alloc(256);
    PlaceU32(kRecord + 2736 + 64, line_test);
    PlaceF32(line_test + 116, 9.0f);
    slot = Alloc(96);
    const uint32_t entity = Alloc(16), body = Alloc(64);
    car = Alloc(1024);
    PlaceU32(slot + 80, entity);
    PlaceU32(entity + 8, car);
    PlaceU32(car + 516, body);
    PlaceVec3(body + 48, 0, 0, 0);
    const uint32_t table = Alloc(16);
    PlaceU32(kRecord + 7392, table);
    PlaceU32(table + 8, 0x82400000);
    out = Alloc(256);
  }
  uint32_t Search(bool given) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kModule;
    ctx.r4.u64 = out;
    ctx.r5.u64 = score;
    ctx.r6.u64 = slot;
    ctx.r10.u64 = given ? 1 : 0;
    ctx.f1.f64 = 1;
    ctx.f2.f64 = 2;
    ctx.f3.f64 = 3;
    sub_8231FB08(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t slot = 0, car = 0, out = 0, score = 0x82500000;
  std::set<uint32_t> hidden;
  std::vector<double> ts;
  uint32_t built = 0;
  uint32_t area_frame = 0, area_view = 0;
  GuestDouble frame_of{0x8231CF20};
  GuestDouble build{0x82307858, [this](PPCContext& c, uint8_t* b) {
                      ts.push_back(c.f2.f64);
                      area_frame = rex::LoadU32(b, c.r1.u32 + 100);
                      area_view = rex::LoadU32(b, c.r1.u32 + 124);
                      rex::StoreU32(b, c.r3.u32, built);  // the candidate's number
                      rex::StoreF32(b, c.r3.u32 + 112, static_cast<float>(built));
                      rex::StoreF32(b, c.r3.u32 + 176, static_cast<float>(c.f2.f64));
                      ++built;
                    }};
  GuestDouble sight{0x82303500, [this](PPCContext& c, uint8_t* b) {
                      const uint32_t n = static_cast<uint32_t>(rex::LoadF32(b, c.r3.u32));
                      SetResult(c, hidden.count(n) ? 1 : 0);
                    }};
  GuestDouble enter22{0x82400000,
                      [](PPCContext&, uint8_t* b) { rex::StoreU8(b, 0x82873940 + 7392 + 512, 0); }};
  GuestDouble keep{0x823035D0, [](PPCContext& c, uint8_t*) { SetResult(c, c.r8.u32); }};
  GuestDouble rate{0x82302040, [](PPCContext& c, uint8_t* b) {
                     // Candidate n scores 100 - (n - 12)^2: the best is 12.
                     const float n = static_cast<float>(rex::LoadU32(b, c.r4.u32));
                     SetFloatResult(c, 100.0 - (n - 12) * (n - 12));
                   }};
};

TEST_F(ShotSearchTest, NoSlotChoosesNothing) {
  slot = 0;
  PlaceU32(out, 0xDBDBDBDB);
  EXPECT_EQ(Search(false), 0u);
  EXPECT_EQ(U32(out), 0xDBDBDBDBu);
  EXPECT_EQ(build.count(), 0u);
}

TEST_F(ShotSearchTest, CandidatesStepTheirParameterAndSeeTheParameterArea) {
  Search(false);
  ASSERT_EQ(ts.size(), 16u);
  EXPECT_EQ(ts[0], 0.0);
  EXPECT_EQ(ts[15], 7.5);
  EXPECT_EQ(area_view, 1u);
  EXPECT_NE(area_frame, 0u);
  EXPECT_EQ(frame_of.calls()[0].u32(4), car);
  EXPECT_EQ(build.calls()[0].u32(5), 4u);
  EXPECT_EQ(build.calls()[0].f[6], 9.0);
}

TEST_F(ShotSearchTest, Choice) {
  struct Case {
    const char* what;
    bool given;
    std::set<uint32_t> hidden;
    uint32_t chosen;
    uint32_t result;
  } cases[] = {
      {"every candidate hidden: the best of all",
       false,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       12,
       0},
      {"all usable with a given frame: the first", true, {}, 0, 0},
      {"all usable without one: the first", false, {}, 0, 0},
      // The gap is forgotten before the visits from 15 down: after 5 only 6 to 8 count.
      {"a hidden one in the first run with a given frame", true, {5}, 8, 1},
      {"a hidden one in the second run with a given frame", true, {13}, 12, 1},
      {"a hidden one without a given frame", false, {0, 5}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hidden = c.hidden;
    built = 0;
    PlaceF32(out + 176, 0.0f);
    EXPECT_EQ(Search(c.given), c.result);
    EXPECT_EQ(U32(out), c.chosen);
    const float n = static_cast<float>(c.chosen);
    EXPECT_EQ(F32(score), 100.0f - (n - 12) * (n - 12));
  }
}

}  // namespace
