// The keyed file table over the game's file reader: a file named after its id in a game folder
// is read once for two users, prepared on the first query after the read, and freed by the
// second release.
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

constexpr uint32_t kWorld = 0x82AB6F80;
constexpr uint32_t kCount = kWorld + 0x25BF60, kSlot0 = kWorld + 0x25BF68;
constexpr uint32_t kReader = 0x82847090, kDeviceWord = 0x82847050, kJob = 0x82825C24;
constexpr uint32_t kDeviceState = 0x82410AA8, kSlotClose = 0x82410C10;
constexpr uint32_t kSlotRead = 0x82410C38, kSlotState = 0x82410C98;
constexpr uint32_t kBlockSize = 0x4000, kArenaSize = 0x20000;
constexpr uint64_t kId = 0x00C0FFEE00000042ull;

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

class KeyedFilesLoadTest : public KernelTest {
 protected:
  KeyedFilesLoadTest() {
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
    PlaceBytes(0x82010C60, ".kfl", 5);
    PlaceU32(kCount, 6);
    for (uint32_t i = 0; i < 6; ++i) {
      for (uint32_t b = 0; b < 24; b += 4) PlaceU32(kSlot0 + 24 * i + b, 0);
      PlaceU8(kSlot0 + 24 * i + 12, uint8_t(30 + i));
    }
  }
  ~KeyedFilesLoadTest() override { rex::filesystem::UnmountDevice("game"); }

  void Pump() { Call(ctx, base(), sub_8210DE48, kReader); }

  TempFolder folder;
  uint32_t device = 0, file_slot = 0, block = 0, arena = 0, handle = 0;
  int busy = 0;
  // Code 1 memory for the keyed file, code 45 for the inflate worker.
  GuestDouble claim{
      0x8210CF48, [this](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 1 ? block : arena); }};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) {
                     SetResult(c, c.r4.u32 == 1 ? kBlockSize : kArenaSize);
                   }};
  GuestDouble give_back{0x8210D230};
  GuestDouble find{0x822D2858, [](PPCContext& c, uint8_t*) { SetResult(c, 9); }};
  GuestDouble name{0x822D2700,
                   [](PPCContext& c, uint8_t* b) { std::memcpy(b + c.r5.u32, "cars\\rig", 9); }};
  GuestDouble prepare{0x82173AF8};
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

TEST_F(KeyedFilesLoadTest, FileReadOnceSharedPreparedOnceAndFreed) {
  const std::string contents = "keyed file contents: rig 42";
  folder.Write("cars/rig.kfl", Deflate(contents));

  EXPECT_EQ(Call(ctx, base(), sub_8232DAA8, kWorld, kId, -1).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8232DAA8, kWorld, kId, -1).u32(), 1u);
  EXPECT_EQ(U8(kSlot0 + 15), 2) << "two references";
  EXPECT_EQ(claim.calls().size(), 1u) << "one load";
  EXPECT_NE(U32(kSlot0 + 8), 0u) << "a pending request";
  EXPECT_EQ(Call(ctx, base(), sub_8232CEE0, kSlot0).u32(), 0u) << "not read yet";
  EXPECT_EQ(prepare.count(), 0u);

  for (int i = 0; i < 8 && U8(kJob + 17) == 0; ++i) Pump();
  ASSERT_NE(U8(kJob + 17), 0) << "no worker started";
  ASSERT_EQ(Call(ctx, base(), sub_825AFD00, U32(kJob + 8), 10000u).u32(), 0u);
  for (int i = 0; i < 4 && U8(kSlot0 + 13) == 0; ++i) Pump();
  ASSERT_EQ(U8(kSlot0 + 13), 1) << "the reader set the slot's loaded flag";
  EXPECT_EQ(std::memcmp(base() + block, contents.data(), contents.size()), 0);

  EXPECT_EQ(Call(ctx, base(), sub_8232CEE0, kSlot0).u32(), block);
  EXPECT_EQ(Call(ctx, base(), sub_8232CEE0, kSlot0).u32(), block);
  ASSERT_EQ(prepare.count(), 1u) << "prepared exactly once";
  EXPECT_EQ(prepare.calls()[0].u32(3), block);

  Call(ctx, base(), sub_8232DB80, kWorld, kId, -1);
  EXPECT_EQ(rex::LoadU64(base(), kSlot0), kId);
  Call(ctx, base(), sub_8232DB80, kWorld, kId, -1);
  EXPECT_EQ(rex::LoadU64(base(), kSlot0), 0u) << "the second release frees the slot";
  EXPECT_EQ(U32(kSlot0 + 16), 0u);
  // The slot's code-1 memory goes back once (the reader gives back its worker's own).
  int slot_memory = 0;
  for (const auto& call : give_back.calls()) {
    if (call.u32(4) == 1) {
      ++slot_memory;
      EXPECT_EQ(call.u32(5), 30u);
    }
  }
  EXPECT_EQ(slot_memory, 1);
}

}  // namespace
