// The automatic sequence's first shot and the entry of the shot search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kModule = kRecord + 32;
constexpr uint32_t kPerView = 0x82CDC280;
constexpr uint32_t kCar = 0x82B552D0;
constexpr uint32_t kRandom = 0x82879668;

class FirstShotTest : public GuestTest {
 protected:
  FirstShotTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820443D8, 0.25f);
    PlaceF32(0x82044674, 0.5f);
    PlaceF32(0x8204449C, 0.75f);
    PlaceU32(kModule, kPerView);
    PlaceU32(kModule + 4, kRecord);
    PlaceU32(kRecord + 11892, 0);
    PlaceU32(0x82CC80C0, 1);
    PlaceU8(kCar + 604, 0);
    rex::StoreU64(base(), kRecord + 11856, 0);
    const float tuning[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint32_t at[] = {0x8200F9B0, 0x8200F9B4, 0x820446C4, 0x8202C4F4,
                           0x8201342C, 0x82044914, 0x82044920, 0x82010BFC};
    for (int i = 0; i < 8; ++i) PlaceF32(at[i], tuning[i]);
  }
  void Seed(uint32_t w) {
    PlaceU32(kRandom, 0);
    PlaceU32(kRandom + 4, w);
  }
  void Choose() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kModule;
    sub_82322D50(ctx, base());
  }
  CallOrder order;
  GuestDouble car_shot_7{0x823021E0, order.Recorder("near shot")};
  GuestDouble search{0x8231FB08, order.Recorder("search", [](PPCContext& c, uint8_t* b) {
                       rex::StoreU32(b, c.r4.u32, 0x5EA5C400);
                       SetResult(c, 0);
                     })};
  GuestDouble exclusive{0x822EFBC0, order.Recorder("exclusive")};
  GuestDouble car_shot{0x822DA8B0, order.Recorder("car shot")};
  GuestDouble sound{0x822BDE00, order.Recorder("sound")};
  GuestDouble graph{0x82320150, order.Recorder("graph")};
};

TEST_F(FirstShotTest, ChoosesByTheGameWideRandomNumber) {
  struct Case {
    const char* what;
    uint32_t w;
    uint8_t car;
    uint64_t mask;
    std::vector<std::string> calls;
  } cases[] = {
      {"car flag: no draw", 1, 1, 0, {"near shot"}},
      {"free camera", 1, 0, 0, {"search", "exclusive"}},
      {"free camera already running", 1, 0, uint64_t{1} << 22, {}},
      {"car shot", 2, 0, 0, {"car shot", "exclusive", "sound"}},
      {"graph shot", 3, 0, 0, {"graph"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    Seed(c.w);
    PlaceU8(kCar + 604, c.car);
    rex::StoreU64(base(), kRecord + 11856, c.mask);
    PlaceU32(kRecord + 240, 2);
    PlaceU32(kRecord + 6320 + 48, 0);
    Choose();
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U32(kRandom + 4) == c.w, c.car != 0) << "one draw unless the car flag is set";
    const bool free_camera = c.w == 1 && c.car == 0;
    EXPECT_EQ(U32(kRecord + 240), free_camera ? 9u : 2u);
    EXPECT_EQ(U32(kRecord + 6320 + 48) == 0x5EA5C400u, free_camera && c.mask == 0)
        << "the found rig is installed even when the search found nothing";
  }
  EXPECT_EQ(exclusive.calls()[0].u32(4), 17u);
  EXPECT_EQ(car_shot.calls()[0].u32(3), kRecord + 4080);
  EXPECT_EQ(car_shot.calls()[0].u32(4), kCar);
  EXPECT_EQ(sound.calls()[0].u32(4), 1u);
}

TEST_F(FirstShotTest, SearchTuningByRefreshCount) {
  struct Case {
    uint8_t search_mode, alt;
    int32_t refreshes;
    float p1;
  } cases[] = {{0, 0, 2, 1}, {0, 0, -5, 1}, {0, 1, 2, 4}, {0, 0, 3, 4},
               {0, 1, 5, 4}, {0, 0, 6, 6},  {1, 0, 0, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refreshes);
    PlaceU8(kRecord + 144, c.search_mode);
    PlaceU8(kPerView + 5429, c.alt);
    PlaceU32(kPerView + 5416, static_cast<uint32_t>(c.refreshes));
    ctx.r3.u64 = kModule;
    ctx.r4.u64 = 0x82500000;
    ctx.r5.u64 = 0;
    ctx.r6.u64 = 0x82510000;
    ctx.r7.u64 = 1;
    sub_82322278(ctx, base());
    const auto& s = search.calls().back();
    EXPECT_EQ(s.f[1], c.p1);
    EXPECT_EQ(s.u32(6), 0x82510000u);
    EXPECT_EQ(s.u32(10), 1u) << "the given-frame flag";
  }
}

TEST_F(FirstShotTest, SearchFromTheCurrentEntryOnlyWhenItIsUsable) {
  const uint32_t entity = Alloc(16);
  PlaceU32(kPerView + 5404, 2);
  const uint32_t slot = kPerView + 752 + 96 * 2;
  PlaceU32(slot + 80, entity);
  struct Case {
    uint8_t disabled, inactive;
    bool usable;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    PlaceU8(slot + 76, c.disabled);
    PlaceU8(entity + 14, c.inactive);
    ctx.r3.u64 = kModule;
    ctx.r4.u64 = 0x82500000;
    sub_82322320(ctx, base());
    EXPECT_EQ(search.calls().back().u32(6), c.usable ? slot : 0u);
    EXPECT_EQ(search.calls().back().u32(4), 0x82500000u);
  }
}

}  // namespace
