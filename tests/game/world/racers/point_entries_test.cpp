// Point entries of an object: marks by surface and state, intensities moving to the surface's
// targets, and the emissions along the entry's motion.
#include <gtest/gtest.h>

#include <cstdint>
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

class PointEntriesTest : public GuestTest {
 protected:
  PointEntriesTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200ED3C, 100.0f);   // intensity per unit of target
    PlaceF32(0x8200FD54, 1000.0f);  // steps reach their targets at once
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200D6A4, 10.0f);
    PlaceF32(0x8200FDBC, 0.1f);
    PlaceF32(0x82009594, 4.0f);
    PlaceF32(0x82010EF0, 0.01f);
    PlaceF32(0x8200F970, 1.0f);
    PlaceF32(0x8200FA08, 0.0f);
    PlaceF32(kSet + 0x76424, 0.5f);
    PlaceF32(kSet + 0x76428, 2.0f);
    object = Alloc(1472 + 192 * 4);
    const uint32_t marks = Alloc(48 + 64 * 4);
    PlaceU32(object + 2664, marks);
    PlaceU32(object + 2660, Alloc(64));
    const uint32_t holder = Alloc(16), x = Alloc(16), table = Alloc(512);
    record = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, x);
    PlaceU32(x, table);
    PlaceU32(table + 432, 0x82FF0500);
    // Surface 3: targets (0.5, 0, 0.25), no particle type; surface 4 gives kind-1 marks.
    PlaceF32(0x8200E4A8 + 16 * 3, 0.5f);
    PlaceF32(0x8200E4A8 + 16 * 3 + 4, 0.0f);
    PlaceF32(0x8200E4A8 + 16 * 3 + 8, 0.25f);
    PlaceU8(0x8200E4A8 + 16 * 3 + 12, 37);
    PlaceU8(0x8200E4A8 + 16 * 4 + 12, 37);
    PlaceU8(0x8200E4A8 + 16 * 11 + 12, 37);
  }
  uint32_t Entry(uint32_t idx) const { return object + 1472 + 192 * idx; }
  void Run(uint32_t idx, int32_t view = -1) {
    marks_laid.clear();
    emitted.clear();
    GuestDouble slot(0x82FF0500, [this](PPCContext& c, uint8_t*) { SetResult(c, record); });
    GuestDouble point(0x820A5B58, [](PPCContext& c, uint8_t* b) {
      rex::StoreVec3(b, c.r5.u32, {1.0f, 2.0f, 3.0f});
    });
    GuestDouble strip(0x8215CE80, [&](PPCContext& c, uint8_t*) { marks_laid.push_back(c.r7.u32); });
    GuestDouble emitter(0x820CA1A0, [&](PPCContext& c, uint8_t*) {
      emitted.push_back({static_cast<float>(c.r7.u32), static_cast<float>(c.f1.f64)});
    });
    Call(ctx, base(), sub_820DECB8, kSet, object, idx, 0u, 0x40000000u, 0u, view);
  }
  uint32_t object = 0, record = 0;
  std::vector<uint32_t> marks_laid;
  std::vector<std::vector<float>> emitted;
};

TEST_F(PointEntriesTest, MarksFollowTheSurfaceAndTheEntryState) {
  struct Case {
    const char* name;
    uint8_t surface;
    uint16_t flags;
    uint32_t idx, state;
    std::vector<uint32_t> kinds;
  };
  const Case cases[] = {
      {"surface 4", 4, 0, 0, 2, {1}},
      {"surface 11", 11, 0, 0, 2, {2}},
      {"flag bits: kind 3, then kind 0", 3, 0x400, 0, 2, {3, 0}},
      {"flag bits on a later entry: kind 3 only", 3, 0x400, 2, 2, {3}},
      {"state 1: no kind 0", 3, 0, 0, 1, {}},
      {"plain", 3, 0, 0, 2, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t e = Entry(c.idx);
    PlaceU8(e + 180, 1);
    PlaceU8(e + 177, c.surface);
    PlaceU16(e + 176, static_cast<uint16_t>(c.flags | c.surface));
    PlaceU32(e + 124, c.state);
    Run(c.idx);
    EXPECT_EQ(marks_laid, c.kinds);
  }
  // An inactive entry lays nothing.
  PlaceU8(Entry(0) + 180, 0);
  Run(0);
  EXPECT_TRUE(marks_laid.empty());
}

TEST_F(PointEntriesTest, IntensitiesReachTheirTargetsAndDriveTheEmissions) {
  const uint32_t e = Entry(0);
  PlaceU8(e + 180, 1);
  PlaceU8(e + 177, 3);
  PlaceU32(e + 124, 2);            // f = 1: targets 50, 0, 25
  PlaceVec3(e, 1.0f, 0.0f, 0.0f);  // moved 1 since the last frame
  Run(0);
  EXPECT_EQ(U8(e + 160), 50);
  EXPECT_EQ(U8(e + 161), 0);
  EXPECT_EQ(U8(e + 162), 25);
  EXPECT_EQ(emitted, (std::vector<std::vector<float>>{{0, 1.0f}, {4, 1.0f}}));
  // Moved too far in one frame: no length, nothing emitted.
  PlaceVec3(e, 20.0f, 0.0f, 0.0f);
  Run(0);
  EXPECT_TRUE(emitted.empty());
  // Inactive with all intensities back at zero: nothing at all.
  PlaceU8(e + 180, 0);
  PlaceVec3(e, 1.0f, 0.0f, 0.0f);
  Run(0);
  EXPECT_EQ(U8(e + 160), 0);
  EXPECT_TRUE(emitted.empty());
}

}  // namespace
