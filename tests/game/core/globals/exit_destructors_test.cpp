// Exit destructors of the game's globals: class tables put back, blocks freed and heaps torn
// down in their order, the string reference released, and the order of a registered group at
// the exit walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "sdk/crt/exit_list.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::FillVolatileRegisters;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kJunkWord = 0x5EEDF00D;

class ExitDestructorsTest : public GuestTest {
 protected:
  void Run(PPCFunc* destructor) {
    FillVolatileRegisters(ctx);
    destructor(ctx, base());
  }
};

// Only the object's class table word changes; the words around it stay.
TEST_F(ExitDestructorsTest, ClassTableWordsGoBackToTheBaseClass) {
  struct Case {
    PPCFunc* destructor;
    uint32_t object, table;
  };
  const Case cases[] = {{sub_825C6700, 0x826B0860, 0x8207BFA8},
                        {sub_825C6730, 0x82D41170, 0x8207BFA4},
                        {sub_825C67B0, 0x825F0F68, 0x82029854},
                        {sub_825C6870, 0x825F11B0, 0x82029814}};
  for (const Case& c : cases) {
    for (uint32_t a = c.object - 4; a <= c.object + 4; a += 4) PlaceU32(a, kJunkWord);
    Run(c.destructor);
    EXPECT_EQ(U32(c.object), c.table) << std::hex << c.object;
    EXPECT_EQ(U32(c.object - 4), kJunkWord);
    EXPECT_EQ(U32(c.object + 4), kJunkWord);
  }
}

TEST_F(ExitDestructorsTest, EmptyDestructorsReturnAtOnce) {
  PPCFunc* const empty[] = {sub_825C66F8, sub_825C67C8, sub_825C67D0, sub_825C67D8, sub_825C67E8,
                            sub_825C67F0, sub_825C67F8, sub_825C6800, sub_825C6810, sub_825C6818,
                            sub_825C6828, sub_825C6838, sub_825C6840, sub_825C6850, sub_825C6888,
                            sub_825C6890, sub_825C68A0, sub_825C68B8, sub_825C68E8, sub_825C6A80,
                            sub_825C6B68};
  for (PPCFunc* destructor : empty) Run(destructor);
  EXPECT_EQ(ctx.r1.u32, stack_top());
}

// The two start-up blocks are freed with attribute 0, the one in 0x82A4894C first.
TEST_F(ExitDestructorsTest, StartUpBlocksAreFreedSecondFirst) {
  PlaceU32(0x82A48948, 0x40010000);
  PlaceU32(0x82A4894C, 0x40020000);
  GuestDouble release(0x821FE818);
  Run(sub_825C6758);
  ASSERT_EQ(release.count(), 2u);
  EXPECT_EQ(release.calls()[0].u32(3), 0x40020000u);
  EXPECT_EQ(release.calls()[1].u32(3), 0x40010000u);
  for (const auto& call : release.calls()) EXPECT_EQ(call.u32(4), 0u);
  EXPECT_EQ(U32(0x82A48948), 0x40010000u);
  EXPECT_EQ(U32(0x82A4894C), 0x40020000u);
}

TEST_F(ExitDestructorsTest, HeapStatesAndBuffersAreTornDownInOrder) {
  struct Case {
    PPCFunc* destructor;
    uint32_t callee;
    std::vector<uint32_t> arguments;
  };
  const Case cases[] = {{sub_825C68C0, 0x82401918, {0x82A49328}},
                        {sub_825C68F8, 0x82401918, {0x82A53394}},
                        {sub_825C6908, 0x82401918, {0x82A550B8}},
                        {sub_825C69A0, 0x82401918, {0x82D2B3A8, 0x82D2AE90}},
                        {sub_825C6A38, 0x8244F0F8, {0x82D3A1B0}}};
  for (const Case& c : cases) {
    GuestDouble callee(c.callee);
    Run(c.destructor);
    std::vector<uint32_t> seen;
    for (const auto& call : callee.calls()) seen.push_back(call.u32(3));
    EXPECT_EQ(seen, c.arguments) << std::hex << c.arguments[0];
  }
}

// The pool's allocator is destroyed while its word holds the pool's own table; the base table is
// what stays.
TEST_F(ExitDestructorsTest, HeapPoolIsDestroyedAndLeftWithItsBaseTable) {
  CallOrder order;
  GuestDouble destroy(0x82347860, order.Recorder("allocator", [this](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 0x82697B98u);
    EXPECT_EQ(U32(0x82697B94), 0x82046B48u);
  }));
  GuestDouble tear_down(0x82401918, order.Recorder("state", [](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 0x82697BA0u);
  }));
  PlaceU32(0x82697B94, kJunkWord);
  Run(sub_825C6938);
  EXPECT_EQ(order.names, (std::vector<std::string>{"allocator", "state"}));
  EXPECT_EQ(U32(0x82697B94), 0x8204698Cu);
}

// The count at the string drops by one, modulo 65536; at 0 the block goes back to the heap named
// by 0x82D397F8 with the size field plus 9. The reference word stays.
TEST_F(ExitDestructorsTest, StringReferenceIsReleased) {
  constexpr uint32_t kString = 0x826A2500, kHeap = 0x82D39000;
  struct Case {
    uint16_t count, count_after;
    bool freed;
  };
  const Case cases[] = {{1, 0, true}, {0, 65535, false}, {5, 4, false}};
  for (const Case& c : cases) {
    PlaceU32(0x826A1E84, kString);
    PlaceU32(0x82D397F8, kHeap);
    PlaceU16(kString, c.count);
    PlaceU16(kString + 4, 0x31);
    GuestDouble release(0x8242BCD0);
    Run(sub_825C69F8);
    EXPECT_EQ(U16(kString), c.count_after) << c.count;
    EXPECT_EQ(U32(0x826A1E84), kString);
    ASSERT_EQ(release.count(), c.freed ? 1u : 0u) << c.count;
    if (c.freed) {
      EXPECT_EQ(release.calls()[0].u32(3), kHeap);
      EXPECT_EQ(release.calls()[0].u32(4), kString);
      EXPECT_EQ(release.calls()[0].u32(5), 0x31u + 9);
    }
  }
}

// Registered by their initialisers before main, the string release runs first at exit, then the
// service heaps, then the heap pool: the reverse order of registration.
TEST_F(ExitDestructorsTest, RegisteredDestructorsRunInReverseAtExit) {
  PlaceU32(morvane::crt::kExitListBeginWord, 0);
  PlaceU32(morvane::crt::kExitListEndWord, 0);
  CallOrder order;
  GuestDouble set_up(0x82400230, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32); });
  GuestDouble region(0x82347808);
  GuestDouble destroy(0x82347860, order.Recorder("pool"));
  std::vector<uint32_t> states;
  GuestDouble tear_down(0x82401918, [&](PPCContext& c, uint8_t*) {
    order.names.push_back("state");
    states.push_back(c.r3.u32);
  });
  GuestDouble release(0x8242BCD0, order.Recorder("string"));
  // The static reference designates the empty string, whose only counted reference it is.
  PlaceU32(0x826A1E84, 0x826A2098);
  PlaceU16(0x826A2098, 0);
  PlaceU32(0x82D397F8, 0x82D39000);

  sub_825C6398(ctx, base());
  sub_825C64B0(ctx, base());
  sub_825C6550(ctx, base());
  EXPECT_TRUE(order.names.empty());
  morvane::crt::RunExitList(ctx, base());

  EXPECT_EQ(order.names, (std::vector<std::string>{"string", "state", "state", "pool", "state"}));
  EXPECT_EQ(states, (std::vector<uint32_t>{0x82D2B3A8, 0x82D2AE90, 0x82697BA0}));
  EXPECT_EQ(U16(0x826A2098), 0);
}

}  // namespace
