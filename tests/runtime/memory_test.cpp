// Guest memory: big-endian values, the address translation and the system heap.
#include "rex/memory/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "rex/memory/be.h"

namespace {

using rex::memory::Memory;

TEST(BigEndian, ValuesRoundTripAndAreStoredMostSignificantByteFirst) {
  be<uint32_t> u = 0x11223344u;
  uint8_t raw[4];
  std::memcpy(raw, &u, 4);
  EXPECT_EQ(raw[0], 0x11);
  EXPECT_EQ(raw[3], 0x44);
  EXPECT_EQ(uint32_t(u), 0x11223344u);

  be<uint16_t> h = 0xA1B2;
  std::memcpy(raw, &h, 2);
  EXPECT_EQ(raw[0], 0xA1);
  EXPECT_EQ(uint16_t(h), 0xA1B2);

  be<int64_t> q = -2;
  EXPECT_EQ(int64_t(q), -2);

  be<float> f = 1.0f;  // 0x3F800000
  std::memcpy(raw, &f, 4);
  EXPECT_EQ(raw[0], 0x3F);
  EXPECT_EQ(raw[1], 0x80);
  EXPECT_EQ(float(f), 1.0f);

  be<double> d = -0.0;
  EXPECT_TRUE(std::signbit(double(d)));
  be<float> nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(float(nan)));
}

TEST(GuestMemory, AddressesFromE0000000AreOnePageFurther) {
  Memory memory;
  uint8_t* base = memory.virtual_membase();
  struct Case {
    uint32_t guest;
    uint64_t host_offset;
  } cases[] = {
      {0x00000000, 0x00000000}, {0x82000000, 0x82000000},     {0xDFFFFFFC, 0xDFFFFFFC},
      {0xE0000000, 0xE0001000}, {0xFFFFFFFC, 0x100000FFCull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guest);
    EXPECT_EQ(memory.TranslateVirtual(c.guest) - base, static_cast<ptrdiff_t>(c.host_offset));
    rex::StoreU32(base, c.guest, 0xCAFEF00D);
    EXPECT_EQ(rex::LoadU32(base, c.guest), 0xCAFEF00Du);
    EXPECT_EQ(memory.HostToGuestVirtual(memory.TranslateVirtual(c.guest)), c.guest);
  }
  // The last page below 0xE0000000 and the first above it do not overlap.
  rex::StoreU32(base, 0xDFFFFFFC, 1);
  rex::StoreU32(base, 0xE0000000, 2);
  EXPECT_EQ(rex::LoadU32(base, 0xDFFFFFFC), 1u);
}

TEST(GuestMemory, SystemHeapHandsOutDisjointZeroedBlocksAndReusesFreedSpace) {
  Memory memory;
  uint8_t* base = memory.virtual_membase();
  std::set<std::pair<uint32_t, uint32_t>> blocks;
  uint32_t sizes[] = {1, 16, 17, 100, 4096, 65536, 3};
  for (uint32_t size : sizes) {
    uint32_t a = memory.SystemHeapAlloc(size, 16);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a % 16, 0u);
    EXPECT_GE(memory.SystemHeapSize(a), size);
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(base[a + i], 0) << "zeroed";
    std::memset(memory.TranslateVirtual(a), 0xEE, size);
    for (auto& [start, len] : blocks) {
      EXPECT_TRUE(a + size <= start || start + len <= a) << "overlap";
    }
    blocks.emplace(a, size);
  }
  uint32_t aligned = memory.SystemHeapAlloc(10, 4096);
  EXPECT_EQ(aligned % 4096, 0u);

  // Free everything, then a large block fits where the small ones were.
  for (auto& [start, len] : blocks) memory.SystemHeapFree(start);
  memory.SystemHeapFree(aligned);
  uint32_t big = memory.SystemHeapAlloc(200000);
  EXPECT_EQ(big, Memory::kSystemHeapBase);
  EXPECT_EQ(memory.SystemHeapSize(big + 16), 0u) << "not the start of a block";
  memory.SystemHeapFree(0x12345670);  // not a block: ignored
  EXPECT_EQ(memory.SystemHeapAlloc(10, 24), 0u) << "alignment not a power of two";
}

}  // namespace
