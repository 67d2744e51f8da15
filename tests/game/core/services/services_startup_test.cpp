// System services start-up: the function table installed once with its old contents kept, the
// bring-up order on the storage manager, the settings block, the 32-byte constructor and the
// memory service's deleting destructor.
#include <gtest/gtest.h>

#include <cstdint>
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

class ServicesStartupTest : public GuestTest {};

TEST_F(ServicesStartupTest, FunctionTableInstalledOnce) {
  constexpr uint32_t kTable = 0x82D1332C;
  PlaceU32(0x82D2AE34, 0);
  for (uint32_t k = 0; k < 11; ++k) PlaceU32(kTable + 4 * k, 0x82700000 + k);
  EXPECT_EQ(Call(ctx, base(), sub_8236B4E8).u32(), 1u);
  const uint32_t installed[11] = {0x82362910, 0x82362680, 0x82362750, 0x82362780,
                                  0x823627D0, 0x82103ED8, 0x82362820, 0x82362860,
                                  0x82362880, 0x82103ED8, 0x82362970};
  for (uint32_t k = 0; k < 11; ++k) {
    EXPECT_EQ(U32(kTable + 4 * k), installed[k]) << k;
    EXPECT_EQ(U32(0x82D2A938 + 4 * k), 0x82700000 + k) << k;
  }
  EXPECT_EQ(U32(0x82D2AE34), 1u);
  PlaceU32(kTable, 0x82777777);
  EXPECT_EQ(Call(ctx, base(), sub_8236B4E8).u32(), 0u);
  EXPECT_EQ(U32(kTable), 0x82777777u);
  EXPECT_EQ(U32(0x82D2A938), 0x82700000u);
}

TEST_F(ServicesStartupTest, BringUpInOrder) {
  const uint32_t manager = Alloc(33000);
  const uint32_t table = Alloc(96);
  PlaceU32(manager, table);
  PlaceU32(table + 88, 0x82500080);
  PlaceU32(table + 92, 0x82500090);
  PlaceU32(0x82D2AE44, 0x40001234);
  CallOrder order;
  GuestDouble before(0x82500080, order.Recorder("before"));
  GuestDouble channels(0x824248C8, order.Recorder("channels"));
  GuestDouble main_thread(0x82423A28, order.Recorder("main thread"));
  GuestDouble ticks(0x824240F8, order.Recorder("ticks"));
  GuestDouble settings(0x82423FF0, order.Recorder("settings"));
  GuestDouble after(0x82500090, order.Recorder("after"));
  GuestDouble copy(0x8259D2A0, order.Recorder("copy", [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < c.r5.u32; ++i) {
      rex::StoreU8(b, c.r3.u32 + i, rex::LoadU8(b, c.r4.u32 + i));
    }
    SetResult(c, c.r3.u32);
  }));
  PlaceBytes(0x82010E58, "EN", 2);
  Call(ctx, base(), sub_82362D40, manager);
  EXPECT_EQ(order.names, (std::vector<std::string>{"before", "channels", "main thread", "ticks",
                                                   "settings", "after", "copy"}));
  EXPECT_EQ(before.calls()[0].u32(3), manager);
  EXPECT_EQ(after.calls()[0].u32(3), manager);
  EXPECT_EQ(ticks.calls()[0].u32(3), 100u);
  EXPECT_EQ(copy.calls()[0].u32(3), manager + 152);
  EXPECT_EQ(copy.calls()[0].u32(4), 0x82010E58u);
  EXPECT_EQ(copy.calls()[0].u32(5), 2u);
  EXPECT_EQ(U32(0x82D2AE40), 0x82697B94u);
  EXPECT_EQ(U32(0x82D2AE44), 0u);
  EXPECT_EQ(U32(manager + 32980), 1u);
  EXPECT_EQ(U8(manager + 152), 'E');
}

TEST_F(ServicesStartupTest, SettingsBlockAndSmallObjects) {
  for (uint32_t i = 0; i < 8; ++i) PlaceU8(0x826A1C08 + i, 0x10 + i);
  for (uint32_t i = 0; i < 12; ++i) PlaceU8(0x82053E50 + i, 0x40 + i);
  PlaceU32(0x82D39638 + 20, 0xEEEEEEEE);
  Call(ctx, base(), sub_82423FF0);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U8(0x82D39638 + i), 0x10 + i);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(U8(0x82D39638 + 8 + i), 0x40 + i);
  EXPECT_EQ(U32(0x82D39638 + 20), 0xEEEEEEEEu);

  const uint32_t object = Alloc(40);
  for (uint32_t i = 0; i < 40; ++i) PlaceU8(object + i, 0xDB);
  EXPECT_EQ(Call(ctx, base(), sub_82423990, object).u32(), object);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(U8(object + i), 0) << i;
  EXPECT_EQ(U8(object + 32), 0xDB);

  CallOrder order;
  GuestDouble allocator(0x82347860, order.Recorder("allocator"));
  GuestDouble heap(0x82401918, order.Recorder("heap"));
  GuestDouble release(0x8259E7C0, order.Recorder("delete"));
  for (uint32_t flags : {0u, 1u}) {
    order.names.clear();
    EXPECT_EQ(Call(ctx, base(), sub_8236B6C8, object, flags).u32(), object);
    EXPECT_EQ(U32(object), 0x8204698Cu);
    EXPECT_EQ(allocator.calls().back().u32(3), object + 4);
    EXPECT_EQ(heap.calls().back().u32(3), object + 12);
    std::vector<std::string> expected = {"allocator", "heap"};
    if (flags) expected.push_back("delete");
    EXPECT_EQ(order.names, expected);
  }
}

}  // namespace
