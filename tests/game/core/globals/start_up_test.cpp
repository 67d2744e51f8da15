// Start-up and exit of the guest program: the start routine's walk of the two initialiser
// tables, the entry point's order (initialisers, main, exit list) and the array iterator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "sdk/crt/exit_list.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kFloatSetUpWord = 0x826AE720;
constexpr uint32_t kCTable = 0x825E08DC;
constexpr uint32_t kStaticTable = 0x825E0010;
constexpr uint32_t kStaticSlots = 562;
constexpr uint32_t kEntryPoint = 0x825B0500;
constexpr uint32_t kMain = 0x820A3AF0;

// Guest functions that stand in for the runtime's set-up, initialisers and exit destructors.
constexpr uint32_t kFloatSetUp = 0x825C01B8;
constexpr uint32_t kCInitA = 0x825C01C8, kCInitB = 0x825C01D8;
constexpr uint32_t kInitX = 0x825C0268, kInitY = 0x825C0298, kInitZ = 0x825C02C8;
constexpr uint32_t kExitA = 0x825C66F8, kExitB = 0x825C6700, kExitC = 0x825C67B0;

class StartUpTest : public GuestTest {
 protected:
  StartUpTest() {
    // Every slot of the big table skipped unless a test fills it.
    for (uint32_t k = 0; k < kStaticSlots; ++k) PlaceU32(kStaticTable + 4 * k, 0xFFFFFFFF);
    for (uint32_t k = 0; k < 3; ++k) PlaceU32(kCTable + 4 * k, 0);
    PlaceU32(kFloatSetUpWord, 0);
    PlaceU32(morvane::crt::kExitListBeginWord, 0);
    PlaceU32(morvane::crt::kExitListEndWord, 0);
  }

  GuestDouble::Action Answer(const std::string& name, uint32_t r3) {
    return order.Recorder(name, [r3](PPCContext& c, uint8_t*) { SetResult(c, r3); });
  }

  CallOrder order;
};

TEST_F(StartUpTest, StartRoutineRunsEverySlotInOrderAndSkipsEmptyOnes) {
  GuestDouble set_up(kFloatSetUp, order.Recorder("float set-up"));
  GuestDouble c_a(kCInitA, Answer("C a", 0));
  GuestDouble c_b(kCInitB, Answer("C b", 0));
  GuestDouble x(kInitX, Answer("x", 7));  // a static initialiser's result is not looked at
  GuestDouble y(kInitY, order.Recorder("y"));
  GuestDouble z(kInitZ, order.Recorder("z"));
  PlaceU32(kFloatSetUpWord, kFloatSetUp);
  PlaceU32(kCTable + 0, kCInitA);
  PlaceU32(kCTable + 8, kCInitB);  // the slot between them holds 0
  PlaceU32(kStaticTable + 0, kInitX);
  PlaceU32(kStaticTable + 8, 0);
  PlaceU32(kStaticTable + 12, kInitY);
  PlaceU32(kStaticTable + 16, kInitX);
  PlaceU32(kStaticTable + 4 * (kStaticSlots - 1), kInitZ);
  PlaceU32(kStaticTable + 4 * kStaticSlots, kInitY);  // past the table: not a slot

  EXPECT_EQ(rex::ppc::Call(ctx, base(), sub_825B4BE8).u32(), 0u);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"float set-up", "C a", "C b", "x", "y", "x", "z"}));
  ASSERT_EQ(set_up.count(), 1u);
  EXPECT_EQ(set_up.calls()[0].u32(3), 1u);
}

TEST_F(StartUpTest, FailingCInitialiserStopsTheStartBeforeTheStaticTable) {
  GuestDouble c_a(kCInitA, Answer("C a", 0xC0000017));
  GuestDouble c_b(kCInitB, Answer("C b", 0));
  GuestDouble x(kInitX, order.Recorder("x"));
  PlaceU32(kCTable + 0, kCInitA);  // no float set-up: its word is 0
  PlaceU32(kCTable + 4, kCInitB);
  PlaceU32(kStaticTable, kInitX);

  EXPECT_EQ(rex::ppc::Call(ctx, base(), sub_825B4BE8).u32(), 0xC0000017u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"C a"}));
}

// The entry point, reached as the runtime's module launch reaches it (a guest address looked up
// in the function table): initialisers, main, then the exit list last registered first, with a
// destructor registered during the walk running next.
TEST_F(StartUpTest, EntryRunsInitialisersThenMainThenTheExitListInReverse) {
  auto registers = [&](const std::string& name, uint32_t destructor) {
    return order.Recorder(name, [destructor](PPCContext& c, uint8_t* b) {
      rex::ppc::Call(c, b, sub_8259E020, destructor);
    });
  };
  GuestDouble x(kInitX, registers("x", kExitA));
  GuestDouble y(kInitY, registers("y", kExitB));
  GuestDouble main(kMain, order.Recorder("main"));
  GuestDouble exit_a(kExitA, order.Recorder("exit a"));
  GuestDouble exit_b(kExitB, registers("exit b", kExitC));
  GuestDouble exit_c(kExitC, order.Recorder("exit c"));
  PlaceU32(kStaticTable, kInitX);
  PlaceU32(kStaticTable + 4, kInitY);

  rex::ppc::CallAddress(ctx, base(), kEntryPoint);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"x", "y", "main", "exit b", "exit c", "exit a"}));
  ASSERT_EQ(main.count(), 1u);
  EXPECT_EQ(main.calls()[0].u32(3), 0u);  // no arguments
  EXPECT_EQ(main.calls()[0].u32(4), 0u);
}

TEST_F(StartUpTest, EntryEndsWithoutMainOrExitWalkWhenACInitialiserFails) {
  GuestDouble c_a(kCInitA, Answer("C a", 1));
  GuestDouble main(kMain, order.Recorder("main"));
  GuestDouble exit_a(kExitA, order.Recorder("exit a"));
  PlaceU32(kCTable, kCInitA);
  rex::ppc::Call(ctx, base(), sub_8259E020, kExitA);

  rex::ppc::CallAddress(ctx, base(), kEntryPoint);
  EXPECT_EQ(order.names, (std::vector<std::string>{"C a"}));
}

TEST_F(StartUpTest, ArrayIteratorCallsOncePerElementInAscendingOrder) {
  struct Case {
    int32_t count;
    uint32_t size;
    std::vector<uint32_t> offsets;
  };
  const Case cases[] = {
      {3, 16, {0, 16, 32}}, {1, 1792, {0}}, {0, 16, {}}, {-1, 16, {}}, {INT32_MIN, 4, {}},
  };
  constexpr uint32_t kArray = 0x82A50BF0;
  for (const Case& c : cases) {
    GuestDouble element(kExitA);
    rex::ppc::Call(ctx, base(), sub_82097220, kArray, c.size, c.count, kExitA);
    std::vector<uint32_t> seen;
    for (const auto& call : element.calls()) seen.push_back(call.u32(3) - kArray);
    EXPECT_EQ(seen, c.offsets) << "count " << c.count;
  }
}

}  // namespace
