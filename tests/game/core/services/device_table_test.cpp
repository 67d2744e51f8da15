// Device table and stream-style file calls: device lookup by prefix, mode bits, the open on a
// device with its free-slot search and error word, read, seek, position, close, the whole-path
// operation and the path join within its capacity.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr uint32_t kDevices = 0x82D2A964;
constexpr uint32_t kDeviceNames = 0x82D2A96C;
constexpr uint32_t kDeviceCount = 0x82D2AE30;
constexpr uint32_t kDefaultDevice = 0x82D2AE38;
constexpr uint32_t kFormat = 0x8202A0DC;

// Class-table entries of devices and slots.
constexpr uint32_t kDevicePathOp = 0x82500000;
constexpr uint32_t kDeviceSlotOp = 0x82500008;
constexpr uint32_t kSlotOpen = 0x82500100;
constexpr uint32_t kSlotClose = 0x82500104;
constexpr uint32_t kSlotRead = 0x82500108;
constexpr uint32_t kSlotSeek = 0x82500110;
constexpr uint32_t kSlotInUse = 0x8250011C;

class DeviceTableTest : public GuestTest {
 protected:
  DeviceTableTest() {
    const uint32_t device_table = Alloc(16);
    PlaceU32(device_table, kDevicePathOp);
    PlaceU32(device_table + 8, kDeviceSlotOp);
    const uint32_t slot_table = Alloc(32);
    const uint32_t ops[] = {kSlotOpen, kSlotClose, kSlotRead, 0, kSlotSeek, 0, 0, kSlotInUse};
    for (uint32_t i = 0; i < 8; ++i) PlaceU32(slot_table + 4 * i, ops[i]);
    for (uint32_t& d : devices_) {
      d = Alloc(304);
      PlaceU32(d, device_table);
      PlaceU32(d + 268, 3);
      PlaceU32(d + 284, Alloc(3 * 352));
      for (uint32_t i = 0; i < 3; ++i) PlaceU32(U32(d + 284) + 352 * i, slot_table);
    }
    PlaceText(d_root(0), "ROOT");
    PlaceU32(kDevices, devices_[0]);
    PlaceU32(kDevices + 4, devices_[1]);
    PlaceBytes(kDeviceNames, "d:\0\0\0hdd:\0", 10);
    PlaceU32(kDeviceCount, 2);
    PlaceU32(kDefaultDevice, devices_[2]);
    path_ = Alloc(64);
    mode_ = Alloc(16);
  }
  uint32_t d_root(int d) const { return devices_[d] + 4; }
  uint32_t Slot(int d, uint32_t i) const { return U32(devices_[d] + 284) + 352 * i; }
  void PlaceText(uint32_t at, const std::string& s) { PlaceBytes(at, s.c_str(), s.size() + 1); }
  std::string Text(uint32_t at) const {
    std::string s;
    while (U8(at + s.size()) != 0) s.push_back(static_cast<char>(U8(at + s.size())));
    return s;
  }
  uint32_t devices_[3] = {};
  uint32_t path_ = 0;
  uint32_t mode_ = 0;

  // The device hands out slot i; slots answer their use from a mask.
  uint32_t in_use_mask_ = 0;
  GuestDouble slot_of_{kDeviceSlotOp, [this](PPCContext& c, uint8_t* b) {
                         SetResult(c, rex::LoadU32(b, c.r3.u32 + 284) + 352 * c.r4.u32);
                       }};
  GuestDouble in_use_{kSlotInUse, [this](PPCContext& c, uint8_t* b) {
                        const uint32_t first = rex::LoadU32(b, devices_[0] + 284);
                        const uint32_t i = (c.r3.u32 - first) / 352;
                        SetResult(c, (c.r3.u32 >= first && i < 3) ? (in_use_mask_ >> i) & 1 : 0);
                      }};
};

TEST_F(DeviceTableTest, DeviceOfAPath) {
  struct Case {
    const char* path;
    int device;
  };
  const Case cases[] = {{"D:\\data\\x", 0}, {"d:x", 0}, {"hdd:x", 1}, {"HdD:x", 1}, {"cache:x", 2},
                        {"abc", 2},         {"e:x", 2}, {"", 2},      {"hd:x", 2},  {":x", 2}};
  for (const Case& c : cases) {
    PlaceText(path_, c.path);
    EXPECT_EQ(Call(ctx, base(), sub_82362368, path_).u32(), devices_[c.device]) << c.path;
  }
  Call(ctx, base(), sub_823624F0, 0u);
  EXPECT_EQ(U32(kDefaultDevice), 0u);
  PlaceText(path_, "abc");
  PlaceText(mode_, "r");
  EXPECT_EQ(Call(ctx, base(), sub_82362680, path_, mode_).u32(), 0u);
  GuestDouble path_op(kDevicePathOp, [](PPCContext& c, uint8_t*) { SetResult(c, 0x99); });
  EXPECT_EQ(Call(ctx, base(), sub_82362910, path_).u32(), 0u);
  PlaceText(path_, "hdd:x");
  EXPECT_EQ(Call(ctx, base(), sub_82362910, path_).u32(), 0x99u);
  EXPECT_EQ(path_op.calls()[0].u32(3), devices_[1]);
  EXPECT_EQ(path_op.calls()[0].u32(4), path_);
}

TEST_F(DeviceTableTest, OpenTakesTheFirstFreeSlot) {
  PlaceText(0x820469F0, "r");
  PlaceText(0x820469EC, "w");
  PlaceText(0x820469E8, "a");
  PlaceText(0x820469E4, "r+");
  PlaceText(0x8206BFA0, "b");
  PlaceText(kFormat, "%s%s");
  GuestDouble format(0x8259DA78, [](PPCContext& c, uint8_t* b) {
    // Root then path, cut to the capacity without a terminator when too long.
    std::string s;
    for (uint32_t a : {c.r6.u32, c.r7.u32}) {
      for (uint32_t i = 0; rex::LoadU8(b, a + i) != 0; ++i)
        s.push_back(char(rex::LoadU8(b, a + i)));
    }
    const uint32_t n = std::min<uint32_t>(s.size() + 1, c.r4.u32);
    for (uint32_t i = 0; i < n; ++i) rex::StoreU8(b, c.r3.u32 + i, i < s.size() ? s[i] : 0);
    SetResult(c, s.size() < c.r4.u32 ? s.size() : 0xFFFFFFFF);
  });
  uint32_t open_result = 0;
  std::string opened_path;
  GuestDouble open(kSlotOpen, [&](PPCContext& c, uint8_t*) {
    opened_path = Text(c.r5.u32);
    SetResult(c, open_result);
  });

  struct Case {
    const char* mode;
    uint32_t bits;
  };
  const Case cases[] = {{"r", 0x01}, {"r+", 0x03}, {"wb", 0x16}, {"a", 0x0A}, {"x", 0}};
  for (const Case& c : cases) {
    PlaceText(path_, "d:data");
    PlaceText(mode_, c.mode);
    in_use_mask_ = 0b001;
    PlaceU32(Slot(0, 1) + 44, 0);
    EXPECT_EQ(Call(ctx, base(), sub_82362680, path_, mode_).u32(), Slot(0, 1)) << c.mode;
    EXPECT_EQ(open.calls().back().u32(3), Slot(0, 1));
    EXPECT_EQ(open.calls().back().u32(4), devices_[0]);
    EXPECT_EQ(open.calls().back().u32(6), c.bits) << c.mode;
    EXPECT_EQ(opened_path, "ROOTd:data");
    EXPECT_EQ(U32(Slot(0, 1) + 44), 2u);
    EXPECT_EQ(U32(devices_[0] + 264), 0u);
  }

  // A failed open: the device error word holds the open's answer.
  open_result = 7;
  EXPECT_EQ(Call(ctx, base(), sub_82362500, devices_[0], path_, 1u).u32(), 0u);
  EXPECT_EQ(U32(devices_[0] + 264), 7u);
  // No free slot: error 3, no open.
  in_use_mask_ = 0b111;
  const size_t opens = open.count();
  EXPECT_EQ(Call(ctx, base(), sub_823625F0, devices_[0]).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82362500, devices_[0], path_, 1u).u32(), 0u);
  EXPECT_EQ(U32(devices_[0] + 264), 3u);
  EXPECT_EQ(open.count(), opens);
  in_use_mask_ = 0b011;
  EXPECT_EQ(Call(ctx, base(), sub_823625F0, devices_[0]).u32(), 1u);

  // A system path longer than the buffer reaches the open cut and terminated.
  open_result = 0;
  in_use_mask_ = 0;
  const std::string long_path = "d:" + std::string(300, 'x');
  const uint32_t long_at = Alloc(320);
  PlaceText(long_at, long_path);
  EXPECT_EQ(Call(ctx, base(), sub_82362500, devices_[0], long_at, 1u).u32(), Slot(0, 0));
  EXPECT_EQ(opened_path, ("ROOT" + long_path).substr(0, 255));
}

TEST_F(DeviceTableTest, CallsOnAnOpenFile) {
  const uint32_t slot = Slot(0, 0);
  uint32_t bytes = 0;
  GuestDouble read(kSlotRead, [&](PPCContext& c, uint8_t*) { SetResult(c, bytes); });
  struct ReadCase {
    uint32_t size, count, bytes, elements;
  };
  for (const ReadCase c : {ReadCase{4, 3, 10, 2}, ReadCase{4, 3, 12, 3}, ReadCase{0, 5, 9, 0}}) {
    bytes = c.bytes;
    EXPECT_EQ(Call(ctx, base(), sub_82362780, 0x40000000u, c.size, c.count, slot).u32(),
              c.elements);
    EXPECT_EQ(read.calls().back().u32(3), slot);
    EXPECT_EQ(read.calls().back().u32(4), 0x40000000u);
    EXPECT_EQ(read.calls().back().u32(5), c.size * c.count);
  }

  GuestDouble seek(kSlotSeek, [](PPCContext& c, uint8_t*) { SetResult(c, 0xFFFFFFFF); });
  EXPECT_EQ(Call(ctx, base(), sub_82362880, slot, -16, 1u).s32(), 0);
  EXPECT_EQ(seek.calls().back().arg(4), 0xFFFFFFFFFFFFFFF0ull);
  EXPECT_EQ(seek.calls().back().u32(5), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82362880, slot, 16, 2u).s32(), 0);
  EXPECT_EQ(seek.calls().back().arg(4), 16u);
  EXPECT_EQ(Call(ctx, base(), sub_82362880, slot, 16, 3u).s32(), -1);
  EXPECT_EQ(seek.count(), 2u);

  rex::StoreU64(base(), slot + 24, 0x100000005ull);
  EXPECT_EQ(Call(ctx, base(), sub_82362970, slot).s32(), 5);
  rex::StoreU64(base(), slot + 24, 0xFFFFFFFEull);
  EXPECT_EQ(Call(ctx, base(), sub_82362970, slot).s32(), -2);

  GuestDouble close(kSlotClose, [](PPCContext& c, uint8_t*) { SetResult(c, 9); });
  EXPECT_EQ(Call(ctx, base(), sub_82362750, slot).u32(), 0u);
  EXPECT_EQ(close.calls()[0].u32(3), slot);
}

TEST_F(DeviceTableTest, PathJoinWithinTheCapacity) {
  const uint32_t root = Alloc(16);
  const uint32_t name = Alloc(16);
  const uint32_t target = Alloc(32);
  PlaceText(root, "ab");
  PlaceText(name, "c/d\\e");
  struct Case {
    uint32_t capacity;
    const char* result;  // nullptr: refused
  };
  for (const Case c : {Case{8, "abc?d?e"}, Case{7, nullptr}, Case{1, nullptr}, Case{0, nullptr},
                       Case{100, "abc?d?e"}}) {
    for (uint32_t i = 0; i < 32; ++i) PlaceU8(target + i, 0xEE);
    const uint32_t answer =
        Call(ctx, base(), sub_82362430, target, c.capacity, root, name, static_cast<uint32_t>('?'))
            .u32();
    if (c.result == nullptr) {
      EXPECT_EQ(answer, 0u) << c.capacity;
      EXPECT_EQ(U8(target), 0xEE);
    } else {
      EXPECT_EQ(answer, target);
      EXPECT_EQ(Text(target), c.result);
      EXPECT_EQ(U8(target + 8), 0xEE);
    }
  }
}

}  // namespace
