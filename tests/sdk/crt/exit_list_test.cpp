// atexit and the exit walk: registration order, reverse running order, functions registered
// during the walk, empty slots, a list that moves when full and one that cannot grow.
#include "sdk/crt/exit_list.h"

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::crt::kExitListBeginWord;
using morvane::crt::kExitListEndWord;
using morvane::crt::RunExitList;
using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kFirst = 0x825C6700;
constexpr uint32_t kSecond = 0x825C6730;
constexpr uint32_t kThird = 0x825C6758;
constexpr uint32_t kFourth = 0x825C67B0;

class ExitListTest : public GuestTest {
 protected:
  int32_t Register(uint32_t function) {
    return rex::ppc::Call(ctx, base(), sub_8259E020, function).s32();
  }
  std::vector<uint32_t> Entries() {
    std::vector<uint32_t> out;
    const uint32_t begin = U32(kExitListBeginWord), end = U32(kExitListEndWord);
    for (uint32_t a = begin; a < end; a += 4) out.push_back(U32(a));
    return out;
  }
};

TEST_F(ExitListTest, EntriesKeepRegistrationOrderAndRunLastRegisteredFirst) {
  CallOrder order;
  GuestDouble first(kFirst, order.Recorder("first"));
  GuestDouble second(kSecond, order.Recorder("second"));
  GuestDouble third(kThird, order.Recorder("third"));

  EXPECT_EQ(Register(kFirst), 0);
  EXPECT_EQ(Register(kSecond), 0);
  EXPECT_EQ(Register(kThird), 0);
  EXPECT_NE(U32(kExitListBeginWord), 0u);
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{kFirst, kSecond, kThird}));
  EXPECT_TRUE(order.names.empty());

  RunExitList(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(U32(kExitListEndWord), U32(kExitListBeginWord));
  // Each exit function is called once, without arguments that matter and from the walk.
  EXPECT_EQ(first.count() + second.count() + third.count(), 3u);

  RunExitList(ctx, base());  // a second walk finds nothing left
  EXPECT_EQ(order.names.size(), 3u);
}

TEST_F(ExitListTest, FunctionRegisteredDuringTheWalkRunsNext) {
  CallOrder order;
  GuestDouble first(kFirst, order.Recorder("first"));
  GuestDouble fourth(kFourth, order.Recorder("fourth"));
  GuestDouble second(kSecond, order.Recorder("second", [](PPCContext& c, uint8_t* b) {
    // Registration takes the exit lock again on the walking thread.
    EXPECT_EQ(rex::ppc::Call(c, b, sub_8259E020, kFourth).s32(), 0);
  }));
  Register(kFirst);
  Register(kSecond);
  RunExitList(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"second", "fourth", "first"}));
}

// A list the runtime made elsewhere (not a block of the heap), with an empty slot: the walk
// skips the slot; a registration moves the entries to a heap block first.
TEST_F(ExitListTest, ForeignListWithEmptySlotMovesOnRegistrationAndSkipsTheSlot) {
  constexpr uint32_t kForeign = 0x82D47000;
  PlaceU32(kForeign, kFirst);
  PlaceU32(kForeign + 4, 0);
  PlaceU32(kForeign + 8, kSecond);
  PlaceU32(kExitListBeginWord, kForeign);
  PlaceU32(kExitListEndWord, kForeign + 12);

  CallOrder order;
  GuestDouble first(kFirst, order.Recorder("first"));
  GuestDouble second(kSecond, order.Recorder("second"));
  GuestDouble third(kThird, order.Recorder("third"));
  EXPECT_EQ(Register(kThird), 0);
  EXPECT_NE(U32(kExitListBeginWord), kForeign);
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{kFirst, 0, kSecond, kThird}));

  RunExitList(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"third", "second", "first"}));
}

TEST_F(ExitListTest, FullListMovesToALargerBlockAndFreesTheOldOne) {
  GuestDouble first(kFirst);
  GuestDouble second(kSecond);
  std::vector<uint32_t> expected;
  for (int k = 0; k < 100; ++k) {
    const uint32_t function = k % 3 == 0 ? kSecond : kFirst;
    ASSERT_EQ(Register(function), 0) << k;
    expected.push_back(function);
  }
  EXPECT_EQ(Entries(), expected);

  // The next registration that finds the list full frees the block it leaves.
  const uint32_t old_block = U32(kExitListBeginWord);
  GuestDouble free_double(0x8259EFD8);
  uint32_t registered = 0;
  while (U32(kExitListBeginWord) == old_block) {
    ASSERT_EQ(Register(kFirst), 0);
    expected.push_back(kFirst);
    ASSERT_LT(++registered, 1000u);
  }
  ASSERT_EQ(free_double.count(), 1u);
  EXPECT_EQ(free_double.calls()[0].u32(3), old_block);
  EXPECT_EQ(Entries(), expected);

  RunExitList(ctx, base());
  EXPECT_EQ(first.count() + second.count(), expected.size());
  EXPECT_EQ(second.count(), 34u);
}

TEST_F(ExitListTest, RegistrationThatCannotGrowTheListAnswersMinusOneAndKeepsTheList) {
  // No list yet, and the heap has nothing to give: the words stay as they were.
  GuestDouble malloc_double(0x8259EF10, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  EXPECT_EQ(Register(kFirst), -1);
  EXPECT_EQ(malloc_double.calls().at(0).u32(3), 32u * 4);
  EXPECT_EQ(U32(kExitListBeginWord), 0u);
  EXPECT_EQ(U32(kExitListEndWord), 0u);

  // A full foreign list keeps its entries when the larger block is refused.
  constexpr uint32_t kForeign = 0x82D47000;
  PlaceU32(kForeign, kFirst);
  PlaceU32(kForeign + 4, kSecond);
  PlaceU32(kExitListBeginWord, kForeign);
  PlaceU32(kExitListEndWord, kForeign + 8);
  EXPECT_EQ(Register(kThird), -1);
  EXPECT_EQ(U32(kExitListBeginWord), kForeign);
  EXPECT_EQ(U32(kExitListEndWord), kForeign + 8);
  EXPECT_EQ(Entries(), (std::vector<uint32_t>{kFirst, kSecond}));
}

}  // namespace
