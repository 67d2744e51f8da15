// The machine's frame update, its reset and the view record's stream transfer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;
constexpr uint32_t kView = kMachine + 2736;
constexpr uint32_t kSaved = kMachine + 2816;
constexpr uint32_t kMask = kMachine + 11856;
constexpr uint32_t kGame = 0x828465E0;
constexpr uint32_t kUpdate = 0x82400000;
constexpr uint32_t kViewUpdate = 0x82400010;
constexpr double kDt = 0.0625;
constexpr float kFrameworkStep = 0.03125f;

uint64_t Bits(std::initializer_list<int> states) {
  uint64_t mask = 0;
  for (int s : states) mask |= uint64_t{1} << s;
  return mask;
}

class FrameUpdateTest : public GuestTest {
 protected:
  FrameUpdateTest() {
    const uint32_t table = Alloc(32);
    PlaceU32(table + 16, kUpdate);
    for (uint32_t k = 0; k < 38; ++k) {
      objects[k] = Alloc(16);
      PlaceU32(objects[k], table);
      PlaceU32(kMachine + 2896 + 4 * k, objects[k]);
    }
    const uint32_t view_table = Alloc(32);
    PlaceU32(view_table + 16, kViewUpdate);
    PlaceU32(kView, view_table);
    PlaceF32(0x8200D098, 3.5f);
    PlaceF32(0x82010C4C, 1.25f);
    PlaceF32(kGame + 0x73F98, 0.75f);
    PlaceU8(0x825E80D0, 1);
    PlaceU8(kGame + 0x73F8F, 1);
    PlaceU32(kMachine + 936, 7);
    PlaceU8(kMachine + 11911, 1);
    PlaceU8(kMachine + 11910, 0);
    PlaceU8(kMachine + 11912, 0);
    PlaceU8(kMachine + 11914, 0);
    PlaceU8(kMachine + 11915, 1);
    PlaceU8(kMachine + 11916, 0);
    PlaceU8(kMachine + 11917, 1);
    PlaceU32(kMachine + 4, 0);
    PlaceU32(kMachine + 11904, 9);
    PlaceF32(kMachine + 11872, 10.0f);
    PlaceF32(kMachine + 11876, 20.0f);
    PlaceF32(kView + 16, 0.9f);
  }
  int StateOf(uint32_t object) const {
    for (int k = 0; k < 38; ++k)
      if (objects[k] == object) return k;
    return -1;
  }
  void Run() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kMachine;
    ctx.f1.f64 = kDt;
    sub_822EF4A8(ctx, base());
  }
  void SetMask(uint64_t m) { rex::StoreU64(base(), kMask, m); }

  uint32_t objects[38] = {};
  std::vector<std::pair<int, double>> updates;  // state, time step
  std::function<void()> during_update;
  uint32_t paused_check = 0;
  CallOrder order;
  GuestDouble update{kUpdate, [this](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r4.u32, kView);
                       updates.emplace_back(StateOf(c.r3.u32), c.f1.f64);
                       if (during_update) during_update();
                     }};
  GuestDouble view_update{kViewUpdate, order.Recorder("view", [](PPCContext& c, uint8_t*) {
                            EXPECT_EQ(c.r3.u32, kView);
                            EXPECT_EQ(c.f1.f64, kDt);
                          })};
  GuestDouble framework_step{0x8210B3C8, [](PPCContext& c, uint8_t*) {
                               EXPECT_EQ(c.r3.u32, kGame + 0x5C);
                               SetFloatResult(c, kFrameworkStep);
                             }};
  GuestDouble pause_test{0x821040D8, [this](PPCContext& c, uint8_t*) {
                           EXPECT_EQ(c.r3.u32, kGame);
                           SetResult(c, paused_check);
                         }};
  GuestDouble world_pause{0x82335640, order.Recorder("world pause")};
  GuestDouble notify{0x82362AA0, order.Recorder("notify")};
};

TEST_F(FrameUpdateTest, StatesUpdatedAndTheirTimeSteps) {
  struct Case {
    const char* name;
    uint64_t mask;
    uint32_t current;
    std::vector<std::pair<int, double>> updates;
  };
  const double fw = kFrameworkStep;
  const Case cases[] = {
      {"current state with the argument", Bits({9}), 9, {{9, kDt}}},
      {"state 0 with the framework step", Bits({0}), 0, {{0, fw}}},
      {"state 1 with the framework step", Bits({1}), 1, {{1, fw}}},
      {"the transition in place of the current state, then the overlays in order",
       Bits({9, 23, 32, 33, 34}),
       9,
       {{23, kDt}, {32, fw}, {34, fw}, {33, fw}}},
      {"current state inactive: only the overlays", Bits({12, 33}), 9, {{33, fw}}},
      {"nothing active", 0, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    updates.clear();
    SetMask(c.mask);
    PlaceU32(kMachine + 11904, c.current);
    Run();
    EXPECT_EQ(updates, c.updates);
  }
  EXPECT_EQ(view_update.count(), 6u);
}

TEST_F(FrameUpdateTest, FrameBookkeepingAndTheHeldFrameRestore) {
  SetMask(Bits({9}));
  PlaceU8(kMachine + 11912, 1);
  PlaceF32(kView + 20, 2.0f);
  PlaceVec3(kView + 48, 1, 2, 3);
  PlaceU8(kView + 76, 5);
  PlaceU32(kSaved + 24, 0x11111111);  // not a copied field
  const uint32_t listener = Alloc(16);
  PlaceU32(kMachine + 4, listener);
  PlaceU32(kMachine + 8, 0xC0FFEE);
  during_update = [this] {
    // The behaviour moves the view and puts the frame on hold.
    PlaceVec3(kView + 48, 9, 9, 9);
    PlaceF32(kView + 20, 4.0f);
    PlaceU8(kView + 76, 0);
    PlaceU8(kMachine + 11910, 1);
  };
  Run();
  // The saved view holds the start of the frame, and the held frame gets it back.
  EXPECT_EQ(F32(kSaved + 48), 1.0f);
  EXPECT_EQ(F32(kSaved + 56), 3.0f);
  EXPECT_EQ(U32(kSaved + 24), 0x11111111u);
  EXPECT_EQ(F32(kView + 48), 1.0f);
  EXPECT_EQ(F32(kView + 52), 2.0f);
  EXPECT_EQ(F32(kView + 20), 2.0f);
  EXPECT_EQ(U8(kView + 76), 5u);
  EXPECT_EQ(F32(kView + 16), 0.9f) << "the fixed field of view is held back too";
  // The clocks and the flags still moved.
  EXPECT_EQ(F32(kMachine + 11872), 10.0625f);
  EXPECT_EQ(F32(kMachine + 11876), 20.75f);
  EXPECT_EQ(U8(kMachine + 11914), 1u);
  EXPECT_EQ(U8(kMachine + 11916), 1u);
  EXPECT_EQ(U8(kMachine + 11917), 0u);
  EXPECT_EQ(F32(kMachine + 11888), 3.5f);
  ASSERT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.calls()[0].u32(3), listener);
  EXPECT_EQ(notify.calls()[0].u32(4), 4u);
  EXPECT_EQ(notify.calls()[0].u32(5), 0xC0FFEEu);
  EXPECT_EQ(notify.calls()[0].u32(6), 0u);
  EXPECT_EQ(notify.calls()[0].u32(7), 0u);

  // Held: the next frame does nothing at all.
  updates.clear();
  order.names.clear();
  Run();
  EXPECT_TRUE(updates.empty());
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(F32(kMachine + 11872), 10.0625f);
}

TEST_F(FrameUpdateTest, FixedFieldOfViewStaysClocksAndFlagFollowTheirConditions) {
  SetMask(0);
  PlaceU8(kMachine + 11912, 1);
  PlaceU8(0x825E80D0, 0);
  PlaceU32(kMachine + 936, 0);
  Run();
  EXPECT_EQ(F32(kView + 16), 1.25f);
  EXPECT_EQ(F32(kMachine + 11872), 10.0f);
  EXPECT_EQ(F32(kMachine + 11876), 20.0f);
  EXPECT_EQ(U8(kMachine + 11914), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"view"}));
}

TEST_F(FrameUpdateTest, StoppedOrPausedFramesLeaveEverything) {
  SetMask(Bits({9}));
  PlaceU8(kMachine + 11911, 0);
  Run();
  EXPECT_EQ(pause_test.count(), 0u);

  PlaceU8(kMachine + 11911, 1);
  paused_check = 1;
  PlaceU8(0x82D12F79, 1);
  Run();
  EXPECT_EQ(order.names, (std::vector<std::string>{"world pause"}));
  EXPECT_TRUE(updates.empty());
  EXPECT_EQ(U8(kMachine + 11917), 1u);
  EXPECT_EQ(F32(kMachine + 11872), 10.0f);

  // The check answers, but the world is not paused: the frame runs.
  PlaceU8(0x82D12F79, 0);
  order.names.clear();
  Run();
  EXPECT_EQ(order.names, (std::vector<std::string>{"world pause", "view"}));
  EXPECT_EQ(updates.size(), 1u);
}

TEST_F(FrameUpdateTest, ResetTellsEveryMemberAndClearsItsFields) {
  const uint32_t list = Alloc(64);
  rex::StoreU64(base(), list, 0x1234);
  PlaceU32(list + 8, 976);
  rex::StoreU64(base(), list + 16, 0x5678);
  PlaceU32(list + 24, 1408);
  rex::StoreU64(base(), list + 32, 0);
  PlaceU32(kMachine + 12, list);
  PlaceU32(kMachine + 8, 0xABCD);
  GuestDouble member_notify{0x82362A28};
  for (uint32_t a : {kMachine + 48, kMachine + 320, kMachine + 968}) PlaceU8(a, 1);
  for (uint32_t a : {kMachine + 932, kMachine + 936, 0x82AB1E30u}) PlaceU32(a, 5);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = kMachine;
  sub_822EF878(ctx, base());
  ASSERT_EQ(member_notify.count(), 2u);
  EXPECT_EQ(member_notify.calls()[0].u32(3), kMachine + 976);
  EXPECT_EQ(member_notify.calls()[1].u32(3), kMachine + 1408);
  EXPECT_EQ(member_notify.calls()[1].u32(4), 1u);
  EXPECT_EQ(member_notify.calls()[1].u32(5), 0xABCDu);
  EXPECT_EQ(member_notify.calls()[1].u32(6), 0u);
  EXPECT_EQ(member_notify.calls()[1].u32(7), 0u);
  for (uint32_t a : {kMachine + 48, kMachine + 320, kMachine + 968}) EXPECT_EQ(U8(a), 0u);
  for (uint32_t a : {kMachine + 932, kMachine + 936, 0x82AB1E30u}) EXPECT_EQ(U32(a), 0u);
}

TEST_F(FrameUpdateTest, ViewRecordMovesAsThreeVectorsAndAWord) {
  GuestDouble transfer{0x820BF2D8};
  const uint32_t record = Alloc(64);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = record;
  sub_822EF370(ctx, base());
  ASSERT_EQ(transfer.count(), 4u);
  const uint32_t offsets[4] = {0, 16, 32, 48}, sizes[4] = {16, 16, 16, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(transfer.calls()[i].u32(3), 0x82CDFF8Cu);
    EXPECT_EQ(transfer.calls()[i].u32(4), record + offsets[i]);
    EXPECT_EQ(transfer.calls()[i].u32(5), sizes[i]);
    EXPECT_EQ(transfer.calls()[i].u32(6), 2u);
  }
}

}  // namespace
