// A save written end to end: the client's write step posts the save request, the worker (its
// real passes) finds no save, checks the space, shows its progress message, creates the file and
// hands it over; the client writes the header and both blocks through write requests and the
// worker closes the file and reports. The file on the device holds the header and the blocks,
// and an overwrite asks first and keeps the save's other files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "storage_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::SetResult;
using morvane::test::StorageWorkerTest;
using rex::ppc::Call;

constexpr uint32_t kQueue = 0x826B0884, kQueueTable = 0x82300400;
constexpr uint32_t kService = 0x82300000, kServiceTable = 0x82300040;
constexpr uint32_t kPlatform = 0x82300200, kPlatformTable = 0x82300240;
constexpr uint32_t kLock = 0x82300300, kLockTable = 0x82300340;
constexpr uint32_t kThread = 0x82300500, kThreadTable = 0x82300540;
constexpr uint32_t kCallbacks = 0x82300600, kCallbacksTable = 0x82300640;
constexpr uint32_t kEstimator = 0x826B0860, kEstimatorTable = 0x82300700;
constexpr uint32_t kLookup = 0x82300800;
constexpr uint32_t kPostSave = 0x82300900;

class SaveRoundTripTest : public StorageWorkerTest {
 protected:
  SaveRoundTripTest() {
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    for (uint32_t o = 4; o < 0x50; o += 4) PlaceU32(kQueue + o, 0);
    // Request records as the image holds them: their queue and kind.
    for (auto [record, kind] : std::vector<std::pair<uint32_t, uint32_t>>{{0x826B09BC, 6},
                                                                          {0x826B0D10, 25},
                                                                          {0x826B0E60, 30},
                                                                          {0x826B0A54, 4},
                                                                          {0x826B0D84, 24},
                                                                          {0x826B0D4C, 23}}) {
      PlaceU32(record + 4, kQueue);
      PlaceU32(record + 8, kind);
      PlaceU32(record, 0x82300A00);  // a table whose clearing does nothing
    }
    PlaceU32(0x82300A04, 0x82300A80);
    // The worker's lock and thread; the service's platform object locks the same way.
    for (uint32_t object : {kLock, kPlatform}) {
      PlaceU32(object, object == kLock ? kLockTable : kPlatformTable);
    }
    for (uint32_t table : {kLockTable, kPlatformTable}) {
      PlaceU32(table + 12, 0x82300A84);
      PlaceU32(table + 16, 0x82300A84);
    }
    PlaceU32(0x82D40F10, kLock);
    PlaceU32(kThread, kThreadTable);
    PlaceU32(kThreadTable + 24, 0x82300A88);
    PlaceU32(0x82D40F0C, kThread);
    PlaceU32(0x82D40F14, 0);
    PlaceU32(0x82D4120C, 0);
    PlaceU8(0x82D40F0A, 0);
    PlaceU8(0x82D40F24, 0);
    PlaceU32(0x82D40F30, 40);  // progress messages stay up for 40 ms
    // The service: its slots as the client uses them.
    PlaceU32(kService, kServiceTable);
    PlaceU32(kService + 0x10, kLookup);
    PlaceU32(kService + 0x18, kPlatform);
    PlaceU32(kServiceTable + 6 * 4, kPostSave);
    PlaceU32(kServiceTable + 15 * 4, 0x8209EBB8);  // write request
    PlaceU32(kServiceTable + 20 * 4, 0x82095B20);  // take result
    PlaceU32(kServiceTable + 21 * 4, 0x82095C48);  // reply
    PlaceU32(kServiceTable + 24 * 4, 0x82300A8C);
    PlaceU32(kServiceTable + 5 * 4, 0x8209E5F8);   // load request
    PlaceU32(kServiceTable + 14 * 4, 0x8209ED00);  // read request
    PlaceU32(kServiceTable + 16 * 4, 0x8209EC60);  // seek request
    PlaceU32(kServiceTable + 19 * 4, 0x82300A94);  // the save scan (its results are fed here)
    PlaceU32(0x82D40EFC, kLookup);
    // The estimator: reset, device, account, and a block count.
    PlaceU32(kEstimator, kEstimatorTable);
    PlaceU32(kEstimatorTable, 0x8209F450);
    PlaceU32(kEstimatorTable + 4, 0x82300A90);
    PlaceU32(kEstimatorTable + 8, 0x8209F460);
    PlaceU32(kEstimatorTable + 12, 0x8209F480);
    PlaceF64(0x8207C1E0, 1.0);
    // Client and tracker.
    client = Alloc(512);
    tracker = Alloc(324);
    PlaceU32(client + 0x14, kCallbacks);
    PlaceU32(client + 0x18, kService);
    PlaceU32(client + 0x1C, tracker);
    PlaceU32(tracker, client);
    PlaceU32(tracker + 4, kCallbacks);
    PlaceU32(kCallbacks, kCallbacksTable);
    PlaceU32(kCallbacksTable, 0x82300B00);       // show
    PlaceU32(kCallbacksTable + 4, 0x82300B04);   // dismiss
    PlaceU32(kCallbacksTable + 64, 0x82300B08);  // masks changed
    for (uint32_t i = 0; i < 256; ++i) PlaceU32(0x826B02C0 + 4 * i, i * 0x04C11DB7u ^ (i << 24));
    PlaceU32(client + 0x6C, kDevice);  // the content device
  }

  // One worker pass.
  void WorkerPass() {
    PlaceU8(0x82D40F09, 0);
    Call(ctx, base(), sub_820957E0, 0u);
  }
  // Worker passes and pump calls until the operation ends; the game answers questions by
  // `answer` (10 + item index), 0 = leave them.
  void Run(uint32_t answer = 0) {
    Run([answer](uint32_t) { return answer; });
  }
  // The game's answer by message id.
  void Run(const std::function<uint32_t(uint32_t)>& answer) {
    for (int i = 0; i < 200 && U32(client + 0x88) != 0; ++i) {
      WorkerPass();
      const size_t shown = show.count();
      Call(ctx, base(), sub_820948B8, client, 16u);
      if (show.count() != shown) {
        const uint32_t id = U32(0x82D40F34 + 0x10);
        messages.push_back(id);
        if (const uint32_t a = answer(id)) Call(ctx, base(), sub_82095C48, kService, a, 0u);
      }
    }
  }
  void Save(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t answer = 0) {
    Save(a, b, [answer](uint32_t) { return answer; });
  }
  void Save(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
            const std::function<uint32_t(uint32_t)>& answer) {
    const uint32_t block_a = Alloc(uint32_t(a.size()) + 1), block_b = Alloc(uint32_t(b.size()) + 1);
    PlaceBytes(block_a, a.data(), a.size());
    PlaceBytes(block_b, b.data(), b.size());
    const uint32_t object = Alloc(0x70);
    PlaceU32(object + 0x3C, 5);
    PlaceU32(object + 0x58, uint32_t(a.size()));
    PlaceU32(object + 0x5C, uint32_t(b.size()));
    PlaceU32(object + 0x64, Wide(u"Career"));
    Call(ctx, base(), sub_82091DD8, client, Text("CAREER"), block_a, block_b, object);
    Run(answer);
  }
  // Loads the save into buffers of the given sizes (guarded by junk after them); the worker's
  // save scan is stood in for by its two results: the file's size, then its end.
  std::pair<std::vector<uint8_t>, std::vector<uint8_t>> Load(uint32_t size_a, uint32_t size_b,
                                                             uint32_t answer = 10) {
    block_a = Alloc(size_a + 16);
    block_b = Alloc(size_b + 16);
    for (uint32_t i = 0; i < 16; ++i) {
      PlaceU8(block_a + size_a + i, 0xEE);
      PlaceU8(block_b + size_b + i, 0xEE);
    }
    Call(ctx, base(), sub_82091FD0, client, Text("CAREER"), block_a, block_b, Wide(u"Career"), 0u);
    EXPECT_EQ(U32(client + 0x88), 16u);
    const auto file = FileOnDevice("CAREER", "CAREER");
    for (uint32_t kind : {28u, 14u}) {
      for (uint32_t o = 0; o < 156; o += 4) PlaceU32(0x82D40F34 + o, 0);
      PlaceU32(0x82D40F34 + 4, kind);
      PlaceU32(0x82D40F34 + 0x58, uint32_t(file.size()));
      PlaceU32(0x82D40F14, 0x82D40F34);
      Call(ctx, base(), sub_820948B8, client, 16u);
    }
    Run(answer);
    for (uint32_t i = 0; i < 16; ++i) {
      EXPECT_EQ(U8(block_a + size_a + i), 0xEE);
      EXPECT_EQ(U8(block_b + size_b + i), 0xEE);
    }
    const uint8_t* pa = rex::GuestToHost(base(), block_a);
    const uint8_t* pb = rex::GuestToHost(base(), block_b);
    return {std::vector<uint8_t>(pa, pa + size_a), std::vector<uint8_t>(pb, pb + size_b)};
  }
  void Damage(const std::function<void(std::vector<uint8_t>&)>& change) {
    const auto path = manager_->ItemFolder(1, "CAREER") / "CAREER";
    std::vector<uint8_t> file = FileOnDevice("CAREER", "CAREER");
    change(file);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }

  std::vector<uint8_t> FileOnDevice(const std::string& package, const std::string& file) {
    const auto path = manager_->ItemFolder(1, package) / file;
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  uint32_t client = 0, tracker = 0, block_a = 0, block_b = 0;
  std::vector<uint32_t> messages;
  GuestDouble scan{0x82300A94};
  GuestDouble clear{0x82300A80};
  GuestDouble lock{0x82300A84};
  GuestDouble pause{0x82300A88, [](PPCContext&, uint8_t* b) { rex::StoreU8(b, 0x82D40F09, 1); }};
  GuestDouble register_device{0x82300A8C};
  GuestDouble blocks{0x82300A90, [](PPCContext& c, uint8_t*) { SetResult(c, 3); }};
  GuestDouble lookup{kLookup, [this](PPCContext& c, uint8_t*) { SetResult(c, Wide(u"Text")); }};
  GuestDouble post_save{kPostSave, [](PPCContext& c, uint8_t* b) {
                          // Slot 6: the save request (kind 6) for the triple and descriptor.
                          rex::ppc::Call(c, b, sub_8209E700, c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32,
                                         1u);
                        }};
  GuestDouble complete{0x82097AE8};
  GuestDouble show{0x82300B00};
  GuestDouble dismiss{0x82300B04};
};

TEST_F(SaveRoundTripTest, ASaveIsWrittenAsHeaderAndBlocks) {
  std::vector<uint8_t> a(3000), b(777);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7 + 1);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 13 + 3);
  Save(a, b);
  ASSERT_EQ(U32(client + 0x88), 0u);
  ASSERT_EQ(complete.count(), 1u);
  EXPECT_EQ(complete.calls()[0].u32(4), 0u);  // status
  EXPECT_EQ(complete.calls()[0].u32(5), 0u);  // code
  EXPECT_EQ(complete.calls()[0].u32(6), client + 0xEC);

  const std::vector<uint8_t> file = FileOnDevice("CAREER", "CAREER");
  ASSERT_EQ(file.size(), 28 + a.size() + b.size());
  std::vector<uint8_t> header(28);
  for (uint32_t i = 0; i < 28; ++i) header[i] = U8(client + 0x158 + i);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MC02");
  EXPECT_TRUE(std::equal(a.begin(), a.end(), file.begin() + 28));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), file.begin() + 28 + a.size()));
  EXPECT_EQ(U32(0x826B0884 + 4), 0u);  // the queue is empty
}

TEST_F(SaveRoundTripTest, AnOverwriteAsksAndKeepsTheSavesOtherFiles) {
  Save({1, 2, 3, 4}, {5, 6});
  ASSERT_EQ(complete.count(), 1u);
  // Another file in the save.
  PlaceText(context + 752, "CAREER");
  ASSERT_EQ(Call(ctx, base(), sub_825AF168, 0u, Text("save"), context + 488, 3u, 0u, 0u, 0u).u32(),
            0u);
  Call(ctx, base(), sub_825AED30,
       Call(ctx, base(), sub_825AF2F0, Text("save:\\EXTRA"), 0x40000000u, 0u, 0u, 2u, 0x80u, 0u)
           .u32());
  Call(ctx, base(), sub_825AF190, Text("save"), 0u);

  // Declined (first item): nothing is written, status 2.
  Save({9, 9, 9, 9}, {9}, 10);
  ASSERT_EQ(complete.count(), 2u);
  EXPECT_EQ(complete.calls()[1].u32(4), 2u);
  EXPECT_EQ(FileOnDevice("CAREER", "CAREER").size(), 28u + 6);

  // Accepted (second item): the new content replaces the file, the other file stays.
  messages.clear();
  Save({7, 7, 7, 7, 7}, {8, 8}, 11);
  ASSERT_EQ(complete.count(), 3u);
  EXPECT_EQ(complete.calls()[2].u32(4), 0u);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), 13u);  // the overwrite question
  const std::vector<uint8_t> file = FileOnDevice("CAREER", "CAREER");
  ASSERT_EQ(file.size(), 28u + 7);
  EXPECT_EQ(file[28], 7);
  EXPECT_TRUE(std::filesystem::exists(manager_->ItemFolder(1, "CAREER") / "EXTRA"));
}

// Host files may not grow past a limit while it lives: writes beyond it fail.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_signal_);
  }

 private:
  rlimit previous_{};
  void (*previous_signal_)(int) = nullptr;
};

TEST_F(SaveRoundTripTest, AFailedWriteLeavesTheEarlierSaveWhole) {
  const std::vector<uint8_t> a = {1, 2, 3, 4, 5, 6}, b = {7, 8};
  Save(a, b);
  ASSERT_EQ(complete.count(), 1u);
  const std::vector<uint8_t> good = FileOnDevice("CAREER", "CAREER");
  ASSERT_EQ(good.size(), 36u);
  {
    FileSizeLimit limit(1000);
    // Overwrite accepted; the failure message answered.
    Save(std::vector<uint8_t>(5000, 0x55), {9}, [](uint32_t id) { return id == 13 ? 11u : 10u; });
  }
  ASSERT_EQ(complete.count(), 2u);
  EXPECT_EQ(complete.calls()[1].u32(4), 1u);  // failed
  EXPECT_EQ(FileOnDevice("CAREER", "CAREER"), good);
  // And it still loads and verifies.
  const auto [read_a, read_b] = Load(6, 2);
  EXPECT_EQ(read_a, a);
  EXPECT_EQ(read_b, b);
  EXPECT_EQ(complete.calls().back().u32(4), 0u);
  EXPECT_EQ(complete.calls().back().u32(5), 0u);
}

TEST_F(SaveRoundTripTest, ASaveLoadedBackIsIdenticalAndVerifies) {
  std::vector<uint8_t> a(2500), b(600);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 11 + 5);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 3 + 9);
  Save(a, b);
  ASSERT_EQ(complete.count(), 1u);
  const auto [read_a, read_b] = Load(2500, 600);
  EXPECT_EQ(read_a, a);
  EXPECT_EQ(read_b, b);
  ASSERT_EQ(complete.count(), 2u);
  EXPECT_EQ(complete.calls()[1].u32(4), 0u);  // status
  EXPECT_EQ(complete.calls()[1].u32(5), 0u);  // code
  EXPECT_EQ(U32(client + 0x88), 0u);
  EXPECT_EQ(U32(0x826B0884 + 4), 0u);
  EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
}

TEST_F(SaveRoundTripTest, ADamagedSaveFailsItsVerification) {
  struct Case {
    std::string what;
    std::function<void(std::vector<uint8_t>&)> damage;
    uint32_t code;  // as the tracker gets it
  } cases[] = {
      {"a flipped byte in block A", [](std::vector<uint8_t>& f) { f[28 + 100] ^= 0x20; }, 8},
      {"a flipped byte in block B", [](std::vector<uint8_t>& f) { f[28 + 400 + 7] ^= 1; }, 8},
      {"a flipped byte in the header", [](std::vector<uint8_t>& f) { f[9] ^= 0x80; }, 8},
      {"one byte missing", [](std::vector<uint8_t>& f) { f.pop_back(); }, 8},
      {"one byte more", [](std::vector<uint8_t>& f) { f.push_back(0); }, 8},
      {"only part of the header", [](std::vector<uint8_t>& f) { f.resize(10); }, 8},
  };
  std::vector<uint8_t> a(400), b(300);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(255 - i);
  for (const Case& c : cases) {
    Save(a, b, 11);  // a fresh save each time, over the damaged one
    ASSERT_EQ(FileOnDevice("CAREER", "CAREER").size(), 28u + 700) << c.what;
    Damage(c.damage);
    messages.clear();
    const size_t reports = complete.count();
    Load(400, 300);
    ASSERT_EQ(complete.count(), reports + 1) << c.what;
    EXPECT_EQ(complete.calls().back().u32(4), 1u) << c.what;  // failed
    EXPECT_EQ(complete.calls().back().u32(5), c.code) << c.what;
    EXPECT_EQ(messages.back(), 11u) << c.what;  // the failure message names the save
    EXPECT_EQ(U32(0x826B0884 + 4), 0u);
    EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
  }
}

}  // namespace
