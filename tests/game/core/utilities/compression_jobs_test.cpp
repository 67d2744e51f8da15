// Compression jobs: the start fills the job and runs a pinned worker thread; the end releases
// the job heap and posts the memory slot before it writes the result word; a real round trip
// compresses and restores data with zlib on worker threads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kJob = 0x8284B594;
constexpr uint32_t kStateObject = 0x825EACE8;
constexpr uint32_t kSlot45Word = kStateObject + 340;
constexpr uint32_t kCompressBody = 0x820FC3A8;
constexpr uint32_t kDecompressBody = 0x820FC468;

std::string Pattern(size_t n) {
  std::string s;
  uint32_t x = 2024;
  while (s.size() < n) {
    x = x * 1664525 + 1013904223;
    s += "lap " + std::to_string((x >> 20) % 53) + " sector " + std::to_string((x >> 8) % 7) + ";";
  }
  s.resize(n);
  return s;
}

// Reads the caller's result word as the game thread polls it.
uint32_t ResultWord(uint8_t* base, uint32_t word) {
  std::atomic_ref<uint32_t> w(*reinterpret_cast<uint32_t*>(base + word));
  return rex::byte_swap(w.load(std::memory_order_acquire));
}

using CompressionJobTest = GuestTest;

TEST_F(CompressionJobTest, StartFillsTheJobAndResumesAPinnedSuspendedThread) {
  struct Case {
    uint32_t kind, entry;
  } const cases[] = {{0, kCompressBody}, {1, kDecompressBody}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const uint32_t result = Alloc(16);
    PlaceU32(result, 0x77);  // the previous job's outcome
    CallOrder order;
    uint32_t result_at_create = 0xFFFF;
    GuestDouble create(0x825AF158, order.Recorder("create", [&](PPCContext& x, uint8_t*) {
      result_at_create = U32(result);
      SetResult(x, 0xF00D0010);
    }));
    GuestDouble pin(0x825AF010, order.Recorder("pin"));
    GuestDouble resume(0x825AEE00, order.Recorder("resume"));
    Call(ctx, base(), sub_820FE868, kJob, c.kind, 0x82500000u, 1000u, 0x82600000u, 3000u, result);
    EXPECT_EQ(U32(kJob + 0), 0x82500000u);
    EXPECT_EQ(U32(kJob + 4), 1000u);
    EXPECT_EQ(U32(kJob + 8), 0x82600000u);
    EXPECT_EQ(U32(kJob + 12), 3000u);
    EXPECT_EQ(U32(kJob + 16), result);
    EXPECT_EQ(U32(kJob + 20), 0xF00D0010u);
    EXPECT_EQ(result_at_create, 0u) << "the result word is cleared before the thread exists";
    EXPECT_EQ(order.names, (std::vector<std::string>{"create", "pin", "resume"}));
    const auto& args = create.calls()[0];
    EXPECT_EQ(args.u32(3), 0u);
    EXPECT_EQ(args.u32(4), 0u);
    EXPECT_EQ(args.u32(5), c.entry);
    EXPECT_EQ(args.u32(6), kJob);
    EXPECT_EQ(args.u32(7), 4u);
    EXPECT_EQ(args.u32(8), 0u);
    EXPECT_EQ(pin.calls()[0].u32(3), 0xF00D0010u);
    EXPECT_EQ(pin.calls()[0].u32(4), 2u);
    EXPECT_EQ(resume.calls()[0].u32(3), 0xF00D0010u);
  }
}

TEST_F(CompressionJobTest, AnUnknownKindFailsWithoutAThread) {
  const uint32_t result = Alloc(16);
  GuestDouble create(0x825AF158);
  Call(ctx, base(), sub_820FE868, kJob, 2u, 0x82500000u, 1000u, 0x82600000u, 3000u, result);
  EXPECT_EQ(create.count(), 0u);
  EXPECT_EQ(U32(result), 0xFFFFFFFFu);
}

TEST_F(CompressionJobTest, TheEndWritesTheResultWordLast) {
  const uint32_t result = Alloc(16);
  PlaceU32(kJob + 16, result);
  PlaceU32(result, 0);
  CallOrder order;
  std::vector<uint32_t> seen;
  auto look = [&](PPCContext&, uint8_t*) { seen.push_back(U32(result)); };
  GuestDouble release(0x82347860, order.Recorder("release", look));
  GuestDouble post(0x8210D230, order.Recorder("post", look));
  Call(ctx, base(), sub_820FA178, kJob, 4321u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"release", "post"}));
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(U32(result), 4321u);
  EXPECT_EQ(release.calls()[0].u32(3), kJob + 32);
  EXPECT_EQ(post.calls()[0].u32(3), kStateObject);
  EXPECT_EQ(post.calls()[0].u32(4), 45u);
  EXPECT_EQ(post.calls()[0].u32(5), 0u);
}

TEST_F(CompressionJobTest, ZlibCallbacksUseTheJobHeap) {
  GuestDouble alloc(0x823478F0, [](PPCContext& x, uint8_t*) { SetResult(x, 0x82700040); });
  GuestDouble free_block(0x823478E8);
  EXPECT_EQ(Call(ctx, base(), sub_820FA1D0, kJob, 3u, 1024u).u32(), 0x82700040u);
  EXPECT_EQ(alloc.calls()[0].u32(3), kJob + 32);
  EXPECT_EQ(alloc.calls()[0].u32(4), 3u);
  EXPECT_EQ(alloc.calls()[0].u32(5), 1024u);
  Call(ctx, base(), sub_820FA1D8, kJob, 0x82700040u);
  EXPECT_EQ(free_block.calls()[0].u32(3), kJob + 32);
  EXPECT_EQ(free_block.calls()[0].u32(4), 0x82700040u);
}

// Real worker threads. The thread bodies are doubles that do what theirs do: lay the job heap
// over a scratch region, run zlib once with Z_FINISH through the job's allocation callbacks, and
// end the job with the outcome (-1 unless the stream was finished).
class CompressionRoundTripTest : public KernelTest {
 protected:
  static constexpr uint32_t kRegionSize = 1u << 20;

  CompressionRoundTripTest()
      : region_(Alloc(kRegionSize)),
        post_(0x8210D230,
              [](PPCContext& x, uint8_t* b) {
                if (x.r4.u32 == 45) rex::StoreU32(b, x.r3.u32 + 340, 2);
              }),
        deflate_body_(kCompressBody, [this](PPCContext& x, uint8_t* b) { Body(x, b, true); }),
        inflate_body_(kDecompressBody, [this](PPCContext& x, uint8_t* b) { Body(x, b, false); }) {}

  struct Opaque {
    PPCContext* ctx;
    uint8_t* base;
    uint32_t job;
  };
  static voidpf Allocate(voidpf opaque, uInt items, uInt size) {
    auto* o = static_cast<Opaque*>(opaque);
    const uint32_t block = Call(*o->ctx, o->base, sub_820FA1D0, o->job, items, size).u32();
    return block ? o->base + block : nullptr;
  }
  static void Release(voidpf opaque, voidpf address) {
    auto* o = static_cast<Opaque*>(opaque);
    const uint32_t block = static_cast<uint32_t>(static_cast<uint8_t*>(address) - o->base);
    Call(*o->ctx, o->base, sub_820FA1D8, o->job, block);
  }

  void Body(PPCContext& x, uint8_t* b, bool compress) {
    const uint32_t job = x.r3.u32;
    Call(x, b, sub_82347808, job + 32, region_, kRegionSize);
    Opaque opaque{&x, b, job};
    z_stream s{};
    s.next_in = b + rex::LoadU32(b, job + 0);
    s.avail_in = rex::LoadU32(b, job + 4);
    s.next_out = b + rex::LoadU32(b, job + 8);
    s.avail_out = rex::LoadU32(b, job + 12);
    s.zalloc = Allocate;
    s.zfree = Release;
    s.opaque = &opaque;
    int32_t outcome = -1;
    if ((compress ? deflateInit(&s, Z_DEFAULT_COMPRESSION) : inflateInit(&s)) >= 0) {
      // A stream that Z_FINISH could not finish (output too small, input cut short) fails:
      // this zlib's end routines accept an unfinished stream.
      const int run = compress ? deflate(&s, Z_FINISH) : inflate(&s, Z_FINISH);
      if (run == Z_STREAM_END) {
        const int end = compress ? deflateEnd(&s) : inflateEnd(&s);
        if (end >= 0) outcome = static_cast<int32_t>(s.total_out);
      }
    }
    Call(x, b, sub_820FA178, job, outcome);
    SetResult(x, 0);
  }

  // Starts a job and waits for its result word (a time-out only guards against a hang).
  int32_t Run(uint32_t kind, uint32_t in, uint32_t in_size, uint32_t out, uint32_t capacity) {
    const uint32_t result = Alloc(16);
    PlaceU32(kSlot45Word, 0xFFFFFFFF);
    Call(ctx, base(), sub_820FE868, kJob, kind, in, in_size, out, capacity, result);
    EXPECT_NE(U32(kJob + 20), 0u) << "thread handle";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    uint32_t value = 0;
    while ((value = ResultWord(base(), result)) == 0) {
      if (std::chrono::steady_clock::now() > limit) {
        ADD_FAILURE() << "the job never ended";
        break;
      }
      std::this_thread::yield();
    }
    EXPECT_EQ(U32(kSlot45Word), 2u) << "slot 45 is posted before the result word";
    // The worker goes on to leave the kernel state after its result; wait for that too.
    while (kernel().running_thread_count() != 0) {
      if (std::chrono::steady_clock::now() > limit) {
        ADD_FAILURE() << "the worker never ended";
        break;
      }
      std::this_thread::yield();
    }
    return static_cast<int32_t>(value);
  }

  uint32_t region_;
  GuestDouble post_;
  GuestDouble deflate_body_;
  GuestDouble inflate_body_;
};

TEST_F(CompressionRoundTripTest, CompressesAndRestoresRealData) {
  const std::string data = Pattern(300000);
  const uint32_t in = Alloc(static_cast<uint32_t>(data.size()));
  PlaceBytes(in, data.data(), data.size());
  const uint32_t packed = Alloc(0x40000);
  const int32_t packed_size = Run(0, in, static_cast<uint32_t>(data.size()), packed, 0x40000);
  ASSERT_GT(packed_size, 0);
  ASSERT_LT(packed_size, static_cast<int32_t>(data.size()));

  const uint32_t restored = Alloc(static_cast<uint32_t>(data.size()));
  const int32_t restored_size = Run(1, packed, static_cast<uint32_t>(packed_size), restored,
                                    static_cast<uint32_t>(data.size()));
  ASSERT_EQ(restored_size, static_cast<int32_t>(data.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + restored), data.size()), data);
}

TEST_F(CompressionRoundTripTest, AnOutputTooSmallOrDamagedInputFails) {
  const std::string data = Pattern(100000);
  const uint32_t in = Alloc(static_cast<uint32_t>(data.size()));
  PlaceBytes(in, data.data(), data.size());
  const uint32_t out = Alloc(0x20000);
  EXPECT_EQ(Run(0, in, static_cast<uint32_t>(data.size()), out, 64), -1);

  // Plain text is no zlib stream.
  EXPECT_EQ(Run(1, in, 4096, out, 0x20000), -1);
}

}  // namespace
