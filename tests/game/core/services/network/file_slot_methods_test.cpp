// The file slot's open by game path (device prefixes, read and write modes, a failed open) and
// its cancel of a transfer in progress.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class FileSlotMethodsTest : public GuestTest {
 protected:
  FileSlotMethodsTest()
      : create_(0x825AF2F0,
                [this](PPCContext& c, uint8_t* b) {
                  opened_ = reinterpret_cast<const char*>(b + c.r3.u32);
                  SetResult(c, handle_);
                }),
        size_(0x825AFD08, [](PPCContext& c, uint8_t*) { SetResult(c, 0x12345); }) {
    slot_ = Alloc(352);
    for (uint32_t i = 0; i < 352; ++i) PlaceU8(slot_ + i, 0xDB);
    PlaceBytes(0x82046694, "game:\\", 7);
  }
  uint32_t Open(const std::string& path, uint32_t mode) {
    const uint32_t text = Alloc(64);
    PlaceBytes(text, path.c_str(), path.size() + 1);
    return Call(ctx, base(), sub_8236A260, slot_, 0x77, text, mode).u32();
  }
  GuestDouble create_, size_;
  std::string opened_;
  uint32_t handle_ = 0x40000010;
  uint32_t slot_ = 0;
};

TEST_F(FileSlotMethodsTest, OpenJoinsTheNameWithoutItsDevice) {
  struct Case {
    const char* path;
    const char* system_name;
  };
  const Case cases[] = {
      {"d:data/track.bin", "game:\\data\\track.bin"},
      {"dvd:data/a", "game:\\data\\a"},
      {"disk:data/a", "game:\\disk:data\\a"},
      {"data\\sub/a", "game:\\data\\sub\\a"},
      {":x", "game:\\x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Open(c.path, 1), 0u) << c.path;
    EXPECT_EQ(opened_, c.system_name);
  }
  const auto& read = create_.calls().back();
  EXPECT_EQ(read.u32(4), 0x80000000u);
  EXPECT_EQ(read.u32(5), 1u);
  EXPECT_EQ(read.u32(6), 0u);
  EXPECT_EQ(read.u32(7), 3u);
  EXPECT_EQ(read.u32(8), 0x08000001u);
  EXPECT_EQ(read.u32(9), 0u);
  EXPECT_EQ(U32(slot_ + 48), handle_);
  EXPECT_EQ(U32(slot_ + 8), 0x77u);
  EXPECT_EQ(U32(slot_ + 32), 1u);
  EXPECT_EQ(F64(slot_ + 24), 0.0);
  EXPECT_EQ(U32(slot_ + 16), 0u);
  EXPECT_EQ(U32(slot_ + 20), 0x12345u);
  EXPECT_EQ(size_.calls().back().u32(3), handle_);
  EXPECT_EQ(size_.calls().back().u32(4), 0u);

  EXPECT_EQ(Open("save/a", 0), 0u);
  const auto& write = create_.calls().back();
  EXPECT_EQ(write.u32(4), 0xC0000000u);
  EXPECT_EQ(write.u32(5), 3u);
  EXPECT_EQ(write.u32(7), 2u);
  EXPECT_EQ(write.u32(8), 0x08000080u);
}

TEST_F(FileSlotMethodsTest, FailedOpenAndTooLongName) {
  handle_ = 0xFFFFFFFF;
  EXPECT_EQ(Open("d:missing", 1), 2u);
  EXPECT_EQ(U32(slot_ + 48), 0xFFFFFFFFu);
  EXPECT_EQ(U32(slot_ + 32), 0xDBDBDBDBu);
  EXPECT_EQ(U32(slot_ + 8), 0xDBDBDBDBu);
  handle_ = 0x40000010;
  const std::string root(300, 'r');
  PlaceBytes(0x82046694, root.c_str(), root.size() + 1);
  const size_t before = create_.count();
  EXPECT_EQ(Open("d:a", 1), 2u);
  EXPECT_EQ(create_.count(), before) << "a name that does not fit is not opened";
}

TEST_F(FileSlotMethodsTest, CancelOnlyATransferInProgress) {
  struct Case {
    uint32_t attached, status, result;
  };
  for (const Case c : {Case{1, 2, 1}, Case{0, 2, 0}, Case{1, 1, 0}, Case{1, 3, 0}}) {
    PlaceU32(slot_ + 40, c.attached);
    PlaceU32(slot_ + 32, c.status);
    PlaceU8(slot_ + 324, 0);
    EXPECT_EQ(Call(ctx, base(), sub_8236A548, slot_).u32(), c.result);
    EXPECT_EQ(U8(slot_ + 324), c.result);
  }
}

}  // namespace
