// The world data slot step over the game's file reader: a compressed world data file in a game
// folder is read and inflated into the slot's block, relocated on the call after the one that
// sees the read finished, and kept in use.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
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

constexpr uint32_t kSlot = 0x82CDED00;
constexpr uint32_t kReader = 0x82847090, kDeviceWord = 0x82847050, kJob = 0x82825C24;
constexpr uint32_t kDeviceState = 0x82410AA8, kSlotClose = 0x82410C10;
constexpr uint32_t kSlotRead = 0x82410C38, kSlotState = 0x82410C98;
constexpr uint32_t kBlockSize = 0x4000, kArenaSize = 0x20000;

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = char(v >> 8);
  s[at + 1] = char(v);
}

// A small world data image: two animated entries (+8, count 2), an index list naming entry 1
// (+16, count 1), and one resource-pair element (+56, count 1) whose first header has its data
// 0x40 past the pair.
std::string WorldImage() {
  std::string s(0x400, '\0');
  Put32(s, 8, 0x100);
  Put16(s, 12, 2);
  Put16(s, 14, 1);
  Put32(s, 16, 0x180);
  Put16(s, 0x180, 1);
  Put32(s, 56, 0x200);
  Put16(s, 52, 1);
  Put32(s, 0x200 + 32 + 12, 0x00000002);  // buffer header: flag bits only
  Put32(s, 0x200 + 32 + 20, 0x40);
  return s;
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

class WorldDataLoadTest : public KernelTest {
 protected:
  WorldDataLoadTest() {
    EXPECT_TRUE(rex::filesystem::MountDevice("game", folder.path(), {.read_only = true}));
    for (uint32_t k = 0; k < 24; ++k) {
      for (uint32_t at : {64u, 68u, 72u}) PlaceU32(kReader + 92 * k + at, 0);
      for (uint32_t at : {76u, 78u, 80u}) PlaceU16(kReader + 92 * k + at, 0);
      PlaceU8(kReader + 92 * k, 0);
    }
    PlaceU32(kReader + 2208, 0);
    PlaceU8(kReader + 2212, 0);
    PlaceU8(kReader + 2213, 0);
    PlaceU32(kReader + 2216, 0);
    PlaceU32(kReader + 2220, 0);
    PlaceU32(kReader + 2224, 1);
    PlaceU8(kJob + 17, 0);
    PlaceU8(kJob + 18, 0);
    device = Alloc(0x120);
    const uint32_t device_table = Alloc(16);
    PlaceU32(device, device_table);
    PlaceU32(device_table + 4, kDeviceState);
    PlaceU32(device + 264, 0);
    PlaceU32(kDeviceWord, device);
    file_slot = Alloc(64);
    const uint32_t slot_table = Alloc(32);
    PlaceU32(file_slot, slot_table);
    PlaceU32(slot_table + 4, kSlotClose);
    PlaceU32(slot_table + 8, kSlotRead);
    PlaceU32(slot_table + 28, kSlotState);
    arena = Alloc(kArenaSize);
    block = Alloc(kBlockSize, 2048);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceU32(0x82D14EC0, 0x82900000);
    const uint32_t head = Alloc(8);
    PlaceU32(0x826959D8, head);
    PlaceBytes(0x82045248, ".wld", 5);
    rex::StoreU64(base(), 0x82CDFFD8, 0x1234);
    PlaceU8(kSlot, 0);
    PlaceU32(kSlot + 8, 1);
    PlaceU32(kSlot + 12, 0);
  }
  ~WorldDataLoadTest() override { rex::filesystem::UnmountDevice("game"); }

  uint32_t Step() { return Call(ctx, base(), sub_8232FDC0, kSlot).u32(); }
  void Pump() { Call(ctx, base(), sub_8210DE48, kReader); }

  TempFolder folder;
  uint32_t device = 0, file_slot = 0, block = 0, arena = 0, handle = 0;
  int busy = 0;
  // The memory of code 6 for the image and of code 45 for the inflate worker, and their sizes.
  GuestDouble claim{
      0x8210CF48, [this](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 6 ? block : arena); }};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) {
                     SetResult(c, c.r4.u32 == 6 ? kBlockSize : kArenaSize);
                   }};
  GuestDouble give_back{0x8210D230};
  GuestDouble variable{0x82351720};
  GuestDouble find{0x822D2BA0, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  GuestDouble name{0x822D2AF0, [](PPCContext& c, uint8_t* b) {
                     std::memcpy(b + c.r5.u32, "tracks\\harbour", 15);
                   }};
  GuestDouble anim_entry{0x8214E210}, entry_reset{0x8214E270};
  // The file device: opens "game:\" + name through the system's file routines.
  GuestDouble open{0x82362500, [this](PPCContext& c, uint8_t* b) {
                     const std::string path =
                         "game:\\" + std::string(reinterpret_cast<const char*>(b + c.r4.u32));
                     const uint32_t text = Alloc(static_cast<uint32_t>(path.size() + 1));
                     PlaceBytes(text, path.c_str(), path.size() + 1);
                     handle = Call(c, b, sub_825AF2F0, text, 0x80000000u, 1u, 0u, 3u, 0u, 0u).u32();
                     if (handle == 0xFFFFFFFF) {
                       PlaceU32(device + 264, 2);
                       SetResult(c, 0);
                       return;
                     }
                     rex::StoreU64(b, file_slot + 16, Call(c, b, sub_825AFD08, handle, 0u).u32());
                     PlaceU32(file_slot + 44, 2);
                     SetResult(c, file_slot);
                   }};
  GuestDouble state{kDeviceState, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  GuestDouble read{kSlotRead, [this](PPCContext& c, uint8_t* b) {
                     Call(c, b, sub_825AF500, handle, c.r4.u32, c.r5.u32, 0u, 0u);
                     busy = 1;
                   }};
  GuestDouble slot_state{kSlotState, [this](PPCContext& c, uint8_t*) {
                           SetResult(c, busy > 0 ? 2 : 0);
                           if (busy > 0) --busy;
                         }};
  GuestDouble close{kSlotClose,
                    [this](PPCContext& c, uint8_t* b) { Call(c, b, sub_825AED30, handle); }};
  GuestDouble movie{0x82101848, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
};

TEST_F(WorldDataLoadTest, CompressedFileIsReadRelocatedAndKeptInUse) {
  const std::string image = WorldImage();
  folder.Write("tracks/harbour.wld", Deflate(image));

  EXPECT_EQ(Step(), 0u) << "start: memory granted and the read queued";
  EXPECT_EQ(U32(kSlot + 8), 3u);
  EXPECT_NE(U32(kSlot + 12), 0u) << "a pending request";
  EXPECT_EQ(Step(), 0u) << "waiting";

  // Drive the reader until the worker has inflated the file, then once more to complete it.
  for (int i = 0; i < 8 && U8(kJob + 17) == 0; ++i) Pump();
  ASSERT_NE(U8(kJob + 17), 0) << "no worker started";
  ASSERT_EQ(Call(ctx, base(), sub_825AFD00, U32(kJob + 8), 10000u).u32(), 0u);
  for (int i = 0; i < 4 && U8(kSlot) == 0; ++i) Pump();
  ASSERT_EQ(U8(kSlot), 1u) << "the reader set the slot's loaded byte";
  EXPECT_EQ(std::memcmp(base() + block + 0x180, image.data() + 0x180, 2), 0);

  EXPECT_EQ(Step(), 0u) << "the call that sees the read finished";
  EXPECT_EQ(U32(kSlot + 8), 27u);
  EXPECT_EQ(U32(block + 8), 0x100u) << "not relocated yet";
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(kSlot + 8), 28u);
  EXPECT_EQ(U32(kSlot + 12), 0u);
  EXPECT_EQ(U8(kSlot + 1), 1u);
  EXPECT_EQ(U32(block + 8), block + 0x100);
  EXPECT_EQ(U32(block + 16), block + 0x180);
  EXPECT_EQ(U32(block + 56), block + 0x200);
  EXPECT_EQ(U32(block + 0x200 + 32 + 20), block + 0x200 + 32 + 0x40);
  EXPECT_EQ(U32(block + 0x200 + 32 + 12), block + 0x200 + 32 + 0x40 + 2)
      << "the graphics helper added the data address, flag bits kept";
  EXPECT_EQ(anim_entry.count(), 2u);

  EXPECT_EQ(Step(), 1u) << "in use: the listed entry is reset";
  ASSERT_EQ(entry_reset.count(), 1u);
  EXPECT_EQ(entry_reset.calls()[0].u32(3), block + 0x100 + 40);
  EXPECT_EQ(U32(block + 8), block + 0x100) << "relocated once";
}

}  // namespace
