// Pointer fields through the state stream in its three modes, and the state-image store's
// operations: record positions, playback requests, entry removal, start of a recording or a
// playback, per-frame records and the image's fixed part.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kStore = 0x82AFE440;
constexpr uint32_t kRead = 0, kWrite = 1, kCompare = 2;

class PointerTransferTest : public GuestTest {
 protected:
  PointerTransferTest() { buffer = Alloc(256); }
  void Open(uint32_t mode, uint32_t mask = 2) {
    Call(ctx, base(), sub_820BF278, kStream, buffer, 256u, mode, mask);
  }
  void Transfer(uint32_t origin, uint32_t field, uint32_t flags = 2) {
    Call(ctx, base(), sub_8232E110, kStream, 0x82001000u, 0x82002000u, origin, field, flags);
  }
  uint32_t Position() const { return U32(kStream + 4); }
  uint32_t buffer = 0;
};

// Each pointer is written as its distance, read back against the same base and compared.
TEST_F(PointerTransferTest, StoredFormAndRoundTrip) {
  constexpr uint32_t origin = 0x40001000;
  struct Case {
    uint32_t pointer, stored, read_back;
  } cases[] = {
      {origin, 0, origin},  // the base itself
      {0, 0xFFFFFFFF, 0},   // null
      {origin + 0x24, 0x24, origin + 0x24},
      {origin - 1, 0xFFFFFFFF, 0},           // one below the base reads back as null
      {origin - 2, 0xFFFFFFFE, origin - 2},  // further below wraps and round-trips
  };
  const uint32_t field = Alloc(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pointer);
    PlaceU32(field, c.pointer);
    Open(kWrite);
    Transfer(origin, field);
    EXPECT_EQ(Position(), 4u);
    EXPECT_EQ(U32(buffer), c.stored);
    EXPECT_EQ(U32(field), c.pointer) << "writing leaves the field";

    Open(kCompare);
    Transfer(origin, field);
    EXPECT_EQ(U32(kStream + 44), 4u) << "equal";

    PlaceU32(field, 0x12345678);
    Open(kRead);
    Transfer(origin, field);
    EXPECT_EQ(U32(field), c.read_back);
  }
}

TEST_F(PointerTransferTest, CompareModeComparesTheStoredDistance) {
  const uint32_t field = Alloc(4);
  PlaceU32(field, 0x50000040);
  Open(kWrite);
  Transfer(0x50000000, field);
  PlaceU32(field, 0x60000040);
  Open(kCompare);
  Transfer(0x60000000, field);
  EXPECT_EQ(U32(kStream + 44), 4u) << "same distance from another base";
  Transfer(0x60000000, field);  // compared with the bytes after the first word
  EXPECT_EQ(U32(kStream + 44), 4u);
  EXPECT_EQ(Position(), 8u);
}

TEST_F(PointerTransferTest, UnknownModeAndSkippedTransfersLeaveEverything) {
  const uint32_t field = Alloc(4);
  PlaceU32(field, 0x50000040);
  Open(3);
  Transfer(0x50000000, field);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(U32(field), 0x50000040u);
  // A read whose category is masked out moves nothing: the live pointer stays as it is.
  PlaceU32(buffer, 0x10);
  Open(kRead, 4);
  Transfer(0x50000000, field, 2);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(U32(field), 0x50000040u);
}

class StateImageStoreTest : public GuestTest {
 protected:
  StateImageStoreTest() {
    PlaceF32(0x82000B30, 0.0f);
    entries = Alloc(0x1000);
    frames = Alloc(0x1000);
    PlaceCursor(kStore + 116, frames, 0x1000);
    PlaceCursor(kStore + 140, entries, 0x1000);
  }
  void PlaceCursor(uint32_t cursor, uint32_t start, uint32_t capacity) {
    PlaceU32(cursor, 0);
    PlaceU32(cursor + 4, start);
    PlaceU32(cursor + 8, start);
    PlaceU32(cursor + 12, start);
    PlaceU32(cursor + 16, capacity);
    PlaceU32(cursor + 20, 0);
  }
  uint32_t AddEntry(uint32_t i, uint32_t frame, uint32_t offset, float stamp) {
    const uint32_t e = entries + 0x100 * i;
    PlaceU32(e + 12, frame);
    PlaceU32(e + 16, offset);
    PlaceF32(e + 56, stamp);
    PlaceU32(kStore + 164 + 4 * i, e);
    return e;
  }
  uint32_t entries = 0, frames = 0;
};

// Each frame record here is 12 + 32 x (b1 & 3) bytes; the sizes come from the coder's double.
TEST_F(StateImageStoreTest, RecordPositionOfAFrame) {
  AddEntry(0, 10, 0x40, 0);
  AddEntry(1, 20, 0x200, 0);
  PlaceU32(kStore + 540, 2);
  PlaceU32(kStore + 116 + 8, frames + 0x33);  // the cursor's current offset, kept
  std::vector<uint32_t> offsets;
  GuestDouble size{0x820D5960, [&](PPCContext& c, uint8_t* b) {
                     offsets.push_back(rex::LoadU32(b, c.r4.u32 + 8) - frames);
                     SetResult(c, 12 + offsets.size());
                   }};
  struct Case {
    uint32_t frame, result;
    size_t steps;
  } cases[] = {{5, 0x40, 0},
               {10, 0x40, 0},
               {13, 0x40 + 13 + 14 + 15, 3},
               {20, 0x200, 0},
               {22, 0x200 + 13 + 14, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    offsets.clear();
    EXPECT_EQ(Call(ctx, base(), sub_82324260, kStore, c.frame).u32(), c.result);
    EXPECT_EQ(offsets.size(), c.steps);
    if (c.steps >= 2) {
      EXPECT_EQ(offsets[1], offsets[0] + 13);
    }
    EXPECT_EQ(U32(kStore + 116 + 8), frames + 0x33) << "cursor put back";
  }
}

TEST_F(StateImageStoreTest, PlaybackFromAnEntryOldEnough) {
  PlaceF32(0x82AB6FA4, 100.0f);  // world time
  AddEntry(0, 0, 0, 10.0f);
  AddEntry(1, 0, 0, 50.0f);
  AddEntry(2, 0, 0, 90.0f);
  struct Case {
    uint32_t count, limit;
    float age;
    uint32_t result, chosen;
  } cases[] = {
      {3, 0xFFFFFFFF, 20.0f, 1, 1},                      // newest at least 20 old
      {3, 0xFFFFFFFF, 5.0f, 1, 2},  {3, 0, 5.0f, 1, 1},  // newest entry left out
      {3, 0xFFFFFFFF, 95.0f, 1, 0},                      // none old enough: entry 0
      {1, 0xFFFFFFFF, 95.0f, 1, 0}, {1, 0, 5.0f, 0, 0}, {0, 0xFFFFFFFF, 5.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.age);
    PlaceU32(kStore + 540, c.count);
    PlaceU32(kStore + 556, 0xAAAA);
    PlaceU8(kStore + 552, 0);
    PlaceU32(kStore + 564, 7);
    PlaceU32(kStore + 536, 7);
    PlaceU16(0x82CE4B1C, 0);
    ctx.r3.u64 = kStore;
    ctx.r5.u64 = c.limit;
    ctx.f1.f64 = c.age;
    sub_82324530(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.result);
    if (c.result) {
      EXPECT_EQ(U32(kStore + 556), c.chosen);
      EXPECT_EQ(U8(kStore + 552), 1u);
      EXPECT_EQ(U32(kStore + 564), 0u);
      EXPECT_EQ(U32(kStore + 536), 0xFFFFFFFFu);
      EXPECT_EQ(U16(0x82CE4B1C), 3u);
    } else {
      EXPECT_EQ(U32(kStore + 556), 0xAAAAu);
      EXPECT_EQ(U16(0x82CE4B1C), 0u);
    }
  }
}

TEST_F(StateImageStoreTest, RemovingTheNewestEntryGivesItsRoomBack) {
  const uint32_t e = AddEntry(1, 0, 0, 0);
  PlaceU32(e + 4, 0x30);
  PlaceU32(kStore + 540, 2);
  PlaceU32(kStore + 140 + 8, entries + 0x200);
  Call(ctx, base(), sub_82324378, kStore, 1u);
  EXPECT_EQ(U32(kStore + 140 + 8), entries + 0x200 - 0x30 - 76);
  EXPECT_EQ(U32(kStore + 168), 0u);
  EXPECT_EQ(U32(kStore + 540), 1u);
}

TEST_F(StateImageStoreTest, StartOfRecordingAndOfPlayback) {
  for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
    SCOPED_TRACE(int(mode));
    PlaceU8(0x82821794, 0xFE);
    PlaceU32(kStore + 540, 3);
    for (uint32_t i = 0; i < 18; ++i) PlaceU32(kStore + 164 + 4 * i, 0x1234);
    PlaceU32(kStore + 116 + 8, frames + 0x80);
    PlaceU32(kStore + 116 + 12, frames + 0x300);
    PlaceU32(kStore + 140 + 8, entries + 0x80);
    PlaceU32(kStore + 140 + 12, entries + 0x300);
    PlaceU8(kStore + 548, 1);
    PlaceU8(kStore + 552, 1);
    PlaceU32(0x828743D0, 1);
    PlaceU32(0x828743DC, 9);
    PlaceU8(0x828743D8, 0);
    CallOrder order;
    GuestDouble reset{0x820BE978, order.Recorder("reset")};
    GuestDouble first{0x820BEE00, order.Recorder("first")};
    EXPECT_EQ(Call(ctx, base(), sub_8232E248, kStore, uint32_t(mode)).u32(), 1u);
    EXPECT_EQ(U8(kStore + 549), mode);
    EXPECT_EQ(U8(kStore + 548), 0u);
    EXPECT_EQ(U8(kStore + 552), 0u);
    EXPECT_EQ(U32(kStore + 116 + 8), frames) << "frame records rewound";
    ASSERT_EQ(reset.count(), 1u);
    EXPECT_EQ(reset.calls()[0].u32(3), kStore + 256);
    if (mode == 0) {
      EXPECT_EQ(order.names, (std::vector<std::string>{"reset"}));
      EXPECT_EQ(U32(kStore + 104), 0xFFFFFFFEu);
      EXPECT_EQ(U32(kStore + 540), 0u);
      EXPECT_EQ(U32(kStore + 200), 0u);
      EXPECT_EQ(U32(kStore + 140 + 8), entries);
      EXPECT_EQ(U32(kStore + 140 + 12), entries);
      EXPECT_EQ(U32(kStore + 116 + 12), frames);
      EXPECT_EQ(U32(0x828743D0), 1u) << "views untouched";
    } else {
      EXPECT_EQ(order.names, (std::vector<std::string>{"reset", "first"}));
      EXPECT_EQ(first.calls()[0].u32(4), kStore + 116);
      EXPECT_EQ(U32(kStore + 540), 3u) << "entries kept";
      EXPECT_EQ(U32(kStore + 140 + 8), entries + 0x80);
      EXPECT_EQ(U32(0x828743D0), 3u);
      EXPECT_EQ(U32(0x828743DC), 0u);
      EXPECT_EQ(U8(0x828743D8), 1u);
    }
  }
}

TEST_F(StateImageStoreTest, PerFrameRecordOfASlot) {
  struct Case {
    uint8_t active, playback;
    uint32_t slot;
    std::vector<std::string> calls;
    uint32_t result;
  } cases[] = {
      {0, 0, 0, {}, 0},
      {1, 0, 0, {"encode0", "decode0"}, 1},
      {1, 0, 2, {"encode", "decode"}, 1},
      {1, 1, 0, {"decode0"}, 1},
      {1, 1, 3, {"decode"}, 1},
  };
  const uint32_t record = Alloc(64);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.active) << int(c.playback) << c.slot);
    PlaceU8(kStore + 548, c.active);
    PlaceU8(kStore + 549, c.playback);
    CallOrder order;
    GuestDouble encode0{0x820BE9D0, order.Recorder("encode0")};
    GuestDouble decode0{0x820BEAA0, order.Recorder("decode0")};
    GuestDouble encode{0x820BEB80, order.Recorder("encode")};
    GuestDouble decode{0x820BEC48, order.Recorder("decode")};
    EXPECT_EQ(Call(ctx, base(), sub_82324458, kStore, c.slot, record).u32(), c.result);
    EXPECT_EQ(order.names, c.calls);
    if (c.slot != 0 && decode.count() == 1) {
      EXPECT_EQ(decode.calls()[0].u32(4), c.slot - 1);
      EXPECT_EQ(decode.calls()[0].u32(5), record);
    }
    if (encode.count() == 1) {
      EXPECT_EQ(encode.calls()[0].u32(4), c.slot - 1);
      EXPECT_EQ(encode.calls()[0].u32(6), 0u);
    }
  }
}

// The fixed part written from one store and read back into another place.
TEST_F(StateImageStoreTest, FixedPartRoundTrip) {
  const uint32_t image = Alloc(0x1000);
  for (uint32_t i = 0; i < 112; ++i) PlaceU8(kStore + i, uint8_t(i * 7));
  const uint32_t e = entries, data = entries + 0x100;
  PlaceU32(e + 0, data);
  PlaceU32(e + 4, 8);
  PlaceU32(e + 12, 42);
  PlaceU32(data, 0xDA7A0001);
  PlaceU32(data + 4, 0xDA7A0002);
  const uint32_t length = Alloc(4), count = Alloc(4), records = Alloc(16);
  PlaceU32(length, 6);
  PlaceU32(count, 5);
  PlaceBytes(records, "abcdef", 6);
  Call(ctx, base(), sub_820BF278, kStream, image, 0x1000u, kWrite, 2u);
  Call(ctx, base(), sub_8232E520, kStore, e, length, count, records);
  EXPECT_EQ(U32(kStream + 4), 112u + 76 + 4 + 4 + 4 + 8 + 6);
  EXPECT_EQ(U32(image + 112 + 76), 0x100u) << "data pointer as distance from the entry";

  // Read back: a fresh place for the entry and the frame records.
  for (uint32_t i = 0; i < 112; ++i) PlaceU8(kStore + i, 0);
  const uint32_t e2 = Alloc(0x200), records2 = Alloc(16);
  PlaceU32(length, 0);
  PlaceU32(count, 0);
  Call(ctx, base(), sub_820BF278, kStream, image, 0x1000u, kRead, 2u);
  Call(ctx, base(), sub_8232E520, kStore, e2, length, count, records2);
  EXPECT_EQ(U8(kStore + 111), uint8_t(111 * 7));
  EXPECT_EQ(U32(e2 + 12), 42u);
  EXPECT_EQ(U32(e2 + 0), e2 + 0x100);
  EXPECT_EQ(U32(e2 + 0x100), 0xDA7A0001u);
  EXPECT_EQ(U32(e2 + 0x104), 0xDA7A0002u);
  EXPECT_EQ(U32(length), 6u);
  EXPECT_EQ(U32(count), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + records2), 6), "abcdef");
}

TEST_F(StateImageStoreTest, SuspendFlagNotices) {
  struct Case {
    uint8_t flag;
    uint32_t answer;
    uint8_t notice_a, notice_b;
  } cases[] = {{1, 0, 1, 0}, {1, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.flag) << " " << c.answer);
    PlaceU8(0x828465E0 + 0x73FA5, 0);
    PlaceU8(0x828465E0 + 0x73FA6, 0);
    GuestDouble state{0x821040D8, [&](PPCContext& x, uint8_t*) { SetResult(x, c.answer); }};
    Call(ctx, base(), sub_823241B8, kStore, uint32_t(c.flag) | 0x100);
    EXPECT_EQ(U8(kStore + 112), c.flag);
    EXPECT_EQ(U8(kStore + 550), c.flag);
    EXPECT_EQ(state.calls()[0].u32(3), 0x828465E0u);
    EXPECT_EQ(U8(0x828465E0 + 0x73FA5), c.notice_a);
    EXPECT_EQ(U8(0x828465E0 + 0x73FA6), c.notice_b);
  }
}

TEST_F(StateImageStoreTest, CountersTimeNameAndImageBuffer) {
  PlaceU32(kStore + 528, 11);
  PlaceU32(kStore + 532, 22);
  for (uint8_t playback : {uint8_t(0), uint8_t(1)}) {
    PlaceU8(kStore + 549, playback);
    EXPECT_EQ(Call(ctx, base(), sub_82324168, kStore).u32(), playback ? 11u : 22u);
  }
  EXPECT_EQ(Call(ctx, base(), sub_82324160, kStore).u32(), 22u);
  PlaceF32(0x82AB6FA4, 10.5f);
  PlaceF32(kStore + 580, 4.25f);
  EXPECT_EQ(Call(ctx, base(), sub_82324188, kStore).f64(), 6.25);
  const uint32_t size = Alloc(4);
  PlaceU32(kStore + 240, 0x40100000);
  EXPECT_EQ(Call(ctx, base(), sub_823247B0, kStore, size).u32(), 0x40100000u);
  EXPECT_EQ(U32(size), 0x400000u);
  GuestDouble copy{0x82361F88};
  const uint32_t text = Alloc(96);
  Call(ctx, base(), sub_823241A8, kStore, text);
  ASSERT_EQ(copy.count(), 1u);
  EXPECT_EQ(copy.calls()[0].u32(3), kStore + 596);
  EXPECT_EQ(copy.calls()[0].u32(4), 32u);
  EXPECT_EQ(copy.calls()[0].u32(5), text);
  GuestDouble handed{0x82160138};
  ctx.r4.u64 = 0x1234;
  ctx.r3.u64 = kStore;
  sub_82324A00(ctx, base());
  ASSERT_EQ(handed.count(), 1u);
  EXPECT_EQ(handed.calls()[0].u32(3), 0x40100000u);
  EXPECT_EQ(handed.calls()[0].u32(4), 0x1234u) << "other registers as they came";
  Call(ctx, base(), sub_82324340, kStore, 5u);
  EXPECT_EQ(U32(kStore + 556), 5u);
  EXPECT_EQ(U8(kStore + 552), 1u);
  EXPECT_EQ(U16(0x82CE4B1C), 3u);
}

}  // namespace
