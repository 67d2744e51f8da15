// A racer's values by name: from a named record or from tuning variables under the name's text,
// with the speed in the chosen units.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint64_t kName = 0x0123456789ABCDEFull;

class RacerValuesTest : public GuestTest {
 protected:
  RacerValuesTest()
      : lookup_(0x8224D5E8,
                [this](PPCContext& c, uint8_t*) {
                  EXPECT_EQ(c.r3.u32, 0x82AA4020u);
                  EXPECT_EQ(c.r4.u64, kName);
                  SetResult(c, named);
                }),
        classify_(0x822D2930,
                  [this](PPCContext& c, uint8_t*) {
                    EXPECT_EQ(c.r3.u64, kName);
                    SetResult(c, name_class);
                  }),
        decode_(0x82347540, [this](PPCContext& c, uint8_t*) { PlaceBytes(c.r4.u32, "ZED", 4); }) {
    PlaceF32(0x82000B30, 0.0f);
    const char format[] = "racer %s";
    PlaceBytes(0x8200FB88, format, sizeof format);
    PlaceF32(0x8200D554, 2.0f);
    PlaceF32(0x8200FBF0, 0.75f);
    racer = Alloc(0x410);
    rex::StoreU64(base(), racer + 0x220, kName);
  }
  void Fill(uint32_t units) {
    PlaceU32(0x82825BCC, units);
    ctx.r3.u64 = racer;
    sub_820AD618(ctx, base());
  }
  uint32_t racer = 0, named = 0, name_class = 0;

 private:
  GuestDouble lookup_, classify_, decode_;
};

TEST_F(RacerValuesTest, NamedRecordGivesTheValuesAndTheSpeedFollowsTheUnits) {
  named = Alloc(0x1F0);
  PlaceF32(named + 0x08, 1.5f);
  PlaceF32(named + 0x0C, 2.5f);
  PlaceF32(named + 0x1C0, 40.0f);
  PlaceU32(named + 0x1EC, 77);
  struct Case {
    uint32_t name_class, units;
    float value, speed;
  } cases[] = {{0, 0, 1.5f, 40.0f}, {3, 1, 2.5f, 40.0f}, {2, 2, 1.5f, 60.0f}, {3, 9, 2.5f, 60.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name_class * 10 + c.units);
    name_class = c.name_class;
    Fill(c.units);
    EXPECT_EQ(F32(racer + 0x408), c.value);
    EXPECT_EQ(F32(racer + 0x40C), c.speed);
    EXPECT_EQ(U32(racer + 0x3FC), 77u);  // never converted
  }
}

TEST_F(RacerValuesTest, UnknownNamesReadTheVariablesStoredUnderTheirText) {
  struct Seen {
    uint32_t name1, name2;
    std::string text;
  };
  std::vector<Seen> seen;
  std::vector<uint32_t> registered, released;
  auto text_of = [&](uint32_t a) {
    std::string s;
    for (; U8(a) != 0 && s.size() < 64; ++a) s += char(U8(a));
    return s;
  };
  // The registry writes the stored value of each key into its variable.
  GuestDouble floats(0x82351720, [&](PPCContext& c, uint8_t*) {
    seen.push_back({c.r5.u32, c.r6.u32, text_of(c.r7.u32)});
    registered.push_back(c.r4.u32);
    PlaceF32(c.r4.u32, c.r5.u32 == 0x8200FC18 ? 30.0f : 4.5f);
  });
  GuestDouble words(0x823514F8, [&](PPCContext& c, uint8_t*) {
    seen.push_back({c.r5.u32, c.r6.u32, text_of(c.r7.u32)});
    registered.push_back(c.r4.u32);
    PlaceU32(c.r4.u32, 12);
  });
  GuestDouble release(0x82350C88, [&](PPCContext& c, uint8_t*) { released.push_back(c.r4.u32); });
  PlaceU32(0x82D14EC0, Alloc(16));
  for (uint32_t cls : {3u, 1u}) {
    SCOPED_TRACE(cls);
    seen.clear();
    registered.clear();
    released.clear();
    name_class = cls;
    Fill(2);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name1, cls == 3 ? 0x8200FC68u : 0x8200FC54u);
    EXPECT_EQ(seen[0].name2, 0x8200FC44u);
    EXPECT_EQ(seen[1].name1, 0x8200FC18u);
    EXPECT_EQ(seen[1].name2, 0x8200FC2Cu);
    EXPECT_EQ(seen[2].name1, 0x8200FBF4u);
    EXPECT_EQ(seen[2].name2, 0x8200FC04u);
    for (const Seen& s : seen) EXPECT_EQ(s.text, "racer ZED");
    EXPECT_EQ(released, registered);
    EXPECT_EQ(F32(racer + 0x408), 4.5f);
    EXPECT_EQ(F32(racer + 0x40C), 45.0f);
    EXPECT_EQ(U32(racer + 0x3FC), 12u);
  }
  // Without a stored value the temporaries keep their defaults.
  GuestDouble empty_floats(0x82351720), empty_words(0x823514F8);
  Fill(0);
  EXPECT_EQ(F32(racer + 0x408), 0.0f);
  EXPECT_EQ(F32(racer + 0x40C), 0.0f);
  EXPECT_EQ(U32(racer + 0x3FC), 0u);
}

}  // namespace
