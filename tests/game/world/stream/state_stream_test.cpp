// The state stream: capacity and overflow, category mask and accounting, compare mode, and a
// write pass read back over the same buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kBufferWord = kStream + 0;
constexpr uint32_t kPosition = kStream + 4;
constexpr uint32_t kCapacity = kStream + 8;
constexpr uint32_t kMoved = kStream + 12;
constexpr uint32_t kOverflow = kStream + 16;
constexpr uint32_t kRequested = kStream + 20;
constexpr uint32_t kEqual = kStream + 44;
constexpr uint32_t kMode = kStream + 52;
constexpr uint32_t kMask = kStream + 56;

constexpr uint8_t kBufferFill = 0xCC;

class StateStreamTest : public GuestTest {
 protected:
  StateStreamTest() {
    // Every word of the record starts as junk, so a word open or reset forgets shows.
    for (uint32_t i = 0; i < 60; i += 4) PlaceU32(kStream + i, 0xA5A50000 + i);
    buffer = Alloc(1024);
    for (uint32_t i = 0; i < 1024; ++i) PlaceU8(buffer + i, kBufferFill);
  }

  uint32_t Open(uint32_t capacity, uint32_t mode, uint32_t mask) {
    ctx.r3.u64 = kStream;
    ctx.r4.u64 = buffer;
    ctx.r5.u64 = capacity;
    ctx.r6.u64 = mode;
    ctx.r7.u64 = mask;
    sub_820BF278(ctx, base());
    return ctx.r3.u32;
  }
  void Transfer(uint32_t field, uint32_t count, uint32_t category) {
    ctx.r3.u64 = kStream;
    ctx.r4.u64 = field;
    ctx.r5.u64 = count;
    ctx.r6.u64 = category;
    sub_820BF2D8(ctx, base());
  }
  uint32_t Close() {
    ctx.r3.u64 = kStream;
    sub_820BF2B8(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t buffer = 0;
};

TEST_F(StateStreamTest, OpenStartsAPassAndResetClearsTheMaskButKeepsTheMode) {
  EXPECT_EQ(Open(0x40, 1, 2), 1u);
  EXPECT_EQ(U32(kBufferWord), buffer);
  EXPECT_EQ(U32(kCapacity), 0x40u);
  EXPECT_EQ(U32(kMode), 1u);
  EXPECT_EQ(U32(kMask), 2u);
  for (uint32_t off : {4u, 12u, 16u, 20u, 24u, 44u, 48u}) EXPECT_EQ(U32(kStream + off), 0u) << off;
  // Words +28 to +40 are not open's.
  EXPECT_EQ(U32(kStream + 28), 0xA5A5001Cu);
  EXPECT_EQ(U32(kStream + 36), 0xA5A50024u);

  ctx.r3.u64 = kStream;
  sub_820BF238(ctx, base());
  for (uint32_t off = 0; off < 60; off += 4) {
    if (off == 28 || off == 52 || off == 32) continue;
    EXPECT_EQ(U32(kStream + off), 0u) << off;
  }
  EXPECT_EQ(U8(kStream + 32), 0u);
  EXPECT_EQ(U32(kStream + 28), 0xA5A5001Cu);
  EXPECT_EQ(U32(kMode), 1u);

  // With the mask reset to 0, nothing moves until the next open.
  const uint32_t field = Alloc(16);
  PlaceU32(field, 0x01020304);
  Transfer(field, 4, 0xFFFFFFFB);
  EXPECT_EQ(U32(kPosition), 0u);
  EXPECT_EQ(U8(buffer), kBufferFill);
  EXPECT_EQ(U32(kRequested), 4u);
}

// One write pass per case; each transfer moves its own field (bytes 0x10*(i+1) + j). A transfer
// that moves lands at `at` in the buffer; -1 means it moves nothing.
TEST_F(StateStreamTest, WritePassKeepsCapacityMaskAndAccounting) {
  struct Step {
    uint32_t count, category;
    int32_t at;
  };
  struct Case {
    const char* what;
    uint32_t mode, mask, capacity;
    std::vector<Step> steps;
    uint32_t position, requested, overflow, closed;
  } cases[] = {
      {"two transfers end exactly at the capacity", 1, 2, 8, {{4, 2, 0}, {4, 2, 4}}, 8, 8, 0, 1},
      {"one byte more overflows and moves nothing", 1, 2, 8, {{4, 2, 0}, {5, 2, -1}}, 4, 9, 1, 0},
      {"after an overflow a transfer that fits is skipped but counted unless uncounted",
       1,
       2,
       8,
       {{4, 2, 0}, {8, 2, -1}, {2, 2, -1}, {2, 6, -1}},
       4,
       14,
       1,
       0},
      {"category 0 never moves but is counted",
       1,
       0xFFFFFFFF,
       16,
       {{4, 0, -1}, {4, 2, 0}},
       4,
       8,
       0,
       1},
      {"a masked-out category keeps the position", 1, 2, 16, {{4, 1, -1}, {2, 3, 0}}, 2, 6, 0, 1},
      {"mask 0 moves nothing", 1, 0, 16, {{4, 2, -1}, {4, 0xF, -1}}, 0, 4, 0, 1},
      {"an uncounted transfer moves", 1, 2, 16, {{4, 6, 0}, {2, 14, 4}}, 6, 0, 0, 1},
      {"zero bytes pass every test", 1, 2, 4, {{0, 2, -1}, {4, 2, 0}}, 4, 4, 0, 1},
      {"a mode above 2 only advances", 3, 2, 16, {{4, 2, -1}, {4, 2, -1}}, 8, 8, 0, 1},
      {"a count that wraps the position sum overflows",
       1,
       2,
       16,
       {{4, 2, 0}, {0xFFFFFFFE, 2, -1}},
       4,
       2,
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t i = 0; i < 64; ++i) PlaceU8(buffer + i, kBufferFill);
    std::vector<uint32_t> fields;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const uint32_t field = Alloc(16);
      for (uint32_t j = 0; j < 16; ++j)
        PlaceU8(field + j, static_cast<uint8_t>(0x10 * (i + 1) + j));
      fields.push_back(field);
    }
    Open(c.capacity, c.mode, c.mask);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      Transfer(fields[i], c.steps[i].count, c.steps[i].category);
    }
    EXPECT_EQ(U32(kPosition), c.position);
    EXPECT_EQ(U32(kMoved), c.position);
    EXPECT_EQ(U32(kRequested), c.requested);
    EXPECT_EQ(U32(kOverflow), c.overflow);

    std::vector<bool> written(64, false);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      if (c.steps[i].at < 0) continue;
      for (uint32_t j = 0; j < c.steps[i].count; ++j) {
        EXPECT_EQ(U8(buffer + c.steps[i].at + j), 0x10 * (i + 1) + j) << "transfer " << i;
        written[c.steps[i].at + j] = true;
      }
    }
    for (uint32_t k = 0; k < 64; ++k) {
      if (!written[k]) {
        EXPECT_EQ(U8(buffer + k), kBufferFill) << "buffer byte " << k;
      }
    }

    EXPECT_EQ(Close(), c.closed);
    EXPECT_EQ(U32(kBufferWord), 0u);
    EXPECT_EQ(U32(kPosition), c.position);
    EXPECT_EQ(U32(kOverflow), c.overflow);
  }
}

// Compare mode: each transfer against the same 4 buffer bytes 11 22 33 44.
TEST_F(StateStreamTest, CompareCountsOnlyWholeMatchesAndAlwaysAdvances) {
  struct Case {
    const char* what;
    uint32_t field_word, count, category, equal, position;
  } cases[] = {
      {"all bytes equal", 0x11223344, 4, 2, 4, 4},
      {"only the last byte differs", 0x11223345, 4, 2, 0, 4},
      {"only the first byte differs", 0x10223344, 4, 2, 0, 4},
      {"not compared", 0x11223344, 4, 10, 0, 4},
      {"zero bytes", 0x99999999, 0, 2, 0, 0},
      {"masked out", 0x11223344, 4, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(buffer, 0x11223344);
    const uint32_t field = Alloc(4);
    PlaceU32(field, c.field_word);
    Open(16, 2, 2);
    Transfer(field, c.count, c.category);
    EXPECT_EQ(U32(kEqual), c.equal);
    EXPECT_EQ(U32(kPosition), c.position);
    // Compare mode never writes either side.
    EXPECT_EQ(U32(buffer), 0x11223344u);
    EXPECT_EQ(U32(field), c.field_word);
  }
}

// A small record of mixed field widths, written, scrambled, read back and compared.
TEST_F(StateStreamTest, WritePassReadBackRestoresEveryFieldBigEndian) {
  const uint32_t record = Alloc(512);
  struct FieldSpec {
    uint32_t offset, size;
  };
  const std::vector<FieldSpec> fields = {{0, 1}, {2, 2}, {4, 4}, {8, 4}, {16, 12}, {32, 256}};
  PlaceU8(record + 0, 0x7E);
  PlaceU16(record + 2, 0xBEEF);
  PlaceU32(record + 4, 0x11223344);
  PlaceF32(record + 8, -3.0625f);
  PlaceVec3(record + 16, 1.5f, -0.25f, 1e-3f);
  for (uint32_t j = 0; j < 256; ++j) PlaceU8(record + 32 + j, static_cast<uint8_t>(j * 7 + 1));
  std::vector<uint8_t> original(512);
  for (uint32_t j = 0; j < 512; ++j) original[j] = U8(record + j);

  Open(1024, 1, 2);
  for (const FieldSpec& f : fields) Transfer(record + f.offset, f.size, 2);
  const uint32_t written = U32(kPosition);
  EXPECT_EQ(Close(), 1u);
  ASSERT_EQ(written, 1u + 2 + 4 + 4 + 12 + 256);
  // Fields sit back to back, as in guest memory: the u16 at 1, the u32 at 3.
  EXPECT_EQ(U8(buffer + 0), 0x7E);
  EXPECT_EQ(U8(buffer + 1), 0xBE);
  EXPECT_EQ(U8(buffer + 2), 0xEF);
  EXPECT_EQ(U8(buffer + 3), 0x11);
  EXPECT_EQ(U8(buffer + 6), 0x44);

  for (const FieldSpec& f : fields) {
    for (uint32_t j = 0; j < f.size; ++j) PlaceU8(record + f.offset + j, 0x5A);
  }
  Open(written, 0, 2);
  for (const FieldSpec& f : fields) Transfer(record + f.offset, f.size, 2);
  EXPECT_EQ(Close(), 1u);
  for (const FieldSpec& f : fields) {
    for (uint32_t j = 0; j < f.size; ++j) {
      EXPECT_EQ(U8(record + f.offset + j), original[f.offset + j]) << "byte " << f.offset + j;
    }
  }

  Open(written, 2, 2);
  for (const FieldSpec& f : fields) Transfer(record + f.offset, f.size, 2);
  EXPECT_EQ(U32(kEqual), written);
  EXPECT_EQ(Close(), 1u);

  // Read back with one byte too little: the last field stays as it is and close reports it.
  for (uint32_t j = 0; j < 256; ++j) PlaceU8(record + 32 + j, 0x5A);
  PlaceU32(record + 4, 0);
  Open(written - 1, 0, 2);
  for (const FieldSpec& f : fields) Transfer(record + f.offset, f.size, 2);
  EXPECT_EQ(Close(), 0u);
  EXPECT_EQ(U32(record + 4), 0x11223344u);
  for (uint32_t j = 0; j < 256; ++j) EXPECT_EQ(U8(record + 32 + j), 0x5A) << j;
}

}  // namespace
