// Movie heaps: effective sizes, free lists per size, chunk carving and growth, big blocks, the
// object heap's tag and its walk over live objects, creation, parameters and destruction.
#include "game/pim/movie_heap.h"
#include "pim_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::PimTest;
using pim_test::SetResult;
using rex::ppc::Call;

class RuntimeHeapTest : public PimTest {
 protected:
  uint32_t Create(uint32_t first, uint32_t growth, uint32_t minimum, uint32_t limit,
                  bool stores_size, uint32_t size_offset) {
    const uint32_t heap = Alloc(32, 4);
    std::memset(rex::GuestToHost(base(), heap), 0xA5, 32);
    EXPECT_EQ(Call(ctx, base(), sub_8242B850, heap, first, growth, minimum, limit, 0u,
                   stores_size ? 1u : 0u, size_offset, 0u, 8u, 1u)
                  .u32(),
              heap);
    return heap;
  }
  uint32_t CreateGeneral(uint32_t first = 0x10000, uint32_t growth = 0x4000) {
    return Create(first, growth, 4, 256, false, 0);
  }
  uint32_t Allocate(uint32_t heap, uint32_t size) {
    return Call(ctx, base(), sub_8242BB48, heap, size).u32();
  }
  uint32_t ReleaseBlock(uint32_t heap, uint32_t block, uint32_t size) {
    return Call(ctx, base(), sub_8242BCD0, heap, block, size).u32();
  }
  uint32_t Chunk(uint32_t heap) { return U32(heap + 4); }
};

TEST_F(RuntimeHeapTest, CreateLaysOutTheRecordTheListsAndTheFirstChunk) {
  const uint32_t heap = Create(0x10000, 0x4000, 12, 64, true, 4);
  ASSERT_EQ(allocate.count(), 2u);
  EXPECT_EQ(allocate.calls()[0].u32(3), 68u) << "limit + 4 bytes of list heads";
  EXPECT_EQ(allocate.calls()[1].u32(3), 0x10000u);
  const uint32_t lists = U32(heap);
  for (uint32_t i = 0; i < 68; i += 4) EXPECT_EQ(U32(lists + i), 0u) << i;
  EXPECT_EQ(U32(heap + 8), 0x4000u);
  EXPECT_EQ(U32(heap + 12), 64u);
  EXPECT_EQ(U32(heap + 16), 0x000102CAu) << "indices 0, 1, 2; minimum 12, size store, last";
  EXPECT_EQ(U32(heap + 20), 0u);
  EXPECT_EQ(U32(heap + 24), 0u);
  EXPECT_EQ(U32(heap + 28), 0u);
  const uint32_t chunk = Chunk(heap);
  EXPECT_EQ(sizes.at(chunk), 0x10000u);
  EXPECT_EQ(U32(chunk), 0u);
  EXPECT_EQ(U32(chunk + 4), 0x10000u - 15);
  EXPECT_EQ(U32(chunk + 8), 0x10000u - 15);
}

TEST_F(RuntimeHeapTest, GeneralHeapOverATableOfRequests) {
  const uint32_t heap = CreateGeneral();
  const uint32_t chunk = Chunk(heap);
  struct Case {
    uint32_t size, effective, carved_after;
  };
  // Blocks are carved upward without gaps, each at its effective size.
  const Case cases[] = {{0, 4, 4},       {1, 4, 8},       {5, 8, 16},   {8, 8, 24},
                        {255, 256, 280}, {256, 256, 536}, {13, 16, 552}};
  uint32_t expected = chunk + 12;
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_8242BAE8, heap, c.size).u32(), c.effective) << c.size;
    EXPECT_EQ(Allocate(heap, c.size), expected) << c.size;
    expected += c.effective;
    EXPECT_EQ(Call(ctx, base(), sub_8242BB18, heap).u32(), c.carved_after) << c.size;
  }
  EXPECT_EQ(U32(heap + 24), 7u);
  EXPECT_EQ(allocate.count(), 2u) << "pooled blocks never reach the game's allocator";
}

TEST_F(RuntimeHeapTest, ReleasedBlocksAreReusedLastInFirstOutPerSize) {
  const uint32_t heap = CreateGeneral();
  const uint32_t a = Allocate(heap, 5);
  const uint32_t b = Allocate(heap, 8);
  const uint32_t c = Allocate(heap, 12);
  EXPECT_EQ(ReleaseBlock(heap, a, 5), 1u);
  EXPECT_EQ(ReleaseBlock(heap, b, 7), 1u);
  EXPECT_EQ(ReleaseBlock(heap, c, 12), 1u);
  EXPECT_EQ(U32(heap + 24), 0u);
  EXPECT_EQ(U32(heap + 28), 3u);
  EXPECT_EQ(U32(U32(heap) + 8), b) << "the 8-byte list's head";
  EXPECT_EQ(U32(b), a) << "next link in word 0";
  EXPECT_EQ(U32(U32(heap) + 12), c);
  EXPECT_EQ(U32(c), 0u);
  EXPECT_EQ(Allocate(heap, 6), b);
  EXPECT_EQ(Allocate(heap, 8), a);
  EXPECT_EQ(U32(heap + 28), 1u);
  EXPECT_EQ(Allocate(heap, 8), c + 12) << "an empty list carves a new block";
  EXPECT_EQ(Call(ctx, base(), sub_8242BA10, heap, 12u).u32(), c);
  EXPECT_EQ(U32(U32(heap) + 12), 0u);
}

TEST_F(RuntimeHeapTest, BigBlocksComeFromTheGameAndAreUnlinkedOnRelease) {
  const uint32_t heap = CreateGeneral();
  const uint32_t at_limit = Allocate(heap, 256);
  EXPECT_EQ(at_limit, Chunk(heap) + 12);
  const uint32_t one = Allocate(heap, 257);
  const uint32_t two = Allocate(heap, 300);
  const uint32_t three = Allocate(heap, 1000);
  ASSERT_EQ(allocate.count(), 5u);
  EXPECT_EQ(allocate.calls()[2].u32(3), 265u) << "the caller's size + 8, not rounded";
  EXPECT_EQ(allocate.calls()[3].u32(3), 308u);
  EXPECT_EQ(sizes.at(one - 8), 265u);
  // Newest first: three, two, one.
  EXPECT_EQ(U32(heap + 20), three - 8);
  EXPECT_EQ(U32(three - 8), two - 8);
  EXPECT_EQ(U32(two - 8), one - 8);
  EXPECT_EQ(U32(one - 8), 0u);
  EXPECT_EQ(U32(three - 4), 0u);
  EXPECT_EQ(U32(two - 4), three - 8);
  EXPECT_EQ(U32(one - 4), two - 8);
  EXPECT_EQ(Call(ctx, base(), sub_8242B9E0, heap).u32(), three);
  EXPECT_EQ(Call(ctx, base(), sub_8242B9F8, heap, three).u32(), two);
  EXPECT_EQ(Call(ctx, base(), sub_8242B9F8, heap, one).u32(), 0u);

  EXPECT_EQ(ReleaseBlock(heap, two, 300), 0u);
  ASSERT_EQ(release_sized.count(), 1u);
  EXPECT_EQ(release_sized.calls()[0].u32(3), two - 8);
  EXPECT_EQ(release_sized.calls()[0].u32(4), 308u);
  EXPECT_EQ(U32(three - 8), one - 8);
  EXPECT_EQ(U32(one - 4), three - 8);
  EXPECT_EQ(ReleaseBlock(heap, three, 1000), 0u);
  EXPECT_EQ(U32(heap + 20), one - 8);
  EXPECT_EQ(U32(one - 4), 0u);
  EXPECT_EQ(ReleaseBlock(heap, one, 257), 0u);
  EXPECT_EQ(U32(heap + 20), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8242B9E0, heap).u32(), 0u);
  EXPECT_EQ(U32(heap + 24), 1u);
  EXPECT_EQ(U32(heap + 28), 0u);
}

TEST_F(RuntimeHeapTest, GrowthChunksGoToTheHeadAndOlderTailsStillServe) {
  const uint32_t heap = CreateGeneral(32, 0x4000);  // the first chunk offers 17 bytes
  const uint32_t first = Chunk(heap);
  EXPECT_EQ(Allocate(heap, 12), first + 12);
  const uint32_t b = Allocate(heap, 8);  // 5 bytes left: a growth chunk
  const uint32_t second = Chunk(heap);
  EXPECT_NE(second, first);
  EXPECT_EQ(allocate.calls().back().u32(3), 0x4000u);
  EXPECT_EQ(U32(second), first);
  EXPECT_EQ(U32(second + 4), 0x4000u - 15);
  EXPECT_EQ(b, second + 12);
  for (int i = 0; i < 63; ++i) Allocate(heap, 256);
  EXPECT_EQ(Allocate(heap, 232), second + 12 + 8 + 63 * 256);
  EXPECT_EQ(U32(second + 8), 1u) << "0x4000 - 15 bytes offered, 1 left";
  EXPECT_EQ(Allocate(heap, 4), first + 24) << "the older chunk's tail";
  EXPECT_EQ(U32(first + 8), 1u);
  const size_t before = allocate.count();
  const uint32_t third = Allocate(heap, 4);
  EXPECT_EQ(allocate.count(), before + 1);
  EXPECT_EQ(third, Chunk(heap) + 12);
  EXPECT_EQ(U32(Chunk(heap)), second);
  EXPECT_EQ(Call(ctx, base(), sub_8242BB18, heap).u32(), 16u + 0x4000 - 15 - 1 + 4);
}

TEST_F(RuntimeHeapTest, RefusedChunksAndBigBlocksFailWithZero) {
  const uint32_t heap = CreateGeneral(32, 0x4000);
  Allocate(heap, 16);  // the first chunk is full
  bool refuse = true;
  GuestDouble stingy(pim_test::kAllocateEntry, [&](PPCContext& c, uint8_t*) {
    SetResult(c, refuse ? 0 : JunkBlock(c.r3.u32));
  });
  const uint32_t chunk = Chunk(heap);
  EXPECT_EQ(Allocate(heap, 8), 0u);
  EXPECT_EQ(Allocate(heap, 300), 0u);
  EXPECT_EQ(Chunk(heap), chunk);
  EXPECT_EQ(U32(heap + 20), 0u);
  EXPECT_EQ(U32(heap + 24), 1u) << "refused requests are not counted";
  refuse = false;
  EXPECT_NE(Allocate(heap, 8), 0u);
  EXPECT_EQ(U32(heap + 24), 2u);

  refuse = true;  // no first chunk: the first request asks for one
  const uint32_t bare = Alloc(32, 4);
  Call(ctx, base(), sub_8242B850, bare, 0x100u, 0x200u, 4u, 256u, 0u, 0u, 0u, 0u, 0u, 1u);
  EXPECT_EQ(U32(bare), 0u);
  EXPECT_EQ(U32(bare + 4), 0u);
  refuse = false;
  const uint32_t lists = JunkBlock(260);
  for (uint32_t i = 0; i < 260; i += 4) PlaceU32(lists + i, 0);
  PlaceU32(bare, lists);
  const uint32_t block = Allocate(bare, 4);
  EXPECT_EQ(block, Chunk(bare) + 12);
  EXPECT_EQ(U32(Chunk(bare) + 4), 0x200u - 15);
}

TEST_F(RuntimeHeapTest, DestroyReturnsListsChunksAndBigBlocks) {
  const uint32_t heap = CreateGeneral(32, 64);
  const uint32_t lists = U32(heap);
  const uint32_t first = Chunk(heap);
  Allocate(heap, 16);
  Allocate(heap, 16);
  const uint32_t second = Chunk(heap);
  const uint32_t big = Allocate(heap, 400);
  Call(ctx, base(), sub_8242B960, heap);
  ASSERT_EQ(release_sized.count(), 1u);
  EXPECT_EQ(release_sized.calls()[0].u32(3), lists);
  EXPECT_EQ(release_sized.calls()[0].u32(4), 260u);
  ASSERT_EQ(release.count(), 3u);
  EXPECT_EQ(release.calls()[0].u32(3), second);
  EXPECT_EQ(release.calls()[1].u32(3), first);
  EXPECT_EQ(release.calls()[2].u32(3), big - 8);
}

TEST_F(RuntimeHeapTest, ObjectHeapParametersFromTheSizeTable) {
  struct Case {
    uint8_t smallest, largest, minimum;
  };
  const Case cases[] = {{8, 200, 12}, {16, 40, 16}, {12, 12, 12}};
  for (const Case& c : cases) {
    PlaceU8(kObjectSizeTable, 1);  // kind 0 and kind 47 are not scanned
    PlaceU8(kObjectSizeTable + 47, 255);
    for (uint32_t kind = 1; kind <= 46; ++kind) PlaceU8(kObjectSizeTable + kind, 24);
    PlaceU8(kObjectSizeTable + 1, c.smallest);
    PlaceU8(kObjectSizeTable + 46, c.largest);
    Call(ctx, base(), sub_8242B770);
    EXPECT_EQ(U8(kObjectTagOffset), 4u);
    EXPECT_EQ(U8(kObjectNextLinkOffset), 0u);
    EXPECT_EQ(U8(kObjectBackLinkOffset), 8u);
    EXPECT_EQ(U8(kObjectMinimumSize), c.minimum);
    EXPECT_EQ(U32(kObjectHeapLimit), std::max<uint32_t>(c.largest, 24));
  }
}

// Object heap fixture: two chunks of 48 bytes each, a freed 32-byte object, big objects.
class ObjectHeapWalkTest : public RuntimeHeapTest {
 protected:
  static constexpr uint32_t kKindSmall = 3;
  static constexpr uint32_t kKindLarge = 21;
  void SetUp() override {
    RuntimeHeapTest::SetUp();
    PlaceU8(kObjectTagOffset, 4);
    PlaceU8(kObjectSizeTable + kKindSmall, 16);
    PlaceU8(kObjectSizeTable + kKindLarge, 32);
    heap = Create(63, 63, 12, 64, true, 4);
  }
  uint32_t New(uint32_t size, uint32_t kind) {
    const uint32_t block = Call(ctx, base(), sub_8242B338, heap, size).u32();
    EXPECT_TRUE(U32(block + 4) & kInUseTag) << size;
    PlaceU32(block + 4, (U32(block + 4) & ~0x7Fu) | kind);
    return block;
  }
  uint32_t Next(uint32_t block) { return Call(ctx, base(), sub_8242B418, heap, block).u32(); }

  uint32_t heap = 0;
  // The object size of a kind: the size table's entry, or the word at +12 for kind 37.
  GuestDouble object_size{0x824273F0, [this](PPCContext& c, uint8_t*) {
                            const uint32_t kind = U32(c.r3.u32 + 4) & 0x7F;
                            SetResult(
                                c, kind == 37 ? U32(c.r3.u32 + 12) : U8(kObjectSizeTable + kind));
                          }};
};

TEST_F(ObjectHeapWalkTest, WalkSkipsFreedBlocksAndEndsWithTheBigOnes) {
  const uint32_t first = Chunk(heap);
  const uint32_t a = New(16, kKindSmall);
  const uint32_t freed = New(32, kKindLarge);
  const uint32_t b = New(16, kKindSmall);  // a growth chunk, now the head
  const uint32_t big1 = New(100, 37);
  PlaceU32(big1 + 12, 100);
  const uint32_t big2 = New(80, 37);
  PlaceU32(big2 + 12, 80);
  EXPECT_EQ(a, first + 12);
  EXPECT_EQ(b, Chunk(heap) + 12);

  Call(ctx, base(), sub_8242B398, heap, freed, 32u);
  EXPECT_EQ(U32(freed + 4), 32u) << "size word, tag clear";
  EXPECT_EQ(U32(freed), 0u) << "next link";
  Call(ctx, base(), sub_8242B398, heap, big2, 80u);
  EXPECT_TRUE(U32(big1 + 4) & kInUseTag) << "big blocks are tagged too";

  EXPECT_EQ(Call(ctx, base(), sub_8242B650, heap).u32(), b) << "newest chunk first";
  EXPECT_EQ(Next(b), a);
  EXPECT_EQ(Next(a), big1) << "the freed 32-byte block is skipped";
  EXPECT_EQ(Next(big1), 0u);

  const size_t sized = object_size.count();
  Call(ctx, base(), sub_8242B728, heap);
  EXPECT_EQ(object_size.count(), sized + 2) << "one size per live block in the chunks";
}

TEST_F(ObjectHeapWalkTest, OnlyBigBlocksLiveMeansNoFirstLiveBlock) {
  const uint32_t a = New(16, kKindSmall);
  const uint32_t big = New(100, 37);
  Call(ctx, base(), sub_8242B398, heap, a, 16u);
  EXPECT_EQ(U32(a + 4), 16u);
  EXPECT_EQ(Call(ctx, base(), sub_8242B650, heap).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8242B9E0, heap).u32(), big);
}

TEST_F(RuntimeHeapTest, ForwardersReachTheGamesAllocator) {
  const uint32_t block = Call(ctx, base(), sub_8242B800, 40u).u32();
  EXPECT_EQ(sizes.at(block), 40u);
  EXPECT_EQ(sizes.at(Call(ctx, base(), sub_8242B828, 12u).u32()), 12u);
  Call(ctx, base(), sub_8242B810, block, 40u);
  ASSERT_EQ(release_sized.count(), 1u);
  EXPECT_EQ(release_sized.calls()[0].u32(3), block);
  EXPECT_EQ(release_sized.calls()[0].u32(4), 40u);
}

}  // namespace
