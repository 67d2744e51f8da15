// A file worker and one of its requests over a temporary game folder mounted as "game", with
// the real file stand-ins and doubles of the chunk read and the failure mapping that do what
// their own descriptions say.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/filesystem/vfs.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace morvane::test {

inline constexpr uint32_t kChunkDoneFn = 0x82500070;
inline constexpr uint32_t kPollFn = 0x82500050;

inline std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = char((i * 13 + i / 509) & 0xFF);
  return bytes;
}

class FileRequestTest : public KernelTest {
 public:
  FileRequestTest() : lap_(Pattern(0x30010)) {
    game_.Write("Data/Lap.bin", lap_);
    EXPECT_TRUE(rex::filesystem::MountDevice("game", game_.path(), {.read_only = false}));
    table_ = Alloc(64);
    for (uint32_t s = 0; s < 16; ++s) PlaceU32(table_ + 4 * s, 0x82500000 + 0x10 * s);
    worker_ = Alloc(304);
    event_ = rex::ppc::Call(ctx, base(), sub_825AE968, 0u, 0u, 0u, 0u).u32();
    PlaceU32(worker_ + 276, event_);
    PlaceU32(worker_ + 264, 0);
    request_ = Alloc(352);
    for (uint32_t i = 0; i < 352; ++i) PlaceU8(request_ + i, 0xDB);
    PlaceU32(request_, table_);
    PlaceU32(request_ + 48, 0xFFFFFFFF);
    PlaceU32(request_ + 320, 0);
    PlaceU8(request_ + 324, 0);
    PlaceU32(request_ + 328, worker_);
  }
  ~FileRequestTest() override { rex::filesystem::UnmountDevice("game"); }

  void Path(const std::string& path) { PlaceBytes(request_ + 56, path.c_str(), path.size() + 1); }
  void Post(uint32_t op) { PlaceU32(request_ + 320, op); }
  void Step() { rex::ppc::Call(ctx, base(), sub_823602F8, request_); }
  // Takes the completion event if it is set.
  bool Completed() { return rex::ppc::Call(ctx, base(), sub_825AFD00, event_, 0u).u32() == 0; }
  void Open() {
    Path("game:\\Data\\Lap.bin");
    Post(1);
    Step();
    ASSERT_EQ(U32(request_ + 32), 1u);
    ASSERT_TRUE(Completed());
  }
  std::string Bytes(uint32_t a, uint32_t n) const {
    std::string out(n, '\0');
    for (uint32_t i = 0; i < n; ++i) out[i] = char(U8(a + i));
    return out;
  }

  // The read step as its own description has it: a synchronous read at the handle that advances
  // the position and ends the request after the last or a short chunk, or marks it failed.
  GuestDouble chunk_read{0x823601C0, [](PPCContext& c, uint8_t* b) {
                           const uint32_t r = c.r3.u32, dest = c.r4.u32, count = c.r5.u32;
                           const bool last = c.r6.u32 != 0;
                           const uint32_t sp = c.r1.u32 - 0x100;
                           rex::StoreU32(b, sp, 0);
                           PPCContext inner = c;
                           inner.r1.u64 = sp - 0x100;
                           const bool ok =
                               rex::ppc::Call(inner, b, sub_825AF500, rex::LoadU32(b, r + 48), dest,
                                              count, sp, 0u)
                                   .u32() != 0;
                           const uint32_t got = rex::LoadU32(b, sp);
                           if (!ok) {
                             const uint32_t owner = rex::LoadU32(b, r + 328);
                             rex::StoreU32(b, owner + 264, 6);
                             rex::StoreU32(b, r + 36, 2);
                             rex::StoreU32(b, r + 32, 3);
                             rex::StoreU32(b, r + 320, 0);
                             SetResult(c, 0);
                             return;
                           }
                           rex::StoreU64(b, r + 24, rex::LoadU64(b, r + 24) + got);
                           if (last || got < count) {
                             rex::StoreU32(b, r + 320, 0);
                             rex::StoreU32(b, r + 32, 1);
                           }
                           SetResult(c, got);
                         }};
  // The failure mapping: the last error to a class, the request ended with status 0.
  GuestDouble failure{0x8235FEB8, [](PPCContext& c, uint8_t* b) {
                        const uint32_t r = c.r3.u32;
                        const uint32_t error = rex::ppc::Call(c, b, sub_825AF6C0).u32();
                        const uint32_t cls =
                            (error == 2 || error == 3 || error == 15 || error == 31 || error == 123)
                                ? 2
                            : error == 18  ? 3
                            : error == 111 ? 5
                                           : 0;
                        rex::StoreU32(b, r + 36, cls);
                        rex::StoreU32(b, r + 320, 0);
                        rex::StoreU32(b, r + 32, 0);
                        SetResult(c, cls);
                      }};
  size_t chunk_read_calls_before_ = 0;
  uint32_t chunk_verdict_ = 0;
  GuestDouble chunk_done{kChunkDoneFn,
                         [this](PPCContext& c, uint8_t*) { SetResult(c, chunk_verdict_); }};

  TempFolder game_;
  std::string lap_;
  uint32_t table_ = 0, worker_ = 0, event_ = 0, request_ = 0;
};

}  // namespace morvane::test
