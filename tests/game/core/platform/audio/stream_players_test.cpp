// Stream players: chunks read into the ring and accounted (with looping), handed to the voice as
// packets and completed by the library; the stop step walking every state back to idle; the
// open step, pause and resume and the stop request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_test_support.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using audio_test::PlaceClassTable;
using audio_test::StandInLibrary;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

// Player layout as the game has it.
constexpr uint32_t kState = 4, kLoop = 306, kFile = 312, kDefinition = 360, kSoundRecord = 384,
                   kVoice = 440, kHeader = 448, kRing = 452, kChunkSize = 456, kChunkCount = 460,
                   kFill = 464, kHandOver = 468, kToRead = 472, kToHandOver = 476,
                   kChunksRead = 484, kPacketsOut = 485, kPending = 486, kReadNext = 487,
                   kStopping = 488, kFormats = 352;
constexpr uint32_t kFileFunctions = 0x82500400, kDefinitionFunctions = 0x82500500,
                   kPlayerFunctions = 0x82500600;
constexpr uint32_t kSlotPacketData = 268, kSlotPacketLength = 272, kSlotContext = 352,
                   kSlotQueued = 664, kSlotVoice = 656;

class StreamPlayerTest : public GuestTest {
 protected:
  StreamPlayerTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    player = Alloc(496);
    voice = Alloc(696);
    const uint32_t file_table = Alloc(32), definition_table = Alloc(32), own = Alloc(32);
    PlaceClassTable(base(), file_table, kFileFunctions, 8);
    PlaceClassTable(base(), definition_table, kDefinitionFunctions, 8);
    PlaceClassTable(base(), own, kPlayerFunctions, 8);
    PlaceU32(player, own);
    PlaceU32(player + kFile, file_table);
    PlaceU32(player + kDefinition, definition_table);
    PlaceU32(player + kVoice, voice);
    PlaceU32(voice + kSlotVoice, 0x7E001000);
    ring = Alloc(0x400);
    PlaceU32(player + kRing, ring);
    PlaceU32(player + kChunkSize, 0x100);
    PlaceU32(player + kChunkCount, 4);
    const uint32_t formats = Alloc(80);
    PlaceU32(player + kFormats, formats);
    const uint32_t record = Alloc(16);
    PlaceU32(record + 8, 0x3000);
    PlaceU32(player + kSoundRecord, record);
  }

  uint32_t Account() {
    ctx.r3.u64 = player;
    sub_8234D338(ctx, base());
    return ctx.r3.u32;
  }
  void HandOver(uint32_t context) {
    ctx.r3.u64 = player;
    ctx.r4.u64 = context;
    sub_8234D400(ctx, base());
  }
  void Complete(uint32_t packet_context) {
    const uint32_t record = Alloc(8);
    PlaceU32(record + 4, packet_context);
    ctx.r3.u64 = player + 308;
    ctx.r4.u64 = record;
    sub_8234D510(ctx, base());
  }
  uint32_t StopStep() {
    ctx.r3.u64 = player;
    sub_8234FAE0(ctx, base());
    return ctx.r3.u32;
  }

  StandInLibrary library;
  uint32_t player = 0, voice = 0, ring = 0;
  bool ready = true;
  uint32_t pass_bytes = 0x250;
  GuestDouble idle{kFileFunctions + 24,
                   [this](PPCContext& c, uint8_t*) { SetResult(c, ready ? 1 : 0); }};
  GuestDouble read{kFileFunctions + 12};
  GuestDouble seek{kFileFunctions + 16};
  GuestDouble close{kFileFunctions + 8};
  GuestDouble length{kDefinitionFunctions + 20,
                     [this](PPCContext& c, uint8_t*) { SetResult(c, pass_bytes); }};
};

TEST_F(StreamPlayerTest, AStreamRefillsHandsOverAndCompletesItsPackets) {
  PlaceU32(player + kState, 11);
  PlaceU32(player + kToRead, 0x250);
  PlaceU32(player + kToHandOver, 0x250);
  // Fill the ring: each read goes to the next chunk.
  for (uint32_t i = 0; i < 3; ++i) {
    ctx.r3.u64 = player;
    sub_82349E68(ctx, base());
    EXPECT_EQ(read.calls()[i].u32(4), ring + 0x100 * i);
    EXPECT_EQ(read.calls()[i].u32(5), 0x100u);
    EXPECT_EQ(U8(player + kPending) & 1, 1);
    EXPECT_EQ(Account(), 1u);
    EXPECT_EQ(U8(player + kPending), 0);
  }
  EXPECT_EQ(U32(player + kFill), 3u);
  EXPECT_EQ(U32(player + kToRead), 0u);  // 0x250 - 0x100 - 0x100, then the last 0x50
  EXPECT_EQ(U8(player + kChunksRead), 3);

  // Hand the first chunk over; the library's completion hands over the next while bytes remain.
  HandOver(0xC0);
  EXPECT_EQ(U32(voice + kSlotPacketData), ring);
  EXPECT_EQ(U32(voice + kSlotPacketLength), 0x100u);
  EXPECT_EQ(U32(voice + kSlotContext), 0xC0u);
  EXPECT_EQ(U8(voice + kSlotQueued), 1);
  EXPECT_EQ(U8(player + kPacketsOut), 1);
  ASSERT_EQ(library.Named("queue").size(), 1u);
  EXPECT_EQ(library.Named("queue")[0].voice, 0x7E001000u);
  EXPECT_EQ(library.Named("queue")[0].arg2, voice + 268);
  EXPECT_EQ(library.Named("queue")[0].lock_depth, 1);
  const struct {
    uint32_t data, length, to_hand_over;
  } packets[] = {{0x100, 0x100, 0x50}, {0x200, 0x50, 0}};
  for (const auto& p : packets) {
    Complete(0xC1);
    EXPECT_EQ(U32(voice + kSlotPacketData), ring + p.data);
    EXPECT_EQ(U32(voice + kSlotPacketLength), p.length);
    EXPECT_EQ(U32(voice + kSlotContext), 0xC1u);
    EXPECT_EQ(U32(player + kToHandOver), p.to_hand_over);
    EXPECT_EQ(U8(player + kPacketsOut), 1);
  }
  EXPECT_EQ(U8(player + kReadNext), 0);  // nothing more to read
  // The last packet played: no more data, and with no chunk counted the stream finishes.
  PlaceU8(player + kChunksRead, 0);
  Complete(0xC2);
  EXPECT_EQ(library.Named("flush").size(), 1u);
  EXPECT_EQ(U32(player + kState), 12u);
  EXPECT_EQ(U8(player + kPacketsOut), 0);
  EXPECT_EQ(library.depth, 0);
  // In another state a completion only counts.
  Complete(0xC3);
  EXPECT_EQ(U8(player + kPacketsOut), 0xFF);
  EXPECT_EQ(library.Named("flush").size(), 1u);
}

TEST_F(StreamPlayerTest, TheLastChunkRewindsALoopingStreamOrEndsIt) {
  const struct {
    uint32_t chunk, remaining;
    uint8_t loop;
    uint32_t after;
    bool rewinds;
  } cases[] = {
      {0x100, 0x101, 0, 0x1, false},
      {0x100, 0x100, 0, 0, false},  // equal counts as the last chunk
      {0x100, 0x100, 1, 0x250, true},
      {0x100, 0x20, 1, 0x250, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remaining);
    const size_t seeks = seek.count();
    PlaceU32(player + kChunkSize, c.chunk);
    PlaceU32(player + kToRead, c.remaining);
    PlaceU8(player + kLoop, c.loop);
    PlaceU8(player + kPending, 1);
    EXPECT_EQ(Account(), 1u);
    EXPECT_EQ(U32(player + kToRead), c.after);
    EXPECT_EQ(seek.count() - seeks, c.rewinds ? 1u : 0u);
    if (c.rewinds) {
      EXPECT_EQ(seek.calls().back().u32(3), player + kFile);
      EXPECT_EQ(seek.calls().back().u32(4), 0x3000u + 2048);
      EXPECT_EQ(U8(player + kPending), 2);
    }
  }
  ready = false;
  PlaceU8(player + kChunksRead, 7);
  EXPECT_EQ(Account(), 0u);
  EXPECT_EQ(U8(player + kChunksRead), 7);
}

TEST_F(StreamPlayerTest, AChunkThatEndsTheStreamStartsTheNextPassWhenLooping) {
  PlaceU32(player + kToHandOver, 0x80);  // shorter than one chunk
  PlaceU32(player + kHandOver, 3);
  HandOver(1);
  EXPECT_EQ(U32(voice + kSlotPacketData), ring + 0x300);
  EXPECT_EQ(U32(voice + kSlotPacketLength), 0x80u);
  EXPECT_EQ(U32(player + kToHandOver), 0u);
  EXPECT_EQ(U32(player + kHandOver), 0u);  // wraps round the ring
  HandOver(1);
  EXPECT_EQ(U32(voice + kSlotPacketLength), 0u);
  PlaceU8(player + kLoop, 1);
  PlaceU32(player + kToHandOver, 0x100);
  HandOver(1);
  EXPECT_EQ(U32(voice + kSlotPacketLength), 0x100u);
  EXPECT_EQ(U32(player + kToHandOver), 0x250u);
}

TEST_F(StreamPlayerTest, TheStopStepWalksEveryStateBackToIdle) {
  GuestDouble open_step(kPlayerFunctions + 0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  const struct Case {
    uint32_t state;
    bool ready;
    uint8_t pending;
    uint32_t result, state_after;
    uint8_t stopping;
    size_t closes;
  } cases[] = {
      {1, true, 0, 1, 1, 0, 0},    {2, true, 0, 0, 14, 1, 1},   {3, true, 0, 0, 3, 1, 0},
      {6, true, 0, 0, 6, 1, 0},    {7, false, 0, 0, 7, 1, 0},   {7, true, 0, 0, 14, 1, 1},
      {11, false, 1, 0, 11, 1, 0}, {11, false, 0, 0, 14, 1, 1}, {12, true, 0, 1, 1, 0, 1},
      {10, true, 0, 1, 1, 0, 1},   {14, false, 0, 0, 14, 1, 0}, {15, false, 0, 1, 1, 0, 0},
      {0, true, 0, 0, 0, 1, 0},    {16, true, 0, 0, 16, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const size_t closes = close.count();
    ready = c.ready;
    PlaceU32(player + kState, c.state);
    PlaceU8(player + kPending, c.pending);
    PlaceU8(player + kStopping, 0xEE);
    PlaceU8(player + 304, 1);
    EXPECT_EQ(StopStep(), c.result);
    EXPECT_EQ(U32(player + kState), c.state_after);
    EXPECT_EQ(U8(player + kStopping), c.stopping);
    EXPECT_EQ(close.count() - closes, c.closes);
    if (c.result == 1 && c.state != 1) {
      // Cleaned up: four chunks of 0x40000 from the start of the pass, nothing handed over.
      EXPECT_EQ(U32(player + kChunkSize), 0x40000u);
      EXPECT_EQ(U32(player + kChunkCount), 4u);
      EXPECT_EQ(U32(player + kToRead), 0x250u);
      EXPECT_EQ(U32(player + kToHandOver), 0x250u);
      EXPECT_EQ(U32(player + kHandOver), 0u);
      EXPECT_EQ(U8(player + 304), c.state == 15 ? 1 : 0);  // cleared on the way through 14
    }
    PlaceU32(player + kChunkSize, 0x100);
  }
}

TEST_F(StreamPlayerTest, PauseResumeAndStopRequestActOnlyInTheirStates) {
  GuestDouble pause(0x8234E660);
  GuestDouble release(0x8234CA90);
  const struct {
    uint32_t state;
    uint8_t flag;
    uint32_t after;
    bool called;
  } cases[] = {{11, 1, 10, true},
               {10, 0, 11, true},
               {10, 1, 10, false},
               {11, 0, 11, false},
               {9, 1, 9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const size_t calls = pause.count();
    PlaceU32(player + kState, c.state);
    ctx.r3.u64 = player;
    ctx.r4.u64 = c.flag;
    sub_8234FE50(ctx, base());
    EXPECT_EQ(U32(player + kState), c.after);
    ASSERT_EQ(pause.count() - calls, c.called ? 1u : 0u);
    if (c.called) {
      EXPECT_EQ(pause.calls().back().u32(3), voice);
      EXPECT_EQ(pause.calls().back().r[4] & 0xFF, c.flag);
    }
  }
  for (uint32_t state : {9u, 11u, 10u, 12u}) {
    SCOPED_TRACE(state);
    const size_t calls = release.count();
    PlaceU32(player + kState, state);
    ctx.r3.u64 = player;
    sub_8234D310(ctx, base());
    const bool stops = state == 9 || state == 11;
    EXPECT_EQ(U32(player + kState), stops ? 12u : state);
    EXPECT_EQ(release.count() - calls, stops ? 1u : 0u);
  }
}

TEST_F(StreamPlayerTest, TheOpenStepReadsTheHeaderAndAttachesTheStreamsDefinition) {
  GuestDouble open(kFileFunctions + 4);
  GuestDouble attach(0x8234CCE0);
  const uint32_t header = Alloc(2048);
  PlaceU32(player + kHeader, header);
  PlaceU32(header + 8, 0x40);
  PlaceU32(header + 16, 0x80);
  PlaceU32(player + 268, 2);
  PlaceU32(player + kState, 2);
  ready = false;
  ctx.r3.u64 = player;
  sub_8234D190(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  EXPECT_EQ(U32(player + kState), 4u);
  ASSERT_EQ(open.count(), 1u);
  EXPECT_EQ(open.calls()[0].u32(4), player + 8);
  ready = true;
  ctx.r3.u64 = player;
  sub_8234D190(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(read.calls().back().u32(4), header);
  EXPECT_EQ(read.calls().back().u32(5), 2048u);
  EXPECT_EQ(U32(player + kState), 6u);
  EXPECT_EQ(U32(player + 344), header + 0x40);
  EXPECT_EQ(U32(player + 352), header + 0x80);
  EXPECT_EQ(rex::LoadU64(base(), player + kDefinition + 8), 0xB93609393960EE40ull);
  EXPECT_EQ(U32(player + kDefinition + 24), header + 0x80 + 80);
  EXPECT_EQ(U32(player + kDefinition + 28), ring);
  ASSERT_EQ(attach.count(), 1u);
  EXPECT_EQ(attach.calls()[0].u32(3), voice);
  EXPECT_EQ(attach.calls()[0].u32(4), player + kDefinition);
  EXPECT_EQ(U8(player + 304), 1);

  // A format entry past the header block: the file is closed and the player idle.
  PlaceU32(header + 16, 2000);
  PlaceU32(player + kState, 5);
  ctx.r3.u64 = player;
  sub_8234D190(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  EXPECT_EQ(U32(player + kState), 1u);
  EXPECT_EQ(attach.count(), 1u);
  // No buffers: nothing is opened.
  PlaceU32(player + kHeader, 0);
  PlaceU32(player + kState, 2);
  ctx.r3.u64 = player;
  sub_8234D190(ctx, base());
  EXPECT_EQ(U32(player + kState), 1u);
  EXPECT_EQ(open.count(), 1u);
}

TEST_F(StreamPlayerTest, PrimingReadsUntilTheRingIsFullAndHandsOverHalfOfIt) {
  // Opened: the bookkeeping restarts, the file goes past the header and the first chunk is read.
  PlaceU32(player + kState, 6);
  pass_bytes = 0x1000;
  ready = false;
  ctx.r3.u64 = player;
  sub_8234F980(ctx, base());
  EXPECT_EQ(U32(player + kState), 7u);
  EXPECT_EQ(U32(player + kChunkSize), 0x40000u);
  EXPECT_EQ(U32(player + kChunkCount), 4u);
  EXPECT_EQ(seek.calls().back().u32(4), 0x3000u + 2048);
  EXPECT_EQ(read.count(), 1u);
  // Each update accounts the last read and reads on until the ring is full.
  PlaceU32(player + kChunkSize, 0x100);
  ready = true;
  for (uint32_t fill = 2; fill <= 4; ++fill) {
    ctx.r3.u64 = player;
    sub_8234F980(ctx, base());
    EXPECT_EQ(read.count(), fill);
    EXPECT_EQ(U32(player + kState), 7u);
  }
  EXPECT_EQ(U32(player + kFill), 0u);  // round to the hand-over index
  ctx.r3.u64 = player;
  sub_8234F980(ctx, base());
  EXPECT_EQ(read.count(), 4u);
  EXPECT_EQ(U32(player + kState), 8u);
  EXPECT_EQ(U32(player + kHandOver), 2u);  // half of the four chunks
  EXPECT_EQ(library.Named("queue").size(), 2u);
  EXPECT_EQ(U8(player + kPacketsOut), 2);

  // Playing: a pending read is accounted and the voice takes the player's volume.
  PlaceU32(player + kState, 11);
  PlaceF32(player + 288, 0.375f);
  PlaceU8(player + kReadNext, 1);
  float volume = 0;
  uint32_t mask = 0;
  GuestDouble update(0x8234EDF8, [&](PPCContext& c, uint8_t* b) {
    mask = rex::LoadU32(b, c.r4.u32 + 140);
    volume = rex::LoadF32(b, c.r4.u32 + 84);
  });
  ctx.r3.u64 = player;
  sub_8234FC98(ctx, base());
  EXPECT_EQ(read.count(), 5u);
  EXPECT_EQ(U8(player + kPending), 0);
  EXPECT_EQ(update.calls()[0].u32(3), voice);
  EXPECT_EQ(mask, 0x8u);
  EXPECT_EQ(volume, 0.375f);
  // A stop request finishes once the read in flight is accounted.
  PlaceU32(player + kState, 12);
  PlaceU8(player + kPending, 1);
  ready = false;
  ctx.r3.u64 = player;
  sub_8234FC98(ctx, base());
  EXPECT_EQ(U32(player + kState), 12u);
  ready = true;
  ctx.r3.u64 = player;
  sub_8234FC98(ctx, base());
  EXPECT_EQ(U32(player + kState), 13u);
  EXPECT_EQ(U32(player + kToHandOver), 0x1000u);
}

TEST_F(StreamPlayerTest, SetUpBuffersAndDriverAccessors) {
  const uint32_t slots[2] = {Alloc(696), Alloc(696)};
  const uint32_t descriptor = Alloc(16);
  PlaceU32(descriptor, 0xDE71CE00);
  PlaceU32(descriptor + 4, 2);
  PlaceU32(descriptor + 8, slots[0]);
  PlaceU32(descriptor + 12, slots[1]);
  ctx.r3.u64 = player;
  ctx.r4.u64 = descriptor;
  sub_82349CD8(ctx, base());
  EXPECT_EQ(U32(player + kState), 1u);
  EXPECT_EQ(U32(player + 444), slots[1]);
  EXPECT_EQ(U32(slots[0] + 660), player + 308);
  EXPECT_EQ(U32(slots[1] + 660), player + 308);
  EXPECT_EQ(U32(player + kFile + 12), 0xDE71CE00u);
  EXPECT_EQ(U32(player + kFile + 4), 4u);
  EXPECT_EQ(U32(player + kRing), 0u);
  // Buffers from the first child arena; a full arena leaves them 0.
  const uint32_t memory = Alloc(88);
  const uint32_t block = Alloc(0x101000, 2048);
  PlaceU32(memory + 28 + 8, block);
  PlaceU32(memory + 28 + 12, block + 0x100800);
  PlaceU32(memory + 28 + 16, block);
  PlaceU32(memory + 28 + 20, 2048);
  ctx.r3.u64 = player;
  ctx.r4.u64 = memory;
  sub_82349D68(ctx, base());
  EXPECT_EQ(U32(player + kHeader), block);
  EXPECT_EQ(U32(player + kRing), block + 2048);
  ctx.r3.u64 = player;
  ctx.r4.u64 = memory;
  sub_82349D68(ctx, base());
  EXPECT_EQ(U32(player + kHeader), 0u);
  EXPECT_EQ(U32(player + kRing), 0u);

  PlaceU32(player + kState, 11);
  ctx.r3.u64 = player;
  sub_82348660(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  PlaceU16(player + 296, 0x8001);
  for (uint8_t flag : {1, 0}) {
    ctx.r3.u64 = player;
    ctx.r4.u64 = flag;
    sub_82348680(ctx, base());
    EXPECT_EQ(U16(player + 296), flag ? 0x8201 : 0x8001);
  }
  PlaceF32(player + 288 + 8, 0.625f);
  ctx.r3.u64 = player;
  ctx.r4.u64 = 2;
  sub_823486B8(ctx, base());
  EXPECT_EQ(ctx.f1.f64, 0.625);
}

}  // namespace
