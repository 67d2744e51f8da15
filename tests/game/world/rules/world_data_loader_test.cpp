// The streaming loader over a small synthetic data file, with a stream object that finishes
// every operation at once: the states in file order, the published globals and the hand-over of
// section A's records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82CC8940;
constexpr uint32_t kState = kRecord + 1796;
constexpr uint32_t kFileDevice = 0x82847050;
constexpr uint32_t kSingleCourseFlag = 0x828BA56F;
// The stream object's class-table entries in these tests.
constexpr uint32_t kReleaseRoutine = 0x82400000, kReadRoutine = 0x82400010;
constexpr uint32_t kSeekRoutine = 0x82400020, kFinishedRoutine = 0x82400030;

// File layout: directory at 0, variant block at 4096, the wanted entry's header at 0x6000,
// sections A to F after it.
constexpr uint32_t kFileSize = 0xA000;
constexpr uint32_t kHeaderAt = 0x6000;
constexpr uint32_t kSizeA = 1200, kSizeB = 32, kSizeC = 16, kSizeD = 64, kSizeF = 8;
constexpr uint32_t kAAt = 0x8000, kBAt = 0x9000, kCAt = 0x9100, kDAt = 0x9200, kEAt = 0x9300,
                   kFAt = 0x9400;
constexpr uint64_t kWantedId = 0x2222222222222222ull;
constexpr uint32_t kCRecords = 0x40009000, kNodeBlock = 0x40010000;

class WorldDataLoaderTest : public GuestTest {
 protected:
  WorldDataLoaderTest() {
    file = Alloc(kFileSize);
    buffer = Alloc(0x8000);
    claim_answer = buffer;
    stream = Alloc(16);
    const uint32_t table = Alloc(32);
    PlaceU32(stream, table);
    PlaceU32(table + 4, kReleaseRoutine);
    PlaceU32(table + 8, kReadRoutine);
    PlaceU32(table + 16, kSeekRoutine);
    PlaceU32(table + 28, kFinishedRoutine);
    PlaceU32(kFileDevice, 0x4000D000);
    PlaceU8(kSingleCourseFlag, 0);

    // Directory: three entries, the wanted one second.
    PlaceU32(file + 2408, 3);
    const uint64_t ids[] = {0x1111, kWantedId, 0x3333};
    for (uint32_t i = 0; i < 3; ++i) {
      rex::StoreU64(base(), file + 8 + 8 * i, ids[i]);
      PlaceU32(file + 1608 + 4 * i, 0x5000 + 0x1000 * i);
    }
    // Variant block: record k starts with 0x100 + k, its word is 0x900 + k.
    for (uint32_t k = 0; k < 9; ++k) {
      PlaceU32(file + 4096 + 912 * k, 0x100 + k);
      PlaceU32(file + 4096 + 8208 + 4 * k, 0x900 + k);
    }
    // Section header.
    const uint32_t h = file + kHeaderAt;
    PlaceU32(h + 944, 0xABC);
    const uint32_t sections[][2] = {{kSizeA, kAAt}, {kSizeB, kBAt}, {kSizeC, kCAt}, {kSizeD, kDAt}};
    for (uint32_t i = 0; i < 4; ++i) {
      PlaceU32(h + 952 + 8 * i, sections[i][0]);
      PlaceU32(h + 956 + 8 * i, sections[i][1]);
    }
    PlaceU32(h + 988, kEAt);
    PlaceU32(h + 992, kSizeF);
    PlaceU32(h + 996, kFAt);
    PlaceU8(h + 1000, 1);  // pair index
    // Section A: counts of the sub-record lists and of the second trigger list.
    PlaceU32(file + kAAt + 1160, 2);
    PlaceU32(file + kAAt + 1164, 1);
    PlaceU32(file + kAAt + 1168, 3);
    PlaceU32(file + kAAt + 1144, 0x40020000);
    PlaceU32(file + kAAt + 1180, 2);
    // Section C: three 20-byte records. Section D: two nodes and its published words.
    PlaceU32(file + kCAt + 0, kCRecords);
    PlaceU32(file + kCAt + 8, 3);
    PlaceU32(file + kDAt + 4, 2);
    const uint32_t d_words[][2] = {{8, 0xD008},  {16, 0xD016}, {28, kNodeBlock},
                                   {32, 0xD032}, {40, 0xD040}, {48, 0xD048}};
    for (auto [offset, value] : d_words) PlaceU32(file + kDAt + offset, value);

    // The record, armed.
    PlaceU8(kRecord + 1801, 1);
    PlaceU8(kRecord + 1802, 1);
    rex::StoreU64(base(), kRecord + 1744, kWantedId);
    PlaceU32(kState, 1);
    PlaceU8(kRecord + 1340, 0);
    for (uint32_t w : {1752u, 1768u, 1772u, 1776u}) PlaceU32(kRecord + w, 0x77777777);
    PlaceU8(kRecord + 1800, 0x77);
    PlaceU8(kRecord + 1803, 0x77);
  }

  uint32_t Load() {
    ctx.r3.u64 = kRecord;
    sub_820CF050(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t file = 0, buffer = 0, stream = 0;
  uint32_t offset = 0;
  std::vector<uint32_t> seeks;

  uint32_t claim_answer = 0, finished_answer = 1;
  GuestDouble slot_claim{0x8210CF48,
                         [this](PPCContext& c, uint8_t*) { SetResult(c, claim_answer); }};
  GuestDouble open{0x82362500, [this](PPCContext& c, uint8_t*) { SetResult(c, stream); }};
  GuestDouble release{kReleaseRoutine};
  GuestDouble read{kReadRoutine, [this](PPCContext& c, uint8_t* b) {
                     std::memmove(b + c.r4.u32, b + file + offset, c.r5.u32);
                     offset += c.r5.u32;
                   }};
  GuestDouble seek{kSeekRoutine, [this](PPCContext& c, uint8_t*) {
                     offset = c.r4.u32;
                     seeks.push_back(offset);
                   }};
  GuestDouble finished{kFinishedRoutine,
                       [this](PPCContext& c, uint8_t*) { SetResult(c, finished_answer); }};
  GuestDouble section_a{0x822D4608};
  GuestDouble section_b{0x822D6678};
  GuestDouble section_c{0x822D6878};
  GuestDouble section_d{0x822D3110};
  GuestDouble section_f{0x822DA0D8};
  GuestDouble camera_section{0x82302EF8, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble camera_finish{0x822EBFE8};
  GuestDouble no_section_d{0x8232D168};
  GuestDouble boxes{0x823259B8};
  GuestDouble sub_records{0x82325900};
  GuestDouble pair_records{0x82325868};
  GuestDouble named{0x820A58C8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x4000E000); }};
  GuestDouble triggers{0x820AF5F8};
};

TEST_F(WorldDataLoaderTest, TwoCallsLoadEveryPieceAndPublishTheGlobals) {
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kState), 17u) << "the first call ends after section E, with F's seek";
  EXPECT_EQ(Load(), 1u);
  EXPECT_EQ(U32(kState), 28u);

  ASSERT_EQ(open.count(), 1u);
  EXPECT_EQ(open.calls()[0].u32(3), 0x4000D000u);
  EXPECT_EQ(open.calls()[0].u32(4), kRecord + 1488);
  EXPECT_EQ(open.calls()[0].u32(5), 17u);
  EXPECT_EQ(slot_claim.calls()[0].u32(3), 0x825EACE8u);
  EXPECT_EQ(slot_claim.calls()[0].u32(4), 10u);
  EXPECT_EQ(seeks, (std::vector<uint32_t>{0x6000, kAAt, kBAt, kCAt, kDAt, kEAt, kFAt}));

  const uint32_t h = buffer + 14336, a = h + 2048, b = a + kSizeA, c = b + kSizeB, d = c + kSizeC;
  EXPECT_EQ(U32(kRecord + 1752), buffer);
  EXPECT_EQ(U32(kRecord + 1760), buffer + 4096);
  EXPECT_EQ(U32(kRecord + 1756), h);
  EXPECT_EQ(U32(kRecord + 1764), a);
  EXPECT_EQ(U32(kRecord + 1768), c);
  EXPECT_EQ(U32(kRecord + 1772), d);
  EXPECT_EQ(U32(kRecord + 1776), d + kSizeD) << "F follows what has been read";
  EXPECT_EQ(U32(kRecord + 1784), 4096u + 10240 + 2048 + kSizeA + kSizeB + kSizeC + kSizeD + kSizeF);
  EXPECT_EQ(U32(kRecord + 1780), 0u) << "the stream is released";
  EXPECT_EQ(release.count(), 1u);
  EXPECT_EQ(U32(h + 944), 0xABCu) << "the header came from the wanted entry's offset";

  // Section handlers, each with its section.
  EXPECT_EQ(section_a.calls()[0].u32(3), a);
  EXPECT_EQ(section_b.calls()[0].u32(3), b);
  EXPECT_EQ(section_c.calls()[0].u32(3), c);
  EXPECT_EQ(section_d.calls()[0].u32(3), d);
  EXPECT_EQ(section_f.calls()[0].u32(3), d + kSizeD);
  EXPECT_EQ(camera_section.calls()[0].u32(3), kRecord + 1344);
  EXPECT_EQ(camera_section.calls()[0].u32(4), stream);
  EXPECT_EQ(no_section_d.count(), 0u);

  // Globals.
  EXPECT_EQ(U32(0x82CDFF70), h);
  EXPECT_EQ(U32(0x82CDFF80), 0xABCu);
  EXPECT_EQ(U32(0x82ABBF70), b);
  EXPECT_EQ(U32(0x82CDFF60), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(0x82AB73B4 + 76 * i), kCRecords + 20 * i);
  EXPECT_EQ(U32(0x82CDFF64), d);
  const uint32_t published[][2] = {
      {0x82CDFF74, 0xD048}, {0x82CDFF68, kNodeBlock}, {0x82CDFF6C, 0xD040}, {0x82CDFF84, 0xD032},
      {0x82CDFF78, 2},      {0x82CDFF7C, 0xD016},     {0x82CDFF88, 0xD008}};
  for (auto [global, value] : published) EXPECT_EQ(U32(global), value) << std::hex << global;
  EXPECT_EQ(U32(0x82AB6FB4), kNodeBlock);
  EXPECT_EQ(U32(0x82AB6FB4 + 8), kNodeBlock + 16);

  // Section A's records to the course record: all six boxes, the counted sub-records.
  ASSERT_EQ(boxes.count(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(boxes.calls()[i].u32(3), kRecord + 1040 + 4 * i);
    EXPECT_EQ(boxes.calls()[i].u32(4), a + 80 * i);
  }
  ASSERT_EQ(sub_records.count(), 3u);
  EXPECT_EQ(sub_records.calls()[1].u32(3), kRecord + 1064 + 16);
  EXPECT_EQ(sub_records.calls()[1].u32(4), a + 480 + 32);
  EXPECT_EQ(sub_records.calls()[1].u32(5), 0u);
  EXPECT_EQ(sub_records.calls()[2].u32(3), kRecord + 1128);
  EXPECT_EQ(sub_records.calls()[2].u32(4), a + 608);
  EXPECT_EQ(sub_records.calls()[2].u32(5), 1u);
  ASSERT_EQ(pair_records.count(), 3u);
  EXPECT_EQ(pair_records.calls()[2].u32(3), kRecord + 1192 + 16);
  EXPECT_EQ(pair_records.calls()[2].u32(4), a + 736 + 64);
  EXPECT_EQ(U8(kRecord + 1803), 0u);
  EXPECT_EQ(U8(kRecord + 1800), 0u);
  EXPECT_EQ(named.count(), 0u);
  EXPECT_EQ(triggers.count(), 0u);
}

TEST_F(WorldDataLoaderTest, VariantTableTakesTheRecordByIndex) {
  PlaceU8(kRecord + 1340, 1);
  PlaceU32(kRecord + 1788, 8);
  Load();
  EXPECT_EQ(U32(0x82CDFF70), buffer + 4096 + 912 * 8);
  EXPECT_EQ(U32(U32(0x82CDFF70)), 0x108u);
  EXPECT_EQ(U32(0x82CDFF80), 0x908u);
}

TEST_F(WorldDataLoaderTest, SingleCourseTakesTheBoxPairAndTheTriggerList) {
  PlaceU8(kSingleCourseFlag, 1);
  PlaceU32(file + kAAt + 1180, 7);  // more than the five entries the list holds
  Load();
  EXPECT_EQ(Load(), 1u);
  const uint32_t a = buffer + 14336 + 2048;
  ASSERT_EQ(boxes.count(), 2u);
  EXPECT_EQ(boxes.calls()[0].u32(4), a + 80 * 2);
  EXPECT_EQ(boxes.calls()[1].u32(3), kRecord + 1044);
  EXPECT_EQ(boxes.calls()[1].u32(4), a + 80 * 3);
  ASSERT_EQ(named.count(), 1u);
  EXPECT_EQ(named.calls()[0].u32(4), 0x82010DECu);
  EXPECT_EQ(U32(kRecord + 1336), 0x4000E000u);
  ASSERT_EQ(triggers.count(), 5u);
  EXPECT_EQ(triggers.calls()[4].u32(3), kRecord + 480 + 112 * 4);
  EXPECT_EQ(triggers.calls()[4].u32(4), 0x40020000u + 80 * 4);
  EXPECT_EQ(U32(kRecord + 1288), 4u);
  EXPECT_EQ(U32(kRecord + 1292), 4u);
}

TEST_F(WorldDataLoaderTest, DirectoryWithoutTheIdReadsTheHeaderFromOffsetZero) {
  for (uint32_t count : {0u, 0x7FFFFFFFu}) {  // the second far beyond the directory's room
    SCOPED_TRACE(count);
    PlaceU32(kState, 1);
    rex::StoreU64(base(), kRecord + 1744, count == 0 ? kWantedId : 0x9999);
    PlaceU32(file + 2408, count);
    seeks.clear();
    Load();
    ASSERT_FALSE(seeks.empty());
    EXPECT_EQ(seeks[0], 0u);
  }
}

TEST_F(WorldDataLoaderTest, AbsentSectionsAreSkipped) {
  // B absent skips B and C; D absent calls the race start instead; F absent keeps the stream.
  PlaceU32(file + kHeaderAt + 960, 0);
  PlaceU32(file + kHeaderAt + 976, 0);
  PlaceU32(file + kHeaderAt + 992, 0);
  PlaceU32(0x82CE000C, 2);
  PlaceU32(0x82CE0014, 3);
  PlaceU8(0x82AFAC04, 1);
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kState), 13u) << "B absent returns after clearing its flag";
  EXPECT_EQ(U8(0x82AFAC04), 0u);
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kState), 16u) << "D absent returns after the race start";
  ASSERT_EQ(no_section_d.count(), 1u);
  EXPECT_EQ(no_section_d.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(no_section_d.calls()[0].u32(4), 2u);
  EXPECT_EQ(no_section_d.calls()[0].u32(6), 3u);
  EXPECT_EQ(no_section_d.calls()[0].u32(7), 0u);
  EXPECT_EQ(U32(kRecord + 1772), 0u);
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kState), 28u) << "F absent";
  EXPECT_EQ(Load(), 1u);
  EXPECT_EQ(section_b.count() + section_c.count() + section_d.count() + section_f.count(), 0u);
  EXPECT_EQ(U32(kRecord + 1768), 0u);
  EXPECT_EQ(U32(kRecord + 1776), 0u);
  EXPECT_EQ(release.count(), 0u);
  EXPECT_EQ(U32(kRecord + 1780), stream);
}

TEST_F(WorldDataLoaderTest, WaitsAndRetries) {
  claim_answer = 0;
  EXPECT_EQ(Load(), 0u) << "no buffer yet";
  EXPECT_EQ(U32(kState), 1u);
  claim_answer = buffer;
  finished_answer = 2;  // only exactly 1 means finished
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kState), 3u);
  EXPECT_EQ(read.count(), 0u);
  finished_answer = 1;
  EXPECT_EQ(Load(), 0u);
  EXPECT_EQ(U32(kState), 17u);
}

TEST_F(WorldDataLoaderTest, IdleWithoutArmingOrOutsideTheStates) {
  struct Case {
    uint8_t name, key;
    uint32_t state;
  } cases[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 57}, {1, 1, 19}, {1, 1, 40}};
  for (const Case& c : cases) {
    PlaceU8(kRecord + 1801, c.name);
    PlaceU8(kRecord + 1802, c.key);
    PlaceU32(kState, c.state);
    EXPECT_EQ(Load(), 1u) << c.state;
    EXPECT_EQ(U32(kState), c.state);
  }
  EXPECT_EQ(slot_claim.count(), 0u);
  EXPECT_EQ(finished.count(), 0u);
}

}  // namespace
