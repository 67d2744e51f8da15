// Game initialisation: fields, display rate, set-up order of the members and game-mode objects.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/main_game_object.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t kSetupMethod = 0x82500200;  // every member's first class-table entry here

class GameInitTest : public GuestTest {
 protected:
  GameInitTest() {
    const uint32_t routines[] = {
        0x8210BFD0, 0x82360FD0, 0x8212BB98, 0x8210C060, 0x82113760, 0x82361058, 0x82363B40,
        0x82363D80, 0x82363C28, 0x82362D40, 0x823511D8, 0x82101890, 0x8217E958, 0x8210E458,
        0x8222E2E0, 0x823413E8, 0x82201ED0, 0x82142A00, 0x82203848, 0x821FD3D0, 0x82203630,
        0x821FF960, 0x820FED40, 0x820F9520, 0x82120CA8, 0x82317748, 0x8259DA78,
    };
    for (uint32_t a : routines)
      doubles_[a] = std::make_unique<GuestDouble>(
          a, [this, a](PPCContext&, uint8_t*) { order.push_back(a); });
    doubles_[0x82203860] = std::make_unique<GuestDouble>(
        0x82203860, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xABCD0000; });
    const uint32_t table = Alloc(16);
    PlaceU32(table, kSetupMethod);
    const uint32_t members[] = {0x738A0, 0x360B8, 0x36108, 0x3611C, 0x36138, 0x36170, 0x36D20,
                                0x37AC0, 0x386B0, 0x392F0, 0x39F10, 0x3AAE0, 0x3B6C0, 0x3C460,
                                0x3D200, 0x3DFA0, 0x3F940, 0x40540, 0x41BB0, 0x431A0, 0x44690,
                                0x45B80, 0x46500, 0x519C8, 0x5CE90, 0x68368};
    for (uint32_t m : members) PlaceU32(G + m, table);
  }
  void Run() {
    ctx.r3.u64 = G;
    sub_8211A9F0(ctx, base());
  }
  const GuestDouble& D(uint32_t a) const { return *doubles_.at(a); }

  std::vector<uint32_t> order;
  GuestDouble setup{kSetupMethod};

 private:
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles_;
};

TEST_F(GameInitTest, DisplayRateChoosesTheStepLength) {
  PlaceF32(0x8200F9A8, 0.02f);
  PlaceF32(0x8201346C, 1.0f / 60.0f);
  PlaceF32(0x82000B30, 0.0f);
  for (uint8_t fifty : {1, 0}) {
    PlaceU8(main_game::kFiftyHertz, fifty);
    Run();
    EXPECT_EQ(D(0x82363B40).calls().back().u32(3), fifty ? 50u : 60u);
    const auto& timer = D(0x82363D80).calls().back();
    EXPECT_EQ(timer.u32(3), G + 0x73E20);
    EXPECT_EQ(timer.f[1], static_cast<double>(fifty ? 0.02f : 1.0f / 60.0f));
    EXPECT_EQ(timer.f[2], 0.0);
  }
}

TEST_F(GameInitTest, GameModeObjectsAreSetUpInOrderWithTheFifthTwice) {
  Run();
  const uint32_t expected[] = {0x738A0, 0x360B8, 0x36108, 0x3611C, 0x36138, 0x36170, 0x36D20,
                               0x37AC0, 0x39F10, 0x3AAE0, 0x36170, 0x386B0, 0x392F0, 0x3C460,
                               0x3B6C0, 0x3D200, 0x40540, 0x3DFA0, 0x41BB0, 0x431A0, 0x44690,
                               0x3F940, 0x45B80, 0x46500, 0x519C8, 0x5CE90, 0x68368};
  ASSERT_EQ(setup.count(), 27u) << "the listener, then 26 calls on 25 game-mode objects";
  for (size_t i = 0; i < 27; ++i) EXPECT_EQ(setup.calls()[i].u32(3), G + expected[i]) << i;
}

TEST_F(GameInitTest, FieldsAndStateWordsStartAsTheGameExpects) {
  for (uint32_t off : {0x73F60u, 0x73F74u, 0x8Cu, 0x8Du}) PlaceU8(G + off, 0x55);
  for (uint32_t off : {0x73FA0u, 0x73F9Cu, 0x73F58u, 0x73F5Cu}) PlaceU32(G + off, 0x55);
  PlaceU32(G + 0x2D34C, 7);
  PlaceU32(G + 0x73DF4, 9);
  PlaceU8(G + 0x73BD8 + 511, 9);
  Run();
  EXPECT_EQ(U32(G + 0x33088), 0xFD462907u);
  EXPECT_EQ(U32(G + 0x3308C), 0x02B9D6F8u);
  EXPECT_EQ(U8(G + 0x73FA4), 1);
  EXPECT_EQ(U8(G + 0x73F60), 0);
  for (uint32_t off : {0x73FA0u, 0x73F9Cu, 0x73F58u, 0x73F5Cu, 0x2D328u, 0x73DF4u})
    EXPECT_EQ(U32(G + off), 0u) << off;
  EXPECT_EQ(U32(G + 0x2D34C), 1u);
  for (uint32_t off : {0x73F64u, 0x73F68u, 0x73F6Cu}) EXPECT_EQ(U32(G + off), 0xFFFFFFFFu);
  EXPECT_EQ(U32(G + 0x73F70), 1u);
  EXPECT_EQ(U32(G + 0x73F84), 1u);
  EXPECT_EQ(U8(G + 0x73BD8 + 511), 0);
  EXPECT_EQ(U32(0x82821718), 0u);
  EXPECT_EQ(U32(0x82821790), 0xFFFFFFFFu);
  EXPECT_EQ(U32(0x82824E40), 0x82823328u);
  EXPECT_EQ(U32(0x828CC5A0 + 1428), 1u);
  EXPECT_EQ(U32(0x828CC5A0 + 1444), 0xFFFFFFFFu);
  // The online flow's second set-up gets the first one's result.
  const auto& flow = D(0x82203848).calls()[0];
  EXPECT_EQ(flow.u32(5), 0xABCD0000u);
  EXPECT_EQ(flow.u32(6), G + 0x5C);
  // Text table defaults.
  EXPECT_EQ(U32(main_game::kTextTable), 1u);
  EXPECT_EQ(U32(main_game::kTextTable + 0x30), 14u);
  EXPECT_EQ(U32(main_game::kTextTable + 0x3C), 0xFFFFFFFFu);
  // The view machines, then the text at the end.
  EXPECT_EQ(D(0x82317748).calls()[0].u32(3), G + 0x2D360);
  EXPECT_EQ(D(0x82317748).calls()[1].u32(3), G + 0x301F0);
  EXPECT_EQ(D(0x82317748).calls()[1].u32(4), 1u);
  EXPECT_EQ(order.back(), 0x8259DA78u);
  const auto& text = D(0x8259DA78).calls()[0];
  EXPECT_EQ(text.u32(3), G + 0x73E58);
  EXPECT_EQ(text.u32(4), 256u);
  EXPECT_EQ(text.u32(5), 0x82013410u);
  EXPECT_EQ(text.u32(6), 0x82010E58u);
}

}  // namespace
