// One player's view of the world's effects: the order of the passes, the effects switch, the
// flash by time and the state overlay by the view's state key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kWorld = 0x827A7DD0;
constexpr uint32_t kPlayer1 = 0x82CE0030 + 19200;
constexpr uint32_t kView1 = 0x82873940 + 11920;

class PlayerViewDrawingTest : public GuestTest {
 protected:
  PlayerViewDrawingTest() {
    const std::pair<uint32_t, const char*> callees[] = {
        {0x82169E00, "tex-begin"},   {0x8214FB98, "tex"},           {0x82169F70, "tex-end"},
        {0x820B11F0, "systems-A"},   {0x820B13D0, "systems-B"},     {0x82174CA0, "sprites-begin"},
        {0x82168B98, "sprites"},     {0x821685F0, "entry"},         {0x82169138, "rotated"},
        {0x82174CA8, "sprites-end"}, {0x82164220, "records-begin"}, {0x821646B8, "record"},
        {0x821646C0, "records-end"}, {0x82142CD8, "fill"},          {0x820B4BC0, "interface"},
        {0x820B0F48, "overlay"}};
    for (const auto& callee : callees) {
      const uint32_t address = callee.first;
      const char* name = callee.second;
      doubles.push_back(std::make_unique<GuestDouble>(
          address, order.Recorder(name, [this, name](PPCContext& c, uint8_t* b) {
            if (std::string(name) == "fill")
              fills.push_back({rex::LoadF32(b, c.r4.u32), rex::LoadF32(b, c.r4.u32 + 4),
                               rex::LoadF32(b, c.r4.u32 + 8), rex::LoadF32(b, c.r4.u32 + 12)});
          })));
    }
    PlaceU8(0x829231D4, 1);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200E7E0, 2.0f);    // flash length per strength
    PlaceF32(0x8200FD38, 0.5f);    // flash delay
    PlaceF32(0x82009594, 0.25f);   // flash red
    PlaceF32(0x8200FDF4, 0.75f);   // flash green
    PlaceF32(0x8200ED80, 0.375f);  // tint alpha
    sim = Alloc(24240);
    PlaceU32(kPlayer1 + 18240, sim);
    PlaceU8(kPlayer1 + 15219, 1);
    // Two listed entry meshes.
    for (uint32_t m = 0; m < 2; ++m) {
      const uint32_t mesh = Alloc(196);
      PlaceU32(mesh + 192, 0x40100000 + 0x100 * m);
      PlaceU32(kWorld + 484096 + 4 * m, mesh);
    }
    PlaceU32(kWorld + 484164, 2);
    for (uint32_t j = 0; j < 4; ++j) PlaceU32(kWorld + 484352 + 4 * j, 0x70 + j);
    PlaceU32(kWorld + 484368, 0x80);
    PlaceU32(kWorld + 484372, 0x81);
    state = Alloc(16);
    PlaceU32(kView1 + 4, state);
  }
  void Run() { rex::ppc::Call(ctx, base(), sub_820C8E48, kWorld, 1u); }
  const GuestDouble& Double(size_t i) const { return *doubles[i]; }

  CallOrder order;
  std::vector<std::unique_ptr<GuestDouble>> doubles;
  std::vector<std::vector<float>> fills;
  uint32_t sim = 0, state = 0;
};

TEST_F(PlayerViewDrawingTest, PassesRunInOrderWithTheEffectsSwitch) {
  rex::StoreU64(base(), kView1 + 11856, 1ull << 11);
  Run();
  std::vector<std::string> expected = {
      "tex-begin", "tex",       "tex",           "tex",         "tex",          "tex",
      "tex-end",   "systems-A", "sprites-begin", "sprites",     "sprites",      "sprites",
      "sprites",   "entry",     "entry",         "entry",       "entry",        "entry",
      "entry",     "rotated",   "rotated",       "sprites-end", "records-begin"};
  for (int k = 0; k < 6; ++k) expected.push_back("record");
  expected.insert(expected.end(), {"records-end", "interface"});
  EXPECT_EQ(order.names, expected);
  EXPECT_EQ(Double(1).calls()[4].u32(3), kWorld + 10320 + 57664 * 4);
  EXPECT_EQ(Double(3).calls()[0].u32(4), 1u) << "view flag bit 11";
  const auto& entry = Double(7).calls();
  EXPECT_EQ(entry[2].u32(3), 0x40100000u + 24) << "list 2 is skipped";
  EXPECT_EQ(entry[2].u32(4), 0x73u);
  EXPECT_EQ(entry[3].u32(3), 0x40100100u);
  EXPECT_EQ(Double(8).calls()[0].u32(3), 0x40100010u);
  EXPECT_EQ(Double(8).calls()[0].u32(4), 0x81u);
  EXPECT_EQ(Double(8).calls()[0].u32(5), 0x80u);
  EXPECT_EQ(Double(10).calls()[0].u32(3), 1u);
  EXPECT_EQ(Double(10).calls()[0].u32(4), 1u);
  EXPECT_EQ(Double(11).calls()[5].u32(3), kWorld + 298640 + 240 * 5);

  order.names.clear();
  PlaceU8(kPlayer1 + 15219, 0);
  PlaceU32(kWorld + 484164, 0);
  PlaceU8(0x82D12FE1, 1);
  PlaceF32(sim + 24228, 1.0f);
  PlaceF32(sim + 24236, 1.0f);
  PlaceF32(0x82AB6FA4, 2.0f);
  Run();
  EXPECT_EQ(order.names[0], "systems-B");
  EXPECT_EQ(std::count(order.names.begin(), order.names.end(), "entry"), 0);
  EXPECT_EQ(fills, (std::vector<std::vector<float>>{{0, 0, 1, 0.375f}})) << "tint only, no flash";

  order.names.clear();
  PlaceU8(0x829231D4, 0);
  Run();
  EXPECT_TRUE(order.names.empty());
}

TEST_F(PlayerViewDrawingTest, TheFlashFadesWithTheSquareOfItsRemainingTime) {
  struct Case {
    float start, strength, clock;
    bool drawn;
    float alpha;
  };
  // Length = 2 * strength; the flash starts 0.5 after its start time.
  const Case cases[] = {
      {1, 1, 1.5f, true, 1.0f},       // O = 0: full
      {1, 1, 2.5f, true, 0.25f},      // O = 1 of 2: (1/2)^2
      {1, 0.5f, 2.0f, true, 0.125f},  // O = 0.5 of 1: 0.5 * (1/2)^2
      {1, 1, 1.25f, false, 0},        // before the delay
      {1, 1, 3.5f, false, 0},         // at its end
      {0, 1, 1.0f, false, 0},         // no start time
      {1, 0, 1.5f, false, 0},         // no strength
  };
  for (const Case& k : cases) {
    fills.clear();
    PlaceF32(sim + 24228, k.start);
    PlaceF32(sim + 24236, k.strength);
    PlaceF32(0x82AB6FA4, k.clock);
    Run();
    ASSERT_EQ(fills.size(), k.drawn ? 1u : 0u) << k.clock << "/" << k.strength;
    if (!k.drawn) continue;
    EXPECT_EQ(fills[0][0], 0.25f);
    EXPECT_EQ(fills[0][1], 0.75f);
    EXPECT_EQ(fills[0][2], 1.0f);
    EXPECT_EQ(fills[0][3], k.alpha) << k.clock;
  }
}

TEST_F(PlayerViewDrawingTest, TheOverlayFollowsTheStateKey) {
  const uint32_t holder = Alloc(14616);
  struct Case {
    uint64_t key;
    uint32_t holder;
    uint8_t byte;
    bool drawn;
  };
  const Case cases[] = {
      {0xBA38E82BC05AEFD0ull, 0, 0, true},
      {0xBA38E873F7DDDE52ull, holder, 1, true},
      {0xBA38E873F7DDDE52ull, holder, 0, false},
      {0xBA38E873F7DDDE52ull, 0, 1, false},
      {0x1234ull, holder, 1, false},
  };
  for (const Case& k : cases) {
    order.names.clear();
    rex::StoreU64(base(), state + 8, k.key);
    PlaceU32(kPlayer1 + 14368, k.holder);
    PlaceU8(holder + 14613, k.byte);
    Run();
    EXPECT_EQ(order.names.back() == "overlay", k.drawn) << std::hex << k.key;
  }
  order.names.clear();
  PlaceU32(kView1 + 4, 0);
  rex::StoreU64(base(), state + 8, 0xBA38E82BC05AEFD0ull);
  Run();
  EXPECT_EQ(order.names.back(), "interface");
}

}  // namespace
