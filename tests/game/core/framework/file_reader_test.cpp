// File reader: requests queued, opened, read and completed in ring order through a file device
// over the game folder, and compressed files inflated in place by the worker thread.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "rex/filesystem/vfs.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using morvane::test::TempFolder;
using rex::ppc::Call;

constexpr uint32_t kReader = 0x82847090;  // `MainGameObject` +2736
constexpr uint32_t kDeviceWord = 0x82847050;
constexpr uint32_t kJob = 0x82825C24;
constexpr uint32_t kPool = 0x825EACE8;
// Class-table targets of the test's device and slot.
constexpr uint32_t kDeviceState = 0x82410AA8;
constexpr uint32_t kSlotClose = 0x82410C10;
constexpr uint32_t kSlotRead = 0x82410C38;
constexpr uint32_t kSlotState = 0x82410C98;

std::string Pattern(size_t n) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245 + 12345;
    s += "track " + std::to_string((x >> 16) % 97) + ";";
  }
  s.resize(n);
  return s;
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

class FileReaderTest : public KernelTest {
 protected:
  FileReaderTest() {
    EXPECT_TRUE(rex::filesystem::MountDevice("game", folder.path(), {.read_only = true}));
    // The reader as its set-up leaves it.
    for (uint32_t k = 0; k < 24; ++k) {
      PlaceU8(kReader + 92 * k, 0);
      PlaceU32(kReader + 92 * k + 64, 0);
      PlaceU32(kReader + 92 * k + 68, 0);
      PlaceU32(kReader + 92 * k + 72, 0);
      PlaceU16(kReader + 92 * k + 76, 0);
      PlaceU16(kReader + 92 * k + 78, 0);
      PlaceU16(kReader + 92 * k + 80, 0);
    }
    PlaceU32(kReader + 2208, 0);
    PlaceU8(kReader + 2212, 0);
    PlaceU8(kReader + 2213, 0);
    PlaceU32(kReader + 2216, 0);
    PlaceU32(kReader + 2220, 0);
    PlaceU32(kReader + 2224, 1);
    PlaceU8(kJob + 17, 0);
    PlaceU8(kJob + 18, 0);
    // The device and one file slot.
    device = Alloc(0x120);
    const uint32_t device_table = Alloc(16);
    PlaceU32(device, device_table);
    PlaceU32(device_table + 4, kDeviceState);
    PlaceU32(device + 264, 0);
    PlaceU32(kDeviceWord, device);
    slot = Alloc(64);
    const uint32_t slot_table = Alloc(32);
    PlaceU32(slot, slot_table);
    PlaceU32(slot_table + 4, kSlotClose);
    PlaceU32(slot_table + 8, kSlotRead);
    PlaceU32(slot_table + 28, kSlotState);
    // Region 45 over a zlib working area.
    arena = Alloc(0x20000);
    PlaceU32(kPool + 3892, 0xFFFFFFFF);
    PlaceU32(kPool + 340, 0);
    PlaceU32(kPool + 344, 0xFFFFFFFF);
    PlaceU32(kPool + 348, 0x20000);
    PlaceU32(kPool + 352, arena);
  }
  ~FileReaderTest() override { rex::filesystem::UnmountDevice("game"); }

  uint32_t Queue(const std::string& name, uint32_t done, uint32_t buffer, uint32_t size,
                 uint32_t compressed) {
    const uint32_t text = Alloc(static_cast<uint32_t>(name.size() + 1));
    PlaceBytes(text, name.c_str(), name.size() + 1);
    return Call(ctx, base(), sub_8210E1F0, kReader, text, done, buffer, size, compressed).u32();
  }
  void Pump() { Call(ctx, base(), sub_8210DE48, kReader); }
  // Pumps until the worker has been started, then waits for its thread to end.
  void PumpThroughWorker() {
    for (int i = 0; i < 8 && U8(kJob + 17) == 0; ++i) Pump();
    ASSERT_NE(U8(kJob + 17), 0) << "no worker started";
    const uint32_t wait = Call(ctx, base(), sub_825AFD00, U32(kJob + 8), 10000u).u32();
    ASSERT_EQ(wait, 0u) << "worker did not end";
  }
  // A buffer with guard bytes on both sides.
  uint32_t GuardedBuffer(uint32_t size) {
    const uint32_t block = Alloc(size + 2 * kGuard, 2048);
    for (uint32_t i = 0; i < kGuard; ++i) {
      PlaceU8(block + i, 0xA5);
      PlaceU8(block + kGuard + size + i, 0xA5);
    }
    return block + kGuard;
  }
  bool GuardsIntact(uint32_t buffer, uint32_t size) const {
    for (uint32_t i = 0; i < kGuard; ++i) {
      if (U8(buffer - kGuard + i) != 0xA5 || U8(buffer + size + i) != 0xA5) return false;
    }
    return true;
  }
  std::string Read(uint32_t a, size_t n) const {
    return std::string(reinterpret_cast<const char*>(base() + a), n);
  }

  static constexpr uint32_t kGuard = 4096;
  TempFolder folder;
  uint32_t device = 0, slot = 0, arena = 0;
  uint32_t device_state = 0;
  int busy_reads = 1;  // state answers "busy" once after each read
  int busy = 0;
  uint32_t handle = 0;
  std::vector<std::string> opened;

  // The device's open: the first idle slot opens "game:\" + name (the device's prefix).
  GuestDouble open{0x82362500, [this](PPCContext& c, uint8_t* b) {
                     const std::string name = reinterpret_cast<const char*>(b + c.r4.u32);
                     opened.push_back(name);
                     const std::string path = "game:\\" + name;
                     const uint32_t text = Alloc(static_cast<uint32_t>(path.size() + 1));
                     PlaceBytes(text, path.c_str(), path.size() + 1);
                     handle = Call(c, b, sub_825AF2F0, text, 0x80000000u, 1u, 0u, 3u, 0u, 0u).u32();
                     if (handle == 0xFFFFFFFF) {
                       PlaceU32(device + 264, 2);
                       SetResult(c, 0);
                       return;
                     }
                     const uint32_t size = Call(c, b, sub_825AFD08, handle, 0u).u32();
                     rex::StoreU64(b, slot + 16, size);
                     PlaceU32(slot + 44, 2);
                     PlaceU32(device + 264, 0);
                     SetResult(c, slot);
                   }};
  GuestDouble state{kDeviceState, [this](PPCContext& c, uint8_t*) { SetResult(c, device_state); }};
  GuestDouble read{kSlotRead, [this](PPCContext& c, uint8_t* b) {
                     Call(c, b, sub_825AF500, handle, c.r4.u32, c.r5.u32, 0u, 0u);
                     busy = busy_reads;
                   }};
  GuestDouble slot_state{kSlotState, [this](PPCContext& c, uint8_t*) {
                           SetResult(c, busy > 0 ? 2 : 0);
                           if (busy > 0) --busy;
                         }};
  GuestDouble close{kSlotClose,
                    [this](PPCContext& c, uint8_t* b) { Call(c, b, sub_825AED30, handle); }};
  bool movie_playing = false;
  GuestDouble movie{0x82101848, [this](PPCContext& c, uint8_t*) { SetResult(c, !movie_playing); }};
};

TEST_F(FileReaderTest, CompressedFileIsInflatedInPlaceAndCompletes) {
  const std::string data = Pattern(40000);
  const std::string packed = Deflate(data);
  folder.Write("data/level.z", packed);
  constexpr uint32_t kSize = 48 * 1024;
  const uint32_t buffer = GuardedBuffer(kSize);
  const uint32_t done = Alloc(4);
  PlaceU8(done, 0x5A);

  EXPECT_EQ(Queue("data\\level.z", done, buffer, kSize, 0x101), 1u) << "first ticket";
  EXPECT_EQ(U8(done), 0);
  EXPECT_EQ(U16(kReader + 78), 1) << "low 8 bits of the flag";
  ASSERT_NO_FATAL_FAILURE(PumpThroughWorker());

  ASSERT_EQ(read.count(), 1u);
  const uint32_t at = (buffer + kSize - static_cast<uint32_t>(packed.size()) - 2048) & ~2047u;
  EXPECT_EQ(read.calls()[0].u32(4), at);
  EXPECT_EQ(read.calls()[0].u32(5), (packed.size() + 2047) & ~size_t{2047});
  EXPECT_EQ(U32(kReader + 84), at);
  EXPECT_EQ(U32(kReader + 88), packed.size());
  EXPECT_EQ(U8(kJob + 18), 0) << "running byte cleared";
  EXPECT_EQ(U16(kReader + 80), 1) << "inflated mark";
  EXPECT_EQ(U32(kPool + 340), 2u) << "working memory released";
  EXPECT_EQ(U32(kJob + 24), arena);
  EXPECT_EQ(U8(done), 0) << "completed by the pump, not the worker";

  Pump();
  EXPECT_EQ(U8(done), 1);
  EXPECT_EQ(Read(buffer, data.size()), data);
  EXPECT_TRUE(GuardsIntact(buffer, kSize));
  // Retired: the entry is free again.
  EXPECT_EQ(U16(kReader + 76), 0);
  EXPECT_EQ(U32(kReader + 84), 0xEEEEEEEEu);
  EXPECT_EQ(U32(kReader + 88), 0xFFFFFFFFu);
  EXPECT_EQ(U8(kJob + 17), 0);
}

TEST_F(FileReaderTest, BadCompressedFileNeverCompletesNorWritesPastItsBuffer) {
  const std::string data = Pattern(40000);
  const std::string packed = Deflate(data);
  std::string corrupt = packed;
  for (size_t i = 100; i < 140; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5C);
  struct Case {
    const char* what;
    std::string file;
    uint32_t size;
    bool worker;
  };
  const Case cases[] = {
      {"corrupt stream", corrupt, 48 * 1024, true},
      {"short stream", packed.substr(0, packed.size() / 2), 48 * 1024, true},
      {"output larger than the buffer", packed, 36 * 1024, true},
      {"file too large for the buffer", packed, static_cast<uint32_t>(packed.size() + 1000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("bad.z", c.file);
    const uint32_t buffer = GuardedBuffer(c.size);
    const uint32_t done = Alloc(4);
    PlaceU32(kPool + 340, 0);
    Queue("bad.z", done, buffer, c.size, 1);
    if (c.worker) {
      ASSERT_NO_FATAL_FAILURE(PumpThroughWorker());
      EXPECT_EQ(U32(kPool + 340), 2u) << "working memory released";
    }
    for (int i = 0; i < 4; ++i) Pump();
    EXPECT_EQ(U8(done), 0) << "a failed inflate is not reported as done";
    EXPECT_EQ(U16(kReader + 92 * U32(kReader + 2216) + 80), 0) << "not inflated";
    EXPECT_NE(U8(kJob + 18), 0) << "running byte stays set";
    EXPECT_TRUE(GuardsIntact(buffer, c.size));
    // Next case: a fresh reader state.
    PlaceU8(kJob + 17, 0);
    PlaceU8(kJob + 18, 0);
    PlaceU16(kReader + 92 * U32(kReader + 2216) + 76, 0);
  }
}

TEST_F(FileReaderTest, UncompressedRequestsAreServedInRingOrder) {
  folder.Write("a.bin", std::string(3000, 'a'));
  folder.Write("b.bin", "bbbb");
  const uint32_t first = GuardedBuffer(1000);
  const uint32_t second = GuardedBuffer(16);
  const uint32_t done = Alloc(4);
  EXPECT_EQ(Queue("a.bin", done, first, 1000, 0), 1u);
  EXPECT_EQ(Queue("b.bin", done + 1, second, 16, 0), 2u);
  ASSERT_EQ(opened, (std::vector<std::string>{"a.bin"}));
  for (int i = 0; i < 10 && U8(done) == 0; ++i) Pump();
  EXPECT_EQ(U8(done), 1);
  EXPECT_EQ(U8(done + 1), 0);
  EXPECT_EQ(read.calls()[0].u32(5), 1000u) << "read up to the buffer size";
  EXPECT_EQ(Read(first, 1000), std::string(1000, 'a'));
  EXPECT_TRUE(GuardsIntact(first, 1000));
  // The next step retires the first request and opens the second.
  Pump();
  EXPECT_EQ(opened, (std::vector<std::string>{"a.bin", "b.bin"}));
  EXPECT_EQ(U32(kReader + 2216), 1u);
  for (int i = 0; i < 10 && U8(done + 1) == 0; ++i) Pump();
  EXPECT_EQ(Read(second, 4), "bbbb");
}

TEST_F(FileReaderTest, FullRingRefusesAndStillServesWhatIsQueued) {
  folder.Write("x.bin", "x");
  movie_playing = true;  // nothing is opened while a movie plays
  const uint32_t done = Alloc(32);
  const uint32_t buffer = Alloc(16);
  for (uint32_t k = 0; k < 24; ++k) {
    EXPECT_EQ(Queue("x.bin", done + k, buffer, 16, 0), k + 1);
  }
  PlaceU8(done + 24, 0x5A);
  EXPECT_EQ(Queue("x.bin", done + 24, buffer, 16, 0), 0u);
  EXPECT_EQ(U8(done + 24), 0x5A) << "completion byte untouched";
  EXPECT_TRUE(opened.empty());
  movie_playing = false;
  for (int i = 0; i < 200; ++i) Pump();
  for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(U8(done + k), 1) << k;
  EXPECT_EQ(opened.size(), 24u);
  // And the ring takes requests again.
  EXPECT_EQ(Queue("x.bin", done + 24, buffer, 16, 0), 25u);
}

TEST_F(FileReaderTest, TicketsWrapAndAreNeverZero) {
  movie_playing = true;
  const uint32_t done = Alloc(8);
  struct Case {
    uint32_t counter;
    uint16_t ticket;
    uint32_t after;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0xFFFF, 1}, {0x00010000, 1, 0x00010002}, {0x1234, 0x1234, 0x1235}};
  for (const Case& c : cases) {
    PlaceU32(kReader + 2224, c.counter);
    EXPECT_EQ(Queue("x.bin", done, 0x1000, 16, 0), c.ticket);
    EXPECT_EQ(U32(kReader + 2224), c.after);
  }
  // A name that does not fit the 64-byte field is refused.
  const uint32_t tail = U32(kReader + 2220);
  PlaceU8(done, 0x5A);
  EXPECT_EQ(Queue(std::string(64, 'n'), done, 0x1000, 16, 0), 0u);
  EXPECT_EQ(U32(kReader + 2220), tail);
  EXPECT_EQ(U8(done), 0x5A);
}

TEST_F(FileReaderTest, FailedOpenIsRetriedAndUnreadableDiscTakesOver) {
  const uint32_t done = Alloc(4);
  Queue("missing.bin", done, 0x1000, 16, 0);
  EXPECT_EQ(open.count(), 1u);
  Pump();
  Pump();
  EXPECT_EQ(open.count(), 3u) << "tried again at every step";
  EXPECT_EQ(U8(done), 0);

  GuestDouble disc(0x8210BD40);
  device_state = 6;
  PlaceU32(device + 264, 0x12345678);
  Pump();
  ASSERT_EQ(disc.count(), 1u);
  EXPECT_EQ(disc.calls()[0].u32(3), 0x12345678u);
  EXPECT_EQ(disc.calls()[0].u32(4), 0u);
  EXPECT_EQ(open.count(), 3u);
}

}  // namespace
