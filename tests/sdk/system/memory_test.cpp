// The system library's memory routines: physical blocks honour their alignment and go back to
// the heap, virtual-memory pages are released whole, the SDK's default allocator aligns by its
// attribute word and answers the size asked for, and none of them frees a block it did not hand
// out. Also the system library's own fills and copies across the host mapping's seam at guest
// 0xE0000000, and the video mode it reports.
#include "rex/memory/memory.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

class MemoryServicesTest : public GuestTest {
 protected:
  bool AllZero(uint32_t address, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4)
      if (U32(address + i) != 0) return false;
    return true;
  }
};

TEST_F(MemoryServicesTest, PhysicalBlocksHonourTheirAlignmentAndAreFreed) {
  struct Case {
    uint32_t size, alignment, protection;
  };
  const Case cases[] = {
      {0x10000, 0x20, 0x404}, {0x140000, 0x80, 0x404}, {0x3000, 0x10000, 0x20000404}, {1, 0, 4}};
  std::vector<uint32_t> blocks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    const uint32_t block =
        Call(ctx, base(), sub_825AF710, c.size, 0xFFFFFFFFu, c.alignment, c.protection).u32();
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block % std::max<uint32_t>(c.alignment, 0x1000), 0u);
    EXPECT_GE(memory().SystemHeapSize(block), c.size);
    EXPECT_TRUE(AllZero(block, c.size & ~3u));
    PlaceU32(block, 0x5A5A5A5A);  // usable
    blocks.push_back(block);
  }
  for (const uint32_t block : blocks) {
    Call(ctx, base(), sub_825AF7A0, block);
    EXPECT_EQ(memory().SystemHeapSize(block), 0u);
  }
  Call(ctx, base(), sub_825AF7A0, 0u);  // nothing to do
}

// Each kind of release refuses a block of another kind, and the block lives on.
TEST_F(MemoryServicesTest, ReleasesRefuseBlocksTheyDidNotHandOut) {
  const uint32_t foreign = memory().SystemHeapAlloc(64);
  const std::vector<std::function<void()>> releases = {
      [&] { Call(ctx, base(), sub_825AF7A0, foreign); },
      [&] { EXPECT_EQ(Call(ctx, base(), sub_825B3B38, foreign, 0u, 0x8000u).u32(), 0u); },
      [&] { Call(ctx, base(), sub_825AF9B8, foreign, 0u); },
  };
  for (const auto& release : releases) {
    release();
    EXPECT_EQ(memory().SystemHeapSize(foreign), 64u);
  }
  EXPECT_EQ(Call(ctx, base(), sub_825AF9D8, foreign, 0u).u32(), 0u);
}

TEST_F(MemoryServicesTest, VirtualPagesAreReservedAnywhereAndReleasedWhole) {
  const uint32_t block = Call(ctx, base(), sub_825B3AE8, 0u, 0x5000u, 0x103000u, 4u).u32();
  ASSERT_NE(block, 0u);
  EXPECT_EQ(block % 0x10000, 0u);
  EXPECT_TRUE(AllZero(block, 0x5000));
  // A decommit is not a release; a release with a size is refused.
  EXPECT_EQ(Call(ctx, base(), sub_825B3B38, block, 0x1000u, 0x4000u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825B3B38, block, 0x5000u, 0x8000u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825B3B38, block, 0u, 0x8000u).u32(), 1u);
  EXPECT_EQ(memory().SystemHeapSize(block), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825B3B38, block, 0u, 0x8000u).u32(), 0u);  // once only
  // A fixed address is not offered.
  EXPECT_EQ(Call(ctx, base(), sub_825B3AE8, 0x50000000u, 0x1000u, 0x3000u, 4u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF6C0).u32(), 87u);
}

TEST_F(MemoryServicesTest, DefaultAllocationsAlignByTheirAttributesAndKnowTheirSize) {
  struct Case {
    uint32_t size, attributes, alignment;
  };
  const Case cases[] = {
      {0x6000, 0xAC678000, 0x1000},  // the physical block of the game's static initialiser
      {100, 0x00820007, 16},         // default alignment
      {24, 0x07000000, 128},         // an alignment of 2^7
      {0, 0x00000000, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const uint32_t block = Call(ctx, base(), sub_825AF920, c.size, c.attributes).u32();
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block % c.alignment, 0u);
    EXPECT_TRUE(AllZero(block, c.size));
    EXPECT_EQ(Call(ctx, base(), sub_825AF9D8, block, c.attributes).u32(), c.size);
    Call(ctx, base(), sub_825AF9B8, block, c.attributes);
    EXPECT_EQ(memory().SystemHeapSize(block), 0u);
    EXPECT_EQ(Call(ctx, base(), sub_825AF9D8, block, c.attributes).u32(), 0u);
  }
  Call(ctx, base(), sub_825AF9B8, 0u, 0u);  // nothing to do
}

// Fills and copies over a range that crosses guest 0xE0000000, where the host mapping inserts a
// page: every guest byte of the range is reached and nothing beyond it.
TEST_F(MemoryServicesTest, FillsAndCopiesCrossTheMappingSeam) {
  constexpr uint32_t kStart = 0xE0000000 - 8;
  constexpr uint32_t kLength = 16;
  struct Case {
    const char* name;
    std::function<uint32_t(uint32_t dest)> run;
    uint8_t want;
  };
  const uint32_t source = Alloc(kLength);
  for (uint32_t i = 0; i < kLength; ++i) PlaceU8(source + i, 0x40 + i);
  const Case cases[] = {
      {"memory fill",
       [&](uint32_t d) { return Call(ctx, base(), sub_825AE488, d, 0x1A7u, kLength).u32(); }, 0xA7},
      {"byte fill",
       [&](uint32_t d) { return Call(ctx, base(), sub_825AFA00, d, 0x33u, kLength).u32(); }, 0x33},
      {"memory copy",
       [&](uint32_t d) { return Call(ctx, base(), sub_825AE948, d, source, kLength).u32(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < kLength + 2; ++i) PlaceU8(kStart - 1 + i, 0xDB);
    EXPECT_EQ(c.run(kStart), kStart);
    for (uint32_t i = 0; i < kLength; ++i) {
      EXPECT_EQ(U8(kStart + i), c.want ? c.want : 0x40 + i) << i;
    }
    EXPECT_EQ(U8(kStart - 1), 0xDB);
    EXPECT_EQ(U8(kStart + kLength), 0xDB);
  }
}

TEST_F(MemoryServicesTest, TheVideoModeIsWidescreenHighDefinition) {
  const uint32_t mode = Alloc(48);
  for (uint32_t i = 0; i < 48; i += 4) PlaceU32(mode + i, 0xDDDDDDDD);
  Call(ctx, base(), sub_825C6B6C, mode);
  EXPECT_EQ(U32(mode + 0), 1280u);
  EXPECT_EQ(U32(mode + 4), 720u);
  EXPECT_EQ(U32(mode + 8), 0u);  // progressive
  EXPECT_NE(U32(mode + 12), 0u);
  EXPECT_NE(U32(mode + 16), 0u);
  EXPECT_EQ(F32(mode + 20), 60.0f);
  EXPECT_EQ(U32(mode + 24), 1u);  // not PAL: the game runs at 60 Hz
  EXPECT_EQ(U32(mode + 28), 0xDDDDDDDDu);
}

}  // namespace
