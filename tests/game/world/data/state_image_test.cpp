// The state image through the real state stream: the header preparation with its participants,
// a save of one snapshot with its frame records, and the load that rebuilds the recorder around
// that snapshot; images that do not fit the recorder are refused before anything is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kStore = 0x82AFE440;
constexpr uint32_t kRacerCount = 0x82CDFFE8, kRacers = 0x82CDFFF4;
constexpr uint32_t kLocal = 0x82CE000C, kRemote = 0x82CE0010;
constexpr uint32_t kTrackKey = 0x82CDFFD8, kSessionWord = 0x82A52F78, kModeWord = 0x828BA538;

class StateImageTest : public GuestTest {
 protected:
  StateImageTest() {
    image = Alloc(0x404000);
    snapshots = Alloc(0x1000);
    records = Alloc(0x1000);
    PlaceU32(kStore + 240, image);
    PlaceCursor(kStore + 140, snapshots, 0x1000);
    PlaceCursor(kStore + 116, records, 0x1000);
    for (uint32_t i = 0; i < 112; i += 4) PlaceU32(kStore + i, 0xEEEEEEEE);
    PlaceU32(kStore + 532, 77);
    PlaceF32(0x82000B30, 0.0f);
    rex::StoreU64(base(), kTrackKey, 0x1122334455667788ull);
    // The session object and the mode record the image header describes.
    const uint32_t session = Alloc(64), table = Alloc(96), mode = Alloc(16),
                   mode_record = Alloc(16);
    PlaceU32(kSessionWord, session);
    PlaceU32(session + 32, 0x5E55);
    PlaceU32(session + 0x38, table);
    rex::StoreU64(base(), table + 24 * 2 + 8, 0xABCDEF0012345678ull);
    PlaceU32(kModeWord, mode);
    PlaceU32(mode + 8, mode_record);
    PlaceU32(mode_record + 8, 2);
    PlaceU32(0x82A52E8C, 0x8C8C);
    PlaceU8(0x82821794, 0xFE);
    SetPlayers(1, 2);
    for (uint32_t j = 0; j < 3; ++j) {
      const uint32_t racer = Alloc(0x3C40);
      rex::StoreU64(base(), racer + 0x3C30, 0x1D00000000ull + j);
      PlaceU8(racer + 0xA9, uint8_t(0x30 + j));
      PlaceU32(kRacers + 4 * j, racer);
    }
    // Snapshot 1 of the recording: 20 data bytes behind its header, frame 5, records from 0x40.
    header = snapshots + 0x100;
    PlaceU32(header, header + 76);
    PlaceU32(header + 4, 20);
    PlaceU32(header + 8, 3);
    PlaceU32(header + 12, 5);
    PlaceU32(header + 16, 0x40);
    for (uint32_t i = 0; i < 20; ++i) PlaceU8(header + 76 + i, uint8_t(0xA0 + i));
    for (uint32_t i = 0; i < 0x40; ++i) PlaceU8(records + 0x40 + i, uint8_t(i * 7));
    PlaceU32(kStore + 164, snapshots);
    PlaceU32(kStore + 168, header);
    PlaceU32(kStore + 540, 2);
  }
  void PlaceCursor(uint32_t cursor, uint32_t buffer, uint32_t capacity) {
    PlaceU32(cursor, 0);
    PlaceU32(cursor + 4, buffer);
    PlaceU32(cursor + 8, buffer + 0x80);
    PlaceU32(cursor + 12, buffer + 0x80);
    PlaceU32(cursor + 16, capacity);
    PlaceU32(cursor + 20, 0);
  }
  void SetPlayers(uint32_t local, uint32_t remote) {
    PlaceU32(kLocal, local);
    PlaceU32(kRemote, remote);
    PlaceU32(kRacerCount, local + remote);
  }
  uint32_t Save(uint32_t index, uint32_t n) {
    return Call(ctx, base(), sub_823368A8, kStore, index, n).u32();
  }
  uint32_t Load() { return Call(ctx, base(), sub_82336990, kStore).u32(); }
  void Scramble(uint32_t at, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i) PlaceU8(at + i, 0x5C);
  }

  uint32_t image = 0, snapshots = 0, records = 0, header = 0;
  GuestDouble id{0x8210D890, [](PPCContext& c, uint8_t*) { SetResult(c, 0x0123456789ull); }};
  GuestDouble name{0x8210D870, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82400000); }};
  GuestDouble fields{0x82108D00};
  GuestDouble picture{0x82160078};
  GuestDouble digest{0x82108D98};
  GuestDouble buffer_index{0x820BD650,
                           [](PPCContext& c, uint8_t*) { SetResult(c, 0x100 + c.r4.u32 + 1); }};
  // The frame records are 8 bytes each from the snapshot's offset.
  GuestDouble position{0x82324260,
                       [](PPCContext& c, uint8_t*) { SetResult(c, 0x40 + 8 * (c.r4.u32 - 5)); }};
};

TEST_F(StateImageTest, HeaderPreparation) {
  for (uint32_t i = 0; i < 112; i += 4) PlaceU32(kStore + i, 0xEEEEEEEE);
  EXPECT_EQ(Call(ctx, base(), sub_8232E8D0, kStore).u32(), 1u);
  EXPECT_EQ(U32(kStore + 0), 2u);
  EXPECT_EQ(U32(kStore + 4), 77u);
  EXPECT_EQ(rex::LoadU64(base(), kStore + 8), 0x1122334455667788ull);
  EXPECT_EQ(rex::LoadU64(base(), kStore + 16), 0xABCDEF0012345678ull);
  for (uint32_t j = 0; j < 6; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(rex::LoadU64(base(), kStore + 24 + 8 * j), j < 3 ? 0x1D00000000ull + j : 0);
    EXPECT_EQ(U8(kStore + 72 + j), j < 3 ? 0x30 + j : 0);
    EXPECT_EQ(U8(kStore + 78 + j), j < 3 ? 0x31 + j : 0) << "the low byte of the index";
  }
  EXPECT_EQ(U32(kStore + 84), 0x5E55u);
  EXPECT_EQ(U32(kStore + 88), 0x8C8Cu);
  EXPECT_EQ(U32(kStore + 92), 1u);
  EXPECT_EQ(U32(kStore + 96), 2u);
  EXPECT_EQ(F32(kStore + 100), 0.0f);
  EXPECT_EQ(int32_t(U32(kStore + 104)), -2);
  EXPECT_EQ(U32(kStore + 108), 0xEEEEEEEEu);
  ASSERT_EQ(fields.count(), 1u);
  EXPECT_EQ(fields.calls()[0].u32(3), image);
  EXPECT_EQ(fields.calls()[0].u32(4), 0x82400000u);
  EXPECT_EQ(fields.calls()[0].u32(5), kStore + 596);
  EXPECT_EQ(rex::LoadU64(base(), fields.calls()[0].u32(8)), 0x0123456789ull);
  EXPECT_EQ(picture.calls()[0].u32(3), image);
  ASSERT_EQ(digest.count(), 1u);
  EXPECT_EQ(digest.calls()[0].u32(3), image + 0x306C);
  EXPECT_EQ(digest.calls()[0].u32(4), image);
  EXPECT_EQ(digest.calls()[0].u32(5), 0x4000u);

  // Racers that are not the local and remote players: no digest, and a save gives up.
  PlaceU32(kRacerCount, 2);
  EXPECT_EQ(Call(ctx, base(), sub_8232E8D0, kStore).u32(), 0u);
  EXPECT_EQ(Save(1, 3), 0u);
  EXPECT_EQ(digest.count(), 1u);
  EXPECT_EQ(position.count(), 0u);
}

TEST_F(StateImageTest, SaveAndLoadRoundTrip) {
  ASSERT_EQ(Save(1, 0), 1u);
  ASSERT_EQ(position.count(), 1u);
  EXPECT_EQ(position.calls()[0].u32(4), 6u) << "n = 0 still takes the snapshot's own frame";
  EXPECT_EQ(U32(image + 0x4000 + 112 + 76), 76u) << "data offset from the header";
  EXPECT_EQ(U32(image + 0x4000 + 112 + 80), 8u) << "frame-record bytes";
  EXPECT_EQ(U32(image + 0x4000 + 112 + 84), 0u) << "frame count";
  std::vector<uint8_t> saved_records(base() + records + 0x40, base() + records + 0x48);
  std::vector<uint8_t> saved_data(base() + header + 76, base() + header + 96);
  std::vector<uint8_t> saved_header(base() + kStore, base() + kStore + 112);

  Scramble(snapshots, 0x200);
  Scramble(records, 0x100);
  Scramble(kStore, 112);
  PlaceU32(kStore + 540, 9);
  PlaceU32(kStore + 548, 0x01010101);
  PlaceU32(kStore + 528, 44);
  PlaceU32(kStore + 536, 0xFFFFFFFF);
  ASSERT_EQ(Load(), 1u);
  EXPECT_EQ(std::memcmp(base() + kStore, saved_header.data(), 112), 0);
  EXPECT_EQ(U32(snapshots), snapshots + 76) << "the data pointer rebuilt at the new place";
  EXPECT_EQ(std::memcmp(base() + snapshots + 76, saved_data.data(), 20), 0);
  EXPECT_EQ(std::memcmp(base() + records, saved_records.data(), 8), 0);
  EXPECT_EQ(U32(snapshots + 4), 20u);
  EXPECT_EQ(U32(snapshots + 8), 0u) << "the frame count read";
  EXPECT_EQ(U32(snapshots + 12), 0u);
  EXPECT_EQ(U32(snapshots + 16), 0u);
  EXPECT_EQ(U32(kStore + 540), 1u);
  EXPECT_EQ(U32(kStore + 164), snapshots);
  EXPECT_EQ(U32(kStore + 528), 0u);
  EXPECT_EQ(U32(kStore + 532), 0u);
  EXPECT_EQ(U32(kStore + 536), 0u);
  EXPECT_EQ(U32(kStore + 592), 0u);
  EXPECT_EQ(U32(kStore + 548), 0u);
  EXPECT_EQ(U8(kStore + 551), 0);
  EXPECT_EQ(U8(kStore + 552), 0);

  // Three more frames.
  ASSERT_EQ(Save(0, 3), 1u);
  ASSERT_EQ(Load(), 1u);
  EXPECT_EQ(U32(kStore + 532), 3u);
  EXPECT_EQ(U32(kStore + 592), 3u);
  EXPECT_EQ(U32(snapshots + 8), 3u);
}

TEST_F(StateImageTest, NullSnapshotDataStaysNull) {
  PlaceU32(header, 0);
  PlaceU32(header + 4, 0);
  ASSERT_EQ(Save(1, 1), 1u);
  EXPECT_EQ(U32(image + 0x4000 + 112 + 76), 0xFFFFFFFFu);
  PlaceU32(snapshots, 0x12345678);
  ASSERT_EQ(Load(), 1u);
  EXPECT_EQ(U32(snapshots), 0u);
}

TEST_F(StateImageTest, RefusedSavesAndLoads) {
  EXPECT_EQ(Save(2, 0), 0u) << "no snapshot 2";
  ASSERT_EQ(Save(1, 0), 1u);
  // Loads that must not touch the recorder: a wrong kind, and images whose data or records lie
  // outside the recorder's buffers.
  struct Case {
    const char* what;
    uint32_t at, value;
  } cases[] = {
      {"kind", 0x4000, 3},
      {"record bytes", 0x4000 + 112 + 80, 0x1001},
      {"data offset", 0x4000 + 112 + 76, 0x0FF0},
      {"data below the header", 0x4000 + 112 + 76, 0x10},
      {"null data with bytes", 0x4000 + 112 + 76, 0xFFFFFFFF},
      {"data size", 0x4000 + 112 + 4, 0xFFFFFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t kept = U32(image + c.at);
    PlaceU32(image + c.at, c.value);
    PlaceU32(kStore + 540, 2);
    PlaceU32(kStore + 532, 77);
    EXPECT_EQ(Load(), 0u);
    EXPECT_EQ(U32(kStore + 540), 2u);
    EXPECT_EQ(U32(kStore + 532), 77u);
    PlaceU32(image + c.at, kept);
  }
  EXPECT_EQ(Load(), 1u) << "the image itself loads";
}

}  // namespace
