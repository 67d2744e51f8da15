// Message formatting and error results; the start steps of the storage operations: the client
// areas they fill, the save header with its CRCs, and the service call each makes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kLookup = 0x82400000;
constexpr uint32_t kService = 0x82400100, kServiceTable = 0x82400140;
constexpr uint32_t kCallbacks = 0x82400300, kCallbacksTable = 0x82400340;

class MessageTest : public GuestTest {
 protected:
  MessageTest() {
    PlaceU32(0x82D40EFC, kLookup);
    PlaceU32(0x82D40EF8, 0);
  }
  uint32_t Wide(const std::u16string& s) {
    const uint32_t a = Alloc(2 * uint32_t(s.size()) + 2);
    for (size_t i = 0; i < s.size(); ++i) PlaceU16(a + 2 * uint32_t(i), s[i]);
    return a;
  }
  std::u16string Read(uint32_t a) const {
    std::u16string s;
    for (uint32_t i = 0; U16(a + 2 * i); ++i) s += char16_t(U16(a + 2 * i));
    return s;
  }
  uint32_t Text(const std::string& s) {
    const uint32_t a = Alloc(uint32_t(s.size()) + 1);
    PlaceBytes(a, s.c_str(), s.size() + 1);
    return a;
  }
  // Templates by message id; ids without one answer 0.
  std::map<uint32_t, uint32_t> templates;
  GuestDouble lookup{kLookup, [this](PPCContext& c, uint8_t*) {
                       auto it = templates.find(c.r3.u32);
                       SetResult(c, it == templates.end() ? 0 : it->second);
                     }};
};

TEST_F(MessageTest, TemplatesTakeTheirArgumentsByPosition) {
  templates[40] = Wide(u"%1 of %2 \"saved\" %3");
  const uint32_t s = Wide(u"Career");
  const uint32_t out =
      Call(ctx, base(), sub_82090C60, 40u, Text("dsd"), uint32_t(-12), s, 0u).u32();
  EXPECT_EQ(out, 0x82D3E6F0u);
  EXPECT_EQ(Read(out), u"-12 of Career saved 0");
  EXPECT_EQ(U32(0x82D40EF8), 1u);
  templates[41] = Wide(u"%2%1 100%");
  EXPECT_EQ(Read(Call(ctx, base(), sub_82090C60, 41u, Text("ds"), 7u, s).u32()), u"Career7 100");
  templates[42] = Wide(u"plain");
  EXPECT_EQ(Read(Call(ctx, base(), sub_82090C60, 42u, 0u).u32()), u"plain");
  EXPECT_EQ(Call(ctx, base(), sub_82090C60, 43u, 0u).u32(), 0u);  // no template
  // Nine arguments: the last ones come from the stack.
  templates[44] = Wide(u"%9%8%1");
  EXPECT_EQ(Read(Call(ctx, base(), sub_82090C60, 44u, Text("ddddddddd"), 1u, 2u, 3u, 4u, 5u, 6u, 7u,
                      8u, 9u)
                     .u32()),
            u"981");
  // Five buffers in turn: the sixth text reuses the first.
  PlaceU32(0x82D40EF8, 0);
  std::vector<uint32_t> outs;
  for (int i = 0; i < 6; ++i) outs.push_back(Call(ctx, base(), sub_82090C60, 42u, 0u).u32());
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(outs[i], 0x82D3E6F0u + 2048 * i);
  EXPECT_EQ(outs[5], outs[0]);
}

TEST_F(MessageTest, ErrorResultsCarryTheMessageAndTheItemsOfEachByte) {
  templates[9] = Wide(u"Storage error");
  templates[5] = Wide(u"Retry");
  templates[3] = Wide(u"Cancel");
  templates[1] = Wide(u"One");
  const uint32_t block = Alloc(156);
  for (uint32_t o = 0; o < 156; o += 4) PlaceU32(block + o, 0xEEEEEEEE);
  Call(ctx, base(), sub_82090F98, block, 0x1234u, 773u);
  EXPECT_EQ(U32(block + 4), 27u);
  EXPECT_EQ(U32(block + 0xC), 0u);
  EXPECT_EQ(U32(block + 0x10), 9u);
  EXPECT_EQ(Read(U32(block + 0x14)), u"Storage error");
  EXPECT_EQ(U32(block + 0x18), 2u);
  EXPECT_EQ(U32(block + 0x1C), 5u);
  EXPECT_EQ(Read(U32(block + 0x20)), u"Retry");
  EXPECT_EQ(U32(block + 0x24), 3u);
  EXPECT_EQ(Read(U32(block + 0x28)), u"Cancel");
  EXPECT_EQ(U32(block + 0x2C), 0u);

  struct Case {
    uint32_t value;
    std::vector<uint32_t> ids;
  } cases[] = {{0, {}}, {255, {255}}, {256, {0, 1}}, {0x01000001, {1, 0, 0, 1}}};
  for (const Case& c : cases) {
    Call(ctx, base(), sub_820910A0, block, c.value);
    ASSERT_EQ(U32(block + 0x18), c.ids.size()) << c.value;
    for (size_t i = 0; i < c.ids.size(); ++i)
      EXPECT_EQ(U32(block + 0x1C + 8 * uint32_t(i)), c.ids[i]);
  }
  // A negative value stops at the 16 items that fit.
  Call(ctx, base(), sub_820910A0, block, 0x80000000u);
  EXPECT_EQ(U32(block + 0x18), 16u);

  // With an argument of the type string in the image.
  PlaceBytes(0x8207BFA0, "d", 2);
  PlaceBytes(0x8207C0C8, "sd", 3);
  templates[20] = Wide(u"%1 blocks");
  Call(ctx, base(), sub_82091018, block, 20u, 1u, 350u);
  EXPECT_EQ(U32(block + 0x10), 20u);
  EXPECT_EQ(Read(U32(block + 0x14)), u"350 blocks");
  EXPECT_EQ(U32(block + 0x18), 1u);
  templates[21] = Wide(u"%1: %2");
  Call(ctx, base(), sub_8209A418, block, 21u, 0u, Wide(u"Unit"), uint32_t(-3));
  EXPECT_EQ(Read(U32(block + 0x14)), u"Unit: -3");
  EXPECT_EQ(U32(block + 0x18), 0u);
}

class OperationStartTest : public MessageTest {
 protected:
  OperationStartTest() {
    client = Alloc(512);
    tracker = Alloc(324);
    PlaceU32(client + 0x14, kCallbacks);
    PlaceU32(client + 0x18, kService);
    PlaceU32(client + 0x1C, tracker);
    PlaceU32(tracker, client);
    PlaceU32(tracker + 4, kCallbacks);
    PlaceU32(kService, kServiceTable);
    PlaceU32(kCallbacks, kCallbacksTable);
    for (uint32_t s : {2u, 3u, 4u, 6u, 7u, 19u, 24u, 29u}) {
      PlaceU32(kServiceTable + 4 * s, 0x82400200 + 4 * s);
      service[s] = std::make_unique<GuestDouble>(0x82400200 + 4 * s,
                                                 order.Recorder("service" + std::to_string(s)));
    }
    PlaceU32(kCallbacksTable + 36, 0x82400400);
    for (uint32_t i = 0; i < 256; ++i) {
      table[i] = i * 0x01000193u ^ 0xA5A5A5A5u;
      PlaceU32(0x826B02C0 + 4 * i, table[i]);
    }
  }
  uint32_t Crc(const std::vector<uint8_t>& d) const {
    if (d.size() < 4) return 0;
    uint32_t r = ~(uint32_t(d[0]) << 24 | d[1] << 16 | d[2] << 8 | d[3]);
    for (size_t i = 4; i < d.size(); ++i) r = (r << 8 | d[i]) ^ table[r >> 24];
    return ~r;
  }
  std::string Narrow(uint32_t a) const {
    return reinterpret_cast<const char*>(rex::GuestToHost(base(), a));
  }

  uint32_t client = 0, tracker = 0;
  uint32_t table[256];
  CallOrder order;
  std::map<uint32_t, std::unique_ptr<GuestDouble>> service;
};

TEST_F(OperationStartTest, StorageCheckUsesTheSelectedTripleOrTheGivenDevice) {
  PlaceU32(client + 0xA8, 5);
  Call(ctx, base(), sub_820927F0, client, 0xFFFFFFFFu);
  EXPECT_EQ(service[4]->calls().back().u32(4), client + 0x6C);
  EXPECT_EQ(U32(client + 0xA8), 0xFFFFFFFFu);
  EXPECT_EQ(U32(client + 0x88), 1u);
  uint32_t triple[3] = {};
  GuestDouble check(0x82400210, [&](PPCContext& c, uint8_t* b) {
    for (int i = 0; i < 3; ++i) triple[i] = rex::LoadU32(b, c.r4.u32 + 4 * i);
  });
  Call(ctx, base(), sub_820927F0, client, 5u);
  EXPECT_EQ(triple[0], 5u);
  EXPECT_EQ(triple[1], 0u);
  EXPECT_EQ(triple[2], 0u);
}

TEST_F(OperationStartTest, AWriteWithHeaderBuildsTheSaveHeader) {
  const std::vector<uint8_t> a = {1, 2, 3, 4, 5, 6, 7, 8}, b = {0xF0, 0x0F, 0x55, 0xAA};
  const uint32_t block_a = Alloc(8), block_b = Alloc(4), object = Alloc(0x70);
  PlaceBytes(block_a, a.data(), a.size());
  PlaceBytes(block_b, b.data(), b.size());
  PlaceU32(object + 0x34, 0x34);
  PlaceU32(object + 0x38, 0x38);
  PlaceU32(object + 0x58, 8);
  PlaceU32(object + 0x5C, 4);
  PlaceU32(object + 0x64, 0x64);
  Call(ctx, base(), sub_82091DD8, client, Text("CAREER"), block_a, block_b, object);
  const uint32_t h = client + 0x158;
  EXPECT_EQ(U32(h), 0x4D433032u);
  EXPECT_EQ(U32(h + 4), 40u);
  EXPECT_EQ(U32(h + 8), 8u);
  EXPECT_EQ(U32(h + 12), 4u);
  EXPECT_EQ(U32(h + 16), Crc(a));
  EXPECT_EQ(U32(h + 20), Crc(b));
  std::vector<uint8_t> first24(24);
  for (uint32_t i = 0; i < 24; ++i) first24[i] = U8(h + i);
  EXPECT_EQ(U32(h + 24), Crc(first24));
  EXPECT_EQ(U32(client + 0x174), block_a);
  EXPECT_EQ(U32(client + 0x178), block_b);
  EXPECT_EQ(Narrow(client + 0xEC), "CAREER");
  EXPECT_EQ(U16(client + 0x198), 'C');
  // Descriptor and name reference.
  EXPECT_EQ(U32(client + 0x140), client + 0xEC);
  EXPECT_EQ(U32(client + 0x144), 40u);
  EXPECT_EQ(U32(client + 0x148), client + 0x1E8);
  EXPECT_EQ(U32(client + 0x14C), 0x64u);
  EXPECT_EQ(U8(client + 0x150), 1);
  EXPECT_EQ(U32(client + 0x1E8), client + 0x198);
  EXPECT_EQ(U32(client + 0x1EC), 0x34u);
  EXPECT_EQ(U32(client + 0x1F0), 0x38u);
  const auto& call = service[6]->calls().back();
  EXPECT_EQ(call.u32(4), client + 0x6C);
  EXPECT_EQ(call.u32(5), client + 0x140);
  EXPECT_EQ(call.u32(6), 1u);
  EXPECT_EQ(call.u32(7), 0u);
  EXPECT_EQ(U32(client + 0x88), 8u);
}

TEST_F(OperationStartTest, AWriteListSumsTheEstimatesOfItsObjects) {
  GuestDouble estimate(0x820947F0,
                       [this](PPCContext& c, uint8_t*) { SetResult(c, U32(c.r4.u32 + 0x3C)); });
  std::vector<uint32_t> items;
  const uint32_t array = Alloc(8);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t object = Alloc(0x70), item = Alloc(12);
    PlaceU32(object + 0x3C, 100 + i);
    PlaceU32(object + 0x58, 10);
    PlaceU32(object + 0x5C, 20);
    PlaceU32(object + 0x64, 7);
    PlaceU32(item, 3 + i);
    PlaceU32(item + 4, object);
    PlaceU32(array + 4 * i, item);
  }
  Call(ctx, base(), sub_82091C68, client, Text("LIST"), 2u, array);
  EXPECT_EQ(U32(client + 0x188), 100u * 3 + 101u * 4);
  EXPECT_EQ(U32(client + 0x144), 58u);
  EXPECT_EQ(U32(client + 0x14C), 7u);
  EXPECT_EQ(service[6]->calls().back().u32(6), 0u);
  EXPECT_EQ(service[6]->calls().back().u32(7), 704u);
  EXPECT_EQ(U32(client + 0x88), 4u);
}

TEST_F(OperationStartTest, CandidateCreationCountsItsNamesAndSuppressesItsBit) {
  const uint32_t candidates = Alloc(8);
  PlaceU32(candidates, Text("SLOT1"));
  PlaceU32(candidates + 4, Text("SLOT2"));
  PlaceU32(client + 0x98, 0x1);
  PlaceU32(client + 0x9C, 0x40002);
  for (int i = 0; i < 2; ++i) {
    Call(ctx, base(), sub_82092390, client, 2u, candidates, 9u);
    EXPECT_EQ(U32(client + 0x194), 1u);
  }
  EXPECT_EQ(Narrow(client + 0xEC), "SLOT1");
  EXPECT_EQ(U32(client + 0x98), 0x40001u);
  EXPECT_EQ(U32(client + 0x9C), 0x2u);
  EXPECT_EQ(U32(client + 0x140), 0x8207BEB4u);
  EXPECT_EQ(service[7]->calls().back().u32(6), 0x40001u);
  EXPECT_EQ(U32(client + 0x88), 32u);
  EXPECT_EQ(U32(client + 0x8C), 26u);
}

TEST_F(OperationStartTest, LoadsPlainAndLocated) {
  GuestDouble split(0x82091270, order.Recorder("split"));
  const uint32_t location = Alloc(20);
  // L +0x08 = 0: the whole name; L +0x04 = 0: the triple's kind stays 0.
  PlaceU32(location + 0x0C, 0x77);
  Call(ctx, base(), sub_820920F0, client, Text("dir\\SAVE"), 1u, 2u, 3u, location);
  EXPECT_EQ(Narrow(client + 0xEC), "dir\\SAVE");
  EXPECT_EQ(U32(client + 0x70), 0u);
  EXPECT_EQ(U32(client + 0x180), 0x77u);
  EXPECT_EQ(split.count(), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"service24", "service19"}));
  // With a root and a path word: kind 3 and the path split.
  PlaceU32(location + 0x04, 0x9000);
  PlaceU32(location + 0x08, 1);
  order.names.clear();
  Call(ctx, base(), sub_820920F0, client, Text("dir\\SAVE"), 1u, 2u, 3u, location);
  EXPECT_EQ(U32(client + 0x70), 3u);
  EXPECT_EQ(U32(client + 0x74), 0x9000u);
  EXPECT_EQ(U32(client + 0x1F8), 0x9000u);
  EXPECT_EQ(U32(client + 0x1F4), 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"service24", "split", "service19"}));
  EXPECT_EQ(split.calls()[0].u32(4), client + 0x198);
  EXPECT_EQ(split.calls()[0].u32(5), client + 0xEC);
  // The plain load clears the raw mode and the header.
  for (uint32_t o = 0; o < 28; o += 4) PlaceU32(client + 0x158 + o, 0x99);
  Call(ctx, base(), sub_82091FD0, client, Text("SAVE"), 0xAu, 0xBu, 0xCu, location);
  EXPECT_EQ(U32(client + 0x180), 0u);
  EXPECT_EQ(U32(client + 0x1F4), 0u);
  for (uint32_t o = 0; o < 28; o += 4) EXPECT_EQ(U32(client + 0x158 + o), 0u);
  EXPECT_EQ(U32(client + 0x174), 0xAu);
  EXPECT_EQ(U32(client + 0x178), 0xBu);
  EXPECT_EQ(U32(client + 0x14C), 0xCu);
  const auto& call = service[19]->calls().back();
  EXPECT_EQ(call.u32(4), client + 0x6C);
  EXPECT_EQ(call.u32(5), client + 0x198);
  EXPECT_EQ(call.u32(6), client + 0xEC);
  EXPECT_EQ(U32(client + 0x88), 16u);
}

TEST_F(OperationStartTest, EnumerationTellsTheGameInItsOwnMode) {
  GuestDouble started(0x82400400, order.Recorder("started"));
  PlaceU32(tracker + 0x114, 64);
  Call(ctx, base(), sub_820924C8, client, Text("S*"), 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"started", "service29"}));
  EXPECT_EQ(service[29]->calls().back().u32(5), 0u);
  EXPECT_EQ(U32(client + 0x114), 8u);
  EXPECT_EQ(U32(client + 0x134), 0xFFFFFFFFu);
  PlaceU32(tracker + 0x114, 2);
  order.names.clear();
  Call(ctx, base(), sub_820924C8, client, Text("S*"), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"service29"}));
  EXPECT_EQ(service[29]->calls().back().u32(4), client + 0x6C);
  EXPECT_EQ(service[29]->calls().back().u32(5), 0xFFFFFFFFu);
  EXPECT_EQ(U32(client + 0x88), 64u);
}

TEST_F(OperationStartTest, DeviceSelection) {
  GuestDouble complete(0x82097AE8, [this](PPCContext& c, uint8_t*) {
    EXPECT_EQ(U32(c.r6.u32), 0u);  // the word holding a
  });
  PlaceU32(client + 0x6C, 0x11);
  Call(ctx, base(), sub_82092920, client, 0u, 2u, 3u, 4u, 0xFFFFFFFFu);
  ASSERT_EQ(complete.count(), 1u);
  EXPECT_EQ(complete.calls()[0].u32(3), tracker);
  EXPECT_EQ(complete.calls()[0].u32(4), 0u);
  EXPECT_EQ(complete.calls()[0].u32(5), 0u);
  EXPECT_EQ(U32(client + 0x78), 0x11u);
  EXPECT_EQ(U8(client + 0x84), 0);
  EXPECT_TRUE(order.names.empty());

  Call(ctx, base(), sub_82092920, client, 1u, 2u, 3u, 4u, 0x22u);
  EXPECT_EQ(service[3]->calls().back().u32(4), client + 0x78);
  EXPECT_EQ(service[3]->calls().back().u32(5), 2u);
  EXPECT_EQ(service[3]->calls().back().u32(6), 3u);
  EXPECT_EQ(U32(client + 0x78), 0x22u);
  EXPECT_EQ(U8(client + 0x84), 1);
  EXPECT_EQ(U32(client + 0x88), 128u);

  // e = 0: a write on the watched device, then the selected one comes back.
  GuestDouble write(0x82091C68,
                    [this](PPCContext&, uint8_t*) { EXPECT_EQ(U32(client + 0x6C), 0u); });
  PlaceU32(client + 0x6C, 0x11);
  Call(ctx, base(), sub_82092920, client, 1u, 5u, 6u, 0u, 0u);
  ASSERT_EQ(write.count(), 1u);
  EXPECT_EQ(write.calls()[0].u32(4), 0x8207BEBCu);
  EXPECT_EQ(write.calls()[0].u32(5), 5u);
  EXPECT_EQ(write.calls()[0].u32(6), 6u);
  EXPECT_EQ(U32(client + 0x6C), 0x11u);
  EXPECT_EQ(U32(client + 0x88), 128u);
}

TEST_F(OperationStartTest, NameMatchingCopiesNamesAndSumsCostsByFlag) {
  GuestDouble estimate(0x820947F0, [](PPCContext& c, uint8_t*) { SetResult(c, 10); });
  const uint32_t list = Alloc(12), items = Alloc(12);
  PlaceU32(list, Text("MATCH"));
  PlaceU32(list + 4, 3);
  PlaceU32(list + 8, items);
  const char* names[] = {"ALPHA", "BETA", "GAMMA"};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t item = Alloc(12), object = Alloc(0x70);
    PlaceU32(item, 2 + i);
    PlaceU32(item + 4, object);
    PlaceU8(item + 8, i == 1 ? 1 : 0);
    PlaceU32(object + 0x58, i == 2 ? 0 : 5);
    PlaceU32(object + 0x5C, 0);
    PlaceU32(object + 0x68, Text(names[i]));
    PlaceU32(items + 4 * i, item);
  }
  Call(ctx, base(), sub_82091908, client, list);
  EXPECT_EQ(U32(client + 0xD4), 20u);  // item 0: 10 x 2; item 2 has no size
  EXPECT_EQ(U32(client + 0xE8), 30u);  // item 1: 10 x 3
  EXPECT_EQ(U32(client + 0x1FC), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Narrow(U32(U32(client + 0x1D8) + 4 * i)), names[i]);
    EXPECT_EQ(U32(U32(client + 0x1DC) + 4 * i), 2 + i);
    EXPECT_EQ(U32(U32(client + 0x1E0) + 4 * i), 0u);
  }
  EXPECT_EQ(Narrow(client + 0xEC), "MATCH");
  EXPECT_EQ(service[2]->calls().back().u32(4), client + 0xC0);
  EXPECT_EQ(U32(client + 0x88), 2u);
}

}  // namespace
