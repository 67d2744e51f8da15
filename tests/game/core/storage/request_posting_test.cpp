// Posting of storage requests: every method fills its record's header under the service's lock,
// clears the parameters twice where its class has that, and adds the record to its queue; the
// kind-specific parameters of the kinds with more than a copy of their arguments.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kService = 0x82300000, kPlatform = 0x82300040, kPlatformTable = 0x82300060;
constexpr uint32_t kQueue = 0x82300100, kQueueTable = 0x82300120;
constexpr uint32_t kRecordTable = 0x82300140;
constexpr uint32_t kLookup = 0x82300500, kLock = 0x82300504, kUnlock = 0x82300508,
                   kAdd = 0x8230050C, kClear = 0x82300510;

class RequestPostingTest : public GuestTest {
 protected:
  RequestPostingTest() {
    PlaceU32(kService + 0x10, kLookup);
    PlaceU32(kService + 0x18, kPlatform);
    PlaceU32(kPlatform, kPlatformTable);
    PlaceU32(kPlatformTable + 12, kLock);
    PlaceU32(kPlatformTable + 16, kUnlock);
    PlaceU32(kQueue, kQueueTable);
    PlaceU32(kQueueTable, kAdd);
    PlaceU32(kRecordTable + 4, kClear);
    // The storage lock, taken inside the service's lock.
    PlaceU32(0x82D40F10, 0x82300800);
    PlaceU32(0x82300800, 0x82300840);
    PlaceU32(0x82300840 + 12, 0x82300880);
    PlaceU32(0x82300840 + 16, 0x82300884);
    triple = Alloc(12);
    block = Alloc(64);
    for (uint32_t i = 0; i < 3; ++i) PlaceU32(triple + 4 * i, 0x100 + i);
    for (uint32_t i = 0; i < 16; ++i) PlaceU32(block + 4 * i, 0x200 + i);
  }
  // A record as the image holds it: its table, its queue, its kind; junk elsewhere.
  void Record(uint32_t r, uint32_t kind) {
    for (uint32_t o = 0; o < 0xA4; o += 4) PlaceU32(r + o, 0x99999999);
    PlaceU32(r, kRecordTable);
    PlaceU32(r + 4, kQueue);
    PlaceU32(r + 8, kind);
  }
  uint32_t Wide(const std::u16string& s) {
    const uint32_t a = Alloc(2 * uint32_t(s.size()) + 2);
    for (size_t i = 0; i < s.size(); ++i) PlaceU16(a + 2 * uint32_t(i), s[i]);
    return a;
  }
  uint32_t Text(const std::string& s) {
    const uint32_t a = Alloc(uint32_t(s.size()) + 1);
    PlaceBytes(a, s.c_str(), s.size() + 1);
    return a;
  }

  uint32_t triple = 0, block = 0;
  CallOrder order;
  GuestDouble lookup{kLookup, order.Recorder("lookup")};
  GuestDouble lock{kLock, order.Recorder("lock")};
  GuestDouble unlock{kUnlock, order.Recorder("unlock")};
  GuestDouble add{kAdd, order.Recorder("add")};
  GuestDouble clear{kClear, order.Recorder("clear")};
  GuestDouble name{0x82095DF8, order.Recorder("name")};
  GuestDouble storage_lock{0x82300880, order.Recorder("storage lock")};
  GuestDouble storage_unlock{0x82300884, order.Recorder("storage unlock")};
};

TEST_F(RequestPostingTest, EveryPosterFillsTheHeaderUnderTheLockAndAddsTheRecord) {
  struct Case {
    std::string what;
    uint32_t record, kind;
    bool cleared, named;
    std::function<void()> post;
  };
  const uint32_t wide = Wide(u"Save"), narrow = Text("FILE");
  const std::vector<Case> cases = {
      {"1", 0x826B08D4, 1, true, false, [&] { Call(ctx, base(), sub_8209E428, kService, block); }},
      {"2", 0x826B0938, 2, true, false, [&] { Call(ctx, base(), sub_8209E4B8, kService, triple); }},
      {"3", 0x826B096C, 3, true, false, [&] { Call(ctx, base(), sub_8209E588, kService, triple); }},
      {"4", 0x826B0A54, 4, true, true,
       [&] { Call(ctx, base(), sub_8209E5F8, kService, triple, block); }},
      {"6", 0x826B09BC, 6, true, true,
       [&] { Call(ctx, base(), sub_8209E700, kService, triple, block, 7u, 1u); }},
      {"7", 0x826B0B2C, 7, true, true,
       [&] { Call(ctx, base(), sub_8209E878, kService, triple, block); }},
      {"10", 0x826B0AE0, 10, true, false,
       [&] { Call(ctx, base(), sub_8209E780, kService, triple, block); }},
      {"14", 0x826B0CAC, 14, false, false,
       [&] { Call(ctx, base(), sub_8209E990, kService, triple); }},
      {"15", 0x826B0CD8, 15, false, false,
       [&] { Call(ctx, base(), sub_8209EA50, kService, triple); }},
      {"18", 0x826B0EA0, 18, false, false,
       [&] { Call(ctx, base(), sub_8209EE80, kService, triple, wide); }},
      {"19", 0x826B0F14, 19, false, false,
       [&] { Call(ctx, base(), sub_8209EF38, kService, triple, wide); }},
      {"20", 0x826B0F88, 20, false, false,
       [&] { Call(ctx, base(), sub_8209EFF0, kService, triple, block, 9u); }},
      {"21", 0x826B0FCC, 21, false, false, [&] { Call(ctx, base(), sub_8209F0C0, kService, 5u); }},
      {"22", 0x826B102C, 22, false, false,
       [&] { Call(ctx, base(), sub_8209F168, kService, triple, wide, narrow); }},
      {"23", 0x826B0D4C, 23, false, false,
       [&] { Call(ctx, base(), sub_8209EC60, kService, 1u, 2u, 3u); }},
      {"24", 0x826B0D84, 24, false, false,
       [&] { Call(ctx, base(), sub_8209ED00, kService, 1u, 2u, 3u); }},
      {"25", 0x826B0D10, 25, false, false,
       [&] { Call(ctx, base(), sub_8209EBB8, kService, 1u, 2u, 3u); }},
      {"26", 0x826B0FFC, 26, false, false, [&] { Call(ctx, base(), sub_8209F1D0, kService, 5u); }},
      {"27", 0x826B10C4, 27, false, false,
       [&] { Call(ctx, base(), sub_8209F278, kService, triple, wide, narrow, 4u); }},
      {"29", 0x826B0DC0, 29, false, false,
       [&] { Call(ctx, base(), sub_8209EDA8, kService, triple, wide, narrow); }},
      {"30", 0x826B0E60, 30, false, false,
       [&] { Call(ctx, base(), sub_8209F350, kService, triple, uint64_t{5}); }},
  };
  for (const Case& c : cases) {
    Record(c.record, c.kind);
    order.names.clear();
    const size_t adds = add.count();
    c.post();
    std::vector<std::string> expected;
    if (c.kind == 1) expected = {"lookup", "lookup"};
    if (c.named) expected.push_back("name");
    expected.insert(expected.end(), {"lock", "storage lock"});
    if (c.cleared) expected.insert(expected.end(), {"clear", "clear"});
    expected.insert(expected.end(), {"add", "storage unlock", "unlock"});
    EXPECT_EQ(order.names, expected) << c.what;
    ASSERT_EQ(add.count(), adds + 1) << c.what;
    EXPECT_EQ(add.calls().back().u32(3), kQueue);
    EXPECT_EQ(add.calls().back().u32(4), c.record) << c.what;
    EXPECT_EQ(U32(c.record + 8), c.kind) << c.what;
    EXPECT_EQ(U32(c.record + 12), 0u) << c.what;
    EXPECT_EQ(U8(c.record + 32), 1) << c.what;
    EXPECT_EQ(U32(c.record + 36), 4u) << c.what;
    EXPECT_EQ(U32(c.record + 40), 0xFFFFFFFFu) << c.what;
    EXPECT_EQ(U32(c.record + 16), 0x99999999u) << c.what;  // the scratch word is the add's
    if (c.named) {
      EXPECT_EQ(name.calls().back().u32(3), triple);
      EXPECT_EQ(name.calls().back().u32(4), c.record + 0x34);
    }
  }
  EXPECT_EQ(lookup.calls()[0].u32(3), 1u);
  EXPECT_EQ(lookup.calls()[1].u32(3), 2u);
}

TEST_F(RequestPostingTest, ParametersOfEachKind) {
  auto words = [&](uint32_t at, uint32_t from, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(U32(at + 4 * i), from + i) << std::hex << at;
  };
  // Kind 1: the triple cleared, eleven words, +0x60 cleared.
  Record(0x826B08D4, 1);
  Call(ctx, base(), sub_8209E428, kService, block);
  words(0x826B08D4 + 0x14, 0, 0);
  for (uint32_t o : {0x14u, 0x18u, 0x1Cu, 0x60u}) EXPECT_EQ(U32(0x826B08D4 + o), 0u);
  words(0x826B08D4 + 0x34, 0x200, 11);
  // Kind 3: the triple twice.
  Record(0x826B096C, 3);
  Call(ctx, base(), sub_8209E588, kService, triple);
  words(0x826B096C + 0x14, 0x100, 3);
  words(0x826B096C + 0x34, 0x100, 3);
  for (uint32_t o : {0x40u, 0x44u, 0x48u}) EXPECT_EQ(U32(0x826B096C + o), 0u);
  EXPECT_EQ(U8(0x826B096C + 0x4C), 0);
  // Kinds 5 and 6 by mode.
  for (auto [mode, kind] : {std::pair{1u, 6u}, std::pair{0u, 5u}, std::pair{2u, 5u}}) {
    Record(0x826B09BC, 99);
    Call(ctx, base(), sub_8209E700, kService, triple, block, 0x77u, mode);
    EXPECT_EQ(U32(0x826B09BC + 8), kind);
    words(0x826B09BC + 0x6C, 0x200, 5);
    EXPECT_EQ(U32(0x826B09BC + 0x88), 0x77u);
  }
  // Kind 4: five words at +0x78; kind 7: at +0x6C with +0x80 and two bytes cleared.
  Record(0x826B0A54, 4);
  Call(ctx, base(), sub_8209E5F8, kService, triple, block);
  words(0x826B0A54 + 0x78, 0x200, 5);
  Record(0x826B0B2C, 7);
  Call(ctx, base(), sub_8209E878, kService, triple, block);
  words(0x826B0B2C + 0x6C, 0x200, 5);
  EXPECT_EQ(U32(0x826B0B2C + 0x80), 0u);
  EXPECT_EQ(U16(0x826B0B2C + 0x8C), 0u);
  // Kind 20: five words and a word; kind 30: a 64-bit value.
  Record(0x826B0F88, 20);
  Call(ctx, base(), sub_8209EFF0, kService, triple, block, 0x55u);
  words(0x826B0F88 + 0x2C, 0x200, 5);
  EXPECT_EQ(U32(0x826B0F88 + 0x40), 0x55u);
  Record(0x826B0E60, 30);
  Call(ctx, base(), sub_8209F350, kService, triple, uint64_t{0x123456789ABCull});
  EXPECT_EQ(U32(0x826B0E60 + 0x30), 0x1234u);
  EXPECT_EQ(U32(0x826B0E60 + 0x34), 0x56789ABCu);
  EXPECT_EQ(U8(0x826B0E60 + 0x38), 0);
  // Kinds 24 and 25 clear the count done; 23 does not have one.
  Record(0x826B0D84, 24);
  Call(ctx, base(), sub_8209ED00, kService, 1u, 2u, 3u);
  words(0x826B0D84 + 0x2C, 1, 3);
  EXPECT_EQ(U32(0x826B0D84 + 0x38), 0u);
  Record(0x826B0D4C, 23);
  Call(ctx, base(), sub_8209EC60, kService, 1u, 2u, 3u);
  EXPECT_EQ(U32(0x826B0D4C + 0x38), 0x99999999u);
}

TEST_F(RequestPostingTest, NamesOfTheFileRequests) {
  const uint32_t r = 0x826B102C;
  // Kind 22: a narrow name of 0 or empty leaves +0x74 cleared.
  for (uint32_t narrow : {0u, Text("")}) {
    Record(r, 22);
    Call(ctx, base(), sub_8209F168, kService, triple, Wide(u"Ab"), narrow);
    EXPECT_EQ(U16(r + 0x2C), 'A');
    EXPECT_EQ(U16(r + 0x2E), 'b');
    EXPECT_EQ(U16(r + 0x30), 0);
    for (uint32_t o = 0x74; o < 0x98; o += 4) EXPECT_EQ(U32(r + o), 0u);
  }
  Record(r, 22);
  Call(ctx, base(), sub_8209F168, kService, triple, Wide(u"Ab"), Text("DATA.BIN"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), r + 0x74))),
            "DATA.BIN");
  // A wide name longer than its 36 characters is cut there, before the narrow name.
  Record(0x826B0DC0, 29);
  Call(ctx, base(), sub_8209EDA8, kService, triple, Wide(std::u16string(60, u'W')), Text("N"));
  EXPECT_EQ(U16(0x826B0DC0 + 0x2C + 2 * 34), 'W');
  EXPECT_EQ(U16(0x826B0DC0 + 0x2C + 2 * 35), 0);
  EXPECT_EQ(U8(0x826B0DC0 + 0x74), 'N');
  EXPECT_EQ(U32(0x826B0DC0 + 0x98), 0u);
  EXPECT_EQ(U32(0x826B0DC0 + 0x9C), 0u);
  // The shared device name buffer.
  for (uint32_t i = 0; i < 28; ++i) PlaceU16(0x82D410D4 + 2 * i, 0x4444);
  order.names.clear();
  Call(ctx, base(), sub_8209EB20, kService, triple);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"lock", "storage lock", "name", "storage unlock", "unlock"}));
  EXPECT_EQ(name.calls().back().u32(4), 0x82D410D4u);
  for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(U16(0x82D410D4 + 2 * i), 0u);
}

}  // namespace
