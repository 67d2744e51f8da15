// File requests through the runtime's file system on real temporary files: the open with its
// size, a missing file through the failure mapping, background reads in chunks with the
// completion event, cancels, seeks, held requests, and the direct read and write.
#include <gtest/gtest.h>

#include <string>

#include "game/core/services/file_fixture.h"
#include "rex/filesystem/vfs.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::FileRequestTest;
using morvane::test::GuestDouble;
using morvane::test::kPollFn;
using morvane::test::SetResult;
using rex::ppc::Call;

TEST_F(FileRequestTest, OpenTakesTheHandleAndSize) {
  Path("game:\\Data\\Lap.bin");
  EXPECT_EQ(Call(ctx, base(), sub_82360128, request_).u32(), 0u);
  EXPECT_NE(U32(request_ + 48), 0xFFFFFFFFu);
  EXPECT_EQ(rex::LoadU64(base(), request_ + 16), lap_.size());
  EXPECT_EQ(U32(request_ + 32), 1u);
  EXPECT_EQ(U32(request_ + 320), 0u);
  EXPECT_EQ(failure.count(), 0u);
}

TEST_F(FileRequestTest, MissingFileTakesTheFailurePath) {
  for (const char* path : {"game:\\Data\\Missing.bin", "game:\\Nowhere\\Lap.bin"}) {
    SCOPED_TRACE(path);
    Path(path);
    Post(1);
    Step();
    EXPECT_EQ(failure.calls().back().u32(3), request_);
    EXPECT_EQ(U32(request_ + 48), 0xFFFFFFFFu);
    EXPECT_EQ(U32(request_ + 36), 2u);
    EXPECT_EQ(U32(request_ + 32), 0u);
    EXPECT_TRUE(Completed()) << "a failed open ends the request";
  }
  Path("game:\\Data\\Missing.bin");
  EXPECT_EQ(Call(ctx, base(), sub_82360128, request_).u32(), 2u) << "the error class";
}

TEST_F(FileRequestTest, BackgroundReadsRunInChunks) {
  struct Case {
    uint32_t length;
    std::vector<std::pair<uint32_t, uint32_t>> chunks;  // count, last flag
  };
  const Case cases[] = {
      {0x30000, {{0x20000, 0}, {0x10000, 1}}},
      {0x20000, {{0x20000, 1}}},
      {0x20001, {{0x20000, 0}, {1, 1}}},
  };
  const uint32_t buffer = Alloc(0x30010 + 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Open();
    chunk_read_calls_before_ = chunk_read.count();
    for (uint32_t i = 0; i < 0x30010 + 16; i += 4) PlaceU32(buffer + i, 0xDBDBDBDB);
    PlaceU32(request_ + 56, c.length);
    PlaceU32(request_ + 60, buffer);
    Post(2);
    for (size_t k = 0; k < c.chunks.size(); ++k) {
      EXPECT_FALSE(Completed());
      Step();
    }
    EXPECT_TRUE(Completed());
    EXPECT_FALSE(Completed()) << "set once";
    ASSERT_EQ(chunk_read.count() - chunk_read_calls_before_, c.chunks.size());
    uint32_t dest = buffer;
    for (size_t k = 0; k < c.chunks.size(); ++k) {
      const auto& call = chunk_read.calls()[chunk_read_calls_before_ + k];
      EXPECT_EQ(call.u32(4), dest);
      EXPECT_EQ(call.u32(5), c.chunks[k].first);
      EXPECT_EQ(call.u32(6), c.chunks[k].second);
      dest += c.chunks[k].first;
    }
    EXPECT_EQ(Bytes(buffer, c.length), lap_.substr(0, c.length));
    EXPECT_EQ(U32(buffer + c.length), 0xDBDBDBDBu);
    EXPECT_EQ(U32(request_ + 320), 0u);
    EXPECT_EQ(U32(request_ + 32), 1u);
    Call(ctx, base(), sub_825AED30, U32(request_ + 48));
  }
}

TEST_F(FileRequestTest, ChunkVerdictThreeKeepsTheCounters) {
  Open();
  const uint32_t buffer = Alloc(0x30000);
  PlaceU32(request_ + 56, 0x30000);
  PlaceU32(request_ + 60, buffer);
  Post(2);
  chunk_verdict_ = 3;
  Step();
  EXPECT_EQ(U32(request_ + 56), 0x30000u);
  EXPECT_EQ(U32(request_ + 60), buffer);
  EXPECT_EQ(chunk_done.calls().back().u32(3), request_);
  chunk_verdict_ = 0;
  Step();
  EXPECT_EQ(U32(request_ + 56), 0x10000u);
  // The file position moved on: this chunk found the last 0x10010 bytes of the file.
  EXPECT_EQ(U32(request_ + 60), buffer + 0x10010);
}

TEST_F(FileRequestTest, CancelsEndTheRequest) {
  struct Case {
    uint32_t op, status;
  };
  for (const Case c : {Case{1, 0}, Case{4, 0}, Case{5, 0}, Case{2, 1}, Case{3, 1}}) {
    SCOPED_TRACE(c.op);
    PlaceU32(request_ + 32, 2);
    Post(c.op);
    PlaceU8(request_ + 324, 1);
    Step();
    EXPECT_EQ(U32(request_ + 32), c.status);
    EXPECT_EQ(U32(request_ + 320), 0u);
    EXPECT_EQ(U8(request_ + 324), 0);
    EXPECT_TRUE(Completed());
  }
  EXPECT_EQ(chunk_read.count(), 0u);
}

TEST_F(FileRequestTest, IdleHeldAndSeekSteps) {
  Post(0);
  Step();
  EXPECT_FALSE(Completed()) << "nothing pending: no event";
  Post(4);
  Step();
  EXPECT_EQ(U32(request_ + 320), 5u);
  EXPECT_FALSE(Completed());
  Step();
  EXPECT_EQ(U32(request_ + 320), 5u);
  EXPECT_FALSE(Completed());

  GuestDouble seek(0x82360268, [](PPCContext& c, uint8_t* b) {
    rex::StoreU64(b, c.r3.u32 + 24, c.r4.u64);
    rex::StoreU32(b, c.r3.u32 + 320, 0);
    rex::StoreU32(b, c.r3.u32 + 32, 1);
  });
  rex::StoreU64(base(), request_ + 56, 0x123456789ull);
  PlaceU32(request_ + 64, 2);
  Post(3);
  Step();
  ASSERT_EQ(seek.count(), 1u);
  EXPECT_EQ(seek.calls()[0].u32(3), request_);
  EXPECT_EQ(seek.calls()[0].arg(4), 0x123456789ull);
  EXPECT_EQ(seek.calls()[0].u32(5), 2u);
  EXPECT_TRUE(Completed());
}

TEST_F(FileRequestTest, DirectReadAndWriteMoveThePosition) {
  Open();
  rex::StoreU64(base(), request_ + 24, 0);
  const uint32_t buffer = Alloc(64);
  EXPECT_EQ(Call(ctx, base(), sub_8235FCA0, request_, buffer, 40u).u32(), 40u);
  EXPECT_EQ(Bytes(buffer, 40), lap_.substr(0, 40));
  EXPECT_EQ(rex::LoadU64(base(), request_ + 24), 40u);

  // The file was opened for reading: a write fails and marks the request.
  PlaceU32(request_ + 36, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8235FD20, request_, buffer, 8u).u32(), 0u);
  EXPECT_EQ(U32(request_ + 32), 3u);
  EXPECT_EQ(U32(request_ + 36), 2u);
  EXPECT_EQ(rex::LoadU64(base(), request_ + 24), 40u);

  // A write that goes through sets the request usable again.
  GuestDouble write(0x825AF1C8, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r6.u32, c.r5.u32);
    SetResult(c, 1);
  });
  EXPECT_EQ(Call(ctx, base(), sub_8235FD20, request_, buffer, 8u).u32(), 8u);
  EXPECT_EQ(U32(request_ + 32), 1u);
  EXPECT_EQ(rex::LoadU64(base(), request_ + 24), 48u);

  // A closed handle fails a read.
  PlaceU32(request_ + 48, 0xFFFFFFFF);
  EXPECT_EQ(Call(ctx, base(), sub_8235FCA0, request_, buffer, 4u).u32(), 0u);
  EXPECT_EQ(U32(request_ + 32), 3u);
  EXPECT_EQ(rex::LoadU64(base(), request_ + 24), 48u);
}

TEST_F(FileRequestTest, PollAsksTheRequestOnlyWhenInUse) {
  GuestDouble poll(kPollFn, [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r3.u32 + 32, 1); });
  PlaceU32(request_ + 32, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8235FC10, request_).u32(), 0u);
  EXPECT_EQ(poll.count(), 0u);
  PlaceU32(request_ + 32, 2);
  EXPECT_EQ(Call(ctx, base(), sub_8235FC10, request_).u32(), 1u);
  ASSERT_EQ(poll.count(), 1u);
  EXPECT_EQ(poll.calls()[0].u32(3), request_);
  EXPECT_EQ(poll.calls()[0].u32(4), 0u);
}

}  // namespace
