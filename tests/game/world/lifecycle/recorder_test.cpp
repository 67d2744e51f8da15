// The recorder: snapshots at the interval (automatic ones stop at 16, the table at 18, headers on
// 16-byte boundaries), only the starting snapshot without an interval, the played step counts
// clamped, a held frame played again, and the wrapped ring index.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kStore = 0x82AFE440;
constexpr uint32_t kCursorB = kStore + 116, kCursorA = kStore + 140, kTable = kStore + 164;
constexpr uint32_t kFrame = kStore + 256;
constexpr uint32_t kClock = 0x82AB6FA4, kZero = 0x82000B30;
constexpr uint32_t kAutoGate = 0x828BA544, kRestored = 0x82D12F7B;
constexpr uint32_t kModeObjectPtr = 0x828BA538, kModeToCompare = 0x8287D300;

class RecorderTest : public GuestTest {
 protected:
  RecorderTest() {
    for (uint32_t a = kStore + 112; a < kStore + 600; a += 4) PlaceU32(a, 0);
    snapshots = Alloc(0x4000);
    records = Alloc(0x1000);
    Call(ctx, base(), sub_82347590, kCursorA, snapshots, 0x4000u, 0u);
    Call(ctx, base(), sub_82347590, kCursorB, records, 0x1000u, 0u);
    PlaceF32(kZero, 0.0f);
    PlaceF32(kClock, 0.0f);
    PlaceU32(kAutoGate, 0xFFFFFFFF);
    PlaceU8(kRestored, 0);
    const uint32_t mode = Alloc(16);
    PlaceU32(kModeObjectPtr, mode);
    PlaceU32(mode + 4, 1);
    PlaceU32(kModeToCompare, 2);
  }
  uint32_t Count() const { return U32(kStore + 540); }
  void Drive(int frames) {
    for (int i = 0; i < frames; ++i) {
      PlaceF32(kClock, F32(kClock) + 2.0f);
      Call(ctx, base(), sub_82346C68, kStore);
    }
  }
  uint32_t snapshots = 0, records = 0;
  GuestDouble allowed{0x8232DC88, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  // The serialiser writes 37 bytes, so the next header needs padding.
  bool write_fails = false;
  GuestDouble writer{0x82345648, [this](PPCContext& c, uint8_t* b) {
                       if (write_fails) return SetResult(c, 0);
                       rex::StoreU32(b, c.r3.u32, c.r4.u32);
                       rex::StoreU32(b, c.r3.u32 + 4, 37);
                       SetResult(c, 1);
                     }};
};

TEST_F(RecorderTest, AutomaticSnapshotsStopAtSixteenAndTheTableAtEighteen) {
  GuestDouble frame_step{0x8232E608};
  PlaceF32(kStore + 576, 1.0f);
  Call(ctx, base(), sub_8232E390, kStore, 1u);
  Drive(30);
  EXPECT_EQ(Count(), 16u);
  for (int i = 0; i < 3; ++i) {
    PlaceU8(kStore + 551, 1);
    Drive(1);
  }
  EXPECT_EQ(Count(), 18u);
  EXPECT_EQ(writer.calls().size(), 18u);
  for (uint32_t i = 0; i < 18; ++i) {
    const uint32_t header = U32(kTable + 4 * i);
    EXPECT_EQ((header - snapshots) % 16, 0u) << i;
    EXPECT_EQ(U32(header), header + 76) << i;
  }
  EXPECT_EQ(frame_step.calls().size(), 33u);
}

TEST_F(RecorderTest, WithoutAnIntervalOnlyTheStartingSnapshotIsTaken) {
  GuestDouble frame_step{0x8232E608};
  PlaceF32(kStore + 576, 0.0f);
  Call(ctx, base(), sub_8232E390, kStore, 1u);
  Drive(5);
  Call(ctx, base(), sub_8232E390, kStore, 0u);
  Drive(2);
  EXPECT_EQ(Count(), 1u);
}

TEST_F(RecorderTest, AFailedSnapshotFillsTheBufferAndLeavesTheTable) {
  GuestDouble frame_step{0x8232E608};
  write_fails = true;
  PlaceU8(kStore + 548, 1);
  PlaceU8(kStore + 551, 1);
  Drive(1);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(U32(kCursorA + 8), snapshots + 0x4000 - 1);
}

// Playback forces each frame's recorded step count into 1..99; a held frame is read again.
TEST_F(RecorderTest, PlaybackClampsStepCountsAndHoldRepeatsTheFrame) {
  struct Case {
    uint8_t recorded, forced;
    bool hold;
  };
  const Case cases[] = {
      {0, 1, false}, {1, 1, false}, {42, 42, true}, {99, 99, false}, {150, 99, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.recorded));
    const uint8_t recorded = c.recorded;
    GuestDouble reader{0x820BEE00, [recorded](PPCContext& ctx, uint8_t* b) {
                         rex::StoreU8(b, ctx.r3.u32 + 5, recorded);
                         rex::StoreU32(b, ctx.r4.u32 + 8, rex::LoadU32(b, ctx.r4.u32 + 8) + 20);
                       }};
    GuestDouble forced{0x82363CE0}, shown{0x821040D8}, players{0x820ED7A0};
    Call(ctx, base(), sub_823475C8, kCursorB, 0u);
    PlaceU8(kStore + 548, 1);
    PlaceU8(kStore + 549, 1);
    PlaceU8(kStore + 550, c.hold ? 1 : 0);
    PlaceU8(kRestored, 1);
    PlaceU32(kStore + 528, 5);
    PlaceU32(kStore + 592, 100);
    EXPECT_EQ(Call(ctx, base(), sub_8232E608, kStore).u32(), 1u);
    ASSERT_EQ(forced.calls().size(), 1u);
    EXPECT_EQ(forced.calls()[0].u32(4), c.forced);
    EXPECT_EQ(U32(kStore + 528), c.hold ? 5u : 6u);
    EXPECT_EQ(U32(kCursorB + 8), records + (c.hold ? 0u : 20u));
  }
}

TEST_F(RecorderTest, PlaybackEndsAtTheEndFrame) {
  GuestDouble request{0x820F9FA8};
  PlaceU8(kStore + 548, 1);
  PlaceU8(kStore + 549, 1);
  PlaceU8(kRestored, 1);
  PlaceU32(kStore + 528, 9);
  PlaceU32(kStore + 592, 10);
  GuestDouble stop{0x8232E390};
  EXPECT_EQ(Call(ctx, base(), sub_8232E608, kStore).u32(), 0u);
  ASSERT_EQ(stop.calls().size(), 1u);
  EXPECT_EQ(stop.calls()[0].u32(4), 0u);
  EXPECT_EQ(request.calls().size(), 1u);
}

// Recording: the step count's low byte, the previous frame's delayed flag (the current one moves
// into its place), the mode flag only in the compared mode; a full buffer stops recording.
TEST_F(RecorderTest, RecordingFillsTheFrameRecordAndStopsWhenFull) {
  struct Case {
    uint8_t delayed_before, mode_flag;
    uint32_t mode;
    bool written;
    uint8_t flags;
  };
  const Case cases[] = {{1, 1, 2, true, 0xFF}, {0, 0, 1, true, 0xFE}, {1, 0, 2, false, 0xFD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flags));
    const bool written = c.written;
    GuestDouble writer_b{0x820BEFE0,
                         [written](PPCContext& x, uint8_t*) { SetResult(x, written ? 1 : 0); }};
    GuestDouble stop{0x8232E390};
    PlaceU8(kStore + 548, 1);
    PlaceU8(kStore + 549, 0);
    PlaceU32(kStore + 532, 4);
    PlaceU32(0x82AB6F80 + 28, 0x1234);
    PlaceU8(0x82CE4B19, c.delayed_before);
    PlaceU8(0x82CE4B18, 0);
    PlaceU8(0x8287E09E, c.mode_flag);
    PlaceU32(U32(kModeObjectPtr) + 4, c.mode);
    PlaceU8(kFrame + 6, 0xFE);
    EXPECT_EQ(Call(ctx, base(), sub_8232E608, kStore).u32(), 1u);
    EXPECT_EQ(U8(kFrame + 5), 0x34);
    EXPECT_EQ(U8(kFrame + 6), c.flags);
    EXPECT_EQ(U8(0x82CE4B19), 0);
    EXPECT_EQ(U32(kStore + 532), c.written ? 5u : 4u);
    EXPECT_EQ(stop.calls().size(), c.written ? 0u : 1u);
  }
}

// A jump to an entry of the current section window plays at once; another window is streamed in
// first, and the entry plays on the run after the one that saw the reload complete.
TEST_F(RecorderTest, JumpPlaysAtOnceOrAfterTheSectionReload) {
  const uint32_t record = 0x82CDED20, layout = Alloc(128), header = Alloc(128);
  PlaceU32(0x82CDED04, layout);
  PlaceU16(layout + 0x6C, 8);
  PlaceU32(record + 108 + 4, 0);  // ring position 0: the current key is 9 mod 8 = 1
  PlaceU32(kTable, header);
  PlaceU32(kStore + 540, 1);
  PlaceU32(0x82CDF3A0, 77);
  PlaceU8(record + 95, 0);
  PlaceU8(0x82D12F79, 0);
  GuestDouble play{0x82346BC0}, frame_step{0x8232E608}, hold{0x82370CC0}, restart{0x82326A48};
  GuestDouble streaming{0x82336E28, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble filled{0x82120BB0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  const auto request = [&](int32_t key) {
    PlaceU32(header + 72, uint32_t(key));
    PlaceU8(kStore + 552, 1);
    PlaceU32(kStore + 556, 0);
  };

  request(1);
  Drive(1);
  ASSERT_EQ(play.calls().size(), 1u);
  EXPECT_EQ(play.calls()[0].u32(4), header);
  EXPECT_EQ(restart.calls().size(), 0u);

  request(3);
  Drive(1);  // starts the reload
  EXPECT_EQ(restart.calls().size(), 1u);
  EXPECT_EQ(U32(0x82CDF3A0), 3u);
  EXPECT_EQ(U8(kStore + 560), 1);
  Drive(1);  // sees the reload complete
  EXPECT_EQ(U8(kStore + 560), 0);
  EXPECT_EQ(U32(0x82CDF3A0), 77u);
  EXPECT_EQ(play.calls().size(), 1u);
  PlaceU8(kStore + 552, 1);
  Drive(1);
  EXPECT_EQ(play.calls().size(), 2u);
  EXPECT_EQ(frame_step.calls().size(), 2u);
}

TEST_F(RecorderTest, WrappedIndexStaysInTheRing) {
  const uint32_t record = Alloc(128), layout = Alloc(128);
  PlaceU32(0x82CDED04, layout);
  struct Case {
    int32_t position, step;
    int16_t ring;
    uint32_t expected;
  };
  const Case cases[] = {{-1, 0, 5, 4}, {-5, 0, 5, 0}, {3, 9, 5, 2}, {-8, 1, 5, 3}, {4, 3, 0, 7}};
  for (const Case& c : cases) {
    PlaceU32(record + 108 + 4, uint32_t(c.position));
    PlaceU16(layout + 0x6C, uint16_t(c.ring));
    EXPECT_EQ(Call(ctx, base(), sub_82326ED0, record, 1u, uint32_t(c.step)).u32(), c.expected)
        << c.position << " " << c.step << " " << c.ring;
  }
}

}  // namespace
