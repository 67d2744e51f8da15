// Start values of the platform-service records and floats, the heaps, the lock object, the
// framework object and the reference counts of the movie runtime's empty string.
#include <gtest/gtest.h>

#include <string>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;
using morvane::test::CallOrder;
using morvane::test::SetResult;

class PlatformGlobalsTest : public StartValueTest {};

TEST_F(PlatformGlobalsTest, StartValuesInTableOrder) {
  const std::vector<Row> rows = {
      {sub_825C61C8, 0x82D135F0, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D13780, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D13910, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D13AA0, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D13C30, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D13DC0, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D13F50, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D140E0, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D14270, Op::kByte, 0, 0},
      {sub_825C61C8, 0x82D14400, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D144A0, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D14540, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D145E0, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D14680, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D14720, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D147C0, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D14860, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D14900, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D149A0, Op::kByte, 0, 0},
      {sub_825C6200, 0x82D14A40, Op::kByte, 0, 0},
      {sub_825C6280, 0x82D3857C, Op::kProduct, 0x82697AB8, 0x820466B8},
      {sub_825C62C0, 0x82D38578, Op::kSum, 0x82697B64, 0x82000B38},
      {sub_825C62E0, 0x82D38580, Op::kDifference, 0x82697B80, 0x8204670C},
      {sub_825C6300, 0x82D2B8B8, Op::kDifference, 0x82697B84, 0x8204691C},
      {sub_825C6338, 0x82D38570, Op::kProduct, 0x82697B84, 0x82046928},
  };
  // Only the first byte of each record is written.
  const uint32_t untouched[] = {0x82D135F1, 0x82D1377F, 0x82D14401, 0x82D144A1, 0x82D14A41};
  for (uint32_t a : untouched) PlaceU8(a, 0x5A);
  RunAndCheck(rows);
  for (uint32_t a : untouched) EXPECT_EQ(U8(a), 0x5A) << std::hex << a;
}

TEST_F(PlatformGlobalsTest, FrameworkObjectIsConstructed) {
  GuestDouble construct(0x821163C0);
  sub_825C6270(ctx, base());
  ASSERT_EQ(construct.count(), 1u);
  EXPECT_EQ(construct.calls()[0].u32(3), 0x82D2B8BCu);
  EXPECT_TRUE(registered_.empty());
}

// The heap pool and the two service allocators: heap states set up with the static heaps'
// arguments, in order, the pool's region handed to its allocator, then the exit registration.
TEST_F(PlatformGlobalsTest, HeapsAreSetUpInOrderBeforeTheirExitRegistration) {
  CallOrder order;
  std::vector<uint32_t> states;
  GuestDouble set_up(0x82400230, order.Recorder("state", [&](PPCContext& c, uint8_t*) {
    states.push_back(c.r3.u32);
    const uint32_t further[] = {0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(c.gpr(4 + k).u32, further[k]) << "argument " << k + 2;
    SetResult(c, c.r3.u32);
  }));
  GuestDouble region(0x82347808, order.Recorder("region", [this](PPCContext&, uint8_t*) {
    EXPECT_TRUE(registered_.empty());
  }));

  sub_825C6398(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"state", "region"}));
  EXPECT_EQ(states, (std::vector<uint32_t>{0x82697BA0}));
  ASSERT_EQ(region.count(), 1u);
  EXPECT_EQ(region.calls()[0].u32(3), 0x82697B98u);
  EXPECT_EQ(region.calls()[0].u32(4), 0x82D1D260u);
  EXPECT_EQ(region.calls()[0].u32(5), 55000u);
  EXPECT_EQ(registered_, (std::vector<uint32_t>{0x825C6938}));

  states.clear();
  registered_.clear();
  sub_825C64B0(ctx, base());
  EXPECT_EQ(states, (std::vector<uint32_t>{0x82D2AE90, 0x82D2B3A8}));
  EXPECT_EQ(registered_, (std::vector<uint32_t>{0x825C69A0}));
}

TEST_F(PlatformGlobalsTest, LockMemberIsClearedFlaggedAndInitialised) {
  for (uint32_t a = 0x826980B0; a < 0x826980E0; a += 4) PlaceU32(a, kUnset);
  GuestDouble lock(0x824239C8, [this](PPCContext&, uint8_t*) {
    for (uint32_t a = 0x826980B4; a < 0x826980D4; a += 4) EXPECT_EQ(U32(a), 0u) << std::hex << a;
    EXPECT_EQ(U32(0x826980D4), 1u);
    EXPECT_TRUE(registered_.empty());
  });
  sub_825C6408(ctx, base());
  ASSERT_EQ(lock.count(), 1u);
  EXPECT_EQ(lock.calls()[0].u32(3), 0x826980B4u);
  EXPECT_EQ(U32(0x826980B0), kUnset);  // the class table word is not written
  EXPECT_EQ(U32(0x826980D8), kUnset);
  EXPECT_EQ(registered_, (std::vector<uint32_t>{0x825C6918}));
}

// The empty string's count grows by the references made, modulo 65536; the static reference
// words keep the image's values and the table's 178 words designate the empty string.
TEST_F(PlatformGlobalsTest, EmptyStringCountsTheNewReferences) {
  struct Case {
    PPCFunc* init;
    uint16_t count_before, count_after;
    uint32_t destructor;
  };
  const Case cases[] = {
      {sub_825C6550, 65535, 0, 0x825C69F8},   {sub_825C6550, 41, 42, 0x825C69F8},
      {sub_825C6580, 7, 8, 0x825C6A48},       {sub_825C65A0, 0, 178, 0x825C6A88},
      {sub_825C65A0, 65500, 142, 0x825C6A88},
  };
  for (const Case& c : cases) {
    PlaceU16(0x826A2098, c.count_before);
    PlaceU16(0x826A209A, 0x5A5A);
    PlaceU32(0x826A1E84, kUnset);
    PlaceU32(0x826A24D0, kUnset);
    for (uint32_t a = 0x82D3A258 - 4; a < 0x82D3A520 + 4; a += 4) PlaceU32(a, kUnset);
    registered_.clear();
    c.init(ctx, base());
    EXPECT_EQ(U16(0x826A2098), c.count_after) << c.count_before;
    EXPECT_EQ(U16(0x826A209A), 0x5A5A);
    EXPECT_EQ(U32(0x826A1E84), kUnset);
    EXPECT_EQ(U32(0x826A24D0), kUnset);
    EXPECT_EQ(registered_, (std::vector<uint32_t>{c.destructor}));
    const bool table = c.init == sub_825C65A0;
    for (uint32_t a = 0x82D3A258; a < 0x82D3A520; a += 4) {
      ASSERT_EQ(U32(a), table ? 0x826A2098u : kUnset) << std::hex << a;
    }
    EXPECT_EQ(U32(0x82D3A254), kUnset);
    EXPECT_EQ(U32(0x82D3A520), kUnset);
  }
}

}  // namespace
