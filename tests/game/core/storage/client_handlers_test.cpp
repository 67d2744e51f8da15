// The client's handlers of the storage check, the name matching, the device selection and the
// save listing with its space accounting and file times.
#include <gtest/gtest.h>

#include <cmath>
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

constexpr uint32_t kCallbacks = 0x82300000, kService = 0x82300100;

class ClientHandlersTest : public GuestTest {
 protected:
  ClientHandlersTest() {
    client = Alloc(512);
    tracker = Alloc(324);
    context = Alloc(876);
    PlaceU32(0x82D40F00, context);
    PlaceU32(client + 0x14, kCallbacks);
    PlaceU32(client + 0x18, kService);
    PlaceU32(client + 0x1C, tracker);
    PlaceU32(tracker + 4, kCallbacks);
    PlaceU32(kCallbacks, kCallbacks + 0x40);
    for (uint32_t s = 0; s < 20; ++s) PlaceU32(kCallbacks + 0x40 + 4 * s, 0x82300200 + 4 * s);
    PlaceU32(kService, kService + 0x40);
    for (uint32_t s = 0; s < 40; ++s) PlaceU32(kService + 0x40 + 4 * s, 0x82300300 + 4 * s);
    result = Alloc(160) + 4;
    for (uint32_t o = 0; o < 152; o += 4) PlaceU32(result + o, 0);
  }
  // Result word at a `StorageResult` offset.
  void Set(uint32_t offset, uint32_t value) { PlaceU32(result + offset - 4, value); }
  void Handle(PPCFunc* handler) { Call(ctx, base(), handler, client, result); }
  uint32_t Text(const std::string& s) {
    const uint32_t a = Alloc(uint32_t(s.size()) + 1);
    PlaceBytes(a, s.c_str(), s.size() + 1);
    return a;
  }

  uint32_t client = 0, tracker = 0, context = 0, result = 0;
  GuestDouble complete{0x82097AE8};
  GuestDouble masks{0x82300200 + 16 * 4};
  GuestDouble entry{0x82300200 + 10 * 4};
  GuestDouble reply{0x82300300 + 21 * 4};
  GuestDouble list{0x82300300 + 8 * 4};
};

TEST_F(ClientHandlersTest, StorageCheckReportsItsDeviceAndMappedCode) {
  PlaceU32(client + 0x88, 1);
  Set(4, 3);
  Set(0xC, 20);
  Set(0x3C, 0x1234);
  Set(0x48, 0x48);
  Set(0x4C, 0x4C);
  PlaceU8(result + 0x50 - 4, 0x50);
  PlaceU8(result + 0x51 - 4, 0x51);
  PlaceU8(client + 0x84, 1);
  PlaceU32(client + 0x98, 0x101);
  Handle(sub_82092DD0);
  EXPECT_EQ(U32(client + 0xA8), 0x1234u);
  EXPECT_EQ(U32(client + 0xAC), 3u);
  EXPECT_EQ(U32(client + 0xB0), 0x48u);
  EXPECT_EQ(U32(client + 0xB4), 0u);
  EXPECT_EQ(U32(client + 0xB8), 0x4Cu);
  EXPECT_EQ(U8(client + 0xBC), 0x51);
  EXPECT_EQ(U8(client + 0xBD), 0x50);
  EXPECT_EQ(U32(client + 0x88), 0u);
  ASSERT_EQ(complete.count(), 1u);
  EXPECT_EQ(complete.calls()[0].u32(4), 0u);
  EXPECT_EQ(complete.calls()[0].u32(5), 3u);
  EXPECT_EQ(complete.calls()[0].u32(6), client + 0xA8);
  EXPECT_EQ(masks.count(), 1u);  // the device was lost
  EXPECT_EQ(U8(client + 0x84), 0);
  EXPECT_EQ(U32(client + 0x98), 0x1u);
}

TEST_F(ClientHandlersTest, NameMatchingRepliesByCounterAndLimit) {
  PlaceU32(client + 0x88, 2);
  const uint32_t names = Alloc(12), limits = Alloc(12), counters = Alloc(12);
  const char* list_names[] = {"ALPHA", "BETA", "GAMMA"};
  for (uint32_t i = 0; i < 3; ++i) {
    PlaceU32(names + 4 * i, Text(list_names[i]));
    PlaceU32(limits + 4 * i, 2);
    PlaceU32(counters + 4 * i, i == 2 ? 2 : 0);
  }
  PlaceU32(client + 0x1D8, names);
  PlaceU32(client + 0x1DC, limits);
  PlaceU32(client + 0x1E0, counters);
  PlaceBytes(0x8207BEC8, "|", 2);
  Set(4, 25);
  // An empty list: no reply, index 0.
  PlaceU32(client + 0x1FC, 0);
  PlaceU32(client + 0x1E4, 7);
  Set(0x54, Text("G*"));
  Handle(sub_82092A38);
  EXPECT_EQ(reply.count(), 0u);
  EXPECT_EQ(U32(client + 0x1E4), 0u);
  // Entry 2 matches but is full: reply 4, accepted flag unchanged.
  PlaceU32(client + 0x1FC, 3);
  PlaceU8(client + 0x17C, 0);
  Handle(sub_82092A38);
  ASSERT_EQ(reply.count(), 1u);
  EXPECT_EQ(reply.calls()[0].u32(4), 4u);
  EXPECT_EQ(U32(client + 0x1E4), 2u);
  EXPECT_EQ(U8(client + 0x17C), 0);
  // A following kind 14 with a word counts entry 2.
  Set(4, 14);
  Set(0x54, 1);
  Handle(sub_82092A38);
  EXPECT_EQ(U32(counters + 8), 3u);
  // Entry 1 has room: reply 3 and the accepted flag.
  Set(4, 25);
  Set(0x54, Text("beta"));
  Handle(sub_82092A38);
  EXPECT_EQ(reply.calls().back().u32(4), 3u);
  EXPECT_EQ(U8(client + 0x17C), 1);
  EXPECT_EQ(U32(client + 0x1E4), 1u);
}

TEST_F(ClientHandlersTest, NameMatchingEndsOnSuccessOrOnAnAnswer) {
  PlaceU32(client + 0x88, 2);
  PlaceU8(client + 0x17C, 1);
  for (uint32_t o = 864; o < 876; o += 4) PlaceU32(context + o, o);
  Set(4, 1);
  Set(8, 0);
  Handle(sub_82092A38);
  EXPECT_EQ(U32(client + 0x88), 0u);
  EXPECT_EQ(U32(client + 0x6C), 864u);
  ASSERT_EQ(complete.count(), 1u);
  EXPECT_EQ(complete.calls()[0].u32(4), 0u);
  EXPECT_EQ(complete.calls()[0].u32(5), 0u);
  EXPECT_EQ(U32(0x82D41210), 0u);
  // Waiting: an answer of 2 ends with (1, 11).
  PlaceU32(client + 0x88, 2);
  Set(4, 0);
  PlaceU32(client + 0x90, 0);
  PlaceU32(0x82D40F14, 0);
  Handle(sub_82092A38);
  EXPECT_EQ(U32(0x82D40F14), 0x82D40F34u);  // waits again
  GuestDouble retry(0x82300300 + 29 * 4);
  PlaceU32(client + 0x90, 1);
  PlaceU32(client + 0xD4, 0x77);
  Handle(sub_82092A38);
  ASSERT_EQ(retry.count(), 1u);
  EXPECT_EQ(retry.calls()[0].u32(5), 0x77u);
  PlaceU32(client + 0x90, 2);
  Handle(sub_82092A38);
  EXPECT_EQ(complete.calls().back().u32(4), 1u);
  EXPECT_EQ(complete.calls().back().u32(5), 11u);
  EXPECT_EQ(U32(0x82D41210), 11u);
  EXPECT_EQ(U32(client + 0x88), 0u);
}

TEST_F(ClientHandlersTest, DeviceSelectionResult) {
  uint32_t block_value = 0xDD;
  GuestDouble done(0x82097AE8,
                   [&](PPCContext& c, uint8_t* b) { block_value = rex::LoadU32(b, c.r6.u32); });
  for (uint32_t o = 864; o < 876; o += 4) PlaceU32(context + o, o);
  // Kind 5, status 1, code 0: no device copy, (0, 0) with 1.
  PlaceU32(client + 0x88, 128);
  Set(4, 5);
  Set(8, 1);
  Set(0xC, 0);
  Handle(sub_82094388);
  EXPECT_EQ(U32(client + 0x6C), 0u);
  EXPECT_EQ(done.calls().back().u32(4), 0u);
  EXPECT_EQ(block_value, 1u);
  // Kind 5, status 0: both triples; code 8 fails with the watch cleared.
  PlaceU8(client + 0x84, 1);
  Set(8, 0);
  Set(0xC, 8);
  Handle(sub_82094388);
  EXPECT_EQ(U32(client + 0x6C), 864u);
  EXPECT_EQ(U32(client + 0x78), 864u);
  EXPECT_EQ(done.calls().back().u32(4), 1u);
  EXPECT_EQ(done.calls().back().u32(5), 11u);
  EXPECT_EQ(block_value, 0u);
  EXPECT_EQ(U8(client + 0x84), 0);
}

TEST_F(ClientHandlersTest, ListedSavesAreAccountedAndReported) {
  GuestDouble local(0x825B0060, [](PPCContext& c, uint8_t* b) {
    rex::StoreU64(b, c.r4.u32, rex::LoadU64(b, c.r3.u32));
    SetResult(c, 1);
  });
  const double k = 0.75;  // inexact stand-in
  PlaceF64(0x8207C1E0, k);
  PlaceU32(client + 0x88, 64);
  PlaceU32(client + 0x118, 1000000);
  PlaceU32(client + 0x11C, 0);
  PlaceU32(client + 0x180, 0);
  PlaceU32(tracker + 0x114, 64);
  // 2000-03-01 00:00:00 as a file time: 145791 days after 1601-01-01.
  const uint64_t march = 145791ull * 86400 * 10000000;
  struct Case {
    int32_t size;
    uint32_t used, flag;
    uint32_t cost_base;  // (4 blocks + overhead) x 1024 + 4095
  } cases[] = {
      {20, 0, 8, (4 + 56) * 1024 + 4095},
      {689000, 689000 - 28, 0, (676 + 72) * 1024 + 4095},
      {0, 0, 8, 0},
  };
  uint32_t free_blocks = 1000000, used = 0;
  for (const Case& c : cases) {
    Set(4, 28);
    Set(0x54, 0x5454);
    Set(0x58, uint32_t(c.size));
    rex::StoreU64(base(), result + 0x5C - 4, march);
    rex::StoreU64(base(), result + 0x64 - 4, march + 10000000ull * 3661);
    rex::StoreU64(base(), result + 0x6C - 4, march);
    Set(0x74, 0x74);
    PlaceU8(result + 0x80 - 4, 1);
    Handle(sub_82093ED8);
    if (c.cost_base) free_blocks -= uint32_t(std::trunc(c.cost_base * k));
    used += c.used;
    EXPECT_EQ(U32(client + 0x118), free_blocks) << c.size;
    EXPECT_EQ(U32(client + 0x11C), used) << c.size;
    EXPECT_EQ(U32(client + 0x114), c.flag) << c.size;
    EXPECT_EQ(U32(client + 0x110), 0x5454u);
    EXPECT_EQ(U32(client + 0x134), 0x74u);
    EXPECT_EQ(entry.calls().back().u32(4), client + 0x110);
  }
  EXPECT_EQ(U32(client + 0x120), 61u * 86400);
  EXPECT_EQ(U32(client + 0x124), 61u * 86400 + 3661);
  EXPECT_EQ(U8(client + 0x138), 1);
  EXPECT_EQ(U8(client + 0x17C), 1);
  // The end: no saved status, something listed: (0, 0).
  PlaceU32(0x826B1160, 0);
  Set(4, 8);
  Handle(sub_82093ED8);
  EXPECT_EQ(complete.calls().back().u32(4), 0u);
  EXPECT_EQ(complete.calls().back().u32(5), 0u);
  EXPECT_EQ(U32(client + 0x88), 0u);
  // Nothing listed: (0, 9).
  PlaceU8(client + 0x17C, 0);
  Handle(sub_82093ED8);
  EXPECT_EQ(complete.calls().back().u32(5), 9u);
}

TEST_F(ClientHandlersTest, ASaveChainChecksOffItsExpectedNames) {
  PlaceU32(tracker + 0x114, 2);
  const uint32_t items = Alloc(200);
  PlaceBytes(items, "abc", 4);
  PlaceBytes(items + 100, "other", 6);
  PlaceU32(tracker + 0xBC, 2);
  PlaceU32(tracker + 0xC8, items);
  Set(4, 28);
  Set(0x54, Text("ABC"));
  Set(0x58, 0);
  Handle(sub_82093ED8);
  EXPECT_EQ(U8(items + 0x60), 1);
  EXPECT_EQ(U8(items + 100 + 0x60), 0);
  EXPECT_EQ(entry.count(), 0u);
  // A failed device selection ends the listing with its saved values.
  for (uint32_t o = 864; o < 876; o += 4) PlaceU32(context + o, 0);
  Set(4, 34);
  Set(8, 1);
  Set(0xC, 8);
  Handle(sub_82093ED8);
  EXPECT_EQ(complete.calls().back().u32(4), 1u);
  EXPECT_EQ(complete.calls().back().u32(5), 11u);
  EXPECT_EQ(list.count(), 0u);
  Set(8, 0);
  Set(0xC, 0);
  Handle(sub_82093ED8);
  EXPECT_EQ(list.calls().back().u32(4), client + 0x6C);
  EXPECT_EQ(list.calls().back().u32(5), client + 0x140);
}

}  // namespace
