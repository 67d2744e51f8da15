// Storage glue: operations of the current storage object, the storage flag, the recorded blocks
// and the storage step's ready answer with and without a status block.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kContext = 0x40770000;

class StorageGlueTest : public GuestTest {
 protected:
  StorageGlueTest() {
    manager_ = Alloc(52400);
    PlaceU32(manager_ + 144, kContext);
    object_ = Alloc(8);
    const uint32_t table = Alloc(136);
    PlaceU32(object_, table);
    PlaceU32(table + 120, 0x82500078);
    PlaceU32(table + 128, 0x82500080);
    PlaceU32(table + 132, 0x82500084);
  }
  uint32_t manager_ = 0;
  uint32_t object_ = 0;
  GuestDouble current_{0x820905C8, [this](PPCContext& c, uint8_t*) {
                         EXPECT_EQ(c.r3.u32, kContext);
                         SetResult(c, object_);
                       }};
};

TEST_F(StorageGlueTest, OperationsAndFlag) {
  GuestDouble query(0x82500078, [](PPCContext& c, uint8_t*) { SetResult(c, 11); });
  GuestDouble operation(0x82500080, [](PPCContext& c, uint8_t*) { SetResult(c, 12); });
  GuestDouble flag_operation(0x82500084, [](PPCContext& c, uint8_t*) { SetResult(c, 13); });
  EXPECT_EQ(Call(ctx, base(), sub_82360580, manager_, 0x42u).u32(), 12u);
  EXPECT_EQ(operation.calls()[0].u32(3), object_);
  EXPECT_EQ(operation.calls()[0].u32(4), 0x42u);
  EXPECT_EQ(Call(ctx, base(), sub_823605C8, manager_).u32(), 11u);
  EXPECT_EQ(query.calls()[0].u32(3), object_);
  EXPECT_EQ(Call(ctx, base(), sub_82360620, manager_, 0x101u).u32(), 13u);
  EXPECT_EQ(flag_operation.calls()[0].u32(4), 0x101u);
  EXPECT_EQ(U8(manager_ + 52396), 1);
  EXPECT_EQ(Call(ctx, base(), sub_82360698, manager_).u32() & 0xFF, 1u);
  Call(ctx, base(), sub_82360568, manager_);
  EXPECT_EQ(U8(manager_ + 52396), 0);
  Call(ctx, base(), sub_82360680, manager_);
  EXPECT_EQ(U8(manager_ + 52396), 1);
  EXPECT_EQ(Call(ctx, base(), sub_82360600, manager_).u32(), manager_ + 52276);
  EXPECT_EQ(Call(ctx, base(), sub_82360610, manager_).u32(), manager_ + 52384);
}

TEST_F(StorageGlueTest, StepReadyAnswer) {
  uint32_t word = 0;
  GuestDouble permit(0x82090550);
  GuestDouble current_word(0x82090480,
                           [&](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r4.u32, word); });
  GuestDouble reset(0x82090830, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 20; ++i) rex::StoreU8(b, c.r3.u32 + i, 0);
  });
  uint8_t ready_seen = 0xEE;
  GuestDouble step(0x820902C8, [&](PPCContext& c, uint8_t* b) {
    ready_seen = rex::LoadU8(b, c.r5.u32 + 16);
    SetResult(c, 0x5A);
  });
  struct Case {
    uint8_t flag;
    uint32_t word;
    uint8_t ready;
  };
  const uint32_t status = Alloc(20);
  for (const Case c : {Case{1, 7, 1}, Case{0, 7, 0}, Case{0, 0, 1}, Case{1, 0, 1}}) {
    PlaceU8(manager_ + 52396, c.flag);
    word = c.word;
    PlaceU8(status + 16, 0xEE);
    EXPECT_EQ(Call(ctx, base(), sub_823606A8, manager_, 0x31u, status, 0u).u32(), 0x5Au);
    EXPECT_EQ(U8(status + 16), c.ready);
    EXPECT_EQ(step.calls().back().u32(3), kContext);
    EXPECT_EQ(step.calls().back().u32(4), 0x31u);
    EXPECT_EQ(step.calls().back().u32(5), status);
  }
  EXPECT_EQ(reset.count(), 0u);
  EXPECT_EQ(permit.count(), 4u);
  EXPECT_EQ(permit.calls()[0].u32(4), 1u);
  EXPECT_EQ(permit.calls()[0].u32(5), 4u);

  // Without a block: a fresh one; the extra mark adds bit 2.
  PlaceU8(manager_ + 52396, 0);
  word = 0;
  EXPECT_EQ(Call(ctx, base(), sub_823606A8, manager_, 0x31u, 0u, 0x100u).u32(), 0x5Au);
  EXPECT_EQ(permit.count(), 5u);
  EXPECT_EQ(Call(ctx, base(), sub_823606A8, manager_, 0x31u, 0u, 1u).u32(), 0x5Au);
  ASSERT_EQ(permit.count(), 7u);
  EXPECT_EQ(permit.calls()[6].u32(5), 2u);
  ASSERT_EQ(reset.count(), 2u);
  EXPECT_EQ(step.calls().back().u32(5), reset.calls().back().u32(3));
  EXPECT_EQ(ready_seen, 1);
}

}  // namespace
