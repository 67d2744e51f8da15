// Storage manager wrappers: the requested state under the restart flag, release of the task and
// buffers, task arguments and flags, option bits handed to the step object, and the addresses
// of the record's sub-blocks.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kRestart = 0x82D2AE3D;
constexpr uint32_t kHolder = 0x82AB0000;

class StorageWrappersTest : public GuestTest {
 protected:
  StorageWrappersTest() {
    m_ = Alloc(36000);
    PlaceU32(m_ + 144, kHolder);
  }
  uint32_t m_ = 0;
};

TEST_F(StorageWrappersTest, RequestedStateUnderTheRestartFlag) {
  struct Case {
    uint8_t flag;
    uint32_t request, state;
    uint8_t flag_after;
  };
  const Case cases[] = {
      {0, 0, 1, 0}, {0, 3, 4, 0}, {0, 7, 0xAA, 0},  // 7 changes nothing
      {1, 3, 2, 1}, {1, 0, 2, 1}, {1, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    PlaceU8(kRestart, c.flag);
    PlaceU32(m_ + 32984, 0xAA);
    Call(ctx, base(), sub_82362FE8, m_, c.request);
    EXPECT_EQ(U32(m_ + 32984), c.state);
    EXPECT_EQ(U8(kRestart), c.flag_after);
  }
  PlaceU8(kRestart, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82362FA8).u32(), 1u);
  EXPECT_EQ(U8(kRestart), 0);
  EXPECT_EQ(Call(ctx, base(), sub_82362FA8).u32(), 0u);
}

TEST_F(StorageWrappersTest, ReleaseFreesTheBuffers) {
  GuestDouble cleanup(0x82090100);
  GuestDouble free_fn(0x8259EFD8);
  PlaceU32(m_ + 140, 0x40001000);
  PlaceU32(m_ + 148, 0x40002000);
  EXPECT_EQ(Call(ctx, base(), sub_82362DE0, m_).u32(), 1u);
  ASSERT_EQ(cleanup.count(), 1u);
  EXPECT_EQ(cleanup.calls()[0].u32(3), kHolder);
  ASSERT_EQ(free_fn.count(), 2u);
  EXPECT_EQ(free_fn.calls()[0].u32(3), 0x40001000u);
  EXPECT_EQ(free_fn.calls()[1].u32(3), 0x40002000u);
  EXPECT_EQ(U32(m_ + 140), 0u);
  EXPECT_EQ(U32(m_ + 144), 0u);
  EXPECT_EQ(U32(m_ + 148), 0u);
  EXPECT_EQ(U32(m_ + 32980), 55u);
}

TEST_F(StorageWrappersTest, ArgumentsFlagsAndOptionBits) {
  GuestDouble options(0x82090550);
  GuestDouble start(0x820902C8);
  GuestDouble entry(0x82090400);

  Call(ctx, base(), sub_823636D0, m_, 0xAu, 0xBu);
  EXPECT_EQ(U32(m_ + 20), 0xAu);
  EXPECT_EQ(U32(m_ + 16), 0xBu);
  EXPECT_EQ(U8(m_ + 194), 1);
  Call(ctx, base(), sub_823636E8, m_);
  EXPECT_EQ(U32(m_ + 20), 0u);
  PlaceU32(m_ + 20, 5);
  EXPECT_EQ(Call(ctx, base(), sub_823638D8, m_).u32(), 0u);
  EXPECT_EQ(U32(m_ + 20), 0u);

  PlaceU8(m_ + 194, 0);
  PlaceU32(m_ + 20, 5);
  Call(ctx, base(), sub_82363948, m_, 0x33u);
  EXPECT_EQ(U32(m_ + 16), 0x33u);
  EXPECT_EQ(U32(m_ + 20), 0u);
  EXPECT_EQ(U8(m_ + 194), 1);
  ASSERT_EQ(options.count(), 1u);
  EXPECT_EQ(options.calls()[0].u32(3), kHolder);
  EXPECT_EQ(options.calls()[0].u32(4), 0u);
  EXPECT_EQ(options.calls()[0].u32(5), 0xFFFFFFFFu);

  for (uint32_t flag : {0x100u, 0x1u}) {
    const size_t before = options.count();
    Call(ctx, base(), sub_82363118, m_, 0x11u, 0x22u, flag);
    ASSERT_EQ(options.count() - before, flag == 1 ? 2u : 1u);
    EXPECT_EQ(options.calls()[before].u32(4), 1u);
    EXPECT_EQ(options.calls()[before].u32(5), 4u);
    if (flag == 1) {
      EXPECT_EQ(options.calls()[before + 1].u32(5), 2u);
    }
    EXPECT_EQ(start.calls().back().u32(3), kHolder);
    EXPECT_EQ(start.calls().back().u32(4), 0x11u);
    EXPECT_EQ(start.calls().back().u32(5), 0x22u);
  }

  Call(ctx, base(), sub_82363B38, m_, 0x44u);
  EXPECT_EQ(entry.calls()[0].u32(3), kHolder);
  EXPECT_EQ(entry.calls()[0].u32(4), 0x44u);

  PlaceU8(m_ + 193, 1);
  PlaceU8(m_ + 92, 0);
  Call(ctx, base(), sub_82363AB0, m_);
  EXPECT_EQ(U8(m_ + 193), 0);
  EXPECT_EQ(U8(m_ + 92), 1);

  struct Case {
    uint32_t kind, sub_kind;
    uint8_t flag;
  };
  for (const Case c : {Case{1, 1, 1}, Case{3, 1, 1}, Case{3, 2, 0}, Case{2, 1, 0}}) {
    PlaceU32(m_ + 20, 9);
    Call(ctx, base(), sub_82363AC8, m_, c.kind, c.sub_kind);
    EXPECT_EQ(U32(m_ + 16), c.kind);
    EXPECT_EQ(U32(m_ + 20), 0u);
    EXPECT_EQ(U8(m_ + 93), c.flag) << c.kind << "/" << c.sub_kind;
  }
  Call(ctx, base(), sub_82363B08, m_, 6u);
  EXPECT_EQ(U32(m_ + 16), 6u);
  EXPECT_EQ(U8(m_ + 93), 1);
}

TEST_F(StorageWrappersTest, SubBlockAddresses) {
  PlaceU32(m_ + 204, 0x1234);
  EXPECT_EQ(Call(ctx, base(), sub_82363B28, m_).u32(), 0x1234u);
  EXPECT_EQ(Call(ctx, base(), sub_82363460, m_).u32(), m_ + 32992);
  EXPECT_EQ(Call(ctx, base(), sub_82362F48, m_).u32(), m_ + 35552);
  EXPECT_EQ(Call(ctx, base(), sub_82363B18, m_).u32(), m_ + 96);
  EXPECT_EQ(Call(ctx, base(), sub_82363470, m_, 3u).u32(), m_ + 35040 + 384);
  EXPECT_EQ(Call(ctx, base(), sub_82363470, m_, 0x02000001u).u32(), m_ + 35040 + 128);
  EXPECT_EQ(Call(ctx, base(), sub_82362F88, m_, 2u).u32(), m_ + 35700 + 128);
  EXPECT_EQ(Call(ctx, base(), sub_82362F88, m_, 0x04000001u).u32(), m_ + 35700 + 64);
}

}  // namespace
