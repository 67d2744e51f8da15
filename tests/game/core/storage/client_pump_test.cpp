// The client pump and the shared handler steps: the device watch on the notification listener,
// taking a result and dispatching it by operation state, the return rule; the status and code
// maps; the error step's masks with their default replies; dismiss and set device.
#include <gtest/gtest.h>

#include <map>
#include <memory>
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

constexpr uint32_t kService = 0x82400100, kServiceTable = 0x82400140;
constexpr uint32_t kCallbacks = 0x82400300, kCallbacksTable = 0x82400340;

class ClientPumpTest : public KernelTest {
 protected:
  ClientPumpTest() {
    client = Alloc(512);
    tracker = Alloc(324);
    PlaceU32(client + 0x14, kCallbacks);
    PlaceU32(client + 0x18, kService);
    PlaceU32(client + 0x1C, tracker);
    PlaceU32(tracker, client);
    PlaceU32(kService, kServiceTable);
    PlaceU32(kServiceTable + 20 * 4, 0x82400200);
    PlaceU32(kServiceTable + 21 * 4, 0x82400204);
    PlaceU32(kServiceTable + 24 * 4, 0x82400208);
    PlaceU32(kCallbacks, kCallbacksTable);
    for (uint32_t s : {0u, 1u, 16u}) PlaceU32(kCallbacksTable + 4 * s, 0x82400400 + 4 * s);
    const uint32_t context = Alloc(876);
    PlaceU32(0x82D40F00, context);
    listener = Call(ctx, base(), sub_825AF9F8, 1u).u32();
    PlaceU32(context + 0x324, listener);
    Drain();
    for (const auto& [state, address] :
         std::vector<std::pair<uint32_t, uint32_t>>{{1, 0x82092DD0},
                                                    {2, 0x82092A38},
                                                    {4, 0x82092F08},
                                                    {16, 0x820932C0},
                                                    {32, 0x82093AF8},
                                                    {64, 0x82093ED8},
                                                    {128, 0x82094388}}) {
      handlers[address] =
          std::make_unique<GuestDouble>(address, order.Recorder(std::to_string(state)));
    }
    result = Alloc(156) + 4;
  }
  void Drain() {
    const uint32_t id = Alloc(4), param = Alloc(4);
    for (;;) {
      ctx.r3.u64 = listener;
      ctx.r4.u64 = 0;
      ctx.r5.u64 = id;
      ctx.r6.u64 = param;
      __imp__XNotifyGetNext(ctx, base());
      if (!ctx.r3.u32) break;
    }
  }
  void Post(uint32_t id) { objects().Lookup<rex::kernel::XNotifyListener>(listener)->Post(id, 0); }
  uint32_t Pump(uint32_t ms = 16) { return Call(ctx, base(), sub_820948B8, client, ms).u32(); }

  uint32_t client = 0, tracker = 0, listener = 0, result = 0;
  uint32_t posted = 0;  // what the service hands out
  CallOrder order;
  std::map<uint32_t, std::unique_ptr<GuestDouble>> handlers;
  GuestDouble take{0x82400200, order.Recorder("take", [this](PPCContext& c, uint8_t*) {
                     SetResult(c, posted);
                   })};
  GuestDouble reply{0x82400204, order.Recorder("reply")};
  GuestDouble register_device{0x82400208, [](PPCContext& c, uint8_t*) { SetResult(c, 0x5A); }};
  GuestDouble show{0x82400400, order.Recorder("show")};
  GuestDouble dismiss{0x82400404, order.Recorder("dismiss")};
  GuestDouble masks{0x82400440, order.Recorder("masks")};
  GuestDouble device_state{0x825AF1B0,
                           [this](PPCContext& c, uint8_t*) { SetResult(c, present ? 0 : 1167); }};
  bool present = true;
};

TEST_F(ClientPumpTest, EachStateGoesToItsHandler) {
  posted = result;
  for (uint32_t state : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u}) {
    PlaceU32(client + 0x88, state);
    order.names.clear();
    EXPECT_EQ(Pump(33), state);
    const std::string expected = std::to_string(state == 8 ? 4 : state);
    EXPECT_EQ(order.names, (std::vector<std::string>{"take", expected})) << state;
    EXPECT_EQ(take.calls().back().u32(4), 33u);
  }
  EXPECT_EQ(handlers[0x82092F08]->calls().back().u32(3), client);
  EXPECT_EQ(handlers[0x82092F08]->calls().back().u32(4), result);
}

TEST_F(ClientPumpTest, ResultsOfOtherStatesAreTakenAndDropped) {
  posted = result;
  for (uint32_t state : {3u, 5u, 127u, 129u, 0x100u}) {
    PlaceU32(client + 0x88, state);
    order.names.clear();
    EXPECT_EQ(Pump(), state);
    EXPECT_EQ(order.names, std::vector<std::string>{"take"}) << state;
  }
  // Idle: nothing is taken.
  PlaceU32(client + 0x88, 0);
  order.names.clear();
  EXPECT_EQ(Pump(), 0u);
  EXPECT_TRUE(order.names.empty());
  // Nothing posted: no handler.
  posted = 0;
  PlaceU32(client + 0x88, 16);
  order.names.clear();
  EXPECT_EQ(Pump(), 16u);
  EXPECT_EQ(order.names, std::vector<std::string>{"take"});
}

TEST_F(ClientPumpTest, TheWatchModeTurnsAStorageCheckInto0x100) {
  posted = 0;
  PlaceU32(client + 0xA4, 1);
  PlaceU32(client + 0x88, 1);
  EXPECT_EQ(Pump(), 0x100u);
  PlaceU32(client + 0x88, 2);
  EXPECT_EQ(Pump(), 2u);
  PlaceU32(client + 0xA4, 0);
  PlaceU32(client + 0x88, 1);
  EXPECT_EQ(Pump(), 1u);
}

TEST_F(ClientPumpTest, TheWatchedDeviceIsLostOnAChangeNotificationWhenItIsGone) {
  PlaceU32(client + 0x98, 0x1101);
  PlaceU32(client + 0x9C, 0x0300);
  struct Case {
    uint32_t notification, watched;
    bool present, lost;
  } cases[] = {
      {11, 0, false, false}, {11, 7, true, false}, {9, 7, false, false}, {11, 7, false, true}};
  for (const Case& c : cases) {
    PlaceU8(client + 0x84, 1);
    PlaceU32(client + 0x78, c.watched);
    present = c.present;
    Post(c.notification);
    order.names.clear();
    EXPECT_EQ(Pump(), 0u);  // idle: the notification is still read
    EXPECT_EQ(order.names, c.lost ? std::vector<std::string>{"masks"} : std::vector<std::string>{});
    EXPECT_EQ(U8(client + 0x84), c.lost ? 0 : 1);
    Drain();
  }
  EXPECT_EQ(U32(client + 0x98), 0x1001u);
  EXPECT_EQ(U32(client + 0x9C), 0x0200u);
  // Without the watch flag no notification is taken.
  Post(11);
  Pump();
  const uint32_t id = Alloc(4), param = Alloc(4);
  ctx.r3.u64 = listener;
  ctx.r4.u64 = 0;
  ctx.r5.u64 = id;
  ctx.r6.u64 = param;
  __imp__XNotifyGetNext(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
}

TEST_F(ClientPumpTest, StatusAndCodeMaps) {
  const uint32_t codes[25] = {0, 1, 2, 4, 5,  6,  11, 6, 11, 9,  9, 7, 7,
                              8, 9, 7, 7, 12, 10, 8,  3, 7,  14, 7, 7};
  for (uint32_t code = 0; code < 25; ++code) {
    EXPECT_EQ(Call(ctx, base(), sub_82094D08, code).u32(), codes[code]) << code;
  }
  for (uint32_t status = 0; status < 4; ++status) {
    EXPECT_EQ(Call(ctx, base(), sub_82094CA8, status).u32(), status);
  }
}

TEST_F(ClientPumpTest, ErrorsAreShownOrAnsweredByTheirMasks) {
  // Error result: code, id, text, three items.
  auto error = [&](uint32_t id, uint32_t code = 0) {
    PlaceU32(result + 8, code);
    PlaceU32(result + 0x0C, id);
    PlaceU32(result + 0x10, 0x9000);
    PlaceU32(result + 0x14, 3);
    for (uint32_t i = 0; i < 3; ++i) PlaceU32(result + 0x1C + 8 * i, 0xA000 + i);
    order.names.clear();
    Call(ctx, base(), sub_82094508, client, result);
  };
  // Id 10 in the save chain: shown once (the latch), then answered with 8.
  PlaceU32(tracker + 0x114, 2);
  PlaceU32(client + 0x90, 5);
  error(10);
  EXPECT_EQ(order.names, std::vector<std::string>{"show"});
  EXPECT_EQ(U8(tracker + 0x11D), 1);
  EXPECT_EQ(U32(tracker + 0x120), 10u);
  EXPECT_EQ(U32(client + 0x90), 0u);
  EXPECT_EQ(U8(client + 0x94), 1);
  const auto& shown = show.calls().back();
  EXPECT_EQ(shown.u32(3), kCallbacks);
  EXPECT_EQ(shown.u32(4), 0x9000u);
  EXPECT_EQ(shown.u32(5), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(shown.u32(6) + 4 * i), 0xA000 + i);
  error(10);
  EXPECT_EQ(order.names, std::vector<std::string>{"reply"});
  EXPECT_EQ(reply.calls().back().u32(4), 8u);
  EXPECT_EQ(reply.calls().back().u32(5), 0u);
  // Code 9 in the save chain suppresses ids 11 and 12.
  error(12, 9);
  EXPECT_EQ(reply.calls().back().u32(4), 10u);
  PlaceU32(tracker + 0x114, 4);

  // Id 13 on the watched device: suppressed with reply 11 unless forced.
  PlaceU8(client + 0x84, 1);
  PlaceU32(client + 0x6C, 7);
  PlaceU32(client + 0x78, 7);
  error(13);
  EXPECT_EQ(order.names, std::vector<std::string>{"reply"});
  EXPECT_EQ(reply.calls().back().u32(4), 11u);
  PlaceU32(client + 0x9C, 0x100);
  error(13);
  EXPECT_EQ(order.names, (std::vector<std::string>{"dismiss", "show"}));  // the old one goes
  PlaceU32(client + 0x9C, 0);
  PlaceU8(client + 0x84, 0);

  // The table of suppressing bits and replies.
  struct Rule {
    uint32_t id, bit, reply;
  } rules[] = {{15, 0x200, 8},    {16, 0x800, 10},  {17, 0x800, 10},
               {18, 0x10000, 11}, {19, 0x20000, 8}, {20, 0x80000, 10},
               {21, 0x80000, 10}, {11, 0x8000, 10}, {14, 0x100, 11}};
  for (const Rule& r : rules) {
    PlaceU32(client + 0x98, r.bit);
    PlaceU8(client + 0x94, 0);
    error(r.id);
    EXPECT_EQ(order.names, std::vector<std::string>{"reply"}) << r.id;
    EXPECT_EQ(reply.calls().back().u32(4), r.reply) << r.id;
    PlaceU32(client + 0x98, ~r.bit);
    error(r.id);
    EXPECT_EQ(order.names, std::vector<std::string>{"show"}) << r.id;
  }
  // Ids outside 10..21 are always shown.
  PlaceU32(client + 0x98, 0xFFFFFFFF);
  for (uint32_t id : {9u, 22u}) {
    PlaceU8(client + 0x94, 0);
    error(id);
    EXPECT_EQ(order.names, std::vector<std::string>{"show"}) << id;
  }
}

TEST_F(ClientPumpTest, SetDeviceRegistersTheTriple) {
  PlaceU32(client + 0x1F8, 0);
  Call(ctx, base(), sub_820928A0, client, 0x44u);
  EXPECT_EQ(U32(client + 0x6C), 0x44u);
  EXPECT_EQ(U32(client + 0x70), 0u);
  EXPECT_EQ(U32(client + 0x74), 0u);
  EXPECT_EQ(register_device.calls().back().u32(4), client + 0x6C);
  EXPECT_EQ(U32(client + 0x13C), 0x5Au);
  PlaceU32(client + 0x1F8, 0x99);
  Call(ctx, base(), sub_820928A0, client, 0x45u);
  EXPECT_EQ(U32(client + 0x70), 3u);
  EXPECT_EQ(U32(client + 0x74), 0x99u);
  // Dismiss only when shown.
  PlaceU8(client + 0x94, 0);
  order.names.clear();
  Call(ctx, base(), sub_82094C58, client);
  EXPECT_TRUE(order.names.empty());
  PlaceU8(client + 0x94, 1);
  Call(ctx, base(), sub_82094C58, client);
  EXPECT_EQ(order.names, std::vector<std::string>{"dismiss"});
  EXPECT_EQ(U8(client + 0x94), 0);
}

}  // namespace
