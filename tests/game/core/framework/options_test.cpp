// Options and the profile record: defaults, applying, building and checking a record (a round
// trip), applying a loaded one, the sound-level steppers, vibration and the two list checks.
#include <gtest/gtest.h>

#include <cstring>

#include "game/core/framework/framework_fixture.h"

namespace {

using namespace framework_test;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t kProgressWord = 0x82824E40;
constexpr uint32_t kLevelScale = 0x8200F9D8;

class GameOptionsTest : public FrameworkTest {
 protected:
  GameOptionsTest() {
    PlaceF32(kLevelScale, 0.0137f);
    progress_ = Alloc(0x1B20);
    PlaceU32(kProgressWord, progress_);
    Quiet({0x822AEA28, 0x822AD7F0, 0x822BF618, 0x821016C8, 0x82101680, 0x82100468, 0x820FB590,
           0x820FFA90, 0x820FB5A0, 0x820FB540});
  }
  uint32_t progress_ = 0;
};

TEST_F(GameOptionsTest, DefaultsAndTheFiftyHertzBand) {
  PlaceF32(0x8200F984, 60.5f);
  PlaceF32(0x8200ED28, 9.25f);
  PlaceF32(0x82012D80, 11.75f);
  struct Case {
    uint32_t standard;
    float refresh;
    uint8_t pal;
  };
  const Case cases[] = {{3, 50.0f, 1}, {3, 51.25f, 1}, {3, 48.75f, 1}, {3, 51.3f, 0},
                        {3, 48.7f, 0}, {1, 50.0f, 0},  {3, 60.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refresh);
    On(0x825C6B6C, [c](PPCContext& ctx, uint8_t* b) {
      rex::StoreF32(b, ctx.r3.u32 + 0x14, c.refresh);
      rex::StoreU32(b, ctx.r3.u32 + 0x18, c.standard);
    });
    for (uint32_t i = 0; i < 0x5C; ++i) PlaceU8(G + i, 0xEE);
    PlaceU8(0x82821795, 1);
    PlaceU32(0x82825BCC, 5);
    Run(sub_82113760, G);
    EXPECT_EQ(U8(0x82821794), c.pal);
    EXPECT_EQ(U8(0x82821795), 0);
    EXPECT_EQ(U32(0x82825BCC), 0u);
  }
  for (uint32_t i = 0; i <= 0x2A; ++i) EXPECT_EQ(U8(G + i), 1) << i;
  const uint8_t expected[] = {0, 0, 0xEE, 0, 90, 65, 90, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0};
  for (uint32_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(U8(G + 0x2B + i), expected[i]) << i;
  EXPECT_EQ(U32(G + 0x40), 0u);
  EXPECT_EQ(U32(G + 0x44), 0u);
  EXPECT_EQ(U8(G + 0x48), 1);
  EXPECT_EQ(U8(G + 0x49), 0);
  EXPECT_EQ(U8(G + 0x4A), 0xEE);
  EXPECT_EQ(U8(G + 0x4B), 0xEE);
}

TEST_F(GameOptionsTest, ApplySetsViewsRenderSteps) {
  PlaceF32(0x820145B4, 0.031f);
  PlaceF32(0x820145B8, -2.7f);
  Quiet({0x8210AE30});
  PlaceU8(G + 0x38, 0);
  PlaceU8(G + 0x39, 5);
  PlaceU8(G + 0x2B, static_cast<uint8_t>(-3));
  PlaceU8(G + 0x2C, 7);
  Run(sub_82113A78, G);
  EXPECT_EQ(U32(G + 0x301DC), 12u);
  EXPECT_EQ(U32(G + 0x3306C), 9u);
  EXPECT_EQ(F32(0x82923170 + 0x28), -3.0f * 0.031f);
  EXPECT_EQ(F32(0x82923170 + 0x2C), 7.0f * -2.7f);
  EXPECT_EQ(Calls(0x8210AE30)[0].u32(3), G);
}

// A record built from the options passes the check; any changed byte, or another version, fails.
TEST_F(GameOptionsTest, BuiltRecordPassesItsCheckAndAChangedOneFails) {
  Returns(0x8210AD08, 1);
  Returns(0x8210ADC8, 1);
  for (uint32_t i = 0; i < 92; ++i) PlaceU8(G + i, static_cast<uint8_t>(i * 7 + 3));
  for (uint32_t i = 0; i < 0x1B10; i += 4) PlaceU32(progress_ + i, 0x9E3779B9u * (i + 1));
  const uint32_t buffer = Alloc(0x1C00);
  PlaceF32(buffer + 0xC, 100.5f);
  PlaceF32(buffer + 0x10, 250.25f);
  const uint32_t name = Text16("RACER");
  Run(sub_821133E8, buffer, name, 0u);
  const uint32_t record = buffer + 0x18;
  EXPECT_EQ(U32(record), 31u);
  EXPECT_EQ(std::memcmp(base() + record + 4, base() + G, 92), 0);
  EXPECT_EQ(U32(record + 0x60 + 0x1B0C), U32(progress_ + 0x1B0C));
  EXPECT_EQ(Calls(0x82100468)[0].u32(3), progress_);
  EXPECT_EQ(Calls(0x820FB590)[0].u32(3), record + 0x60);
  EXPECT_EQ(Calls(0x820FB590)[0].f[1], 149.75);
  EXPECT_EQ(Calls(0x820FB5A0)[0].u32(4), name);
  EXPECT_EQ(Calls(0x820FB540)[0].u32(3), record + 0x60);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < 0x1B70; i += 4) sum += U32(record + i);
  EXPECT_EQ(U32(record + 0x1B70), sum);
  EXPECT_EQ(Run(sub_821136B0, record) & 0xFFFFFFFF, 1u);

  for (uint32_t at : {0x5u, 0x777u, 0x1B6Fu}) {
    PlaceU8(record + at, U8(record + at) ^ 0x10);
    EXPECT_EQ(Run(sub_821136B0, record) & 0xFFFFFFFF, 0u) << at;
    PlaceU8(record + at, U8(record + at) ^ 0x10);
  }
  PlaceU32(record, 30);
  PlaceU32(record + 0x1B70, U32(record + 0x1B70) - 1);
  EXPECT_EQ(Run(sub_821136B0, record) & 0xFFFFFFFF, 0u) << "version 30 with its sum";
  PlaceU32(record, 31);
  PlaceU32(record + 0x1B70, U32(record + 0x1B70) + 1);

  // The list checks are asked in order, the second only after the first.
  Returns(0x8210AD08, 0);
  Returns(0x8210ADC8, 1);
  EXPECT_EQ(Run(sub_821136B0, record) & 0xFFFFFFFF, 0u);
  EXPECT_EQ(Calls(0x8210ADC8).size(), 0u);
  Returns(0x8210AD08, 1);
  Returns(0x8210ADC8, 0);
  EXPECT_EQ(Run(sub_821136B0, record) & 0xFFFFFFFF, 0u);
  EXPECT_EQ(Calls(0x8210AD08)[0].u32(3), record);

  // A new-game record and no name.
  Run(sub_821133E8, buffer, 0u, 1u);
  EXPECT_EQ(Calls(0x820FFA90)[0].u32(3), record + 0x60);
  EXPECT_EQ(Calls(0x820FB5A0).size(), 1u);
}

TEST_F(GameOptionsTest, LoadedRecordIsApplied) {
  const uint32_t buffer = Alloc(0x1C00);
  const uint32_t c = buffer + 0x1C;
  for (uint32_t i = 0; i < 92; ++i) PlaceU8(c + i, static_cast<uint8_t>(0x40 + i));
  PlaceU8(c + 0x2F, 77);
  PlaceU8(c + 0x30, static_cast<uint8_t>(-4));
  PlaceText(c + 0x4B, "OPTIONTEXT");
  for (uint32_t i = 0; i < 0x1B10; i += 4) PlaceU32(buffer + 0x78 + i, 0xC0DE0000 + i);
  PlaceF32(buffer + 0x10, 33.5f);
  PlaceU8(buffer + 0x1B84, 0x5A);
  PlaceU32(buffer + 0x1B88, 0xABCD1234);
  for (uint32_t i = 0; i < 92; ++i) PlaceU8(G + i, 0xEE);
  Run(sub_821134E8, buffer);
  for (uint32_t i = 0; i <= 0x28; ++i) EXPECT_EQ(U8(G + i), 0x40 + i) << i;
  for (uint32_t i : {0x29u, 0x2Au, 0x2Eu, 0x2Fu, 0x30u, 0x32u, 0x33u, 0x35u, 0x36u, 0x38u, 0x39u,
                     0x3Au, 0x3Bu, 0x3Cu, 0x3Du, 0x3Eu, 0x3Fu, 0x40u, 0x44u, 0x48u, 0x49u}) {
    EXPECT_EQ(U8(G + i), U8(c + i)) << i;
  }
  EXPECT_EQ(U8(G + 0x37), 1);
  EXPECT_EQ(U8(G + 0x2B), 0xEE);
  EXPECT_EQ(U8(G + 0x31), 0xEE);
  EXPECT_EQ(U8(G + 0x34), 0xEE);
  EXPECT_EQ(Read8(G + 0x4B).substr(0, 10), "OPTIONTEXT");
  EXPECT_EQ(Calls(0x822AEA28)[0].u32(3), 0x825FB780u);
  EXPECT_EQ(static_cast<float>(Calls(0x822AEA28)[0].f[1]), 77.0f * 0.0137f);
  EXPECT_EQ(Calls(0x822AD7F0)[0].u32(3), 0x8268748Cu);
  EXPECT_EQ(static_cast<float>(Calls(0x822AD7F0)[0].f[1]), -4.0f * 0.0137f);
  EXPECT_EQ(Calls(0x822BF618)[0].u32(3), 0x82687490u);
  EXPECT_EQ(Calls(0x821016C8)[0].u32(3), progress_);
  EXPECT_EQ(Calls(0x82101680)[0].u32(3), progress_);
  EXPECT_EQ(U32(progress_ + 0x1B00), 0xC0DE1B00u);
  EXPECT_EQ(F32(buffer + 0xC), 33.5f);
  EXPECT_EQ(U32(buffer + 4), 0xC0DE0000u);
  EXPECT_EQ(U8(buffer + 8), 0x5A);
  EXPECT_EQ(U32(buffer), 0xABCD1234u);
}

TEST_F(GameOptionsTest, LevelsStepWithinZeroToHundred) {
  struct Case {
    uint8_t from;
    int32_t step;
    uint8_t to;
  };
  const Case cases[] = {{98, 5, 100}, {2, -5, 0}, {100, 100, 0}, {50, 0x107, 57}, {0, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from * 1000 + c.step);
    PlaceU8(G + 47, c.from);
    PlaceU8(G + 48, c.from);
    EXPECT_EQ(Run(sub_8210AEF0, G, c.step), c.to);
    EXPECT_EQ(U8(G + 47), c.to);
    EXPECT_EQ(static_cast<float>(Calls(0x822AEA28).back().f[1]), c.to * 0.0137f);
    EXPECT_EQ(Run(sub_8210AF90, G, c.step), c.to);
    EXPECT_EQ(static_cast<float>(Calls(0x822AD7F0).back().f[1]), c.to * 0.0137f);
    EXPECT_EQ(Run(sub_8210AF88, G), c.to);
  }
}

TEST_F(GameOptionsTest, VibrationOptionsReachTheBoundPorts) {
  const uint32_t m = G + 144;
  struct Case {
    uint8_t bound0, port0, option0, bound1, port1, option1;
    uint8_t ports[4];
  };
  const Case cases[] = {
      {1, 2, 1, 0, 3, 1, {9, 9, 1, 9}},
      {1, 0xFF, 1, 1, 1, 0, {9, 0, 9, 9}},
      {0, 2, 1, 1, 3, 7, {9, 9, 9, 1}},
  };
  for (const Case& c : cases) {
    for (uint32_t p = 0; p < 4; ++p) PlaceU8(m + 2445 + p, 9);
    PlaceU8(m + 2443, c.bound0);
    PlaceU8(m + 2441, c.port0);
    PlaceU8(G + 41, c.option0);
    PlaceU8(m + 2444, c.bound1);
    PlaceU8(m + 2442, c.port1);
    PlaceU8(G + 42, c.option1);
    Run(sub_8210AE30, G);
    for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(U8(m + 2445 + p), c.ports[p]) << p;
  }
}

TEST_F(GameOptionsTest, SavedListsAreComparedWithTheGamesLists) {
  const uint32_t record = Alloc(0x1B80);
  const uint32_t catalogue = Alloc(16), groups = Alloc(80), items0 = Alloc(72 * 3),
                 items1 = Alloc(72 * 2);
  PlaceU32(G + 0x330A0, catalogue);
  PlaceU32(catalogue + 4, groups);
  PlaceU32(catalogue + 8, 2);
  PlaceU32(groups, items0);
  PlaceU32(groups + 4, 3);
  PlaceU32(groups + 40, items1);
  PlaceU32(groups + 44, 2);
  const uint64_t ids[5] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
  const uint32_t flags[5] = {0, 0x8, 0x7, 0, 0xFFFFFFF7};
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t item = i < 3 ? items0 + 72 * i : items1 + 72 * (i - 3);
    rex::StoreU64(base(), item + 24, ids[i]);
    PlaceU32(item + 64, flags[i]);
  }
  // Saved: every item but the flagged second one.
  const uint64_t saved[4] = {0x1111, 0x3333, 0x4444, 0x5555};
  for (uint32_t k = 0; k < 4; ++k) rex::StoreU64(base(), record + 888 + 8 * k, saved[k]);
  EXPECT_EQ(Run(sub_8210AD08, record) & 0xFFFFFFFF, 1u);
  rex::StoreU64(base(), record + 888 + 8, 0x2222);
  EXPECT_EQ(Run(sub_8210AD08, record) & 0xFFFFFFFF, 0u);
  PlaceU32(catalogue + 8, 0);
  EXPECT_EQ(Run(sub_8210AD08, record) & 0xFFFFFFFF, 1u) << "no groups";

  for (uint32_t i = 0; i < 3; ++i) {
    rex::StoreU64(base(), G + 0x35328 + 8 * i, 0xAB00 + i);
    rex::StoreU64(base(), record + 4288 + 8 * i, 0xAB00 + i);
  }
  rex::StoreU64(base(), G + 0x35328 + 24, 1);
  rex::StoreU64(base(), record + 4288 + 24, 2);
  struct Case {
    int32_t count;
    uint32_t answer;
  };
  for (const Case& c : {Case{3, 1}, Case{0, 1}, Case{-2, 1}, Case{4, 0}}) {
    PlaceU32(G + 0x350B4, static_cast<uint32_t>(c.count));
    EXPECT_EQ(Run(sub_8210ADC8, record) & 0xFFFFFFFF, c.answer) << c.count;
  }
}

}  // namespace
