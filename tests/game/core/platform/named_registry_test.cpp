// The named-variable registry: the name hash, keys, registration, value blocks and switches.
#include "game/core/platform/named_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using namespace named_registry;

constexpr uint32_t kAcceptedSlot = 0x82500300;  // class-table slot 0 in these tests

// The registry's layout as the game lays it out, written here independently of the header.
constexpr uint32_t kNextFree = 4, kLiveCount = 8, kEntries = 12, kCapacity = 16, kEntryArray = 3104,
                   kBlocks = 163104, kLastInstalledCount = 163344, kFileDevice = 163352,
                   kRegistrySize = 163356;
// Entry (32 bytes).
constexpr uint32_t kEntryRange2 = 4, kEntryKey = 24, kEntryFlags = 29, kEntryType = 30;

class RegistryTest : public GuestTest {
 protected:
  RegistryTest() {
    // A hash table simple enough to follow by hand: word i = i * 0x01000001.
    for (uint32_t i = 0; i < 256; ++i) PlaceU32(kHashTable + 4 * i, i * 0x01000001u);
    PlaceBytes(kSeparatorText, "/", 2);
    PlaceF32(image::kZeroFloat, 0.0f);
    holder = Alloc(kRegistrySize + 16);
    registry = holder + 4;
    table = Alloc(16);
    PlaceU32(table + 0, kAcceptedSlot);
    PlaceU32(table + 4, 0x82350CD8);
    PlaceU32(table + 8, 0x82350D90);
    PlaceU32(table + 12, 0x82351400);
    PlaceU32(registry, table);
    ctx.r3.u64 = holder;
    ctx.r4.u64 = 0x1234;
    sub_823511D8(ctx, base());
  }
  uint32_t Str(const std::string& s) {
    const uint32_t a = Alloc(static_cast<uint32_t>(s.size()) + 1);
    PlaceBytes(a, s.c_str(), s.size() + 1);
    return a;
  }
  uint32_t HashOf(const std::string& s) {
    const uint32_t a = Str(s);
    ctx.r3.u64 = a;
    ctx.r4.u64 = s.size();
    sub_823510E0(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t KeyOf(const std::string& a, const std::string& b, const std::string& c) {
    ctx.r3.u64 = Str(a);
    ctx.r4.u64 = Str(b);
    ctx.r5.u64 = Str(c);
    sub_823512C0(ctx, base());
    return ctx.r3.u32;
  }
  void RegisterWord(uint32_t variable, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t r1 = 0,
                    uint32_t r2 = 0, uint8_t count = 0) {
    rex::ppc::GuestStackFrame frame(ctx, base(), 0, 1);
    PlaceU32(frame.outgoing_arg(9) + 4, count);
    ctx.r3.u64 = registry;
    ctx.r4.u64 = variable;
    ctx.r5.u64 = p1;
    ctx.r6.u64 = p2;
    ctx.r7.u64 = p3;
    ctx.r8.u64 = 0x40;
    ctx.r9.u64 = r1;
    ctx.r10.u64 = r2;
    sub_823514F8(ctx, base());
  }
  uint32_t Entry(uint32_t i) const { return registry + kEntryArray + 32 * i; }
  uint32_t Live() const { return U32(registry + kLiveCount); }
  // A value block: values and switches as (value, key) pairs sorted by signed key.
  uint32_t Block(const std::vector<std::pair<uint32_t, uint32_t>>& values,
                 const std::vector<std::pair<uint32_t, uint32_t>>& switches, uint32_t extra = 64) {
    const uint32_t size = 20 + 8 * static_cast<uint32_t>(values.size() + switches.size()) + extra;
    const uint32_t d = Alloc(size);
    PlaceU32(d + 4, static_cast<uint32_t>(values.size()));
    PlaceU32(d + 12, static_cast<uint32_t>(switches.size()));
    PlaceU32(d + 16, 20 + 8 * static_cast<uint32_t>(values.size()));
    uint32_t p = d + 20;
    for (auto [v, k] : values) {
      PlaceU32(p, v);
      PlaceU32(p + 4, k);
      p += 8;
    }
    for (auto [v, k] : switches) {
      PlaceU32(p, v);
      PlaceU32(p + 4, k);
      p += 8;
    }
    return d;
  }
  void Install(uint32_t k, uint32_t data) {
    ctx.r3.u64 = holder;
    ctx.r4.u64 = k;
    ctx.r5.u64 = data;
    ctx.r6.u64 = 0;
    sub_82350FE8(ctx, base());
  }

  uint32_t holder, registry, table;
};

TEST_F(RegistryTest, NameHashOverKnownValues) {
  struct Case {
    std::string bytes;
    uint32_t hash;
  } cases[] = {
      {"", 0xFFFFFFFF},
      {"A", 0x41FFFF41},                         // 0xFFFFFFFF ^ T[0xBE]
      {"AB", 0x0341FFFC},                        // 0x0041FFFF ^ T[0x03]
      {std::string("\xFF\x01", 2), 0x01FFFF01},  // the shift copies bit 31: 0xFFFFFFFF ^ T[0xFE]
  };
  for (const Case& c : cases) EXPECT_EQ(HashOf(c.bytes), c.hash) << c.bytes;
  ctx.r3.u64 = Str("A");
  ctx.r4.u64 = static_cast<uint64_t>(-3);
  sub_823510E0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0xFFFFFFFFu) << "a negative count";
  ctx.r3.u64 = Str("AB");
  sub_82351298(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0x0341FFFCu);
}

TEST_F(RegistryTest, KeysOfThreePartNames) {
  EXPECT_EQ(KeyOf("A", "B", "C"), HashOf("AB/C"));
  EXPECT_EQ(KeyOf("A", "B/", "C"), HashOf("AB/C"));
  EXPECT_EQ(KeyOf("A/", "", "C"), HashOf("A/C"));
  EXPECT_EQ(KeyOf("", "", "C"), HashOf("/C"));
}

TEST_F(RegistryTest, PreparationAndHolder) {
  EXPECT_EQ(U32(kHolderWord), holder);
  EXPECT_EQ(U32(kWord14CFC), 0x1234u);
  EXPECT_EQ(U32(registry + kCapacity), 5000u);
  EXPECT_EQ(U32(registry + kEntries), registry + kEntryArray);
  EXPECT_EQ(U32(registry), table) << "class table left alone";
  ctx.r3.u64 = holder;
  ctx.r4.u64 = 0x82ABCDE0;
  sub_82350FD0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(U32(registry + kFileDevice), 0x82ABCDE0u) << "the file device, past the blocks";

  // Preparing again clears what it owns and nothing around it.
  struct Word {
    uint32_t offset, junk, after;
  } words[] = {
      {kNextFree, 0x17, 0},
      {kLiveCount, 0x23, 0},
      {20, 0xA5A5A5A5, 0xA5A5A5A5},  // not the registry's to clear
      {3088, 0xA5A5A5A5, 0xA5A5A5A5},
      {3092, 0x31, 0},
      {3096, 0x32, 0},
      {kEntryArray + 30, 0x01000000, 0},  // an entry's type byte
      {kEntryArray + 32 * 4999 + 28, 0xFFFFFFFF, 0},
      {kBlocks, 0x82400000, 0},
      {kBlocks + 24 * 9 + 20, 0x82400100, 0},
      {kLastInstalledCount, 7, 0},
      {kLastInstalledCount + 4, 0xA5A5A5A5, 0xA5A5A5A5},
      {kFileDevice, 0x82ABCDE0, 0x82ABCDE0},
  };
  for (const Word& w : words) PlaceU32(registry + w.offset, w.junk);
  PlaceU8(registry + 3100, 0x5A);
  PlaceU8(registry + 3101, 0x5A);
  ctx.r3.u64 = registry;
  sub_82351130(ctx, base());
  for (const Word& w : words) EXPECT_EQ(U32(registry + w.offset), w.after) << w.offset;
  EXPECT_EQ(U8(registry + 3100), 0);
  EXPECT_EQ(U8(registry + 3101), 0x5A);
  EXPECT_EQ(U32(registry), table);
}

TEST_F(RegistryTest, RegistrationAppliesStoredValuesAndSwitches) {
  GuestDouble accepted(kAcceptedSlot);
  const uint32_t var = Alloc(16), off_var = Alloc(16);
  const uint32_t car = Str("Car"), engine = Str("Engine"), torque = Str("Torque"),
                 hidden = Str("Hidden");
  const uint32_t torque_key = KeyOf("Car", "Engine", "Torque");
  const uint32_t hidden_key = KeyOf("Car", "Engine", "Hidden");
  std::vector<std::pair<uint32_t, uint32_t>> values = {{77, torque_key}, {88, hidden_key}};
  std::sort(values.begin(), values.end(),
            [](auto a, auto b) { return int32_t(a.second) < int32_t(b.second); });
  Install(0, Block(values, {{0, HashOf("Hidden")}}));

  RegisterWord(var, car, engine, torque, 0, 0);
  EXPECT_EQ(U32(var), 77u) << "the stored value";
  EXPECT_EQ(Live(), 1u);
  EXPECT_EQ(U8(Entry(0) + kEntryFlags), 0x40) << "no range";
  EXPECT_EQ(U32(Entry(0) + kEntryKey), torque_key);
  ASSERT_EQ(accepted.count(), 1u);
  EXPECT_EQ(accepted.calls()[0].u32(4), Entry(0));

  RegisterWord(off_var, car, engine, hidden, 1, 0);
  EXPECT_EQ(U32(off_var), 88u) << "applied before the name is checked";
  EXPECT_EQ(Live(), 1u) << "switched off: no live entry";
  EXPECT_EQ(U8(Entry(1) + kEntryType), 0);
  EXPECT_EQ(accepted.count(), 1u);
}

TEST_F(RegistryTest, TwoRegistrationsAndUnregistrationByAddress) {
  GuestDouble accepted(kAcceptedSlot);
  const uint32_t var = Alloc(16), n = Str("N");
  RegisterWord(var, n, n, n);
  RegisterWord(var, n, n, n);
  EXPECT_EQ(Live(), 2u);
  ctx.r3.u64 = registry;
  ctx.r4.u64 = var;
  sub_82350C88(ctx, base());
  EXPECT_EQ(Live(), 1u);
  EXPECT_EQ(U8(Entry(0) + kEntryType), 0) << "the lower index goes first";
  EXPECT_EQ(U8(Entry(1) + kEntryType), 1);
  ctx.r3.u64 = registry;
  ctx.r4.u64 = Alloc(4);
  sub_82350C88(ctx, base());
  EXPECT_EQ(Live(), 1u) << "an unknown address changes nothing";
}

TEST_F(RegistryTest, FloatRangesAndTypedValues) {
  GuestDouble accepted(kAcceptedSlot);
  const uint32_t n = Str("F");
  // Placed by the call helper: the floats take positions 7 and 8, the count is the ninth.
  auto reg_float = [&](uint32_t var, float a, float b) {
    rex::ppc::Call(ctx, base(), sub_82351720, registry, var, n, n, n, uint8_t{0}, a, b, uint8_t{1});
  };
  PlaceF32(image::kZeroFloat, 0.0f);
  reg_float(Alloc(4), 0.0f, 0.0f);
  EXPECT_EQ(U8(Entry(0) + kEntryFlags) & 1, 0);
  reg_float(Alloc(4), 0.0f, 2.5f);
  EXPECT_EQ(U8(Entry(1) + kEntryFlags) & 1, 1);
  EXPECT_EQ(F32(Entry(1) + kEntryRange2), 2.5f);
  EXPECT_EQ(U8(Entry(1) + 28), 1) << "the count from the ninth position";

  // Flag byte, array and 16-byte values from one block.
  const uint32_t flag = Alloc(4), array = Alloc(16), wide = Alloc(16);
  const uint32_t fk = KeyOf("X", "Y", "Flag"), ak = KeyOf("X", "Y", "Array"),
                 wk = KeyOf("X", "Y", "Wide");
  std::vector<std::pair<uint32_t, uint32_t>> values = {{5, fk}, {0, ak}, {12, wk}};
  std::sort(values.begin(), values.end(),
            [](auto a, auto b) { return int32_t(a.second) < int32_t(b.second); });
  const uint32_t data = Block(values, {});
  const uint32_t payload = data;  // offsets are from the block's start
  for (uint32_t i = 0; i < 28; ++i) PlaceU8(payload + i, static_cast<uint8_t>(0x10 + i));
  // Keep the header words the install reads.
  PlaceU32(data + 4, 3);
  PlaceU32(data + 12, 0);
  PlaceU32(data + 16, 20 + 24);
  uint32_t p = data + 20;
  for (auto [v, k] : values) {
    PlaceU32(p, v);
    PlaceU32(p + 4, k);
    p += 8;
  }
  const uint32_t x = Str("X"), y = Str("Y");
  ctx.r3.u64 = registry;
  ctx.r4.u64 = flag;
  ctx.r5.u64 = x;
  ctx.r6.u64 = y;
  ctx.r7.u64 = Str("Flag");
  ctx.r8.u64 = 0;
  sub_82351620(ctx, base());
  ctx.r3.u64 = registry;
  ctx.r4.u64 = array;
  ctx.r5.u64 = x;
  ctx.r6.u64 = y;
  ctx.r7.u64 = Str("Array");
  ctx.r8.u64 = 3;
  sub_82351620(ctx, base());
  ctx.r3.u64 = registry;
  ctx.r4.u64 = wide;
  ctx.r5.u64 = x;
  ctx.r6.u64 = y;
  ctx.r7.u64 = Str("Wide");
  sub_82351848(ctx, base());
  Install(2, data);  // registered before the block arrived: the install applies them
  EXPECT_EQ(U8(flag), 1) << "value 5 writes the byte 1";
  EXPECT_EQ(U32(array), U32(data + 0));
  EXPECT_EQ(U32(array + 8), U32(data + 8)) << "three elements";
  EXPECT_EQ(U32(array + 12), 0u);
  EXPECT_EQ(U32(wide), U32(data + 12));
  EXPECT_EQ(U32(wide + 12), U32(data + 24));

  Install(2, 0);
  uint32_t found_block = 0;
  ctx.r3.u64 = registry;
  ctx.r4.u64 = fk;
  ctx.r5.u64 = Alloc(4);
  sub_82350CF0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u) << "a cleared slot is not searched";
  (void)found_block;
  EXPECT_EQ(U8(flag), 1) << "variables keep what they received";
}

// Word entries: r9 goes to +8 and r10 to +4, either one non-zero gives a range, and the element
// count is the low byte of the ninth argument's word on the stack.
TEST_F(RegistryTest, WordEntriesTakeTheRangeRegistersAndTheStackCount) {
  GuestDouble accepted(kAcceptedSlot);
  const uint32_t n = Str("W");
  struct Case {
    uint32_t r9, r10, ninth;
    uint8_t count, range_bit;
  } cases[] = {
      {0, 0, 0x00000001, 1, 0},
      {0x11112222, 0, 0xABCDEF07, 7, 1},
      {0, 0x33334444, 0x00000100, 0, 1},
      {0x80000000, 0x7FFFFFFF, 0x000000FF, 255, 1},
  };
  uint32_t i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    const uint32_t var = Alloc(4);
    rex::ppc::Call(ctx, base(), sub_823514F8, registry, var, n, n, n, uint32_t{0x40}, c.r9, c.r10,
                   c.ninth);
    const uint32_t e = Entry(i++);
    EXPECT_EQ(U32(e + 0), var);
    EXPECT_EQ(U32(e + 8), c.r9);
    EXPECT_EQ(U32(e + 4), c.r10);
    EXPECT_EQ(U8(e + 28), c.count);
    EXPECT_EQ(U8(e + 29), 0x40 | c.range_bit);
    EXPECT_EQ(U8(e + 30), 1);
  }
  EXPECT_EQ(Live(), 4u);
}

// Float entries: the two double registers are stored as floats (f1 at +8, f2 at +4) and compared,
// as doubles, with the image's "no range" constant; only both equal leaves the range bit clear.
TEST_F(RegistryTest, FloatEntriesCompareBothDoublesWithTheImageConstant) {
  GuestDouble accepted(kAcceptedSlot);
  const float none = 0.3f;  // bits 0x3E99999A
  PlaceF32(image::kZeroFloat, none);
  const double exact = none;
  const double above = std::nextafter(exact, 1.0);  // becomes 0.3f only when rounded to float
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const uint32_t n = Str("F");
  struct Case {
    double f1, f2;
    uint32_t at8, at4;
    uint8_t range_bit;
  } cases[] = {
      {exact, exact, 0x3E99999A, 0x3E99999A, 0}, {0.0, 0.0, 0x00000000, 0x00000000, 1},
      {exact, 2.5, 0x3E99999A, 0x40200000, 1},   {-2.5, exact, 0xC0200000, 0x3E99999A, 1},
      {above, exact, 0x3E99999A, 0x3E99999A, 1}, {exact, nan, 0x3E99999A, 0x7FC00000, 1},
  };
  uint32_t i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    const uint32_t var = Alloc(4);
    // The floats take the places of r9 and r10 (left as junk): the count is the ninth argument.
    rex::ppc::GuestStackFrame frame(ctx, base(), 0, 1);
    PlaceU32(frame.outgoing_arg(9) + 4, 0x0305 + i);
    ctx.r3.u64 = registry;
    ctx.r4.u64 = var;
    ctx.r5.u64 = ctx.r6.u64 = ctx.r7.u64 = n;
    ctx.r8.u64 = 0x80;
    ctx.f1.f64 = c.f1;
    ctx.f2.f64 = c.f2;
    sub_82351720(ctx, base());
    const uint32_t e = Entry(i);
    EXPECT_EQ(U32(e + 8), c.at8);
    EXPECT_EQ(U32(e + 4), c.at4);
    EXPECT_EQ(U8(e + 28), 5 + i) << "the low byte of the stack word";
    EXPECT_EQ(U8(e + 29), 0x80 | c.range_bit);
    EXPECT_EQ(U8(e + 30), 2);
    ++i;
  }
}

TEST_F(RegistryTest, LookupsSearchBlocksInOrder) {
  Install(1, Block({{10, 5}, {20, 9}}, {}));
  Install(3, Block({{30, 9}}, {{0, 100}}));
  const uint32_t out = Alloc(4);
  struct Case {
    uint32_t key, value;
  } cases[] = {{5, 10}, {9, 20}, {4, 0}, {10, 0}};
  for (const Case& c : cases) {
    ctx.r3.u64 = registry;
    ctx.r4.u64 = c.key;
    ctx.r5.u64 = out;
    sub_82350CF0(ctx, base());
    const uint32_t record = ctx.r3.u32;
    EXPECT_EQ(record ? U32(record) : 0u, c.value) << c.key;
    EXPECT_EQ(U32(out), record ? registry + kBlocks + 24 : 0u);
  }
  EXPECT_EQ(U32(registry + kLastInstalledCount), 1u);
}

TEST_F(RegistryTest, FreeEntrySearchWrapsPastTheEnd) {
  PlaceU32(registry + kNextFree, 4999);
  PlaceU8(Entry(4999) + kEntryType, 1);
  ctx.r3.u64 = registry;
  sub_82350BC0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  EXPECT_EQ(U32(registry + kNextFree), 0u);
  for (uint32_t i = 0; i < 5000; ++i) PlaceU8(Entry(i) + kEntryType, 1);
  ctx.r3.u64 = registry;
  sub_82350BC0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0xFFFFFFFFu) << "a full registry has no free entry";
}

// Value files: the load opens the file through the kept device, reads it whole (its size raised
// to 2048) into the block's buffer, installs the block and releases the file; a file that cannot
// be opened, or that the buffer cannot hold, installs nothing.
TEST_F(RegistryTest, ValueFilesAreReadIntoTheBlockBufferAndInstalled) {
  GuestDouble accepted(kAcceptedSlot);
  constexpr uint32_t kOpen = 0x82362500, kRelease = 0x82500400, kRead = 0x82500500;
  const uint32_t device = Alloc(16), path = Str("game:\\tuning.bin");
  const uint32_t var = Alloc(4), a = Str("A"), b = Str("B"), c = Str("C");
  PlaceU32(var, 0x11);
  RegisterWord(var, a, b, c);
  const uint32_t file_data = Block({{0x4321, KeyOf("A", "B", "C")}}, {});
  const uint32_t file_size = 20 + 8;

  const uint32_t file = Alloc(24), file_table = Alloc(12);
  PlaceU32(file, file_table);
  PlaceU32(file_table + 4, kRelease);
  PlaceU32(file_table + 8, kRead);
  PlaceU32(file + 16, 0);
  PlaceU32(file + 20, file_size);  // 64-bit size
  uint32_t opened = file;
  GuestDouble open(kOpen, [&](PPCContext& x, uint8_t*) { morvane::test::SetResult(x, opened); });
  GuestDouble read(kRead, [&](PPCContext& x, uint8_t* m) {
    std::memmove(rex::GuestToHost(m, x.r4.u32), rex::GuestToHost(m, file_data), file_size);
  });
  GuestDouble release(kRelease);

  ctx.r3.u64 = holder;
  ctx.r4.u64 = device;
  sub_82350FD0(ctx, base());

  struct Case {
    const char* what;
    uint32_t file, capacity, result, reads, releases, value;
  } cases[] = {
      {"fits", file, 0x1000, 1, 1, 1, 0x4321},
      {"no capacity given", file, 0, 1, 1, 1, 0x4321},
      {"cannot be opened", 0, 0x1000, 0, 0, 0, 0x11},
      {"larger than the buffer", file, 0x7FF, 0, 0, 1, 0x11},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    const size_t opens = open.count(), reads = read.count(), releases = release.count();
    PlaceU32(var, 0x11);
    Install(2, 0);
    const uint32_t buffer = Alloc(0x1000);
    opened = t.file;
    rex::ppc::Call(ctx, base(), sub_82351220, holder, path, 2u, buffer, t.capacity);
    EXPECT_EQ(ctx.r3.u32, 1u) << "1 whatever the load gave";
    EXPECT_EQ(U32(registry + kBlocks + 48), buffer);
    EXPECT_EQ(U32(registry + kBlocks + 52), t.capacity);
    ASSERT_EQ(open.count(), opens + 1);
    EXPECT_EQ(open.calls().back().u32(3), device);
    EXPECT_EQ(open.calls().back().u32(4), path);
    EXPECT_EQ(open.calls().back().u32(5), 1u);
    ASSERT_EQ(read.count(), reads + t.reads);
    if (t.reads) {
      EXPECT_EQ(read.calls().back().u32(3), file);
      EXPECT_EQ(read.calls().back().u32(4), buffer);
      EXPECT_EQ(read.calls().back().u32(5), 0x800u) << "the size raised to 2048";
    }
    ASSERT_EQ(release.count(), releases + t.releases);
    if (t.releases) {
      EXPECT_EQ(release.calls().back().u32(3), file);
    }
    EXPECT_EQ(U32(var), t.value);

    // The load's own result.
    PlaceU32(var, 0x11);
    rex::ppc::Call(ctx, base(), sub_82351040, holder, path, 2u, device);
    EXPECT_EQ(ctx.r3.u32, t.result);
  }
}

}  // namespace
