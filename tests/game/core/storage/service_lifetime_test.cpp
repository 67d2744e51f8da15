// Construction and shutdown of the storage service over stand-in provider objects that record
// their calls: the references taken and dropped, the globals, the storage context with its file
// slots and listeners, the worker's lock and thread; and the destructors' freeing rules.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kAllocator = 0x82400000, kProvider1 = 0x82400100, kProvider2 = 0x82400200,
                   kPlatformObject = 0x82400300, kLock = 0x82400400, kThread = 0x82400500,
                   kEstimator = 0x826B0860;
constexpr uint32_t kHook = 0x82400F00;

class ServiceLifetimeTest : public KernelTest {
 protected:
  ServiceLifetimeTest() {
    Object(kAllocator, "alloc", 4, [this](uint32_t slot, PPCContext& c, uint8_t*) {
      if (slot == 0) {
        sizes.push_back(c.r4.u32);
        tags.push_back({U32(c.r5.u32), U32(c.r5.u32 + 4), U32(U32(c.r5.u32 + 8)),
                        U32(U32(c.r5.u32 + 8) + 4), U32(U32(c.r5.u32 + 8) + 8)});
        SetResult(c, refuse == c.r4.u32 ? 0 : Alloc(c.r4.u32));
      }
      if (slot == 1) freed.push_back({c.r4.u32, c.r5.u32});
    });
    Object(kProvider1, "p1", 3, [](uint32_t slot, PPCContext& c, uint8_t*) {
      if (slot == 0) SetResult(c, kThread);
    });
    Object(kProvider2, "p2", 3, [](uint32_t slot, PPCContext& c, uint8_t*) {
      if (slot == 0) SetResult(c, kPlatformObject);
    });
    Object(kPlatformObject, "object", 5, [](uint32_t slot, PPCContext& c, uint8_t*) {
      if (slot == 0) SetResult(c, kLock);
    });
    Object(kLock, "lock", 5);
    Object(kThread, "thread", 8, [this](uint32_t slot, PPCContext& c, uint8_t* b) {
      thread_args.push_back({slot, c.r4.u32});
      if (slot == 7) stop_at_value.push_back(rex::LoadU8(b, 0x82D40F09));
    });
    Object(kEstimator, "estimator", 1);
    // The context's class table: its deleting destructor.
    PlaceU32(0x8207C0C0, 0x82096240);

    platform = Alloc(20);
    for (uint32_t i = 0; i < 5; ++i) {
      PlaceU32(platform + 4 * i,
               std::vector<uint32_t>{kAllocator, kProvider1, kProvider2, kHook, 0x55}[i]);
    }
    PlaceU32(0x82D40EF4, kAllocator);
    service = Alloc(32);
    for (uint32_t o = 0; o < 32; o += 4) PlaceU32(service + o, 0xDDDDDDDD);
    for (uint32_t o = 0; o < 156; o += 4) PlaceU32(0x82D40F34 + o, 0xEEEEEEEE);
    for (uint32_t o = 0; o < 416; o += 4) PlaceU32(0x826B06C0 + o, 0xEEEEEEEE);
    PlaceU8(0x82D40F09, 1);
  }

  // An object whose table's slots are doubles named "<name>.<slot>".
  void Object(uint32_t object, const std::string& name, uint32_t slots,
              std::function<void(uint32_t, PPCContext&, uint8_t*)> act = nullptr) {
    const uint32_t table = object + 0x40;
    PlaceU32(object, table);
    for (uint32_t s = 0; s < slots; ++s) {
      const uint32_t fn = object + 0x80 + 4 * s;
      PlaceU32(table + 4 * s, fn);
      doubles.push_back(std::make_unique<GuestDouble>(
          fn, order.Recorder(name + "." + std::to_string(s), [act, s](PPCContext& c, uint8_t* b) {
            if (act) act(s, c, b);
          })));
    }
  }
  uint32_t Construct() { return Call(ctx, base(), sub_82095480, service, platform).u32(); }

  CallOrder order;
  std::vector<std::unique_ptr<GuestDouble>> doubles;
  std::vector<uint32_t> sizes;
  std::vector<std::vector<uint32_t>> tags;
  std::vector<std::pair<uint32_t, uint32_t>> freed, thread_args;
  std::vector<uint8_t> stop_at_value;
  uint32_t refuse = 0;
  uint32_t platform = 0, service = 0;
};

TEST_F(ServiceLifetimeTest, ConstructionBuildsTheContextTheLockAndStartsTheWorker) {
  EXPECT_EQ(Construct(), service);
  EXPECT_EQ(order.names, (std::vector<std::string>{"alloc.2", "p2.1", "p1.1", "p2.0", "alloc.0",
                                                   "object.0", "p1.0", "thread.3", "thread.7",
                                                   "thread.4", "lock.3", "lock.4", "estimator.0"}));
  EXPECT_EQ(U32(service), 0x8207C020u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(U32(service + 4 + 4 * i), U32(platform + 4 * i));
  EXPECT_EQ(U32(service + 0x18), kPlatformObject);
  EXPECT_EQ(U32(service + 0x1C), 1u);
  EXPECT_EQ(U32(0x82D40EFC), kHook);
  EXPECT_EQ(U32(0x82D40F30), 0x55u + 3000);
  EXPECT_EQ(U8(0x82D40F09), 0);
  for (uint32_t o = 0; o < 156; o += 4) EXPECT_EQ(U32(0x82D40F34 + o), 0u);
  for (uint32_t o = 0; o < 416; o += 4) EXPECT_EQ(U32(0x826B06C0 + o), 0u);
  EXPECT_EQ(U32(0x82D40F10), kLock);
  EXPECT_EQ(U32(0x82D40F0C), kThread);
  EXPECT_EQ(thread_args,
            (std::vector<std::pair<uint32_t, uint32_t>>{{3, 0x400}, {7, 0}, {4, 0x820957E0}}));
  ASSERT_EQ(sizes, std::vector<uint32_t>{876});
  EXPECT_EQ(tags[0], (std::vector<uint32_t>{2, 0, 1, 0, 0}));

  const uint32_t context = U32(0x82D40F00);
  ASSERT_NE(context, 0u);
  EXPECT_EQ(U32(context), 0x8207C0C0u);
  EXPECT_EQ(U8(context + 4), 0);
  EXPECT_EQ(U32(context + 8), 0xFFFFFFFFu);
  for (uint32_t slot : {12u, 64u, 116u}) {
    EXPECT_EQ(U32(context + slot), 0x8207C0B8u);
    EXPECT_EQ(U32(context + slot + 4), 0x524D4306u);
    EXPECT_EQ(U32(context + slot + 0x28), 1u);
    EXPECT_EQ(U8(context + slot + 0x2C), 0);
  }
  EXPECT_EQ(U32(context + 0x32C), 0xFFFFFFFFu);
  EXPECT_EQ(U32(context + 0x330), 0xFFFFFFFFu);
  EXPECT_NE(U32(context + 0x320), 0xFFFFFFFFu);
  EXPECT_NE(U32(context + 0x324), 0xFFFFFFFFu);
  EXPECT_NE(U32(context + 0x320), U32(context + 0x324));
  EXPECT_EQ(U32(kEstimator + 4), context);
  EXPECT_EQ(U32(kEstimator + 0x14), kLock);
  EXPECT_EQ(U32(kEstimator + 0x20), 0x1000u);
}

TEST_F(ServiceLifetimeTest, ShutdownStopsTheWorkerUnderTheLockAndFreesEverything) {
  Construct();
  const uint32_t context = U32(0x82D40F00);
  const uint32_t listeners[] = {U32(context + 0x320), U32(context + 0x324)};
  order.names.clear();
  thread_args.clear();
  EXPECT_EQ(Call(ctx, base(), sub_82095690, service, 1u).u32(), service);
  EXPECT_EQ(order.names, (std::vector<std::string>{"lock.3", "thread.7", "lock.4", "thread.5",
                                                   "thread.2", "lock.2", "alloc.1", "object.2",
                                                   "p1.2", "p2.2", "alloc.3", "alloc.1"}));
  EXPECT_EQ(stop_at_value.back(), 1);
  ASSERT_EQ(thread_args.size(), 3u);
  EXPECT_EQ(thread_args[0], (std::pair<uint32_t, uint32_t>{7, 2}));
  EXPECT_EQ(thread_args[1], (std::pair<uint32_t, uint32_t>{5, 0}));
  EXPECT_EQ(freed, (std::vector<std::pair<uint32_t, uint32_t>>{{context, 876}, {service, 32}}));
  EXPECT_EQ(U32(context), 0x8207C0B4u);
  EXPECT_EQ(U32(context + 0x320), 0xFFFFFFFFu);
  EXPECT_EQ(U32(context + 0x324), 0xFFFFFFFFu);
  // The listeners were closed: closing them again fails.
  for (uint32_t handle : listeners) EXPECT_EQ(Call(ctx, base(), sub_825AED30, handle).u32(), 0u);
  EXPECT_EQ(U32(service), 0x8207C0D0u);
}

TEST_F(ServiceLifetimeTest, ARefusedContextLeavesItsWordZeroAndTheShutdownSkipsIt) {
  refuse = 876;
  Construct();
  EXPECT_EQ(U32(0x82D40F00), 0u);
  EXPECT_EQ(U32(kEstimator + 4), 0u);
  Call(ctx, base(), sub_82095690, service, 0u);
  EXPECT_TRUE(freed.empty());  // flags 0 keep the service too
}

TEST_F(ServiceLifetimeTest, DeletingDestructorsFreeOnlyWhenAsked) {
  GuestDouble operator_delete(0x8259E7C0);
  // The context with listeners never created: nothing is closed.
  GuestDouble close(0x825AED30);
  const uint32_t context = Alloc(876);
  PlaceU32(context + 0x320, 0xFFFFFFFF);
  PlaceU32(context + 0x324, 0xFFFFFFFF);
  EXPECT_EQ(Call(ctx, base(), sub_82096240, context, 0u).u32(), context);
  EXPECT_EQ(close.count(), 0u);
  EXPECT_TRUE(freed.empty());
  PlaceU32(context + 0x324, 0x1234);
  Call(ctx, base(), sub_82096240, context, 1u);
  ASSERT_EQ(close.count(), 1u);
  EXPECT_EQ(close.calls()[0].u32(3), 0x1234u);
  EXPECT_EQ(freed.back(), (std::pair<uint32_t, uint32_t>{context, 876}));

  const uint32_t object = Alloc(8);
  struct Case {
    PPCFunc* destroy;
    uint32_t table;
    uint32_t allocator_size;  // 0: freed with operator delete
  } cases[] = {{sub_82096000, 0x8207C0B4, 4},
               {sub_8209F6C0, 0x8207C0D0, 32},
               {sub_82091108, 0x8207BFA4, 0},
               {sub_820953F0, 0x8207BFA8, 0}};
  for (const Case& c : cases) {
    PlaceU32(object + 0x18, kPlatformObject);
    PlaceU32(object + 0x04, kAllocator);
    PlaceU32(object + 0x08, kProvider1);
    PlaceU32(object + 0x0C, kProvider2);
    freed.clear();
    const size_t deletes = operator_delete.count();
    EXPECT_EQ(Call(ctx, base(), c.destroy, object, 0u).u32(), object);
    EXPECT_EQ(U32(object), c.table);
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(operator_delete.count(), deletes);
    Call(ctx, base(), c.destroy, object, 1u);
    if (c.allocator_size) {
      EXPECT_EQ(freed, (std::vector<std::pair<uint32_t, uint32_t>>{{object, c.allocator_size}}));
    } else {
      EXPECT_EQ(operator_delete.count(), deletes + 1);
      EXPECT_EQ(operator_delete.calls().back().u32(3), object);
    }
  }
}

}  // namespace
