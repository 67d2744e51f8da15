// The snapshot frame record: ring layouts by flag bytes, write and read round trips, room and
// read failures, and the quantising encoders and decoders of its header, items and blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kRecordSize = 268;

class SnapshotFrameTest : public GuestTest {
 protected:
  // A ring over a fresh buffer of `capacity` bytes.
  uint32_t Ring(uint32_t buffer, uint32_t capacity) {
    const uint32_t ring = Alloc(24);
    ctx.r3.u64 = ring;
    ctx.r4.u64 = buffer;
    ctx.r5.u64 = capacity;
    ctx.r6.u64 = 0;
    sub_82347590(ctx, base());
    return ring;
  }
  uint32_t Cursor(uint32_t ring) const { return U32(ring + 8); }
  // A record whose every byte of +2..+255 is distinct, with the given pending bits.
  uint32_t Record(uint8_t item_bits, uint8_t block_bits) {
    const uint32_t r = Alloc(kRecordSize);
    for (uint32_t i = 0; i < 256; ++i) PlaceU8(r + i, static_cast<uint8_t>(i * 13 + 7));
    PlaceU8(r + 5, 0);
    PlaceU32(r + 256, 0xA1A1A1A1);
    PlaceU32(r + 260, 0xB2B2B2B2);
    PlaceU8(r + 264, block_bits);
    PlaceU8(r + 265, item_bits);
    return r;
  }
  uint32_t Write(uint32_t record, uint32_t ring) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = ring;
    sub_820BEFE0(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Read(uint32_t record, uint32_t ring) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = ring;
    sub_820BEE00(ctx, base());
    return ctx.r3.u32;
  }
};

// The pieces of a record that a layout carries: (offset, size), in ring order.
std::vector<std::pair<uint32_t, uint32_t>> Pieces(uint8_t items, uint8_t blocks) {
  std::vector<std::pair<uint32_t, uint32_t>> pieces = {{0, 12}};
  if (blocks & 3) pieces.push_back({32, 32});
  if (blocks & 2) pieces.push_back({64, 32});
  for (uint32_t i = 0; i < 5; ++i) {
    if (items & (2 << i)) pieces.push_back({12 + 3 * i, 3});
    if (blocks & (4 << i)) pieces.push_back({96 + 32 * i, 32});
  }
  return pieces;
}

TEST_F(SnapshotFrameTest, LayoutsRoundTripThroughTheRing) {
  struct Case {
    uint8_t items, blocks;
    uint32_t size;
  } cases[] = {
      {0x00, 0x00, 12}, {0x3E, 0x7F, 251}, {0x02, 0x01, 47}, {0x14, 0x28, 12 + 3 + 3 + 32 + 32},
      {0x00, 0x03, 76},  // a leading count of 3 writes two blocks
      {0x01, 0x80, 12},  // bits outside the layout carry no pieces
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << +c.items << " " << +c.blocks);
    const uint32_t record = Record(c.items, c.blocks);
    std::vector<uint8_t> original(256);
    for (uint32_t i = 0; i < 256; ++i) original[i] = U8(record + i);
    original[0] = c.items;
    original[1] = c.blocks;
    original[5] = 1;
    const uint32_t buffer = Alloc(512), ring = Ring(buffer, 512);

    ASSERT_EQ(Write(record, ring), 1u);
    EXPECT_EQ(Cursor(ring), buffer + c.size);
    EXPECT_EQ(U32(record + 256), c.size);
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(U8(record + i), 0u) << "header byte " << i;
    EXPECT_EQ(U32(record + 260), 0u);
    EXPECT_EQ(U16(record + 264), 0u);
    uint32_t at = buffer;
    for (const auto& [offset, size] : Pieces(c.items, c.blocks)) {
      for (uint32_t j = 0; j < size; ++j) {
        ASSERT_EQ(U8(at + j), original[offset + j]) << "piece at +" << offset;
      }
      at += size;
    }

    const uint32_t copy = Record(0x55, 0x55);
    ASSERT_EQ(Read(copy, Ring(buffer, c.size)), 1u);
    EXPECT_EQ(U32(copy + 256), c.size);
    EXPECT_EQ(U32(copy + 260), 0u);
    EXPECT_EQ(U8(copy + 264), c.blocks);
    EXPECT_EQ(U8(copy + 265), c.items);
    std::vector<bool> carried(256, false);
    for (const auto& [offset, size] : Pieces(c.items, c.blocks)) {
      for (uint32_t j = 0; j < size; ++j) carried[offset + j] = true;
    }
    for (uint32_t i = 0; i < 256; ++i) {
      if (i >= 27 && i < 32) continue;  // not the reader's
      EXPECT_EQ(U8(copy + i), carried[i] ? original[i] : 0) << "record byte " << i;
    }

    // Writing what was read reproduces the layout.
    const uint32_t again = Alloc(512), ring2 = Ring(again, 512);
    ASSERT_EQ(Write(copy, ring2), 1u);
    ASSERT_EQ(Cursor(ring2), again + c.size);
    for (uint32_t i = 0; i < c.size; ++i) EXPECT_EQ(U8(again + i), U8(buffer + i)) << i;
  }
}

TEST_F(SnapshotFrameTest, WriteNeedsRoomForTheWholeRecord) {
  // A leading count of 3 asks for room for three blocks.
  const uint32_t buffer = Alloc(512);
  uint32_t ring = Ring(buffer, 107);
  const uint32_t record = Record(0x00, 0x03);
  EXPECT_EQ(Write(record, ring), 0u);
  EXPECT_EQ(Cursor(ring), buffer);
  EXPECT_EQ(U32(ring), 0u);
  EXPECT_EQ(U8(record + 264), 0x03);
  EXPECT_EQ(U8(record + 1), 0x03);
  EXPECT_EQ(U32(record + 256), 0xA1A1A1A1u);

  ring = Ring(buffer, 108);
  EXPECT_EQ(Write(record, ring), 1u);
  EXPECT_EQ(U32(record + 256), 76u);

  // A second write without new pieces: a bare header with its byte +5 set again.
  EXPECT_EQ(Write(record, ring), 1u);
  EXPECT_EQ(U32(record + 256), 12u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(U8(buffer + 76 + i), i == 5 ? 1 : 0) << i;
}

TEST_F(SnapshotFrameTest, ReadStopsAtTheFirstShortPiece) {
  const uint32_t buffer = Alloc(64);
  PlaceU8(buffer + 0, 0x02);  // item 0
  PlaceU8(buffer + 1, 0x05);  // leading block 0 and trailing block 0
  for (uint32_t i = 12; i < 64; ++i) PlaceU8(buffer + i, 0x99);
  const uint32_t record = Record(0, 0);
  const uint32_t ring = Ring(buffer, 12 + 32 + 3 + 10);
  EXPECT_EQ(Read(record, ring), 0u);
  EXPECT_EQ(U32(ring), 1u);  // the ring's failure word
  EXPECT_EQ(U8(record + 32), 0x99);
  EXPECT_EQ(U8(record + 12), 0x99);
  for (uint32_t i = 96; i < 128; ++i) EXPECT_EQ(U8(record + i), 0u) << i;
  EXPECT_EQ(U32(record + 256), 47u);
}

class SnapshotCodecTest : public GuestTest {
 protected:
  SnapshotCodecTest() {
    PlaceF32(0x8200ED68, 2.5f);   // B and C
    PlaceF32(0x8200F974, 7.0f);   // A
    PlaceF32(0x8200ED60, 31.0f);  // D
    PlaceF32(0x82010C38, 0.4f);
    PlaceF32(0x82010C30, 0.142857f);
    PlaceF32(0x82010C34, 0.0322581f);
    record = Alloc(kRecordSize);
    state = Alloc(48);
    PlaceU8(state + 0, 0xC5);
    PlaceF32(state + 12, 0.6f);   // A: 4.2 -> 4
    PlaceF32(state + 16, -1.5f);  // B: -3.75 -> -3
    PlaceF32(state + 20, 9.0f);
    PlaceF32(state + 24, 20.0f);  // C: 50
    PlaceF32(state + 28, 0.25f);  // D: 7.75 -> 7
    PlaceU32(state + 32, 0xCAFEF00D);
  }
  uint32_t record = 0, state = 0;
};

TEST_F(SnapshotCodecTest, HeaderAndItemsQuantiseAndDecodeWithTheirScales) {
  ctx.r3.u64 = record;
  ctx.r4.u64 = state;
  ctx.r5.u64 = 0xFE;
  sub_820BE9D0(ctx, base());
  EXPECT_EQ(U8(record + 265), 0x01);
  EXPECT_EQ(U8(record + 2), 0xFD);
  EXPECT_EQ(U8(record + 3), 0x79);  // (4 << 5) - 7
  EXPECT_EQ(U8(record + 4), 0x85);
  EXPECT_EQ(U8(record + 7), 50);
  EXPECT_EQ(U32(record + 8), 0xCAFEF00Du);

  ctx.r3.u64 = record;
  ctx.r4.u64 = 2;
  ctx.r5.u64 = state;
  ctx.r6.u64 = 1;
  sub_820BEB80(ctx, base());
  EXPECT_EQ(U8(record + 265), 0x09);
  EXPECT_EQ(U8(record + 18), 0xFD);
  EXPECT_EQ(U8(record + 19), 0x79);
  EXPECT_EQ(U8(record + 20), 0x45);

  const uint32_t out = Alloc(48);
  for (uint32_t i = 0; i < 48; i += 4) PlaceU32(out + i, 0x5A5A5A5A);
  ctx.r3.u64 = record;
  ctx.r4.u64 = out;
  sub_820BEAA0(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 2u);
  EXPECT_EQ(U8(out), 5);
  EXPECT_EQ(F32(out + 16), -3.0f * 0.4f);
  EXPECT_EQ(F32(out + 20), -3.0f * 0.4f);
  EXPECT_EQ(F32(out + 24), 50.0f * 0.4f);
  EXPECT_EQ(F32(out + 28), 25.0f * 0.0322581f);  // the low five bits of 0x79
  EXPECT_EQ(F32(out + 12), 3.0f * 0.142857f);
  EXPECT_EQ(U32(out + 32), 0xCAFEF00Du);

  for (uint32_t i = 0; i < 48; i += 4) PlaceU32(out + i, 0x5A5A5A5A);
  ctx.r3.u64 = record;
  ctx.r4.u64 = 2;
  ctx.r5.u64 = out;
  sub_820BEC48(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(F32(out + 16), -3.0f * 0.4f);
  EXPECT_EQ(U32(out + 20), 0x5A5A5A5Au);
  EXPECT_EQ(U32(out + 24), 0x5A5A5A5Au);
  EXPECT_EQ(U32(out + 32), 0x5A5A5A5Au);

  // Absent pieces answer 0 and leave the state.
  for (uint32_t i = 0; i < 48; i += 4) PlaceU32(out + i, 0x5A5A5A5A);
  for (uint32_t index : {0u, 1u, 3u, 4u, 31u}) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = index;
    ctx.r5.u64 = out;
    sub_820BEC48(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 0u) << index;
  }
  PlaceU8(record + 265, 0x08);
  ctx.r3.u64 = record;
  ctx.r4.u64 = out;
  sub_820BEAA0(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  for (uint32_t i = 0; i < 48; i += 4) EXPECT_EQ(U32(out + i), 0x5A5A5A5Au) << i;
}

TEST_F(SnapshotCodecTest, OutOfRangeValuesSaturateBeforeTheLowByte) {
  struct Case {
    float b;
    uint8_t stored;
  } cases[] = {{1e20f, 0xFF},
               {-1e20f, 0x00},
               {std::numeric_limits<float>::quiet_NaN(), 0x00},
               {51.5f, 0x80}};
  for (const Case& c : cases) {
    PlaceF32(state + 16, c.b);
    ctx.r3.u64 = record;
    ctx.r4.u64 = state;
    ctx.r5.u64 = 0;
    sub_820BE9D0(ctx, base());
    EXPECT_EQ(U8(record + 2), c.stored) << c.b;
  }
}

TEST_F(SnapshotCodecTest, BlocksAlternateLeadingPlacesAndDecodeInOrder) {
  const uint32_t bytes = Alloc(16), floats = Alloc(12);
  auto encode = [&](uint32_t slot, uint8_t tag) {
    for (uint32_t i = 0; i < 16; ++i) PlaceU8(bytes + i, static_cast<uint8_t>(tag + i));
    for (uint32_t i = 0; i < 3; ++i) PlaceF32(floats + 4 * i, tag + 0.5f * i);
    ctx.r3.u64 = record;
    ctx.r4.u64 = slot;
    ctx.r5.u64 = bytes;
    ctx.r6.u64 = floats;
    sub_820BED10(ctx, base());
  };
  encode(0, 0x10);
  encode(0, 0x20);
  encode(0, 0x30);
  encode(2, 0x40);
  EXPECT_EQ(U8(record + 264) & 3, 3);
  EXPECT_EQ(U8(record + 264) & 0x08, 0x08);
  EXPECT_EQ(U8(record + 32), 0x30);
  EXPECT_EQ(F32(record + 32 + 16), 48.0f);
  EXPECT_EQ(U8(record + 64), 0x20);
  EXPECT_EQ(U8(record + 128), 0x40);
  EXPECT_EQ(F32(record + 128 + 24), 65.0f);

  // Decoding with a leading count of 3 hands out +32, +64 and then trailing block 0's place.
  PlaceU8(record + 1, 0x0B);
  for (uint32_t i = 96; i < 128; ++i) PlaceU8(record + i, 0x77);
  const uint32_t out_bytes = Alloc(16), out_floats = Alloc(12);
  auto decode = [&](uint32_t slot) {
    PlaceU8(out_bytes, 0xEE);
    ctx.r3.u64 = record;
    ctx.r4.u64 = slot;
    ctx.r5.u64 = out_bytes;
    ctx.r6.u64 = out_floats;
    sub_820BED80(ctx, base());
    return U8(out_bytes);
  };
  EXPECT_EQ(decode(0), 0x30);
  EXPECT_EQ(decode(0), 0x20);
  EXPECT_EQ(decode(0), 0x77);
  EXPECT_EQ(decode(0), 0xEE);
  EXPECT_EQ(decode(2), 0x40);
  EXPECT_EQ(F32(out_floats + 8), 65.0f);
  EXPECT_EQ(decode(1), 0xEE);
  EXPECT_EQ(U32(record + 260), 3u);

  // The clear leaves only the bytes-moved word.
  PlaceU32(record + 256, 0x12345678);
  ctx.r3.u64 = record;
  sub_820BE978(ctx, base());
  for (uint32_t i = 0; i < 266; ++i) {
    if (i >= 27 && i < 32) continue;
    if (i >= 256 && i < 260) continue;
    EXPECT_EQ(U8(record + i), 0u) << i;
  }
  EXPECT_EQ(U32(record + 256), 0x12345678u);
}

}  // namespace
