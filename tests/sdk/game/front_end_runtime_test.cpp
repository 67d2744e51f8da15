// The front-end runtime's start step on code 26: every state of the step, the claim that has to
// wait, the heap that is not ready yet, the runtime set-up with its arguments and the emptied
// service table.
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
using Names = std::vector<std::string>;

using FrontEndRuntimeTest = GuestTest;

constexpr uint32_t kData = 0x82A538C0, kServices = 0x825EACE8;
constexpr uint32_t kState = kData + 22336, kActive = kData + 22397, kTable = kData + 7432;
constexpr uint32_t kHeap = kData + 6128, kBlock = 0x40500000, kBlockSize = 0x280000;

TEST_F(FrontEndRuntimeTest, StartStepStates) {
  struct Case {
    uint32_t state;
    uint32_t claim;  // what the claim answers
    uint32_t ready;  // what the heap's readiness answers
    uint32_t result, final_state;
    Names calls;
  };
  const Names kClaim = {"claim", "size", "create"};
  const Names kSetUp = {"runtime", "record"};
  auto join = [](Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {0, kBlock, 1, 1, 0, {}},
      {57, kBlock, 1, 1, 57, {}},
      {10, kBlock, 1, 1, 10, {}},
      {4, kBlock, 1, 1, 4, {}},
      {1, 0, 1, 0, 2, {"claim"}},
      {56, 0, 1, 0, 2, {"claim"}},
      {2, 0, 1, 0, 2, {"claim"}},
      {1, kBlock, 1, 1, 28, join(join(kClaim, {"ready"}), kSetUp)},
      {2, kBlock, 0, 0, 3, join(kClaim, {"ready"})},
      {3, kBlock, 0, 0, 3, {"ready"}},
      {3, kBlock, 1, 1, 28, join({"ready"}, kSetUp)},
      {28, kBlock, 1, 1, 28, kSetUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state));
    PlaceU32(kState, c.state);
    PlaceU8(kActive, 1);
    for (uint32_t i = 0; i <= 28; ++i) PlaceU32(kTable + 4 * i, 0x40000000 + i);
    CallOrder order;
    GuestDouble claim(0x8210CF48, order.Recorder("claim", [&](PPCContext& x, uint8_t*) {
      SetResult(x, c.claim);
    }));
    GuestDouble size(0x8210D3F0, order.Recorder("size", [&](PPCContext& x, uint8_t*) {
      SetResult(x, kBlockSize);
    }));
    GuestDouble create(0x82347808, order.Recorder("create"));
    GuestDouble ready(0x82347868, order.Recorder("ready", [&](PPCContext& x, uint8_t*) {
      SetResult(x, c.ready);
    }));
    GuestDouble runtime(0x82426BD0, order.Recorder("runtime"));
    GuestDouble record(0x821F52C0, order.Recorder("record"));
    EXPECT_EQ(rex::ppc::Call(ctx, base(), sub_821F5820, kData).u64(), c.result);
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U32(kState), c.final_state);
    if (claim.count()) {
      EXPECT_EQ(claim.calls()[0].u32(3), kServices);
      EXPECT_EQ(claim.calls()[0].u32(4), 26u);
      EXPECT_EQ(claim.calls()[0].u32(5), 0u);
    }
    if (size.count()) {
      EXPECT_EQ(size.calls()[0].u32(3), kServices);
      EXPECT_EQ(size.calls()[0].u32(4), 26u);
      EXPECT_EQ(create.calls()[0].u32(3), kHeap);
      EXPECT_EQ(create.calls()[0].u32(4), kBlock);
      EXPECT_EQ(create.calls()[0].u32(5), kBlockSize);
    }
    if (ready.count()) {
      EXPECT_EQ(ready.calls()[0].u32(3), kHeap);
    }
    const bool set_up = runtime.count() != 0;
    if (set_up) {
      const auto& r = runtime.calls()[0];
      EXPECT_EQ((std::vector<uint32_t>{r.u32(3), r.u32(4), r.u32(5), r.u32(6)}),
                (std::vector<uint32_t>{0x10000, 0x4000, 0x10000, 0x4000}));
    }
    EXPECT_EQ(U8(kActive), set_up ? 0 : 1);
    for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(U32(kTable + 4 * i), set_up ? 0 : 0x40000000 + i);
    EXPECT_EQ(U32(kTable + 4 * 28), 0x4000001Cu) << "the word after the table";
  }
}

}  // namespace
