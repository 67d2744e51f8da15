// The per-view instance mesh pass and the in-view flags of its instance slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "tests/game/world/stream/device_calls.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::DeviceCalls;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kContext = 0x82A49930;
constexpr uint32_t kSetters[3] = {0x82400700, 0x82400710, 0x82400720};  // +500, +504, +508

class InstanceMeshPassTest : public GuestTest {
 protected:
  InstanceMeshPassTest() {
    view = Alloc(704);
    groups = Alloc(512);
    extras = Alloc(160);
    header = Alloc(64);
    device = Alloc(1024);
    PlaceU32(0x826971C4, device);
    PlaceU32(device + 500, kSetters[0]);
    PlaceU32(device + 504, kSetters[1]);
    PlaceU32(device + 508, kSetters[2]);
    PlaceU32(0x82CDED04, header);
    PlaceU32(header + 8, 0x40100000);
    PlaceU32(header + 36, 0x40200000);
    PlaceU8(view + 92, 1);
    PlaceU32(view + 680, groups);
    PlaceU32(view + 684, extras);
    std::vector<uint8_t> none(48 * 3, 0xFF);
    PlaceBytes(groups + 432, none.data(), none.size());
    PlaceBytes(extras + 131, none.data(), 8);
    // Index counts by primitive type: 3n + 2 for type 4.
    PlaceU32(0x8207BED0 + 32, 3);
    PlaceU32(0x8207BED0 + 36, 2);
  }
  // An instance of two sub-meshes (type 4, 5 and 7 primitives) in slot j.
  uint32_t Instance(uint32_t j) {
    const uint32_t p = Alloc(128), subs = Alloc(2 * 176);
    PlaceU32(p + 108, subs);
    for (uint32_t c = 0; c < 2; ++c) {
      PlaceU32(subs + 176 * c + 156, 4);
      PlaceU16(subs + 176 * c + 152, static_cast<uint16_t>(5 + 2 * c));
    }
    PlaceU32(view + 352 + 4 * j, p);
    return p;
  }
  void Run() {
    ctx.r3.u64 = view;
    sub_820D5C18(ctx, base());
  }

  uint32_t view = 0, groups = 0, extras = 0, header = 0, device = 0;
  CallOrder order;
  DeviceCalls draws;
  int32_t view_class = 1;
  int32_t bounds = 0;
  GuestDouble classify{0x82358C98, [this](PPCContext& c, uint8_t*) {
                         SetResult(c, 0xABCD0000u | static_cast<uint32_t>(view_class));
                       }};
  GuestDouble bounds_test{0x8215A9A0, [this](PPCContext& c, uint8_t*) {
                            SetResult(c, static_cast<uint64_t>(static_cast<int64_t>(bounds)));
                          }};
  GuestDouble open{0x8214E290, order.Recorder("open")};
  GuestDouble bind{0x82164800, order.Recorder("bind")};
  GuestDouble extra{0x82325A68, order.Recorder("extra")};
  GuestDouble close{0x82164768, order.Recorder("close")};
  GuestDouble s500{kSetters[0], order.Recorder("500", [](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r4.u32, 0u);
                     EXPECT_EQ(c.r5.u32, 1u);
                   })};
  GuestDouble s504{kSetters[1], order.Recorder("504")};
  GuestDouble s508{kSetters[2], order.Recorder("508")};
};

TEST_F(InstanceMeshPassTest, FlagsAreClearedThenSetFromTheViewTestOfFilledSlots) {
  std::vector<uint8_t> old(136, 0x77);
  PlaceBytes(view + 128, old.data(), old.size());
  const uint32_t p = Instance(3);
  view_class = 2;
  ctx.r3.u64 = view;
  sub_820D5B98(ctx, base());
  ASSERT_EQ(classify.count(), 1u);
  EXPECT_EQ(classify.calls()[0].u32(3), 0x82923E80u);
  EXPECT_EQ(classify.calls()[0].u32(4), p + 16);
  for (uint32_t i = 0; i < 136; ++i)
    EXPECT_EQ(U8(view + 128 + i), i == 24 ? 2 : 0) << "byte " << i << ": only the low byte";
}

TEST_F(InstanceMeshPassTest, AnInactiveViewKeepsItsFlagsAndDrawsNothing) {
  PlaceU8(view + 92, 0);
  PlaceU8(view + 128, 0x55);
  Instance(0);
  PlaceU8(groups + 130, 1);
  Run();
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(classify.count(), 0u);
  EXPECT_EQ(U8(view + 128), 0x55);
}

TEST_F(InstanceMeshPassTest, GroupsDrawTheirBaseMeshAndTheSubMeshesOfInstancesInView) {
  const uint32_t p0 = Instance(0);
  Instance(2);
  PlaceU8(groups + 130, 2);
  PlaceU16(groups + 148, 6);
  PlaceU16(groups + 150, 1);
  PlaceU8(groups + 432 + 0, 1);       // group 0, slot 0: sub-mesh 1
  PlaceU8(groups + 432 + 1, 0);       // slot 1 is empty
  PlaceU8(groups + 432 + 48 + 0, 0);  // group 1, slot 0: sub-mesh 0
  PlaceU8(extras + 131 + 2, 3);
  PlaceU8(extras + 131 + 7, 0);
  Run();
  EXPECT_EQ(order.names, (std::vector<std::string>{"open", "bind", "bind", "504", "500", "508",
                                                   "extra", "extra", "close"}));
  EXPECT_EQ(bind.calls()[0].u32(3), kContext);
  EXPECT_EQ(bind.calls()[0].u32(4), 0x40100000u + 40 * 6);
  EXPECT_EQ(bind.calls()[1].u32(4), 0x40100000u + 40 * 1);
  ASSERT_EQ(bounds_test.count(), 2u);
  const uint32_t subs = U32(p0 + 108);
  EXPECT_EQ(bounds_test.calls()[0].u32(3), subs + 176);
  EXPECT_EQ(bounds_test.calls()[0].u32(4), 0x82923F60u);
  ASSERT_EQ(draws.calls.size(), 6u);
  EXPECT_EQ(draws.calls[0].name, "stream");
  EXPECT_EQ(draws.calls[0].r3, device);
  EXPECT_EQ(draws.calls[0].r5, p0 + 80);
  EXPECT_EQ(draws.calls[0].r7, 28u);
  EXPECT_EQ(draws.calls[1].r4, subs + 176 + 128);
  EXPECT_EQ(draws.calls[2].name, "draw");
  EXPECT_EQ(draws.calls[2].r4, 4u);
  EXPECT_EQ(draws.calls[2].r7, 3u * 7 + 2);
  EXPECT_EQ(draws.calls[5].r7, 3u * 5 + 2);
  EXPECT_EQ(extra.calls()[0].u32(3), 0x82CDED00u);
  EXPECT_EQ(extra.calls()[0].u32(4), 0x40200000u + 8 * 3);
  EXPECT_EQ(extra.calls()[1].u32(4), 0x40200000u);
}

TEST_F(InstanceMeshPassTest, HiddenOrCulledSubMeshesAreLeftOut) {
  struct Case {
    int32_t view_class, bounds;
    size_t draws;
  };
  const Case cases[] = {{0, 0, 0}, {1, -1, 0}, {2, 0, 3}};
  for (const Case& k : cases) {
    draws.calls.clear();
    view_class = k.view_class;
    bounds = k.bounds;
    Instance(0);
    PlaceU8(groups + 130, 1);
    PlaceU8(groups + 432, 0);
    Run();
    EXPECT_EQ(draws.calls.size(), k.draws) << "class " << k.view_class << " bounds " << k.bounds;
  }
}

TEST_F(InstanceMeshPassTest, ANonPositiveGroupCountStillRunsTheClosingSteps) {
  PlaceU8(groups + 130, 0x80);
  Run();
  EXPECT_EQ(order.names, (std::vector<std::string>{"open", "504", "500", "508", "close"}));
}

}  // namespace
