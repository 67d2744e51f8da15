// The storage task dispatcher: manager step first, then one step of the requested task.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/storage_system.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t S = storage::kStorageSystem.address();
constexpr uint32_t kTasks[12] = {0x8210FFD0, 0x8211B8C8, 0x8211CDD8, 0x8211E310,
                                 0x82110E48, 0x821181E8, 0x821110F0, 0x82110C28,
                                 0x821173D8, 0x82110540, 0x821102C0, 0x82110AA0};

class DispatcherTest : public GuestTest {
 protected:
  DispatcherTest() {
    for (int k = 0; k < 12; ++k) {
      tasks.push_back(std::make_unique<GuestDouble>(
          kTasks[k], order.Recorder("kind " + std::to_string(k + 1))));
    }
  }
  void Run(uint32_t kind) {
    order.names.clear();
    PlaceU32(S, kind);
    PlaceU8(S + 1415, 0x77);
    ctx.r3.u64 = S;
    sub_8211F4D8(ctx, base());
  }
  CallOrder order;
  uint64_t idle = 1;
  GuestDouble step{0x8236BDB0, order.Recorder("manager step")};
  GuestDouble busy{0x82362F20, order.Recorder("busy test", [this](PPCContext& c, uint8_t*) {
                     c.r3.u64 = idle;
                   })};
  std::vector<std::unique_ptr<GuestDouble>> tasks;
};

TEST_F(DispatcherTest, EachKindRunsItsOwnTaskAfterTheManagerStep) {
  for (uint32_t kind = 1; kind <= 12; ++kind) {
    SCOPED_TRACE(kind);
    Run(kind);
    EXPECT_EQ(order.names, (std::vector<std::string>{"manager step", "busy test",
                                                     "kind " + std::to_string(kind)}));
    EXPECT_EQ(tasks[kind - 1]->calls().back().u32(3), S);
  }
  EXPECT_EQ(step.calls()[0].u32(3), S + 22532);
  EXPECT_EQ(busy.calls()[0].u32(3), S + 22532);
}

TEST_F(DispatcherTest, NoKindMeansNoManagerStep) {
  Run(0);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(U8(S + 1415), 0x77);
  EXPECT_EQ(ctx.r3.u32, S);
}

TEST_F(DispatcherTest, KindsAboveTwelveStepTheManagerButRunNoTask) {
  for (uint32_t kind : {13u, 0xFFFFFFFFu}) {
    idle = 0;
    Run(kind);
    EXPECT_EQ(order.names, (std::vector<std::string>{"manager step", "busy test"}));
    EXPECT_EQ(U8(S + 1415), 1) << "busy manager";
    EXPECT_EQ(ctx.r3.u32, S);
  }
  idle = 1;
  Run(13);
  EXPECT_EQ(U8(S + 1415), 0);
}

}  // namespace
