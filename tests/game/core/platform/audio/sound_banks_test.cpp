// Sound banks: a bank file loaded step by step into an arena and its sounds found by name, bank
// files the loader refuses, variant picks, loading by path with shared references, release,
// unload and the entry order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using audio_test::PlaceClassTable;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

// Layout as the game has it, written out here.
constexpr uint32_t kBankSize = 5232, kManagerSize = 334912;
constexpr uint32_t kBankCount = 334852, kBankMemoryWord = 334848, kPrefix = 334860;
constexpr uint32_t kEntries = 24, kPath = 5104, kExtra = 5156, kCount = 5160, kSearch = 5164,
                   kInUse = 5165, kLoaded = 5166, kFile = 5168, kState = 5228;
constexpr uint32_t kFileFunctions = 0x82500000;  // slot k of the bank file's table: +4k
constexpr uint32_t kBankFunctions = 0x82500100;  // slot k of the bank's own table: +4k
constexpr uint32_t kRandomA = 0x82D13320, kRandomB = 0x82D13324;

uint64_t Pack(const std::string& text) {
  static const std::string kAlphabet = " -/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  uint64_t value = 0;
  for (size_t i = 0; i < 12; ++i) {
    const char c = i < text.size() ? static_cast<char>(toupper(text[i])) : ' ';
    value = value * 40 + kAlphabet.find(c);
  }
  return value;
}

void PutU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  if (v.size() < at + 4) v.resize(at + 4);
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (24 - 8 * i));
}

// A bank file: header (section offsets at 8, 16, 24, 40), section A (count at +4), section B
// (40-byte records, +8 the data offset), section C (64-byte names), section D (sample data).
std::vector<uint8_t> BankFile(const std::vector<std::string>& names) {
  const uint32_t n = static_cast<uint32_t>(names.size());
  const uint32_t a = 48, b = 64, c = b + 40 * n, d = c + 64 * n;
  std::vector<uint8_t> f(d + 16 * n + 4, 0);
  PutU32(f, 8, a);
  PutU32(f, 16, b);
  PutU32(f, 24, c);
  PutU32(f, 40, d);
  PutU32(f, a + 4, n);
  for (uint32_t i = 0; i < n; ++i) {
    PutU32(f, b + 40 * i + 8, 16 * i);
    std::memcpy(&f[c + 64 * i], names[i].data(), names[i].size());
  }
  return f;
}

class SoundBankTest : public GuestTest {
 protected:
  SoundBankTest() {
    manager = Alloc(kManagerSize);
    bank = manager;  // bank slot 0
    PlaceClassTable(base(), file_table, kFileFunctions, 8);
    PlaceU32(bank + kFile, file_table);
    PlaceClassTable(base(), bank_table, kBankFunctions, 8);
    PlaceU32(bank, bank_table);
  }

  // Arena of `size` bytes with 2048-byte alignment.
  uint32_t Arena(uint32_t size) {
    const uint32_t arena = Alloc(28);
    const uint32_t start = Alloc(size + 4096, 2048);
    PlaceU32(arena + 8, start);
    PlaceU32(arena + 12, start + size);
    PlaceU32(arena + 16, start + 1);  // rounds up to the next 2048
    PlaceU32(arena + 20, 2048);
    return arena;
  }

  uint32_t LoadStep(uint32_t name, uint32_t arena) {
    ctx.r3.u64 = bank;
    ctx.r4.u64 = name;
    ctx.r5.u64 = arena;
    sub_8234E1B0(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t Text(const std::string& s) {
    const uint32_t a = Alloc(static_cast<uint32_t>(s.size()) + 1);
    PlaceBytes(a, s.c_str(), s.size() + 1);
    return a;
  }

  uint32_t Key(uint64_t key) {
    const uint32_t a = Alloc(8);
    rex::StoreU64(base(), a, key);
    return a;
  }

  uint32_t FindAll(uint64_t key, uint8_t mode) {
    ctx.r3.u64 = manager;
    ctx.r4.u64 = Key(key);
    ctx.r5.u64 = mode;
    sub_8234C370(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t FindIn(uint32_t b, uint64_t key, uint8_t mode) {
    ctx.r3.u64 = b;
    ctx.r4.u64 = Key(key);
    ctx.r5.u64 = mode;
    sub_8234BEB0(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t manager = 0, bank = 0;
  uint32_t file_table = Alloc(32), bank_table = Alloc(32);
};

// The bank file's reader: ready after `busy` idle tests, its size and contents from `file`.
struct FileReader {
  FileReader(std::vector<uint8_t> bytes, int busy_polls)
      : file(std::move(bytes)),
        busy(busy_polls),
        open(kFileFunctions + 4),
        close(kFileFunctions + 8),
        read(kFileFunctions + 12,
             [this](PPCContext& c, uint8_t* b) {
               const uint32_t n = std::min<uint32_t>(c.r5.u32, file.size());
               std::memcpy(b + c.r4.u32, file.data(), n);
             }),
        size(kFileFunctions + 20, [this](PPCContext& c, uint8_t*) { SetResult(c, file.size()); }),
        idle(kFileFunctions + 24, [this](PPCContext& c, uint8_t*) {
          SetResult(c, busy > 0 ? 0 : 1);
          if (busy > 0) --busy;
        }) {}
  std::vector<uint8_t> file;
  int busy;
  GuestDouble open, close, read, size, idle;
};

TEST_F(SoundBankTest, ABankFileLoadsStepByStepAndItsSoundsAreFoundByName) {
  FileReader reader(BankFile({"ZEBRA_HORN", "ENGINE_LOW", "BRAKE"}), 1);
  const uint32_t arena = Arena(64 * 1024);
  const uint32_t name = Text("Sound\\Cars.bnk");
  EXPECT_EQ(LoadStep(name, arena), 0u);  // the reader is still opening
  EXPECT_EQ(U32(bank + kState), 1u);
  ASSERT_EQ(reader.open.count(), 1u);
  EXPECT_EQ(reader.open.calls()[0].u32(3), bank + kFile);
  EXPECT_EQ(reader.open.calls()[0].u32(4), name);
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + bank + kPath), "Sound\\Cars.bnk");

  int calls = 1;
  while (LoadStep(name, arena) == 0) ASSERT_LT(++calls, 10);
  EXPECT_EQ(U32(bank + kState), 6u);
  EXPECT_EQ(reader.close.count(), 1u);
  // The data: 2048-aligned in the arena, its size rounded up to 2048.
  const uint32_t data = U32(bank + 16);
  EXPECT_EQ(data % 2048, 0u);
  EXPECT_EQ(U32(bank + 20), 2048u);
  EXPECT_EQ(U32(arena + 24), data);
  EXPECT_EQ(U32(arena + 16), data + 2048);
  ASSERT_EQ(reader.read.count(), 1u);
  EXPECT_EQ(reader.read.calls()[0].u32(4), data);
  EXPECT_EQ(reader.read.calls()[0].u32(5), 2048u);

  // Entries sorted by name; each points at its record and its sample data.
  ASSERT_EQ(U32(bank + kCount), 3u);
  const uint32_t records = data + 64, samples = data + 64 + 3 * 40 + 3 * 64;
  const struct {
    const char* name;
    uint32_t file_index;
  } expected[] = {{"BRAKE", 2}, {"ENGINE_LOW", 1}, {"ZEBRA_HORN", 0}};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = bank + kEntries + 40 * i;
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(rex::LoadU64(base(), e + 8), Pack(expected[i].name));
    EXPECT_EQ(U32(e + 24), records + 40 * expected[i].file_index);
    EXPECT_EQ(U32(e + 28), samples + 16 * expected[i].file_index);
  }

  // Found over the manager once the bank is open, searched and in use.
  PlaceU32(manager + kBankCount, 1);
  PlaceU8(bank + kSearch, 1);
  PlaceU8(bank + kInUse, 1);
  EXPECT_EQ(FindAll(Pack("ENGINE_LOW"), 0), bank + kEntries + 40);
  EXPECT_EQ(FindAll(Pack("ENGINE_HIGH"), 0), 0u);
  PlaceU8(bank + kSearch, 0);
  EXPECT_EQ(FindAll(Pack("ENGINE_LOW"), 0), 0u);
  // A loaded bank stays loaded.
  EXPECT_EQ(LoadStep(name, arena), 1u);
}

TEST_F(SoundBankTest, ABankFileThatDoesNotFitEndsLoadedWithoutEntries) {
  const struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t arena_size;
  } cases[] = {
      {"section past the data",
       [] {
         auto f = BankFile({"A"});
         PutU32(f, 24, 0x7FFFFF00);
         return f;
       }(),
       64 * 1024},
      {"more sounds than the bank holds",
       [] {
         auto f = BankFile({"A"});
         PutU32(f, 48 + 4, 128);
         return f;
       }(),
       64 * 1024},
      {"names past the data",
       [] {
         auto f = BankFile({"A"});
         PutU32(f, 48 + 4, 40);
         return f;
       }(),
       64 * 1024},
      {"no room in the arena", BankFile({"A"}), 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileReader reader(c.file, 0);
    PlaceU32(bank + kState, 0);
    PlaceU32(bank + kCount, 0xDDDD);
    const uint32_t arena = Arena(c.arena_size);
    int calls = 0;
    while (LoadStep(Text("bad"), arena) == 0) ASSERT_LT(++calls, 10);
    EXPECT_EQ(U32(bank + kState), 6u);
    EXPECT_EQ(U32(bank + kCount), 0u);
    EXPECT_EQ(U32(bank + kEntries + 8), 0u);  // no entry written
  }
}

TEST_F(SoundBankTest, AStateAboveSevenGoesToTheBanksOwnUnloadStep) {
  GuestDouble unload(kBankFunctions + 12);
  PlaceU32(bank + kState, 9);
  EXPECT_EQ(LoadStep(Text("x"), Arena(4096)), 0u);
  ASSERT_EQ(unload.count(), 1u);
  EXPECT_EQ(unload.calls()[0].u32(3), bank);
}

TEST_F(SoundBankTest, ExactSearchFindsTheFirstEqualNameAndBanksAreSearchedInOrder) {
  const uint32_t second = manager + kBankSize;
  PlaceU32(manager + kBankCount, 2);
  for (uint32_t b : {bank, second}) {
    PlaceU8(b + kSearch, 1);
    PlaceU8(b + kInUse, 1);
    PlaceU32(b + kCount, 2);
    rex::StoreU64(base(), b + kEntries + 8, 0);
    rex::StoreU64(base(), b + kEntries + 40 + 8, Pack("SKID"));
  }
  EXPECT_EQ(FindAll(Pack("SKID"), 0), bank + kEntries + 40);
  EXPECT_EQ(FindIn(bank, 0, 0), bank + kEntries);  // a name of 0 matches exactly
  EXPECT_EQ(FindIn(bank, 0, 1), 0u);               // but is no variant request
  PlaceU32(manager + kBankCount, 0);
  EXPECT_EQ(FindAll(Pack("SKID"), 0), 0u);
}

TEST_F(SoundBankTest, VariantSearchPicksAmongTheNumberedVariantsByTheGenerator) {
  // Four sounds, sorted: a stem with three variants (character 12 is the count, 11 the number)
  // between two others.
  const std::vector<std::string> names = {"AAAA", "CRASH_METL13", "CRASH_METL23", "CRASH_METL33",
                                          "ZZZZ"};
  PlaceU32(bank + kCount, static_cast<uint32_t>(names.size()));
  for (uint32_t i = 0; i < names.size(); ++i) {
    rex::StoreU64(base(), bank + kEntries + 40 * i + 8, Pack(names[i]));
  }
  // Generator a = 0x00020001, b = 5: a' = 0x00010000 + 2 + 5 = 0x00010007, b' = a' + 5.
  PlaceU32(kRandomA, 0x00020001);
  PlaceU32(kRandomB, 5);
  // The search lands on entry 2 (the middle): V = 2, N = 3; (a' + 3) mod 3 = 65546 mod 3 = 2;
  // index = 2 + 2 - 2 + 1 = 3.
  EXPECT_EQ(FindIn(bank, Pack("CRASH_METL33"), 1), bank + kEntries + 40 * 3);
  EXPECT_EQ(U32(kRandomA), 0x00010007u);
  EXPECT_EQ(U32(kRandomB), 0x0001000Cu);
  // Next: a' = 0x00070000 + 1 + 0x1000C = 0x0008000D; (a' + 3) mod 3 = 524304 mod 3 = 0;
  // index = 2 + 0 - 2 + 1 = 1, whatever variant was asked for.
  EXPECT_EQ(FindIn(bank, Pack("CRASH_METL33"), 1), bank + kEntries + 40 * 1);
  // A stem that is not there.
  EXPECT_EQ(FindIn(bank, Pack("CRASH_GLAS11"), 1), 0u);
}

TEST_F(SoundBankTest, VariantSearchOnANameWithoutDigitsOrWithACountOfZero) {
  PlaceU32(bank + kCount, 1);
  rex::StoreU64(base(), bank + kEntries + 8, Pack("HORN__"));
  PlaceU32(kRandomA, 1);
  PlaceU32(kRandomB, 2);
  EXPECT_EQ(FindIn(bank, Pack("HORN__"), 1), bank + kEntries);  // the entry itself
  EXPECT_EQ(U32(kRandomA), 1u);                                 // no step taken
  rex::StoreU64(base(), bank + kEntries + 8, Pack("HORN______10"));
  EXPECT_EQ(FindIn(bank, Pack("HORN______10"), 1), 0u);  // a count of 0 picks nothing
}

TEST_F(SoundBankTest, BankEntryOrderMovesNamesWithTheirWordsAndKeepsTheOthers) {
  const uint64_t names[] = {30, 10, 20};
  PlaceU32(bank + kCount, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = bank + kEntries + 40 * i;
    rex::StoreU64(base(), e + 8, names[i]);
    for (uint32_t off : {16u, 20u, 24u, 28u, 32u, 36u}) PlaceU32(e + off, 100 * i + off);
  }
  ctx.r3.u64 = bank;
  sub_8234DEB0(ctx, base());
  const uint32_t from[] = {1, 2, 0};  // the original position of each sorted entry
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = bank + kEntries + 40 * i;
    EXPECT_EQ(rex::LoadU64(base(), e + 8), names[from[i]]);
    for (uint32_t off : {16u, 24u, 28u, 32u}) EXPECT_EQ(U32(e + off), 100 * from[i] + off);
    for (uint32_t off : {20u, 36u}) EXPECT_EQ(U32(e + off), 100 * i + off);
  }
}

class BankManagerTest : public SoundBankTest {
 protected:
  BankManagerTest() {
    PlaceBytes(0x82033CDC, "%s%s", 5);
    PlaceBytes(manager + kPrefix, "game:/Sound/", 13);
    PlaceU32(manager + kBankCount, 3);
    for (uint32_t j = 0; j < 3; ++j) PlaceU32(manager + kBankSize * j, bank_table);
  }
  uint32_t Load(const std::string& name, uint8_t flag = 1) {
    ctx.r3.u64 = manager;
    ctx.r4.u64 = Text(name);
    ctx.r5.u64 = flag;
    ctx.r6.u64 = 0x8EEE0000;
    sub_8234C198(ctx, base());
    return ctx.r3.u32;
  }
  void Release(uint32_t b) {
    ctx.r3.u64 = 0x1234;
    ctx.r4.u64 = b;
    sub_823480F0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 1u);
  }
  std::string PathOf(uint32_t b) { return reinterpret_cast<const char*>(base() + b + kPath); }

  // The bank's load: stores the path it was given, as the bank's loader does, and accepts.
  bool accept = true;
  GuestDouble load{kBankFunctions + 4, [this](PPCContext& c, uint8_t* b) {
                     std::strcpy(reinterpret_cast<char*>(b + c.r3.u32 + kPath),
                                 reinterpret_cast<const char*>(b + c.r4.u32));
                     SetResult(c, accept ? 1 : 0);
                   }};
  GuestDouble unload{kBankFunctions + 12};
};

TEST_F(BankManagerTest, ABankLoadedTwiceIsSharedAndUnloadedByItsLastRelease) {
  const uint32_t first = Load("Cars/Engines");
  ASSERT_EQ(first, bank);
  EXPECT_EQ(PathOf(first), "game:\\Sound\\Cars\\Engines");
  EXPECT_EQ(load.calls()[0].u32(5), 0x8EEE0000u);
  EXPECT_EQ(U8(first + kInUse), 1);
  EXPECT_EQ(U8(first + kLoaded), 0);  // a fresh slot is marked loaded by its loader
  EXPECT_EQ(U8(first + kSearch), 0);
  // Not loaded yet: the same path asks the bank again, which marks it loaded.
  EXPECT_EQ(Load("Cars\\Engines", 7), first);
  EXPECT_EQ(U8(first + kLoaded), 1);
  EXPECT_EQ(U8(first + kSearch), 7);
  EXPECT_EQ(load.count(), 2u);
  // Loaded: another load shares it.
  EXPECT_EQ(Load("Cars/Engines"), first);
  EXPECT_EQ(load.count(), 2u);
  EXPECT_EQ(U32(first + kExtra), 1u);
  Release(first);
  EXPECT_EQ(U32(first + kExtra), 0u);
  EXPECT_EQ(unload.count(), 0u);
  Release(first);
  EXPECT_EQ(unload.count(), 1u);
  EXPECT_EQ(U8(first + kInUse), 0);
  EXPECT_EQ(U8(first + kLoaded), 0);
  // The next name takes the first free slot.
  EXPECT_EQ(Load("Crowd"), bank);
}

TEST_F(BankManagerTest, LoadsThatCannotBeServed) {
  // A refused load on a fresh slot answers 0 and keeps the slot marked.
  accept = false;
  EXPECT_EQ(Load("Refused"), 0u);
  EXPECT_EQ(U8(bank + kInUse), 1);
  accept = true;
  // A long name is cut to 49 characters of path.
  const uint32_t b = Load(std::string(60, 'x'));
  ASSERT_EQ(b, manager + kBankSize);
  EXPECT_EQ(PathOf(b).size(), 49u);
  // Every open slot in use: no bank.
  EXPECT_EQ(Load("Third"), manager + 2 * kBankSize);
  EXPECT_EQ(Load("Fourth"), 0u);
  // With no open slots nothing is found or loaded.
  PlaceU32(manager + kBankCount, 0);
  EXPECT_EQ(Load("Third"), 0u);
}

TEST_F(SoundBankTest, UnloadStepClosesTheFileAndWaitsForIt) {
  bool ready = false;
  GuestDouble idle(kFileFunctions + 24,
                   [&](PPCContext& c, uint8_t*) { SetResult(c, ready ? 1 : 0); });
  GuestDouble close(kFileFunctions + 8);
  const struct {
    uint32_t state;
    bool ready;
    uint32_t result, state_after, closes;
  } cases[] = {
      {1, false, 0, 1, 0}, {2, true, 1, 7, 1},  {3, false, 0, 3, 0}, {3, true, 1, 7, 0},
      {6, false, 1, 7, 0}, {0, false, 1, 0, 0}, {5, false, 1, 5, 0}, {9, false, 1, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const size_t closes = close.count();
    ready = c.ready;
    PlaceU32(bank + kState, c.state);
    PlaceU8(bank + kPath, 'p');
    PlaceU32(bank + 5200, 0xAA);
    PlaceU32(bank + 5220, 0xAA);
    ctx.r3.u64 = bank;
    sub_82349620(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.result);
    EXPECT_EQ(U32(bank + kState), c.state_after);
    EXPECT_EQ(close.count() - closes, c.closes);
    EXPECT_EQ(U8(bank + kPath), c.result ? 0 : 'p');
    EXPECT_EQ(U32(bank + 5220), c.result ? 0u : 0xAAu);
  }
}

TEST_F(SoundBankTest, DataAreaResetEmptiesTheSecondChildArena) {
  const uint32_t memory = Alloc(88);
  const uint32_t area = Alloc(64);
  PlaceU32(memory + 56 + 8, area);
  PlaceU32(memory + 56 + 12, area + 48);
  PlaceU32(memory + 56 + 16, area + 40);
  PlaceU32(manager + kBankMemoryWord, memory);
  ctx.r3.u64 = manager;
  sub_8234C318(ctx, base());
  EXPECT_EQ(U32(memory + 56 + 16), area);
  EXPECT_EQ(U32(memory + 84), 2u);
  EXPECT_EQ(U32(area), 0xFFFFFFFFu);
  EXPECT_EQ(U32(area + 44), 0xFFFFFFFFu);
  EXPECT_EQ(U32(area + 48), 0u);  // the end is not touched
}

}  // namespace
