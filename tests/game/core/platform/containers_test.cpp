// Byte buffer cursors, linear arenas, node pools with pooled lists, and the fixed record pools.
#include "game/core/platform/containers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "game/core/presentation.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using namespace containers;

// Record layouts as the game lays them out, written here independently of the headers.
// Linear arena (28 bytes).
constexpr uint32_t kArenaAttached = 0, kArenaOwnedBlock = 4, kArenaStart = 8, kArenaEnd = 12,
                   kArenaPosition = 16, kArenaAlignment = 20, kArenaLast = 24, kArenaSize = 28;
// Node pool (20 bytes), pool node header and pooled list.
constexpr uint32_t kPoolFirstNode = 0, kPoolNodeSize = 4, kPoolNodeCount = 8, kPoolAlignment = 12,
                   kPoolFreeHead = 16, kPoolSize = 20;
constexpr uint32_t kNodeNext = 0, kNodePrev = 4, kNodePayload = 8;
constexpr uint32_t kListFirst = 4;
// Surface region (56 bytes, the in-use byte at +52).
constexpr uint32_t kRegionRoot = 0x00, kRegionWidth = 0x0C, kRegionHeight = 0x10,
                   kRegionFormat = 0x14, kRegionOffsetX = 0x1C, kRegionOffsetY = 0x1E,
                   kRegionKind = 0x20, kRegionCreatedWidth = 0x28, kRegionCreatedFormat = 0x30;

class CursorTest : public GuestTest {
 protected:
  // The C runtime's memcpy, with the copy it is asked for.
  GuestDouble memcpy_{0x8259D3A0, [](PPCContext& c, uint8_t* b) {
                        std::memmove(rex::GuestToHost(b, c.r3.u32), rex::GuestToHost(b, c.r4.u32),
                                     c.r5.u32);
                      }};
  uint32_t cursor = Alloc(24);
  uint32_t buffer = Alloc(256);
  uint32_t source = Alloc(256);

  void Start(uint32_t capacity, uint32_t alignment) {
    ctx.r3.u64 = cursor;
    ctx.r4.u64 = buffer;
    ctx.r5.u64 = capacity;
    ctx.r6.u64 = alignment;
    sub_82347590(ctx, base());
  }
  uint32_t Write(int32_t n) {
    ctx.r3.u64 = cursor;
    ctx.r4.u64 = source;
    ctx.r5.s64 = n;
    sub_82347618(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Read(uint32_t dest, int32_t n) {
    ctx.r3.u64 = cursor;
    ctx.r4.u64 = dest;
    ctx.r5.s64 = n;
    sub_823476E0(ctx, base());
    return ctx.r3.u32;
  }
  void Seek(uint32_t offset) {
    ctx.r3.u64 = cursor;
    ctx.r4.u64 = offset;
    sub_823475C8(ctx, base());
  }
  uint32_t Get(void (*f)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = cursor;
    f(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Position() { return U32(cursor + 8) - buffer; }
  uint32_t Mark() { return U32(cursor + 12) - buffer; }
};

TEST_F(CursorTest, WritesPadToTheAlignmentAndRefuseWhatDoesNotFit) {
  for (uint32_t i = 0; i < 64; ++i) PlaceU8(source + i, uint8_t(0x40 + i));
  Start(32, 16);
  EXPECT_EQ(Write(12), 1u);
  EXPECT_EQ(Position(), 16u);
  EXPECT_EQ(Write(12), 1u);
  EXPECT_EQ(Position(), 32u);
  EXPECT_EQ(U8(buffer + 16), 0x40) << "the second write starts after the padding";
  EXPECT_EQ(U8(buffer + 12), 0) << "padding bytes are not written";
  EXPECT_EQ(U32(cursor + 0), 0u);
  EXPECT_EQ(Write(1), 0u);
  EXPECT_EQ(U32(cursor + 0), 1u);
  EXPECT_EQ(Position(), 32u);
  EXPECT_EQ(memcpy_.count(), 2u) << "a refused write copies nothing";
  EXPECT_EQ(Write(0), 1u) << "an empty write still fits";
  EXPECT_EQ(U32(cursor + 0), 1u) << "a later success does not clear the flag";
}

TEST_F(CursorTest, ExactFitsAndGetters) {
  struct Case {
    uint32_t alignment;
    int32_t first;
    uint32_t position;
  } cases[] = {{0, 40, 40}, {4, 5, 8}, {8, 9, 16}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    Start(40, c.alignment);
    EXPECT_EQ(Write(c.first), 1u);
    EXPECT_EQ(Position(), c.position);
    EXPECT_EQ(Get(sub_823475B0), c.position);
    EXPECT_EQ(Get(sub_823475C0), buffer + c.position);
    EXPECT_EQ(Get(sub_823475E8), 40u);
    EXPECT_EQ(Get(sub_823475F0), 40u - c.position);
    EXPECT_EQ(Get(sub_82347608), c.position);
  }
}

TEST_F(CursorTest, ReadsCopyOutAndSeeksKeepTheMark) {
  for (uint32_t i = 0; i < 32; ++i) PlaceU8(buffer + i, uint8_t(i + 1));
  Start(32, 4);
  const uint32_t dest = Alloc(64);
  EXPECT_EQ(Read(dest, 5), 1u);
  EXPECT_EQ(Position(), 8u);
  EXPECT_EQ(U8(dest), 1);
  EXPECT_EQ(U8(dest + 4), 5);
  EXPECT_EQ(U8(dest + 5), 0);
  EXPECT_EQ(Read(dest, 24), 1u);
  EXPECT_EQ(Get(sub_823475F0), 0u);
  EXPECT_EQ(Read(dest + 32, 1), 0u);
  EXPECT_EQ(U8(dest + 32), 0) << "nothing is copied";
  EXPECT_EQ(U32(cursor + 0), 1u);
  EXPECT_EQ(Mark(), 32u);
  Seek(0);
  EXPECT_EQ(Position(), 0u);
  EXPECT_EQ(Mark(), 32u) << "seeking back keeps the mark";
  Seek(48);
  EXPECT_EQ(Position(), 48u) << "no bounds check on a seek";
  EXPECT_EQ(Mark(), 48u);
  EXPECT_EQ(Write(1), 0u) << "past the end every write is refused";
}

class ArenaTest : public GuestTest {
 protected:
  uint32_t arena = Alloc(kArenaSize);
  uint32_t Request(uint32_t n) {
    ctx.r3.u64 = arena;
    ctx.r4.u64 = n;
    sub_823477B0(ctx, base());
    return ctx.r3.u32;
  }
  void Start(uint32_t start, uint32_t size) {
    ctx.r3.u64 = arena;
    ctx.r4.u64 = start;
    ctx.r5.u64 = size;
    sub_8234B6C0(ctx, base());
  }
  void Align(uint32_t a) {
    ctx.r3.u64 = arena;
    ctx.r4.u64 = a;
    sub_823477A8(ctx, base());
  }
  void Reset() {
    ctx.r3.u64 = arena;
    sub_823477F8(ctx, base());
  }
};

TEST_F(ArenaTest, SetUpAndAlignedRequests) {
  PlaceU32(arena + kArenaOwnedBlock, 0x1234);
  Start(0x10001, 0);
  EXPECT_EQ(U8(arena + kArenaAttached), 1);
  EXPECT_EQ(U32(arena + kArenaOwnedBlock), 0x1234u);
  EXPECT_EQ(U32(arena + kArenaEnd), 0x10001u) << "an empty arena ends at its start";
  Start(0x10001, 64);
  EXPECT_EQ(U32(arena + kArenaStart), 0x10001u);
  EXPECT_EQ(U32(arena + kArenaEnd), 0x10041u);
  EXPECT_EQ(U32(arena + kArenaPosition), 0x10001u);
  EXPECT_EQ(U32(arena + kArenaAlignment), 4u);
  EXPECT_EQ(Request(3), 0x10004u);
  EXPECT_EQ(U32(arena + kArenaLast), 0x10004u);
  Align(16);
  EXPECT_EQ(Request(10), 0x10010u);
  EXPECT_EQ(Request(0x10041 - 0x10020), 0x10020u) << "a request ending exactly at the end fits";
  EXPECT_EQ(Request(1), 0u);
  EXPECT_EQ(U32(arena + kArenaLast), 0u);
  Reset();
  EXPECT_EQ(Request(1), 0x10010u);
}

TEST_F(ArenaTest, AfterARefusalEveryRequestFailsUntilReset) {
  Start(0x20000, 32);
  EXPECT_EQ(Request(40), 0u);
  EXPECT_EQ(Request(1), 0u) << "the position moved past the refused request";
  Reset();
  EXPECT_EQ(Request(1), 0x20000u);
}

TEST_F(ArenaTest, AlignmentZeroBumpsWithoutRounding) {
  Start(0x30001, 32);
  Align(0);
  EXPECT_EQ(Request(3), 0x30001u);
  EXPECT_EQ(Request(2), 0x30004u);
}

class NodePoolTest : public GuestTest {
 protected:
  uint32_t pool = Alloc(kPoolSize);
  void Init(uint32_t count, uint32_t size, uint32_t alignment, uint32_t memory,
            uint32_t templ = 0) {
    ctx.r3.u64 = pool;
    ctx.r4.u64 = count;
    ctx.r5.u64 = size;
    ctx.r6.u64 = alignment;
    ctx.r7.u64 = templ;
    ctx.r8.u64 = memory;
    sub_823479C0(ctx, base());
  }
  uint32_t NewList() {
    const uint32_t list = Alloc(8);
    ctx.r3.u64 = list;
    ctx.r4.u64 = pool;
    sub_82347B70(ctx, base());
    return list;
  }
  uint32_t Take(uint32_t list) {
    ctx.r3.u64 = list;
    sub_82347B80(ctx, base());
    return ctx.r3.u32;
  }
  void Give(uint32_t list, uint32_t node) {
    ctx.r3.u64 = list;
    ctx.r4.u64 = node;
    sub_82347BE0(ctx, base());
  }
  void GiveAll(uint32_t list) {
    ctx.r3.u64 = list;
    sub_82347C58(ctx, base());
  }
  void Order() {
    ctx.r3.u64 = pool;
    sub_82347AE0(ctx, base());
  }
  std::vector<uint32_t> Chain(uint32_t first) {
    std::vector<uint32_t> out;
    for (uint32_t n = first; n != 0 && out.size() < 100; n = U32(n + kNodeNext)) out.push_back(n);
    return out;
  }
  std::vector<uint32_t> FreeList() { return Chain(U32(pool + kPoolFreeHead)); }
};

TEST_F(NodePoolTest, CarvesAlignedNodesInAddressOrder) {
  const uint32_t memory = Alloc(0x200, 0x100);
  Init(3, 20, 16, memory);
  EXPECT_EQ(U32(pool + kPoolNodeSize), 32u);
  EXPECT_EQ(U32(pool + kPoolFirstNode), memory + 8);
  EXPECT_EQ(FreeList(), (std::vector<uint32_t>{memory + 8, memory + 0x28, memory + 0x48}));
  EXPECT_EQ(U32(memory + 8 + kNodePrev), 0u);
  EXPECT_EQ(U32(memory + 0x48 + kNodePrev), memory + 0x28);
  EXPECT_EQ(U32(pool + kPoolNodeCount), 3u);
  EXPECT_EQ(U32(pool + kPoolAlignment), 16u);
}

TEST_F(NodePoolTest, TemplateFillsEveryPayloadAndEmptyPools) {
  const uint32_t memory = Alloc(0x100);
  const uint32_t templ = Alloc(16);
  PlaceU32(templ, 0xCAFEF00D);
  PlaceU32(templ + 4, 0x01020304);
  Init(4, 8, 0, memory, templ);
  EXPECT_EQ(U32(pool + kPoolAlignment), 1u);
  EXPECT_EQ(U32(pool + kPoolNodeSize), 16u);
  for (uint32_t node : FreeList()) {
    EXPECT_EQ(U32(node + kNodePayload), 0xCAFEF00Du);
    EXPECT_EQ(U32(node + kNodePayload + 4), 0x01020304u);
  }
  EXPECT_EQ(U32(memory + 4 * 16 + 8), 0u) << "nothing past the last node";
  Init(0, 24, 8, memory);
  EXPECT_EQ(U32(pool + kPoolFirstNode), 0u);
  EXPECT_EQ(U32(pool + kPoolNodeSize), 24u);
  EXPECT_EQ(U32(pool + kPoolFreeHead), 0u);
  Order();  // a pool without node memory is left alone
  EXPECT_EQ(U32(pool + kPoolFreeHead), 0u);
}

TEST_F(NodePoolTest, SizeComputation) {
  struct Case {
    uint32_t n, s, a, bytes;
  } cases[] = {{10, 20, 16, 336}, {10, 20, 0, 280}, {0, 20, 8, 8}, {3, 1, 4, 4 + 3 * 12}};
  for (const Case& c : cases) {
    ctx.r3.u64 = c.n;
    ctx.r4.u64 = c.s;
    ctx.r5.u64 = c.a;
    sub_82347AB8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.bytes) << c.n << " " << c.s << " " << c.a;
  }
}

TEST_F(NodePoolTest, ListsTakeAtTheFrontAndGiveBack) {
  const uint32_t memory = Alloc(0x200);
  Init(4, 8, 8, memory);
  const uint32_t list = NewList();
  const uint32_t a = Take(list), b = Take(list), c = Take(list);
  EXPECT_EQ(Chain(U32(list + kListFirst)), (std::vector<uint32_t>{c, b, a}));
  EXPECT_EQ(U32(c + kNodePrev), 0u);
  EXPECT_EQ(U32(a + kNodePrev), b);
  // A middle node joins its neighbours.
  Give(list, b);
  EXPECT_EQ(Chain(U32(list + kListFirst)), (std::vector<uint32_t>{c, a}));
  EXPECT_EQ(U32(a + kNodePrev), c);
  EXPECT_EQ(FreeList().front(), b);
  // The newest node: its older neighbour becomes the newest.
  Give(list, c);
  EXPECT_EQ(U32(list + kListFirst), a);
  EXPECT_EQ(U32(a + kNodePrev), 0u);
  EXPECT_EQ(FreeList().front(), c);
  EXPECT_EQ(U32(b + kNodePrev), c);
  EXPECT_EQ(Take(list), c);
  EXPECT_EQ(Take(list), b);
  EXPECT_NE(Take(list), 0u);
  EXPECT_EQ(Take(list), 0u) << "an exhausted pool gives nothing";
  EXPECT_EQ(Chain(U32(list + kListFirst)).size(), 4u);
}

TEST_F(NodePoolTest, ReleasingAListAndOrderingRestoresAddressOrder) {
  const uint32_t memory = Alloc(0x200);
  Init(5, 12, 4, memory);
  const std::vector<uint32_t> fresh = FreeList();
  Order();
  EXPECT_EQ(FreeList(), fresh) << "an ordered free list stays as it is";
  const uint32_t list = NewList(), other = NewList();
  Take(list);
  Take(other);
  Take(list);
  Take(list);
  const std::vector<uint32_t> taken = Chain(U32(list + kListFirst));
  GiveAll(list);
  EXPECT_EQ(U32(list + kListFirst), 0u);
  std::vector<uint32_t> free = FreeList();
  ASSERT_EQ(free.size(), 4u);
  EXPECT_TRUE(std::equal(taken.begin(), taken.end(), free.begin()))
      << "released nodes keep their order in front";
  GiveAll(list);  // an empty list: nothing happens
  Order();
  free = FreeList();
  EXPECT_TRUE(std::is_sorted(free.begin(), free.end()));
  EXPECT_EQ(free.size(), 4u);
  EXPECT_EQ(U32(free.front() + kNodePrev), 0u);
  EXPECT_EQ(U32(free[2] + kNodePrev), free[1]);
  EXPECT_EQ(U32(U32(other + kListFirst) + kNodePrev), 0u) << "the used node is untouched";
}

// Random takes and gives over pools and arenas never hand out overlapping records, and every
// record handed out lies inside the memory given.
TEST_F(NodePoolTest, PoolsAndArenasNeverHandOutOverlappingRecords) {
  std::mt19937 rng(11);
  const uint32_t memory = Alloc(0x4000);
  Init(64, 40, 16, memory);
  const uint32_t stride = U32(pool + kPoolNodeSize);
  std::vector<uint32_t> lists = {NewList(), NewList(), NewList()};
  std::set<uint32_t> live;
  for (int step = 0; step < 4000; ++step) {
    const uint32_t list = lists[rng() % lists.size()];
    const int action = rng() % 10;
    if (action < 6) {
      const uint32_t node = Take(list);
      if (live.size() == 64) {
        ASSERT_EQ(node, 0u);
        continue;
      }
      ASSERT_NE(node, 0u);
      ASSERT_TRUE(live.insert(node).second) << "node handed out twice";
      ASSERT_EQ((node + 8) % 16, 0u);
      ASSERT_GE(node, memory);
      ASSERT_LE(node + stride, memory + 0x4000);
    } else if (action < 9) {
      const std::vector<uint32_t> nodes = Chain(U32(list + kListFirst));
      if (nodes.empty()) continue;
      const uint32_t node = nodes[rng() % nodes.size()];
      Give(list, node);
      live.erase(node);
    } else {
      for (uint32_t node : Chain(U32(list + kListFirst))) live.erase(node);
      GiveAll(list);
      if (rng() % 2) Order();
    }
    size_t on_lists = 0;
    for (uint32_t l : lists) on_lists += Chain(U32(l + kListFirst)).size();
    ASSERT_EQ(on_lists, live.size());
    ASSERT_EQ(FreeList().size() + live.size(), 64u);
  }
  for (auto it = live.begin(); it != live.end() && std::next(it) != live.end(); ++it) {
    EXPECT_GE(*std::next(it) - *it, stride);
  }

  // An arena: blocks of random sizes and alignments never overlap and stay inside the range.
  const uint32_t arena = Alloc(kArenaSize);
  const uint32_t range = Alloc(0x1000);
  ctx.r3.u64 = arena;
  ctx.r4.u64 = range;
  ctx.r5.u64 = 0x1000;
  sub_8234B6C0(ctx, base());
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  for (int round = 0; round < 3; ++round) {
    blocks.clear();
    for (;;) {
      ctx.r3.u64 = arena;
      ctx.r4.u64 = 1u << (rng() % 5);
      sub_823477A8(ctx, base());
      const uint32_t n = 1 + rng() % 100;
      ctx.r3.u64 = arena;
      ctx.r4.u64 = n;
      sub_823477B0(ctx, base());
      if (ctx.r3.u32 == 0) break;
      blocks.push_back({ctx.r3.u32, n});
    }
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 0; i < blocks.size(); ++i) {
      ASSERT_GE(blocks[i].first, range);
      ASSERT_LE(blocks[i].first + blocks[i].second, range + 0x1000);
      if (i + 1 < blocks.size()) {
        ASSERT_LE(blocks[i].first + blocks[i].second, blocks[i + 1].first);
      }
    }
    ctx.r3.u64 = arena;
    sub_823477F8(ctx, base());
  }
}

// The three fixed pools of ten records.
class FixedPoolTest : public GuestTest {
 protected:
  uint32_t Call(void (*f)(PPCContext&, uint8_t*), uint32_t r3 = 0) {
    ctx.r3.u64 = r3;
    f(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Region(uint32_t w = 64, uint32_t h = 32, uint32_t format = 7, uint32_t kind = 2) {
    ctx.r3.u64 = w;
    ctx.r4.u64 = h;
    ctx.r5.u64 = format;
    ctx.r6.u64 = kind;
    sub_8234A9A0(ctx, base());
    return ctx.r3.u32;
  }
};

TEST_F(FixedPoolTest, FirstFitAllocationAndRelease) {
  using presentation::FixedPool;
  struct Case {
    FixedPool pool;
    void (*take)(PPCContext&, uint8_t*);
    void (*give)(PPCContext&, uint8_t*);
  } cases[] = {{presentation::kRenderViewPool, sub_8234AB00, sub_8234AB70},
               {presentation::kTransformPool, sub_8234A8A8, sub_8234A920}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pool.first);
    for (uint32_t i = 0; i < 10; ++i) {
      // Leftovers of an earlier user are cleared up to the in-use byte, not past it.
      PlaceU32(c.pool.first + i * c.pool.record_size, 0xDEADBEEF);
      PlaceU32(c.pool.first + i * c.pool.record_size + c.pool.cleared - 4, 0xDEADBEEF);
      PlaceU8(c.pool.first + i * c.pool.record_size + c.pool.in_use + 1, 0x5A);
    }
    for (uint32_t i = 0; i < 10; ++i) {
      const uint32_t record = Call(c.take);
      EXPECT_EQ(record, c.pool.first + i * c.pool.record_size);
      EXPECT_EQ(U8(record + c.pool.in_use), 1);
      EXPECT_EQ(U32(record), 0u);
      EXPECT_EQ(U32(record + c.pool.cleared - 4), 0u);
      EXPECT_EQ(U8(record + c.pool.in_use + 1), 0x5A);
    }
    EXPECT_EQ(Call(c.take), 0u) << "an eleventh allocation fails";
    const uint32_t third = c.pool.first + 3 * c.pool.record_size;
    EXPECT_EQ(Call(c.give, third + 8), 0u) << "an address inside a record is refused";
    EXPECT_EQ(U8(third + c.pool.in_use), 1);
    EXPECT_EQ(Call(c.give, third), 1u);
    EXPECT_EQ(Call(c.take), third);
    EXPECT_EQ(Call(c.give, c.pool.first + 9 * c.pool.record_size), 1u);
    EXPECT_EQ(Call(c.give, c.pool.first + 10 * c.pool.record_size), 0u);
  }
}

TEST_F(FixedPoolTest, RegionsAreTheirOwnRootAndNarrowAgainstTheRoot) {
  std::vector<uint32_t> regions;
  for (uint32_t i = 0; i < 10; ++i) regions.push_back(Region(640 + i, 480, 0x1A, 2));
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(regions[i], 0x82D14A50 + 56 * i);
  EXPECT_EQ(Region(), 0u);
  const uint32_t r = regions[4];
  EXPECT_EQ(U32(r + kRegionRoot), r);
  EXPECT_EQ(U32(r + kRegionWidth), 644u);
  EXPECT_EQ(U32(r + kRegionHeight), 480u);
  EXPECT_EQ(U32(r + kRegionFormat), 0x1Au);
  EXPECT_EQ(U8(r + kRegionKind), 2);
  EXPECT_EQ(U32(r + kRegionCreatedWidth), 644u);
  EXPECT_EQ(U32(r + kRegionCreatedFormat), 0x1Au);
  EXPECT_EQ(U8(r + 52), 1);
  EXPECT_EQ(Call(sub_8234AA70, regions[2]), 1u);
  EXPECT_EQ(Region(1, 1, 0, 1), regions[2]);

  // Narrowing: offsets accumulate relative to the common root; the created size stays.
  PlaceU16(r + kRegionOffsetX, 100);
  PlaceU16(r + kRegionOffsetY, 40);
  const uint32_t rect = Alloc(16);
  PlaceU32(rect, 10);
  PlaceU32(rect + 4, 20);
  PlaceU32(rect + 8, 320);
  PlaceU32(rect + 12, 240);
  const uint32_t sub = regions[5];
  ctx.r3.u64 = sub;
  ctx.r4.u64 = r;
  ctx.r5.u64 = rect;
  sub_8234AAC0(ctx, base());
  EXPECT_EQ(U16(sub + kRegionOffsetX), 110);
  EXPECT_EQ(U16(sub + kRegionOffsetY), 60);
  EXPECT_EQ(U32(sub + kRegionWidth), 320u);
  EXPECT_EQ(U32(sub + kRegionHeight), 240u);
  EXPECT_EQ(U32(sub + kRegionRoot), r);
  EXPECT_EQ(U32(sub + kRegionCreatedWidth), 645u);
  PlaceU32(rect, static_cast<uint32_t>(-120));
  ctx.r3.u64 = regions[6];
  ctx.r4.u64 = sub;
  ctx.r5.u64 = rect;
  sub_8234AAC0(ctx, base());
  EXPECT_EQ(static_cast<int16_t>(U16(regions[6] + kRegionOffsetX)), -10);
  EXPECT_EQ(U32(regions[6] + kRegionRoot), r);
}

}  // namespace
