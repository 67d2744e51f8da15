// The world model's pass draw and sub-mesh draw: groups by pass, materials left out, index
// counts by primitive type, and the order of the draw calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/graphics/d3d_runtime.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "tests/game/world/stream/device_calls.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::DeviceCalls;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kInstance = 0x82CDED00;

// Groups 0..4: group g has g % 3 sub-meshes of two batches each, except group 3 whose count is
// -1. Batch 1 of every sub-mesh uses material 1, whose word +0 is 2.
class MeshDrawingTest : public GuestTest {
 protected:
  MeshDrawingTest() {
    PlaceU32(0x826971C4, 0x40002000);
    header = Alloc(64);
    PlaceU32(kInstance + 4, header);
    const uint32_t materials = Alloc(80), groups = Alloc(8 * 5), indices = Alloc(4);
    PlaceU32(header + 8, materials);
    PlaceU32(materials, 1);
    PlaceU32(materials + 40, 2);
    PlaceU32(header + 36, groups);
    PlaceU8(header + 20, 2);
    PlaceU8(header + 21, 4);
    PlaceU16(header + 28, 5);
    PlaceU16(indices, 0);
    PlaceU16(indices + 2, 1);
    // Index counts by type: type 4 is primitives x 3 + 0, type 5 primitives x 1 + 2.
    PlaceU32(0x8207BED0 + 8 * 4, 3);
    PlaceU32(0x8207BED0 + 8 * 4 + 4, 0);
    PlaceU32(0x8207BED0 + 8 * 5, 1);
    PlaceU32(0x8207BED0 + 8 * 5 + 4, 2);
    for (uint32_t g = 0; g < 5; ++g) {
      const int16_t count = g == 3 ? -1 : static_cast<int16_t>(g % 3);
      const uint32_t subs = Alloc(112 * 2);
      PlaceU16(groups + 8 * g, static_cast<uint16_t>(count));
      PlaceU32(groups + 8 * g + 4, subs);
      for (uint32_t j = 0; j < 2; ++j) {
        const uint32_t s = subs + 112 * j, batches = Alloc(176 * 2);
        PlaceU32(s + 92, batches);
        PlaceU16(s + 96, 2);
        PlaceU32(s + 100, indices);
        for (uint32_t b = 0; b < 2; ++b) {
          PlaceU16(batches + 176 * b + 152, static_cast<uint16_t>(10 + g));
          PlaceU32(batches + 176 * b + 156, 4 + b);
        }
        sub_meshes.push_back(s);
      }
    }
  }
  uint32_t SubMesh(uint32_t group, uint32_t j) const { return sub_meshes[2 * group + j]; }

  DeviceCalls device;
  std::vector<morvane::test::DeviceCall>& calls = device.calls;
  std::vector<uint32_t> sub_meshes;
  uint32_t header = 0;
  CallOrder order;
  GuestDouble set_up{0x8214E290, order.Recorder("set-up")};
  GuestDouble set_up_alternate{0x8214E558, order.Recorder("set-up alternate")};
  GuestDouble bind{0x82164800, order.Recorder("bind")};
  GuestDouble bind_alternate{0x82165568, order.Recorder("bind alternate")};
  GuestDouble end{0x82164768, order.Recorder("end")};
};

TEST_F(MeshDrawingTest, PassesDrawTheirGroupsAndLeaveOutMarkedMaterials) {
  struct Case {
    uint32_t pass;
    uint64_t variant;
    std::vector<uint32_t> groups;  // with their sub-mesh counts as laid out
    const char* set_up;
    const char* bind;
  } cases[] = {
      {0, 0, {1}, "set-up", "bind"},      // groups 0, 1: group 0 has no sub-mesh
      {1, 0x100, {2}, "set-up", "bind"},  // groups 2, 3: group 3's count is negative
      {2, 1, {4}, "set-up alternate", "bind alternate"},
      {0xFFFFFFFF, 1, {4}, "set-up alternate", "bind alternate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    calls.clear();
    order.names.clear();
    ctx.r3.u64 = kInstance;
    ctx.r4.u64 = c.pass;
    ctx.r6.u64 = c.variant;
    sub_820BFF80(ctx, base());
    std::vector<std::string> expected_order = {c.set_up};
    size_t k = 0;
    for (uint32_t g : c.groups) {
      for (uint32_t j = 0; j < g % 3; ++j) {
        const uint32_t s = SubMesh(g, j);
        ASSERT_LT(k + 3, calls.size() + 1);
        EXPECT_EQ(calls[k].name, "stream");
        EXPECT_EQ(calls[k].r4, 0u);
        EXPECT_EQ(calls[k].r5, s + 64);
        EXPECT_EQ(calls[k].r7, 28u);
        EXPECT_EQ(calls[k + 1].name, "indices");
        EXPECT_EQ(calls[k + 1].r4, U32(s + 92) + 128);
        EXPECT_EQ(calls[k + 2].name, "draw");
        EXPECT_EQ(calls[k + 2].r4, 4u);
        EXPECT_EQ(calls[k + 2].r7, (10 + g) * 3);
        k += 3;  // batch 1's material is left out
        expected_order.push_back(c.bind);
      }
    }
    EXPECT_EQ(k, calls.size());
    for (const auto& call : calls) EXPECT_EQ(call.r3, 0x40002000u);
    expected_order.push_back("end");
    EXPECT_EQ(order.names, expected_order);
  }
  // An empty range still sets up and ends the pass.
  PlaceU8(header + 21, 2);
  calls.clear();
  order.names.clear();
  ctx.r3.u64 = kInstance;
  ctx.r4.u64 = 1;
  ctx.r6.u64 = 0;
  sub_820BFF80(ctx, base());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(order.names, (std::vector<std::string>{"set-up", "end"}));
}

TEST_F(MeshDrawingTest, SubMeshDrawIsAViewTestedStripWithEveryMaterial) {
  int64_t visible = 0;
  GuestDouble view_test(0x8215A880, [&](PPCContext& c, uint8_t*) { SetResult(c, visible); });
  const uint32_t s = SubMesh(4, 1);
  ctx.r3.u64 = kInstance;
  ctx.r4.u64 = s;
  sub_820BFE80(ctx, base());
  EXPECT_EQ(view_test.calls()[0].u32(3), s);
  EXPECT_EQ(view_test.calls()[0].u32(4), 0x82923F60u);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].name, "stream");
  for (uint32_t b = 0; b < 2; ++b) {
    EXPECT_EQ(calls[1 + 2 * b].name, "indices");
    EXPECT_EQ(calls[1 + 2 * b].r4, U32(s + 92) + 176 * b + 128);
    EXPECT_EQ(calls[2 + 2 * b].name, "draw");
    EXPECT_EQ(calls[2 + 2 * b].r4, 6u);
    EXPECT_EQ(calls[2 + 2 * b].r7, 14u + 2u);
  }
  ASSERT_EQ(bind.count(), 2u);
  EXPECT_EQ(bind.calls()[1].u32(4), U32(header + 8) + 40);  // material 1, not left out here
  EXPECT_TRUE(end.count() == 0 && set_up.count() == 0);

  calls.clear();
  visible = -1;
  ctx.r3.u64 = kInstance;
  ctx.r4.u64 = s;
  sub_820BFE80(ctx, base());
  EXPECT_TRUE(calls.empty());

  // No batches: only the stream source.
  PlaceU16(s + 96, 0);
  visible = 0;
  ctx.r3.u64 = kInstance;
  ctx.r4.u64 = s;
  sub_820BFE80(ctx, base());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "stream");
}

}  // namespace
