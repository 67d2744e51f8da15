// The C runtime's memory routines: memmove over overlapping ranges in both directions against
// the host's, the small ascending copy's byte-at-a-time order, fills and copies across the host
// mapping's seam at 0xE0000000, ranges past the end of guest memory, and the binary search with a
// guest comparison routine.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "rex/runtime/function_dispatcher.h"
#include "sdk/crt/crt_test.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::CrtTest;
using morvane::test::GuestDouble;
using morvane::test::SetResult;
using rex::ppc::Call;
using rex::runtime::GuestFault;

using MemoryTest = CrtTest;

// `n` distinct bytes.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0x21});
  return bytes;
}

struct MoveCase {
  uint32_t dest, src, count;  // offsets within one 64-byte array
};

// Moves within one array: down and up, overlapping by one byte or by all but one, apart, in
// place, and of nothing.
const MoveCase kMoves[] = {{0, 8, 40},   {8, 0, 40}, {0, 1, 63}, {1, 0, 63},  {10, 40, 16},
                           {40, 10, 16}, {5, 5, 20}, {3, 30, 0}, {0, 32, 32}, {32, 0, 32}};

TEST_F(MemoryTest, MemmoveAndMemcpyLeaveTheSourceBytesForEveryOverlap) {
  for (PPCFunc* move : {sub_8259DD00, sub_8259D3A0}) {
    for (const MoveCase& m : kMoves) {
      SCOPED_TRACE(std::to_string(m.dest) + " <- " + std::to_string(m.src) + " x" +
                   std::to_string(m.count));
      std::vector<uint8_t> host = Pattern(64);
      const uint32_t a = Buffer(64);
      PlaceBytes(a, host.data(), host.size());
      std::memmove(host.data() + m.dest, host.data() + m.src, m.count);
      EXPECT_EQ(Call(ctx, base(), move, a + m.dest, a + m.src, m.count).u32(), a + m.dest);
      EXPECT_EQ(Bytes(a, 64), std::string(host.begin(), host.end()));
    }
  }
}

// The small copy goes up one byte at a time: a move down within one array is a memmove, a move
// up over its own source repeats its first (destination - source) bytes.
TEST_F(MemoryTest, SmallCopyCopiesInAscendingOrder) {
  for (const MoveCase& m : kMoves) {
    SCOPED_TRACE(std::to_string(m.dest) + " <- " + std::to_string(m.src) + " x" +
                 std::to_string(m.count));
    std::vector<uint8_t> host = Pattern(64);
    const uint32_t a = Buffer(64);
    PlaceBytes(a, host.data(), host.size());
    for (uint32_t i = 0; i < m.count; ++i) host[m.dest + i] = host[m.src + i];
    EXPECT_EQ(Call(ctx, base(), sub_8259D7C0, a + m.dest, a + m.src, m.count).u32(), a + m.dest);
    EXPECT_EQ(Bytes(a, 64), std::string(host.begin(), host.end()));
  }
  // Records of 12 bytes: removing record 1 of 4 moves records 2 and 3 down by one place.
  const uint32_t records = Buffer(48);
  for (uint32_t i = 0; i < 48; ++i) PlaceU8(records + i, static_cast<uint8_t>(i / 12 + 1));
  Call(ctx, base(), sub_8259D7C0, records + 12, records + 24, 24u);
  EXPECT_EQ(Bytes(records, 48),
            std::string(12, 1) + std::string(12, 3) + std::string(12, 4) + std::string(12, 4));
}

TEST_F(MemoryTest, FillsSetEveryCountedByteAndNoMore) {
  const uint32_t a = Buffer(32);
  EXPECT_EQ(Call(ctx, base(), sub_8259D300, a + 1, 0x1A5u, 30u).u32(), a + 1);  // low byte 0xA5
  EXPECT_EQ(Bytes(a, 32),
            std::string(1, char(CrtTest::kJunk)) + std::string(30, '\xA5') + char(CrtTest::kJunk));
  EXPECT_EQ(Call(ctx, base(), sub_825BF7F0, a + 2, 28u).u32(), a + 2);
  EXPECT_EQ(Bytes(a, 32), std::string(1, char(CrtTest::kJunk)) + "\xA5" + std::string(28, '\0') +
                              "\xA5" + char(CrtTest::kJunk));
  Call(ctx, base(), sub_825BF7F0, a, 0u);
  EXPECT_EQ(U8(a), CrtTest::kJunk);
}

// The host mapping puts a page between guest 0xDFFFFFFF and 0xE0000000: a range across that
// address still reaches the guest bytes on both sides.
TEST_F(MemoryTest, RangesAcrossTheSeamAtE0000000) {
  const uint32_t seam = 0xE0000000;
  const uint32_t low = Buffer(16);
  const std::string text = "0123456789ABCDEF";
  PlaceBytes(low, text.data(), 16);
  Call(ctx, base(), sub_8259D3A0, seam - 8, low, 16u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(U8(seam - 8 + i), uint8_t(text[i])) << i;
  Call(ctx, base(), sub_8259DD00, seam - 6, seam - 8, 16u);  // overlapping, across the seam
  EXPECT_EQ(Bytes(seam - 8, 18), "01" + text);
  const uint32_t back = Buffer(16);
  Call(ctx, base(), sub_8259DD00, back, seam - 6, 16u);
  EXPECT_EQ(Bytes(back, 16), text);
  Call(ctx, base(), sub_8259D300, seam - 4, 0x77u, 8u);
  EXPECT_EQ(Bytes(seam - 5, 10), "1" + std::string(8, '\x77') + "A");
}

TEST_F(MemoryTest, RangesPastTheEndOfGuestMemoryFault) {
  const uint32_t low = Buffer(64);
  EXPECT_THROW(Call(ctx, base(), sub_8259D300, 0xFFFFFFF0u, 0u, 0x11u), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_825BF7F0, 0xFFFFFFF0u, 0x11u), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259D3A0, low, 0xFFFFFFF0u, 0x11u), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259DD00, 0xFFFFFFF0u, low, 0x11u), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259D7C0, 0xFFFFFFF0u, low, 0x11u), GuestFault);
  // Nothing wrapped round to the bottom of guest memory.
  EXPECT_EQ(U32(0), 0u);
  // Up to the last byte is fine.
  Call(ctx, base(), sub_8259D300, 0xFFFFFFF0u, 0x5Au, 0x10u);
  EXPECT_EQ(U8(0xFFFFFFFF), 0x5A);
}

// The binary search over the id index of a text table: 4-byte entries sorted by their first
// half-word, searched by a comparison routine that answers key - entry.
class BinarySearchTest : public CrtTest {
 protected:
  static constexpr uint32_t kCompare = 0x82423538;
  GuestDouble compare_{kCompare, [this](PPCContext& c, uint8_t* b) {
                         const int32_t key = rex::LoadU16(b, c.r3.u32);
                         const int32_t entry = rex::LoadU16(b, c.r4.u32);
                         seen_.push_back(c.r4.u32);
                         SetResult(c, static_cast<uint64_t>(static_cast<int64_t>(key - entry)));
                       }};
  std::vector<uint32_t> seen_;
};

TEST_F(BinarySearchTest, FindsEachEntryAndNothingBetween) {
  const uint16_t ids[] = {3, 8, 9, 20, 100, 4000, 65535};
  const uint32_t n = 7;
  const uint32_t index = Buffer(4 * n);
  for (uint32_t i = 0; i < n; ++i) {
    PlaceU16(index + 4 * i, ids[i]);
    PlaceU16(index + 4 * i + 2, static_cast<uint16_t>(100 + i));
  }
  const uint32_t key = Buffer(2);
  for (uint32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(ids[i]);
    PlaceU16(key, ids[i]);
    EXPECT_EQ(Call(ctx, base(), sub_825A1088, key, index, n, 4u, kCompare).u32(), index + 4 * i);
  }
  for (uint16_t absent : {0, 4, 10, 99, 4001, 65534}) {
    SCOPED_TRACE(absent);
    PlaceU16(key, absent);
    EXPECT_EQ(Call(ctx, base(), sub_825A1088, key, index, n, 4u, kCompare).u32(), 0u);
  }
  // Every call passed the key first and an entry of the array second.
  for (const auto& call : compare_.calls()) {
    EXPECT_EQ(call.u32(3), key);
    EXPECT_EQ((call.u32(4) - index) % 4, 0u);
    EXPECT_LT(call.u32(4) - index, 4 * n);
  }
  // A halving search: at most three comparisons for seven entries.
  seen_.clear();
  PlaceU16(key, 4001);
  Call(ctx, base(), sub_825A1088, key, index, n, 4u, kCompare);
  EXPECT_LE(seen_.size(), 3u);
}

TEST_F(BinarySearchTest, EmptyArrayAndLargerElements) {
  const uint32_t key = Buffer(2);
  PlaceU16(key, 5);
  EXPECT_EQ(Call(ctx, base(), sub_825A1088, key, Buffer(4), 0u, 4u, kCompare).u32(), 0u);
  EXPECT_EQ(compare_.count(), 0u);
  const uint32_t table = Buffer(3 * 12);
  for (uint32_t i = 0; i < 3; ++i) PlaceU16(table + 12 * i, static_cast<uint16_t>(2 * i + 1));
  EXPECT_EQ(Call(ctx, base(), sub_825A1088, key, table, 3u, 12u, kCompare).u32(), table + 24);
}

}  // namespace
