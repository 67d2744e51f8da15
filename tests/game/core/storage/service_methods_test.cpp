// Storage service methods: the posted result taken as a copy once, replies, cancelling the
// queue, the name limit; the device-watch request; the save-size estimator; the reference count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rex/kernel/notifications.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kService = 0x82300000;
constexpr uint32_t kLock = 0x82300300, kLockTable = 0x82300320;
constexpr uint32_t kQueue = 0x826B0884, kQueueTable = 0x82300400;
constexpr uint32_t kMailbox = 0x82D40F14, kResult = 0x82D40F34, kCopy = 0x82D41174;

class ServiceMethodsTest : public KernelTest {
 protected:
  ServiceMethodsTest() {
    PlaceU32(kLock, kLockTable);
    PlaceU32(kLockTable + 12, 0x82300500);
    PlaceU32(kLockTable + 16, 0x82300504);
    PlaceU32(0x82D40F10, kLock);
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    PlaceU32(kQueue + 4, 0);
    PlaceU32(kQueue + 0x48, 0);
    PlaceU32(kQueue + 0x4C, 0);
    PlaceU32(kMailbox, 0);
    PlaceU32(0x82D4120C, 0);
    PlaceU8(0x82D40F24, 0);
    context = Alloc(876);
    PlaceU32(0x82D40F00, context);
  }
  uint32_t Request(uint32_t address, uint32_t kind) {
    PlaceU32(address + 4, kQueue);
    PlaceU32(address + 8, kind);
    return address;
  }

  uint32_t context = 0;
  CallOrder order;
  GuestDouble lock{0x82300500, order.Recorder("lock")};
  GuestDouble unlock{0x82300504, order.Recorder("unlock")};
  GuestDouble at_exit{0x8259E020};
};

TEST_F(ServiceMethodsTest, APostedResultIsHandedOutOnceAsACopyFromItsKind) {
  for (uint32_t i = 0; i < 39; ++i) PlaceU32(kResult + 4 * i, 0x1000 + i);
  PlaceU32(kMailbox, kResult);
  PlaceU8(0x82D40F24, 1);
  PlaceU32(0x82D40F28, 100);
  EXPECT_EQ(Call(ctx, base(), sub_82095B20, kService, 16u).u32(), kCopy);
  EXPECT_EQ(U32(0x82D40F28), 116u);
  for (uint32_t i = 0; i < 38; ++i) EXPECT_EQ(U32(kCopy + 4 * i), 0x1001 + i);
  EXPECT_EQ(U32(kMailbox), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"lock", "unlock"}));
  ASSERT_EQ(at_exit.count(), 1u);
  EXPECT_EQ(at_exit.calls()[0].u32(3), 0x825C6730u);

  EXPECT_EQ(Call(ctx, base(), sub_82095B20, kService, 4u).u32(), 0u);
  for (uint32_t i = 0; i < 39; ++i) EXPECT_EQ(U32(0x82D41170 + 4 * i), 0u);
  EXPECT_EQ(at_exit.count(), 1u);
  EXPECT_EQ(U32(0x82D40F28), 120u);
}

TEST_F(ServiceMethodsTest, RepliesReachTheWorkerUnderTheLock) {
  struct Case {
    uint32_t value, argument;
    uint8_t timer_after, flag_after;
  } cases[] = {{1, 0, 1, 0x55}, {8, 0, 0, 0x55}, {9, 0, 1, 1}, {9, 3, 1, 0}, {12, 0, 1, 0x55}};
  for (const Case& c : cases) {
    PlaceU8(0x82D40F24, 1);
    PlaceU8(0x82D40F08, 0x55);
    order.names.clear();
    Call(ctx, base(), sub_82095C48, kService, c.value, c.argument);
    EXPECT_EQ(U32(0x82D40F04), c.value);
    EXPECT_EQ(U8(0x82D40F24), c.timer_after) << c.value;
    EXPECT_EQ(U8(0x82D40F08), c.flag_after) << c.value;
    EXPECT_EQ(order.names, (std::vector<std::string>{"lock", "unlock"}));
  }
  // After reply 8 the timer no longer counts.
  PlaceU8(0x82D40F24, 0);
  PlaceU32(0x82D40F28, 7);
  Call(ctx, base(), sub_82095B20, kService, 50u);
  EXPECT_EQ(U32(0x82D40F28), 7u);
}

TEST_F(ServiceMethodsTest, CancelAllEmptiesTheQueueAndTheMailbox) {
  const uint32_t a = Request(Alloc(64), 4), b = Request(Alloc(64), 21), c = Request(Alloc(64), 6);
  for (uint32_t r : {a, b, c}) Call(ctx, base(), sub_820950D0, kQueue, r);
  EXPECT_EQ(Call(ctx, base(), sub_82095448, kService).u32(), 1u);
  PlaceU32(kMailbox, kResult);
  PlaceU32(kResult + 4, 9);
  Call(ctx, base(), sub_82095D28, kService);
  EXPECT_EQ(U32(kQueue + 4), 0u);
  EXPECT_EQ(U32(kQueue + 0x48), 0u);
  EXPECT_EQ(U32(kQueue + 0x4C), 0u);  // both game requests were counted down
  EXPECT_EQ(U32(kMailbox), 0u);
  EXPECT_EQ(U32(kResult + 4), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82095448, kService).u32(), 0u);
}

TEST_F(ServiceMethodsTest, SmallQueries) {
  PlaceU32(context + 796, 0xD0D0);
  EXPECT_EQ(Call(ctx, base(), sub_82095438, kService).u32(), 0xD0D0u);
  EXPECT_EQ(Call(ctx, base(), sub_82095470, kService).u32(), 0x826B0860u);
  order.names.clear();
  EXPECT_EQ(Call(ctx, base(), sub_82095CD0, kService).u32(), 4096u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"lock", "unlock"}));
  PlaceU32(0x826B02B4, 40);
  for (auto [limit, kept] : {std::pair{31u, 40u}, std::pair{32u, 32u}, std::pair{0xFFFFFFF0u, 32u},
                             std::pair{100u, 100u}}) {
    Call(ctx, base(), sub_82095DE0, kService, limit);
    EXPECT_EQ(U32(0x826B02B4), kept) << limit;
  }
  // Context accessors.
  Call(ctx, base(), sub_8209F420, 0u, 2u);
  const uint32_t out = Alloc(4);
  Call(ctx, base(), sub_8209F408, 0u, out);
  EXPECT_EQ(U32(out), 2u);
  Call(ctx, base(), sub_8209F430, 0u, 0x101u);
  EXPECT_EQ(U8(context + 4), 1);
  Call(ctx, base(), sub_8209F440, 0u, 0x201u);
  EXPECT_EQ(U8(0x82D40F0A), 1);
}

TEST_F(ServiceMethodsTest, DeviceWatchAnswersInOnePass) {
  const uint32_t listener = Call(ctx, base(), sub_825AF9F8, 1u).u32();
  PlaceU32(context + 804, listener);
  auto object = objects().Lookup<rex::kernel::XNotifyListener>(listener);
  ASSERT_TRUE(object.get());
  // What a new listener starts with (the users signed in now) goes first.
  const uint32_t id = Alloc(4), param = Alloc(4);
  for (;;) {
    ctx.r3.u64 = listener;
    ctx.r4.u64 = 0;
    ctx.r5.u64 = id;
    ctx.r6.u64 = param;
    __imp__XNotifyGetNext(ctx, base());
    if (!ctx.r3.u32) break;
  }
  struct Case {
    uint32_t device, state, notification, outcome;
  } cases[] = {{7, 0, 0, 0}, {7, 1617, 0, 1}, {0, 0, 11, 2}, {0, 0, 9, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    GuestDouble state(0x825AF1B0, [&](PPCContext& x, uint8_t*) { SetResult(x, c.state); });
    const uint32_t r = Request(0x826B096C, 3);
    PlaceU32(r + 0x14, c.device);
    PlaceU8(r + 32, 0);  // the result is written whatever the report flag holds
    PlaceU32(r + 36, 4);
    Call(ctx, base(), sub_820950D0, kQueue, r);
    for (uint32_t i = 0; i < 39; ++i) PlaceU32(kResult + 4 * i, 0xEEEEEEEE);
    if (c.notification) object->Post(c.notification, 0);
    Call(ctx, base(), sub_8209AAB0);
    EXPECT_EQ(U32(kResult + 4), 3u);
    EXPECT_EQ(U32(kResult + 8), 0u);
    EXPECT_EQ(U32(kResult + 12), c.outcome) << c.device << " " << c.notification;
    for (uint32_t o : {0u, 16u, 0x48u, 0x4Cu, 0x50u, 0x98u}) EXPECT_EQ(U32(kResult + o), 0u) << o;
    EXPECT_EQ(U32(r + 36), 4u);  // neither status nor code
    EXPECT_EQ(U32(kQueue + 4), 0u);
    EXPECT_EQ(state.count(), c.device ? 1u : 0u);
    // A notification is consumed either way.
    ctx.r3.u64 = listener;
    ctx.r4.u64 = 0;
    ctx.r5.u64 = id;
    ctx.r6.u64 = param;
    __imp__XNotifyGetNext(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 0u);
  }
}

TEST_F(ServiceMethodsTest, TheEstimatorAccountsEachFileInBlocksWithOverhead) {
  const double factor = 1.0625;  // inexact stand-in for the image's factor
  PlaceF64(0x8207C1E0, factor);
  const uint32_t estimator = Alloc(32);
  PlaceU32(estimator + 0x18, 0x77);
  PlaceU32(estimator + 0x1C, 0x77);
  Call(ctx, base(), sub_8209F450, estimator);
  EXPECT_EQ(U32(estimator + 0x18), 0u);
  EXPECT_EQ(U32(estimator + 0x1C), 0u);
  const uint32_t triple = Alloc(12);
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(triple + 4 * i, 0x40 + i);
  Call(ctx, base(), sub_8209F460, estimator, triple);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(estimator + 8 + 4 * i), 0x40 + i);

  // Space before the factor, worked out by hand: blocks b, overhead o, t = o + 4b,
  // t / 4 blocks of 4096 and 4095 more.
  struct Case {
    uint32_t bytes;
    uint32_t before_factor;
  } cases[] = {
      {1, 65535},                           // b 1, o 56, t 60
      {168 * 4096, 182 * 4096 + 4095},      // b 168, o 56, t 728
      {168 * 4096 + 1, 187 * 4096 + 4095},  // b 169, o 72, t 748
      {1000 * 4096, 1026 * 4096 + 4095},    // b 1000, o 8 * (4004 / 680 + 8) = 104, t 4104
  };
  uint32_t running = 0, files = 0;
  for (const Case& c : cases) {
    Call(ctx, base(), sub_8209F480, estimator, c.bytes);
    running -= static_cast<uint32_t>(std::trunc(c.before_factor * factor));
    ++files;
    EXPECT_EQ(U32(estimator + 0x18), running) << c.bytes;
    EXPECT_EQ(U32(estimator + 0x1C), files);
  }
  Call(ctx, base(), sub_8209F480, estimator, 0u);
  EXPECT_EQ(U32(estimator + 0x1C), files);
}

TEST_F(ServiceMethodsTest, ReleaseDestroysTheServiceWhenItsCountReachesZero) {
  const uint32_t table = 0x82300600;
  PlaceU32(kService, table);
  PlaceU32(table + 36 * 4, 0x82300700);
  PlaceU32(table + 26 * 4, 0x82300704);
  GuestDouble hook(0x82300700, order.Recorder("hook"));
  GuestDouble destroy(0x82300704, order.Recorder("destroy"));
  PlaceU32(kService + 0x1C, 1);
  EXPECT_EQ(Call(ctx, base(), sub_8209F7B8, kService).u32(), 2u);
  PlaceU32(0x82D40F20, kService);
  order.names.clear();
  EXPECT_EQ(Call(ctx, base(), sub_8209F7D0, kService).u32(), 1u);
  EXPECT_EQ(destroy.count(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8209F7D0, kService).u32(), 0u);
  ASSERT_EQ(destroy.count(), 1u);
  EXPECT_EQ(destroy.calls()[0].u32(3), kService);
  EXPECT_EQ(destroy.calls()[0].u32(4), 1u);
  EXPECT_EQ(U32(0x82D40F20), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"hook", "hook", "destroy"}));
  // From 0 the count goes to -1 and nothing is destroyed.
  EXPECT_EQ(Call(ctx, base(), sub_8209F7D0, kService).u32(), 0xFFFFFFFFu);
  EXPECT_EQ(destroy.count(), 1u);

  GuestDouble free_object(0x8259E7C0);
  const uint32_t object = Alloc(8);
  EXPECT_EQ(Call(ctx, base(), sub_8209F5A0, object, 0u).u32(), object);
  EXPECT_EQ(U32(object), 0x8207C0D0u);
  EXPECT_EQ(free_object.count(), 0u);
  Call(ctx, base(), sub_8209F5A0, object, 1u);
  ASSERT_EQ(free_object.count(), 1u);
  EXPECT_EQ(free_object.calls()[0].u32(3), object);
}

}  // namespace
