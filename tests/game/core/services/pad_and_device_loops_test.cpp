// The per-frame pad poll over bound records, the file device worker serving pending slots and
// sleeping on its request event, and the byte arena with its accessors.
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

class PadAndDeviceLoopsTest : public GuestTest {};

TEST_F(PadAndDeviceLoopsTest, PadPollUpdatesBoundRecordsAfterTheQuery) {
  constexpr uint32_t kUpdate = 0x82500004;
  const uint32_t table = Alloc(120);
  const uint32_t class_table = Alloc(16);
  PlaceU32(class_table + 4, kUpdate);
  const uint32_t record = Alloc(220);
  PlaceU32(record, class_table);
  for (uint32_t p = 0; p < 4; ++p) PlaceU32(table + 96 + 4 * p, p == 1 ? record : 0);
  CallOrder order;
  GuestDouble query(0x82360D70, order.Recorder("query"));
  GuestDouble update(kUpdate, order.Recorder("update"));
  Call(ctx, base(), sub_8236AAD8, table);
  EXPECT_EQ(order.names, (std::vector<std::string>{"query", "update"}));
  EXPECT_EQ(query.calls()[0].u32(3), table);
  EXPECT_EQ(update.calls()[0].u32(3), record);
}

struct WorkerStopped {};

TEST_F(PadAndDeviceLoopsTest, DeviceWorkerServesPendingSlotsAndSleeps) {
  const uint32_t device = Alloc(304);
  PlaceU32(device + 272, 0xE1E1);
  // Two pending slots, then none, then one more after the event, then the test ends the loop.
  std::vector<uint32_t> next = {0x40001000, 0x40002000, 0, 0x40003000, 0};
  size_t at = 0;
  GuestDouble pending(0x82360468, [&](PPCContext& c, uint8_t*) { SetResult(c, next[at++]); });
  GuestDouble step(0x823602F8);
  int waits = 0;
  GuestDouble wait(0x825AFD00, [&](PPCContext& c, uint8_t*) {
    if (++waits == 2) throw WorkerStopped{};
    SetResult(c, 0);
  });
  EXPECT_THROW(Call(ctx, base(), sub_8236A580, device), WorkerStopped);
  ASSERT_EQ(step.count(), 3u);
  EXPECT_EQ(step.calls()[0].u32(3), 0x40001000u);
  EXPECT_EQ(step.calls()[2].u32(3), 0x40003000u);
  EXPECT_EQ(pending.calls()[0].u32(3), device);
  EXPECT_EQ(wait.calls()[0].u32(3), 0xE1E1u);
  EXPECT_EQ(wait.calls()[0].u32(4), 0xFFFFFFFFu);
}

TEST_F(PadAndDeviceLoopsTest, ByteArenaAndAccessors) {
  const uint32_t arena = Alloc(12 + 64);
  PlaceU32(arena + 4, 64);
  PlaceU32(arena + 8, 64);
  EXPECT_EQ(Call(ctx, base(), sub_824249F8, arena).u32(), arena + 12);
  EXPECT_EQ(Call(ctx, base(), sub_824249D8, arena, 16u).u32(), arena + 12);
  EXPECT_EQ(Call(ctx, base(), sub_824249D8, arena, 16u).u32(), arena + 28);
  EXPECT_EQ(Call(ctx, base(), sub_82424A38, arena).u32(), 32u);
  EXPECT_EQ(U32(arena + 8), 32u);

  const uint32_t words = Alloc(16);
  PlaceU32(words + 4, 0x00000100);
  const uint32_t object = Alloc(4);
  PlaceU32(object, words);
  for (uint32_t offset : {4u, 5u, 6u, 7u}) {
    EXPECT_EQ(Call(ctx, base(), sub_82424A48, object, offset).u32(), 1u) << offset;
  }
  for (uint32_t offset : {0u, 3u, 8u}) {
    EXPECT_EQ(Call(ctx, base(), sub_82424A48, object, offset).u32(), 0u) << offset;
  }
  EXPECT_EQ(Call(ctx, base(), sub_824249B0, words + 4).u32(), 0x100u);
  EXPECT_EQ(Call(ctx, base(), sub_82424A70, 0x40000000u).u32(), 0x40000008u);
  EXPECT_EQ(Call(ctx, base(), sub_82424A78, 0x40000000u).u32(), 0x3FFFFFF8u);
}

}  // namespace
