// The main object's small routines: state queries, static construction, controller choice and
// quit request, input, range and sign queries, and the preloaded effect files.
#include <gtest/gtest.h>

#include <set>

#include "game/core/main_loop/storage_fixture.h"

namespace {

using namespace core_test;

constexpr uint32_t G = main_game::kMainGameObject;

TEST_F(StorageTest, StateQueriesCompareWholeWords) {
  struct Case {
    PPCFunc* query;
    uint32_t offset, value;
  };
  const Case cases[] = {{sub_82115270, 0x950, 1},  {sub_82115148, 0x950, 6},
                        {sub_82115188, 0x950, 17}, {sub_82115168, 0x950, 18},
                        {sub_821151D0, 0xBB0, 5},  {sub_82115210, 0xBB0, 9},
                        {sub_821151F0, 0xBCC, 6},  {sub_82115238, 0xBF0, 6},
                        {sub_82115290, 0xDA0, 4},  {sub_821152B0, 0xDA0, 12}};
  const uint32_t o = Alloc(0x1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    PlaceU32(o + c.offset, c.value);
    ctx.r3.u64 = o;
    c.query(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    PlaceU32(o + c.offset, c.value | 0x100);
    ctx.r3.u64 = o;
    c.query(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 0u);
    PlaceU32(o + c.offset, 0);
  }
  PlaceU32(o + 0x950, 12);
  ctx.r3.u64 = o;
  sub_821151A8(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  PlaceU8(o + 0xB4C, 1);
  ctx.r3.u64 = o;
  sub_821151A8(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  ctx.r3.u64 = o;
  sub_82115230(ctx, base());
  EXPECT_EQ(ctx.r3.u64, o + 0x1710u);
  sub_82115258(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 6u);
}

TEST_F(StorageTest, ConstructionWritesTheClassTables) {
  Quiet({0x82400230, 0x820905F8, 0x82090730, 0x82090818});
  ctx.r3.u64 = G;
  sub_8211CAC0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, G);
  EXPECT_EQ(U32(G + 0x360B8), 0x8201463Cu);
  EXPECT_EQ(U32(G + 0x36AFC), 0x820143C8u) << "object 5's sub-object";
  EXPECT_EQ(U32(G + 0x45B80 + 0x954), 0x820143C8u);
  EXPECT_EQ(U32(G + 0x68368), 0x82013FE4u);
  EXPECT_EQ(U32(G + 0x738A0), 0x82014010u);
  EXPECT_EQ(U32(G + 0x39C), 0x82014028u);
  EXPECT_EQ(U32(G + 0x2D360), 0x82016B34u);
  EXPECT_EQ(U32(G + 0x2D360 + 11920 + 0x2980), 0x82014388u);
  EXPECT_EQ(Calls(0x82400230)[0].u32(6), 1u);

  for (uint32_t manager : {0x828D1DA4u, 0x82D2B8BCu}) {
    ctx.r3.u64 = manager;
    sub_821163C0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, manager);
    EXPECT_EQ(U32(manager), 0x820163B0u);
    EXPECT_EQ(U32(manager + 0x60), 0x820144B0u);
  }
  EXPECT_EQ(Calls(0x82090730)[3].u32(3), 0x82D2B8BCu + 0xCC34);
}

class ControllerChoiceTest : public StorageTest {
 protected:
  static constexpr uint32_t M = G + 0x90;
  ControllerChoiceTest() {
    Quiet({0x821145B8});
    for (uint32_t i = 0; i < 4; ++i) {
      pads[i] = Alloc(256);
      PlaceU32(C(i) + 4, pads[i]);
      PlaceU8(pads[i] + 8, 1);
    }
    On(0x8210B630, [this](PPCContext& c, uint8_t*) { c.r3.u64 = acting.count(c.r3.u32) ? 1 : 0; });
    On(0x82360838, [this](PPCContext& c, uint8_t*) { c.r3.u64 = U8(c.r3.u32 + 8); });
    On(0x823608C8, [this](PPCContext& c, uint8_t*) { c.r3.u64 = U8(c.r3.u32 + 37 + c.r4.u32); });
    On(0x82360878, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = U8(c.r3.u32 + 37 + c.r4.u32) != 0 && U8(c.r3.u32 + 9 + c.r4.u32) == 0;
    });
    Returns(0x8210B6D8, 0);
    PlaceF32(G + 0x80, 12.5f);
  }
  static uint32_t C(uint32_t i) { return M + 1000 + 360 * i; }
  uint32_t Choose(uint32_t mode) {
    ctx.r3.u64 = M;
    ctx.r4.u64 = mode;
    sub_821156B8(ctx, base());
    return U8(M + 2440);
  }
  int32_t Assign(uint32_t player, uint32_t mode) {
    ctx.r3.u64 = M;
    ctx.r4.u64 = player;
    ctx.r5.u64 = mode;
    sub_82115850(ctx, base());
    return ctx.r3.s32;
  }
  uint32_t pads[4] = {};
  std::set<uint32_t> acting;
};

TEST_F(ControllerChoiceTest, NothingActingLeavesNoChoice) {
  EXPECT_EQ(Choose(0), 0xFFu);
  EXPECT_EQ(Assign(0, 0), -1);
  EXPECT_EQ(U8(M + 2443), 0);
}

TEST_F(ControllerChoiceTest, LowerNumberWinsAndTimeIsNotedUpToTheChoice) {
  acting = {C(1), C(3)};
  EXPECT_EQ(Choose(1), 1u);
  EXPECT_EQ(F32(C(1) + 356), 12.5f);
  EXPECT_EQ(F32(C(3) + 356), 0.0f) << "the examination stopped at controller 1";
  PlaceU8(pads[2] + 37 + 16, 1);
  PlaceU8(pads[3] + 37 + 16, 1);
  EXPECT_EQ(Choose(0), 2u);
  PlaceU8(pads[2] + 8, 0);  // not connected: its pad tests are false
  EXPECT_EQ(Choose(0), 3u);
  PlaceU16(C(0) + 164, 1);
  EXPECT_EQ(Choose(0), 0u) << "the count at +164 counts without a pad";
}

TEST_F(ControllerChoiceTest, AssignmentSkipsTheOtherPlayersController) {
  PlaceU8(pads[1] + 37 + 16, 1);
  PlaceU8(pads[2] + 37 + 16, 1);
  EXPECT_EQ(Assign(0, 0), 1);
  EXPECT_EQ(U8(M + 2443), 1);
  EXPECT_EQ(U8(M + 2441), 1);
  EXPECT_EQ(Assign(1, 0), 2);
  EXPECT_EQ(U8(M + 2442), 2);
  EXPECT_EQ(U8(M + 2444), 1);
}

TEST_F(StorageTest, QuitRequestSetsTheQuitByteAfterTheLaunchData) {
  Quiet({0x82114230});
  ctx.r3.u64 = G;
  ctx.r4.u64 = 0x100;  // low byte clear: no relaunch
  sub_82115468(ctx, base());
  EXPECT_EQ(U8(G + 0x73F60), 1);
  EXPECT_EQ(Calls(0x82114230).size(), 0u);
  ctx.r3.u64 = G;
  ctx.r4.u64 = 1;
  sub_82115468(ctx, base());
  EXPECT_EQ(Calls(0x82114230).size(), 1u);
}

class InputQueryTest : public StorageTest {
 protected:
  static constexpr uint32_t M = G + 0x90;
  static uint32_t C(uint32_t i) { return M + 1000 + 360 * i; }
  InputQueryTest() {
    On(0x82104620, [this](PPCContext& c, uint8_t*) {
      for (uint32_t i = 0; i < 4; ++i) PlaceU32(c.r4.u32 + 4 * i, selected[i] ? C(i) : 0);
    });
    On(0x821088B8,
       [this](PPCContext& c, uint8_t*) { c.r3.u64 = sticks.count(c.r3.u32) ? 0x100 | 1 : 0x100; });
    PlaceU32(0x820130C8 + 4 * 6, 3);
  }
  uint32_t Test(uint32_t code, int32_t selector) {
    ctx.r3.u64 = M;
    ctx.r4.u64 = code;
    ctx.r5.s64 = selector;
    sub_821154B0(ctx, base());
    return ctx.r3.u32;
  }
  bool selected[4] = {true, true, true, true};
  std::set<uint32_t> sticks;
};

TEST_F(InputQueryTest, ButtonAndStickCodesOnTheSelection) {
  PlaceU16(C(3) + 12 + 12 * 3 + 8, 1);
  EXPECT_EQ(Test(6, -1), 1u);
  selected[3] = false;
  EXPECT_EQ(Test(6, 0), 0u);
  EXPECT_EQ(Test(0, -1), 0u) << "only the low byte of the stick test counts";
  sticks.insert(C(1) + 12);
  EXPECT_EQ(Test(2, -1), 1u);
  EXPECT_EQ(Calls(0x821088B8).back().u32(4), 1u);
  EXPECT_EQ(Calls(0x82104620).back().arg(5), static_cast<uint64_t>(-1));
}

TEST_F(StorageTest, RangeLookUpAndSign) {
  const uint32_t table = Alloc(80 * 2);
  auto entry = [&](uint32_t j, int32_t lo, int32_t hi, uint32_t v) {
    PlaceU32(table + 80 + 16 * j, static_cast<uint32_t>(lo));
    PlaceU32(table + 80 + 16 * j + 4, static_cast<uint32_t>(hi));
    PlaceU32(table + 80 + 16 * j + 8, v);
  };
  entry(0, 5, 10, 40);
  auto look = [&](int32_t n) {
    ctx.r3.u64 = table;
    ctx.r4.u64 = 1;
    ctx.r5.s64 = n;
    sub_821208F8(ctx, base());
    return ctx.r3.u32;
  };
  EXPECT_EQ(look(-7), 40u);
  EXPECT_EQ(look(11), 0u);
  EXPECT_EQ(look(4), 0u);
  entry(0, 0, 10, 1);
  entry(1, 5, 20, 2);
  EXPECT_EQ(look(7), 1u) << "the first matching entry wins";
  EXPECT_EQ(look(15), 2u);

  const uint32_t rec = Alloc(16);
  for (auto [v, r] : {std::pair{0x8000, 1u}, {0x7FFF, 2u}, {0, 0u}, {0xFFFF, 1u}}) {
    PlaceU16(rec + 12, static_cast<uint16_t>(v));
    ctx.r3.u64 = rec;
    sub_82120980(ctx, base());
    EXPECT_EQ(ctx.r3.u32, r) << v;
  }
}

class EffectFilesTest : public StorageTest {
 protected:
  EffectFilesTest() {
    Returns(0x8216C8D0, 0x40000000);
    Quiet({0x8216C8E8, 0x8210E1F0});
    On(0x82396C30,
       [this](PPCContext& c, uint8_t*) { PlaceU32(c.r6.u32, 0xEFF00000 + U32(0x826B1330)); });
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(0x825E1568 + 4 * i, 0x82600000 + i);
    sub_820A3798(ctx, base());
  }
  uint32_t Step() {
    sub_820A3800(ctx, base());
    return ctx.r3.u32;
  }
};

TEST_F(EffectFilesTest, FilesLoadOneAtATimeInOrder) {
  EXPECT_EQ(Step(), 0u);
  ASSERT_EQ(Calls(0x8210E1F0).size(), 1u);
  EXPECT_EQ(Calls(0x8210E1F0)[0].u32(4), 0x82600000u);
  EXPECT_EQ(Calls(0x8210E1F0)[0].u32(5), 0x826B1338u + 16);
  EXPECT_EQ(Step(), 0u) << "the read is in flight";
  for (uint32_t k = 0; k < 4; ++k) {
    PlaceU8(0x826B1338 + 20 * k + 16, 1);
    EXPECT_EQ(Step(), k == 3 ? 1u : 0u) << k;
    EXPECT_EQ(U32(0x826B1338 + 20 * k + 4), 0xEFF00000u + k);
    EXPECT_EQ(U32(0x826B1330), k + 1);
    EXPECT_EQ(Calls(0x8216C8E8).size(), k + 1) << "the buffer is freed";
    if (k < 3) {
      EXPECT_EQ(Step(), 0u);  // starts the next record's read
    }
  }
  EXPECT_EQ(U32(0x826B1334), 28u);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(Calls(0x8210E1F0).size(), 4u);
  ctx.r3.u64 = 3;
  sub_820A38C8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0x826B1338u + 60);
}

}  // namespace
