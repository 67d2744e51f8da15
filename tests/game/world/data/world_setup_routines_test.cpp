// Race-world set-up routines: the point bounds, the racer table, the track selection, the loader
// module's tear-down, the shutdown and the resource opened by id.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82AB6F80;
constexpr uint32_t kMin = kWorld + 0x25C040, kMax = kWorld + 0x25C050;
constexpr uint32_t kTable = kWorld + 0x229074, kRacerCount = kWorld + 0x229068;
constexpr uint32_t kLocal0 = kWorld + 0x2290B0, kOther0 = kWorld + 0x2326B0;
constexpr uint32_t kRemote0 = kWorld + 0x248BE0;
constexpr uint32_t kBlocks = 0x828465E0 + 0x2D310;

using WorldBoundsTest = GuestTest;

TEST_F(WorldBoundsTest, PointBounds) {
  PlaceF32(0x82010C18, -1000.0f);
  PlaceF32(0x82045228, 1000.0f);
  const uint32_t points = Alloc(16 * 6), lists = Alloc(32), pairs_a = Alloc(16), pairs_b = Alloc(8);
  const float xyz[6][3] = {{1, 2, 3},  {-4, 5, 0},      {0, NAN, 9},
                           {7, -8, 1}, {100, 100, 100}, {0, 0, 0}};
  for (uint32_t i = 0; i < 6; ++i) {
    PlaceVec3(points + 16 * i, xyz[i][0], xyz[i][1], xyz[i][2]);
    PlaceU32(points + 16 * i + 12, 0xF0F0F000 + i);
  }
  PlaceU32(kWorld + 0x228FF4, points);
  PlaceU32(kWorld + 0x228FE8, lists);
  PlaceU32(lists, pairs_a);
  PlaceU16(lists + 12, 1);  // two pairs
  PlaceU32(lists + 16, pairs_b);
  PlaceU16(lists + 16 + 12, 0);  // one pair
  PlaceU16(pairs_a, 0), PlaceU16(pairs_a + 2, 2), PlaceU16(pairs_a + 4, 1),
      PlaceU16(pairs_a + 6, 0);
  PlaceU16(pairs_b, 3), PlaceU16(pairs_b + 2, 1);
  PlaceU16(pairs_a + 8, 4), PlaceU16(pairs_b + 4, 4);  // past the pair counts: not read

  for (uint32_t i = 0; i < 32; i += 4) PlaceU32(kMin + i, 0x77777777);
  PlaceU32(kWorld + 0x228FF8, 0);
  Call(ctx, base(), sub_8232D5A8, kWorld);
  EXPECT_EQ(F32(kMin), -1000.0f);
  EXPECT_EQ(F32(kMax + 8), 1000.0f);
  EXPECT_EQ(U32(kMin + 12), 0x77777777u) << "fourth words left alone";

  PlaceU32(kWorld + 0x228FF8, 2);
  Call(ctx, base(), sub_8232D5A8, kWorld);
  EXPECT_EQ(F32(kMin + 0), -4.0f);
  EXPECT_EQ(F32(kMin + 4), -8.0f);
  EXPECT_EQ(F32(kMin + 8), 0.0f);
  EXPECT_EQ(F32(kMax + 0), 7.0f);
  EXPECT_EQ(F32(kMax + 4), 5.0f);
  EXPECT_EQ(F32(kMax + 8), 9.0f);
  EXPECT_EQ(U32(kMin + 12), 0xF0F0F000u) << "point 0 copied whole";
  EXPECT_EQ(U32(kMax + 12), 0xF0F0F000u);

  // Only point 0 referenced.
  PlaceU16(lists + 12, 0);
  PlaceU16(pairs_a + 2, 0);
  PlaceU32(kWorld + 0x228FF8, 1);
  Call(ctx, base(), sub_8232D5A8, kWorld);
  EXPECT_EQ(F32(kMin), 1.0f);
  EXPECT_EQ(F32(kMax + 8), 3.0f);
}

class RacerTableTest : public GuestTest {
 protected:
  RacerTableTest() {
    const uint32_t mode = Alloc(16), list = Alloc(16 + 584 * 2);
    PlaceU32(0x828BA538, mode);
    PlaceU32(mode + 8, list);
    PlaceU32(list + 8, 1);
    kind_at = list + 16 + 584 + 304;
    for (uint32_t k = 0; k < 8; ++k) PlaceU32(kTable + 4 * k, 0xDDDDDDDD);
  }
  void Run(int32_t local, int32_t others, int32_t remote, uint32_t extra) {
    Call(ctx, base(), sub_8232D168, kWorld, local, others, remote, extra);
  }
  uint32_t kind_at = 0;
};

TEST_F(RacerTableTest, OfflineLocalPlayersFirst) {
  Run(2, 3, 0, 5);
  const uint32_t expected[] = {kLocal0,         kLocal0 + 19200,     kOther0,
                               kOther0 + 18288, kOther0 + 2 * 18288, 0};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(U32(kTable + 4 * k), expected[k]) << k;
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(U8(expected[k] + 0x3C78), k);
  EXPECT_EQ(U32(kRacerCount), 5u);
  EXPECT_EQ(U32(kLocal0 + 0x4770), kBlocks);
  EXPECT_EQ(U32(kLocal0 + 19200 + 0x4770), kBlocks + 36);
  EXPECT_EQ(U32(kWorld + 0x22908C), 2u);
  EXPECT_EQ(U32(kWorld + 0x229090), 3u);
  EXPECT_EQ(U32(kWorld + 0x229098), 5u);
  EXPECT_EQ(U32(kWorld + 0x2290A0), 2u);

  // Seven racers do not fit the six entries: the counters stay within the table.
  Run(2, 5, 0, 3);
  EXPECT_EQ(U32(kRacerCount), 6u);
  EXPECT_EQ(U32(kTable + 20), kOther0 + 3 * 18288);
  EXPECT_EQ(U32(kTable + 24), 2u) << "the local counter after the table is not overwritten";
  EXPECT_EQ(U32(kWorld + 0x2290A0), 0u) << "extra racers not above the others";
}

TEST_F(RacerTableTest, Online) {
  // Kind 6: each racer from the player list, a null element standing for the local player.
  PlaceU32(kind_at, 6);
  GuestDouble element{0x82365758, [](PPCContext& c, uint8_t*) {
                        SetResult(c, c.r4.u32 == 1 ? 0 : 0x82500000 + c.r4.u32);
                      }};
  Run(1, 0, 3, 0);
  EXPECT_EQ(U32(kRacerCount), 4u);
  const uint32_t expected[] = {kRemote0, kLocal0, kRemote0 + 15744, kRemote0 + 2 * 15744, 0, 0};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(U32(kTable + 4 * k), expected[k]) << k;
  EXPECT_EQ(U8(kRemote0 + 2 * 15744 + 0x3C78), 3);
  EXPECT_EQ(U32(kLocal0 + 0x4770), kBlocks);
  EXPECT_EQ(U32(kWorld + 0x229094), 3u);
  EXPECT_EQ(U32(kWorld + 0x22908C), 1u);
  EXPECT_EQ(element.calls()[0].u32(3), 0x82A66898u);

  // Other kinds: two entries, ordered by the list's answer.
  struct Case {
    int32_t kind, answer;
    bool remote_first;
  } cases[] = {{2, 3, true}, {3, 3, false}, {0, -1, false}};
  for (const Case& c : cases) {
    PlaceU32(kind_at, uint32_t(c.kind));
    GuestDouble order{0x82365698,
                      [&](PPCContext& cx, uint8_t*) { SetResult(cx, uint32_t(c.answer)); }};
    for (uint32_t k = 0; k < 6; ++k) PlaceU32(kTable + 4 * k, 0xDDDDDDDD);
    Run(1, 0, 4, 0);
    EXPECT_EQ(U32(kRacerCount), 5u);
    EXPECT_EQ(U32(kTable), c.remote_first ? kRemote0 : kLocal0) << c.kind;
    EXPECT_EQ(U32(kTable + 4), c.remote_first ? kLocal0 : kRemote0) << c.kind;
    EXPECT_EQ(U32(kTable + 20), 0u);
    EXPECT_EQ(U32(kTable + 8), 0xDDDDDDDDu) << "only two entries are filled";
    EXPECT_EQ(order.calls()[0].u32(4), 1u);
  }
}

class TrackAndTeardownTest : public GuestTest {
 protected:
  GuestDouble b00{0x822D2B00, [](PPCContext& c, uint8_t*) { SetResult(c, 0x1A1); }};
  GuestDouble b40{0x822D2B40, [](PPCContext& c, uint8_t*) { SetResult(c, 0x2B2); }};
  GuestDouble d38{0x822D6538, [](PPCContext& c, uint8_t*) { SetResult(c, 0x3C3); }};
};

TEST_F(TrackAndTeardownTest, TrackSelection) {
  PlaceU32(kWorld + 0x229060, 0x01020304);
  Call(ctx, base(), sub_8232D4E0, kWorld, uint64_t(0));
  EXPECT_EQ(rex::LoadU64(base(), kWorld + 0x229058), 0u);
  EXPECT_EQ(U32(kWorld + 0x229060), 0x01020304u);
  Call(ctx, base(), sub_8232D4E0, kWorld, uint64_t(0x1234567890ull));
  EXPECT_EQ(rex::LoadU64(base(), kWorld + 0x229058), 0x1234567890ull);
  EXPECT_EQ(U32(kWorld + 0x229060), 0xB2A1C304u);
  EXPECT_EQ(b00.calls()[0].u32(3), 0x8287B690u);
  EXPECT_EQ(b00.calls()[0].arg(4), 0x1234567890ull);
}

TEST_F(TrackAndTeardownTest, LoaderTearDown) {
  GuestDouble cancel{0x821019E8}, give_back{0x8210D230}, unregister{0x82350C88};
  PlaceU32(0x82D14EC0, 0x82600000);
  const uint32_t module = kWorld + 0x227D80;
  for (uint32_t request : {0u, 0x42u}) {
    PlaceU8(module, 1);
    PlaceU32(module + 4, 9);
    PlaceU32(module + 12, request);
    Call(ctx, base(), sub_823259C8, module);
    EXPECT_EQ(U32(module + 8), 56u);
    EXPECT_EQ(U32(module + 12), 0u);
    EXPECT_EQ(U8(module), 0);
    EXPECT_EQ(U32(module + 4), 0u);
  }
  ASSERT_EQ(cancel.count(), 1u);
  EXPECT_EQ(cancel.calls()[0].u32(3), 0x828465E0u + 2736);
  EXPECT_EQ(cancel.calls()[0].u32(4), 0x42u);
  EXPECT_EQ(give_back.calls()[0].u32(4), 6u);
  EXPECT_EQ(give_back.calls()[0].u32(5), 0u);
  ASSERT_EQ(unregister.count(), 4u);
  EXPECT_EQ(unregister.calls()[0].u32(3), 0x82600004u);
  EXPECT_EQ(unregister.calls()[0].u32(4), module + 16);
  EXPECT_EQ(unregister.calls()[1].u32(4), module + 20);
}

TEST_F(TrackAndTeardownTest, Shutdown) {
  CallOrder order;
  GuestDouble a{0x820C8D50, order.Recorder("events")}, b{0x8228B5D8, order.Recorder("sim")},
      c{0x820B7490, order.Recorder("course")}, d{0x820B5EA8, order.Recorder("lights")},
      e{0x820DDEB0, order.Recorder("effects")}, f{0x822EBC18, order.Recorder("module")},
      g{0x82500010, order.Recorder("object")};
  const uint32_t table = Alloc(16);
  PlaceU32(kWorld + 0x25C068, table);
  PlaceU32(table + 12, 0x82500010);
  for (uint64_t key : {0ull, 7ull}) {
    rex::StoreU64(base(), kWorld + 0x229058, key);
    for (uint32_t s : {0x227D88u, 0x227DB0u, 0x228070u, 0x228418u}) PlaceU32(kWorld + s, 1);
    Call(ctx, base(), sub_8232D050, kWorld);
    EXPECT_EQ(U32(kWorld + 0x227D88), 57u);
    for (uint32_t s : {0x227DB0u, 0x228070u, 0x228418u}) {
      EXPECT_EQ(U32(kWorld + s), key ? 57u : 1u) << std::hex << s;
    }
  }
  const std::vector<std::string> once = {"events",  "sim",    "course", "lights",
                                         "effects", "object", "module", "module"};
  ASSERT_GE(order.names.size(), once.size());
  EXPECT_EQ(std::vector<std::string>(order.names.begin(), order.names.begin() + 8), once);
  EXPECT_EQ(g.calls()[0].u32(3), kWorld + 0x25C068);
  EXPECT_EQ(f.calls()[0].u32(3), kWorld + 0x225300);
  EXPECT_EQ(f.calls()[1].u32(3), kWorld + 0x226840);
  EXPECT_EQ(b.calls()[0].u32(3), 0x82AFE6E0u);
}

TEST_F(TrackAndTeardownTest, ResourceOpenedById) {
  PlaceBytes(0x820451BC, ".res", 5);
  PlaceU32(0x82847050, 0x82700000);
  GuestDouble find{0x822D2BA0, [](PPCContext& c, uint8_t*) { SetResult(c, 4); }};
  GuestDouble name{0x822D2AF0,
                   [this](PPCContext& c, uint8_t*) { PlaceBytes(c.r5.u32, "tracks\\dock", 12); }};
  uint32_t handle = 0;
  std::string opened;
  GuestDouble open{0x82362500, [&](PPCContext& c, uint8_t* b) {
                     opened = reinterpret_cast<const char*>(b + c.r4.u32);
                     SetResult(c, handle);
                   }};
  const uint32_t record = Alloc(24);
  rex::StoreU64(base(), record + 16, 0xFEED);
  EXPECT_EQ(Call(ctx, base(), sub_823277F8, record).u32(), 0u);
  EXPECT_EQ(opened, "tracks\\dock.res");
  EXPECT_EQ(open.calls()[0].u32(3), 0x82700000u);
  EXPECT_EQ(open.calls()[0].u32(5), 17u);
  EXPECT_EQ(find.calls()[0].arg(4), 0xFEEDu);
  EXPECT_EQ(name.calls()[0].u32(4), 4u);
  EXPECT_EQ(name.calls()[0].u32(6), 256u);
  handle = 0x99;
  EXPECT_EQ(Call(ctx, base(), sub_823277F8, record).u32(), 1u);
  EXPECT_EQ(U32(record), 0x99u);
  EXPECT_EQ(Call(ctx, base(), sub_823277F8, record).u32(), 1u);
  EXPECT_EQ(find.count(), 2u) << "an open record is not looked up";
}

}  // namespace
