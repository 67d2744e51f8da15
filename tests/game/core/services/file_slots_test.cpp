// File slots on real files in a temporary game folder: the round-robin choice of the next
// pending slot, the read step (short, chunked and failed reads), the seek steps, close, the
// completion wait and the failure classes of a missing file and of the system's error codes.
#include <gtest/gtest.h>

#include <string>

#include "rex/filesystem/vfs.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using morvane::test::TempFolder;
using rex::ppc::Call;

constexpr uint32_t kSlotSize = 352;

std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

class FileSlotsTest : public KernelTest {
 protected:
  FileSlotsTest() {
    game_.Write("Data/Forty.bin", Pattern(40));
    game_.Write("Data/Sectors.bin", Pattern(4096));
    EXPECT_TRUE(rex::filesystem::MountDevice("game", game_.path(), {.read_only = true}));
    device_ = Alloc(304);
    slots_ = Alloc(4 * kSlotSize);
    for (uint32_t i = 0; i < 4 * kSlotSize; ++i) PlaceU8(slots_ + i, 0xDB);
    PlaceU32(device_ + 260, 1);
    PlaceU32(device_ + 264, 0);
    PlaceU32(device_ + 268, 4);
    PlaceU32(device_ + 284, slots_);
    PlaceU32(device_ + 288, 0);
    for (uint32_t k = 0; k < 4; ++k) {
      PlaceU32(Slot(k) + 320, 0);
      PlaceU32(Slot(k) + 328, device_);
    }
  }
  ~FileSlotsTest() override { rex::filesystem::UnmountDevice("game"); }
  uint32_t Slot(uint32_t k) const { return slots_ + kSlotSize * k; }

  // Opens a file for reading with the system's open into slot 0 at position 0.
  uint32_t OpenInto(uint32_t slot, const std::string& path) {
    const uint32_t name = Alloc(static_cast<uint32_t>(path.size() + 1));
    PlaceBytes(name, path.c_str(), path.size() + 1);
    const uint32_t handle =
        Call(ctx, base(), sub_825AF2F0, name, 0x80000000u, 1u, 0u, 3u, 0u, 0u).u32();
    PlaceU32(slot + 48, handle);
    rex::StoreU64(base(), slot + 24, 0);
    PlaceU32(slot + 32, 2);
    return handle;
  }

  TempFolder game_;
  uint32_t device_ = 0;
  uint32_t slots_ = 0;
};

TEST_F(FileSlotsTest, NextPendingSlotRoundRobin) {
  EXPECT_EQ(Call(ctx, base(), sub_82360500, device_, 3).u32(), Slot(3));
  PlaceU32(device_ + 288, 2);
  EXPECT_EQ(Call(ctx, base(), sub_82360468, device_).u32(), 0u);
  EXPECT_EQ(U32(device_ + 288), 2u);
  PlaceU32(Slot(0) + 320, 2);
  PlaceU32(Slot(3) + 320, 3);
  EXPECT_EQ(Call(ctx, base(), sub_82360468, device_).u32(), Slot(3));
  EXPECT_EQ(U32(device_ + 288), 4u);
  EXPECT_EQ(Call(ctx, base(), sub_82360468, device_).u32(), Slot(0));
  EXPECT_EQ(U32(device_ + 288), 1u);
  PlaceU32(Slot(0) + 320, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82360468, device_).u32(), Slot(3));
  EXPECT_EQ(U32(device_ + 288), 4u);

  Call(ctx, base(), sub_82360510, device_, 0x82600000u, 0x77u);
  EXPECT_EQ(U32(device_ + 292), 0x82600000u);
  EXPECT_EQ(U32(device_ + 296), 0x77u);
  const uint32_t compact = Alloc(280);
  PlaceU32(compact + 272, 0x40001000);
  EXPECT_EQ(Call(ctx, base(), sub_8235FC00, compact, 3).u32(), 0x40001000u + 3 * 56);
  EXPECT_EQ(Call(ctx, base(), sub_8235FE48, device_).u32(), 1u);
}

TEST_F(FileSlotsTest, ReadStepOnARealFile) {
  const uint32_t slot = Slot(0);
  ASSERT_NE(OpenInto(slot, "game:\\Data\\Forty.bin"), 0xFFFFFFFFu);
  const uint32_t buffer = Alloc(128);
  const std::string data = Pattern(40);

  // A full chunk that is not the last leaves the request running.
  PlaceU32(slot + 320, 2);
  Call(ctx, base(), sub_823601C0, slot, buffer, 16u, 0u);
  EXPECT_EQ(rex::LoadU64(base(), slot + 24), 16u);
  EXPECT_EQ(U32(slot + 320), 2u);
  EXPECT_EQ(U32(slot + 32), 2u);
  // The last chunk ends it.
  Call(ctx, base(), sub_823601C0, slot, buffer + 16, 4u, 1u);
  EXPECT_EQ(rex::LoadU64(base(), slot + 24), 20u);
  EXPECT_EQ(U32(slot + 320), 0u);
  EXPECT_EQ(U32(slot + 32), 1u);
  // A short chunk ends it too: 100 asked, 20 left.
  PlaceU32(slot + 320, 2);
  PlaceU32(slot + 32, 2);
  for (uint32_t i = 20; i < 128; ++i) PlaceU8(buffer + i, 0xEE);
  Call(ctx, base(), sub_823601C0, slot, buffer + 20, 100u, 0u);
  EXPECT_EQ(rex::LoadU64(base(), slot + 24), 40u);
  EXPECT_EQ(U32(slot + 320), 0u);
  EXPECT_EQ(U32(slot + 32), 1u);
  for (uint32_t i = 0; i < 40; ++i) ASSERT_EQ(U8(buffer + i), static_cast<uint8_t>(data[i])) << i;
  EXPECT_EQ(U8(buffer + 40), 0xEE);
  EXPECT_EQ(U32(device_ + 264), 0u);

  // A read on a closed file fails: the slot and its device are marked, the position kept.
  Call(ctx, base(), sub_8235FC60, slot);
  EXPECT_EQ(U32(slot + 48), 0xFFFFFFFFu);
  EXPECT_EQ(U32(slot + 32), 0u);
  PlaceU32(slot + 320, 2);
  PlaceU32(slot + 32, 2);
  Call(ctx, base(), sub_823601C0, slot, buffer, 8u, 1u);
  EXPECT_EQ(U32(device_ + 260), 6u);
  EXPECT_EQ(U32(device_ + 264), 6u);
  EXPECT_EQ(U32(slot + 36), 2u);
  EXPECT_EQ(U32(slot + 32), 3u);
  EXPECT_EQ(U32(slot + 320), 0u);
  EXPECT_EQ(rex::LoadU64(base(), slot + 24), 40u);
}

TEST_F(FileSlotsTest, MissingFileTakesTheFailurePath) {
  const uint32_t slot = Slot(1);
  EXPECT_EQ(OpenInto(slot, "game:\\Data\\Missing.bin"), 0xFFFFFFFFu);
  PlaceU32(slot + 320, 1);
  EXPECT_EQ(Call(ctx, base(), sub_8235FEB8, slot).u32(), 2u);
  EXPECT_EQ(U32(slot + 320), 0u);
  EXPECT_EQ(U32(slot + 32), 0u);

  struct Case {
    uint32_t error, failure;
  };
  const Case cases[] = {{0, 0},   {2, 2},  {3, 2},   {15, 2}, {31, 2},
                        {123, 2}, {18, 3}, {111, 5}, {5, 1},  {0x80070057, 1}};
  for (const Case& c : cases) {
    Call(ctx, base(), sub_825AFBB0, c.error);
    PlaceU32(slot + 320, 3);
    PlaceU32(slot + 32, 2);
    EXPECT_EQ(Call(ctx, base(), sub_8235FEB8, slot).u32(), c.failure) << c.error;
    EXPECT_EQ(U32(slot + 320), 0u);
    EXPECT_EQ(U32(slot + 32), 0u);
  }
}

TEST_F(FileSlotsTest, SeekStepsAndSynchronousSeek) {
  const uint32_t slot = Slot(2);
  ASSERT_NE(OpenInto(slot, "game:\\Data\\Sectors.bin"), 0xFFFFFFFFu);

  // A whole number of sectors: the system seek finds the end.
  rex::StoreU64(base(), slot + 16, 4096);
  PlaceU32(slot + 320, 3);
  Call(ctx, base(), sub_82360268, slot, uint64_t{0}, 2u);
  EXPECT_EQ(rex::LoadU64(base(), slot + 24), 4096u);
  EXPECT_EQ(U32(slot + 320), 0u);
  EXPECT_EQ(U32(slot + 32), 1u);
  // Otherwise the size is the end, without asking the system (the file is only 4096 long).
  rex::StoreU64(base(), slot + 16, 4097);
  Call(ctx, base(), sub_82360268, slot, uint64_t{0}, 2u);
  EXPECT_EQ(rex::LoadU64(base(), slot + 24), 4097u);
  // From the start.
  Call(ctx, base(), sub_82360268, slot, uint64_t{100}, 0u);
  EXPECT_EQ(rex::LoadU64(base(), slot + 24), 100u);

  struct Case {
    uint64_t offset;
    uint32_t origin;
    uint64_t position;
  };
  const Case cases[] = {
      {10, 0, 10},  {5, 1, 15},
      {6, 9, 21},  // origins other than 0 and 2 count from the current
      {0, 2, 4096}, {0xFFFFFFFFFFFFFFF0ull, 2, 4080},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_8235FDA0, slot, c.offset, c.origin).u64(), c.position)
        << c.offset << " " << c.origin;
    EXPECT_EQ(rex::LoadU64(base(), slot + 24), c.position);
  }
  // From the current position by 0: the stored position, no system call.
  rex::StoreU64(base(), slot + 24, 0x100000005ull);
  GuestDouble seek(0x825AFBB8);
  EXPECT_EQ(Call(ctx, base(), sub_8235FDA0, slot, uint64_t{0}, 1u).u64(), 0x100000005ull);
  EXPECT_EQ(seek.count(), 0u);
}

TEST_F(FileSlotsTest, SynchronousSeekJoinsTheHalvesUnsigned) {
  const uint32_t slot = Slot(0);
  PlaceU32(slot + 48, 0x1234);
  GuestDouble seek(0x825AFBB8, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r5.u32, 0);
    SetResult(c, 0x80000000u);
  });
  EXPECT_EQ(Call(ctx, base(), sub_8235FDA0, slot, uint64_t{0x80000000u}, 0u).u64(), 0x80000000ull);
  EXPECT_EQ(rex::LoadU64(base(), slot + 24), 0x80000000ull);
  EXPECT_EQ(seek.calls()[0].u32(3), 0x1234u);
  EXPECT_EQ(seek.calls()[0].u32(4), 0x80000000u);
}

TEST_F(FileSlotsTest, WaitSleepsOnTheCompletionEventWhileBusy) {
  const uint32_t slot = Slot(0);
  PlaceU32(device_ + 276, 0xE7E7);
  int rounds = 2;
  GuestDouble wait(0x825AFD00, [&](PPCContext& c, uint8_t* b) {
    if (--rounds == 0) rex::StoreU32(b, slot + 32, 1);  // the worker ends the request
    SetResult(c, 0);
  });
  PlaceU32(slot + 32, 2);
  EXPECT_EQ(Call(ctx, base(), sub_8235FE50, slot, 0u).u32(), 2u);
  EXPECT_EQ(wait.count(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8235FE50, slot, 1u).u32(), 1u);
  ASSERT_EQ(wait.count(), 2u);
  EXPECT_EQ(wait.calls()[0].u32(3), 0xE7E7u);
  EXPECT_EQ(wait.calls()[0].u32(4), 0xFFFFFFFFu);
  EXPECT_EQ(Call(ctx, base(), sub_8235FE40, slot).u32(), 1u);
}

}  // namespace
