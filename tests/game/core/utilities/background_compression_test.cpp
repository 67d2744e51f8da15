// Background compression job: set-up, deflate and inflate entries, and how a job ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kJob = 0x8284B594;
constexpr uint32_t kPool = 0x825EACE8;

class CompressionTest : public GuestTest {
 protected:
  CompressionTest()
      : claim_(0x8210CF48, order_.Recorder("claim", [this](PPCContext& c,
                                                           uint8_t*) { SetResult(c, region_); })),
        size_(0x8210D3F0,
              order_.Recorder("size", [](PPCContext& c, uint8_t*) { SetResult(c, 0x40000); })),
        heap_(0x82347808, order_.Recorder("heap")),
        teardown_(0x82347860, order_.Recorder("teardown")),
        ended_(0x8210D230, order_.Recorder("ended")) {
    region_ = Alloc(64);
    result_word_ = Alloc(4);
  }

  // Fills the job as its starter does and runs a thread entry on this thread.
  uint32_t RunJob(void (*entry)(PPCContext&, uint8_t*), uint32_t input, uint32_t length,
                  uint32_t output, uint32_t capacity) {
    PlaceU32(kJob + 0, input);
    PlaceU32(kJob + 4, length);
    PlaceU32(kJob + 8, output);
    PlaceU32(kJob + 12, capacity);
    PlaceU32(kJob + 16, result_word_);
    PlaceU32(result_word_, 0);
    order_.names.clear();
    ctx.r3.u64 = kJob;
    entry(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 0u);
    EXPECT_EQ(order_.names,
              (std::vector<std::string>{"claim", "size", "heap", "teardown", "ended"}));
    return U32(result_word_);
  }

  CallOrder order_;
  uint32_t region_ = 0, result_word_ = 0;
  GuestDouble claim_, size_, heap_, teardown_, ended_;
};

TEST_F(CompressionTest, SetUpPreparesTheStreamAndTheHeap) {
  PlaceU32(kJob + 0, 0x90001000);
  PlaceU32(kJob + 4, 0x3FC000);
  PlaceU32(kJob + 8, 0x90800000);
  PlaceU32(kJob + 12, 0x300000);
  const uint32_t stream = Alloc(64);
  for (uint32_t o = 0; o < 64; o += 4) PlaceU32(stream + o, 0xDDDDDDDD);
  ctx.r3.u64 = kJob;
  ctx.r4.u64 = stream;
  sub_820FC2F0(ctx, base());
  EXPECT_EQ(U32(kJob + 28), region_);
  EXPECT_EQ(U32(kJob + 24), 0x40000u);
  EXPECT_EQ(claim_.calls()[0].u32(3), kPool);
  EXPECT_EQ(claim_.calls()[0].u32(4), 45u);
  EXPECT_EQ(claim_.calls()[0].u32(5), 0u);
  EXPECT_EQ(size_.calls()[0].u32(4), 45u);
  EXPECT_EQ(heap_.calls()[0].u32(3), kJob + 32);
  EXPECT_EQ(heap_.calls()[0].u32(4), region_);
  EXPECT_EQ(heap_.calls()[0].u32(5), 0x40000u);
  const uint32_t expected[14] = {0x90001000, 0x3FC000,   0,          0x90800000, 0x300000, 0, 0,
                                 0,          0x820FA1D0, 0x820FA1D8, kJob,       0,        0, 0};
  for (uint32_t i = 0; i < 14; ++i) EXPECT_EQ(U32(stream + 4 * i), expected[i]) << i;
  EXPECT_EQ(U32(stream + 56), 0xDDDDDDDDu);
}

TEST_F(CompressionTest, DeflateThenInflateRestoresTheImage) {
  constexpr uint32_t kSize = 0x20000;
  const uint32_t image = Alloc(kSize), packed = Alloc(kSize), restored = Alloc(kSize);
  for (uint32_t i = 0; i < kSize; ++i) PlaceU8(image + i, uint8_t((i / 97) ^ (i % 13)));
  const uint32_t packed_size = RunJob(sub_820FC3A8, image, kSize, packed, kSize);
  ASSERT_GT(packed_size, 0u);
  ASSERT_LT(packed_size, kSize);
  EXPECT_EQ(teardown_.calls()[0].u32(3), kJob + 32);
  EXPECT_EQ(ended_.calls()[0].u32(3), kPool);
  EXPECT_EQ(ended_.calls()[0].u32(4), 45u);
  EXPECT_EQ(RunJob(sub_820FC468, packed, packed_size, restored, kSize), kSize);
  for (uint32_t i = 0; i < kSize; i += 251) ASSERT_EQ(U8(restored + i), U8(image + i)) << i;
  EXPECT_EQ(U8(restored + kSize - 1), U8(image + kSize - 1));
}

TEST_F(CompressionTest, FailuresEndTheJobWithMinusOne) {
  constexpr uint32_t kSize = 0x8000;
  const uint32_t image = Alloc(kSize), packed = Alloc(kSize), restored = Alloc(kSize);
  for (uint32_t i = 0; i < kSize; ++i) PlaceU8(image + i, uint8_t(i * 2654435761u >> 13));
  const uint32_t packed_size = RunJob(sub_820FC3A8, image, kSize, packed, kSize);
  ASSERT_NE(packed_size, 0xFFFFFFFFu);
  const struct {
    const char* what;
    void (*entry)(PPCContext&, uint8_t*);
    uint32_t input, length, output, capacity;
  } cases[] = {
      {"output too small for the compressed form", sub_820FC3A8, image, kSize, packed, 64},
      {"truncated copy", sub_820FC468, packed, packed_size / 2, restored, kSize},
      {"output too small for the image", sub_820FC468, packed, packed_size, restored, kSize / 2},
      {"not a compressed copy", sub_820FC468, image, kSize, restored, kSize},
      {"input past the address space", sub_820FC3A8, 0xFFFFF000, 0x2000, packed, kSize},
      {"output past the address space", sub_820FC468, packed, packed_size, 0xFFFFFF00, 0x1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunJob(c.entry, c.input, c.length, c.output, c.capacity), 0xFFFFFFFFu);
  }
}

}  // namespace
