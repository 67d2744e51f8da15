// The state image's entry points over the real store routines and state stream: a kept clip saved
// from the playback control's frame range and loaded back, a clip too large for the image, an
// image of another version, the buffer query and the bounded title.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kControl = 0x8281FA54;
constexpr uint32_t kStore = 0x82AFE440;
constexpr uint32_t kRecordBytesPerFrame = 8;

class StateImageEntryTest : public GuestTest {
 protected:
  StateImageEntryTest() {
    image = Alloc(0x400000);
    slots = Alloc(0x1000);
    records = Alloc(0x400000);
    PlaceU32(kStore + 240, image);
    PlaceCursor(kStore + 140, slots, 0x1000);
    PlaceCursor(kStore + 116, records, 0x400000);
    // Slot 1: 20 data bytes behind its 76-byte record, first frame 5, its records from 0x40.
    slot = slots + 0x100;
    PlaceU32(slot, slot + 76);
    PlaceU32(slot + 4, 20);
    PlaceU32(slot + 8, 3);
    PlaceU32(slot + 12, 5);
    PlaceU32(slot + 16, 0x40);
    for (uint32_t i = 0; i < 20; ++i) PlaceU8(slot + 76 + i, uint8_t(0xA0 + i));
    for (uint32_t i = 0; i < 0x40; ++i) PlaceU8(records + 0x40 + i, uint8_t(i * 7 + 1));
    PlaceU32(kStore + 164, slots);
    PlaceU32(kStore + 168, slot);
    PlaceU32(kStore + 540, 2);
    PlaceU32(kStore + 532, 40);
    // The control keeps frames 10 to 13 of slot 1.
    PlaceU32(kControl + 16, 10);
    PlaceU32(kControl + 20, 1);
    PlaceU32(kControl + 28, 13);
  }
  void PlaceCursor(uint32_t cursor, uint32_t buffer, uint32_t capacity) {
    PlaceU32(cursor, 0);
    PlaceU32(cursor + 4, buffer);
    PlaceU32(cursor + 8, buffer + 0x80);
    PlaceU32(cursor + 12, buffer + 0x80);
    PlaceU32(cursor + 16, capacity);
    PlaceU32(cursor + 20, 0);
  }
  uint32_t Save() { return Call(ctx, base(), sub_820FA150, kControl).u32(); }
  uint32_t Load() { return Call(ctx, base(), sub_820FA138, kControl).u32(); }

  uint32_t image = 0, slots = 0, records = 0, slot = 0;
  // The header routine: version 2 and the frame count into the store's header block.
  GuestDouble header{0x8232E8D0, [](PPCContext& c, uint8_t* b) {
                       rex::StoreU32(b, c.r3.u32, 2);
                       rex::StoreU32(b, c.r3.u32 + 4, rex::LoadU32(b, c.r3.u32 + 532));
                       SetResult(c, 1);
                     }};
  // Record offsets: 8 bytes a frame from the slot's first frame (or a set size when placed).
  uint32_t end_offset = 0;
  GuestDouble position{
      0x82324260, [this](PPCContext& c, uint8_t*) {
        SetResult(c, end_offset != 0 ? end_offset : 0x40 + kRecordBytesPerFrame * (c.r4.u32 - 5));
      }};
};

TEST_F(StateImageEntryTest, KeptClipSavedAndLoadedBack) {
  ASSERT_EQ(Save(), 1u);
  ASSERT_EQ(header.count(), 1u);
  EXPECT_EQ(header.calls()[0].u32(3), kStore);
  ASSERT_EQ(position.count(), 1u);
  EXPECT_EQ(position.calls()[0].u32(4), 5u + 3 + 1) << "end frame from the control's range";
  const std::vector<uint8_t> data(base() + slot + 76, base() + slot + 96);
  const std::vector<uint8_t> frames(base() + records + 0x40, base() + records + 0x60);

  for (uint32_t i = 0; i < 0x200; ++i) PlaceU8(slots + i, 0x5C);
  for (uint32_t i = 0; i < 0x100; ++i) PlaceU8(records + i, 0x5C);
  PlaceU32(kStore + 540, 9);
  PlaceU32(kStore + 0, 0);
  ASSERT_EQ(Load(), 1u);
  EXPECT_EQ(U32(kStore), 2u);
  EXPECT_EQ(U32(kStore + 4), 40u);
  EXPECT_EQ(U32(kStore + 540), 1u);
  EXPECT_EQ(U32(kStore + 164), slots);
  EXPECT_EQ(U32(kStore + 532), 3u);
  EXPECT_EQ(U32(kStore + 592), 3u);
  EXPECT_EQ(U32(slots + 8), 3u);
  EXPECT_EQ(U32(slots + 12), 0u);
  EXPECT_EQ(U32(slots + 16), 0u);
  EXPECT_EQ(std::memcmp(base() + slots + 76, data.data(), data.size()), 0);
  EXPECT_EQ(std::memcmp(base() + records, frames.data(), frames.size()), 0);
}

TEST_F(StateImageEntryTest, ClipLargerThanTheImageIsNotSaved) {
  end_offset = 0x40 + 0x3FC000;
  EXPECT_EQ(Save(), 0u);
  // Header block, slot record, data offset, length, frame count and slot data before the frames.
  const uint32_t ahead = 112 + 76 + 4 + 4 + 4 + 20;
  end_offset = 0x40 + 0x3FC000 - ahead;
  EXPECT_EQ(Save(), 1u) << "a clip that fills the image exactly";
  end_offset = 0x40 + 0x3FC000 - ahead + 1;
  EXPECT_EQ(Save(), 0u);
}

TEST_F(StateImageEntryTest, ImageOfAnotherVersionIsRefused) {
  ASSERT_EQ(Save(), 1u);
  PlaceU32(image + 0x4000, 3);
  PlaceU32(kStore + 116 + 8, records + 0x300);
  PlaceU32(kStore + 140 + 8, slots + 0x300);
  PlaceU32(kStore + 540, 2);
  PlaceU32(kStore + 532, 40);
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kStore), 3u) << "the header block holds what was read";
  EXPECT_EQ(U32(kStore + 116 + 8), records) << "both cursors back at their start";
  EXPECT_EQ(U32(kStore + 140 + 8), slots);
  EXPECT_EQ(U32(kStore + 540), 2u);
  EXPECT_EQ(U32(kStore + 532), 40u);
  EXPECT_EQ(U32(kStore + 168), slot);
}

TEST_F(StateImageEntryTest, BufferAndTitle) {
  const uint32_t size = Alloc(4);
  PlaceU32(size, 0xDDDDDDDD);
  EXPECT_EQ(Call(ctx, base(), sub_820FA120, kControl, size).u32(), image);
  EXPECT_EQ(U32(size), 0x400000u);

  struct Case {
    uint32_t length, stored;
  } cases[] = {{5, 5}, {31, 31}, {32, 31}, {40, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const uint32_t text = Alloc(2 * c.length + 2);
    for (uint32_t i = 0; i < c.length; ++i) PlaceU16(text + 2 * i, uint16_t('A' + i % 26));
    PlaceU16(text + 2 * c.length, 0);
    for (uint32_t i = 0; i < 36; ++i) PlaceU16(kStore + 596 + 2 * i, 0xEEEE);
    Call(ctx, base(), sub_820F9F78, kControl, text);
    for (uint32_t i = 0; i < c.stored; ++i) EXPECT_EQ(U16(kStore + 596 + 2 * i), 'A' + i % 26);
    EXPECT_EQ(U16(kStore + 596 + 2 * c.stored), 0);
    EXPECT_EQ(U16(kStore + 596 + 64), 0xEEEE) << "nothing past the 32 units";
  }
}

}  // namespace
