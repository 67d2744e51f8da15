// File workers: registration under device names, opening requests at once or through the
// worker's thread on real temporary files, posting reads, seeks and closes, loading into an
// owner's buffer, the thread wrapper's methods and the storage step in milliseconds.
#include <gtest/gtest.h>

#include <string>

#include "game/core/services/file_fixture.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::FileRequestTest;
using morvane::test::GuestDouble;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kRegistryWorkers = 0x82D2A964;
constexpr uint32_t kRegistryNames = 0x82D2A96C;
constexpr uint32_t kRegistryCount = 0x82D2AE30;
constexpr uint32_t kRecordOfFn = 0x82500800;
constexpr uint32_t kCallbackFn = 0x82500900;

class FileWorkerTest : public FileRequestTest {
 public:
  FileWorkerTest() {
    worker_table_ = Alloc(16);
    PlaceU32(worker_table_ + 8, kRecordOfFn);
    PlaceU32(worker_, worker_table_);
    wake_ = Call(ctx, base(), sub_825AE968, 0u, 0u, 0u, 0u).u32();
    PlaceU32(worker_ + 272, wake_);
    PlaceU32(worker_ + 292, 0);
    PlaceU32(worker_ + 296, 0xC0C0);
    PlaceU32(kRegistryCount, 0);
    PlaceText(0x82046694, "game:");
  }
  void PlaceText(uint32_t a, const std::string& text) {
    PlaceBytes(a, text.c_str(), text.size() + 1);
  }
  std::string Text(uint32_t a) {
    std::string out;
    while (U8(a + out.size()) != 0) out.push_back(char(U8(a + out.size())));
    return out;
  }
  bool Woken() { return Call(ctx, base(), sub_825AFD00, wake_, 0u).u32() == 0; }
  uint32_t OpenRequest(const std::string& path, uint32_t options) {
    const uint32_t text = Alloc(64);
    PlaceText(text, path);
    return Call(ctx, base(), sub_82370518, request_, 0x5Au, text, options).u32();
  }

  // The bounded join: first, the separator and second when they fit with the terminator.
  GuestDouble join{0x82362430, [this](PPCContext& c, uint8_t*) {
                     const std::string joined = Text(c.r5.u32) + char(c.r7.u32) + Text(c.r6.u32);
                     if (joined.size() + 1 > c.r4.u32) {
                       SetResult(c, 0);
                       return;
                     }
                     PlaceText(c.r3.u32, joined);
                     SetResult(c, 1);
                   }};
  uint32_t worker_table_ = 0, wake_ = 0;
};

TEST_F(FileWorkerTest, RegistryTakesTwoNamedWorkers) {
  const uint32_t records = Alloc(3 * 352);
  GuestDouble record_of(kRecordOfFn,
                        [&](PPCContext& c, uint8_t*) { SetResult(c, records + 352 * c.r4.u32); });
  PlaceText(0x82013410, "<%s>");
  PlaceText(0x82010E58, "files");
  const uint32_t names = Alloc(16);
  PlaceText(names, "cachX");
  PlaceText(names + 8, "game");
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(records + 352 * i + 32, 3);

  EXPECT_EQ(Call(ctx, base(), sub_8236B5D8, worker_, 3u, names).u32(), 1u);
  EXPECT_EQ(U32(worker_ + 268), 3u);
  EXPECT_EQ(U32(worker_ + 264), 0u);
  EXPECT_EQ(U32(worker_ + 260), 1u);
  EXPECT_EQ(U32(kRegistryCount), 1u);
  EXPECT_EQ(U32(kRegistryWorkers), worker_);
  EXPECT_EQ(Text(kRegistryNames).substr(0, 4), "cach");
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(records + 352 * i + 32), 0u);
  ASSERT_EQ(record_of.count(), 3u);
  EXPECT_EQ(record_of.calls()[2].u32(3), worker_);
  EXPECT_EQ(Text(worker_ + 4), "<files>");

  const uint32_t second = Alloc(304);
  PlaceU32(second, worker_table_);
  EXPECT_EQ(Call(ctx, base(), sub_8236B5D8, second, 1u, names + 8).u32(), 1u);
  EXPECT_EQ(U32(kRegistryWorkers + 4), second);
  EXPECT_EQ(Text(kRegistryNames + 5), "game");

  // Unnamed: the records and the description, the registry left alone.
  PlaceU32(records + 32, 3);
  EXPECT_EQ(Call(ctx, base(), sub_8236B5D8, second, 1u, 0u).u32(), 1u);
  EXPECT_EQ(U32(records + 32), 0u);
  EXPECT_EQ(U32(kRegistryCount), 2u);

  // A third named worker is refused before its records are touched.
  const uint32_t third = Alloc(304);
  PlaceU32(third, worker_table_);
  PlaceU32(records + 32, 3);
  const size_t before = record_of.count();
  EXPECT_EQ(Call(ctx, base(), sub_8236B5D8, third, 1u, names).u32(), 0u);
  EXPECT_EQ(U32(third + 264), 1u);
  EXPECT_EQ(U32(kRegistryCount), 2u);
  EXPECT_EQ(record_of.count(), before);
  EXPECT_EQ(U32(records + 32), 3u);
}

TEST_F(FileWorkerTest, PathsLoseTheirDeviceName) {
  struct Case {
    const char* path;
    const char* built;
  };
  const Case cases[] = {
      {"d:Data\\Lap.bin", "game:\\Data\\Lap.bin"},
      {"game:Data\\Lap.bin", "game:\\Data\\Lap.bin"},
      {"Data\\Lap.bin", "game:\\Data\\Lap.bin"},
      {"abcde:x", "game:\\abcde:x"},  // a colon as the sixth character stays
  };
  GuestDouble open(0x82360128, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OpenRequest(c.path, 0), 0u);
    EXPECT_EQ(Text(request_ + 56), c.built);
    EXPECT_EQ(join.calls().back().u32(4), 260u);
    EXPECT_EQ(join.calls().back().u32(5), 0x82046694u);
  }
}

TEST_F(FileWorkerTest, OpenAtOnceOrThroughTheThread) {
  rex::StoreU64(base(), request_ + 24, 77);
  PlaceU32(request_ + 36, 9);
  EXPECT_EQ(OpenRequest("d:Data\\Lap.bin", 0x13), 0u);
  EXPECT_EQ(U32(request_ + 8), 0x5Au);
  EXPECT_EQ(U32(request_ + 36), 0u);
  EXPECT_EQ(rex::LoadU64(base(), request_ + 24), 0u);
  EXPECT_EQ(U32(request_ + 40), 0x10u);
  EXPECT_EQ(U32(request_ + 32), 2u);
  EXPECT_EQ(U32(request_ + 320), 1u);
  EXPECT_TRUE(Woken());
  // The worker's thread serves it.
  Call(ctx, base(), sub_823602F8, request_);
  EXPECT_EQ(U32(request_ + 32), 1u);
  EXPECT_EQ(rex::LoadU64(base(), request_ + 16), lap_.size());
  EXPECT_TRUE(Completed());
  Call(ctx, base(), sub_8236A3A0, request_);

  // At once: the real open; a missing file reports its error to the callback.
  GuestDouble callback(kCallbackFn);
  PlaceU32(worker_ + 292, kCallbackFn);
  EXPECT_EQ(OpenRequest("d:Data\\Lap.bin", 0x0F), 0u);
  EXPECT_EQ(U32(request_ + 40), 0u);
  EXPECT_EQ(U32(request_ + 32), 1u);
  EXPECT_FALSE(Woken());
  EXPECT_EQ(callback.count(), 0u);
  Call(ctx, base(), sub_8236A3A0, request_);
  EXPECT_EQ(OpenRequest("d:Data\\Gone.bin", 0), 2u);
  ASSERT_EQ(callback.count(), 1u);
  EXPECT_EQ(callback.calls()[0].u32(3), 2u);
  EXPECT_EQ(callback.calls()[0].u32(4), 0xC0C0u);
}

TEST_F(FileWorkerTest, ReadsServedAtOnceOrPosted) {
  OpenRequest("d:Data\\Lap.bin", 0);
  const uint32_t buffer = Alloc(64);
  PlaceU8(request_ + 324, 1);
  EXPECT_EQ(Call(ctx, base(), sub_8236A3E8, request_, buffer, 32u).u32(), 32u);
  EXPECT_EQ(chunk_read.calls().back().u32(6), 1u) << "one last chunk";
  EXPECT_EQ(U8(request_ + 324), 0);
  EXPECT_EQ(U32(request_ + 32), 1u);
  for (uint32_t i = 0; i < 32; ++i) ASSERT_EQ(U8(buffer + i), uint8_t(lap_[i])) << i;

  // A read that ends with error class 3 reports 6 to the callback.
  GuestDouble callback(kCallbackFn);
  PlaceU32(worker_ + 292, kCallbackFn);
  GuestDouble failing(0x823601C0, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32 + 36, 3);
    SetResult(c, 0);
  });
  EXPECT_EQ(Call(ctx, base(), sub_8236A3E8, request_, buffer, 32u).u32(), 0u);
  ASSERT_EQ(callback.count(), 1u);
  EXPECT_EQ(callback.calls()[0].u32(3), 6u);
  EXPECT_EQ(callback.calls()[0].u32(4), 0xC0C0u);

  PlaceU32(request_ + 40, 0x10);
  EXPECT_EQ(Call(ctx, base(), sub_8236A3E8, request_, buffer, 0x30000u).u32(), 0u);
  EXPECT_EQ(U32(request_ + 56), 0x30000u);
  EXPECT_EQ(U32(request_ + 60), buffer);
  EXPECT_EQ(U32(request_ + 320), 2u);
  EXPECT_EQ(U32(request_ + 32), 2u);
  EXPECT_TRUE(Woken());
}

TEST_F(FileWorkerTest, SeeksAndClose) {
  GuestDouble seek(0x82360268, [](PPCContext& c, uint8_t*) { SetResult(c, 0x9999); });
  struct Case {
    uint32_t options;
    uint64_t offset;
    uint32_t origin, taken_origin;
    uint64_t result;
    bool posted, position_query;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 0x123456789ull, false, true},    {0, 0, 7, 1, 0x123456789ull, false, true},
      {0, 5, 7, 1, 0x9999, false, false},           {0, 0, 2, 2, 0x9999, false, false},
      {0x10, 0x200000000ull, 0, 0, 0, true, false}, {0x10, 8, 3, 1, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    PlaceU32(request_ + 40, c.options);
    rex::StoreU64(base(), request_ + 24, 0x123456789ull);
    PlaceU32(request_ + 32, 1);
    PlaceU32(request_ + 320, 0);
    const size_t before = seek.count();
    EXPECT_EQ(Call(ctx, base(), sub_8236A498, request_, c.offset, c.origin).u64(), c.result);
    EXPECT_EQ(U32(request_ + 32), c.position_query ? 1u : 2u);
    if (c.posted) {
      EXPECT_EQ(rex::LoadU64(base(), request_ + 56), c.offset);
      EXPECT_EQ(U32(request_ + 64), c.taken_origin);
      EXPECT_EQ(U32(request_ + 320), 3u);
      EXPECT_TRUE(Woken());
    } else {
      EXPECT_EQ(U32(request_ + 320), 0u);
      EXPECT_FALSE(Woken());
    }
    ASSERT_EQ(seek.count() - before, c.posted || c.position_query ? 0u : 1u);
    if (seek.count() > before) {
      EXPECT_EQ(seek.calls().back().arg(4), c.offset);
      EXPECT_EQ(seek.calls().back().u32(5), c.taken_origin);
    }
  }

  GuestDouble close(0x825AED30, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  PlaceU32(request_ + 48, 0xFFFFFFFF);
  PlaceU32(request_ + 32, 3);
  PlaceU32(request_ + 320, 2);
  Call(ctx, base(), sub_8236A3A0, request_);
  EXPECT_EQ(close.calls().back().u32(3), 0xFFFFFFFFu);
  EXPECT_EQ(U32(request_ + 48), 0xFFFFFFFFu);
  EXPECT_EQ(U32(request_ + 32), 0u);
  EXPECT_EQ(U32(request_ + 320), 0u);
}

TEST_F(FileWorkerTest, LoadIntoAnOwnersBuffer) {
  const uint32_t owner = Alloc(35892 + 2 * 16384);
  const uint32_t record = owner + 35568;
  const uint32_t path = Alloc(16);
  PlaceU32(record + 52, 0);
  PlaceU32(record + 56, 0xDEAD);
  uint32_t answer = 0;
  GuestDouble read(0x82500020, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  GuestDouble done(0x82500010);
  GuestDouble lookup(0x82362680, [&](PPCContext& c, uint8_t*) { SetResult(c, request_); });

  answer = 0;
  Call(ctx, base(), sub_8236A5C8, owner, record, path, 0x40001u);
  EXPECT_EQ(lookup.calls()[0].u32(3), path);
  EXPECT_EQ(lookup.calls()[0].u32(4), 0x820469F0u);
  EXPECT_EQ(read.calls()[0].u32(3), request_);
  EXPECT_EQ(read.calls()[0].u32(4), owner + 35892 + 16384);  // index & 0x3FFFF
  EXPECT_EQ(read.calls()[0].u32(5), 16384u);
  EXPECT_EQ(done.count(), 1u);
  EXPECT_EQ(U32(record + 56), 0u);
  EXPECT_EQ(U32(record + 52), 0u);

  answer = 700;
  Call(ctx, base(), sub_8236A5C8, owner, record, path, 0u);
  EXPECT_EQ(U32(record + 56), 700u);
  EXPECT_EQ(U32(record + 52), owner + 35892);

  GuestDouble none(0x82362680, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  PlaceU32(record + 56, 0xDEAD);
  Call(ctx, base(), sub_8236A5C8, owner, record, path, 0u);
  EXPECT_EQ(U32(record + 56), 0xDEADu);
}

TEST_F(FileWorkerTest, ThreadWrapperMethods) {
  const uint32_t wrapper = Alloc(48);
  PlaceU32(wrapper + 4, 2);
  EXPECT_EQ(Call(ctx, base(), sub_8236B808, wrapper).u32(), 3u);
  EXPECT_EQ(U32(wrapper + 4), 3u);

  GuestDouble sleep(0x82423A90);
  Call(ctx, base(), sub_8236B880, wrapper, 25u);
  EXPECT_EQ(sleep.calls().back().u32(3), 25u);

  GuestDouble set_priority(0x82423CF0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  Call(ctx, base(), sub_8236B888, wrapper, -2);
  EXPECT_EQ(static_cast<int32_t>(U32(wrapper + 32)), -2);
  EXPECT_EQ(set_priority.calls()[0].u32(3), wrapper + 20);
  EXPECT_EQ(static_cast<int32_t>(set_priority.calls()[0].u32(4)), -2);

  // The entry looks at the started byte a millisecond at a time.
  PlaceU8(wrapper + 36, 0);
  PlaceU32(wrapper + 8, 0x82500A00);
  int looks = 0;
  GuestDouble slow_start(0x82423A90, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r3.u32, 1u);
    if (++looks == 3) rex::StoreU8(b, wrapper + 36, 1);
  });
  GuestDouble routine(0x82500A00, [](PPCContext& c, uint8_t*) { SetResult(c, 55); });
  EXPECT_EQ(Call(ctx, base(), sub_8236B998, wrapper).u32(), 0u);
  EXPECT_EQ(looks, 3);
  ASSERT_EQ(routine.count(), 1u);
  EXPECT_EQ(routine.calls()[0].u32(3), wrapper);

  GuestDouble destructor(0x8236B898);
  GuestDouble free_fn(0x8259E7C0);
  EXPECT_EQ(Call(ctx, base(), sub_8236BAD0, wrapper, 0u).u32(), wrapper);
  EXPECT_EQ(free_fn.count(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8236BAD0, wrapper, 1u).u32(), wrapper);
  EXPECT_EQ(destructor.count(), 2u);
  ASSERT_EQ(free_fn.count(), 1u);
  EXPECT_EQ(free_fn.calls()[0].u32(3), wrapper);

  const uint32_t mark = Alloc(4);
  PlaceU8(mark, 0xFF);
  Call(ctx, base(), sub_8236C158, mark);
  EXPECT_EQ(U8(mark), 0xFE);
  Call(ctx, base(), sub_8236C158, 0u);
}

TEST_F(FileWorkerTest, StorageStepInMilliseconds) {
  const uint32_t manager = Alloc(33000);
  PlaceU32(manager + 144, 0x82AB0000);  // the step holder
  GuestDouble ticks(0x82424268, [](PPCContext& c, uint8_t*) { SetResult(c, 7); });
  GuestDouble rate(0x82424350, [](PPCContext& c, uint8_t*) { SetResult(c, 60); });
  GuestDouble step(0x820905C0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x44); });
  GuestDouble request(0x82090300);
  struct Case {
    uint8_t pending;
    uint32_t requested;
    size_t handed;
    uint8_t pending_after;
  };
  for (const Case c : {Case{0, 3, 0, 0}, Case{1, 0, 0, 1}, Case{1, 2, 1, 0}}) {
    SCOPED_TRACE(c.requested);
    PlaceU8(manager + 192, c.pending);
    PlaceU32(manager + 32984, c.requested);
    const size_t before = request.count();
    Call(ctx, base(), sub_8236BDB0, manager);
    EXPECT_EQ(step.calls().back().u32(3), 0x82AB0000u);
    EXPECT_EQ(step.calls().back().u32(4), 116u);  // 7000 / 60
    EXPECT_EQ(U32(manager + 32988), 0x44u);
    EXPECT_EQ(U8(manager + 192), c.pending_after);
    EXPECT_EQ(U32(manager + 32984), c.pending ? 0u : c.requested);
    ASSERT_EQ(request.count() - before, c.handed);
    if (c.handed) {
      EXPECT_EQ(request.calls().back().u32(3), 0x82AB0000u);
      EXPECT_EQ(request.calls().back().u32(4), c.requested);
    }
  }
}

}  // namespace
