// Device routines over a stand-in device service that records its calls: device names cut to
// the shown length, the storage-change test on the device listener, the selector poll, and the
// preparation of a device-selection request.
#include <gtest/gtest.h>

#include <string>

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

constexpr uint32_t kLock = 0x82300300, kLockTable = 0x82300320;
constexpr uint32_t kNameLimit = 0x826B02B4;

class DeviceRoutinesTest : public KernelTest {
 protected:
  DeviceRoutinesTest() {
    PlaceU32(kLock, kLockTable);
    PlaceU32(kLockTable + 12, 0x82300500);
    PlaceU32(kLockTable + 16, 0x82300504);
    PlaceU32(0x82D40F10, kLock);
    context = Alloc(876);
    PlaceU32(0x82D40F00, context);
    PlaceU32(context + 800, Listener());
    PlaceU32(context + 804, Listener());
  }
  uint32_t Listener() {
    const uint32_t handle = Call(ctx, base(), sub_825AF9F8, 1u).u32();
    // Drop what a new listener starts with (the users signed in now).
    const uint32_t id = Alloc(4), param = Alloc(4);
    for (;;) {
      ctx.r3.u64 = handle;
      ctx.r4.u64 = 0;
      ctx.r5.u64 = id;
      ctx.r6.u64 = param;
      __imp__XNotifyGetNext(ctx, base());
      if (ctx.r3.u32 == 0) break;
    }
    return handle;
  }
  std::u16string Wide(uint32_t a) const {
    std::u16string s;
    for (uint32_t i = 0; U16(a + 2 * i); ++i) s += char16_t(U16(a + 2 * i));
    return s;
  }
  uint32_t Cell(uint32_t id) {
    const uint32_t a = Alloc(4);
    PlaceU32(a, id);
    return a;
  }

  uint32_t context = 0;
  CallOrder order;
  GuestDouble lock{0x82300500, order.Recorder("lock")};
  GuestDouble unlock{0x82300504, order.Recorder("unlock")};
};

TEST_F(DeviceRoutinesTest, DeviceNamesLongerThanTheLimitEndInDots) {
  struct Case {
    std::u16string name;
    int32_t limit;
    std::u16string shown;
  } cases[] = {
      {u"Memory Unit", 11, u"Memory Unit"},  // exactly the limit
      {u"Memory Unit", 10, u"Memory Uni..."},
      {u"Hard Drive", 40, u"Hard Drive"},
      {u"Hard Drive", 0, u"..."},
      // The dots would run past the caller's 28 characters: cut there.
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0", 26, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ."},
  };
  for (const Case& c : cases) {
    GuestDouble name(0x825AF1C0, [&](PPCContext& x, uint8_t* b) {
      for (size_t i = 0; i <= c.name.size(); ++i) {
        rex::StoreU16(b, x.r4.u32 + 2 * uint32_t(i), i < c.name.size() ? c.name[i] : 0);
      }
      SetResult(x, 0);
    });
    PlaceU32(kNameLimit, uint32_t(c.limit));
    const uint32_t out = Alloc(64);
    for (uint32_t i = 56; i < 64; ++i) PlaceU8(out + i, 0xEE);
    order.names.clear();
    EXPECT_EQ(Call(ctx, base(), sub_82095DF8, Cell(0x0A), out).u32(), out);
    EXPECT_EQ(Wide(out), c.shown) << c.limit;
    for (uint32_t i = 56; i < 64; ++i) EXPECT_EQ(U8(out + i), 0xEE);
    ASSERT_EQ(name.count(), 1u);
    EXPECT_EQ(name.calls()[0].u32(3), 0x0Au);
    EXPECT_EQ(name.calls()[0].u32(5), 28u);
    EXPECT_EQ(order.names, (std::vector<std::string>{"lock", "unlock"}));
  }
  // No device, or the service refuses: an empty name.
  GuestDouble refused(0x825AF1C0, [](PPCContext& x, uint8_t*) { SetResult(x, 1167); });
  const uint32_t out = Alloc(64);
  PlaceU16(out, 'x');
  Call(ctx, base(), sub_82095DF8, Cell(0), out);
  EXPECT_EQ(U16(out), 0);
  EXPECT_EQ(refused.count(), 0u);
  PlaceU16(out, 'x');
  Call(ctx, base(), sub_82095DF8, Cell(5), out);
  EXPECT_EQ(U16(out), 0);
}

TEST_F(DeviceRoutinesTest, AStorageChangeCountsWhenTheDeviceIsNoneOrGone) {
  struct Case {
    uint32_t notification, device, state, changed;
  } cases[] = {
      {11, 0, 0, 1},     // no selected device
      {11, 7, 1167, 1},  // the device is not available
      {11, 7, 0, 0},     // still there
      {9, 0, 0, 0},      // another notification
      {0, 0, 0, 0},      // none
  };
  const uint32_t listener = U32(context + 804);
  for (const Case& c : cases) {
    GuestDouble state(0x825AF1B0, [&](PPCContext& x, uint8_t*) { SetResult(x, c.state); });
    auto object = objects().Lookup<rex::kernel::XNotifyListener>(listener);
    ASSERT_TRUE(object.get());
    if (c.notification) object->Post(c.notification, 1);
    EXPECT_EQ(Call(ctx, base(), sub_82095F70, Cell(c.device)).u32(), c.changed)
        << c.notification << " " << c.device;
    if (c.notification == 11 && c.device != 0) {
      ASSERT_EQ(state.count(), 1u);
      EXPECT_EQ(state.calls()[0].u32(3), c.device);
    } else {
      EXPECT_EQ(state.count(), 0u);
    }
    // One call takes one notification.
    EXPECT_EQ(Call(ctx, base(), sub_82095F70, Cell(0)).u32(), 0u);
  }
}

TEST_F(DeviceRoutinesTest, TheSelectorPollWaitsForTheCallAndTheSystemInterface) {
  auto ui = objects().Lookup<rex::kernel::XNotifyListener>(U32(context + 800));
  ASSERT_TRUE(ui.get());
  uint32_t error = 0;
  GuestDouble extended(0x825AF7B8, [&](PPCContext& x, uint8_t*) { SetResult(x, error); });
  auto poll = [&] { return Call(ctx, base(), sub_82097140, 0u).u32(); };
  PlaceU32(context + 796, 0xCAFE);
  for (uint32_t o = 864; o < 876; o += 4) PlaceU32(context + o, 0x1111);

  PlaceU32(context + 828, 997);  // the call runs
  ui->Post(9, 1);
  EXPECT_EQ(poll(), 15u);
  EXPECT_EQ(U8(context + 808), 1);
  PlaceU32(context + 828, 0);  // done, but the interface is still shown
  EXPECT_EQ(poll(), 15u);
  EXPECT_EQ(extended.count(), 0u);
  ui->Post(9, 0);
  EXPECT_EQ(poll(), 0u);
  EXPECT_EQ(U8(context + 808), 0);
  EXPECT_EQ(extended.calls()[0].u32(3), context + 828);
  EXPECT_EQ(U32(context + 864), 0xCAFEu);
  EXPECT_EQ(U32(context + 868), 0x1111u);

  for (auto [e, answer] : {std::pair{1223u, 14u}, std::pair{5u, 1u}}) {
    error = e;
    for (uint32_t o = 864; o < 876; o += 4) PlaceU32(context + o, 0x1111);
    EXPECT_EQ(poll(), answer);
    for (uint32_t o = 864; o < 876; o += 4) EXPECT_EQ(U32(context + o), 0u);
  }
}

TEST_F(DeviceRoutinesTest, ASelectionRequestIsPreparedAndAdded) {
  const uint32_t queue = Alloc(16), table = 0x82300600;
  PlaceU32(queue, table);
  PlaceU32(table, 0x82300700);
  GuestDouble add(0x82300700);
  const uint32_t request = Alloc(64), triple = Alloc(12);
  for (uint32_t o = 0; o < 64; o += 4) PlaceU32(request + o, 0x99999999);
  PlaceU32(request + 4, queue);
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(triple + 4 * i, 0x10 + i);
  Call(ctx, base(), sub_8209A390, request, triple, uint64_t{0x123456789}, 0x201u, 0x301u);
  EXPECT_EQ(U8(request + 32), 1);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(request + 20 + 4 * i), 0x10 + i);
  EXPECT_EQ(U32(request + 36), 4u);
  EXPECT_EQ(U32(request + 12), 0u);
  EXPECT_EQ(U32(request + 40), 0xFFFFFFFFu);
  EXPECT_EQ(U32(request + 48), 0x1u);
  EXPECT_EQ(U32(request + 52), 0x23456789u);
  EXPECT_EQ(U8(request + 56), 1);
  EXPECT_EQ(U32(request + 16), 0x99999999u);
  ASSERT_EQ(add.count(), 1u);
  EXPECT_EQ(add.calls()[0].u32(3), queue);
  EXPECT_EQ(add.calls()[0].u32(4), request);
}

}  // namespace
