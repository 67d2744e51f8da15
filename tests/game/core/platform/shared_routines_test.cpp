// Small shared routines: fixed-point values, index arrays, the audio slot block, the float pair,
// record helpers, data block relocation, buffer records with the allocator table, and the race
// world's static set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kZero = 0x82000B30;

class SharedRoutinesTest : public GuestTest {
 protected:
  SharedRoutinesTest() { PlaceF32(kZero, 0.0f); }
  uint32_t Pack(float v, uint32_t bits, uint32_t is_signed) {
    ctx.f1.f64 = v;
    ctx.r4.u64 = 0xFFFFFF00u | bits;  // only the low byte counts
    ctx.r5.u64 = is_signed;
    sub_8234A2A8(ctx, base());
    return ctx.r3.u32;
  }
  float Unpack(uint32_t v, uint32_t bits, uint32_t is_signed) {
    ctx.r3.u64 = 0xABCD0000u | v;
    ctx.r4.u64 = bits;
    ctx.r5.u64 = is_signed;
    sub_8234A388(ctx, base());
    return static_cast<float>(ctx.f1.f64);
  }
};

TEST_F(SharedRoutinesTest, FixedPointPackingAndUnpacking) {
  struct PackCase {
    float v;
    uint32_t bits, is_signed, packed;
  } packs[] = {{1.5f, 8, 0, 0x0180},   {-1.5f, 8, 1, 0x8180},   {-1.5f, 8, 0, 0x0180},
               {0.999f, 4, 0, 0x000F}, {300.25f, 8, 0, 0x2C40}, {300.25f, 8, 1, 0x2C40},
               {0.5f, 40, 0, 0}};
  for (const PackCase& c : packs)
    EXPECT_EQ(Pack(c.v, c.bits, c.is_signed), c.packed) << c.v << " " << c.bits;

  struct UnpackCase {
    uint32_t v, bits, is_signed;
    float value;
  } unpacks[] = {{0x0180, 8, 0, 1.5f},
                 {0x8180, 8, 1, -1.5f},
                 {0x8180, 8, 0, 129.5f},
                 {0x8000, 4, 1, -0.0f},
                 {0x7FFF, 0, 1, 32767},
                 {0xFFFF, 0, 1, -32767},
                 {0x8001, 16, 0, 32769.0f / 65536.0f}};
  for (const UnpackCase& c : unpacks) {
    const float f = Unpack(c.v, c.bits, c.is_signed);
    EXPECT_EQ(f, c.value) << std::hex << c.v;
    EXPECT_EQ(std::signbit(f), std::signbit(c.value)) << std::hex << c.v;
  }
}

TEST_F(SharedRoutinesTest, IndexArraysFillAndShuffleIntoOneCycle) {
  const uint32_t record = Alloc(12), elements = Alloc(64), generator = Alloc(8);
  auto set = [&](uint32_t count) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = elements;
    ctx.r5.u64 = count;
    ctx.r6.u64 = generator;
    sub_8234A4B0(ctx, base());
  };
  auto fill = [&](uint32_t start, uint32_t step) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = start;
    ctx.r5.u64 = step;
    sub_8234A560(ctx, base());
  };
  auto shuffle = [&] {
    ctx.r3.u64 = record;
    sub_8234A4C0(ctx, base());
  };
  set(5);
  EXPECT_EQ(U32(record), elements);
  EXPECT_EQ(U16(record + 4), 5);
  EXPECT_EQ(U32(record + 8), generator);
  fill(0xFFFE, 1);
  const uint16_t expected[5] = {0xFFFE, 0xFFFF, 0, 1, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(U16(elements + 2 * i), expected[i]);

  // The generator: s0' = rotate16(s0) (minus 0x10000 when the upper half is 0x8000 or more) + s1,
  // s1' = s0' + s1; the draw is s0'.
  PlaceU32(generator, 0x00010002);
  PlaceU32(generator + 4, 5);
  set(2);
  fill(7, 1);
  shuffle();
  EXPECT_EQ(U16(elements), 8);
  EXPECT_EQ(U16(elements + 2), 7);
  EXPECT_EQ(U32(generator), 0x00020001u + 5);
  EXPECT_EQ(U32(generator + 4), 0x00020001u + 10);
  PlaceU32(generator, 0x80000001);
  PlaceU32(generator + 4, 0);
  shuffle();
  EXPECT_EQ(U32(generator), 0x00018000u - 0x10000u);

  // Any count: the result is one cycle through every position.
  for (uint32_t count : {3u, 7u, 20u}) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
      PlaceU32(generator, seed * 0x9E3779B9u);
      PlaceU32(generator + 4, seed);
      set(count);
      fill(0, 1);
      shuffle();
      uint32_t at = 0, steps = 0;
      do {
        at = U16(elements + 2 * at);
        ++steps;
      } while (at != 0 && steps <= count);
      EXPECT_EQ(steps, count) << "count " << count << " seed " << seed;
    }
  }
  PlaceU16(record + 6, 0xA5A5);
  ctx.r3.u64 = record;
  sub_8234A498(ctx, base());
  EXPECT_EQ(U32(record), 0u);
  EXPECT_EQ(U32(record + 4), 0u) << "the count and the two bytes after it";
  EXPECT_EQ(U32(record + 8), 0u);
}

TEST_F(SharedRoutinesTest, AudioSlotBlockHandsOutEachSlotOnce) {
  const uint32_t audio = Alloc(135060 + 32 * 696);
  PlaceU16(audio + 135060 + 46, 0x0100);  // owner's bits are kept
  std::set<uint32_t> slots;
  for (int i = 0; i < 32; ++i) {
    ctx.r3.u64 = audio;
    sub_8234A1E0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, audio + 135060 + 696 * i);
    slots.insert(ctx.r3.u32);
  }
  EXPECT_EQ(U16(audio + 135060 + 46), 0x0101);
  ctx.r3.u64 = audio;
  sub_8234A1E0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u) << "the 33rd request";
  ctx.r4.u64 = audio + 135060 + 696 * 7;
  sub_8234A248(ctx, base());
  ctx.r3.u64 = audio;
  sub_8234A1E0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, audio + 135060 + 696 * 7);
}

TEST_F(SharedRoutinesTest, RecordHelpers) {
  const uint32_t r = Alloc(128);
  // Float pair.
  PlaceF32(kZero, -0.0f);
  ctx.r3.u64 = r;
  sub_82351938(ctx, base());
  EXPECT_TRUE(std::signbit(F32(r))) << "reset to the image's zero constant";
  ctx.r3.u64 = r;
  ctx.f1.f64 = 1.5;
  ctx.f2.f64 = 0.25;
  sub_82351950(ctx, base());
  sub_82351950(ctx, base());
  EXPECT_EQ(F32(r), 3.0f);
  sub_82351970(ctx, base());
  EXPECT_EQ(ctx.f1.f64, 0.5);
  // Word lookup after a leading word; flag bits; the matrix copy; the 64-bit record set-up.
  PlaceU32(r + 4, 11);
  PlaceU32(r + 8, 22);
  ctx.r3.u64 = r;
  ctx.r4.u64 = 0;
  sub_823484F8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 11u);
  PlaceU32(r + 12, 0xFFFFFFFF);
  ctx.r3.u64 = r;
  sub_8234A890(ctx, base());
  EXPECT_EQ(U32(r + 12), 0xFFFDFFFCu);
  for (uint32_t i = 0; i < 16; ++i) PlaceU32(r + 4 * i, i + 1);
  ctx.r3.u64 = r;
  sub_8234A978(ctx, base());
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(U32(r + 64 + 4 * i), i + 1);
  const uint32_t q = Alloc(32), cell = Alloc(16);
  PlaceU32(cell, 0x12345670);
  ctx.r3.u64 = q;
  ctx.r4.u64 = 0xA;
  ctx.r5.u64 = cell;
  ctx.r6.u64 = 0x1122334455667788ull;
  PlaceU32(q + 16, 9);
  sub_8234A258(ctx, base());
  EXPECT_EQ(U32(q + 8), 0x11223344u);
  EXPECT_EQ(U32(q + 12), 0x55667788u);
  EXPECT_EQ(U32(q + 16), 0u);
  EXPECT_EQ(U32(q + 28), 0xAu);
  ctx.r3.u64 = q;
  sub_8234A298(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0x01234567u);
  ctx.r3.u64 = 0;
  sub_8234A870(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0x82D1332Cu);
}

TEST_F(SharedRoutinesTest, SlotZeroOfEachObjectAndTheDestructor) {
  const uint32_t record = Alloc(64), table = Alloc(16);
  constexpr uint32_t kMethod = 0x82500000;
  PlaceU32(table, kMethod);
  std::vector<uint32_t> objects;
  for (int i = 0; i < 2; ++i) {
    objects.push_back(Alloc(8));
    PlaceU32(objects.back(), table);
    PlaceU32(record + 4 + 4 * i, objects.back());
  }
  GuestDouble method(kMethod);
  ctx.r3.u64 = record;
  ctx.r4.u64 = 0;
  sub_823483A0(ctx, base());
  EXPECT_EQ(method.count(), 0u);
  EXPECT_EQ(ctx.r3.u32, 1u);
  ctx.r3.u64 = record;
  ctx.r4.u64 = 2;
  sub_823483A0(ctx, base());
  EXPECT_EQ(U32(record + 12), 2u);
  ASSERT_EQ(method.count(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(method.calls()[i].u32(3), objects[i]);
    EXPECT_EQ(method.calls()[i].u32(4), uint32_t(i));
  }
  GuestDouble release(0x8259E7C0);
  for (uint32_t flags : {0u, 1u}) {
    ctx.r3.u64 = objects[0];
    ctx.r4.u64 = flags;
    sub_8234A5B0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, objects[0]);
    EXPECT_EQ(U32(objects[0]), 0x82045A0Cu);
    EXPECT_EQ(release.count(), flags);
  }
}

TEST_F(SharedRoutinesTest, RelocationTurnsOffsetsIntoAddressesOnce) {
  const uint32_t x = Alloc(0x100);
  // Offset table at +0x20 with three words.
  PlaceU32(x + 8, 3);
  PlaceU32(x + 12, 0x20);
  PlaceU32(x + 0x20, 0x40);
  PlaceU32(x + 0x24, 0);
  PlaceU32(x + 0x28, 0x44);
  ctx.r3.u64 = x;
  sub_82347920(ctx, base());
  EXPECT_EQ(U32(x + 12), x + 0x20);
  EXPECT_EQ(U32(x + 0x20), x + 0x40);
  EXPECT_EQ(U32(x + 0x24), 0u);
  EXPECT_EQ(U32(x + 0x28), x + 0x44);

  // Entry table: only word +8 of each entry; a negative count relocates only the table.
  const uint32_t y = Alloc(0x100);
  PlaceU32(y + 8, 2);
  PlaceU32(y + 12, 0x10);
  for (uint32_t e = 0; e < 2; ++e) {
    PlaceU32(y + 0x10 + 16 * e, 0x7);
    PlaceU32(y + 0x18 + 16 * e, 0x80 + e);
  }
  ctx.r3.u64 = y;
  sub_82347970(ctx, base());
  EXPECT_EQ(U32(y + 0x18), y + 0x80);
  EXPECT_EQ(U32(y + 0x28), y + 0x81);
  EXPECT_EQ(U32(y + 0x10), 7u);
  PlaceU32(y + 8, uint32_t(-1));
  PlaceU32(y + 12, 0x10);
  ctx.r3.u64 = y;
  sub_82347970(ctx, base());
  EXPECT_EQ(U32(y + 12), y + 0x10);
  EXPECT_EQ(U32(y + 0x18), y + 0x80);

  // Typed entries: offsets from the entry; types 0 and 1 relocate the record they reach.
  const uint32_t z = Alloc(0x100);
  PlaceU32(z, 0x10);
  PlaceU16(z + 4, 4);
  const uint32_t types[4] = {0, 1, 2, 5};
  for (uint32_t e = 0; e < 4; ++e) {
    PlaceU32(z + 0x10 + 12 * e + 4, types[e]);
    PlaceU32(z + 0x10 + 12 * e + 8, 0x60 + 0x10 * e - 12 * e);  // record at z + 0x70 + 0x10 e
    PlaceU32(z + 0x70 + 0x10 * e, 0x8);
  }
  ctx.r3.u64 = z;
  sub_82351978(ctx, base());
  EXPECT_EQ(U32(z), z + 0x10);
  for (uint32_t e = 0; e < 3; ++e) EXPECT_EQ(U32(z + 0x10 + 12 * e + 8), z + 0x70 + 0x10 * e) << e;
  EXPECT_EQ(U32(z + 0x70), z + 0x78);
  EXPECT_EQ(U32(z + 0x80), z + 0x88);
  EXPECT_EQ(U32(z + 0x90), 0x8u) << "type 2 addresses plain data";
  EXPECT_EQ(U32(z + 0x10 + 36 + 8), 0x60u + 0x30 - 36) << "type 5 is left as loaded";
  EXPECT_EQ(U32(z + 0xA0), 0x8u);
}

TEST_F(SharedRoutinesTest, BufferRecordsAndTheAllocatorTable) {
  constexpr uint32_t kTable = 0x82D13130, kSaved = 0x82D13110, kOwner = 0x82D1336C;
  constexpr uint32_t kFree = 0x82500000, kSavedFree = 0x82500010;
  ctx.r3.u64 = 0;
  sub_8234A880(ctx, base());
  EXPECT_EQ(ctx.r3.u32, kTable);
  PlaceU32(kTable + 4, kFree);
  PlaceU32(kSaved + 4, kSavedFree);
  PlaceU32(kSaved + 12, 0x1234);
  GuestDouble free_fn(kFree), saved_free(kSavedFree);

  const uint32_t record = Alloc(28);
  PlaceU32(record + 0x14, 9);
  PlaceU32(record + 4, 0xBAD);
  ctx.r3.u64 = record;
  sub_8234B6A8(ctx, base());
  EXPECT_EQ(U32(record + 4), 0u);
  EXPECT_EQ(U32(record + 0x14), 4u);
  ctx.r3.u64 = record;
  sub_8234DCB0(ctx, base());
  EXPECT_EQ(free_fn.count(), 0u) << "an empty record frees nothing";
  EXPECT_EQ(U32(record + 0x14), 4u);

  // An attached outside buffer is not freed.
  ctx.r3.u64 = record;
  ctx.r4.u64 = 0x40000000;
  ctx.r5.u64 = 0x100;
  sub_8234B6C0(ctx, base());
  ctx.r3.u64 = record;
  sub_8234DCB0(ctx, base());
  EXPECT_EQ(free_fn.count(), 0u);
  EXPECT_EQ(U32(record + 8), 0u);
  EXPECT_EQ(U32(record + 0xC), 0u);
  EXPECT_EQ(U32(record + 0x10), 0u);
  EXPECT_EQ(U8(record), 0);

  // The owner's release restores the table first and frees through the restored entry, once.
  PlaceU32(record + 4, 0x5000);
  PlaceU32(kOwner, record);
  ctx.r3.u64 = record;
  sub_8234DCB0(ctx, base());
  EXPECT_EQ(U32(kOwner), 0u);
  EXPECT_EQ(U32(kTable + 12), 0x1234u);
  EXPECT_EQ(free_fn.count(), 0u);
  ASSERT_EQ(saved_free.count(), 1u);
  EXPECT_EQ(saved_free.calls()[0].u32(3), 0x5000u);
  EXPECT_EQ(U32(record + 4), 0u);
  PlaceU32(kTable + 12, 0x9999);
  ctx.r3.u64 = record;
  sub_8234DCB0(ctx, base());
  EXPECT_EQ(U32(kTable + 12), 0x9999u) << "a second release does not restore again";
}

TEST_F(SharedRoutinesTest, RaceWorldStaticSetUp) {
  const uint32_t world = 0x82AB6F80;
  CallOrder order;
  GuestDouble state(0x823464C0, order.Recorder("state"));
  GuestDouble data(0x82335500, order.Recorder("data"));
  struct Record {
    uint32_t address, table;
  } records[] = {{0x82CD4D40, 0x82045364}, {0x82CD84E0, 0x82045374}, {0x82CDF3A8, 0x82045204},
                 {0x82CDFB30, 0x82045384}, {0x82CE0030, 0x820456D8}, {0x82CE4B30, 0x820456D8},
                 {0x82CE9630, 0x82045520}, {0x82CEDDA0, 0x82045520}, {0x82CF2510, 0x82045520},
                 {0x82CF6C80, 0x82045520}, {0x82CFB3F0, 0x82045520}, {0x82CFFB60, 0x820454B4},
                 {0x82D038E0, 0x820454B4}, {0x82D07660, 0x820454B4}, {0x82D0B3E0, 0x820454B4},
                 {0x82D0F160, 0x820454B4}, {0x82D12FE8, 0x82045398}};
  for (const Record& r : records) {
    PlaceU32(r.address, 0xFFFFFFFF);
    PlaceU32(r.address + 4, 0xAAAA);
  }
  ctx.r3.u64 = world;
  sub_823470A8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, world);
  EXPECT_EQ(order.names, (std::vector<std::string>{"state", "data"}));
  EXPECT_EQ(state.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(data.calls()[0].u32(3), 0x82CCB1B0u);
  for (const Record& r : records) {
    EXPECT_EQ(U32(r.address), r.table) << std::hex << r.address;
    EXPECT_EQ(U32(r.address + 4), 0xAAAAu);
  }
}

}  // namespace
