// Racer-side record transfers through the real state stream: the score tally's round trip with
// its 102 pointers, a stream already overflowed, the element walkers' category test and the
// list node's write and re-linking read.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kPosition = kStream + 4;
constexpr uint32_t kOverflow = kStream + 16;
constexpr uint32_t kRequested = kStream + 20;
constexpr uint32_t kRead = 0, kWrite = 1;
constexpr uint32_t kBufferSize = 0x2000;
constexpr uint32_t kTally = 0x82CDF3A8;
constexpr uint32_t kTallySize = 1924;

// The tally's plain fields: (offset, size).
const std::vector<std::pair<uint32_t, uint32_t>> kTallyFields = {
    {8, 4},     {32, 4},    {1252, 4},   {1256, 1},  {1260, 4},  {1744, 1},   {1852, 1},
    {1911, 1},  {1912, 4},  {1916, 4},   {1920, 1},  {16, 8},    {36, 8},     {244, 200},
    {444, 200}, {644, 200}, {844, 200},  {1244, 8},  {1304, 40}, {1544, 200}, {1748, 8},
    {1788, 8},  {1796, 24}, {1820, 24},  {1844, 8},  {1853, 50}, {1903, 2},   {1905, 2},
    {1907, 2},  {1909, 2},  {1044, 200}, {1264, 40}, {1756, 32}};

class RecordTransfersTest : public GuestTest {
 protected:
  RecordTransfersTest() {
    buffer = Alloc(kBufferSize);
    for (uint32_t i = 0; i < kBufferSize; i += 4) PlaceU32(buffer + i, 0xEEEEEEEE);
  }
  void Open(uint32_t mode, uint32_t capacity = kBufferSize, uint32_t mask = 2) {
    Call(ctx, base(), sub_820BF278, kStream, buffer, capacity, mode, mask);
  }
  std::vector<uint8_t> Bytes(uint32_t at, uint32_t n) const {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = U8(at + i);
    return v;
  }
  // Fills the tally: every byte from a pattern, then the pointer fields into the arrays they
  // may point into (some null).
  void FillTally() {
    for (uint32_t i = 0; i < kTallySize; ++i) PlaceU8(kTally + i, static_cast<uint8_t>(i * 7 + 3));
    PlaceU32(kTally + 24, 0x82ACF140 + 0x200 * 5 + 12);
    PlaceU32(kTally + 28, 0x82B16E10 + 0x40);
    const uint32_t arrays[4] = {0x82B552D0, 0x82B67690, 0x82B8B4A0, 0x82C724A0};
    for (uint32_t i = 0; i < 50; ++i) {
      PlaceU32(kTally + 44 + 4 * i, i % 5 == 4 ? 0 : arrays[i % 4] + 0x30 * i);
      PlaceU32(kTally + 1344 + 4 * i, i % 7 == 6 ? 0 : arrays[(i + 1) % 4] + 0x24 * i + 8);
    }
  }
  std::vector<uint32_t> Pointers() const {
    std::vector<uint32_t> p{U32(kTally + 24), U32(kTally + 28)};
    for (uint32_t i = 0; i < 50; ++i) p.push_back(U32(kTally + 44 + 4 * i));
    for (uint32_t i = 0; i < 50; ++i) p.push_back(U32(kTally + 1344 + 4 * i));
    return p;
  }
  void Serialise() { Call(ctx, base(), sub_820DD488, kTally); }

  uint32_t buffer = 0;
};

TEST_F(RecordTransfersTest, TheScoreTallyRoundTripsEveryFieldAndPointer) {
  FillTally();
  const auto pointers = Pointers();
  std::vector<std::vector<uint8_t>> fields;
  for (const auto& [offset, size] : kTallyFields) fields.push_back(Bytes(kTally + offset, size));

  Open(kWrite);
  Serialise();
  // 33 fields of 1495 bytes and 102 pointers of 8 bytes each.
  EXPECT_EQ(U32(kPosition), 2311u);
  EXPECT_EQ(U32(kOverflow), 0u);
  // The plain fields lie back to back in their order at the stream's start.
  uint32_t at = buffer;
  for (size_t k = 0; k < kTallyFields.size(); ++k) {
    EXPECT_EQ(Bytes(at, kTallyFields[k].second), fields[k]) << "field " << k;
    at += kTallyFields[k].second;
  }

  for (uint32_t i = 0; i < kTallySize; ++i) PlaceU8(kTally + i, 0xA5);
  Open(kRead);
  Serialise();
  EXPECT_EQ(U32(kPosition), 2311u);
  for (size_t k = 0; k < kTallyFields.size(); ++k) {
    EXPECT_EQ(Bytes(kTally + kTallyFields[k].first, kTallyFields[k].second), fields[k])
        << "field " << k;
  }
  EXPECT_EQ(Pointers(), pointers);
}

TEST_F(RecordTransfersTest, AnOverflowedStreamOnlyCountsTheRequest) {
  FillTally();
  Open(kWrite);
  Serialise();
  const uint32_t requested = U32(kRequested);

  for (uint32_t mode : {kWrite, kRead}) {
    SCOPED_TRACE(mode);
    Open(mode, 64);
    Call(ctx, base(), sub_820BF2D8, kStream, kTally + 244, 200u, 2u);  // does not fit
    ASSERT_EQ(U32(kOverflow), 1u);
    const uint32_t before = U32(kRequested), position = U32(kPosition);
    const auto stream_bytes = Bytes(buffer, 64);
    const auto tally = Bytes(kTally, kTallySize);
    Serialise();
    EXPECT_EQ(U32(kRequested) - before, requested);
    EXPECT_EQ(U32(kPosition), position);
    EXPECT_EQ(Bytes(buffer, 64), stream_bytes);
    EXPECT_EQ(Bytes(kTally, kTallySize), tally);
  }
}

TEST_F(RecordTransfersTest, ElementWalkersVisitEveryElementOnlyWhenTheCategoriesMeet) {
  struct Case {
    void (*walker)(PPCContext&, uint8_t*);
    uint32_t element_routine, count, stride;
  };
  const Case cases[] = {{sub_820E4018, 0x820D5548, 2, 200}, {sub_820E4080, 0x820D5468, 6, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    for (uint32_t mask : {2u, 5u}) {
      std::vector<uint32_t> visited;
      std::vector<uint32_t> labels;
      GuestDouble element(c.element_routine,
                          [&](PPCContext& x, uint8_t*) { visited.push_back(x.r3.u32); });
      GuestDouble label(0x8259D1B0, [&](PPCContext& x, uint8_t*) {
        EXPECT_EQ(x.r4.u32, 0x82010E08u);
        labels.push_back(x.r5.u32);
      });
      Open(kWrite, kBufferSize, mask);
      const uint32_t array = Alloc(c.count * c.stride);
      Call(ctx, base(), c.walker, kStream, 0x82010E00u, 0x40000000u, array, 2u);
      std::vector<uint32_t> expected, indexes;
      for (uint32_t i = 0; i < c.count; ++i) {
        if (mask & 2) expected.push_back(array + c.stride * i);
        indexes.push_back(i);
      }
      EXPECT_EQ(visited, expected);
      EXPECT_EQ(labels, indexes);
      EXPECT_EQ(U32(kRequested), 0u);
    }
  }
}

TEST_F(RecordTransfersTest, AListNodeIsWrittenAndRelinkedWhenRead) {
  const uint32_t node = 0x82CD84F0 + 64 * 3, owner = Alloc(1024);
  PlaceVec3(node, 1.5f, -2.0f, 3.25f);
  PlaceF32(node + 12, 7.0f);
  PlaceU32(node + 52, 0x1234);
  GuestDouble block(0x8210D390, [](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, 0x825EACE8u);
    EXPECT_EQ(x.r4.u32, 13u);
    morvane::test::SetResult(x, 0x50000000);
  });
  GuestDouble size(0x8210D3F0, [](PPCContext& x, uint8_t*) { morvane::test::SetResult(x, 0x800); });
  std::vector<std::vector<uint32_t>> links;
  GuestDouble link(0x8234DD70, [&](PPCContext& x, uint8_t* b) {
    links.push_back({x.r3.u32, x.r4.u32, rex::LoadU32(b, x.r5.u32), rex::LoadU32(b, x.r5.u32 + 4),
                     rex::LoadU32(b, x.r5.u32 + 8), x.r7.u32});
    EXPECT_EQ(static_cast<float>(x.f1.f64), 7.0f);
  });

  Open(kWrite);
  Call(ctx, base(), sub_820E3010, node, owner);
  EXPECT_EQ(U32(kPosition), 8u + 4u + 16u);
  EXPECT_EQ(U32(buffer), 0u);        // the first node area
  EXPECT_EQ(U32(buffer + 4), 192u);  // the offset in it
  EXPECT_EQ(F32(buffer + 8), 7.0f);
  EXPECT_EQ(F32(buffer + 12), 1.5f);
  EXPECT_EQ(F32(buffer + 20), 3.25f);
  EXPECT_TRUE(links.empty());

  Open(kRead);
  Call(ctx, base(), sub_820E3010, 0u, owner);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], (std::vector<uint32_t>{owner + 640, node, 0x3FC00000u, 0xC0000000u,
                                             0x40500000u, 0x1234u}));
}

TEST_F(RecordTransfersTest, TheLaneMapBlockMovesItsMapOnlyWithTheRaceStateCategory) {
  const uint32_t block = Alloc(1200);
  for (uint32_t at = 1120; at < 1200; ++at) PlaceU8(block + at, static_cast<uint8_t>(at));
  PlaceU32(block + 1184, 0x82CE0030 + 19200 + 40);  // the second player record
  PlaceU32(block + 1188, 0x82CE9630 + 18288 * 2);   // a racer record
  PlaceU32(block + 1192, 0);
  std::vector<uint32_t> maps;
  GuestDouble map(0x820D71B8, [&](PPCContext& x, uint8_t*) { maps.push_back(x.r3.u32); });

  Open(kWrite, kBufferSize, 1);  // no race-state bit: nothing moves, the bytes are still asked for
  Call(ctx, base(), sub_820E4828, block);
  EXPECT_TRUE(maps.empty());
  EXPECT_EQ(U32(kPosition), 0u);
  EXPECT_GE(U32(kRequested), 68u);

  Open(kWrite);
  Call(ctx, base(), sub_820E4828, block);
  EXPECT_EQ(maps, std::vector<uint32_t>{block});
  EXPECT_EQ(U32(kPosition), 68u + 3 * 8);
  // The pointers in their order: +1184, +1192 (null: index 0, offset -1), +1188.
  EXPECT_EQ(U32(buffer + 68), 0u);
  EXPECT_EQ(U32(buffer + 72), 19200u + 40);
  EXPECT_EQ(U32(buffer + 76), 0u);
  EXPECT_EQ(U32(buffer + 80), 0xFFFFFFFFu);
  EXPECT_EQ(U32(buffer + 84), 1u);
  EXPECT_EQ(U32(buffer + 88), 18288u * 2);

  const auto saved = Bytes(block + 1120, 80);
  for (uint32_t at = 1120; at < 1200; ++at) PlaceU8(block + at, 0xA5);
  Open(kRead);
  Call(ctx, base(), sub_820E4828, block);
  EXPECT_EQ(Bytes(block + 1120, 80), saved);
}

TEST_F(RecordTransfersTest, PlaybackClearsTheEffectsContextsWord) {
  const uint32_t context = Alloc(483792);
  PlaceU32(context + 483772, 0x11111111);
  PlaceU32(context + 483776, 0x22222222);
  PlaceU32(context + 483780, 0x33333333);
  PlaceU32(context + 483784, 0x44444444);
  Call(ctx, base(), sub_820E13F8, context);
  EXPECT_EQ(U32(context + 483772), 0x11111111u);
  EXPECT_EQ(U32(context + 483776), 0u);
  EXPECT_EQ(U32(context + 483780), 0u);
  EXPECT_EQ(U32(context + 483784), 0x44444444u);
}

}  // namespace
