// The storage facade and client: creation and destruction with their allocations, the client's
// start values and device registration, the error masks, the answer step, the location rule of
// the single-item load, the save chain and storage check starts, and the settings builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kAllocator = 0x82400000, kAllocatorTable = 0x82400040;
constexpr uint32_t kServiceTable = 0x82400100;
constexpr uint32_t kCallbacks = 0x82400200, kCallbacksTable = 0x82400240;

class StorageFacadeTest : public GuestTest {
 protected:
  StorageFacadeTest() {
    PlaceU32(kAllocator, kAllocatorTable);
    PlaceU32(kAllocatorTable, 0x82400080);
    PlaceU32(kAllocatorTable + 4, 0x82400084);
    PlaceU32(kServiceTable + 4, 0x82400180);
    PlaceU32(kServiceTable + 21 * 4, 0x82400184);
    PlaceU32(kServiceTable + 24 * 4, 0x82400188);
    PlaceU32(kCallbacks, kCallbacksTable);
    PlaceU32(kCallbacksTable + 14 * 4, 0x82400280);
    platform = Alloc(20);
    PlaceU32(platform, kAllocator);
    for (uint32_t i = 1; i < 5; ++i) PlaceU32(platform + 4 * i, 0x1000 + i);
    settings = Alloc(76);
    for (uint32_t i = 0; i < 19; ++i) PlaceU32(settings + 4 * i, 0x5000 + i);
    PlaceU32(0x82D40EF0, 0);
  }
  uint32_t Create() {
    return Call(ctx, base(), sub_82090000, platform, kCallbacks, settings).u32();
  }
  uint32_t Client() { return U32(U32(0x82D40EF0)); }

  uint32_t platform = 0, settings = 0;
  std::vector<uint32_t> allocated_sizes, refuse;
  std::vector<std::pair<uint32_t, uint32_t>> freed;
  CallOrder order;
  GuestDouble allocate{0x82400080, [this](PPCContext& c, uint8_t* b) {
                         allocated_sizes.push_back(c.r4.u32);
                         bool refused = false;
                         for (uint32_t r : refuse) refused = refused || r == c.r4.u32;
                         const uint32_t block = refused ? 0 : Alloc(c.r4.u32);
                         for (uint32_t i = 0; i < c.r4.u32; ++i) rex::StoreU8(b, block + i, 0xCD);
                         SetResult(c, block);
                       }};
  GuestDouble release{0x82400084, order.Recorder("free", [this](PPCContext& c, uint8_t*) {
                        freed.push_back({c.r4.u32, c.r5.u32});
                      })};
  // The service's constructor: a service whose slot 24 answers 0x77.
  GuestDouble service_constructor{0x82095480, [](PPCContext& c, uint8_t* b) {
                                    rex::StoreU32(b, c.r3.u32, kServiceTable);
                                    SetResult(c, c.r3.u32);
                                  }};
  GuestDouble register_device{0x82400188, [](PPCContext& c, uint8_t*) { SetResult(c, 0x77); }};
  GuestDouble reset{0x820987C0, order.Recorder("reset")};
  GuestDouble dispatch{0x82097540, order.Recorder("dispatch")};
};

TEST_F(StorageFacadeTest, CreationBuildsTheClientItsTrackerAndItsService) {
  const uint32_t facade = Create();
  ASSERT_NE(facade, 0u);
  EXPECT_EQ(U32(0x82D40EF0), facade);
  EXPECT_EQ(U32(0x82D40EF4), kAllocator);
  EXPECT_EQ(allocated_sizes, (std::vector<uint32_t>{4, 512, 324, 32}));
  const uint32_t c = Client();
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(U32(c + 4 * i), U32(platform + 4 * i));
  EXPECT_EQ(U32(c + 0x14), kCallbacks);
  for (uint32_t i = 0; i < 19; ++i) EXPECT_EQ(U32(c + 0x20 + 4 * i), 0x5000 + i);
  const uint32_t service = U32(c + 0x18);
  EXPECT_EQ(U32(0x82D40F20), service);
  ASSERT_EQ(service_constructor.count(), 1u);
  EXPECT_EQ(service_constructor.calls()[0].u32(3), service);
  ASSERT_EQ(register_device.count(), 1u);
  EXPECT_EQ(register_device.calls()[0].u32(4), c + 0x6C);
  EXPECT_EQ(U32(c + 0x13C), 0x77u);
  // Start values.
  EXPECT_EQ(U32(c + 0x88), 0u);
  EXPECT_EQ(U32(c + 0x98), 0u);
  EXPECT_EQ(U32(c + 0x9C), 0u);
  EXPECT_EQ(U8(c + 0xA0), 1);
  EXPECT_EQ(U32(c + 0xA8), 0xFFFFFFFFu);
  EXPECT_EQ(U32(c + 0xAC), 0xFFFFFFFFu);
  EXPECT_EQ(U32(c + 0x114), 8u);
  EXPECT_EQ(U32(c + 0x134), 0xFFFFFFFFu);
  for (uint32_t o : {0x6Cu, 0x70u, 0x74u, 0x78u, 0x80u, 0x8Cu, 0x90u, 0xA4u, 0xB0u, 0x10Cu, 0x158u,
                     0x180u, 0x1D8u, 0x1E4u, 0x1F8u}) {
    EXPECT_EQ(U32(c + o), 0u) << std::hex << o;
  }
  EXPECT_EQ(U32(c + 0x1FC), 0xCDCDCDCDu);  // not set
  const uint32_t t = U32(c + 0x1C);
  EXPECT_EQ(U32(t), c);
  EXPECT_EQ(U32(t + 4), kCallbacks);
  for (uint32_t o : {0x08u, 0x60u, 0xB8u, 0x110u, 0x114u, 0x118u, 0x120u})
    EXPECT_EQ(U32(t + o), 0u);
  EXPECT_EQ(U32(t + 0x128), 0xFFFFFFFFu);
  EXPECT_EQ(U32(t + 0x12C), 0xFFFFFFFFu);
  EXPECT_EQ(U8(t + 0x124), 0);
  EXPECT_EQ(U8(t + 0x140), 0);

  // A second creation answers the same facade without allocating.
  EXPECT_EQ(Create(), facade);
  EXPECT_EQ(allocated_sizes.size(), 4u);
}

TEST_F(StorageFacadeTest, RefusedAllocations) {
  refuse = {4};
  EXPECT_EQ(Create(), 0u);
  EXPECT_EQ(U32(0x82D40EF0), 0u);
  refuse = {512};
  const uint32_t facade = Create();
  ASSERT_NE(facade, 0u);
  EXPECT_EQ(U32(facade), 0u);
  // Destroying it frees only the facade.
  Call(ctx, base(), sub_82090100);
  EXPECT_EQ(freed, (std::vector<std::pair<uint32_t, uint32_t>>{{facade, 4}}));
  EXPECT_EQ(U32(0x82D40EF0), 0u);

  // Without a tracker or a service: no device registration.
  refuse = {324, 32};
  Create();
  EXPECT_EQ(U32(Client() + 0x1C), 0u);
  EXPECT_EQ(U32(Client() + 0x18), 0u);
  EXPECT_EQ(U32(0x82D40F20), 0u);
  EXPECT_EQ(U32(Client() + 0x13C), 0u);
  EXPECT_EQ(register_device.count(), 0u);
  Call(ctx, base(), sub_82090100);  // skips the missing parts
}

TEST_F(StorageFacadeTest, DestructionReleasesTheServiceResetsAndFreesTheTracker) {
  const uint32_t facade = Create();
  const uint32_t c = Client(), t = U32(c + 0x1C), service = U32(c + 0x18);
  PlaceU32(c + 0x1D8, 0x40001000);
  PlaceU32(c + 0x1E0, 0x40002000);
  GuestDouble destroy(0x82400180, order.Recorder("service"));
  GuestDouble operator_delete(0x8259E7C0, order.Recorder("delete"));
  order.names.clear();
  Call(ctx, base(), sub_82090100);
  EXPECT_EQ(order.names, (std::vector<std::string>{"service", "reset", "free", "delete", "delete",
                                                   "delete", "free", "free"}));
  EXPECT_EQ(destroy.calls()[0].u32(3), service);
  EXPECT_EQ(reset.calls().back().u32(3), t);
  EXPECT_EQ(freed, (std::vector<std::pair<uint32_t, uint32_t>>{{t, 324}, {c, 512}, {facade, 4}}));
  std::vector<uint32_t> deleted;
  for (const auto& call : operator_delete.calls()) deleted.push_back(call.u32(3));
  EXPECT_EQ(deleted, (std::vector<uint32_t>{0x40001000, 0, 0x40002000}));
  for (uint32_t o : {0x1D8u, 0x1DCu, 0x1E0u, 0x18u, 0x14u, 0x1Cu, 0x20u, 0x68u}) {
    EXPECT_EQ(U32(c + o), 0u) << std::hex << o;
  }
  EXPECT_EQ(U32(0x82D40EF0), 0u);
}

TEST_F(StorageFacadeTest, ErrorMasksAnswersAndDevices) {
  const uint32_t facade = Create();
  const uint32_t c = Client();
  struct Mask {
    uint32_t mode, mask, suppress, force;
  } masks[] = {{1, 0x6000, 0x6000, 0},
               {2, 0x2001, 0x4000, 0x2001},
               {0, 0x4001, 0, 0x2000},
               {1, 0x2004, 0x2004, 0},
               {3, 0x2000, 0x0004, 0}};
  for (const Mask& m : masks) {
    Call(ctx, base(), sub_82090550, facade, m.mode, m.mask);
    EXPECT_EQ(U32(c + 0x98), m.suppress) << m.mode;
    EXPECT_EQ(U32(c + 0x9C), m.force) << m.mode;
  }
  GuestDouble reply(0x82400184, [](PPCContext& x, uint8_t*) { SetResult(x, 0x99); });
  for (auto [answer, sent] : {std::pair{3u, 12u}, std::pair{1u, 10u}, std::pair{4u, 13u},
                              std::pair{0u, 0u}, std::pair{5u, 0u}}) {
    EXPECT_EQ(Call(ctx, base(), sub_82090300, facade, answer).u32(), 0x99u);
    EXPECT_EQ(U32(c + 0x90), answer);
    EXPECT_EQ(reply.calls().back().u32(4), sent) << answer;
    EXPECT_EQ(reply.calls().back().u32(5), 0u);
  }
  // Selecting a device: with a pending device value the triple becomes {id, 3, value}.
  Call(ctx, base(), sub_82090400, facade, 0xABu);
  EXPECT_EQ(U32(c + 0x6C), 0xABu);
  EXPECT_EQ(U32(c + 0x70), 0u);
  PlaceU32(c + 0x1F8, 0x55);
  Call(ctx, base(), sub_82090400, facade, 0xACu);
  EXPECT_EQ(U32(c + 0x70), 3u);
  EXPECT_EQ(U32(c + 0x74), 0x55u);
  EXPECT_EQ(U32(c + 0x13C), 0x77u);
  const uint32_t out = Alloc(4);
  Call(ctx, base(), sub_82090480, facade, out);
  EXPECT_EQ(U32(out), 0xACu);
  EXPECT_EQ(Call(ctx, base(), sub_820905C8, facade).u32(), U32(c + 0x18));
}

TEST_F(StorageFacadeTest, TheSingleItemLoadKeepsOnlyASelectedLocation) {
  const uint32_t facade = Create();
  GuestDouble queue(0x82094EB8);
  struct Case {
    uint32_t selector, device;
    bool kept;
  } cases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}, {2, 2, false}};
  for (const Case& c : cases) {
    const uint32_t location = Alloc(20);
    PlaceU32(location, c.device);
    PlaceU32(location + 12, c.selector);
    Call(ctx, base(), sub_82090288, facade, 0x11u, 0x22u, 0x33u, 0x44u, location);
    const auto& call = queue.calls().back();
    EXPECT_EQ(call.u32(3), Client());
    EXPECT_EQ(call.u32(4), 0x11u);
    EXPECT_EQ(call.u32(7), 0x44u);
    EXPECT_EQ(call.u32(8), c.kept ? location : 0u) << c.selector << c.device;
  }
  Call(ctx, base(), sub_82090288, facade, 0x11u, 0x22u, 0x33u, 0x44u, 0u);
  EXPECT_EQ(queue.calls().back().u32(8), 0u);
}

TEST_F(StorageFacadeTest, SaveChainAndStorageCheckStarts) {
  const uint32_t facade = Create();
  const uint32_t t = U32(Client() + 0x1C);
  GuestDouble list(0x82097268);
  PlaceBytes(0x8207BEB8, "SAVES", 6);
  GuestDouble copy(0x8259D2A0);
  // Count 0: only the name matching.
  PlaceU32(t + 0x60, 0x5A5A);
  order.names.clear();
  Call(ctx, base(), sub_82090180, facade, 0x4444u, 0u, 0x5555u, 6u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"reset", "dispatch"}));
  EXPECT_EQ(U32(t + 0x114), 2u);
  EXPECT_EQ(U32(t + 0x08), 2u);
  EXPECT_EQ(U32(t + 0x0C), 0x4444u);
  EXPECT_EQ(U32(t + 0x10), 0xFFFFFFFFu);
  EXPECT_EQ(U32(t + 0x14), 0xFFFFFFFFu);
  EXPECT_EQ(U8(t + 0x18), 0);
  EXPECT_EQ(U32(t + 0x1C), 0u);
  EXPECT_EQ(list.count(), 0u);
  // Count 3: the enumeration step and the load list.
  Call(ctx, base(), sub_82090180, facade, 0x4444u, 3u, 0x5555u, 6u);
  EXPECT_EQ(U32(t + 0x60), 64u);
  EXPECT_EQ(copy.calls().back().u32(3), t + 0x64);
  EXPECT_EQ(copy.calls().back().u32(4), 0x8207BEB8u);
  EXPECT_EQ(copy.calls().back().u32(5), 64u);
  ASSERT_EQ(list.count(), 1u);
  EXPECT_EQ(list.calls()[0].u32(3), t + 0xB8);
  EXPECT_EQ(list.calls()[0].u32(4), 3u);
  EXPECT_EQ(list.calls()[0].u32(5), 0x5555u);
  EXPECT_EQ(list.calls()[0].u32(6), 6u);
  EXPECT_EQ(list.calls()[0].u32(7), 0u);

  // Storage check: busy (mode 2) answers the last report through slot 14.
  GuestDouble report(0x82400280);
  PlaceU32(t + 0x60, 64);
  Call(ctx, base(), sub_82090378, facade, 9u);
  EXPECT_EQ(U32(t + 0x60), 0u);
  ASSERT_EQ(report.count(), 1u);
  EXPECT_EQ(report.calls()[0].u32(3), kCallbacks);
  EXPECT_EQ(report.calls()[0].u32(4), t + 0x128);
  PlaceU32(t + 0x114, 0);
  order.names.clear();
  Call(ctx, base(), sub_82090378, facade, 9u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"reset", "dispatch"}));
  EXPECT_EQ(U32(t + 0x114), 1u);
  EXPECT_EQ(U32(t + 0x08), 1u);
  EXPECT_EQ(U32(t + 0x0C), 9u);
}

TEST_F(StorageFacadeTest, SettingsAndSmallRecords) {
  const uint32_t record = Alloc(76), name = Alloc(12);
  for (uint32_t o = 0; o < 76; ++o) PlaceU8(record + o, 0xEE);
  for (uint32_t i = 0; i < 5; ++i) PlaceU16(name + 2 * i, 'A' + i);
  PlaceU16(name + 10, 0);
  Call(ctx, base(), sub_820906A0, record, name, 0xDEADBEEFu, 1u, 0u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(U16(record + 2 * i), 'A' + i);
  for (uint32_t o = 10; o < 64; ++o) EXPECT_EQ(U8(record + o), 0) << o;
  EXPECT_EQ(U32(record + 0x40), 0xEEEEEEEEu);
  EXPECT_EQ(U32(record + 0x44), 0xDEADBEEFu);
  EXPECT_EQ(U8(record + 0x48), 1);
  EXPECT_EQ(U8(record + 0x49), 0);
  // A name of 40 units fills the 64 bytes and stops there.
  const uint32_t long_name = Alloc(82);
  for (uint32_t i = 0; i < 40; ++i) PlaceU16(long_name + 2 * i, 'x');
  Call(ctx, base(), sub_820906A0, record, long_name, 1u, 0u, 0u);
  EXPECT_EQ(U16(record + 62), 'x');
  EXPECT_EQ(U32(record + 0x40), 0xEEEEEEEEu);

  const uint32_t entry = Alloc(44);
  for (uint32_t o = 0; o < 44; ++o) PlaceU8(entry + o, 0xEE);
  Call(ctx, base(), sub_82090650, entry);
  EXPECT_EQ(U32(entry + 4), 8u);
  EXPECT_EQ(U32(entry + 0x24), 0xFFFFFFFFu);
  EXPECT_EQ(U8(entry + 0x28), 0);
  EXPECT_EQ(U16(entry + 0x20), 0u);
  EXPECT_EQ(U16(entry + 0x22), 0xEEEEu);  // padding stays
  const uint32_t small = Alloc(16);
  Call(ctx, base(), sub_820905D8, small);
  EXPECT_EQ(U32(small + 12), 0xFFFFFFFFu);
  EXPECT_EQ(U32(small), 0u);
}

}  // namespace
