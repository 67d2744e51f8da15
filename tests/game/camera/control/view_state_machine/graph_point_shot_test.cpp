// The graph-point shot of the automatic sequence.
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
constexpr uint32_t kCar = 0x82B552D0;

struct Vec {
  float x, y, z;
};

class GraphPointShotTest : public GuestTest {
 protected:
  GraphPointShotTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82044398, 1.0f);
    PlaceF32(0x8204476C, 50.0f);
    PlaceF32(0x82009594, 2.0f);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceF32(0x820443D8, 0.01f);
    PlaceF32(0x82010CBC, 0.9f);
    PlaceF32(0x82018488, 1.0f);
    PlaceU32(kModule + 4, kRecord);
    PlaceU32(kModule, 0x82CDC280);
    PlaceU32(kRecord + 11892, 0);
    PlaceU32(0x82CC80C0, 1);
    rex::StoreU64(base(), kRecord + 11856, 0);
    const uint32_t body = Alloc(64), route = Alloc(16384);
    PlaceU32(kCar + 516, body);
    PlaceU32(kCar + 6912, route);
    PlaceVec3(body + 48, 0, 0, 0);
    PlaceF32(kCar + 188, 10.0f);
    // A chain of nodes: node 3 ends the section on both sides.
    const uint32_t slot = Alloc(16), chain = Alloc(16), nodes = Alloc(100);
    PlaceU32(slot, chain);
    PlaceU32(chain + 8, nodes);
    PlaceU8(nodes + 10 * 3 + 3, 0x05);
    PlaceU32(route + 15124, slot);
    PlaceU32(route + 15128, 0x00010100);  // node 1, flags 1
  }
  uint32_t Shoot() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kModule;
    sub_82320150(ctx, base());
    return ctx.r3.u32;
  }
  float a_z = 20, b_z = -10;
  bool hidden_a = false, hidden_b = false;
  CallOrder order;
  GuestDouble locate{0x820AAD38};
  GuestDouble walk{0x820C37C8, order.Recorder("walk")};
  GuestDouble step{0x820A8720, [](PPCContext& c, uint8_t* b) {
                     rex::StoreU16(b, c.r3.u32 + 4, rex::LoadU16(b, c.r3.u32 + 4) + 1);
                   }};
  GuestDouble point_a{0x820A8688, [this](PPCContext& c, uint8_t* b) {
                        rex::StoreF32(b, c.r4.u32, 0);
                        rex::StoreF32(b, c.r4.u32 + 4, 0);
                        rex::StoreF32(b, c.r4.u32 + 8, a_z);
                      }};
  GuestDouble point_b{0x820A86D8, [this](PPCContext& c, uint8_t* b) {
                        rex::StoreF32(b, c.r4.u32, 0);
                        rex::StoreF32(b, c.r4.u32 + 4, 0);
                        rex::StoreF32(b, c.r4.u32 + 8, b_z);
                      }};
  GuestDouble sight{0x82303500, [this](PPCContext& c, uint8_t* b) {
                      const bool is_a = rex::LoadF32(b, c.r3.u32 + 8) == a_z;
                      SetResult(c, (is_a ? hidden_a : hidden_b) ? 1 : 0);
                    }};
  GuestDouble entry{0x82301EA8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82CDC280 + 752); }};
  GuestDouble search{0x8231FB08, order.Recorder("search", [](PPCContext& c, uint8_t* b) {
                       rex::StoreF32(b, c.r4.u32 + 112, 7);
                       rex::StoreF32(b, c.r4.u32 + 116, 1);
                       rex::StoreF32(b, c.r4.u32 + 120, 3);
                     })};
  Vec camera{};
  GuestDouble set_up{0x822E28D8, order.Recorder("set up", [this](PPCContext& c, uint8_t* b) {
                       camera = {rex::LoadF32(b, c.r4.u32), rex::LoadF32(b, c.r4.u32 + 4),
                                 rex::LoadF32(b, c.r4.u32 + 8)};
                     })};
  GuestDouble sound{0x822BDE00, order.Recorder("sound")};
  GuestDouble exclusive{0x822EFBC0, order.Recorder("exclusive")};
};

TEST_F(GraphPointShotTest, TakesTheFartherVisibleEndRaised) {
  struct Case {
    const char* what;
    float a_z, b_z;
    bool hidden_a, hidden_b;
    float z;  // of the camera point
    bool searched;
  } cases[] = {
      {"A farther and visible", 20, -10, false, false, 20, false},
      {"B farther and visible", 10, -30, false, false, -30, false},
      {"B farther but hidden: A", 10, -30, false, true, 10, false},
      {"A farther but hidden: B", 20, -10, true, false, -10, false},
      {"both hidden: the free-camera search", 20, -10, true, true, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    a_z = c.a_z;
    b_z = c.b_z;
    hidden_a = c.hidden_a;
    hidden_b = c.hidden_b;
    EXPECT_EQ(Shoot(), 1u);
    EXPECT_EQ(camera.z, c.z);
    EXPECT_EQ(camera.y, c.searched ? 3.0f : 2.0f) << "raised by 2 up";
    std::vector<std::string> expected;
    if (c.searched) expected.push_back("search");
    expected.push_back("set up");
    expected.push_back("exclusive");
    EXPECT_EQ(order.names, expected);
  }
  EXPECT_EQ(search.calls()[0].u32(6), 0x82CDC280u + 752);
  EXPECT_EQ(search.calls()[0].u32(10), 0u);
  EXPECT_EQ(search.calls()[0].f[1], 1.0);
  EXPECT_EQ(exclusive.calls()[0].u32(4), 7u);
  EXPECT_EQ(set_up.calls()[0].u32(3), kRecord + 4768);
  // The walkers stopped at the section end, node 3.
  EXPECT_EQ(step.count(), 2u * 2u * 5u);
}

TEST_F(GraphPointShotTest, AFastCarWalksAheadFirst) {
  PlaceF32(kCar + 188, 60.0f);
  Shoot();
  EXPECT_EQ(order.names[0], "walk");
  EXPECT_EQ(walk.calls()[0].u32(4), 5u);
}

TEST_F(GraphPointShotTest, WhileState7ShowsTheSamePictureTheShotIsRefused) {
  rex::StoreU64(base(), kRecord + 11856, uint64_t{1} << 7);
  // The view where the new point would be: same direction, same distance.
  PlaceVec3(kRecord + 2736 + 48, 0, 2, 20);
  EXPECT_EQ(Shoot(), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{}));
  // Somewhere else: a new shot, with its sound.
  PlaceVec3(kRecord + 2736 + 48, 0, 2, -20);
  EXPECT_EQ(Shoot(), 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"sound", "set up", "exclusive"}));
  EXPECT_EQ(sound.calls()[0].u32(4), 2u);
}

}  // namespace
